// The tool path of one NC item built in the scene from 1,000,000 lines of work code on the sample
// machine GantryAC5 (chain X->Y->Z->C->A). The work code is what the time-optimal resampling
// writes and the path node reads: "G1 " lines with one word of 3 decimals per axis and the feed,
// here a five-axis finishing pass sweeping the head over a curved surface, so every line changes
// every axis (no value is carried over and nothing is cheap to read). Timed: the whole redraw
// (reading every line, filling the vertex arrays at once, the segment list), the best of a few
// runs. Prints lines=<n> build_ms=<n>.
#include "CoinInit.h"
#include "JobPathItem.h"
#include "readConfig.h"
#include "trajNode.h"

#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int PathLines = 1000000;
constexpr int Repeats = 3;

QString generateWorkCode(int lines)
{
    std::string out;
    out.reserve(std::size_t(lines) * 64);
    char text[128];
    for (int i = 0; i < lines; ++i) {
        const double t = i * 0.001;
        const double x = 400.0 + 300.0 * std::sin(t * 0.7);
        const double y = 250.0 + 0.05 * i / 10.0 - 200.0 * std::floor(i / 40000.0);
        const double z = -20.0 + 15.0 * std::cos(t * 1.3);
        const double c = std::fmod(i * 0.009, 360.0);
        const double a = -30.0 + 25.0 * std::sin(t * 0.4);
        std::snprintf(text, sizeof text, "G1 X%.3f Y%.3f Z%.3f C%.3f A%.3f F%.0f\n", x, y, z, c, a,
                      6000.0 + 200.0 * std::sin(t));
        out += text;
    }
    return QString::fromStdString(out);
}

class BenchItem : public JobPathItem
{
public:
    explicit BenchItem(QString code) : m_code(std::move(code)) {}
    PathKind GetPathKind() const override { return PathKind::Iso; }
    QString GetPathName() const override { return QStringLiteral("IsoItem_1"); }
    QString GetPathChain() const override { return QStringLiteral("X->Y->Z->C->A"); }
    QString GetPathCode() const override { return m_code; }

private:
    QString m_code;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SharedMethods::InitCoinDatabase();
    ConfigReader::getInstance()->SetConfig(QStringLiteral(CORVANTA_SAMPLE_MACHINE));
    if (!ConfigReader::getInstance()->IsValid()) {
        std::fprintf(stderr, "the sample machine could not be read\n");
        return 1;
    }
    BenchItem item(generateWorkCode(PathLines));
    trajNode* node = new trajNode(&item);
    node->ref();
    qint64 best = -1;
    for (int run = 0; run < Repeats; ++run) {
        QElapsedTimer timer;
        timer.start();
        node->UpdateTrajectory();
        const qint64 ms = timer.elapsed();
        best = best < 0 ? ms : std::min(best, ms);
    }
    const auto* property =
        static_cast<const SoVertexProperty*>(node->pathLines()->vertexProperty.getValue());
    const int points = property ? property->vertex.getNum() : 0;
    node->unref();
    if (points != PathLines) {
        std::fprintf(stderr, "the path holds %d points, not %d\n", points, PathLines);
        return 1;
    }
    std::printf("lines=%d build_ms=%lld\n", PathLines, static_cast<long long>(best));
    return 0;
}
