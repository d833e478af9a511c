#pragma once
#include "JobServices.h"
#include "ToolObserver.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class ToolData;

namespace VESK {

class IsoItem;

// The window in which the user edits one ISO item: its program text (typed or opened from a
// file), tool and spindle speed, mirror, tool axis shift, user coordinate system, translation,
// work-plane offset and percentage. Fields are written into the item on Apply and Accept, which
// regenerate it; an opened file goes into the item at once.
//
// One window for the whole program, made on first use (getInstance) and kept to the end; it
// stays on top, closes on Escape and accepts on the keypad's Enter. It observes the installed
// tools for its tool list, and it serves the job tree as the editor of ISO items: it lets go of
// an item that is deleted. Without an item (before the first one, or after its item went) every
// action does nothing.
class IsoEditor : public QWidget, public ToolObserver, public JobServices::ItemEditor
{
    Q_OBJECT
public:
    IsoEditor();
    ~IsoEditor() override;

    static IsoEditor* getInstance();
    // The instance when it exists; never makes it.
    static IsoEditor* existingInstance();
    // Deletes the instance (tests: it observes the tool library of one test).
    static void ResetForTesting();

    // Loads the item's values into the fields; null leaves the editor without item.
    void SetItem(IsoItem* item);
    IsoItem* GetItem() const { return m_item; }
    // Writes the fields into the item (the file name field is shown only).
    void ApplyToItem();
    // Asks for a program file and puts its text into the editor and the item at once.
    void OpenSourceFile();

    // ---- ToolObserver -------------------------------------------------------------------------
    void UpdateToolList(QList<ToolData*> tools) override;
    // The editor holds no tool of its own: any tool may go.
    bool IsToolChanged(ToolData* tool) override;

    // ---- JobServices::ItemEditor --------------------------------------------------------------
    void Edit(CodeManagerItem* item) override;
    void Forget(CodeManagerItem* item) override;

    // ---- the fields, for the tests ------------------------------------------------------------
    QComboBox* MirrorCombo() const { return m_mirror; }
    QLineEdit* AxisShiftEdit() const { return m_axisShift; }
    QComboBox* UcsCombo() const { return m_ucs; }
    QLineEdit* TranslationEdit(int axis) const { return m_translation[axis]; }
    QLineEdit* OffsetEdit(int axis) const { return m_offset[axis]; }
    QSlider* PercentageSlider() const { return m_percentage; }
    QLabel* PercentageLabel() const { return m_percentageLabel; }
    QLineEdit* TimeEdit() const { return m_time; }
    QComboBox* ToolCombo() const { return m_tools; }
    QLineEdit* RpmEdit() const { return m_rpm; }
    QLineEdit* FileNameEdit() const { return m_fileName; }
    QLineEdit* AnnotationEdit() const { return m_annotation; }
    QPlainTextEdit* SourceEdit() const { return m_source; }
    QPushButton* OpenButton() const { return m_openButton; }
    QPushButton* AnimationButton() const { return m_animationButton; }
    QPushButton* AcceptButton() const { return m_acceptButton; }
    QPushButton* ApplyButton() const { return m_applyButton; }
    QPushButton* RejectButton() const { return m_rejectButton; }
    QPushButton* LimitedCheckButton() const { return m_limitedCheckButton; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QGroupBox* buildLeftGroup();
    QGroupBox* buildMiddleGroup();
    QGroupBox* buildRightGroup();
    void fillToolCombo();
    void showItemPresent();

    void accept();
    void apply();
    void animate();
    void checkLimits();
    void toolChosen(const QString& description);
    void rpmTyped(const QString& text);

    IsoItem* m_item = nullptr;
    bool m_formattingRpm = false;
    // The program text as the editor showed it for the item: a text applied unchanged still
    // stands in the item's file as before, an edited one no longer does.
    QString m_shownSource;

    QComboBox* m_mirror = nullptr;
    QLineEdit* m_axisShift = nullptr;
    QComboBox* m_ucs = nullptr;
    QLineEdit* m_translation[3] = {};
    QLineEdit* m_offset[3] = {};
    QSlider* m_percentage = nullptr;
    QLabel* m_percentageLabel = nullptr;
    QLineEdit* m_time = nullptr;
    QComboBox* m_tools = nullptr;
    QLineEdit* m_rpm = nullptr;
    QLineEdit* m_fileName = nullptr;
    QLineEdit* m_annotation = nullptr;
    QPlainTextEdit* m_source = nullptr;
    QPushButton* m_openButton = nullptr;
    QPushButton* m_animationButton = nullptr;
    QPushButton* m_acceptButton = nullptr;
    QPushButton* m_applyButton = nullptr;
    QPushButton* m_rejectButton = nullptr;
    QPushButton* m_limitedCheckButton = nullptr;
};

} // namespace VESK
