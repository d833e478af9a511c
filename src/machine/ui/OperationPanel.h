#pragma once
#include <QStringList>
#include <QWidget>

class AxisBase;
class HistoryLineEdit;
class MotionNodeManager;
class QFormLayout;
class QPushButton;

// The operation panel: moves the machine by hand. One row per axis that an NC line can move
// (slider, value field and the model's visibility), then a command line with history whose text
// is applied as an NC line. Every change reaches the machine scene hub as an NC line, exactly
// like a line of a played program, so the collision check and the status bar react the same way.
//
// The main window makes a new panel, its Qt child, whenever its action is triggered; the panel is
// deleted when it is closed. Its rows show the axes' positions when it is built and after its own
// typed lines and resets; moves made elsewhere (the player, other panels) are not shown in it.
class OperationPanel : public QWidget
{
    Q_OBJECT
public:
    // Builds the rows from the hub's axes (the process-wide hub when none is given).
    explicit OperationPanel(QWidget* parent = nullptr, MotionNodeManager* hub = nullptr);

    // True when an NC line can move the axis of that name: the words of a line are one capital
    // letter and a number, and a line holding an "M" goes whole to the command processor.
    static bool IsAddressable(const QString& axisName);
    // The slider step of an axis value: value / unit (the unit widened to double), truncated
    // toward zero and kept inside an int.
    static int StepOf(double value, float unit);
    // The value of a slider step as the value field shows it and the NC line sends it (single
    // precision, six significant digits in the shortest notation).
    static QString ValueText(int step, float unit);

    HistoryLineEdit* CommandEdit() const { return commandEdit; }
    QPushButton* ResetButton() const { return resetButton; }
    QPushButton* AcceptButton() const { return acceptButton; }
    QPushButton* ApplyButton() const { return applyButton; }
    // Every row shows its axis's present position (without moving anything).
    void ShowAxisPositions();
    // The names of the axes that have a row, in row order.
    QStringList RowNames() const;
    // The row of an axis (a widget named after it), or null.
    QWidget* Row(const QString& axisName) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateAxisRow(AxisBase* axis);
    void CreateCommandRow();
    void showPosition(QWidget* row, double position);
    void applyCommand();

    const float sliderUnit = 0.01f;
    QFormLayout* formLayout = nullptr;
    HistoryLineEdit* commandEdit = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* acceptButton = nullptr;
    QPushButton* applyButton = nullptr;
    MotionNodeManager* m_hub = nullptr;
    QList<QWidget*> m_rows;
};
