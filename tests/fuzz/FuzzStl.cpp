// Arbitrary bytes as an STL file: reading must never crash, and whatever it yields must make a
// collision object or be refused cleanly.
#include "CollisionObjectBuilder.h"
#include "SharedGeometry.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* folder = new QTemporaryDir;
    static const QString path = folder->filePath(QStringLiteral("input.stl"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    SharedMethods::ReadSTLFile(path, vertices, indices);
    for (int index : indices)
        if (index < -1 || index >= vertices.size())
            std::abort();
    CollisionObjectBuilder::createCollisionObject(vertices, indices, SbName("fuzz"),
                                                  fcl::Transform3f::Identity());
    return 0;
}
