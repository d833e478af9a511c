// Plays a long five-axis program through the machine scene hub's NC line entry with the collision
// check on: first on the sample five-axis machine, then on the same machine with its meshes
// refined to about a million triangles in all. The program is made at run time from the
// machine's axis limits (fixed seed): moves over the whole work envelope, some of them plunging
// the head below its travel into the table so that they collide. A collision would stop the
// player; here every line is played and timed. Usage: bench_dispatch [--lines N] (default
// 100000). Last lines:
// machine=sample triangles=<n> lines_per_s=<n> median_us=<us> p99_us=<us>
// machine=refined triangles=<n> lines_per_s=<n> median_us=<us> p99_us=<us>
#include "AxisBase.h"
#include "BenchSupport.h"
#include "CoinInit.h"
#include "CollisionObjectBuilder.h"
#include "CommandProcessor.h"
#include "HubProcessObjects.h"
#include "LanguageReader.h"
#include "MotionNodeManager.h"
#include "RecordingPrompts.h"
#include "SharedMethods.h"
#include "SpindleNode.h"
#include "TempProgramFolder.h"
#include "TestMeshes.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "getUniquelyIdentifies.h"
#include "myTimer.h"
#include "readConfig.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kDefaultLines = 100000;
constexpr long kRefinedTriangles = 1000000;
const char* const kMachine = "GantryAC5";

// ---- refined models ------------------------------------------------------------------------------

using TestMeshes::Point;
using TestMeshes::Triangle;

Point midpoint(const Point& a, const Point& b)
{
    return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}

// Splits every triangle into four at its edge midpoints (the surface stays exactly the same).
std::vector<Triangle> subdivideAll(const std::vector<Triangle>& in, size_t splitCount)
{
    std::vector<Triangle> out;
    out.reserve(in.size() + 3 * splitCount);
    // Splits are spread evenly over the mesh: triangle i is split when the running share of
    // splits passes a whole number there.
    for (size_t i = 0; i < in.size(); ++i) {
        const Triangle& t = in[i];
        const bool split = (i + 1) * splitCount / in.size() > i * splitCount / in.size();
        if (!split) {
            out.push_back(t);
            continue;
        }
        const Point ab = midpoint(t[0], t[1]), bc = midpoint(t[1], t[2]),
                    ca = midpoint(t[2], t[0]);
        out.push_back({t[0], ab, ca});
        out.push_back({ab, t[1], bc});
        out.push_back({ca, bc, t[2]});
        out.push_back({ab, bc, ca});
    }
    return out;
}

std::vector<Triangle> readTriangles(const QString& path)
{
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    SharedMethods::ReadSTLFile(path, vertices, indices);
    std::vector<Triangle> triangles;
    for (int i = 0; i + 2 < indices.size(); i += 4) {
        Triangle t;
        for (int k = 0; k < 3; ++k) {
            const SbVec3f& v = vertices[indices[i + k]];
            t[k] = {v[0], v[1], v[2]};
        }
        triangles.push_back(t);
    }
    return triangles;
}

// Refines every model of the machine folder so that together they hold about `total` triangles,
// each its share in proportion to its own size. Returns the number written.
long refineModels(const QString& modelFolder, long total)
{
    QStringList files = QDir(modelFolder).entryList({QStringLiteral("*.stl")}, QDir::Files,
                                                    QDir::Name);
    std::vector<std::vector<Triangle>> meshes;
    long original = 0;
    for (const QString& file : files) {
        meshes.push_back(readTriangles(modelFolder + QLatin1Char('/') + file));
        original += long(meshes.back().size());
    }
    if (original == 0)
        return 0;
    long written = 0;
    for (int m = 0; m < files.size(); ++m) {
        std::vector<Triangle>& mesh = meshes[size_t(m)];
        const long target = long(double(total) * double(mesh.size()) / double(original) + 0.5);
        while (!mesh.empty() && long(mesh.size()) * 4 <= target)
            mesh = subdivideAll(mesh, mesh.size());
        if (!mesh.empty() && long(mesh.size()) < target)
            mesh = subdivideAll(mesh, size_t((target - long(mesh.size())) / 3));
        TestMeshes::WriteFile(modelFolder + QLatin1Char('/') + files[m],
                              TestMeshes::BinaryStl(mesh));
        written += long(mesh.size());
    }
    return written;
}

// ---- the program -------------------------------------------------------------------------------

struct AxisRange
{
    QChar letter;
    double lower;
    double upper;
    bool linear;
};

std::vector<AxisRange> machineAxes()
{
    QVector<numericalAxisStruct*> records = ConfigReader::getInstance()->GetNumericalAxes();
    std::stable_sort(records.begin(), records.end(),
                     [](const numericalAxisStruct* a, const numericalAxisStruct* b) {
                         return a->id < b->id;
                     });
    std::vector<AxisRange> axes;
    for (const numericalAxisStruct* record : records)
        if (record->name.size() == 1)
            axes.push_back({record->name[0], record->lower.toDouble(), record->upper.toDouble(),
                            record->type == QLatin1String("LINEAR")});
    return axes;
}

// Moves between random targets over the whole travel of every axis, each cut into steps as an
// interpolating controller sends them. About one move in six plunges the vertical axis (id 3)
// up to 200 below its lower limit, which drives the head into the table.
std::vector<QString> makeProgram(const std::vector<AxisRange>& axes, int lines, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> steps(4, 60);
    std::vector<double> at(axes.size()), target(axes.size());
    for (size_t k = 0; k < axes.size(); ++k)
        at[k] = (axes[k].lower + axes[k].upper) / 2;

    std::vector<QString> program;
    program.reserve(size_t(lines));
    QString previous;
    while (int(program.size()) < lines) {
        const bool plunge = unit(random) < 1.0 / 6;
        for (size_t k = 0; k < axes.size(); ++k) {
            const AxisRange& axis = axes[k];
            target[k] = axis.lower + unit(random) * (axis.upper - axis.lower);
            if (plunge && k == 2)
                target[k] = axis.lower - 200 * unit(random);
        }
        const int count = steps(random);
        for (int s = 1; s <= count && int(program.size()) < lines; ++s) {
            QString line = QStringLiteral("G1");
            for (size_t k = 0; k < axes.size(); ++k) {
                const double value = at[k] + (target[k] - at[k]) * s / count;
                line += QLatin1Char(' ') + axes[k].letter + QString::number(value, 'f', 3);
            }
            // An unchanged line would be skipped by the hub and not measured.
            if (line == previous)
                continue;
            program.push_back(line);
            previous = line;
        }
        at = target;
    }
    return program;
}

// ---- one machine -------------------------------------------------------------------------------

struct Figures
{
    long triangles = 0;
    double linesPerSecond = 0;
    double medianUs = 0;
    double p99Us = 0;
    int collidedLines = 0;
    double boxPairsPerLine = 0; // pairs whose world boxes meet, that is, pairs FCL is asked about
};

long machineTriangles(MotionNodeManager* hub)
{
    long triangles = 0;
    for (const AxisBase* axis : hub->GetAxes())
        if (axis->collisionObject)
            triangles += std::static_pointer_cast<const CollisionModel>(
                             axis->collisionObject->collisionGeometry())
                             ->num_tris;
    return triangles;
}

// An end mill in spindle 1, so the tool takes part in the check as it does in a real run.
std::unique_ptr<ToolData> mountTool(MotionNodeManager* hub)
{
    auto tool = std::make_unique<ToolData>();
    tool->ToolNo = 1;
    tool->SpindleNo = 1;
    tool->Type = 0;
    tool->Diameter = 20;
    tool->Length = 120;
    tool->ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(10, 0, 0), SbVec3f(10, 0, -120),
                           SbVec3f(0, 0, -120)};
    VESK::ToolObserver& processor = *hub->GetCommandProcessor();
    processor.UpdateToolList({tool.get()});
    hub->reciveAdjustmentString(QStringLiteral("M6 T1"));
    SpindleNode* spindle = hub->FindSpindle(1);
    if (!spindle || !spindle->ToolCollisionObject())
        std::fprintf(stderr, "no tool in spindle 1: the check runs without it\n");
    return tool;
}

// The pairs of the check whose world boxes meet where the machine now stands.
long overlappingPairs(const CollisionPairList& pairs)
{
    long count = 0;
    for (const CollisionPairList::Pair& pair : pairs.Pairs())
        count += pair.a->getAABB().overlap(pair.b->getAABB());
    return count;
}

double percentile(std::vector<double> sorted, double share)
{
    if (sorted.empty())
        return 0;
    const size_t index = std::min(sorted.size() - 1, size_t(share * double(sorted.size())));
    return sorted[index];
}

bool runMachine(const QString& machineFile, int lines, Figures& figures)
{
    DropHubProcessObjects();
    ConfigReader::getInstance()->SetConfig(machineFile);
    if (!ConfigReader::getInstance()->IsValid()) {
        std::fprintf(stderr, "machine not valid: %s\n", qPrintable(machineFile));
        return false;
    }
    MotionNodeManager* hub = MotionNodeManager::getInstance();
    hub->SetCollisionEnabled(true);
    std::unique_ptr<ToolData> tool = mountTool(hub);
    figures.triangles = machineTriangles(hub);
    const std::vector<QString> program = makeProgram(machineAxes(), lines, 20240611u);

    // Motion lines change where the bodies stand, never which bodies there are.
    CollisionPairList pairs;
    pairs.Build(hub->GetCollisionMap(), hub->GetToolSideRoots());

    using Clock = std::chrono::steady_clock;
    std::vector<double> micros;
    micros.reserve(program.size());
    double totalMicros = 0;
    long boxPairs = 0;
    for (const QString& line : program) {
        const Clock::time_point start = Clock::now();
        hub->reciveAdjustmentString(line);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        totalMicros += micros.back();
        // Not timed: no player runs here, so nothing stops, and the next line's check clears
        // the marks.
        figures.collidedLines += !hub->GetCollidedNodes().isEmpty();
        boxPairs += overlappingPairs(pairs);
    }
    figures.boxPairsPerLine = double(boxPairs) / double(program.size());

    std::sort(micros.begin(), micros.end());
    figures.linesPerSecond = totalMicros > 0 ? double(program.size()) * 1e6 / totalMicros : 0;
    figures.medianUs = percentile(micros, 0.5);
    figures.p99Us = percentile(micros, 0.99);
    DropHubProcessObjects();
    return true;
}

void printFigures(const char* machine, const Figures& f)
{
    std::printf("machine=%s triangles=%ld lines_per_s=%.0f median_us=%.1f p99_us=%.1f\n", machine,
                f.triangles, f.linesPerSecond, f.medianUs, f.p99Us);
}

} // namespace

int main(int argc, char** argv)
{
    const int lines = BenchSupport::PositiveOption(argc, argv, "--lines", kDefaultLines);
    qInstallMessageHandler(BenchSupport::QuietLog);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    // Nothing here may wait for a user: unscripted questions are answered as cancelled.
    ScopedPrompts prompts;
    SharedMethods::InitCoinDatabase();

    // The shipped texts, naming configuration, settings and sample machines in a scratch folder,
    // so that the refined models never touch the repository's files.
    TempProgramFolder folder({QStringLiteral("language"), QStringLiteral("data"),
                              QStringLiteral("data.ini"), QStringLiteral("machineSample")});
    const QString machineFile =
        folder.FilePath(QStringLiteral("machineSample/%1.xml").arg(kMachine));

    Figures sample;
    if (!runMachine(machineFile, lines, sample))
        return 1;
    std::printf("sample: %d lines, %d of them collided, %.2f box-overlapping pairs a line\n",
                lines, sample.collidedLines, sample.boxPairsPerLine);
    std::fflush(stdout);

    const long refined =
        refineModels(folder.FilePath(QStringLiteral("machineSample/%1").arg(kMachine)),
                     kRefinedTriangles);
    Figures large;
    if (refined == 0 || !runMachine(machineFile, lines, large))
        return 1;
    std::printf("refined: %ld triangles written, %d lines, %d of them collided, %.2f "
                "box-overlapping pairs a line\n",
                refined, lines, large.collidedLines, large.boxPairsPerLine);

    printFigures("sample", sample);
    printFigures("refined", large);
    std::fflush(stdout);
    return 0;
}
