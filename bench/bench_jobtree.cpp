// The job tree on the sample machine GantryAC5 (chain X->Y->Z->C->A, spindle T1 with a tool
// changer), with the real G-code converter, time-optimal resampling, travel-limit check and tool
// path node. The programs are five-axis finishing jobs as CAM systems write them (header and
// comments, rapid approaches, plunges, zig-zag rows of 0.5 mm G1 steps at 8 m/min over a curved
// surface with the head tilting and turning, a radius arc at the end of every row, feed changes,
// retracts; tools/ncgen): every line moves five axes, so nothing is cheap to convert, check or
// draw. The million-line item is an hour of machining.
//   (a) one ISO item of 1,000,000 program lines imported into G54: converted, checked, its path
//       built (import_1e6_ms);
//   (b) a job of 50 ISO items of 20,000 lines each under G54, written to a project file and read
//       back from it, each item converted as it is read (load_50_ms);
//   (c) the same job after its user coordinate system moved: every item regenerated
//       (regenerate_50_ms), beside the 50 conversions alone, run one by one afterwards with the
//       same inputs (conversions_50_ms): both timed on a job that was converted once already, in
//       the process the program sets up (large blocks kept in the heap);
//   (d) the top item checked off and on again.
// regenerations_per_action is the most items one of the actions (c) and (d) regenerated; each
// should regenerate every item concerned once. Usage: bench_jobtree [--import-lines N]. Last line:
// import_1e6_ms=<n> load_50_ms=<n> regenerate_50_ms=<n> conversions_50_ms=<n>
// regenerations_per_action=<n>
#include "BenchSupport.h"
#include "SampleGantryJob.h"
#include "CodeManagerItem.h"
#include "CoinInit.h"
#include "FiveAxisProgram.h"
#include "GCodeConversionStrategy.h"
#include "HubProcessObjects.h"
#include "IsoCodeStringStruct.h"
#include "IsoItem.h"
#include "MemoryReuse.h"
#include "MotionNodeManager.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "TreeWidgetManager.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"
#include "WorkCoordinateSystem.h"
#include "trajNode.h"
#include "userCoordinateSystem.h"

#include <Inventor/nodes/SoIndexedLineSet.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

constexpr int kImportLines = 1000000;
constexpr int kJobItems = 50;
constexpr int kItemLines = 20000;

double elapsedMs(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// A finishing pass: 0.5 mm steps (the chordal tolerance of a curved surface), rows of 150 mm,
// 8 m/min.
void FinishingSteps(NcPrograms::FiveAxisFinish& shape)
{
    shape.step = 0.5;
    shape.stepsPerRow = 300;
    shape.feed = 8000;
}

// The program of job item i: the same kind of job placed elsewhere on the table.
QString jobProgram(int i, int lines)
{
    NcPrograms::FiveAxisFinish shape;
    shape.lines = lines;
    shape.originX = 300 + (i % 5) * 300;
    shape.originY = 200 + (i / 5 % 4) * 220;
    shape.width = 280;
    shape.depth = 200;
    FinishingSteps(shape);
    return NcPrograms::FiveAxisFinishing(shape);
}

QJsonObject jobElement(int i, const QString& program, const ToolData& tool)
{
    return QJsonObject{{"itemName", QStringLiteral("IsoItem_%1").arg(i)},
                       {"type", 1001},
                       {"checkState", true},
                       {"sourceCodeName", QStringLiteral("patch%1").arg(i)},
                       {"sourceCodeString", program},
                       {"userCoordinateSystemId", 0},
                       {"tool", tool.ToJsonObject()},
                       {"itemRPM", 16000}};
}

// The conversion of one item alone: the converter with the inputs an item gives it, from its
// making to its end.
double conversionMs(const VESK::IsoItem& item)
{
    QElapsedTimer timer;
    timer.start();
    bool generated = false;
    {
        HandleIsoCode::GCodeConverter converter(item.Chain);
        converter.SetTranslation(item.Translation);
        converter.SetOffset(item.Offset);
        converter.SetMirrorAngle(item.mirrorAngle);
        converter.SetAuxiliaryAxis(item.TopAuxiliaryAxis());
        converter.SetTool(item.Tool);
        converter.SetAxisShift(item.axisShift);
        converter.SetUserVector(item.UserCoordi);
        converter.SetWorkCoordinateSystemName(item.WCSName);
        converter.SetReferenceAngle(item.GetReferenceAngle());
        converter.SetPreviousWorkCode(item.WorkCode);
        converter.doIt(item.sourceCodeString);
        generated = !converter.GetIsoCode().isEmpty();
    }
    const double ms = elapsedMs(timer);
    if (!generated)
        std::fprintf(stderr, "a conversion gave no code\n");
    return ms;
}

bool allGenerated(UserTopItem* top)
{
    for (int row = 0; row < top->childCount(); ++row) {
        const auto* item = static_cast<VESK::CodeManagerItem*>(top->child(row));
        if (item->IsoCode.isEmpty() || !item->GetPathNode() || item->IsOverLimited())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // As the program starts.
    MemoryReuse::KeepLargeBlocksInHeap();
    const int bigLines =
        BenchSupport::PositiveOption(argc, argv, "--import-lines", kImportLines);
    qInstallMessageHandler(BenchSupport::QuietLog);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    ScopedPrompts prompts;
    SampleGantryJob job;
    if (!job.Valid())
        return 1;
    TempProgramFolder& folder = job.folder;
    std::unique_ptr<TreeWidgetManager>& tree = job.tree;
    UserTopItem* top = job.top;
    ToolData* tool = VESK::ToolsManager::getInstance()->GetInstalledTools().first();

    // (a) One item of a million lines.
    double importMs = 0;
    {
        NcPrograms::FiveAxisFinish shape;
        shape.lines = bigLines;
        FinishingSteps(shape);
        IsoCodeStringStruct piece;
        piece.FileName = QStringLiteral("finish");
        piece.IsoCode = NcPrograms::FiveAxisFinishing(shape);
        piece.UcsId = 0;
        piece.ToolText = tool->GetDescription();
        QElapsedTimer timer;
        timer.start();
        top->InsertIsoItems({piece});
        importMs = elapsedMs(timer);
        const auto* item = static_cast<VESK::CodeManagerItem*>(top->child(0));
        const int segments = item->GetPathNode()
                                 ? item->GetPathNode()->pathLines()->coordIndex.getNum() / 3
                                 : 0;
        std::printf("import: %d program lines, %lld lines of time-optimal code, %d path "
                    "segments, %s\n",
                    bigLines, static_cast<long long>(item->IsoCode.count('\n')), segments,
                    allGenerated(top) ? "within the limits" : "NOT GENERATED OR OVER THE LIMITS");
        std::fflush(stdout);
        top->RemoveAllItems();
    }

    // (b) A job of 50 items read from a project file.
    QJsonArray elements;
    for (int i = 0; i < kJobItems; ++i)
        elements.append(jobElement(i, jobProgram(i, kItemLines), *tool));
    const QJsonObject section{
        {"class UserTopItemManager * __ptr64", QJsonObject{{"G54", QJsonObject{{"G54", elements}}}}}};
    const QString projectPath = folder.Write("job.vesk", QJsonDocument(QJsonObject{
                                                             {"ProgramsTreeWidget", section}})
                                                             .toJson(QJsonDocument::Compact));
    QElapsedTimer loadTimer;
    loadTimer.start();
    {
        QFile project(projectPath);
        project.open(QIODevice::ReadOnly);
        const QJsonObject read = QJsonDocument::fromJson(project.readAll()).object();
        tree->Load(read.value("ProgramsTreeWidget").toObject(), false);
    }
    const double loadMs = elapsedMs(loadTimer);
    std::printf("job: %d items of %d lines, %s\n", top->childCount(), kItemLines,
                allGenerated(top) ? "all generated within the limits"
                                  : "NOT ALL GENERATED OR SOME OVER THE LIMITS");

    // (c) The coordinate system moves; the conversions alone beside it.
    userCoordinateSystem* ucs =
        MotionNodeManager::getInstance()->FindWorkCoordinateSystem("G54")->ucsList.first();
    const qint64 before = UserTopItem::TotalRegenerations();
    QElapsedTimer moveTimer;
    moveTimer.start();
    ucs->setTranslation(SbVec3f(15, -10, 5));
    const double regenerateMs = elapsedMs(moveTimer);
    const qint64 moveRegenerations = UserTopItem::TotalRegenerations() - before;
    double conversionsMs = 0;
    for (int row = 0; row < top->childCount(); ++row)
        conversionsMs += conversionMs(*static_cast<VESK::IsoItem*>(top->child(row)));

    // (d) The top item checked off and on.
    qint64 mark = UserTopItem::TotalRegenerations();
    top->setCheckState(VESK::CheckColumn, Qt::Unchecked);
    const qint64 offRegenerations = UserTopItem::TotalRegenerations() - mark;
    mark = UserTopItem::TotalRegenerations();
    top->setCheckState(VESK::CheckColumn, Qt::Checked);
    const qint64 onRegenerations = UserTopItem::TotalRegenerations() - mark;

    std::printf("regenerations: coordinate-system move %lld, check off %lld, check on %lld "
                "(the first item follows nothing), items %d\n",
                static_cast<long long>(moveRegenerations),
                static_cast<long long>(offRegenerations),
                static_cast<long long>(onRegenerations), top->childCount());
    const qint64 perAction = std::max({moveRegenerations, offRegenerations, onRegenerations});
    std::printf("import_1e6_ms=%.0f load_50_ms=%.0f regenerate_50_ms=%.0f conversions_50_ms=%.0f "
                "regenerations_per_action=%lld\n",
                importMs, loadMs, regenerateMs, conversionsMs, static_cast<long long>(perAction));
    std::fflush(stdout);

    tree.reset();
    DropHubProcessObjects();
    return 0;
}
