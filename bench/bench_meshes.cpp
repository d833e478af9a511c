// Builds the sample machine's axes from its description (each reads its STL model, makes its face
// set and its collision object), then reads a generated 1,000,000-triangle binary STL and builds
// its collision model. Without the sample machine in the program folder, stand-in models of
// similar size are read instead. Last line:
// sample_machine_ms=<ms> large_stl_ms=<ms> large_stl_triangles=<n> peak_mb=<MB>
#include "Axes.h"
#include "BenchSupport.h"
#include "CoinInit.h"
#include "CollisionObjectBuilder.h"
#include "TestMeshes.h"
#include "ProgramFolder.h"
#include "SharedGeometry.h"
#include "readConfig.h"

#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QApplication>
#include <QFileInfo>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

constexpr int kLargeTriangles = 1000000;

// Stand-ins of a gantry machine's parts, sized like real ones (thousands to tens of thousands
// of triangles each).
QStringList writeStandInMachine(const QString& folder)
{
    const struct
    {
        const char* name;
        int triangles;
        float size;
    } parts[] = {{"base", 40000, 4000},   {"table", 20000, 2000}, {"X", 30000, 3000},
                 {"Y", 24000, 1500},      {"Z", 16000, 1200},     {"C", 12000, 600},
                 {"A", 10000, 400},       {"cover", 8000, 3000}};
    QStringList paths;
    for (const auto& part : parts) {
        const QString path = folder + QStringLiteral("/%1.stl").arg(QLatin1String(part.name));
        TestMeshes::WriteFile(path, TestMeshes::BinaryStl(TestMeshes::WavyPlate(part.triangles, part.size)));
        paths << path;
    }
    return paths;
}

// Reads one model as an axis does: STL into lists, a face set, its collision object.
bool buildBody(const QString& path, int* triangles = nullptr)
{
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    SharedMethods::ReadSTLFile(path, vertices, indices);
    SoIndexedFaceSet* shape = SharedMethods::CreateIndexedFaceSet(vertices, indices, SbName("b"));
    shape->ref();
    CollisionObjectPtr object = CollisionObjectBuilder::createCollisionObject(
        shape, SbName("b"), fcl::Transform3f::Identity());
    shape->unref();
    if (triangles)
        *triangles = indices.size() / 4;
    return bool(object);
}

int trianglesOf(const AxisBase* axis)
{
    if (!axis->collisionObject)
        return 0;
    return std::static_pointer_cast<const CollisionModel>(axis->collisionObject->collisionGeometry())
        ->num_tris;
}

// The sample machine's axes, built the way the machine scene builds them; the number of
// triangles, or -1 when the program folder holds no sample machine.
int buildSampleMachine(SoSeparator* root)
{
    const QString path = ProgramFolder::FilePath(QStringLiteral("machineSample/GantryAC5.xml"));
    if (!QFileInfo::exists(path))
        return -1;
    ConfigReader config;
    config.SetConfig(path);
    int triangles = 0;
    for (const numericalAxisStruct* record : config.GetNumericalAxes()) {
        auto* axis = new numericalAxis;
        root->addChild(axis);
        axis->set(*record);
        triangles += trianglesOf(axis);
    }
    for (const nonNumericalAxisStruct* record : config.GetNonNumericalAxes()) {
        if (NonNumericalAxis* part = NonNumericalAxis::Create(*record)) {
            root->addChild(part);
            triangles += trianglesOf(part);
        }
    }
    return triangles;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(BenchSupport::QuietLog);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    // The benchmark lives beside the other benchmarks, not in the program folder.
    ProgramFolder::SetPathForTesting(QStringLiteral(CORVANTA_PROGRAM_FOLDER));
    SharedMethods::InitCoinDatabase();
    QTemporaryDir scratch;
    // Settings and logs of the run stay in the scratch folder, not in the user's.
    ProgramFolder::SetUserPath(scratch.path());

    auto* root = new SoSeparator;
    root->ref();
    QElapsedTimer timer;
    timer.start();
    int sampleTriangles = buildSampleMachine(root);
    if (sampleTriangles >= 0) {
        std::printf("sample machine GantryAC5: %d axes, %d triangles\n", root->getNumChildren(),
                    sampleTriangles);
    } else {
        const QStringList samplePaths = writeStandInMachine(scratch.path());
        timer.restart();
        sampleTriangles = 0;
        for (const QString& path : samplePaths) {
            int triangles = 0;
            if (!buildBody(path, &triangles))
                std::fprintf(stderr, "no collision object for %s\n", qPrintable(path));
            sampleTriangles += triangles;
        }
        std::printf("stand-in machine: %d models, %d triangles\n", int(samplePaths.size()),
                    sampleTriangles);
    }
    const qint64 sampleMs = timer.elapsed();
    root->unref();

    const QString largePath = scratch.filePath(QStringLiteral("large.stl"));
    std::vector<TestMeshes::Triangle> large = TestMeshes::WavyPlate(kLargeTriangles, 5000);
    large.resize(kLargeTriangles);
    TestMeshes::WriteFile(largePath, TestMeshes::BinaryStl(large));
    large = {};

    timer.restart();
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    SharedMethods::ReadSTLFile(largePath, vertices, indices);
    const qint64 readMs = timer.elapsed();
    CollisionObjectPtr object = CollisionObjectBuilder::createCollisionObject(
        vertices, indices, SbName("large"), fcl::Transform3f::Identity());
    const qint64 largeMs = timer.elapsed();
    std::printf("large STL: read %lld ms, collision model %lld ms\n", readMs, largeMs - readMs);

    std::printf("sample_machine_ms=%lld large_stl_ms=%lld large_stl_triangles=%d peak_mb=%.0f\n",
                sampleMs, largeMs, object ? int(indices.size() / 4) : 0, peakMegabytes());
    std::fflush(stdout);
    return object ? 0 : 1;
}
