#pragma once
#include "ToolObserver.h"

#include <QMap>
#include <QVector4D>
#include <QVector>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace VESK {

class CodeManagerItem;
class CurveItem;

// The window in which the user edits the through points of one curve item: the list of points
// (the first and last lie on the neighbouring items and are not offered), the chosen point as X,
// Y, Z and a share t (0 to 1) that places its rotary values between those of the curve's start
// and end, midpoints inserted before or after it, points removed. Edited points go back to the
// item, which makes its code again. One window for the whole program (getInstance), never
// deleted; it stays on top, Escape closes it, the keypad Enter key accepts, and closing it closes
// the code-line player. It uses no tools (it does not register with the tool library).
class CurveEditor : public QWidget, public ToolObserver
{
public:
    static CurveEditor* getInstance();
    static CurveEditor* existingInstance();
    // Deletes the window (tests: it observes the tool library, which goes between tests).
    static void ResetForTesting();

    // Takes the item, lets go of its point dragger, computes the rotary spans, fills the point
    // list and the time. The caller shows the window.
    void SetItem(CurveItem* item);
    CurveItem* Item() const { return m_item; }
    // The item is going: the editor lets go of it and hides when it is the edited one.
    void Forget(CodeManagerItem* item);

    void ComputeRotarySpans();
    void FillPointList();
    // The points of the list in the item's layout: x, y, z and the rotary values rebuilt from t.
    QVector<QVector<double>> CollectPoints() const;
    void RenumberPoints();

    // ToolObserver: the editor keeps no tools and never keeps one from being removed.
    void UpdateToolList(QList<ToolData*> /*tools*/) override {}
    bool IsToolChanged(ToolData* /*tool*/) override { return true; }

    QComboBox* PointList() const { return m_points; }
    // "X", "Y", "Z", "t"
    QLineEdit* Field(const QString& key) const { return m_fields.value(key); }
    QPushButton* Button(const QString& key) const { return m_buttons.value(key); }
    QLineEdit* TimeEdit() const { return m_time; }

    double Axis4Start = 0, Axis5Start = 0;
    double Axis4End = 0, Axis5End = 0;
    double Axis4Span = 0, Axis5Span = 0;
    double SpanTolerance = 0.001;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CurveEditor();
    QString text(const char* key) const;
    void pointChosen(int index);
    void fieldsFinished();
    void showEntry(int index);
    void insertMidpoint(bool forward);
    void removePoint();
    void hideEnds();
    void giveBack();
    void showTime();

    CurveItem* m_item = nullptr;
    QComboBox* m_points = nullptr;
    QMap<QString, QLineEdit*> m_fields;
    QMap<QString, QPushButton*> m_buttons;
    QLineEdit* m_time = nullptr;
};

} // namespace VESK
