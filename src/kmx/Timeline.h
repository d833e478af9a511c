#pragma once
// The time law along the path: a list of phases in time order, each within one element, on which
// the path parameter moves with constant acceleration: s = s0 + v0 tau + a tau^2 / 2 for tau
// from 0 to the next phase's start. The timing algorithms append to it; the sampled trajectory
// owns it. Stored as parallel arrays so that the search by time touches only the start times;
// a phase holds only what fixes it, so that the dense grids of long programs fit in memory.

#include "LargeArrays.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace KMX {

// The fastest motion over a stretch of `length` from squared speed xa to xb under a squared speed
// cap and an acceleration `rate`: accelerate over `up`, cruise over `cruise`, decelerate over
// `down`.
struct Profile
{
    Profile(double length, double xa, double xb, double cap, double rate);
    double Duration() const { return t1 + t2 + t3; }

    double up = 0.0, cruise = 0.0, down = 0.0;
    double va = 0.0, peak = 0.0, vb = 0.0;
    double peakSquared = 0.0;
    double t1 = 0.0, t2 = 0.0, t3 = 0.0;
};

// One phase's law, as the sampler needs it.
struct PhaseLaw
{
    double s0 = 0.0, sEnd = 0.0;
    double v0 = 0.0, acceleration = 0.0, duration = 0.0;
};

// Allocates like LargeArrayAllocator, but leaves what a resize adds unwritten: the time law of a
// long piece is written in parallel right after it has grown.
template <class T> struct Unwritten : LargeArrayAllocator<T>
{
    template <class U> struct rebind
    {
        using other = Unwritten<U>;
    };
    Unwritten() = default;
    template <class U> Unwritten(const Unwritten<U>&) noexcept {}
    template <class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <class U, class... Args> void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

class Timeline
{
public:
    // Appends the fastest motion over [s0, s0 + length] of one element from squared speed xa
    // to xb, never faster than the squared speed cap and with |ds/dt change| at most `rate`:
    // accelerate, cruise, decelerate. Returns its duration.
    double AddProfile(std::uint32_t element, double s0, double length, double xa, double xb,
                      double cap, double rate);
    // Appends motion with constant acceleration over [s0, s0 + length] from squared speed xa to
    // xb. Returns its duration.
    double AddUniform(std::uint32_t element, double s0, double length, double xa, double xb);

    // Drops the phases from `count` on, ending the timeline at `time` (at rest).
    void Truncate(std::size_t count, double time);
    // Empty and sound again, with its capacity kept.
    void Clear();
    // Appends the phases of `part`, a motion timed from 0 that starts where this one ends.
    void Append(const Timeline& part);
    // The same in two steps, so that several parts can be copied at once: Extend makes room for
    // `count` more phases (left unwritten until Place fills them) and returns where they start,
    // and moves the end by `duration` (false `sound` marks the timeline unsound); Place writes
    // the phases of `part` there, moved to start at `base`.
    std::size_t Extend(std::size_t count, double duration, bool sound);
    void Place(std::size_t at, const Timeline& part, double base);

    std::size_t Size() const { return m_start.size(); }
    double EndTime() const { return m_end; }
    // False once a phase could not be timed (a zero speed over a positive length, a value that
    // is not finite).
    bool IsSound() const { return m_sound; }

    double Start(std::size_t phase) const { return m_start[phase]; }
    // Computed from the phase's stretch and its speeds, not from two start times: a short
    // phase late in a long motion would lose its precision in their difference.
    double Duration(std::size_t phase) const;
    // Where the phase starts in its element: where the one before ends when that one is in the
    // same element, else at 0 (each element's phases cover it from its start).
    double S0(std::size_t phase) const
    {
        return phase > 0 && m_element[phase - 1] == m_element[phase] ? m_sEnd[phase - 1] : 0.0;
    }
    double SEnd(std::size_t phase) const { return m_sEnd[phase]; }
    double V0(std::size_t phase) const;
    double Acceleration(std::size_t phase) const;
    PhaseLaw Law(std::size_t phase) const;
    std::uint32_t Element(std::size_t phase) const { return m_element[phase]; }

    // The phase that holds time t (0 <= t < EndTime()), by binary search.
    std::size_t Find(double t) const;
    // The same starting from a phase known not to lie after it: O(1) amortised for increasing t.
    std::size_t FindFrom(double t, std::size_t hint) const;

    void Reserve(std::size_t phases);

private:
    void Push(std::uint32_t element, double start, double sEnd, double xa, double xb,
              double acceleration);

    // Per phase, 36 bytes: start time, where it ends in its element, squared speed at its start
    // (speed and position are continuous, so its end is the next one's start), acceleration
    // (kept as given: on a long line a short phase's stretch is the difference of two large
    // positions), element.
    template <class T> using Storage = std::vector<T, Unwritten<T>>;
    Storage<double> m_start;
    Storage<double> m_sEnd;
    Storage<double> m_x0;
    Storage<double> m_acceleration;
    Storage<std::uint32_t> m_element;
    double m_end = 0.0;
    bool m_sound = true;
};

} // namespace KMX
