// The NC output of a job on the sample machine GantryAC5: 20 ISO items under G54, five-axis
// finishing patches as CAM systems write them (0.5 mm G1 steps at 8 m/min over a curved surface
// with the head tilting and turning, arcs at the row ends, retracts; tools/ncgen) converted into a
// million lines of time-optimal code in all, every line moving five axes. Timed: the program
// tree's generate action as the File menu runs it, that is the machine-state planning (spindle
// start and stop, the transitions between the items resampled through the trajectory library),
// the user post-processor with the shipped template "Plain" and its code rules (rapid moves as G0,
// suppressed repeated words), the travel-limit verdicts, and the UTF-8 file written atomically
// into the output folder. The item conversions before it are not timed.
// Last line: lines=<time-optimal lines of the items> generate_ms=<n> lines_per_s=<n>
#include "BenchSupport.h"
#include "SampleGantryJob.h"
#include "CodeManagerItem.h"
#include "CoinInit.h"
#include "FiveAxisProgram.h"
#include "IsoCodeStringStruct.h"
#include "MotionNodeManager.h"
#include "ProgramFolder.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "TreeWidgetManager.h"
#include "UserPostProcessor.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"
#include "readConfig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kItems = 20;
constexpr qint64 kJobLines = 1000000;
constexpr int kRuns = 3;

// The program of item i: the same kind of patch placed elsewhere on the table.
QString itemProgram(int i, int lines)
{
    NcPrograms::FiveAxisFinish shape;
    shape.lines = lines;
    shape.originX = 300 + (i % 5) * 300;
    shape.originY = 200 + (i / 5 % 4) * 220;
    shape.width = 280;
    shape.depth = 200;
    shape.step = 0.5;
    shape.stepsPerRow = 300;
    shape.feed = 8000;
    return NcPrograms::FiveAxisFinishing(shape);
}

void addItem(UserTopItem* top, int i, int lines, const ToolData& tool)
{
    IsoCodeStringStruct piece;
    piece.FileName = QStringLiteral("patch%1").arg(i);
    piece.IsoCode = itemProgram(i, lines);
    piece.UcsId = 0;
    piece.ToolText = tool.GetDescription();
    top->InsertIsoItems({piece});
}

qint64 timeOptimalLines(const UserTopItem* top)
{
    qint64 lines = 0;
    for (int row = 0; row < top->childCount(); ++row)
        lines += static_cast<const VESK::CodeManagerItem*>(top->child(row))->IsoCode.count('\n');
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(BenchSupport::QuietLog);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    ScopedPrompts prompts;
    SampleGantryJob job([](ToolData& tool) { tool.Rpm = 16000; });
    if (!job.Valid())
        return 1;
    TempProgramFolder& folder = job.folder;
    std::unique_ptr<TreeWidgetManager>& tree = job.tree;
    UserTopItem* top = job.top;
    const ToolData& tool = *VESK::ToolsManager::getInstance()->GetInstalledTools().first();

    // One item tells how many lines of time-optimal code a program line gives; the job's items
    // are then sized for a million lines in all.
    const int probeLines = 20000;
    addItem(top, 0, probeLines, tool);
    const double perLine = double(timeOptimalLines(top)) / probeLines;
    top->RemoveAllItems();
    int lines = int(double(kJobLines) / kItems / perLine);
    for (int i = 0; i < kItems; ++i)
        addItem(top, i, lines, tool);
    // The patches differ a little in their code per line: once more, to reach the million.
    if (const qint64 made = timeOptimalLines(top); made < kJobLines) {
        lines = int(std::ceil(lines * double(kJobLines) / double(made)));
        top->RemoveAllItems();
        for (int i = 0; i < kItems; ++i)
            addItem(top, i, lines, tool);
    }
    const qint64 jobLines = timeOptimalLines(top);
    std::printf("job: %d items of %d program lines, %lld lines of time-optimal code\n", kItems,
                lines, static_cast<long long>(jobLines));

    VESK::UserPostProcessor::getInstance()->SetCurrentTemplate(QStringLiteral("Plain"));
    const QString project = folder.FilePath(QStringLiteral("bench.vesk"));
    std::vector<double> runs;
    qint64 written = 0;
    for (int run = 0; run < kRuns; ++run) {
        QLineEdit time;
        QElapsedTimer timer;
        timer.start();
        const QString code = tree->GenerateIsoCode(project, &time);
        runs.push_back(timer.nsecsElapsed() / 1e6);
        QFile file(folder.FilePath(QStringLiteral("bench.nc")));
        if (code.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "no NC file was written\n");
            return 1;
        }
        written = file.readAll().count('\n');
        std::printf("run %d: %.0f ms, %lld lines written, machining time %s s\n", run + 1,
                    runs.back(), static_cast<long long>(written), qPrintable(time.text()));
    }
    std::sort(runs.begin(), runs.end());
    const double ms = runs[runs.size() / 2];
    std::printf("lines=%lld generate_ms=%.0f lines_per_s=%.0f\n", static_cast<long long>(jobLines),
                ms, double(jobLines) / (ms / 1000.0));
    tree.reset();
    return 0;
}
