#pragma once
#include <functional>

namespace VESK {
class CodeManagerItem;
}

// The NC item kinds of the program, by tree item type (1001 ISO, 1002 curve, 1003 drill, 1004
// rectangular spiral). The program's own kinds are always there; a test may stand another maker
// in for a kind.
namespace ItemKinds {

// Makes a new item of the kind, without parent.
using Maker = std::function<VESK::CodeManagerItem*()>;

// Stands a maker in for the kind of the type; a null maker gives the type back its own kind.
void Register(int type, Maker maker);
bool IsRegistered(int type);

// A new item of the type without parent; null for a type that is no NC item.
VESK::CodeManagerItem* Make(int type);

} // namespace ItemKinds
