#pragma once
// The trajectory handed to callers: the path and its time law. Answers positions by time, exact
// at 0 and at the duration (the caller's first and last rows), clamped outside. Immutable once
// built, so any number of threads may sample it at once. Created by Trajectory::Create and
// shared with the caller.

#include "Kinemaflux.h"
#include "Path.h"
#include "Timeline.h"

namespace KMX {

class SampledTrajectory final : public Trajectory
{
public:
    SampledTrajectory(Path path, Timeline timeline, std::vector<double> first,
                      std::vector<double> last, std::size_t gridPoints);

    double GetDuration() const override { return m_timeline.EndTime(); }
    std::vector<double> GetPosition(double t) const override;
    std::size_t GetDimension() const override { return m_first.size(); }
    void GetPositionAt(double t, double* out, std::size_t& cursor) const override;

    // Inspection, for tests and benchmarks.
    const Path& GetPath() const { return m_path; }
    const Timeline& GetTimeline() const { return m_timeline; }
    // Grid points the reachability solver used (its lines count two each).
    std::size_t GridPoints() const { return m_gridPoints; }
    // Position, velocity and acceleration per axis at `tau` seconds into a phase (any of the
    // outputs may be null); the phase's own law holds up to and including its end.
    void EvaluatePhase(std::size_t phase, double tau, double* position, double* velocity,
                       double* acceleration) const;
    // The path parameter reached `tau` seconds into a phase, kept within the phase's stretch.
    double PhaseParameter(std::size_t phase, double tau) const;

private:
    static double Parameter(const PhaseLaw& law, double tau);
    void PositionInPhase(std::size_t phase, double t, double* out) const;

    Path m_path;
    Timeline m_timeline;
    std::vector<double> m_first;
    std::vector<double> m_last;
    std::size_t m_gridPoints = 0;
};

} // namespace KMX
