// The post-processor's code rules over a generated one-million-line five-axis program: the whole
// chain of five rules, each rule active. Prints each rule's rate and, last, the chain's rate.
#include "PostProcessorCodeRules.h"
#include "PostProcessorConfigulation.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

using namespace VESK;
namespace Rules = VESK::PostProcessorCodeRules;

namespace {

constexpr int ProgramLines = 1000000;
constexpr int Repeats = 3;

// Appends one line as the planner writes it: "G1 " with one word per axis (3 decimals) and the
// feed with 0 decimals.
void motion(std::string& out, const double axes[5], double feed)
{
    char line[160];
    std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f Z%.3f C%.3f A%.3f F%.0f\n", axes[0], axes[1],
                  axes[2], axes[3], axes[4], feed);
    out += line;
}

void repeated(std::string& out, const char* command, int times)
{
    for (int i = 0; i < times; ++i)
        (out += command) += '\n';
}

// Items of a five-axis job: rapid approach, spindle start, a finishing pass of zig-zag rows with
// a slowly turning head, a feed change now and then, retract and spindle stop.
QString generateProgram(int lines)
{
    std::string out;
    out.reserve(size_t(lines) * 52);
    int count = 0;
    double axes[5] = {0, 0, 500, 0, 0};
    for (int item = 0; count < lines; ++item) {
        const double x0 = 50.0 + (item % 7) * 40.0, y0 = 30.0 + (item % 5) * 25.0;
        axes[2] = 500;
        motion(out, axes, 7000);
        axes[0] = x0, axes[1] = y0, axes[3] = (item % 4) * 15.0, axes[4] = -(item % 3) * 10.0;
        motion(out, axes, 7000);
        repeated(out, "M3 S12000", 10);
        axes[2] = 20;
        motion(out, axes, 7000);
        motion(out, axes, 1500);
        count += 14;
        double feed = 1500;
        for (int row = 0; row < 40 && count < lines; ++row) {
            for (int step = 0; step < 60 && count < lines; ++step, ++count) {
                axes[0] = x0 + (row % 2 ? 60 - step : step) * 0.5;
                axes[1] = y0 + row * 0.8 + 0.05 * std::sin(step * 0.3);
                axes[2] = 5.0 - 0.002 * step;
                if (step % 6 == 0)
                    axes[3] += 0.25;
                if (step % 15 == 0)
                    axes[4] -= 0.1;
                if (step == 30 && row % 8 == 0)
                    feed = feed == 1500 ? 1800 : 1500;
                motion(out, axes, feed);
            }
        }
        axes[2] = 500;
        motion(out, axes, 7000);
        repeated(out, "M5", 10);
        count += 11;
    }
    return QString::fromLatin1(out.data(), int(out.size()));
}

// The best of a few runs, in seconds, each on a fresh copy of the program.
double best(const QString& program, const std::function<void(QString&)>& rule)
{
    double seconds = 1e300;
    for (int i = 0; i < Repeats; ++i) {
        QString code = program;
        code.detach();
        QElapsedTimer timer;
        timer.start();
        rule(code);
        seconds = std::min(seconds, timer.nsecsElapsed() / 1e9);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QString program = generateProgram(ProgramLines);
    const auto configulation = PostProcessorConfigulation::FromXml(
        R"(<PostProcessor><Regulation Rapid="G0" Linear="G1" Prepend="/" RapidMovement="G0"
           AccelerationScheme="0"/><PrePostActions/></PostProcessor>)");
    CodeRuleMachine machine;
    machine.rapidThreshold = 7000;
    machine.interpolationTime = 4;
    machine.axisLetters = [](const QString&) { return QStringLiteral("XYZCA"); };
    const QStringList chains{"X->Y->Z->C->A"};
    const QStringList letters = Rules::ChainAxisLetters(chains, machine);

    const std::pair<const char*, std::function<void(QString&)>> rules[] = {
        {"mode_lines",
         [&](QString& c) { Rules::InsertRapidLinearLines(c, "G0", "G1", 7000, letters); }},
        {"prepend", [&](QString& c) { Rules::PrependLinearMoves(c, "/"); }},
        {"rapid_movement", [&](QString& c) { Rules::ApplyRapidMovement(c, "G0", 7000); }},
        {"modal_words", [&](QString& c) { Rules::SuppressModalWords(c, letters); }},
        {"time_words", [&](QString& c) { Rules::ApplyAccelerationScheme(c, letters, 4); }},
    };
    for (const auto& rule : rules) {
        const double seconds = best(program, rule.second);
        std::printf("%s_lines_per_s=%.0f\n", rule.first, ProgramLines / seconds);
    }
    QString result = program;
    Rules::ApplyCodeRules(result, *configulation, chains, machine);
    std::printf("input_lines=%d\noutput_lines=%lld\n", ProgramLines,
                static_cast<long long>(result.count(QLatin1Char('\n')) + 1));
    const double seconds = best(program, [&](QString& code) {
        Rules::ApplyCodeRules(code, *configulation, chains, machine);
    });
    std::printf("chain_seconds=%.3f\nlines_per_s=%.0f\n", seconds, ProgramLines / seconds);
    return 0;
}
