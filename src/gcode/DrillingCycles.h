#pragma once
#include <cstddef>
#include <vector>

namespace HandleIsoCode {

// The moves a controller makes for one hole of a drilling cycle (G73, G74, G81 to G86, G89) in
// the X-Y plane, drilling along Z: rapid to the hole at the present level, rapid to the R level,
// feed to the bottom (in pecks for G73 and G83), then back to the R level or the initial level.
// Levels are absolute Z values in millimetres. A plain function of its inputs.
namespace DrillingCycles {

// How far above the depth already drilled a peck starts again (G83), and how far G73 backs off
// to break the chip: controls keep it in a parameter of a few tenths of a millimetre.
constexpr double kPeckClearance = 0.5;

struct Cycle
{
    int code = 81;         // 73, 74, 81, 82, 83, 84, 85, 86 or 89
    double r = 0;          // the R level
    double bottom = 0;     // the Z level of the hole's bottom
    double peck = 0;       // Q: the depth of one peck (G73, G83), above 0
    double initial = 0;    // the level the cycle started from
    bool toInitial = true; // G98: back to the initial level; G99: to the R level
};

struct Move
{
    double x;
    double y;
    double z;
    bool rapid;
};

// Whether the code pecks (needs Q).
bool Pecks(int code);

// The moves of one hole at x, y for a tool at level z. maxMoves bounds the pecks: false, with
// nothing appended, when the hole would take more moves.
bool HoleMoves(const Cycle& cycle, double x, double y, double z, std::size_t maxMoves,
               std::vector<Move>& moves);

} // namespace DrillingCycles
} // namespace HandleIsoCode
