/*
 * Holds the item bounds in force for the whole process, cuts arrays down to a given bound and
 * recognises an item's kind from its stored name. Clamped reports through WarnClamped, which only
 * logs, so a caller that limits its own reading can use the warning alone.
 */
#include "ProgramTreeKeys.h"

#include "CodeItemType.h"

#include <QDebug>

namespace ProgramTreeKeys {

namespace {

int s_maxItemsPerTopItem = kMaxItemsPerTopItem;
int s_maxClipboardItems = kMaxClipboardItems;

} // namespace

int MaxItemsPerTopItem()
{
    return s_maxItemsPerTopItem;
}

int MaxClipboardItems()
{
    return s_maxClipboardItems;
}

void SetMaxItemsForTesting(int itemsPerTopItem, int clipboardItems)
{
    // Each bound is set on its own, and zero or a negative value restores its constant, so a test
    // must reset both.
    s_maxItemsPerTopItem = itemsPerTopItem > 0 ? itemsPerTopItem : kMaxItemsPerTopItem;
    s_maxClipboardItems = clipboardItems > 0 ? clipboardItems : kMaxClipboardItems;
}

void WarnClamped(qsizetype count, int bound, const char* what)
{
    qWarning().noquote() << QStringLiteral("%1: %2 entries, only the first %3 are read.")
                                .arg(QLatin1String(what))
                                .arg(count)
                                .arg(bound);
}

QJsonArray Clamped(const QJsonArray& array, int bound, const char* what)
{
    if (array.size() <= bound)
        return array;
    WarnClamped(array.size(), bound, what);
    QJsonArray first;
    for (int i = 0; i < bound; ++i)
        first.append(array.at(i));
    return first;
}

// The comparison is case-sensitive and ignores whatever follows the prefix: "drillItem12" gives
// DrillItemType, "DrillItem12" gives 0. No prefix begins another, so their order does not matter.
int KindFromItemName(const QString& itemName)
{
    struct Prefix
    {
        const char* text;
        int type;
    };
    // The names older programs gave their items, whatever the naming configuration says today.
    static const Prefix prefixes[] = {{"userCodeItem", VESK::IsoItemType},
                                      {"megerItem", VESK::CurveItemType},
                                      {"drillItem", VESK::DrillItemType},
                                      {"rectangularSpiralItem", VESK::RecItemType}};
    for (const Prefix& prefix : prefixes)
        if (itemName.startsWith(QLatin1String(prefix.text)))
            return prefix.type;
    return 0;
}

} // namespace ProgramTreeKeys
