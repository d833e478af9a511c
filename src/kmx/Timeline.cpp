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

void Timeline::Push(std::uint32_t element, double start, double duration, double s0, double v0,
                    double acceleration)
{
    m_start.push_back(start);
    m_duration.push_back(duration);
    m_s0.push_back(s0);
    m_v0.push_back(v0);
    m_acceleration.push_back(acceleration);
    m_element.push_back(element);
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
    if (profile.t1 > 0.0)
        Push(element, begin, profile.t1, s0, profile.va, rate);
    if (profile.t2 > 0.0)
        Push(element, begin + profile.t1, profile.t2, s0 + profile.up, profile.peak, 0.0);
    if (profile.t3 > 0.0)
        Push(element, begin + profile.t1 + profile.t2, profile.t3, s0 + profile.up + profile.cruise,
             profile.peak, -rate);
    const double total = profile.Duration();
    if (!std::isfinite(total) || (length > 0.0 && !(total > 0.0)))
        m_sound = false;
    m_end = begin + total;
    return total;
}

double Timeline::AddUniform(std::uint32_t element, double s0, double length, double xa, double xb)
{
    const double va = std::sqrt(xa);
    const double vb = std::sqrt(xb);
    const double duration = TimeOver(length, va, vb);
    if (!std::isfinite(duration) || (length > 0.0 && !(duration > 0.0))) {
        m_sound = false;
        return duration;
    }
    if (duration > 0.0)
        Push(element, m_end, duration, s0, va, (xb - xa) / (2.0 * length));
    m_end += duration;
    return duration;
}

void Timeline::Truncate(std::size_t count, double time)
{
    m_start.resize(count);
    m_duration.resize(count);
    m_s0.resize(count);
    m_v0.resize(count);
    m_acceleration.resize(count);
    m_element.resize(count);
    m_end = time;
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
    m_start.reserve(phases);
    m_duration.reserve(phases);
    m_s0.reserve(phases);
    m_v0.reserve(phases);
    m_acceleration.reserve(phases);
    m_element.reserve(phases);
}

} // namespace KMX
