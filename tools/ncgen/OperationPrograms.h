#pragma once
#include <QString>
#include <QVector>

// The NC files a CAM system writes for a job of several operations, one file per operation: a
// tape mark, the tool comment on the first line of the program ("TD=", "SpindleNo=" and
// "ToolNumber=" among the CAM system's own words), a program number with the operation's name, the
// modal words, the moves of the operation (rapid approach, plunge, cutting moves with feed
// changes, radius arcs, retract) and M30. The moves stay within the work area of the shipped
// sample machine's G54. For sample files, end-to-end tests and benchmarks of the ISO import.
namespace NcPrograms {

enum class OperationKind { Facing, Pocket, Contour, Drilling, Chamfer };

struct Operation
{
    QString name = QStringLiteral("FACING");
    OperationKind kind = OperationKind::Facing;
    double diameter = 50; // the tool, as the first line names it
    int spindle = 1;
    int toolNumber = 1;
    int programNumber = 1001;
    double x = 400; // the operation's corner in user coordinates
    double y = 300;
    double z = 250;    // the top of the stock
    double size = 120; // the side of the area it works
    int passes = 3;    // rows, depths, holes or laps, by kind
};

// One operation's file.
QString OperationProgram(const Operation& operation);

// A job of count operations on five tools (a face mill, two end mills, a drill, a chamfer mill,
// spindle 1, tool numbers 1 to 5), side by side over the table; operation i uses tool i % 5.
QVector<Operation> SampleJob(int count);

// The tool diameter and number of each of the five tools of SampleJob.
struct SampleTool
{
    double diameter;
    int toolNumber;
};
QVector<SampleTool> SampleJobTools();

} // namespace NcPrograms
