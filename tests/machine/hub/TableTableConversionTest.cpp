// The converter on the table-table test machine (tests/data/tabletable), judged through the
// machine scene's own chain: the converted axis values are sent to the scene, and the tool tip
// (the tool's length below its spindle) is read back in the user coordinate system the program
// is written in. A turned table carries the programmed point with it, so the linear axes must
// follow the point, not add a head's pivot offset; and between two converted rows, joined by a
// straight line in machine axes, the tip must not leave the programmed line by more than 0.02.
#include "AxisBase.h"
#include "ExtractAxisValues.h"
#include "GCodeConversionStrategy.h"
#include "HubTestSupport.h"
#include "SpindleNode.h"
#include "TempProgramFolder.h"
#include "ToolData.h"
#include "WorkCoordinateSystem.h"
#include "userCoordinateSystem.h"

#include <QFile>

#include <cmath>

namespace {

using HandleIsoCode::GCodeConverter;

const QString kChain = QStringLiteral("X->Y->Z->C->A"); // G54's chain: ids X1 Y2 Z3 C4 A5
constexpr float kToolLength = 50;
const SbVec3f kUserOrigin(12, -7, 3); // the user coordinate system's place on the table

QByteArray repoFile(const QString& path)
{
    QFile file(TempProgramFolder::RepoRoot() + "/" + path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

double distanceToPath(const Eigen::Vector3d& p, const WaypointList& path)
{
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Eigen::Vector3d a(path[i - 1][0], path[i - 1][1], path[i - 1][2]);
        const Eigen::Vector3d b(path[i][0], path[i][1], path[i][2]);
        const Eigen::Vector3d ab = b - a;
        const double t =
            ab.squaredNorm() > 0 ? std::clamp((p - a).dot(ab) / ab.squaredNorm(), 0.0, 1.0) : 0;
        best = std::min(best, (p - (a + t * ab)).norm());
    }
    return best;
}

class TableTableConversion : public HubTest
{
protected:
    // The test machine, its chains rewritten by edit (to make other machines of its parts).
    MotionNodeManager* BuildMachine(const std::function<void(QByteArray&)>& edit = {})
    {
        for (const char* file : {"probe.stl", "carriage.stl", "cradle.stl", "table.stl"})
            folder.Write(QStringLiteral("tabletable/") + file,
                         repoFile(QStringLiteral("tests/data/tabletable/") + file));
        QByteArray xml = repoFile(QStringLiteral("tests/data/tabletable/machine.xml"));
        // The machine gives no motion limits; the conversion needs some to resample.
        xml.replace("<id>", "<acceleration>1000</acceleration><id>");
        if (edit)
            edit(xml);
        ConfigReader::getInstance()->SetConfig(folder.Write("tabletable/machine.xml", xml));
        EXPECT_TRUE(ConfigReader::getInstance()->IsValid());
        hub = MotionNodeManager::getInstance();
        ucs = hub->FindWorkCoordinateSystem("G54")->ucsList.first();
        ucs->setTranslation(kUserOrigin);
        tool.Length = kToolLength;
        tool.SpindleNo = 1;
        return hub;
    }

    // Converts program; the runs are not resampled (the rows are what is judged).
    std::unique_ptr<GCodeConverter> Convert(const QString& program)
    {
        auto converter = std::make_unique<GCodeConverter>(kChain);
        converter->SetSegmentResampler(
            [](const WaypointList&, const HandleIsoCode::AxisLimits&, double,
               const QVector<QChar>&) { return QStringLiteral("G1\n"); });
        converter->SetTool(&tool);
        converter->SetWorkCoordinateSystemName("G54");
        converter->SetUserVector(kUserOrigin);
        converter->doIt(program);
        return converter;
    }

    // The tool tip, in the user coordinate system, with the machine at the row's values.
    Eigen::Vector3d TipAt(const double* row)
    {
        hub->reciveAdjustmentString(QStringLiteral("G1 X%1 Y%2 Z%3 C%4 A%5")
                                        .arg(row[0], 0, 'f', 6)
                                        .arg(row[1], 0, 'f', 6)
                                        .arg(row[2], 0, 'f', 6)
                                        .arg(row[3], 0, 'f', 6)
                                        .arg(row[4], 0, 'f', 6));
        SpindleNode* spindle = hub->FindSpindle(1);
        const fcl::Transform3f spindleWorld =
            spindle->parentAxis->GetWorldTransform() * spindle->GetInitialMatrix();
        const Eigen::Vector3f tip = spindleWorld * Eigen::Vector3f(0, 0, -kToolLength);
        const Eigen::Vector3f inWork = ucs->getGlobalMatrix().inverse() * tip;
        return inWork.cast<double>();
    }

    MotionNodeManager* hub = nullptr;
    userCoordinateSystem* ucs = nullptr;
    ToolData tool;
};

} // namespace

TEST_F(TableTableConversion, EveryConvertedRowPutsTheToolTipOnItsProgramPoint)
{
    // The table-table machine, and a head-table mix of its parts: A on the head, C the table.
    const std::function<void(QByteArray&)> machines[] = {
        {},
        [](QByteArray& xml) {
            xml.replace("<kinematic>X->Y->Z;A->C</kinematic>",
                        "<kinematic>X->Y->Z->A;C</kinematic>");
            xml.replace("<parent>X->Y->Z</parent>", "<parent>X->Y->Z->A</parent>");
        },
    };
    for (std::size_t m = 0; m < std::size(machines); ++m) {
        SCOPED_TRACE(m == 0 ? "table-table" : "head A, table C");
        DropHubProcessObjects();
        BuildMachine(machines[m]);
        const std::unique_ptr<GCodeConverter> converter =
            Convert(QString::fromUtf8(repoFile("tests/data/camprograms/tabletable_five_axis.nc")));
        ASSERT_FALSE(converter->GetIsoCode().isEmpty());
        EXPECT_TRUE(prompts->Requests().empty());
        const WaypointList program =
            ExtractAxisValuesFromIsoCode(kChain, converter->GetWorkCode(), nullptr);
        ASSERT_GE(program.size(), 10u);

        // Every row of the path at its full precision, and every lead-in and lead-out line as
        // written (three decimals).
        const WaypointList rows = converter->GetWaypoints();
        ASSERT_GT(rows.size(), 5u);
        double worst = 0;
        for (const WaypointRow& row : rows)
            worst = std::max(worst, distanceToPath(TipAt(row.data()), program));
        EXPECT_LT(worst, 0.001);
        for (const QString& text : {converter->GetLeadIn(), converter->GetLeadOut()}) {
            for (const WaypointRow& row : ExtractAxisValuesFromIsoCode(kChain, text, nullptr))
                EXPECT_LT(distanceToPath(TipAt(row.data()), program), 0.003);
        }

        // Between two rows, the machine's straight line keeps the tip on the programmed line.
        double between = 0;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            for (const double t : {0.25, 0.5, 0.75}) {
                WaypointRow row(rows[i].size());
                for (std::size_t c = 0; c < row.size(); ++c)
                    row[c] = rows[i - 1][c] + (rows[i][c] - rows[i - 1][c]) * t;
                between = std::max(between, distanceToPath(TipAt(row.data()), program));
            }
        }
        EXPECT_LT(between, 0.02);
    }
}

// Linear axes that do not span space cannot put the tip anywhere: the chain is named and the item
// gets no code, never a silent wrong file.
TEST_F(TableTableConversion, AChainTheConverterCannotSolveIsRefusedNamingIt)
{
    BuildMachine([](QByteArray& xml) {
        // Y runs along X.
        xml.replace("<direction>0 1 0</direction>", "<direction>1 0 0</direction>");
    });
    const std::unique_ptr<GCodeConverter> converter =
        Convert(QString::fromUtf8(repoFile("tests/data/camprograms/tabletable_five_axis.nc")));
    EXPECT_TRUE(converter->GetIsoCode().isEmpty());
    EXPECT_TRUE(converter->GetWorkCode().isEmpty());
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_TRUE(prompts->Requests().front().text.startsWith(
        "The tool tip cannot be placed on the program's points on the chain X->Y->Z->C->A"))
        << qPrintable(prompts->Requests().front().text);
}
