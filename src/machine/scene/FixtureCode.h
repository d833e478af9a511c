#pragma once
#include <Inventor/SbLinear.h>

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>

// The texts a kinematic tree node writes from its fixtures: the fixture transform G-code (a
// visit of every fixture's anchor corner) and the E-parameter coordinate file. Plain text logic;
// AxisBase gathers the inputs from the machine description and the fixtures.
namespace FixtureCode {

// Rewrites every word of one letter in a G-code line: the letter followed by "-?\d*\.?\d*"
// (case-sensitive). The old number is read as a float (0 when it does not parse); the new value
// is value, or value plus the old number when add is set, written in the shortest form that reads
// back as the same float. The search goes on after the inserted text, so a shorter or longer
// replacement skips no word and rewrites none twice.
void ReplaceAxisWordValue(QString& line, QChar letter, double value, bool add);

// What the transform program is built from, besides the fixtures' anchor lines.
struct TransformProgramParts
{
    QString home;     // the chain's home line
    double rapid = 0; // the rapid feed
    QString delay;    // the dwell command
    QString start;    // the chain's start command
};

// One fixture of the transform program.
struct TransformFixture
{
    QString anchorLine; // "G1 X.. Y.. Z.. A.. F.." to the anchor corner
    QString type;
    QString header;
    QString tail;
};

// The home line, six lines per fixture (above the anchor at Z0 rapid, 50 above it at F1500, the
// anchor itself, the dwell, the start command, back to Z0 rapid) and the home line again. When
// every fixture has the same type, the first fixture's header and tail frame it; otherwise
// (several types, or no fixture) typesAgree is set false and the text has no frame.
QString TransformProgram(const TransformProgramParts& parts,
                         const QVector<TransformFixture>& fixtures, bool* typesAgree = nullptr);

// One fixture of the coordinate file: its node name and, when found, its adjustment block's
// anchor corner.
struct CoordinateEntry
{
    QString name;
    bool found = false;
    SbVec3f corner{0, 0, 0};
};

// For fixture i: ";<name>", then "E<base+i> = <x>\t\t;user fixture x value" and
// "E<base+3+i> = <z>\t\t;user fixture z value" (3 decimals), each line ended by a line feed. A
// fixture whose adjustment block was not found gets no lines; its name lands in skipped.
QString CoordinateFile(int base, const QVector<CoordinateEntry>& fixtures,
                       QStringList* skipped = nullptr);

// The bytes of a text file for the controller: UTF-8 with a byte order mark.
QByteArray Utf8WithBom(const QString& text);

} // namespace FixtureCode
