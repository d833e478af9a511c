/*
 * Turns a time into a point in two stages: the timeline gives the phase and its law, the law gives
 * a path parameter s, and the path maps s on the phase's element to coordinates. Position queries
 * and phase inspection share Parameter, so both place a given phase time at the same s.
 */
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
    // The negated test also sends a NaN time to the first row. Neither end case touches the
    // cursor.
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
    return Parameter(m_timeline.Law(phase), tau);
}

double SampledTrajectory::Parameter(const PhaseLaw& law, double tau)
{
    const double v0 = law.v0;
    const double a = law.acceleration;
    tau = std::clamp(tau, 0.0, law.duration);
    // Never past the point where a decelerating phase would come to rest.
    if (a < 0.0)
        tau = std::min(tau, -v0 / a);
    // With v0 = 2, a = -4 and a duration of 0.6, tau stops at 0.5, so s = s0 + 0.5; running on to
    // 0.6 would move s backwards.
    const double s = law.s0 + tau * (v0 + 0.5 * a * tau);
    // The max keeps the clamp's bounds ordered, which std::clamp requires, even if sEnd lies below
    // s0.
    return std::clamp(s, law.s0, std::max(law.sEnd, law.s0));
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
    const PhaseLaw law = m_timeline.Law(phase);
    const double a = law.acceleration;
    const double speed = std::max(0.0, law.v0 + a * tau);
    const double s = Parameter(law, tau);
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
    // Chain rule: q' = q_s v and q'' = q_ss v^2 + q_s a. With first 2, second 1, speed 3 and a 4,
    // velocity is 6 and acceleration 17.
    for (std::size_t i = 0; i < n; ++i) {
        if (velocity)
            velocity[i] = first[i] * speed;
        if (acceleration)
            acceleration[i] = second[i] * speed * speed + first[i] * a;
    }
}

} // namespace KMX
