#include "DrillingCycles.h"

#include <algorithm>
#include <cmath>

namespace HandleIsoCode {
namespace DrillingCycles {

bool Pecks(int code)
{
    return code == 73 || code == 83;
}

namespace {

// Feeds down to the bottom in pecks of cycle.peck: G83 goes back to the R level after each peck
// and comes down rapidly to just above the depth reached; G73 only backs off a little.
void pecks(const Cycle& cycle, double x, double y, std::vector<Move>& moves)
{
    double reached = cycle.r;
    for (;;) {
        const double target = std::max(reached - cycle.peck, cycle.bottom);
        moves.push_back({x, y, target, false});
        reached = target;
        if (reached <= cycle.bottom)
            return;
        const double again = std::min(reached + kPeckClearance, cycle.r);
        if (cycle.code == 83)
            moves.push_back({x, y, cycle.r, true});
        moves.push_back({x, y, again, true});
    }
}

} // namespace

bool HoleMoves(const Cycle& cycle, double x, double y, double z, std::size_t maxMoves,
               std::vector<Move>& moves)
{
    if (Pecks(cycle.code)) {
        const double count = std::ceil((cycle.r - cycle.bottom) / cycle.peck);
        if (!(count * 3 + 6 <= double(maxMoves)))
            return false;
    }
    const double returnLevel = cycle.toInitial ? cycle.initial : cycle.r;
    moves.push_back({x, y, z, true});
    moves.push_back({x, y, cycle.r, true});
    if (Pecks(cycle.code))
        pecks(cycle, x, y, moves);
    else
        moves.push_back({x, y, cycle.bottom, false});
    // Boring and tapping cycles feed back out to the R level; the others leave rapidly.
    const bool feedsOut =
        cycle.code == 74 || cycle.code == 84 || cycle.code == 85 || cycle.code == 89;
    if (feedsOut)
        moves.push_back({x, y, cycle.r, false});
    moves.push_back({x, y, returnLevel, true});
    return true;
}

} // namespace DrillingCycles
} // namespace HandleIsoCode
