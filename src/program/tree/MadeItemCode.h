#pragma once
#include <QString>

namespace VESK {

class CodeManagerItem;

// The last steps shared by the items whose path the program makes itself (drill and rectangular
// spiral items), once the path's work code is written and turned into machine coordinates.
namespace MadeItemCode {

// The three parts of machine code: its first line leads in; its last line (with the second-last
// before it when there are three lines or more) leads out; the body is every line but the last,
// so the first and the second-last line stay in it.
struct Parts
{
    QString leadIn;
    QString leadOut;
    QString body;
};
Parts Split(const QString& machineCode);

// Ends a generation: the lead texts and the time-optimised body become the item's code (on its
// chain, with its top item's auxiliary axis, feed scale 1, no smoothing); then its time, its row
// and its neighbouring curve items follow. An item without a top item cannot be time-optimised:
// a critical log line, and the item fails; so does a path that cannot be timed, saying why.
void Finish(CodeManagerItem& item, const QString& workCode, const QString& machineCode);

// A generation that made no code: the four texts are emptied (stale code must not come back when
// the row is checked again) and the row shows the failed state (unchecked, red) with why, which
// is told to the user (a box, or gathered while a job is read) unless told already.
void Fail(CodeManagerItem& item, const QString& why, bool toldAlready = false);

} // namespace MadeItemCode
} // namespace VESK
