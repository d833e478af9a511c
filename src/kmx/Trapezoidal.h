#pragma once
// Trapezoidal timing: every element of the path gets a constant squared speed cap and a constant
// acceleration along the path; one backward and one forward pass over the piece then give the
// speeds at the junctions, and each element accelerates, cruises and decelerates in between.
//
// "trapezoidal": a line takes the tightest per-axis bounds along its direction. A blend shares
// each axis's acceleration between the turn and the change of speed: with a share lambda for
// the turn, its cap is lambda times the squared speed its curvature allows (and within the
// speed bounds), its acceleration (1 - lambda) times what its tangents allow, so that
// |c_i| cap + |w_i| rate <= a_i everywhere on it. Lambda depends on the path, not on the limits:
// a piece is timed with a few shares and keeps the fastest, so raising a limit never slows it.
// "trapezoidal_constant_speed": the same, with the caller's speed and acceleration along the
// path as further bounds on every element (each axis is held to its own limits too, so a blend
// is crossed no faster than its curvature allows).

#include "PieceTimer.h"
#include "Settings.h"

#include <vector>

namespace KMX {

class TrapezoidalTimer final : public PieceTimer
{
public:
    explicit TrapezoidalTimer(const Settings& settings);

    double Time(const Path& path, const Piece& piece, Timeline& timeline) override;
    // The duration Time would give the piece, without its phases.
    double Duration(const Path& path, const Piece& piece);

private:
    // Items of more elements than this are not kept from Duration to Time.
    static constexpr std::size_t kKeptItems = 1u << 16;

    struct Item
    {
        std::uint32_t element = 0;
        double length = 0.0;
        bool blend = false;
        bool betweenLongLines = false;
        double cap = 0.0;     // lines; blends: the cap from the speed bounds
        double rate = 0.0;    // lines; blends: the rate with the whole acceleration
        double turnCap = 0.0; // blends: the squared speed the curvature allows
    };

    void Describe(const Path& path, const Piece& piece);
    // Chooses the share of the acceleration the turns take; returns the piece's duration.
    double ChooseShare(const Path& path, const Piece& piece);
    void Share(double lambda, bool mixed);
    double Run(Timeline* timeline);

    const Settings& m_settings;
    std::vector<Item> m_items;
    std::vector<double> m_caps, m_rates, m_bounds;
    std::vector<double> m_tangent, m_curvature;
};

} // namespace KMX
