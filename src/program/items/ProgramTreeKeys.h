#pragma once
#include <QJsonArray>
#include <QString>

// The fixed texts and bounds of the program tree's project section and clipboard text.
//
// The keys that read like compiler type names are literal texts of the file format, blanks
// included; they are written here once and never derived from the program's own type names.
namespace ProgramTreeKeys {

inline QString Root() { return QStringLiteral("class UserTopItemManager * __ptr64"); }
inline QString HeaderTail() { return QStringLiteral("class VESK::HeaderTailManager"); }
inline QString Clipboard() { return QStringLiteral("class FormatItems"); }

// The most elements one outside text may make: items of one top item in a project, items on the
// clipboard, header and tail records of one top item. Each is far above real jobs; a text that
// asks for more is read up to the bound, with a warning.
constexpr int kMaxItemsPerTopItem = 20000;
constexpr int kMaxClipboardItems = 20000;
constexpr int kMaxHeaderTailRecords = 1000;

// The bounds on items in force: the constants above, or a smaller one a test sets to show a
// bound with a few items (0 restores the constant). A top item never takes more items than it
// reads back, so that no project loses items between a save and the next load.
int MaxItemsPerTopItem();
int MaxClipboardItems();
void SetMaxItemsForTesting(int itemsPerTopItem, int clipboardItems);

// The first `bound` elements of array; a longer array gives a warning naming `what`.
QJsonArray Clamped(const QJsonArray& array, int bound, const char* what);
// The warning for `count` entries of `what` read only up to `bound`.
void WarnClamped(qsizetype count, int bound, const char* what);

// The kind of an item element by the start of its "itemName" (older files carry no usable
// "type"): 1001 to 1004, or 0 when no prefix matches.
int KindFromItemName(const QString& itemName);

} // namespace ProgramTreeKeys
