// Dragging a curve item's through point in the 3D view, on the sample machine GantryAC5 (chain
// X->Y->Z->C->A, spindle T1 with a tool changer): every move of the dragger makes the curve again
// from its through points (Catmull-Rom sampling, the transformation into machine coordinates for
// the tool, the time-optimal resampling of its time, the travel-limit check of its row) and draws
// its tool path again in the scene. The curve joins a counterbored hole and a hole milled on a
// helix with the head tilted 30 degrees, as a user links two operations; the point is dragged
// along 200 small steps as the viewer's dragger reports them. One frame at 60 Hz is 16.7 ms: a
// move must be made well within it for the drag to stay smooth.
//   drag_ms_median, drag_ms_max: one move with the default 20 samples;
//   drag_ms_median_2000: one move with 2000 samples (StatusPreProcessing/CurveSampleCount);
//   drill_ms, tenon_ms: making a counterbored hole and a tenon of five ramp turns (2182 lines).
// Usage: bench_curvedrag [--moves N]. Last line: moves=<n> drag_ms_median=<x> drag_ms_max=<x>
// drag_ms_median_2000=<x> drill_ms=<x> tenon_ms=<x>
#include "BenchSupport.h"
#include "SampleGantryJob.h"
#include "CoinInit.h"
#include "CurveItem.h"
#include "DrillItem.h"
#include "HubProcessObjects.h"
#include "MotionNodeManager.h"
#include "ParaReader.h"
#include "RecItem.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "TreeWidgetManager.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"
#include "trajNode.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

double elapsedMs(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

template <typename Item> Item* lastChild(UserTopItem* top)
{
    return dynamic_cast<Item*>(top->child(top->childCount() - 1));
}

// Moves the curve's second through point along a small arc, as the dragger reports it, and
// returns each move's time in milliseconds.
std::vector<double> drag(VESK::CurveItem* curve, int moves)
{
    trajNode* path = curve->GetPathNode();
    const QVector<double> start = curve->throughPoints.value(1);
    // The moves come through the path node, as the dragger's sensor hands them on.
    std::vector<double> times;
    times.reserve(std::size_t(moves));
    for (int i = 0; i < moves; ++i) {
        const SbVec3f at(float(start.value(0) + 0.5 * i), float(start.value(1) + 0.2 * i),
                         float(start.value(2) - 0.1 * i));
        QElapsedTimer timer;
        timer.start();
        path->Item()->MoveThroughPoint(1, at);
        times.push_back(elapsedMs(timer));
    }
    std::sort(times.begin(), times.end());
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    const int moves = BenchSupport::PositiveOption(argc, argv, "--moves", 200);
    qInstallMessageHandler(BenchSupport::QuietLog);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    ScopedPrompts prompts;
    SampleGantryJob job([](ToolData& tool) { tool.Diameter = 10; });
    if (!job.Valid())
        return 1;
    std::unique_ptr<TreeWidgetManager>& tree = job.tree;
    UserTopItem* top = job.top;

    QElapsedTimer timer;
    top->AddDrillItem();
    auto* counterbore = lastChild<VESK::DrillItem>(top);
    counterbore->drillType = VESK::DrillItem::SinkingHole;
    counterbore->diameter = 16;
    counterbore->number = 3;
    counterbore->Translation.setValue(200, 150, 0);
    timer.start();
    RegenerationBatch::Regenerate(counterbore);
    const double drillMs = elapsedMs(timer);

    top->AddDrillItem();
    auto* milled = lastChild<VESK::DrillItem>(top);
    milled->drillType = VESK::DrillItem::Mill;
    milled->diameter = 24;
    milled->number = 4;
    milled->FifthAngle = 30;
    milled->Translation.setValue(600, 350, -20);
    RegenerationBatch::Regenerate(milled);

    top->InsertCurveItem(milled);
    auto* curve = dynamic_cast<VESK::CurveItem*>(top->child(1));
    if (!curve || !curve->codeReady || !curve->GetPathNode()) {
        std::fprintf(stderr, "the curve between the holes was not made or not drawn\n");
        return 1;
    }
    const std::vector<double> drag20 = drag(curve, moves);
    ParaReader().Write(QStringLiteral("StatusPreProcessing/CurveSampleCount"),
                       QStringLiteral("2000"));
    const std::vector<double> drag2000 = drag(curve, std::max(1, moves / 4));

    top->AddRecItem();
    auto* tenon = lastChild<VESK::RecItem>(top);
    tenon->Number = 5;
    tenon->Length = 80;
    tenon->Width = 40;
    tenon->Translation.setValue(400, 250, 0);
    timer.restart();
    RegenerationBatch::Regenerate(tenon);
    const double tenonMs = elapsedMs(timer);

    std::printf("moves=%d drag_ms_median=%.2f drag_ms_max=%.2f drag_ms_median_2000=%.2f "
                "drill_ms=%.2f tenon_ms=%.2f\n",
                moves, drag20[drag20.size() / 2], drag20.back(), drag2000[drag2000.size() / 2],
                drillMs, tenonMs);
    tree.reset();
    DropHubProcessObjects();
    return 0;
}
