// Reads the sample machine's models and builds their collision objects (what building the
// machine scene does per body), then reads a generated 1,000,000-triangle binary STL and builds
// its collision model. Last line:
// sample_machine_ms=<ms> large_stl_ms=<ms> large_stl_triangles=<n> peak_mb=<MB>
#include "CoinInit.h"
#include "CollisionObjectBuilder.h"
#include "MeshGen.h"
#include "SharedMethods.h"

#include <Inventor/nodes/SoIndexedFaceSet.h>

#include <QCoreApplication>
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
        MeshGen::WriteFile(path, MeshGen::BinaryStl(MeshGen::WavyPlate(part.triangles, part.size)));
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

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SharedMethods::InitCoinDatabase();
    QTemporaryDir scratch;

    const QStringList samplePaths = writeStandInMachine(scratch.path());
    QElapsedTimer timer;
    timer.start();
    int sampleTriangles = 0;
    for (const QString& path : samplePaths) {
        int triangles = 0;
        if (!buildBody(path, &triangles))
            std::fprintf(stderr, "no collision object for %s\n", qPrintable(path));
        sampleTriangles += triangles;
    }
    const qint64 sampleMs = timer.elapsed();
    std::printf("sample machine: %d models, %d triangles\n", int(samplePaths.size()),
                sampleTriangles);

    const QString largePath = scratch.filePath(QStringLiteral("large.stl"));
    std::vector<MeshGen::Triangle> large = MeshGen::WavyPlate(kLargeTriangles, 5000);
    large.resize(kLargeTriangles);
    MeshGen::WriteFile(largePath, MeshGen::BinaryStl(large));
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
    return object ? 0 : 1;
}
