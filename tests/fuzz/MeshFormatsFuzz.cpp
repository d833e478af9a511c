// Arbitrary bytes as a model file of any format the mesh importer knows: the input's first line
// is the file name's suffix (such as "off", "obj" or "stl"; empty for none), the rest is the
// file. Reading must never end the process, whatever the file is called, and whatever it yields
// must index inside its own vertices.
#include "SharedGeometry.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace {

// The suffix from the input's first line: letters and digits only, at most eight of them.
QString suffixOf(const QByteArray& line)
{
    QString suffix;
    for (char c : line.left(8))
        if (std::isalnum(static_cast<unsigned char>(c)))
            suffix += QLatin1Char(c);
    return suffix;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir* folder = new QTemporaryDir;
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    (void)quiet;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const int end = bytes.indexOf('\n');
    const QString suffix = suffixOf(end < 0 ? bytes : bytes.left(end));
    const QString path =
        folder->filePath(suffix.isEmpty() ? QStringLiteral("model") : "model." + suffix);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(end < 0 ? QByteArray() : bytes.mid(end + 1));
    }
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    SharedMethods::ImportTriangleMesh(path, vertices, indices);
    for (int index : indices)
        if (index < -1 || index >= vertices.size())
            std::abort();
    QFile::remove(path);
    return 0;
}
