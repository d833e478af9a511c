#pragma once
// Shared helpers of the trajectory library's tests: option maps as the callers build them, a
// seeded corpus of paths, and checks of a trajectory against its limits and its polyline.

#include "Kinemaflux.h"
#include "SampledTrajectory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KmxTest {

extern const char* const kAlgorithms[3];
extern const char* const kPathTypes[2];

// Limits and geometry options of one request.
struct Request
{
    std::string algorithm = "toppra";
    std::string pathType = "bezier_quadratic_blend";
    double toleranceBlend = 0.0;
    double toleranceColinear = 0.0;
    double toleranceOverlap = 0.0;
    double stepSize = 0.1;
    std::vector<double> velocity;     // per axis
    std::vector<double> acceleration; // per axis
    double speed = 0.0;               // path speed; 0 for none ("toppra"/"trapezoidal")
    double pathAcceleration = 0.0;    // "trapezoidal_constant_speed"

    // The options with every limit of the request (per-axis ones for every algorithm).
    KMX::Options ToOptions() const;
};

// A request with the same bound on every axis of `columns`.
Request Uniform(const std::string& algorithm, const std::string& pathType, std::size_t columns,
                double velocity, double acceleration, double toleranceBlend);

std::shared_ptr<KMX::SampledTrajectory> Build(const KMX::Waypoints& waypoints,
                                              const Request& request);

// Deterministic generator, the same on every platform (unlike the standard distributions).
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next();
    double Uniform(double low, double high);
    double LogUniform(double low, double high);
    std::size_t Index(std::size_t count);
    bool Chance(double probability) { return Uniform(0.0, 1.0) < probability; }

private:
    std::uint64_t m_state;
};

struct CorpusPath
{
    std::uint64_t seed = 0;
    KMX::Waypoints waypoints;
    Request request; // algorithm and path type left to the test
    double lengthScale = 1.0;
};

// The seeded corpus: mostly short paths, a few long ones (up to 10,000 rows). Segment lengths
// are the path's length scale (log-uniform in [minScale, maxScale]) times 0.1 to 10, on some
// paths anything from 1e-6 to 1e4.
std::vector<CorpusPath> Corpus(std::size_t count, std::uint64_t seed, double minScale = 1e-5,
                               double maxScale = 1e3, std::size_t maxRows = 10000);

// Findings of the checks; empty when the trajectory keeps every property.
struct Report
{
    std::vector<std::string> failures;
    double worstLineExcess = 0.0;  // relative excess over a limit on lines
    double worstBlendExcess = 0.0; // relative excess over a limit on blends
    void Fail(const std::string& text);
};

// Every property a valid trajectory keeps: exact end points, limits at and between grid points,
// continuity, monotone progress, 2 ms samples near the polyline and its chords near the path.
Report CheckTrajectory(const KMX::SampledTrajectory& trajectory, const KMX::Waypoints& waypoints,
                       const Request& request);

// The same request through the planner with the solver's grid refined `refinement` times.
std::shared_ptr<KMX::Trajectory> BuildRefined(const KMX::Waypoints& waypoints,
                                              const Request& request, int refinement);
// The same request with the solver on its even grid at the request's step (a grid that depends
// on the geometry and the step alone).
std::shared_ptr<KMX::Trajectory> BuildOnEvenGrid(const KMX::Waypoints& waypoints,
                                                 const Request& request);
// A converged reference for the solver's lean grid: the duration on the reference grid refined
// `from` times, doubled until two refinements in a row agree within `agree` (relative) or `most`
// is reached; `moving` gets the last relative change. NaN where a build fails.
double ConvergedDuration(const KMX::Waypoints& waypoints, const Request& request, double& moving,
                         int from = 8, int most = 64, double agree = 1e-5);
// The same for options as the library takes them (those the G-code writer makes).
double ConvergedDuration(const KMX::Waypoints& waypoints, const KMX::Options& options,
                         double& moving, int from = 8, int most = 64, double agree = 1e-5);

// Distance from point p to the segment a-b (n values each).
double DistanceToSegment(const double* p, const double* a, const double* b, std::size_t n);

// Duration with a stop at every corner of the polyline (each segment from rest to rest).
double StopEverywhereDuration(const KMX::Waypoints& waypoints, const Request& request);

} // namespace KmxTest
