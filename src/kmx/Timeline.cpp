#include "Timeline.h"

#include <algorithm>
#include <cmath>

namespace KMX {

namespace {

// Time to cover `distance` while the speed changes linearly from v1 to v2.
double TimeOver(double distance, double v1, double v2)
{
    return distance > 0.0 ? 2.0 * distance / (v1 + v2) : 0.0;
}

} // namespace

void Timeline::Push(std::uint32_t element, double start, double sEnd, double xa, double xb,
                    double acceleration)
{
    // A stretch too short to tell its ends apart in the element's positions is no phase unless
    // the speed changes over it (its duration then follows from its speeds).
    const bool sameElement = !m_element.empty() && m_element.back() == element;
    if (!(sEnd > (sameElement ? m_sEnd.back() : 0.0)) &&
        (acceleration == 0.0 || std::sqrt(xa) == std::sqrt(xb)))
        return;
    m_start.push_back(start);
    m_sEnd.push_back(sEnd);
    m_x0.push_back(xa);
    m_acceleration.push_back(acceleration);
    m_element.push_back(element);
}

double Timeline::V0(std::size_t phase) const
{
    return std::sqrt(m_x0[phase]);
}

double Timeline::Acceleration(std::size_t phase) const
{
    return m_acceleration[phase];
}

PhaseLaw Timeline::Law(std::size_t phase) const
{
    PhaseLaw law;
    law.s0 = S0(phase);
    law.sEnd = m_sEnd[phase];
    law.v0 = std::sqrt(m_x0[phase]);
    law.acceleration = m_acceleration[phase];
    const double length = law.sEnd - law.s0;
    // The speed at the end is the next phase's. The duration follows from the two speeds and
    // the acceleration, or from the stretch and the mean speed, whichever rounding spoils less:
    // a short phase at the end of a long line has a stretch that is the difference of two large
    // positions, an acceleration of rounding size a change of speed of rounding size.
    const double end =
        phase + 1 < m_x0.size()
            ? std::sqrt(m_x0[phase + 1])
            : std::sqrt(std::max(m_x0[phase] + 2.0 * law.acceleration * length, 0.0));
    double duration = 0.0;
    const double change = std::fabs(end - law.v0);
    if (law.acceleration != 0.0 &&
        (!(length > 0.0) || change * std::max(std::fabs(law.s0), std::fabs(law.sEnd)) >
                                length * std::max(end, law.v0)))
        duration = (end - law.v0) / law.acceleration;
    if (!(duration > 0.0) || !std::isfinite(duration))
        duration = TimeOver(length, law.v0, end);
    law.duration = duration;
    return law;
}

double Timeline::Duration(std::size_t phase) const
{
    return Law(phase).duration;
}

Profile::Profile(double length, double xa, double xb, double cap, double rate)
{
    const double peak2 = std::max(std::min(cap, 0.5 * (xa + xb) + rate * length), std::max(xa, xb));
    up = peak2 > xa ? (peak2 - xa) / (2.0 * rate) : 0.0;
    down = peak2 > xb ? (peak2 - xb) / (2.0 * rate) : 0.0;
    up = std::min(up, length);
    down = std::min(down, length - up);
    cruise = length - up - down;
    va = std::sqrt(xa);
    vb = std::sqrt(xb);
    peakSquared = peak2;
    peak = std::sqrt(peak2);
    t1 = TimeOver(up, va, peak);
    t2 = cruise > 0.0 ? cruise / peak : 0.0;
    t3 = TimeOver(down, peak, vb);
}

double Timeline::AddProfile(std::uint32_t element, double s0, double length, double xa, double xb,
                            double cap, double rate)
{
    const Profile profile(length, xa, xb, cap, rate);
    const double begin = m_end;
    const double peak2 = profile.peakSquared;
    if (profile.t1 > 0.0)
        Push(element, begin, s0 + profile.up, xa, peak2, rate);
    if (profile.t2 > 0.0)
        Push(element, begin + profile.t1, s0 + profile.up + profile.cruise, peak2, peak2, 0.0);
    if (profile.t3 > 0.0)
        Push(element, begin + profile.t1 + profile.t2, s0 + length, peak2, xb, -rate);
    const double total = profile.Duration();
    if (!std::isfinite(total) || (length > 0.0 && !(total > 0.0)))
        m_sound = false;
    m_end = begin + total;
    return total;
}

double Timeline::AddUniform(std::uint32_t element, double s0, double length, double xa, double xb)
{
    const double duration = TimeOver(length, std::sqrt(xa), std::sqrt(xb));
    if (!std::isfinite(duration) || (length > 0.0 && !(duration > 0.0))) {
        m_sound = false;
        return duration;
    }
    if (duration > 0.0)
        Push(element, m_end, s0 + length, xa, xb, (xb - xa) / (2.0 * length));
    m_end += duration;
    return duration;
}

void Timeline::Truncate(std::size_t count, double time)
{
    m_start.resize(count);
    m_sEnd.resize(count);
    m_x0.resize(count);
    m_acceleration.resize(count);
    m_element.resize(count);
    m_end = time;
}

void Timeline::Clear()
{
    Truncate(0, 0.0);
    m_sound = true;
}

void Timeline::Append(const Timeline& part)
{
    const double base = m_end;
    Place(Extend(part.Size(), part.m_end, part.m_sound), part, base);
}

std::size_t Timeline::Extend(std::size_t count, double duration, bool sound)
{
    const std::size_t at = m_start.size();
    Reserve(at + count);
    for (auto* values : {&m_start, &m_sEnd, &m_x0, &m_acceleration})
        values->resize(at + count);
    m_element.resize(at + count);
    m_end += duration;
    m_sound = m_sound && sound;
    return at;
}

void Timeline::Place(std::size_t at, const Timeline& part, double base)
{
    for (std::size_t phase = 0; phase < part.Size(); ++phase)
        m_start[at + phase] = base + part.m_start[phase];
    std::copy(part.m_sEnd.begin(), part.m_sEnd.end(), m_sEnd.begin() + std::ptrdiff_t(at));
    std::copy(part.m_x0.begin(), part.m_x0.end(), m_x0.begin() + std::ptrdiff_t(at));
    std::copy(part.m_acceleration.begin(), part.m_acceleration.end(),
              m_acceleration.begin() + std::ptrdiff_t(at));
    std::copy(part.m_element.begin(), part.m_element.end(), m_element.begin() + std::ptrdiff_t(at));
}

std::size_t Timeline::Find(double t) const
{
    const auto after = std::upper_bound(m_start.begin(), m_start.end(), t);
    return after == m_start.begin() ? 0 : std::size_t(after - m_start.begin()) - 1;
}

std::size_t Timeline::FindFrom(double t, std::size_t hint) const
{
    if (hint >= m_start.size() || m_start[hint] > t)
        return Find(t);
    // A short walk first: consecutive samples are usually in the same or the next phase.
    for (int step = 0; step < 8; ++step) {
        if (hint + 1 >= m_start.size() || m_start[hint + 1] > t)
            return hint;
        ++hint;
    }
    const auto after = std::upper_bound(m_start.begin() + hint, m_start.end(), t);
    return std::size_t(after - m_start.begin()) - 1;
}

void Timeline::Reserve(std::size_t phases)
{
    // Grows by half at least, so that reserving piece by piece stays linear.
    if (phases <= m_start.capacity())
        return;
    phases = std::max(phases, m_start.capacity() + m_start.capacity() / 2);
    m_start.reserve(phases);
    m_sEnd.reserve(phases);
    m_x0.reserve(phases);
    m_acceleration.reserve(phases);
    m_element.reserve(phases);
}

} // namespace KMX
