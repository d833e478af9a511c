// Automatic placement by collision on the sample five-axis machine: a fixture of three automatic
// blocks (a side jaw closing in -X, a back jaw in -Y, a top clamp coming down) and a stop, and a
// work piece of 200,000 triangles (a cast plate with a wavy top, 120 x 120 mm) put down 130 mm
// from the stop. One placement is what the axis panel's automatic placement button does: the
// work piece's user coordinate system is pushed in 5 mm steps against the stop and backed off in
// 0.2 mm steps, then each block slides in 0.5 mm steps until it touches the piece: about 900
// collision tests, most of them with bodies apart, the last ones of each slide against the
// dense mesh. The job's NC items must be regenerated once per placement, with the final origin,
// not at every step.
//
// Usage: bench_fixtures [--runs N] (default 9). Last line:
// place_ms=<median ms> collide_calls=<per placement> regenerations=<per placement>
#include "AxisBase.h"
#include "CoinInit.h"
#include "ContactSweep.h"
#include "HubProcessObjects.h"
#include "JobTopItem.h"
#include "MotionNodeManager.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"
#include "TestMeshes.h"
#include "UserFixture.h"
#include "UserFixtureBlock.h"
#include "WorkCoordinateSystem.h"
#include "readConfig.h"
#include "userCoordinateSystem.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kPieceTriangles = 200000;

class CountingJob : public JobTopItem
{
public:
    QString GetWorkCoordinateSystemName() const override { return QStringLiteral("G54"); }
    void RegenerateAllItems() override { ++regenerations; }
    int regenerations = 0;
};

void quietLog(QtMsgType, const QMessageLogContext&, const QString&) {}

QString box(const TempProgramFolder& folder, const QString& name, const TestMeshes::Point& lo,
            const TestMeshes::Point& hi)
{
    const QString relative = QStringLiteral("automaticFixtures/Bench/%1.stl").arg(name);
    folder.Write(relative, TestMeshes::BinaryStl(TestMeshes::Box(lo, hi)));
    return relative;
}

QString block(const TempProgramFolder& folder, const char* name, const char* type,
              const char* motion, const char* direction, const char* upper,
              const TestMeshes::Point& lo, const TestMeshes::Point& hi)
{
    return QStringLiteral("<block name=\"%1\" type=\"%2\" motionType=\"%3\" direction=\"%4\" "
                          "lower=\"0\" upper=\"%5\" translation=\"0 0 0\" color=\"0.5 0.5 0.5\" "
                          "movementStep=\"0.5\" rotationCenter=\"0 0 0\" path=\"%6\"/>")
        .arg(QLatin1String(name), QLatin1String(type), QLatin1String(motion),
             QLatin1String(direction), QLatin1String(upper),
             box(folder, QLatin1String(name), lo, hi));
}

QString writeFixture(const TempProgramFolder& folder)
{
    const QString blocks =
        block(folder, "Base", "FIXED", "MANUAL", "0 0 1", "0", {0, 0, 0}, {400, 300, 30}) +
        block(folder, "Stop", "FIXED", "MANUAL", "0 0 1", "0", {0, 100, 30}, {20, 200, 90}) +
        block(folder, "SideJaw", "LINEAR", "AUTOMATIC", "-1 0 0", "250", {370, 120, 30},
              {390, 180, 80}) +
        block(folder, "BackJaw", "LINEAR", "AUTOMATIC", "0 -1 0", "250", {40, 270, 30},
              {120, 290, 80}) +
        block(folder, "TopClamp", "LINEAR", "AUTOMATIC", "0 0 -1", "150", {40, 130, 150},
              {120, 170, 160});
    return folder.Write(
        QStringLiteral("automaticFixtures/BenchFixture.xml"),
        ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><config><clampNode><blockConfig>" + blocks +
         "</blockConfig><clampConfig name=\"Bench\" type=\"Bench\" direction=\"X-\" "
         "adjustmentBlockName=\"Stop\" kinematicChainString=\"Base->Stop;Base->SideJaw;"
         "Base->BackJaw;Base->TopClamp\"/></clampNode></config>")
            .toUtf8());
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 9;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    qInstallMessageHandler(quietLog);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    ScopedPrompts prompts; // nothing here may wait for a user
    SharedMethods::InitCoinDatabase();

    TempProgramFolder folder({QStringLiteral("language"), QStringLiteral("data"),
                              QStringLiteral("data.ini"), QStringLiteral("machineSample"),
                              QStringLiteral("automaticFixtures")});
    DropHubProcessObjects();
    ConfigReader::getInstance()->SetConfig(
        folder.FilePath(QStringLiteral("machineSample/GantryAC5.xml")));
    if (!ConfigReader::getInstance()->IsValid()) {
        std::fprintf(stderr, "the sample machine does not read\n");
        return 1;
    }
    MotionNodeManager* hub = MotionNodeManager::getInstance();
    CountingJob job;
    hub->AddTopItem(&job);
    AxisBase* table = hub->FindAxis(QStringLiteral("Table"));
    userCoordinateSystem* ucs =
        hub->FindWorkCoordinateSystem(QStringLiteral("G54"))->ucsList.first();

    // The bench fixture replaces the sample's vice on the table.
    table->RemoveAllFixtures();
    if (!table->addFixture(writeFixture(folder), 0)) {
        std::fprintf(stderr, "the bench fixture does not read\n");
        return 1;
    }
    const QString piecePath =
        folder.Write(QStringLiteral("piece.stl"),
                     TestMeshes::BinaryStl(TestMeshes::WavyPlate(kPieceTriangles, 120)));
    if (!ucs->AddWorkPiece(piecePath)) {
        std::fprintf(stderr, "the work piece does not read\n");
        return 1;
    }

    std::vector<double> times;
    long long collideCalls = 0;
    long long distanceCalls = 0;
    int regenerations = 0;
    SbVec3f placed;
    for (int run = 0; run < runs; ++run) {
        ucs->setTranslation(SbVec3f(150, 110, 30));
        job.regenerations = 0;
        const long long before = CollideObjectsCount();
        const long long queriesBefore = ContactSweepQueryCount();
        const auto start = std::chrono::steady_clock::now();
        table->AutoTransformFixtures();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        collideCalls = CollideObjectsCount() - before;
        distanceCalls = ContactSweepQueryCount() - queriesBefore;
        regenerations = job.regenerations;
        placed = ucs->Origin();
    }
    hub->RemoveTopItem(&job);
    auto* fixture = dynamic_cast<UserFixture*>(table->CollectFixtures().value(0));
    for (const char* jaw : {"SideJaw", "BackJaw", "TopClamp"})
        if (UserFixtureBlock* block = fixture ? fixture->findBlock(QLatin1String(jaw)) : nullptr)
            std::printf("%s stops at %.1f\n", jaw, block->position);
    std::sort(times.begin(), times.end());
    std::printf("piece: %d triangles, placed at %.1f %.1f %.1f; %d runs, fastest %.1f ms, slowest "
                "%.1f ms\n",
                kPieceTriangles, double(placed[0]), double(placed[1]), double(placed[2]), runs,
                times.front(), times.back());
    std::printf("place_ms=%.0f collide_calls=%lld distance_calls=%lld regenerations=%d\n",
                times[times.size() / 2], collideCalls, distanceCalls, regenerations);
    std::fflush(stdout);
    DropHubProcessObjects();
    return 0;
}
