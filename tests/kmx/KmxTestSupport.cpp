/*
 * Builds trajectories from test requests, generates a reproducible corpus of random paths, and
 * checks finished trajectories against the limits and the polyline they were asked to follow. A
 * Request turns into library options through ToOptions, which both the normal build and the builds
 * with a chosen grid use. The checker looks at a trajectory twice: through the library's own
 * phases and derivatives, and through sampled positions alone. Failures collect in a Report
 * instead of aborting, so a test can print several causes for one path. The random generator is
 * seeded explicitly, which makes corpus paths repeatable.
 */
#include "KmxTestSupport.h"

#include "Options.h"
#include "Planner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace KmxTest {

// ToOptions and Uniform compare a request's algorithm with these same spellings to decide which
// options to set, so a change here has to be made there too.
const char* const kAlgorithms[3] = {"toppra", "trapezoidal", "trapezoidal_constant_speed"};
const char* const kPathTypes[2] = {"bezier_quadratic_blend", "circle_blend"};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEps = std::numeric_limits<double>::epsilon();
// How far the analytic motion may pass a limit on a blend: on arcs the solver holds the
// constraints at three points per interval, and they bulge between them by a little.
constexpr double kBlendExcess = 2e-3;

double Norm(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double value : v)
        sum += value * value;
    return std::sqrt(sum);
}

// Gives text such as "velocity jump at t=1.5: 3 > 2". Twelve digits are needed because an
// overshoot can be as small as a billionth of the limit.
std::string Describe(const char* what, double t, double value, double limit)
{
    std::ostringstream text;
    text.precision(12);
    text << what << " at t=" << t << ": " << value << " > " << limit;
    return text.str();
}

// Unit vector orthogonal to u, from random components.
std::vector<double> RandomNormal(Random& random, const std::vector<double>& u)
{
    // Takes the part along u out of a random vector and tries again if little is left, since
    // scaling up a tiny remainder would magnify its rounding error. u must have unit length and at
    // least two components; with one, nothing would ever remain and the loop would not end.
    for (;;) {
        std::vector<double> v(u.size());
        for (double& value : v)
            value = random.Uniform(-1.0, 1.0);
        double along = 0.0;
        for (std::size_t i = 0; i < u.size(); ++i)
            along += v[i] * u[i];
        for (std::size_t i = 0; i < u.size(); ++i)
            v[i] -= along * u[i];
        const double length = Norm(v);
        if (length > 1e-3) {
            for (double& value : v)
                value /= length;
            return v;
        }
    }
}

} // namespace

KMX::Options Request::ToOptions() const
{
    KMX::Options options;
    options["algorithm"] = algorithm;
    options["path_type"] = pathType;
    options["tolerance_blend"] = toleranceBlend;
    options["tolerance_colinear"] = toleranceColinear;
    options["tolerance_overlap"] = toleranceOverlap;
    // The bound along the path is passed only to the constant-speed algorithm, and the step size
    // below only to "toppra"; the axis limits go to all three.
    if (algorithm == "trapezoidal_constant_speed")
        options["acceleration"] = pathAcceleration;
    options["vel_limits"] = velocity;
    options["acc_limits"] = acceleration;
    if (algorithm == "toppra")
        options["step_size"] = stepSize;
    // A speed of 0 stands for no path speed, so the option is left out instead of being passed as
    // 0.
    if (speed > 0.0)
        options["speed"] = speed;
    return options;
}

Request Uniform(const std::string& algorithm, const std::string& pathType, std::size_t columns,
                double velocity, double acceleration, double toleranceBlend)
{
    Request request;
    request.algorithm = algorithm;
    request.pathType = pathType;
    request.toleranceBlend = toleranceBlend;
    request.velocity.assign(columns, velocity);
    request.acceleration.assign(columns, acceleration);
    request.pathAcceleration = acceleration;
    // Only the constant-speed algorithm gets a path speed here. It equals the axis limit, so a
    // move along a single axis can use that axis fully.
    if (algorithm == "trapezoidal_constant_speed")
        request.speed = velocity;
    return request;
}

// The result is null if creation returns null or yields another kind of trajectory, so callers
// have to test it before use.
std::shared_ptr<KMX::SampledTrajectory> Build(const KMX::Waypoints& waypoints,
                                              const Request& request)
{
    return std::dynamic_pointer_cast<KMX::SampledTrajectory>(
        KMX::Trajectory::Create(waypoints, request.ToOptions()));
}

// Uses nothing but unsigned 64-bit arithmetic, which wraps by definition, so a seed gives the same
// sequence on every platform. The standard library's distributions do not promise that.
std::uint64_t Random::Next()
{
    // splitmix64
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Random::Uniform(double low, double high)
{
    // Keeps the upper 53 bits, as many as a double holds exactly, and divides by 2^53. The unit
    // value is therefore evenly spaced from 0 up to but not including 1.
    const double unit = double(Next() >> 11) * (1.0 / 9007199254740992.0);
    return low + (high - low) * unit;
}

double Random::LogUniform(double low, double high)
{
    // Each decade gets an equal share: between 0.1 and 10, half of the draws fall below 1. Both
    // bounds must be positive, as their logarithms are taken.
    return std::exp(Uniform(std::log(low), std::log(high)));
}

std::size_t Random::Index(std::size_t count)
{
    // The count must not be 0. The remainder favours small results slightly, which does not matter
    // for counts this far below 2^64.
    return std::size_t(Next() % count);
}

namespace {

// Shapes of corners the corpus mixes.
enum class Style { Shallow, Sharp, Mixed, RightAngles, Reversals, WideLengths, Count };

// Returns radians. The styles without a case of their own share the wide range; right angles never
// get here, because MakeWaypoints picks their directions itself. The limit of 178 degrees stays
// below the near reversals, which MakeWaypoints adds separately.
double TurnFor(Style style, Random& random)
{
    switch (style) {
    case Style::Shallow:
        return random.Uniform(0.0, 10.0) * kPi / 180.0;
    case Style::Sharp:
        return random.Uniform(60.0, 178.0) * kPi / 180.0;
    default:
        return random.Uniform(0.0, 178.0) * kPi / 180.0;
    }
}

// Nine paths in ten have 2 to 41 rows, nine in a hundred 50 to 499, and one in a hundred 1000 to
// maxRows. maxRows must be at least 1000, or the unsigned subtraction gives zero or wraps.
std::size_t RowCount(Random& random, std::size_t maxRows)
{
    const double pick = random.Uniform(0.0, 1.0);
    if (pick < 0.9)
        return 2 + random.Index(40);
    if (pick < 0.99)
        return 50 + random.Index(450);
    return 1000 + random.Index(maxRows - 999);
}

KMX::Waypoints MakeWaypoints(Random& random, std::size_t columns, std::size_t rows, Style style,
                             double scale)
{
    std::vector<double> point(columns), direction(columns);
    for (double& value : point)
        value = random.Uniform(-10.0, 10.0) * scale;
    for (double& value : direction)
        value = random.Uniform(-1.0, 1.0);
    const double norm = Norm(direction);
    for (double& value : direction)
        value /= norm;
    if (style == Style::RightAngles) {
        std::fill(direction.begin(), direction.end(), 0.0);
        direction[0] = 1.0;
    }
    KMX::Waypoints waypoints{point};
    while (waypoints.size() < rows) {
        // Wide lengths are drawn over ten decades, so tiny and long segments meet at the same
        // corner; the cap keeps one move from dwarfing the rest of the path.
        const double length = style == Style::WideLengths
                                  ? std::min(random.LogUniform(1e-6, 1e4), 100.0 * scale)
                                  : scale * random.LogUniform(0.1, 10.0);
        // One draw decides the kind of move: the lowest values reverse, those above 0.9 go
        // straight on, those from 0.85 to 0.9 turn by 179.5 degrees, and the rest turn as the
        // style says. Right angles use it only for the reversal.
        const double pick = random.Uniform(0.0, 1.0);
        if (waypoints.size() >= 2 && (style == Style::Reversals ? pick < 0.25 : pick < 0.02)) {
            // Exactly back to the point before: A, B, A.
            const KMX::Waypoints::value_type back = waypoints[waypoints.size() - 2];
            // The heading flips with the move, so the next turn is measured from the way the path
            // now runs. The row itself is a copy, because recomputing it would round and leave
            // only a near reversal.
            for (std::size_t i = 0; i < columns; ++i)
                direction[i] = -direction[i];
            waypoints.push_back(back);
            continue;
        }
        if (style == Style::RightAngles) {
            std::fill(direction.begin(), direction.end(), 0.0);
            // The new axis may be the current one, so this style also yields straight points and
            // further reversals.
            direction[random.Index(columns)] = random.Chance(0.5) ? 1.0 : -1.0;
        } else if (pick > 0.9) {
            // Straight on: a collinear point.
        } else {
            const double turn = pick > 0.85 ? 179.5 * kPi / 180.0 : TurnFor(style, random);
            const std::vector<double> normal = RandomNormal(random, direction);
            // Both vectors have unit length and are orthogonal, so this turns the heading by
            // exactly the chosen angle in their common plane. Scaling to length 1 afterwards stops
            // rounding from building up over thousands of rows.
            for (std::size_t i = 0; i < columns; ++i)
                direction[i] = std::cos(turn) * direction[i] + std::sin(turn) * normal[i];
            const double length = Norm(direction);
            for (double& value : direction)
                value /= length;
        }
        // Starts from the last row and not from point, which a reversal leaves unchanged. The
        // length is the one drawn for the move; the one in the block above has gone out of scope.
        for (std::size_t i = 0; i < columns; ++i)
            point[i] = waypoints.back()[i] + length * direction[i];
        waypoints.push_back(point);
    }
    return waypoints;
}

} // namespace

std::vector<CorpusPath> Corpus(std::size_t count, std::uint64_t seed, double minScale,
                               double maxScale, std::size_t maxRows)
{
    std::vector<CorpusPath> corpus;
    for (std::size_t index = 0; index < count; ++index) {
        CorpusPath path;
        path.seed = seed + index;
        // Each path has its own generator, so its draws do not depend on how many numbers earlier
        // paths used. The row count also depends on the index, so the seed alone does not
        // determine a path.
        Random random(path.seed * 7919 + 17);
        const std::size_t columns = 3 + random.Index(4);
        // Every 50th path has just two rows, the last one the most rows allowed.
        const std::size_t rows = index % 50 == 0      ? 2
                                 : index + 1 == count ? maxRows
                                                      : RowCount(random, maxRows);
        // Count is not a style but the number of them; Index stays below it.
        const Style style = Style(random.Index(std::size_t(Style::Count)));
        // Coordinates, tolerances and step size all grow with this scale, so a path keeps its
        // proportions whether it is tiny or huge.
        path.lengthScale = random.LogUniform(minScale, maxScale);
        path.waypoints = MakeWaypoints(random, columns, rows, style, path.lengthScale);

        Request& request = path.request;
        // The axes vary by up to a factor of 10 either way around these base values, so the limits
        // of one path can differ by a factor of 100. The clamp keeps them positive, which the
        // relative checks need as they divide by them.
        const double velocity = random.LogUniform(1e-3, 1e6);
        const double acceleration = random.LogUniform(1e-3, 1e6);
        for (std::size_t i = 0; i < columns; ++i) {
            request.velocity.push_back(
                std::clamp(velocity * random.LogUniform(0.1, 10.0), 1e-3, 1e6));
            request.acceleration.push_back(
                std::clamp(acceleration * random.LogUniform(0.1, 10.0), 1e-3, 1e6));
        }
        request.speed =
            random.Chance(0.5) ? std::clamp(velocity * random.LogUniform(0.3, 3.0), 1e-3, 1e6) : 0;
        request.pathAcceleration = acceleration;
        // About one path in seven has no blend tolerance and so has to stop at its corners. The
        // algorithm and the path type are not chosen here and keep the defaults of Request.
        request.toleranceBlend =
            random.Chance(0.15) ? 0.0 : path.lengthScale * random.LogUniform(1e-4, 1.0);
        request.toleranceColinear =
            random.Chance(0.6) ? 0.0 : path.lengthScale * random.LogUniform(1e-6, 1e-2);
        request.toleranceOverlap = random.Chance(0.8) ? 0.0 : (random.Chance(0.5) ? 0.25 : 1.0);
        request.stepSize = path.lengthScale * random.LogUniform(0.02, 0.5);
        corpus.push_back(std::move(path));
    }
    return corpus;
}

void Report::Fail(const std::string& text)
{
    // Keeps the first five texts and drops later ones, as one bad phase can fail hundreds of
    // samples. The worst excesses are recorded apart from this and go on growing.
    if (failures.size() < 5)
        failures.push_back(text);
}

namespace {

// Checks of one trajectory; the numbers say what each check allows.
class Checker
{
public:
    Checker(const KMX::SampledTrajectory& trajectory, const KMX::Waypoints& waypoints,
            const Request& request)
        : m_trajectory(trajectory), m_timeline(trajectory.GetTimeline()), m_rows(waypoints),
          m_request(request), m_n(waypoints[0].size()),
          m_constantSpeed(request.algorithm == "trapezoidal_constant_speed")
    {
        // The largest coordinate sets the size of rounding errors in positions, so the position
        // tolerances below are multiples of it.
        for (const auto& row : waypoints)
            for (double value : row)
                m_scale = std::max(m_scale, std::fabs(value));
    }

    Report Run()
    {
        CheckEnds();
        CheckPhases();
        CheckSamples();
        return m_report;
    }

private:
    // Compares without a tolerance: the ends must be the caller's rows bit for bit, also for times
    // before the start and after the end. Adding 1 keeps the late time beyond the end even if the
    // duration is 0.
    void CheckEnds()
    {
        const double duration = m_trajectory.GetDuration();
        if (!std::isfinite(duration) || duration < 0.0)
            m_report.Fail("duration not finite");
        if (m_trajectory.GetPosition(0.0) != m_rows.front() ||
            m_trajectory.GetPosition(-1.0) != m_rows.front())
            m_report.Fail("start not exact");
        if (m_trajectory.GetPosition(duration) != m_rows.back() ||
            m_trajectory.GetPosition(duration * 2.0 + 1.0) != m_rows.back())
            m_report.Fail("end not exact");
    }

    // Limits of the analytic motion at the ends of every phase (the grid points) and inside:
    // every axis within its own limits whatever the algorithm, the speed along the path within
    // the path speed where there is one, and for the constant-speed algorithm the acceleration
    // along the path within its bound.
    void CheckKinematics(std::size_t phase, double tau, bool onBlend)
    {
        m_trajectory.EvaluatePhase(phase, tau, nullptr, m_velocity.data(), m_acceleration.data());
        const double t = m_timeline.Start(phase) + tau;
        double excess = 0.0;
        for (std::size_t i = 0; i < m_n; ++i) {
            // The excess is relative: a speed of 101 against a limit of 100 gives 0.01, and a
            // motion within its limits gives 0. This makes millimetres and degrees comparable.
            excess = std::max(excess, std::fabs(m_velocity[i]) / m_request.velocity[i] - 1.0);
            excess =
                std::max(excess, std::fabs(m_acceleration[i]) / m_request.acceleration[i] - 1.0);
        }
        if (m_request.speed > 0.0)
            excess = std::max(excess, Norm(m_velocity) / m_request.speed - 1.0);
        if (m_constantSpeed)
            excess = std::max(
                excess,
                std::fabs(m_timeline.Acceleration(phase)) / m_request.pathAcceleration - 1.0);
        double& worst = onBlend ? m_report.worstBlendExcess : m_report.worstLineExcess;
        worst = std::max(worst, excess);
        // On a line only rounding is forgiven, so an excess of 0.001 fails there but passes on a
        // blend.
        if (excess > (onBlend ? kBlendExcess : 1e-9))
            m_report.Fail(Describe(onBlend ? "limit on blend" : "limit on line", t, excess, 0));
    }

    void CheckPhases()
    {
        // CheckKinematics writes into these buffers through raw pointers, so they must have their
        // size before the loop starts.
        m_velocity.assign(m_n, 0.0);
        m_acceleration.assign(m_n, 0.0);
        std::vector<double> endPosition(m_n), endVelocity(m_n), position(m_n), velocity(m_n);
        const KMX::Path& path = m_trajectory.GetPath();
        for (std::size_t k = 0; k < m_timeline.Size(); ++k) {
            const double duration = m_timeline.Duration(k);
            const double v0 = m_timeline.V0(k);
            const double a = m_timeline.Acceleration(k);
            // The first test is written so that a duration that is not a number fails too. A phase
            // that brakes to a stop subtracts nearly equal numbers: with v0 = 10, a = -5 and
            // duration 2, the final speed may be as low as -2e-8.
            if (!(duration > 0.0) || v0 < 0.0 ||
                v0 + a * duration < -1e-9 * (v0 + std::fabs(a) * duration))
                m_report.Fail(Describe("phase with negative speed", m_timeline.Start(k), v0, 0));
            m_topSpeed = std::max(m_topSpeed, v0);
            const bool onBlend = path.At(m_timeline.Element(k)).kind == KMX::ElementKind::Blend;
            for (double f : {0.0, 0.25, 0.5, 0.75, 1.0})
                CheckKinematics(k, f * duration, onBlend);
            m_trajectory.EvaluatePhase(k, 0.0, position.data(), velocity.data(), nullptr);
            // Compares the start of this phase with the end of the previous one, which is still in
            // the end buffers; the call after it overwrites them for the next round.
            if (k > 0)
                CheckJoin(k, endPosition, endVelocity, position, velocity);
            m_trajectory.EvaluatePhase(k, duration, endPosition.data(), endVelocity.data(),
                                       nullptr);
        }
    }

    void CheckJoin(std::size_t k, const std::vector<double>& endPosition,
                   const std::vector<double>& endVelocity, const std::vector<double>& position,
                   const std::vector<double>& velocity)
    {
        double jump = 0.0, speedJump = 0.0;
        for (std::size_t i = 0; i < m_n; ++i) {
            jump = std::max(jump, std::fabs(endPosition[i] - position[i]));
            speedJump = std::max(speedJump, std::fabs(endVelocity[i] - velocity[i]));
        }
        if (jump > 1e-9 * (m_scale + 1e-300) + 1e-300)
            m_report.Fail(Describe("position jump", m_timeline.Start(k), jump, 0));
        const double speed = std::max(Norm(endVelocity), Norm(velocity));
        // The second term matters near a stop, where the local speed and with it the first term
        // vanish. At a corner without a blend the direction changes abruptly, so this check passes
        // only if the motion practically halts there.
        if (speedJump > 1e-6 * speed + 1e-12 * m_topSpeed + 1e-300)
            m_report.Fail(Describe("velocity jump", m_timeline.Start(k), speedJump, speed));
        const std::uint32_t before = m_timeline.Element(k - 1), after = m_timeline.Element(k);
        // The distances are compared only within one element; across elements the index alone has
        // to grow.
        if (after < before || (after == before && m_timeline.S0(k) < m_timeline.S0(k - 1)))
            m_report.Fail(Describe("progress goes back", m_timeline.Start(k), 0, 0));
    }

    std::vector<double> Sample(double t) const { return m_trajectory.GetPosition(t); }

    // The 2 ms samples: all of them on short trajectories, evenly spread windows on long ones.
    // Besides the path, the samples alone check the limits, independently of the library's own
    // derivatives: a difference quotient over a window is the mean of the velocity over it, and
    // a second difference a weighted mean of the acceleration (a triangular kernel of unit
    // mass), so neither may pass a bound the motion keeps at every instant, however coarse the
    // sampling. The tolerance is what the checks of the analytic motion allow on blends, plus
    // the rounding of positions seen through the difference.
    void CheckSamples()
    {
        const double dt = 0.002;
        const double duration = m_trajectory.GetDuration();
        const std::size_t samples = std::size_t(std::floor(duration / dt));
        const std::size_t windows = std::min<std::size_t>(samples + 1, 1500);
        double accelerationBound = 0.0;
        for (std::size_t i = 0; i < m_n; ++i)
            accelerationBound += m_request.acceleration[i] * m_request.acceleration[i];
        // The length of the vector of axis limits is the greatest acceleration possible with every
        // axis at its limit, as the chord check needs.
        accelerationBound = std::sqrt(accelerationBound);
        // Dividing by dt or its square magnifies this allowance. With coordinates up to 1000 it is
        // about 3.6e-12, which becomes about 9e-7 in a second difference.
        const double rounding = 16.0 * kEps * (m_scale + 1e-300);
        const double roundingDistance = 1e-12 * m_scale + 1e-300;
        // The two tolerances add up, because a blend cuts the corner of a polyline that may itself
        // lie off the dropped rows.
        const double deviation =
            m_request.toleranceBlend + m_request.toleranceColinear + roundingDistance;
        std::size_t cursor = 0;
        std::pair<std::uint32_t, double> progress{0, -1.0};
        for (std::size_t w = 0; w < windows; ++w) {
            // On short trajectories this is simply w. With 10000 samples the 1500 windows lie six
            // or seven samples apart, and the first and last sample are always among them.
            const std::size_t index =
                windows > 1 ? std::size_t(double(samples) * w / (windows - 1)) : 0;
            const double t = index * dt;
            const std::vector<double> here = Sample(t);
            CheckNearPolyline(here, t, deviation, cursor);
            CheckProgress(t, progress);
            // Less than a full step is left before the end, so only the place and the progress of
            // this sample are checked.
            if (t + dt > duration)
                continue;
            const std::vector<double> next = Sample(t + dt);
            const std::vector<double> middle = Sample(t + 0.5 * dt);
            double chord = 0.0;
            for (std::size_t i = 0; i < m_n; ++i) {
                const double d = 0.5 * (here[i] + next[i]) - middle[i];
                chord += d * d;
            }
            chord = std::sqrt(chord);
            // A motion whose acceleration stays below A strays at most A dt^2 / 8 from the middle
            // of its chord. For A = 3000 that is 0.0015.
            const double chordLimit =
                accelerationBound * dt * dt / 8.0 * (1.0 + kBlendExcess) + roundingDistance;
            if (chord > chordLimit)
                m_report.Fail(Describe("chord off the path", t, chord, chordLimit));
            CheckDifferenceQuotients(t, dt, here, next, rounding);
            if (t < dt)
                continue;
            CheckSecondDifferences(t, dt, Sample(t - dt), here, next, rounding);
        }
    }

    void CheckDifferenceQuotients(double t, double dt, const std::vector<double>& here,
                                  const std::vector<double>& next, double rounding)
    {
        double squared = 0.0;
        for (std::size_t i = 0; i < m_n; ++i) {
            const double velocity = std::fabs(next[i] - here[i]) / dt;
            squared += velocity * velocity;
            const double limit = m_request.velocity[i] * (1.0 + kBlendExcess) + rounding / dt;
            if (velocity > limit)
                m_report.Fail(Describe("2 ms difference quotient", t, velocity, limit));
        }
        // A chord is never longer than the path between its ends, so its length over dt cannot
        // pass a path speed that holds throughout.
        if (m_request.speed > 0.0) {
            const double limit = m_request.speed * (1.0 + kBlendExcess) + rounding / dt;
            if (std::sqrt(squared) > limit)
                m_report.Fail(Describe("2 ms path speed", t, std::sqrt(squared), limit));
        }
    }

    void CheckSecondDifferences(double t, double dt, const std::vector<double>& before,
                                const std::vector<double>& here, const std::vector<double>& next,
                                double rounding)
    {
        for (std::size_t i = 0; i < m_n; ++i) {
            const double second = std::fabs(next[i] - 2.0 * here[i] + before[i]) / (dt * dt);
            const double limit =
                m_request.acceleration[i] * (1.0 + kBlendExcess) + rounding / (dt * dt);
            if (second > limit)
                m_report.Fail(Describe("2 ms second difference", t, second, limit));
        }
    }

    // Searches onward from the segment that matched last, so the samples must come in order of
    // time. It takes the first segment close enough, not the nearest, because skipping ahead could
    // leave a later sample with no segment to match.
    void CheckNearPolyline(const std::vector<double>& point, double t, double deviation,
                           std::size_t& cursor)
    {
        for (std::size_t j = cursor; j + 1 < m_rows.size(); ++j) {
            if (DistanceToSegment(point.data(), m_rows[j].data(), m_rows[j + 1].data(), m_n) <=
                deviation) {
                cursor = j;
                return;
            }
        }
        m_report.Fail(Describe("sample off the polyline", t, 0, deviation));
    }

    void CheckProgress(double t, std::pair<std::uint32_t, double>& progress)
    {
        if (!(t > 0.0) || t >= m_timeline.EndTime())
            return;
        const std::size_t phase = m_timeline.Find(t);
        const std::pair<std::uint32_t, double> now{
            m_timeline.Element(phase),
            m_trajectory.PhaseParameter(phase, t - m_timeline.Start(phase))};
        // Pairs compare by element first and by the parameter within it second, so a move to a
        // later element counts as progress even if the parameter starts again from a small value.
        if (now < progress)
            m_report.Fail(Describe("progress goes back between samples", t, 0, 0));
        progress = now;
    }

    // The checker holds references only, so what it is given must outlive it. CheckTrajectory uses
    // it within a single expression.
    const KMX::SampledTrajectory& m_trajectory;
    const KMX::Timeline& m_timeline;
    const KMX::Waypoints& m_rows;
    const Request& m_request;
    const std::size_t m_n;
    const bool m_constantSpeed;
    double m_scale = 0.0;
    double m_topSpeed = 0.0;
    std::vector<double> m_velocity, m_acceleration;
    Report m_report;
};

} // namespace

Report CheckTrajectory(const KMX::SampledTrajectory& trajectory, const KMX::Waypoints& waypoints,
                       const Request& request)
{
    return Checker(trajectory, waypoints, request).Run();
}

namespace {

std::shared_ptr<KMX::Trajectory> BuildWithGrid(const KMX::Waypoints& waypoints,
                                               const KMX::Options& options, int refinement,
                                               bool even)
{
    KMX::Settings settings;
    std::string error;
    if (!KMX::ParseOptions(options, waypoints[0].size(), settings, error))
        return nullptr;
    // The grid settings are not among a request's options, so they are set directly, and only
    // after parsing, which fills in the same settings object.
    settings.gridRefinement = refinement;
    settings.evenGrid = even;
    return KMX::Plan(waypoints, settings, error);
}

} // namespace

std::shared_ptr<KMX::Trajectory> BuildRefined(const KMX::Waypoints& waypoints,
                                              const Request& request, int refinement)
{
    return BuildWithGrid(waypoints, request.ToOptions(), refinement, false);
}

std::shared_ptr<KMX::Trajectory> BuildOnEvenGrid(const KMX::Waypoints& waypoints,
                                                 const Request& request)
{
    // Refinement 1 is also what BuildRefined gets for the plain grid, so a comparison of the two
    // shows the effect of the spacing alone.
    return BuildWithGrid(waypoints, request.ToOptions(), 1, true);
}

double ConvergedDuration(const KMX::Waypoints& waypoints, const Request& request, double& moving,
                         int from, int most, double agree)
{
    return ConvergedDuration(waypoints, request.ToOptions(), moving, from, most, agree);
}

// Doubles the refinement until two successive durations agree. From 1 up to 8 it tries 1, 2, 4 and
// 8, and 10.0 followed by 9.99 gives a moving of about 0.001. If moving is still above agree on
// return, the limit was reached first. A failed build returns NaN.
double ConvergedDuration(const KMX::Waypoints& waypoints, const KMX::Options& options,
                         double& moving, int from, int most, double agree)
{
    const auto first = BuildWithGrid(waypoints, options, from, false);
    if (!first)
        return std::nan("");
    double reference = first->GetDuration();
    // Starts above any sensible agreement so that the loop runs, and stays 1 if there is no room
    // for a second grid.
    moving = 1.0;
    for (int refinement = 2 * from; refinement <= most && moving > agree; refinement *= 2) {
        const auto finer = BuildWithGrid(waypoints, options, refinement, false);
        if (!finer)
            return std::nan("");
        moving = std::fabs(finer->GetDuration() - reference) / finer->GetDuration();
        reference = finer->GetDuration();
    }
    return reference;
}

double DistanceToSegment(const double* p, const double* a, const double* b, std::size_t n)
{
    double along = 0.0, length2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        along += (p[i] - a[i]) * (b[i] - a[i]);
        length2 += (b[i] - a[i]) * (b[i] - a[i]);
    }
    // Clamping makes this the distance to the segment and not to its line: from (7, 4) to the
    // segment from (0, 0) to (4, 0), t is cut from 1.75 to 1 and the distance is 5. Repeated rows
    // have length 0 and are measured as a point.
    const double t = length2 > 0.0 ? std::clamp(along / length2, 0.0, 1.0) : 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = p[i] - (a[i] + t * (b[i] - a[i]));
        sum += d * d;
    }
    return std::sqrt(sum);
}

double StopEverywhereDuration(const KMX::Waypoints& waypoints, const Request& request)
{
    // Changes a copy, so the caller's request keeps its tolerance. If the build fails the result
    // is NaN, which makes any ordered comparison with it false.
    Request stops = request;
    stops.toleranceBlend = 0.0;
    const auto trajectory = Build(waypoints, stops);
    return trajectory ? trajectory->GetDuration() : std::numeric_limits<double>::quiet_NaN();
}

} // namespace KmxTest
