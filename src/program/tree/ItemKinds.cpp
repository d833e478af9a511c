#include "ItemKinds.h"

#include "CurveItem.h"
#include "DrillItem.h"
#include "IsoItem.h"
#include "RecItem.h"

#include <QMap>

namespace ItemKinds {

namespace {

QMap<int, Maker> ownKinds()
{
    return {{VESK::IsoItemType, [] { return new VESK::IsoItem(nullptr); }},
            {VESK::CurveItemType, [] { return new VESK::CurveItem(nullptr); }},
            {VESK::DrillItemType, [] { return new VESK::DrillItem(nullptr); }},
            {VESK::RecItemType, [] { return new VESK::RecItem(nullptr); }}};
}

QMap<int, Maker>& makers()
{
    // Filled on first use, so even a Register call during static initialization finds the built-in
    // kinds present.
    static QMap<int, Maker> registered = ownKinds();
    return registered;
}

} // namespace

void Register(int type, Maker maker)
{
    if (maker)
        makers().insert(type, std::move(maker));
    else if (ownKinds().contains(type))
        makers().insert(type, ownKinds().value(type));
    else
        makers().remove(type);
}

bool IsRegistered(int type)
{
    return makers().contains(type);
}

VESK::CodeManagerItem* Make(int type)
{
    // An unknown type yields an empty maker, without adding an entry, and so ends in null.
    if (const Maker maker = makers().value(type))
        return maker();
    return nullptr;
}

} // namespace ItemKinds
