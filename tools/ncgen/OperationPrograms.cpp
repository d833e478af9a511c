/*
 * Writes one complete NC program per operation and builds a sample job of such operations.
 * OperationProgram writes the header, brings the tool to 5 above the stock at the operation's
 * corner, hands over to the function for the kind, then retracts and ends. Those functions append
 * to the same Program, and because the words are modal, each line relies on the position and feed
 * left by the lines before it. SampleJob only fills in the parameters; its operations become text
 * when passed to OperationProgram.
 */
#include "OperationPrograms.h"

#include <QStringList>

#include <algorithm>

namespace NcPrograms {

namespace {

// Fixed notation with three decimals keeps exponents out of the coordinates, and QString::number
// writes a decimal point whatever the locale.
QString number(double value)
{
    return QString::number(value, 'f', 3);
}

class Program
{
public:
    void Line(const QString& line) { m_lines.append(line); }
    void Rapid(double x, double y, double z)
    {
        Line(QStringLiteral("G0 X%1 Y%2 Z%3").arg(number(x), number(y), number(z)));
    }
    // A feed of 0 leaves out the F word, so the feed already in force stays.
    void Cut(double x, double y, double z, double feed = 0)
    {
        Line(QStringLiteral("G1 X%1 Y%2 Z%3").arg(number(x), number(y), number(z)) +
             (feed > 0 ? QStringLiteral(" F%1").arg(feed, 0, 'f', 0) : QString()));
    }
    QString Text() const { return m_lines.join(QLatin1Char('\n')) + QLatin1Char('\n'); }

private:
    QStringList m_lines;
};

// There is no default case, so a compiler can warn when a new kind is not handled; the last return
// covers values outside the enumeration.
const char* kindText(OperationKind kind)
{
    switch (kind) {
    case OperationKind::Facing:
        return "FACE MILL";
    case OperationKind::Pocket:
        return "END MILL";
    case OperationKind::Contour:
        return "END MILL";
    case OperationKind::Drilling:
        return "DRILL";
    case OperationKind::Chamfer:
        return "CHAMFER MILL 90DEG";
    }
    return "MILL";
}

// Rows across the area, each ending in a half turn of radius step/2 to the next (zig-zag).
void zigZag(Program& out, const Operation& op, double z, double step, double feed)
{
    // Rounds down, with at least two rows: facing 120 with a 50 tool steps by 35 and gives 3 rows,
    // at 0, 35 and 70 from the corner.
    const int rows = std::max(2, int(op.size / step));
    double y = op.y;
    bool forward = true;
    out.Cut(op.x, op.y, z, feed);
    for (int row = 0; row < rows; ++row) {
        const double x = forward ? op.x + op.size : op.x;
        out.Line(QStringLiteral("G1 X%1%2")
                     .arg(number(x), row % 3 == 2
                                         ? QStringLiteral(" F%1").arg(feed * 0.8, 0, 'f', 0)
                                         : QString()));
        // The last row gets no turn, as no row follows it.
        if (row + 1 < rows) {
            y += step;
            out.Line(QStringLiteral("%1 X%2 Y%3 R%4")
                         .arg(forward ? "G3" : "G2", number(x), number(y), number(step / 2)));
        }
        forward = !forward;
    }
}

void facing(Program& out, const Operation& op)
{
    zigZag(out, op, op.z - 0.5, op.diameter * 0.7, 2500);
}

void pocket(Program& out, const Operation& op)
{
    // Each pass goes 2 deeper, and the first move in zigZag takes the tool back to the corner
    // while it descends. A 16 tool steps by 8, which makes 15 rows over 120.
    for (int pass = 1; pass <= op.passes; ++pass)
        zigZag(out, op, op.z - 2.0 * pass, op.diameter * 0.5, 1800);
}

// Laps around a rounded square, each deeper.
void contour(Program& out, const Operation& op)
{
    // The corner radius equals the tool diameter. The size must be at least twice that, or the
    // straight moves between the corners would run backwards.
    const double r = op.diameter;
    const double x0 = op.x, y0 = op.y, x1 = op.x + op.size, y1 = op.y + op.size;
    out.Cut(x0 + r, y0, op.z, 1200);
    for (int lap = 1; lap <= op.passes; ++lap) {
        const double z = op.z - 3.0 * lap;
        // A lap runs counterclockwise and ends at its starting point, so the next one needs only a
        // new Z. Two laps from 250 cut at 247 and 244.
        out.Line(QStringLiteral("G1 Z%1 F600").arg(number(z)));
        out.Line(QStringLiteral("G1 X%1 F2200").arg(number(x1 - r)));
        out.Line(QStringLiteral("G3 X%1 Y%2 R%3").arg(number(x1), number(y0 + r), number(r)));
        out.Line(QStringLiteral("G1 Y%1").arg(number(y1 - r)));
        out.Line(QStringLiteral("G3 X%1 Y%2 R%3").arg(number(x1 - r), number(y1), number(r)));
        out.Line(QStringLiteral("G1 X%1").arg(number(x0 + r)));
        out.Line(QStringLiteral("G3 X%1 Y%2 R%3").arg(number(x0), number(y1 - r), number(r)));
        out.Line(QStringLiteral("G1 Y%1").arg(number(y0 + r)));
        out.Line(QStringLiteral("G3 X%1 Y%2 R%3").arg(number(x0 + r), number(y0), number(r)));
    }
}

// Holes on a row, each pecked in steps of one diameter.
void drilling(Program& out, const Operation& op)
{
    const int holes = std::max(1, op.passes * 2);
    for (int hole = 0; hole < holes; ++hole) {
        // The holes run from one side of the area to the other: 3 passes make 6 holes, 120 / 5 =
        // 24 apart. The lower bound of 1 avoids dividing by zero for a single hole, which then
        // sits at op.x.
        const double x = op.x + op.size * hole / std::max(1, holes - 1);
        const double y = op.y + op.size / 2;
        out.Rapid(x, y, op.z + 5);
        // An 8.5 drill pecks to 8.5, 17 and 25.5. The small tolerance keeps rounding in the sum
        // from dropping the third peck.
        for (double depth = op.diameter; depth <= op.diameter * 3 + 1e-9; depth += op.diameter) {
            out.Line(QStringLiteral("G1 Z%1 F300").arg(number(op.z - depth)));
            out.Line(QStringLiteral("G0 Z%1").arg(number(op.z + 2)));
        }
        // Back to the approach height, so the rapid to the next hole runs level above the stock.
        out.Line(QStringLiteral("G0 Z%1").arg(number(op.z + 5)));
    }
}

// One lap at chamfer depth around the area's edge.
void chamfer(Program& out, const Operation& op)
{
    const double z = op.z - op.diameter / 4;
    out.Cut(op.x, op.y, z, 900);
    out.Line(QStringLiteral("G1 X%1 F1500").arg(number(op.x + op.size)));
    out.Line(QStringLiteral("G1 Y%1").arg(number(op.y + op.size)));
    out.Line(QStringLiteral("G1 X%1").arg(number(op.x)));
    out.Line(QStringLiteral("G1 Y%1").arg(number(op.y)));
}

} // namespace

QString OperationProgram(const Operation& op)
{
    Program out;
    out.Line(QStringLiteral("%"));
    // All values are replaced in one call, so a percent sign followed by a digit in the name is
    // not taken for a placeholder. This form takes strings only, hence the conversions.
    out.Line(QStringLiteral("(TD=%1 SpindleNo=%2 ToolNumber=%3 - %4 D%5 - %6)")
                 .arg(QString::number(op.diameter), QString::number(op.spindle),
                      QString::number(op.toolNumber), QLatin1String(kindText(op.kind)),
                      QString::number(op.diameter), op.name));
    out.Line(QStringLiteral("O%1 (%2)").arg(op.programNumber).arg(op.name));
    out.Line(QStringLiteral("(POST: GENERIC 5X, UNITS MM, G54)"));
    out.Line(QStringLiteral("G90 G17 G40 G49 G80"));
    const double safe = op.z + 50;
    // The functions for the kinds write no A or C word, so the head stays at zero for the whole
    // program.
    out.Line(QStringLiteral("G0 X%1 Y%2 Z%3 C0 A0").arg(number(op.x), number(op.y), number(safe)));
    out.Rapid(op.x, op.y, op.z + 5);
    switch (op.kind) {
    case OperationKind::Facing:
        facing(out, op);
        break;
    case OperationKind::Pocket:
        pocket(out, op);
        break;
    case OperationKind::Contour:
        contour(out, op);
        break;
    case OperationKind::Drilling:
        drilling(out, op);
        break;
    case OperationKind::Chamfer:
        chamfer(out, op);
        break;
    }
    out.Line(QStringLiteral("G0 Z%1").arg(number(safe)));
    out.Line(QStringLiteral("M30"));
    out.Line(QStringLiteral("%"));
    return out.Text();
}

QVector<SampleTool> SampleJobTools()
{
    // The order must match the steps in SampleJob, which uses the same index for both: the 8.5
    // entry belongs to drilling.
    return {{50, 1}, {16, 2}, {10, 3}, {8.5, 4}, {12, 5}};
}

QVector<Operation> SampleJob(int count)
{
    struct Step
    {
        const char* name;
        OperationKind kind;
    };
    const Step steps[] = {{"FACING", OperationKind::Facing},
                          {"ROUGH POCKET", OperationKind::Pocket},
                          {"FINISH CONTOUR", OperationKind::Contour},
                          {"DRILL HOLES", OperationKind::Drilling},
                          {"CHAMFER EDGES", OperationKind::Chamfer}};
    const QVector<SampleTool> tools = SampleJobTools();
    QVector<Operation> job;
    for (int i = 0; i < count; ++i) {
        Operation op;
        const Step& step = steps[i % 5];
        op.name = QStringLiteral("OP%1 %2").arg(i + 1, 2, 10, QLatin1Char('0')).arg(step.name);
        op.kind = step.kind;
        op.diameter = tools[i % 5].diameter;
        op.toolNumber = tools[i % 5].toolNumber;
        op.programNumber = 2001 + i;
        // Parts side by side over the table, four to a row.
        op.x = 350 + (i / 5 % 4) * 300;
        // Five operations share one part and four parts make a row, so a new row starts every 20
        // operations. Operation 23 works on part 4, at X350 Y550.
        op.y = 250 + (i / 20) * 300;
        op.size = 120;
        op.passes = 2 + i % 2;
        job.append(op);
    }
    return job;
}

} // namespace NcPrograms
