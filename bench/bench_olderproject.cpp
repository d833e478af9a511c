// Imports older binary projects of many installed tools as the main window's import reads them:
// from the file to the project object the job is then filled from (the file read whole within its
// bound, the declared lengths checked, the CBOR decoded and turned into JSON). What makes it
// realistic: the file is written as the older version wrote it, one CBOR map whose members keep
// the order they were written in, the installed tools row by row ("tool0", "tool1", ... "tool9",
// "tool10", ...), which is not the order JSON objects keep their keys in; each tool is the object
// of a tool as the tool editor makes them (an end mill on the sample machine's spindle with its
// contour, transform and note), as ToolData writes it.
// Usage: bench_olderproject [--tools N] (the larger project, default 400000 tools; the smaller
// holds a quarter of them). The standard conversion of Qt, which this import replaced, is timed
// on the smaller project for comparison.
// A project of as many small members (a key and a one-member object, some 15 bytes each: 6 MB
// for 400,000) is timed as well, the size at which the conversion was first seen to grow with the
// square of the keys (400,000 keys 97 s).
// Last lines: older_import_keys_400000_ms=<x>, then
// older_import_100000_ms=<x> older_import_400000_ms=<x> older_import_ratio=<x>
// older_import_ratio is the second over four times the first: 1 when the import is linear in the
// tools.
#include "BenchSupport.h"
#include "OlderProject.h"
#include "ProjectFile.h"
#include "SampleTools.h"

#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A project of that many installed tools; small: each a one-member object instead of a whole tool.
QString writeProject(const QTemporaryDir& dir, int tools, bool small = false)
{
    const QString path =
        dir.filePath(QStringLiteral("older-%1%2.vesk").arg(tools).arg(small ? "-keys" : ""));
    QFile file(path);
    const auto tool = [small](int row) {
        return small ? QJsonObject{{QStringLiteral("Index"), row}}
                     : SampleTools::MakeTool(row)->ToJsonObject();
    };
    if (!file.open(QIODevice::WriteOnly) || file.write(OlderProject::WithTools(tools, tool)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    return path;
}

// The import's reading of the file, in milliseconds; ends the process when it fails.
double importMs(const QString& path, int tools)
{
    const Clock::time_point start = Clock::now();
    const ProjectFile::ReadResult read = ProjectFile::ReadOldProject(path);
    const double ms = millisecondsSince(start);
    const int readTools = read.project.value(QStringLiteral("StandardTurnavel_4S"))
                              .toObject()
                              .value(QStringLiteral("toolList"))
                              .toObject()
                              .size();
    if (read.status != ProjectFile::ReadStatus::Read || readTools != tools) {
        std::fprintf(stderr, "%s: %d tools read instead of %d\n", qPrintable(path), readTools,
                     tools);
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const int larger = BenchSupport::PositiveOption(argc, argv, "--tools", 400000);
    const int smaller = std::max(1, larger / 4);
    qInstallMessageHandler(BenchSupport::QuietLog);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }

    const QString keysPath = writeProject(dir, larger, true);
    std::printf("older_import_keys_%d_ms=%.0f\n", larger, importMs(keysPath, larger));
    QFile::remove(keysPath);

    const QString smallPath = writeProject(dir, smaller);
    const double smallMs = importMs(smallPath, smaller);
    {
        QFile file(smallPath);
        file.open(QIODevice::ReadOnly);
        const QCborValue item = QCborValue::fromCbor(file.readAll());
        const Clock::time_point start = Clock::now();
        const QJsonObject standard = item.toMap().toJsonObject();
        std::printf("standard_conversion_%d_ms=%.0f\n", smaller, millisecondsSince(start));
    }
    QFile::remove(smallPath);
    const QString largePath = writeProject(dir, larger);
    const double largeMs = importMs(largePath, larger);
    std::printf("older_import_%d_ms=%.0f older_import_%d_ms=%.0f older_import_ratio=%.2f\n",
                smaller, smallMs, larger, largeMs,
                smallMs > 0 ? largeMs / (double(larger) / smaller * smallMs) : 0.0);
    return 0;
}
