#pragma once

class QTreeWidgetItem;

namespace VESK {

// The tree item types of the program tree. An NC item's type (1001 to 1004) is also its "type"
// in the project file and on the clipboard.
enum CodeItemType : int {
    IsoItemType = 1001,
    CurveItemType = 1002,
    DrillItemType = 1003,
    RecItemType = 1004,
    TopItemType = 1005,
    RootItemType = 1006,
    ToolItemType = 1010,
};

// The columns of an NC item's row.
enum ItemColumn : int {
    IconColumn = 0,
    CheckColumn = 1,
    NameColumn = 2,
    ToolColumn = 3,
    UcsColumn = 4,
    RpmColumn = 5,
    LimitColumn = 6,
    AuxiliaryAxisColumn = 7,
};

inline bool IsNcItemType(int type)
{
    return type >= IsoItemType && type <= RecItemType;
}

} // namespace VESK
