#pragma once
#include "ToolObserver.h"

#include <QMap>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace VESK {

class CodeManagerItem;

// The item's user coordinate systems in the list, the item's own one current, without a signal
// (the item editors' system lists).
void ShowCoordinateSystems(QComboBox* list, const CodeManagerItem& item);

// What the drill and the rectangular spiral item editors share: the tool group (tool, comment,
// speed and the item's kind), the attitude group (translation, offset, the fourth and fifth axis
// angles), the button column (animation, accept, apply, reject, travel limits, the user
// coordinate system and the time) and their handlers. Every field writes into the edited item as
// it is edited; Apply and Accept make the item's code again (through its top item's regeneration).
//
// A process-wide window without parent that stays on top; Escape closes it, the keypad Enter key
// accepts, and closing it closes the code-line player too. It registers with the tool library and
// refills its tool list when the installed tools change; it never keeps a tool from being removed.
// The edited item is not owned: the job tree tells the editor when it goes (Forget).
class PlacedItemEditor : public QWidget, public ToolObserver
{
public:
    ~PlacedItemEditor() override;

    // The item is going: the editor lets go of it and hides when it is the edited one.
    void Forget(CodeManagerItem* item);
    CodeManagerItem* EditedItem() const { return m_item; }

    // ToolObserver
    void UpdateToolList(QList<ToolData*> tools) override;
    bool IsToolChanged(ToolData* tool) override;

    QComboBox* ToolCombo() const { return m_tool; }
    QLineEdit* AnnotationEdit() const { return m_annotation; }
    QLineEdit* RpmEdit() const { return m_rpm; }
    QComboBox* TypeCombo() const { return m_type; }
    // "X", "Y", "Z", "U", "V", "W", "Axis4", "Axis5"
    QLineEdit* AttitudeEdit(const QString& key) const;
    QPushButton* Button(const QString& key) const;
    QComboBox* UserCoordinateSystemCombo() const { return m_ucs; }
    QLineEdit* TimeEdit() const { return m_time; }

protected:
    // group: the language group of the window's texts; the title keys of the attitude group and
    // of the button group differ between the windows, as does the button group's sub-object.
    struct Texts
    {
        QString group;
        const char* attitudeTitleKey;
        const char* buttonGroup;
        const char* buttonTitleKey;
        // A speed that is no number: 0 (spiral editor) or no change (drill editor).
        bool rpmZeroIfNoNumber;
    };
    PlacedItemEditor(const Texts& texts, const QString& objectName, const QString& icon);

    QString Text(const char* subObject, const char* key) const;

    QGroupBox* BuildToolGroup();
    // The attitude group's grid; the spiral editor adds its rotation group in the free cell.
    QGroupBox* BuildAttitudeGroup();
    QGroupBox* BuildButtonGroup();

    // Loads the shared fields (signals blocked): attitude, speed, comment, coordinate systems,
    // tool. The kind's own fields are the subclass's.
    void LoadSharedFields(CodeManagerItem* item);
    void SelectType(int data);
    void ShowTime();

    // The item's code made again through its top item.
    void Regenerate();
    // The "Rpm" field finished: the speed, checked against the spindle's direction.
    void TakeRpm();

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    void SetEditedItem(CodeManagerItem* item) { m_item = item; }

    QComboBox* m_type = nullptr;
    QGridLayout* m_attitudeGrid = nullptr;

private:
    void fillToolCombo();
    void takeTool(const QString& description);
    void takeTranslation();
    void takeOffset();
    void takeAngles();
    void takeCoordinateSystem(int index);
    void showTravelLimits();

    Texts m_texts;
    CodeManagerItem* m_item = nullptr;
    QComboBox* m_tool = nullptr;
    QLineEdit* m_annotation = nullptr;
    QLineEdit* m_rpm = nullptr;
    QMap<QString, QLineEdit*> m_attitude;
    QMap<QString, QPushButton*> m_buttons;
    QComboBox* m_ucs = nullptr;
    QLineEdit* m_time = nullptr;
};

// A number read from an editor field: only a text that converts completely counts.
bool FieldNumber(const QLineEdit* edit, double& value);

// The keys of the item editors, after the base handling: Escape closes the window, the keypad
// Enter key clicks its accept button (the main Return key does nothing more).
void HandleEditorKey(QWidget* window, QKeyEvent* event, QPushButton* accept);

} // namespace VESK
