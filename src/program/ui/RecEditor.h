#pragma once
#include "PlacedItemEditor.h"

class QAbstractButton;
class QButtonGroup;
class QLabel;

namespace VESK {

class RecItem;

// The window in which the user edits one rectangular spiral item: tool, speed and comment, tenon
// or slot, placement with the rotation about the item's own axis and the direction, the rectangle
// and spiral inputs, the start point, feed and safe height, and its user coordinate system.
// Fields write into the item as they are edited; Apply and Accept make the code again. One window
// for the whole program (getInstance), never deleted.
class RecEditor : public PlacedItemEditor
{
public:
    static RecEditor* getInstance();
    static RecEditor* existingInstance();
    // Deletes the window (tests: it observes the tool library, which goes between tests).
    static void ResetForTesting();

    // Loads the item into the fields. The caller shows the window.
    void SetItem(RecItem* item);
    RecItem* Item() const;

    // The text of a direction: "CW" (0) or "CCW" (1) of the language texts, else "Unknown".
    static QString GetRotationDirectionText(int direction);

    // "Length", "Width", "Depth", "Number", "Radius", "EntryRadius", "Safty", "Feedrate"
    QLineEdit* InputEdit(const QString& key) const { return m_input.value(key); }
    QLineEdit* RotationEdit() const { return m_rotation; }
    QComboBox* DirectionCombo() const { return m_direction; }
    // The start-point buttons "A", "B", "C", "D" (ids 0, 90, 180, 270).
    QButtonGroup* StartPointGroup() const { return m_startPoints; }

private:
    RecEditor();
    QGroupBox* buildInputGroup();
    QGroupBox* buildRotationGroup();
    void takeSizes();
    void takeNumber();
    void takeInput(const QString& key);
    void checkStartPoint(int angle);

    QMap<QString, QLineEdit*> m_input;
    QLineEdit* m_rotation = nullptr;
    QComboBox* m_direction = nullptr;
    QButtonGroup* m_startPoints = nullptr;
};

} // namespace VESK
