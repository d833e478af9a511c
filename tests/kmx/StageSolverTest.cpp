// The speed bounds one interval of a blend puts on x at its ends: where another axis holds the
// ends, a part of a blend is not held below what the whole blend allows at their common end (a
// pair of bounds that lowers one end to raise the other end, where the other axis takes the rise
// away, only costs), so that refining the grid does not slow the motion there.

#include "StageSolver.h"
#include "Blend.h"
#include "Limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A sharp zig-zag corner (about 152 degrees, as the dense zig-zag family turns) with per-axis
// speed limits: X, whose share of the motion stays the same through the corner, and Y, whose
// share fades to nothing at the middle of the blend and comes back.
struct Corner
{
    std::vector<double> corner{0.0, 0.0};
    std::vector<double> u1, u2;
    KMX::BlendShape shape;
    KMX::Settings settings;

    Corner(double speedX, double speedY)
    {
        const double norm = std::hypot(0.5, 2.0);
        u1 = {0.5 / norm, 2.0 / norm};
        u2 = {0.5 / norm, -2.0 / norm};
        shape.type = KMX::PathType::Bezier;
        shape.corner = corner.data();
        shape.u1 = u1.data();
        shape.u2 = u2.data();
        shape.columns = 2;
        shape.reach = 1.0;
        shape.cosTheta = u1[0] * u2[0] + u1[1] * u2[1];
        shape.theta = std::acos(shape.cosTheta);
        shape.sinTheta = std::sin(shape.theta);
        settings.axisVelocity = {speedX, speedY};
        // Accelerations high enough that only the speeds bind.
        settings.axisAcceleration = {1e9, 1e9};
    }
};

// X's bound at the ends as a share of what Y allows at the blend's start (where Y's share of the
// motion is largest): between what Y's pair for a fading component would leave there and all of
// it.
class PartsOfABlend : public ::testing::TestWithParam<double>
{
};

TEST_P(PartsOfABlend, AreNotHeldBelowTheWholeBlendWhereAnotherAxisHoldsTheEnds)
{
    const double speedY = 200.4;
    const double norm = std::hypot(0.5, 2.0);
    const double capY = speedY * speedY * norm * norm / 4.0;
    const double speedX = std::sqrt(GetParam() * capY) * 0.5 / norm;
    const Corner corner(speedX, speedY);
    KMX::StageSolver solver(corner.settings);
    const double length = corner.shape.Length();
    const KMX::StageSolver::EndCaps whole = solver.IntervalCaps(corner.shape, 0.0, length);
    ASSERT_NEAR(whole.atStart, GetParam() * capY, 1e-9 * capY);
    for (const int parts : {2, 3, 4, 6, 8}) {
        const double part = length / double(parts);
        const KMX::StageSolver::EndCaps first = solver.IntervalCaps(corner.shape, 0.0, part);
        const KMX::StageSolver::EndCaps last =
            solver.IntervalCaps(corner.shape, length - part, length);
        EXPECT_GE(first.atStart, whole.atStart * (1.0 - 1e-12)) << parts << " parts";
        EXPECT_GE(last.atEnd, whole.atEnd * (1.0 - 1e-12)) << parts << " parts";
    }
}

// 0.91: the zig-zag family's draw where the split grid came out a tenth slower than one interval
// per blend.
INSTANTIATE_TEST_SUITE_P(ZigZagCorner, PartsOfABlend, ::testing::Values(0.91, 0.75));

} // namespace
