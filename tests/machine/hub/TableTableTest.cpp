// Where a rotary axis puts its body, on a table-table machine of our own (tests/data/tabletable):
// a point p of a numerical rotary axis's model lands at R·p − 2·initialization in the frame of
// the axis above it, so a model drawn around its pivot P takes the initialization −P/2. The
// guide for machine authors (docs/machine-description.md) states this rule; the test holds the
// program to it, both for the drawn scene's transforms and for the collision bodies.
#include "AxisBase.h"
#include "HubTestSupport.h"

#include <QFile>

#include <cmath>

namespace {

const Eigen::Vector3f kXAxis(1, 0, 0);
const Eigen::Vector3f kZAxis(0, 0, 1);
// The pivots as the description gives them: −2 × initialization.
const Eigen::Vector3f kTrunnionPivot(0, 0, -100); // A: initialization 0 0 50, in the machine
const Eigen::Vector3f kTablePivot(0, 0, 40);      // C: initialization 0 0 -20, in A's frame
const Eigen::Vector3f kTableCorner(60, 60, 0);    // a corner of the table model

Eigen::Vector3f turned(const Eigen::Vector3f& axis, double degrees, const Eigen::Vector3f& p)
{
    return Eigen::AngleAxisf(float(degrees * M_PI / 180.0), axis) * p;
}

// The rule: the table's corner after turning A by a and C by c.
Eigen::Vector3f cornerByTheRule(double a, double c)
{
    return turned(kXAxis, a, turned(kZAxis, c, kTableCorner) + kTablePivot) + kTrunnionPivot;
}

// Where the corner would be if a rotary axis were placed like a linear one, by a single
// −initialization: the rule's pivots halved.
Eigen::Vector3f cornerWithASingleShift(double a, double c)
{
    return turned(kXAxis, a, turned(kZAxis, c, kTableCorner) + kTablePivot / 2) +
           kTrunnionPivot / 2;
}

class TableTable : public HubTest
{
protected:
    MotionNodeManager* BuildTableTable()
    {
        for (const char* file :
             {"machine.xml", "probe.stl", "carriage.stl", "cradle.stl", "table.stl"}) {
            QFile source(TempProgramFolder::RepoRoot() + "/tests/data/tabletable/" + file);
            EXPECT_TRUE(source.open(QIODevice::ReadOnly)) << file;
            folder.Write(QStringLiteral("tabletable/") + file, source.readAll());
        }
        ConfigReader::getInstance()->SetConfig(folder.FilePath("tabletable/machine.xml"));
        EXPECT_TRUE(ConfigReader::getInstance()->IsValid());
        EXPECT_TRUE(log.Warnings().isEmpty()) << log.Warnings().join('\n').toStdString();
        return MotionNodeManager::getInstance();
    }

    // Moves the probe (the head's body, a 2 mm cube around X Y Z) to a point.
    static void ProbeAt(MotionNodeManager* hub, const Eigen::Vector3f& p)
    {
        hub->reciveAdjustmentString(QStringLiteral("G1 X%1 Y%2 Z%3")
                                        .arg(p.x(), 0, 'f', 4)
                                        .arg(p.y(), 0, 'f', 4)
                                        .arg(p.z(), 0, 'f', 4));
    }
};

} // namespace

TEST_F(TableTable, ATableModelPointLandsWhereTheRuleSays)
{
    MotionNodeManager* hub = BuildTableTable();
    AxisBase* table = hub->FindAxis("C");
    AxisBase* trunnion = hub->FindAxis("A");
    ASSERT_TRUE(table && trunnion);
    ASSERT_EQ(table->parentNode, trunnion);

    const std::pair<double, double> turns[] = {{0, 0}, {30, 45}, {-90, 90}, {90, -30}, {120, 200}};
    for (const auto& [a, c] : turns) {
        hub->reciveAdjustmentString(QStringLiteral("G1 A%1 C%2").arg(a).arg(c));
        const Eigen::Vector3f expected = cornerByTheRule(a, c);
        const Eigen::Vector3f placed = table->GetWorldTransform() * kTableCorner;
        EXPECT_LT((placed - expected).norm(), 1e-3f)
            << "A" << a << " C" << c << ": (" << placed.transpose() << ") instead of ("
            << expected.transpose() << ")";
        // The trunnion's own model is placed by the same rule, one level up.
        const Eigen::Vector3f cradlePoint(150, 80, -40);
        EXPECT_LT((trunnion->GetWorldTransform() * cradlePoint -
                   (turned(kXAxis, a, cradlePoint) + kTrunnionPivot))
                      .norm(),
                  1e-3f);

        // The collision body stands there too: the probe touches the table at that corner...
        ProbeAt(hub, expected);
        EXPECT_TRUE(hub->GetCollidedNodes().contains(table)) << "A" << a << " C" << c;
        // ...and touches nothing where a single shift by the initialization would put it.
        ProbeAt(hub, cornerWithASingleShift(a, c));
        EXPECT_TRUE(hub->GetCollidedNodes().isEmpty()) << "A" << a << " C" << c;
    }
}

// A machine part (non-numerical axis) takes its initialization as it stands, not negated: a
// rotary part's model point lands at R·p + 2·initialization; it starts at its lower limit.
TEST_F(TableTable, ARotaryMachinePartIsPlacedByItsInitializationUnnegated)
{
    MotionNodeManager* hub = BuildTableTable();
    AxisBase* flap = hub->FindAxis("Flap");
    ASSERT_NE(flap, nullptr);
    const Eigen::Vector3f p(1, 0, 0);
    const Eigen::Vector3f expected = turned(kZAxis, 90, p) + 2 * Eigen::Vector3f(10, 0, 0);
    EXPECT_LT((flap->GetWorldTransform() * p - expected).norm(), 1e-4f);
}
