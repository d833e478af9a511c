// Files with very long lists, read on the sample machine GantryAC5 as the program reads them:
//   (a) a project of many ISO items under G54, each a short drilling program of a part as a CAM
//       system writes it for a pallet of small parts (approach, plunge, retract), read from the
//       project file with every item converted and its path drawn: 2,000 items (project_2000_ms)
//       and 20,000, the most a top item takes (project_20000_ms);
// project_ratio is the second over ten times the first: 1 when the load is linear in the items;
//   (b) a fixture of many blocks, the jaws of a pallet of small vices, each hung under the base
//       by its own link of the chain ("Base->Jaw1;Base->Jaw2;..."), built as a fixture node:
//       100 blocks (fixture_100_ms) and 1,000, the most a fixture file may hold
//       (fixture_1000_ms), with fixture_ratio as above;
//   (c) the post-processor's tool bar from a file of 131,072 templates (one per pallet place of
//       a machine's catalogue, each with its picture), from reading the file to the tool bar
//       made (toolbar_131072_ms); the tool bar shows the first templates up to its bound.
// Usage: bench_longlists [--items N] (the second project's items, 20,000 by default).
// Last line: project_2000_ms=<x> project_20000_ms=<x> project_ratio=<x> fixture_100_ms=<x>
// fixture_1000_ms=<x> fixture_ratio=<x> toolbar_131072_ms=<x>
#include "BenchSupport.h"
#include "Clamp.h"
#include "CodeManagerItem.h"
#include "HubProcessObjects.h"
#include "JobPostProcessor.h"
#include "ParaReader.h"
#include "RecordingPrompts.h"
#include "SampleGantryJob.h"
#include "UserFixture.h"
#include "UserFixtureBlock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QToolBar>

#include <cstdio>

namespace {

double elapsedMs(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Part i of the pallet: one hole, drilled where the part stands.
QString partProgram(int i)
{
    const double x = 300 + (i % 40) * 25;
    const double y = 200 + (i / 40 % 30) * 25;
    return QStringLiteral("(PART %1 - TD=10 SpindleNo=1 ToolNumber=3)\n"
                          "G90 G54 G0 X%2 Y%3 Z50 C0 A0\n"
                          "G1 Z2 F3000\nG1 Z-8 F400\nG0 Z50\n")
        .arg(i)
        .arg(x)
        .arg(y);
}

// The time to read a project of count parts into the job tree.
double projectMs(SampleGantryJob& job, int count)
{
    const ToolData* tool = VESK::ToolsManager::getInstance()->GetInstalledTools().first();
    QJsonArray elements;
    for (int i = 0; i < count; ++i)
        elements.append(QJsonObject{{"itemName", QStringLiteral("IsoItem_%1").arg(i)},
                                    {"type", 1001},
                                    {"checkState", true},
                                    {"sourceCodeName", QStringLiteral("part%1").arg(i)},
                                    {"sourceCodeString", partProgram(i)},
                                    {"userCoordinateSystemId", 0},
                                    {"tool", tool->ToJsonObject()},
                                    {"itemRPM", 12000}});
    const QByteArray file =
        QJsonDocument(
            QJsonObject{{"ProgramsTreeWidget",
                         QJsonObject{{"class UserTopItemManager * __ptr64",
                                      QJsonObject{{"G54", QJsonObject{{"G54", elements}}}}}}}})
            .toJson(QJsonDocument::Compact);
    job.top->RemoveAllItems();
    QElapsedTimer timer;
    timer.start();
    const QJsonObject read = QJsonDocument::fromJson(file).object();
    job.tree->Load(read.value("ProgramsTreeWidget").toObject(), false);
    const double ms = elapsedMs(timer);
    int drawn = 0;
    for (int row = 0; row < job.top->childCount(); ++row)
        drawn += static_cast<VESK::CodeManagerItem*>(job.top->child(row))->GetPathNode() ? 1 : 0;
    std::printf("project: %d items read, %d paths drawn, %.0f ms\n", job.top->childCount(), drawn,
                ms);
    std::fflush(stdout);
    return ms;
}

// The time to build a fixture node of count blocks from its record.
double fixtureMs(int count)
{
    auto clamp = std::make_unique<Clamp>();
    clamp->name = QStringLiteral("Pallet");
    QStringList links;
    for (int i = 0; i < count; ++i) {
        auto block = std::make_unique<Block>();
        block->name = i == 0 ? QStringLiteral("Base") : QStringLiteral("Jaw%1").arg(i);
        block->translation = QStringLiteral("%1 0 0").arg(i * 10);
        block->direction = QStringLiteral("1 0 0");
        block->lower = QStringLiteral("-5");
        block->upper = QStringLiteral("5");
        block->motionType = QStringLiteral("MANUAL");
        if (i > 0)
            links << QStringLiteral("Base->") + block->name;
        clamp->blocks.push_back(std::move(block));
    }
    clamp->kinematicChainString = links.join(QLatin1Char(';'));
    auto* fixture = new UserFixture;
    fixture->ref();
    QElapsedTimer timer;
    timer.start();
    fixture->loadFromClamp(std::move(clamp));
    const double ms = elapsedMs(timer);
    const int carried = fixture->blocks.isEmpty() ? 0 : fixture->blocks.first()->childBlocks.size();
    std::printf("fixture: %d blocks, the base carrying %d, %.1f ms\n", count, carried, ms);
    fixture->unref();
    return ms;
}

// The time from reading a post-processor file of count templates to its tool bar.
double toolBarMs(SampleGantryJob& job, int count)
{
    QByteArray file = "<PostProcessor>";
    for (int i = 0; i < count; ++i)
        file += "<Configulation Name=\"P" + QByteArray::number(i) + "\" NickName=\"Place " +
                QByteArray::number(i) +
                "\" Image=\"place.png\" Prefix=\"O\" Suffix=\".nc\">"
                "<Line>%</Line><Coordinate>G54</Coordinate><Line>M30</Line></Configulation>";
    file += "<Regulation Rapid=\"G0\" Linear=\"G1\"/><PrePostActions/></PostProcessor>";
    const QString path = job.folder.Write("UserPostProcessor/catalogue.xml", file);
    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    picture.save(job.folder.FilePath("UserPostProcessor/place.png"));
    ParaReader().Write("StatusPreProcessing/PostProcessor", path);
    delete JobPostProcessor::Instance().GetToolBar();
    QElapsedTimer timer;
    timer.start();
    JobPostProcessor::Install(nullptr); // the file is read anew
    QToolBar* toolBar = JobPostProcessor::Instance().GetToolBar();
    const double ms = elapsedMs(timer);
    std::printf("tool bar: %d templates in the file, %d shown, %.0f ms\n", count,
                int(toolBar->actions().size()), ms);
    delete toolBar;
    JobPostProcessor::Install(nullptr);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const int items = BenchSupport::PositiveOption(argc, argv, "--items", 20000);
    qInstallMessageHandler(BenchSupport::QuietLog);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    ScopedPrompts prompts;
    double project2000 = 0;
    double project20000 = 0;
    double toolBar = 0;
    {
        SampleGantryJob job;
        if (!job.Valid())
            return 1;
        project2000 = projectMs(job, 2000);
        project20000 = projectMs(job, items);
        job.top->RemoveAllItems();
        toolBar = toolBarMs(job, 131072);
    }
    DropHubProcessObjects();
    const double fixture100 = fixtureMs(100);
    const double fixture1000 = fixtureMs(1000);
    std::printf("project_2000_ms=%.0f project_20000_ms=%.0f project_ratio=%.2f "
                "fixture_100_ms=%.1f fixture_1000_ms=%.1f fixture_ratio=%.2f "
                "toolbar_131072_ms=%.0f\n",
                project2000, project20000, project20000 / (items / 2000.0 * project2000),
                fixture100, fixture1000, fixture1000 / (10 * fixture100), toolBar);
    return 0;
}
