// The G-code converter over a generated 100,000-line five-axis program with arcs, on the sample
// machine GantryAC5 with the shipped settings (programfolder/data.ini as in the sources, whose
// algorithm it names): reading the program into waypoints alone, and the whole conversion
// (transforms, lead-in and lead-out, time-optimal resampling through the trajectory library and
// every text, the turning moves cut for the 150 mm tool's tip), with the runs of feed resampled on
// one thread and on all. Prints the counts and rates, then the headline line:
//   algorithm=<n> parse_lines_per_s=<n> convert_lines_per_s=<n>
#include "GCodeConversionStrategy.h"
#include "MemoryReuse.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "ToolData.h"
#include "readConfig.h"

#include <QTemporaryDir>
#include <QThread>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int ProgramLines = 100000;
constexpr int Repeats = 3;

void word(std::string& out, char letter, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, " %c%.3f", letter, value);
    out += text;
}

// A finishing job as a five-axis CAM system writes it: per patch a rapid approach and plunge,
// then zig-zag rows of short G1 moves with the head tilting slowly, a radius arc to turn at the
// end of each row, a feed change now and then, and a retract. With swinging, the head also
// swings A by up to 1.6 degrees on every 0.5 mm move (a flank cut along a twisted wall), which
// the 150 mm tool's tip only follows when those moves are cut finer.
QString generateProgram(int lines, bool swinging = false)
{
    std::string out;
    out.reserve(std::size_t(lines) * 48);
    int count = 0;
    const auto line = [&](const std::string& text) {
        out += text;
        out += '\n';
        ++count;
    };
    line("%");
    line("(FINISHING, 5 AXIS)");
    line("G90 G17 G40");
    double c = 0, a = 0;
    // Whole patches only (an arc must start where its row ended); the last lines retract.
    constexpr int PatchLines = 3 + 12 * 81 + 1;
    for (int patch = 0; count + PatchLines < lines; ++patch) {
        const double x0 = 100.0 + (patch % 9) * 60.0, y0 = 50.0 + (patch % 7) * 45.0;
        std::string text = "G0";
        word(text, 'X', x0), word(text, 'Y', y0), word(text, 'Z', 150), word(text, 'C', c),
            word(text, 'A', a);
        line(text);
        line("G0 Z" + std::to_string(20));
        line("G1 Z5 F1200");
        double feed = 3000;
        bool forward = true;
        double y = y0;
        for (int row = 0; row < 12; ++row) {
            for (int step = 0; step < 80; ++step) {
                const double x = x0 + (forward ? step : 80 - step) * 0.5;
                const double z = 5 - 0.8 * std::sin((x - x0) * 0.05) * std::cos((y - y0) * 0.07);
                if (step % 4 == 0)
                    c += 0.35;
                if (swinging)
                    a = 20 * std::sin(c * 0.02) + 8 * std::sin(step * 0.2);
                else if (step % 10 == 0)
                    a = 20 * std::sin(c * 0.02);
                std::string move = "G1";
                word(move, 'X', x), word(move, 'Y', y), word(move, 'Z', z), word(move, 'C', c),
                    word(move, 'A', a);
                if (step == 40 && row % 3 == 0) {
                    feed = feed == 3000 ? 2400 : 3000;
                    move += " F" + std::to_string(int(feed));
                }
                line(move);
            }
            // Turn to the next row on a half circle of radius 2.
            const double x = x0 + (forward ? 79 : 1) * 0.5; // where the row ended
            std::string arc = forward ? "G3" : "G2";
            word(arc, 'X', x), word(arc, 'Y', y + 4), word(arc, 'R', 2);
            line(arc);
            y += 4;
            forward = !forward;
        }
        line("G0 Z150");
    }
    while (count < lines - 1)
        line("G0 Z" + std::to_string(150 + count % 2));
    line("M30");
    return QString::fromLatin1(out.data(), int(out.size()));
}

double best(int repeats, const std::function<void()>& run)
{
    double seconds = 1e300;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        seconds = std::min(seconds, timer.nsecsElapsed() / 1e9);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it up before anything else.
    MemoryReuse::KeepLargeBlocksInHeap();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // The settings as shipped: the program folder of the sources, and a scratch user folder
    // seeded from it (the user folder of this machine may hold anyone's changes).
    QTemporaryDir userFolder;
    ProgramFolder::SetPathForTesting(QStringLiteral(CORVANTA_SHIPPED_FOLDER));
    ProgramFolder::SetUserPath(userFolder.path());
    if (!userFolder.isValid() || !ProgramFolder::SeedUserFolder({QStringLiteral("data.ini")})) {
        std::fprintf(stderr, "cannot make a scratch user folder\n");
        return 1;
    }
    const int algorithm = Settings::TrajAlgorithem(ParaReader());
    ConfigReader config;
    config.SetConfig(QStringLiteral(CORVANTA_SAMPLE_MACHINE));
    if (!config.IsValid()) {
        std::fprintf(stderr, "cannot read %s\n", CORVANTA_SAMPLE_MACHINE);
        return 1;
    }
    const QString chain = QStringLiteral("X->Y->Z->C->A");
    const QString program = generateProgram(ProgramLines);
    if (argc > 1) {
        // bench_converter <file>: writes the program for a look at it.
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (file.open(QIODevice::WriteOnly))
            file.write(program.toLatin1());
    }
    const int lines = int(program.count(QLatin1Char('\n')));

    std::size_t waypoints = 0;
    const double parseSeconds = best(Repeats, [&] {
        HandleIsoCode::GCodeConverter converter(config, chain);
        waypoints = converter.ParseWaypoints(program);
    });

    ToolData tool;
    tool.Length = 150;
    QString isoCode;
    std::size_t pathRows = 0;
    const auto convert = [&](int threads) {
        return best(Repeats, [&] {
            HandleIsoCode::GCodeConverter converter(config, chain);
            converter.SetTool(&tool);
            converter.SetResamplingThreads(threads);
            converter.doIt(program);
            isoCode = converter.GetIsoCode();
            pathRows = converter.GetWaypoints().size();
        });
    };
    const int threads = std::max(1, QThread::idealThreadCount());
    const double oneThreadSeconds = convert(1);
    const double convertSeconds = convert(threads);
    const long long outputLines = isoCode.count(QLatin1Char('\n'));
    if (outputLines == 0) {
        std::fprintf(stderr, "the conversion gave no time-optimal code\n");
        return 1;
    }
    // path_rows: the rows resampled, with the turning moves cut for the tool tip.
    std::printf("input_lines=%d\nwaypoints=%zu\npath_rows=%zu\noutput_lines=%lld\n", lines,
                waypoints, pathRows, outputLines);
    std::printf("parse_seconds=%.3f\nconvert_seconds=%.3f\n", parseSeconds, convertSeconds);
    std::printf("resampling_threads=1 convert_lines_per_s=%.0f\n", lines / oneThreadSeconds);
    std::printf("resampling_threads=%d convert_lines_per_s=%.0f\n", threads,
                lines / convertSeconds);
    std::printf("output_lines_per_s=%.0f\n", outputLines / convertSeconds);

    // The same kind of job with the head swinging on every move: what cutting the turns for the
    // tool tip costs. Half as long, as the swings make four times the machining time and the whole
    // program would pass the bound on the lines one program may make.
    constexpr int SwingingLines = ProgramLines / 2;
    const QString swinging = generateProgram(SwingingLines, true);
    std::size_t swingingWaypoints = 0;
    {
        HandleIsoCode::GCodeConverter converter(config, chain);
        swingingWaypoints = converter.ParseWaypoints(swinging);
    }
    const double swingingSeconds = best(1, [&] {
        HandleIsoCode::GCodeConverter converter(config, chain);
        converter.SetTool(&tool);
        converter.SetResamplingThreads(threads);
        converter.doIt(swinging);
        pathRows = converter.GetWaypoints().size();
        isoCode = converter.GetIsoCode();
    });
    if (isoCode.isEmpty()) {
        std::fprintf(stderr, "the swinging job gave no time-optimal code\n");
        return 1;
    }
    std::printf("swinging_waypoints=%zu swinging_path_rows=%zu swinging_output_lines=%lld "
                "swinging_convert_lines_per_s=%.0f\n",
                swingingWaypoints, pathRows, (long long)isoCode.count(QLatin1Char('\n')),
                SwingingLines / swingingSeconds);
    std::printf("algorithm=%d parse_lines_per_s=%.0f convert_lines_per_s=%.0f\n", algorithm,
                lines / parseSeconds, lines / convertSeconds);
    return 0;
}
