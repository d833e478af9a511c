/*
 * Keeps one process-wide table from item type to maker, which holds the ISO maker from its first
 * use.
 */
#include "ItemKinds.h"

#include "IsoItem.h"
#include "StoredItem.h"

#include <QMap>

namespace ItemKinds {

namespace {

QMap<int, Maker>& makers()
{
    static QMap<int, Maker> registered{
        {VESK::IsoItemType, [] { return new VESK::IsoItem(nullptr); }}};
    return registered;
}

} // namespace

void Register(int type, Maker maker)
{
    // A later maker replaces an earlier one. An empty maker removes the kind, except for the ISO
    // item, whose entry stays.
    if (maker)
        makers().insert(type, std::move(maker));
    else if (type != VESK::IsoItemType)
        makers().remove(type);
}

bool IsRegistered(int type)
{
    return makers().contains(type);
}

VESK::CodeManagerItem* Make(int type)
{
    if (const Maker maker = makers().value(type))
        return maker();
    if (VESK::IsNcItemType(type))
        return new VESK::StoredItem(nullptr, type);
    return nullptr;
}

} // namespace ItemKinds
