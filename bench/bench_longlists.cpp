// Files with very long lists, read on the sample machine GantryAC5 as the program reads them:
//   (a) a project of many ISO items under G54, each a short drilling program of a part as a CAM
//       system writes it for a pallet of small parts (approach, plunge, retract), read from the
//       project file with every item converted and its path drawn: 2,000 items (project_2000_ms)
//       and 20,000, the most a top item takes (project_20000_ms);
// project_ratio is the second over ten times the first: 1 when the load is linear in the items;
//   (a') the same projects opened as the user opens them, File > Open in the real main window
//       shown on the display (its job tree shown, the progress window up after half a second):
//       the file as the program saves it, read, each item converted, checked against the travel
//       limits and its path laid in the scene, from an empty job (project_shown_2000_ms,
//       project_shown_20000_ms, project_shown_ratio as above); and projects of the same parts
//       whose programs all fail, each with a counterbore milled round its hole as many CAM
//       systems write a circle, by its centre (I, J), which the converter refuses
//       (project_failing_2000_ms, project_failing_20000_ms, project_failing_ratio);
//   (b) a fixture of many blocks, the jaws of a pallet of small vices, each hung under the base
//       by its own link of the chain ("Base->Jaw1;Base->Jaw2;..."), built as a fixture node:
//       100 blocks (fixture_100_ms) and 1,000, the most a fixture file may hold
//       (fixture_1000_ms), with fixture_ratio as above;
//   (c) the post-processor's tool bar from a file of 131,072 templates (one per pallet place of
//       a machine's catalogue, each with its picture), from reading the file to the tool bar
//       made (toolbar_131072_ms); the tool bar shows the first templates up to its bound.
// Usage: bench_longlists [--items N] (the second projects' items, 20,000 by default). The shown
// window needs a display: run it under `xvfb-run -a` on a machine without one (without DISPLAY
// it runs on the offscreen platform, which shows the window to no one; the first line names the
// platform).
// Last line: project_2000_ms=<x> project_20000_ms=<x> project_ratio=<x>
// project_failing_2000_ms=<x> project_failing_20000_ms=<x> project_failing_ratio=<x>
// fixture_100_ms=<x> fixture_1000_ms=<x> fixture_ratio=<x> toolbar_131072_ms=<x>
// project_shown_2000_ms=<x> project_shown_20000_ms=<x> project_shown_ratio=<x>
#include "BenchSupport.h"
#include "Clamp.h"
#include "CodeManagerItem.h"
#include "Corvanta.h"
#include "HubProcessObjects.h"
#include "IsoEditor.h"
#include "ItemEditors.h"
#include "JobPostProcessor.h"
#include "LongJobProject.h"
#include "ParaReader.h"
#include "ProgressWindow.h"
#include "RecordingPrompts.h"
#include "SampleGantryJob.h"
#include "UserFixture.h"
#include "UserFixtureBlock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <cstdio>
#include <memory>

namespace {

double elapsedMs(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Part i of the pallet: one hole, drilled where the part stands; with `circled`, a counterbore
// milled round it as many CAM systems write a circle, by its centre (I, J), which the converter
// refuses: the item fails.
QString partProgram(int i, bool circled)
{
    const double x = 300 + (i % 40) * 25;
    const double y = 200 + (i / 40 % 30) * 25;
    const QString circle = circled ? QStringLiteral("G1 Z-2 F400\nG1 X%1 F800\nG3 X%1 Y%2 I-4 J0\n"
                                                    "G1 X%3\n")
                                         .arg(x + 4)
                                         .arg(y)
                                         .arg(x)
                                   : QString();
    return QStringLiteral("(PART %1 - TD=10 SpindleNo=1 ToolNumber=3)\n"
                          "G90 G54 G0 X%2 Y%3 Z50 C0 A0\n"
                          "G1 Z2 F3000\n%4G1 Z-8 F400\nG0 Z50\n")
        .arg(i)
        .arg(x)
        .arg(y)
        .arg(circle);
}

// The project's items: part i of the pallet in row i, cut with the tool.
QJsonArray partItems(const ToolData& tool, int count, bool circled = false)
{
    QJsonArray elements;
    for (int i = 0; i < count; ++i)
        elements.append(QJsonObject{{"itemName", QStringLiteral("IsoItem_%1").arg(i)},
                                    {"type", 1001},
                                    {"checkState", true},
                                    {"sourceCodeName", QStringLiteral("part%1").arg(i)},
                                    {"sourceCodeString", partProgram(i, circled)},
                                    {"userCoordinateSystemId", 0},
                                    {"tool", tool.ToJsonObject()},
                                    {"itemRPM", 12000}});
    return elements;
}

QJsonObject programSection(const QJsonArray& elements)
{
    return QJsonObject{{"class UserTopItemManager * __ptr64",
                        QJsonObject{{"G54", QJsonObject{{"G54", elements}}}}}};
}

// How many of the top item's items have their path drawn, and how many failed.
QString drawnItems(const UserTopItem& top)
{
    int drawn = 0;
    int failed = 0;
    for (int row = 0; row < top.childCount(); ++row) {
        const auto* item = static_cast<const VESK::CodeManagerItem*>(top.child(row));
        drawn += item->GetPathNode() ? 1 : 0;
        failed += item->IsFailed() ? 1 : 0;
    }
    return QStringLiteral("%1 items read, %2 paths drawn, %3 failed")
        .arg(top.childCount())
        .arg(drawn)
        .arg(failed);
}

// The time to read a project of count parts into the job tree.
double projectMs(SampleGantryJob& job, int count)
{
    const ToolData* tool = VESK::ToolsManager::getInstance()->GetInstalledTools().first();
    const QByteArray file =
        QJsonDocument(QJsonObject{{"ProgramsTreeWidget", programSection(partItems(*tool, count))}})
            .toJson(QJsonDocument::Compact);
    job.top->RemoveAllItems();
    QElapsedTimer timer;
    timer.start();
    const QJsonObject read = QJsonDocument::fromJson(file).object();
    job.tree->Load(read.value("ProgramsTreeWidget").toObject(), false);
    const double ms = elapsedMs(timer);
    std::printf("project: %s, %.0f ms\n", qPrintable(drawnItems(*job.top)), ms);
    std::fflush(stdout);
    return ms;
}

// The main window on the sample machine in a scratch program folder, shown as the program shows
// it at start, with the tool of the parts installed.
class ShownWindow
{
public:
    ShownWindow()
        : folder({QStringLiteral("language"), QStringLiteral("data"), QStringLiteral("data.ini"),
                  QStringLiteral("Corvanta3.3.0.5.rc"), QStringLiteral("machineSample"),
                  QStringLiteral("ChainSawLib"), QStringLiteral("UserPostProcessor"),
                  QStringLiteral("automaticFixtures")})
    {
        QDir::setCurrent(folder.Path());
        window = std::make_unique<Corvanta>(folder.FilePath("machineSample/GantryAC5.xml"));
        LongJobProject::InstallFinishingTool();
        window->ShowAtStart();
        QElapsedTimer waited;
        waited.start();
        while (!(window->windowHandle() && window->windowHandle()->isExposed()) &&
               waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
    }
    ~ShownWindow()
    {
        window.reset();
        // The next part builds its machine from scratch, as the tests do after a window.
        VESK::IsoEditor::ResetForTesting();
        ItemEditors::ResetForTesting();
        JobPostProcessor::Install(nullptr);
        DropHubProcessObjects();
    }

    // The time of File > Open of a project of count parts (circled: each of them fails), as the
    // program saved it, from an empty job.
    double OpenMs(int count, bool circled = false)
    {
        const ToolData* tool = VESK::ToolsManager::getInstance()->GetInstalledTools().first();
        QJsonObject project = window->ProjectToJson();
        project.insert(QStringLiteral("ProgramsTreeWidget"),
                       programSection(partItems(*tool, count, circled)));
        const QString path = folder.Write(QStringLiteral("pallet%1.vesk").arg(count),
                                          QJsonDocument(project).toJson());
        window->ResetProject();
        QCoreApplication::processEvents();
        // How often the progress bar moves meanwhile.
        QProgressBar* bar = window->Progress()->Bar();
        int last = bar->value();
        int moves = 0;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (window->Progress()->isVisible() && bar->value() != last) {
                last = bar->value();
                ++moves;
            }
        });
        watch.start();
        QElapsedTimer timer;
        timer.start();
        window->OpenFile(path);
        const double ms = elapsedMs(timer);
        watch.stop();
        const UserTopItem* top =
            window->ProgramTree()->GetRoot()->FindUserTopItem(QStringLiteral("G54"));
        std::printf("shown project%s: %s, %.0f ms, the progress bar moved %d times\n",
                    circled ? " of circled parts" : "", qPrintable(drawnItems(*top)), ms, moves);
        std::fflush(stdout);
        return ms;
    }

    TempProgramFolder folder;
    std::unique_ptr<Corvanta> window;
};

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    ScopedPrompts prompts;
    double shown2000 = 0;
    double shownMany = 0;
    double failing2000 = 0;
    double failingMany = 0;
    {
        ShownWindow shown;
        shown2000 = shown.OpenMs(2000);
        shownMany = shown.OpenMs(items);
        failing2000 = shown.OpenMs(2000, true);
        failingMany = shown.OpenMs(items, true);
    }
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
    const double scale = items / 2000.0;
    std::printf("project_2000_ms=%.0f project_20000_ms=%.0f project_ratio=%.2f "
                "project_failing_2000_ms=%.0f project_failing_20000_ms=%.0f "
                "project_failing_ratio=%.2f fixture_100_ms=%.1f fixture_1000_ms=%.1f "
                "fixture_ratio=%.2f toolbar_131072_ms=%.0f project_shown_2000_ms=%.0f "
                "project_shown_20000_ms=%.0f project_shown_ratio=%.2f\n",
                project2000, project20000, project20000 / (scale * project2000), failing2000,
                failingMany, failingMany / (scale * failing2000), fixture100, fixture1000,
                fixture1000 / (10 * fixture100), toolBar, shown2000, shownMany,
                shownMany / (scale * shown2000));
    return 0;
}
