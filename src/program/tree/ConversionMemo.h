#pragma once
#include "LongWork.h"

#include <Inventor/SbVec3f.h>

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace VESK {
class IsoItem;
}

// Everything an ISO item's conversion depends on besides the machine description and the
// settings (which do not change while the program runs a user's action): equal inputs give equal
// code.
struct ConversionInputs
{
    QString source;
    QString chain;
    QString coordinateSystem;
    SbVec3f translation{0, 0, 0};
    SbVec3f offset{0, 0, 0};
    SbVec3f userVector{0, 0, 0};
    int mirrorAngle = 0;
    double axisShift = 0;
    double referenceAngle = 0;
    QList<QVariant> tool;      // the values of the tool the code depends on; empty without one
    QList<QVariant> auxiliary; // the fields of the top item's auxiliary axis; empty without one
    // Where the program stands in its file (the file's name and line of its first line; empty
    // and 0 when it stands in none): the messages of a failure name its lines so.
    QString placeFile;
    qsizetype placeFirstLine = 0;

    bool operator==(const ConversionInputs& other) const;
};

// The code one conversion made, as the item holds it, with its travel-limit verdict once that
// was worked out (reading a million-line code for it takes a fifth of a second).
struct ConvertedCode
{
    QString leadIn;
    QString leadOut;
    QString isoCode;
    QString workCode;
    qsizetype isoCodeLineFeeds = 0;
    std::optional<bool> overLimits;
    QString failure; // what the user was told when it made no code
};

// What the ISO items of the job had made when the user's action began, kept until the action
// ends: an action that is cancelled puts the job back through the same steps that made it (the
// previous project read again, the coordinate system moved back), and each item then takes the
// code it had instead of converting its program again. The texts are shared with the items, not
// copied.
//
// Process-wide; it listens to the actions (LongWork) from the first ISO item on. GUI thread only.
namespace ConversionMemo {

// An ISO item comes or goes: the memo reads the code of the items alive when an action starts.
void ItemMade(VESK::IsoItem* item);
void ItemGone(VESK::IsoItem* item);

// The code an item had made from these inputs when the running action began; null when none
// did (or no action runs).
const ConvertedCode* Find(const ConversionInputs& inputs);

// While one lives, the ISO items' project objects keep their programs beside the object, by
// number, and read them back from there: the job held in memory to be put back after a cancel
// then needs no conversion of megabytes of text into the object and out of it (about a second
// for a million-line program), and its items get their programs back as the very texts the memo
// keeps. Such an object is never written to a file. GUI thread only; not nested.
class KeptPrograms
{
public:
    KeptPrograms();
    ~KeptPrograms();
    KeptPrograms(const KeptPrograms&) = delete;
    KeptPrograms& operator=(const KeptPrograms&) = delete;

    // Whether one lives.
    static bool Active();
    // Keeps a program; its number.
    static int Keep(const QString& program);
    // The program kept under the number; empty for a number that names none.
    static QString Kept(int number);
};

} // namespace ConversionMemo
