#include "Planner.h"

#include "Limits.h"
#include "Path.h"
#include "SampledTrajectory.h"
#include "Toppra.h"
#include "Trapezoidal.h"

#include <cmath>
#include <future>
#include <limits>
#include <system_error>

namespace KMX {

namespace {

// Elements of a piece from which its trapezoidal duration is worth a thread of its own.
constexpr std::size_t kLongPiece = 1u << 15;

std::unique_ptr<PieceTimer> MakeTimer(const Settings& settings)
{
    if (settings.algorithm == Algorithm::Toppra)
        return std::make_unique<ToppraTimer>(settings);
    return std::make_unique<TrapezoidalTimer>(settings);
}

// Duration of the piece with a stop at every corner: each straight run from rest to rest.
double StopEverywhereTime(const Path& path, const Piece& piece, const Settings& settings)
{
    const Polyline& line = path.Line();
    double total = 0.0;
    double run = 0.0;
    for (std::size_t segment = piece.firstSegment; segment < piece.lastSegment; ++segment) {
        run += line.Length(segment);
        const std::size_t corner = segment + 1;
        if (corner != piece.lastSegment && path.IsStraight(corner))
            continue;
        const double* direction = line.Direction(segment);
        total += Profile(run, 0.0, 0.0, LineSpeedCap(settings, direction, line.Columns()),
                         LineRate(settings, direction, line.Columns()))
                     .Duration();
        run = 0.0;
    }
    return total;
}

// Times the piece with the timer and gives the trapezoidal duration of the same piece besides;
// a long piece's trapezoidal duration is worked out on a thread of its own meanwhile.
double TimeBeside(const Path& path, const Piece& piece, const Settings& settings, PieceTimer& timer,
                  Timeline& timeline, TrapezoidalTimer& trapezoidal, double& trapezoidalTime)
{
    std::future<double> beside;
    if (piece.lastElement - piece.firstElement >= kLongPiece && settings.threads != 1) {
        try {
            beside =
                std::async(std::launch::async, [&] { return trapezoidal.Duration(path, piece); });
        } catch (const std::system_error&) {
            // No thread to be had: one after the other then.
        }
    }
    const double blended = timer.Time(path, piece, timeline);
    trapezoidalTime = beside.valid() ? beside.get() : trapezoidal.Duration(path, piece);
    return blended;
}

// Times the piece just built. The reachability solver's lean grid costs it a little time: where
// the trapezoidal profile of the same piece is faster still, that is taken. Where stopping at
// every corner is faster than blending (sharp corners whose blends allow little speed), the
// piece is run with stops instead, so that blending never makes a program slower.
void TimeLastPiece(Path& path, const Settings& settings, PieceTimer& timer,
                   TrapezoidalTimer* trapezoidal, Timeline& timeline)
{
    const Piece piece = path.Pieces().back();
    const std::size_t mark = timeline.Size();
    const double start = timeline.EndTime();
    double trapezoidalTime = std::numeric_limits<double>::infinity();
    double blended = 0.0;
    if (trapezoidal && path.HasBlend(piece))
        blended = TimeBeside(path, piece, settings, timer, timeline, *trapezoidal, trapezoidalTime);
    else
        blended = timer.Time(path, piece, timeline);
    if (trapezoidalTime < blended) {
        timeline.Truncate(mark, start);
        blended = trapezoidal->Time(path, piece, timeline);
    }
    if (!path.HasBlend(piece) || !(StopEverywhereTime(path, piece, settings) < blended))
        return;
    timeline.Truncate(mark, start);
    const std::size_t first = path.Pieces().size() - 1;
    path.UnblendLastPiece();
    for (std::size_t p = first; p < path.Pieces().size(); ++p)
        timer.Time(path, path.Pieces()[p], timeline);
}

} // namespace

std::shared_ptr<Trajectory> Plan(const Waypoints& waypoints, const Settings& settings,
                                 std::string& error, const TimerFactory& makeTimer)
{
    Polyline line = Polyline::Build(waypoints, settings.toleranceColinear);
    if (!line.IsUsable()) {
        error = "waypoints too far apart to measure";
        return nullptr;
    }
    std::vector<double> first(waypoints.front());
    std::vector<double> last(waypoints.back());
    Path path(std::move(line), settings);
    Timeline timeline;
    timeline.Reserve(2 * path.Line().PointCount());
    const std::unique_ptr<PieceTimer> timer = makeTimer ? makeTimer(settings) : MakeTimer(settings);
    std::unique_ptr<TrapezoidalTimer> trapezoidal;
    if (settings.algorithm == Algorithm::Toppra)
        trapezoidal = std::make_unique<TrapezoidalTimer>(settings);
    while (path.BuildNextPiece())
        TimeLastPiece(path, settings, *timer, trapezoidal.get(), timeline);
    if (!timeline.IsSound() || !std::isfinite(timeline.EndTime())) {
        error = "the motion could not be timed";
        return nullptr;
    }
    return std::make_shared<SampledTrajectory>(std::move(path), std::move(timeline),
                                               std::move(first), std::move(last),
                                               timer->GridPoints());
}

} // namespace KMX
