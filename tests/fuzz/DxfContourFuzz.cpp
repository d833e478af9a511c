// Feeds arbitrary bytes to the DXF tool contour import as a drawing: dxflib reads it into our
// adapter, which chains the lines and arcs of layer 1 into a contour, and the editor's fitting
// and text round trip follow. Nothing may crash or hang, and a contour that comes out must be
// closed at the origin and finite.
#include "DxfContourReader.h"
#include "ToolContour.h"

#include <QtGlobal>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(dropMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    const DxfContourResult result = ReadDxfContour(stream);
    const QVector<SbVec3d>& points = result.contour;
    if (points.isEmpty())
        return 0;
    for (const SbVec3d& p : points)
        check(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
    check(std::fabs(points.first()[0]) <= 0.001 && std::fabs(points.first()[2]) <= 0.001);
    QVector<SbVec3d> fitted = points;
    if (ToolContour::FitToLength(fitted, 100)) {
        for (const SbVec3f& p : ToolContour::ToSingle(fitted))
            check(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]));
        ToolContour::FromText(ToolContour::ToText(fitted));
    }
    return 0;
}
