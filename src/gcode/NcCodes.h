#pragma once
#include <QString>
#include <QStringView>

namespace HandleIsoCode {

// What the G-code converter does with each G code a program may carry. Every code it reads,
// passes over or refuses is in one table (docs/nc-codes.md shows it to the user): a code that
// is not in it is refused, so that a code nobody thought of is never passed over in silence.
namespace NcCodes {

// A code as a number of tenths: G43.4 is 434, G1 is 10.
constexpr int Tenths(int whole, int decimal = 0)
{
    return whole * 10 + decimal;
}

enum class Use {
    Motion,        // G0 to G3: motion mode
    Plane,         // G17 to G19
    UserPlane,     // G16: this system's user plane (with its UPR comment)
    Distance,      // G90, G91
    Units,         // G20 (inches), G21 (millimetres)
    FeedPerMinute, // G94
    InverseTime,   // G93: each move lasts 1/F minutes
    Cycle,         // a drilling cycle the converter carries out
    CycleCancel,   // G80
    CycleReturn,   // G98 (initial level), G99 (R level)
    Dwell,         // G4: its words are no move
    Retract,       // G28, G30, G53: the program's own retract, read at its ends only
    WorkOffset,    // G54 to G59, G54.1 P, G59.x, G154 P: the item's coordinate system
    LocalOffset,   // G52: passed over when it cancels (all words zero), refused otherwise
    Compensation,  // G41, G42: the path is not offset; the user is warned
    Ignored,       // no effect on the path
    Refused        // the conversion stops at its line
};

// Why a refused code is refused (what the user is told).
enum class Refusal {
    None,
    NotRead,    // a code the converter does not carry out (or does not know)
    Offset,     // it sets offsets or a program zero the job does not know
    Subprogram, // a subprogram or macro call
    Cycle       // a canned cycle the converter does not carry out
};

// Codes of one group exclude each other on one line.
enum class Group {
    None,
    Motion,
    Plane,
    Distance,
    Units,
    FeedMode,
    Cycle,
    CycleReturn,
    Compensation,
    ToolLength,
    WorkOffset,
    OneShot // G4, G10, G28, G30, G52, G53, G92: each takes the line's words for itself
};

struct Entry
{
    int tenths;
    Use use;
    Group group;
    Refusal refusal;
};

// The entry of a G code, or null for a code that is not in the table.
const Entry* FindGCode(int tenths);

// "G43.4", "G1": the code as messages name it.
QString GCodeText(int tenths);

// What an M code does.
enum class MUse {
    Ignored,    // no effect on the path (spindle, coolant, stops, clamps ...)
    ToolChange, // M6
    Subprogram, // M98, M99, M97, M198: refused
    End         // M2, M30: the lines after it are no part of the program
};
MUse MCodeUse(int number);

// The work-offset name of a program's code as the job's coordinate systems are named ("G54",
// "G54.1 P3", "G59.2", "G154 P7"); number is the P word (0 without one).
QString WorkOffsetName(int tenths, int number);

// The work offset a coordinate system's name stands for, written as WorkOffsetName writes it;
// empty when the name is no work-offset code ("Table", "WCS1").
QString WorkOffsetOfName(QStringView name);

} // namespace NcCodes
} // namespace HandleIsoCode
