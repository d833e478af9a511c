#pragma once
#include "PlacedItemEditor.h"

namespace VESK {

class DrillItem;

// The window in which the user edits one drill item: tool, speed, comment and kind of hole,
// placement, the hole's sizes, pecks or turns, feed and safe height, and its user coordinate
// system. Fields write into the item at each change; the kind of hole, Apply and Accept make the
// code again. One window for the whole program (getInstance), never deleted.
class DrillEditor : public PlacedItemEditor
{
public:
    static DrillEditor* getInstance();
    static DrillEditor* existingInstance();
    // Deletes the window (tests: it observes the tool library, which goes between tests).
    static void ResetForTesting();

    // Loads the item into the fields (none: only the edited item changes). The caller shows the
    // window.
    void SetItem(DrillItem* item);
    DrillItem* Item() const;

    // "Diameter", "Depth", "SinkingDia", "SinkingDepth", "Safty", "Number", "Feedrate"
    QLineEdit* DrillEdit(const QString& key) const { return m_drill.value(key); }

private:
    DrillEditor();
    QGroupBox* buildDrillGroup();
    void takeDrillField(const QString& key);

    QMap<QString, QLineEdit*> m_drill;
};

} // namespace VESK
