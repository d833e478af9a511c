/*
 * Produces a finishing program with exactly the requested number of lines, provided that is at
 * least 5. Before a patch, a cutting move or an arc is written, the line count decides whether it
 * and the closing retract still fit, so a patch may stop in mid-row but still ends above the
 * surface. Padding retracts and M30 make up the remaining lines. A single move counter runs on
 * across the patches and drives the head's angles.
 */
#include "FiveAxisProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace NcPrograms {

namespace {

class Writer
{
public:
    explicit Writer(int reserveLines) { m_text.reserve(std::size_t(reserveLines) * 52); }

    // The text must hold no line feed of its own, or the count, and with it the program's length,
    // goes wrong.
    void Line(const char* text)
    {
        m_text += text;
        m_text += '\n';
        ++m_count;
    }

    int Count() const { return m_count; }
    QString Text() const { return QString::fromLatin1(m_text.data(), int(m_text.size())); }

private:
    std::string m_text;
    int m_count = 0;
};

} // namespace

QString FiveAxisFinishing(const FiveAxisFinish& shape)
{
    Writer out(shape.lines);
    char line[160];
    out.Line("%");
    out.Line("O1001 (FIVE AXIS FINISH, BALL D12)");
    out.Line("(POST: GENERIC 5X, UNITS MM)");
    out.Line("G90 G17 G40 G49 G80");
    // The last two lines retract and end the program; every other line moves the machine.
    const int budget = std::max(out.Count(), shape.lines - 2);
    // Looks at the current count on each call. The 2 passed by the row loops is the next line plus
    // the retract.
    const auto room = [&out, budget](int lines) { return out.Count() + lines <= budget; };
    const double patchWidth = shape.step * shape.stepsPerRow;
    const double patchDepth = shape.rowSpacing * shape.rowsPerPatch;
    // Patches lie 20 apart. By default one measures 150 by 120, giving 1500 / 170 = 8 columns and
    // 900 / 140 = 6 rows.
    const int columns = std::max(1, int(shape.width / (patchWidth + 20)));
    const int rows = std::max(1, int(shape.depth / (patchDepth + 20)));
    const double pi = 3.14159265358979;
    const double safeZ = shape.surfaceZ + 60;
    long long move = 0; // moves since the start: the head's angles follow it
    const auto angles = [&](double& a, double& c) {
        a = shape.tilt * std::sin(move * 0.0021);
        c = shape.turn * std::sin(move * 0.0013);
    };
    // Patch after patch while an approach, a plunge, a row and a retract still fit.
    for (int patch = 0; room(5); ++patch) {
        const double x0 = shape.originX + (patch % columns) * (patchWidth + 20);
        // The row index wraps, so with the defaults patch 48 lies on patch 0 again.
        const double y0 = shape.originY + ((patch / columns) % rows) * (patchDepth + 20);
        double a = 0, c = 0;
        angles(a, c);
        std::snprintf(line, sizeof line, "G0 X%.3f Y%.3f Z%.3f C%.3f A%.3f", x0, y0, safeZ, c, a);
        out.Line(line);
        std::snprintf(line, sizeof line, "G0 Z%.3f", shape.surfaceZ + 5);
        out.Line(line);
        std::snprintf(line, sizeof line, "G1 Z%.3f F1500 (PLUNGE)", shape.surfaceZ);
        out.Line(line);
        double y = y0;
        bool forward = true;
        for (int row = 0; row < shape.rowsPerPatch && room(2); ++row) {
            const double feed = row % 3 == 2 ? shape.feed * 0.8 : shape.feed;
            for (int step = 1; step <= shape.stepsPerRow && room(2); ++step) {
                const double along = (forward ? step : shape.stepsPerRow - step) * shape.step;
                const double x = x0 + along;
                // The sine is zero at both ends of a row, so the tool is back at surfaceZ there.
                // The plunge and the arcs, which carry no Z word, therefore meet the rows without
                // a step.
                const double z = shape.surfaceZ + 4 * std::sin(along / patchWidth * pi) *
                                                      std::cos((y - y0) / patchDepth * pi);
                ++move;
                angles(a, c);
                // F is modal: the first move of a row sets it for the other moves and for the arc
                // that follows.
                if (step == 1)
                    std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f Z%.3f C%.3f A%.3f F%.0f", x,
                                  y, z, c, a, feed);
                else
                    std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f Z%.3f C%.3f A%.3f", x, y, z,
                                  c, a);
                out.Line(line);
            }
            if (!room(2))
                break;
            // Half a turn to the next row.
            const double x = x0 + (forward ? shape.stepsPerRow : 0) * shape.step;
            // Y grows on every turn, so the arc has to change sense with the row's direction to
            // bulge away from the patch.
            y += shape.rowSpacing;
            std::snprintf(line, sizeof line, "%s X%.3f Y%.3f R%.3f", forward ? "G3" : "G2", x, y,
                          shape.rowSpacing / 2);
            out.Line(line);
            forward = !forward;
        }
        std::snprintf(line, sizeof line, "G0 Z%.3f", safeZ);
        out.Line(line);
    }
    // Short programs may end early: what is left of the length is one last retract line each.
    while (out.Count() < shape.lines - 1) {
        std::snprintf(line, sizeof line, "G0 Z%.3f", safeZ);
        out.Line(line);
    }
    out.Line("M30");
    return out.Text();
}

} // namespace NcPrograms
