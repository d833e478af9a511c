#pragma once
#include <functional>

namespace VESK {
class CodeManagerItem;
}

// The NC item kinds the program can make, by tree item type (1001 to 1004). The ISO item is
// always there; the other kinds register their maker when they are part of the program.
namespace ItemKinds {

// Makes a new item of the kind, without parent.
using Maker = std::function<VESK::CodeManagerItem*()>;

void Register(int type, Maker maker);
bool IsRegistered(int type);

// A new item of the type without parent: the registered kind; for an NC type without a kind in
// this program, a StoredItem that keeps the item's project object as it was read (so that a
// job holding such items loses nothing when it is saved again); null for other types.
VESK::CodeManagerItem* Make(int type);

} // namespace ItemKinds
