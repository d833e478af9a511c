#include "SampledTrajectory.h"

#include <algorithm>
#include <cmath>

namespace KMX {

SampledTrajectory::SampledTrajectory(Path path, Timeline timeline, std::vector<double> first,
                                     std::vector<double> last, std::size_t gridPoints)
    : m_path(std::move(path)), m_timeline(std::move(timeline)), m_first(std::move(first)),
      m_last(std::move(last)), m_gridPoints(gridPoints)
{
}

std::vector<double> SampledTrajectory::GetPosition(double t) const
{
    std::vector<double> position(m_first.size());
    std::size_t cursor = 0;
    GetPositionAt(t, position.data(), cursor);
    return position;
}

void SampledTrajectory::GetPositionAt(double t, double* out, std::size_t& cursor) const
{
    if (!(t > 0.0) || m_timeline.Size() == 0) {
        std::copy(m_first.begin(), m_first.end(), out);
        return;
    }
    if (t >= m_timeline.EndTime()) {
        std::copy(m_last.begin(), m_last.end(), out);
        return;
    }
    cursor = m_timeline.FindFrom(t, cursor);
    PositionInPhase(cursor, t, out);
}

double SampledTrajectory::PhaseParameter(std::size_t phase, double tau) const
{
    const double v0 = m_timeline.V0(phase);
    const double a = m_timeline.Acceleration(phase);
    tau = std::clamp(tau, 0.0, m_timeline.Duration(phase));
    // Never past the point where a decelerating phase would come to rest.
    if (a < 0.0)
        tau = std::min(tau, -v0 / a);
    const double s = m_timeline.S0(phase) + tau * (v0 + 0.5 * a * tau);
    const std::uint32_t element = m_timeline.Element(phase);
    const bool sameNext = phase + 1 < m_timeline.Size() && m_timeline.Element(phase + 1) == element;
    const double end = sameNext ? m_timeline.S0(phase + 1) : m_path.At(element).length;
    return std::clamp(s, m_timeline.S0(phase), std::max(end, m_timeline.S0(phase)));
}

void SampledTrajectory::PositionInPhase(std::size_t phase, double t, double* out) const
{
    const double s = PhaseParameter(phase, t - m_timeline.Start(phase));
    m_path.Position(m_timeline.Element(phase), s, out);
}

void SampledTrajectory::EvaluatePhase(std::size_t phase, double tau, double* position,
                                      double* velocity, double* acceleration) const
{
    const std::size_t n = m_first.size();
    const std::uint32_t element = m_timeline.Element(phase);
    const double a = m_timeline.Acceleration(phase);
    const double speed = std::max(0.0, m_timeline.V0(phase) + a * tau);
    const double s = PhaseParameter(phase, tau);
    if (position)
        m_path.Position(element, s, position);
    // Small buffers on the stack for the usual axis counts.
    double stackFirst[16], stackSecond[16];
    std::vector<double> heapFirst, heapSecond;
    double* first = stackFirst;
    double* second = stackSecond;
    if (n > 16) {
        heapFirst.resize(n);
        heapSecond.resize(n);
        first = heapFirst.data();
        second = heapSecond.data();
    }
    m_path.Derivatives(element, s, first, second);
    for (std::size_t i = 0; i < n; ++i) {
        if (velocity)
            velocity[i] = first[i] * speed;
        if (acceleration)
            acceleration[i] = second[i] * speed * speed + first[i] * a;
    }
}

} // namespace KMX
