/*
 * Edits the through points of one curve item in a combo box that is itself the working copy: each
 * entry carries x, y, z and a share t as a QVector4D. SetItem takes the item, derives the rotary
 * spans from its points and fills the list; the four fields show and change the chosen entry;
 * CollectPoints turns the entries back into points, and giveBack hands them to the item. The spans
 * must be computed before the list is filled or collected, because t has a meaning only against
 * them. Code that rebuilds the list blocks its signals and then refreshes the fields itself.
 */
#include "CurveEditor.h"

#include "CurveItem.h"
#include "ItemSceneLinks.h"
#include "LanguageReader.h"
#include "PlacedItemEditor.h"
#include "Prompts.h"
#include "UserTopItem.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace VESK {

namespace {

// Returned by reference so that getInstance can store the new window in it and ResetForTesting can
// clear it.
CurveEditor*& instance()
{
    static CurveEditor* editor = nullptr;
    return editor;
}

// A point may hold fewer than five values, for instance x, y and z alone; a missing place reads as
// 0.
double valueAt(const QVector<double>& point, int place)
{
    return place < point.size() ? point[place] : 0.0;
}

QVector4D entryData(const QComboBox* list, int index)
{
    return list->itemData(index).value<QVector4D>();
}

} // namespace

CurveEditor* CurveEditor::getInstance()
{
    if (!instance())
        instance() = new CurveEditor;
    return instance();
}

// Creates nothing, unlike getInstance: the result is null until the window has been asked for
// once.
CurveEditor* CurveEditor::existingInstance()
{
    return instance();
}

void CurveEditor::ResetForTesting()
{
    // The destructor does not reset the static pointer, so it is cleared by hand; otherwise
    // getInstance would return the deleted window.
    delete instance();
    instance() = nullptr;
}

QString CurveEditor::text(const char* key) const
{
    return Tr(QStringLiteral("CurveEditor"), QLatin1String(key));
}

CurveEditor::CurveEditor() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("CurveEditor"));
    setWindowIcon(QIcon(QStringLiteral(":/Icon/pathCurve.png")));
    setWindowTitle(text("Title"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    auto* box = new QGroupBox(text("Title"));
    auto* inner = new QHBoxLayout(box);
    auto* form = new QFormLayout;
    // Each pair is the key in m_fields and the label on screen. showEntry and fieldsFinished use
    // the same four keys and do not check for a missing field.
    const QList<QPair<QString, QString>> rows{
        {"X", "X"}, {"Y", "Y"}, {"Z", "Z"}, {"t", "t(0.0 ~ 1.0)"}};
    for (const auto& row : rows) {
        auto* edit = new QLineEdit(QStringLiteral("0.0"));
        m_fields.insert(row.first, edit);
        form->addRow(row.second, edit);
        // editingFinished comes on Return or when the field loses focus, not at each keystroke, so
        // a half-typed number does not reach the item.
        connect(edit, &QLineEdit::editingFinished, this, [this] { fieldsFinished(); });
    }
    inner->addLayout(form);
    auto* column = new QVBoxLayout;
    m_points = new QComboBox;
    column->addWidget(m_points);
    // The key is text key, object name and map key in one. The connects below look the buttons up
    // by the same spelling, and value() gives null for a key it does not know.
    const auto button = [this](const char* key) {
        auto* made = new QPushButton(text(key));
        made->setObjectName(QLatin1String(key));
        made->setAutoDefault(false);
        m_buttons.insert(QLatin1String(key), made);
        return made;
    };
    for (const char* key : {"InsertFrowardButton", "InsertBackwardButton", "RemoveButton"})
        column->addWidget(button(key));
    m_time = new QLineEdit;
    m_time->setReadOnly(true);
    column->addWidget(m_time);
    inner->addLayout(column);

    auto* right = new QVBoxLayout;
    for (const char* key :
         {"AnimationButton", "AcceptButton", "ApplyButton", "RejectButton", "LimitedCheckButton"})
        right->addWidget(button(key));
    right->addStretch();
    auto* window = new QHBoxLayout(this);
    window->addWidget(box);
    window->addLayout(right);

    connect(m_points, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { pointChosen(index); });
    connect(m_buttons.value("InsertFrowardButton"), &QPushButton::clicked, this,
            [this] { insertMidpoint(true); });
    connect(m_buttons.value("InsertBackwardButton"), &QPushButton::clicked, this,
            [this] { insertMidpoint(false); });
    connect(m_buttons.value("RemoveButton"), &QPushButton::clicked, this,
            [this] { removePoint(); });
    connect(m_buttons.value("AnimationButton"), &QPushButton::clicked, this, [this] {
        if (m_item)
            m_item->PlayAnimation(this);
    });
    connect(m_buttons.value("AcceptButton"), &QPushButton::clicked, this, [this] {
        giveBack();
        close();
    });
    connect(m_buttons.value("ApplyButton"), &QPushButton::clicked, this, [this] {
        giveBack();
        // Read after giveBack, so the field shows the item's time once it has taken the points.
        showTime();
    });
    // Closes without giveBack: insertions and removals not yet handed over stay out of the item,
    // while field edits have already gone to it through fieldsFinished.
    connect(m_buttons.value("RejectButton"), &QPushButton::clicked, this, [this] { close(); });
    connect(m_buttons.value("LimitedCheckButton"), &QPushButton::clicked, this, [this] {
        if (m_item)
            ItemSceneLinks::ShowTravelLimits(*m_item, this);
    });
}

// ---- the item ---------------------------------------------------------------------------------

void CurveEditor::SetItem(CurveItem* item)
{
    // Null just lets go of the item: list and fields keep their content, and giveBack does nothing
    // until another item is set.
    m_item = item;
    if (!item)
        return;
    item->ClearPointDragger();
    ComputeRotarySpans();
    FillPointList();
    showTime();
}

void CurveEditor::Forget(CodeManagerItem* item)
{
    if (!item || item != m_item)
        return;
    m_item = nullptr;
    {
        const QSignalBlocker blocker(m_points);
        m_points->clear();
    }
    // Hiding sends no close event, so closeEvent, which closes the player, does not run here.
    hide();
}

void CurveEditor::showTime()
{
    if (m_item)
        m_time->setText(QString::number(m_item->Time, 'f', 3));
}

// Places 3 and 4 of a point are its rotary values. Spans keep their sign: from 90 to 30 the span
// is -60, so t = 0.25 leads back to 75. Without points all six values become 0.
void CurveEditor::ComputeRotarySpans()
{
    const QVector<QVector<double>> points =
        m_item ? m_item->throughPoints : QVector<QVector<double>>();
    const QVector<double> first = points.value(0);
    const QVector<double> last = points.isEmpty() ? QVector<double>() : points.last();
    Axis4Start = valueAt(first, 3);
    Axis4End = valueAt(last, 3);
    Axis5Start = valueAt(first, 4);
    Axis5End = valueAt(last, 4);
    Axis4Span = Axis4End - Axis4Start;
    Axis5Span = Axis5End - Axis5Start;
}

void CurveEditor::FillPointList()
{
    const QSignalBlocker blocker(m_points);
    m_points->clear();
    const QVector<QVector<double>> points =
        m_item ? m_item->throughPoints : QVector<QVector<double>>();
    for (int i = 0; i < points.size(); ++i) {
        const QVector<double>& p = points[i];
        // The share of the span still to go until the end. With axis 4 running from 10 to 50, a
        // point at 20 gives |20 - 50| / 40 = 0.75. A span below the tolerance counts as no
        // movement, which also avoids dividing by zero.
        const double r4 = std::fabs(Axis4Span) < SpanTolerance
                              ? 0.0
                              : std::fabs(valueAt(p, 3) - Axis4End) / std::fabs(Axis4Span);
        const double r5 = std::fabs(Axis5Span) < SpanTolerance
                              ? 0.0
                              : std::fabs(valueAt(p, 4) - Axis5End) / std::fabs(Axis5Span);
        // One t serves both axes, and the axis further from its end decides it: shares of 0.75 and
        // 0.5 give t = 0.25. If neither axis moves, t is 1.
        const double t = 1 - std::max(r4, r5);
        m_points->addItem(QString::number(i), QVector4D(float(valueAt(p, 0)), float(valueAt(p, 1)),
                                                        float(valueAt(p, 2)), float(t)));
    }
    // Entry 1 is the first inner point. The signals are blocked, so pointChosen does not run and
    // the fields are filled by the showEntry call below.
    if (m_points->count() > 1)
        m_points->setCurrentIndex(1);
    hideEnds();
    showEntry(m_points->currentIndex());
}

// Hides the ends in the drop-down view but keeps them in the list, since CollectPoints must return
// them too. Needed after each rebuild, because the rows are new.
void CurveEditor::hideEnds()
{
    auto* view = qobject_cast<QListView*>(m_points->view());
    if (!view || m_points->count() == 0)
        return;
    for (int row = 0; row < m_points->count(); ++row)
        view->setRowHidden(row, row == 0 || row == m_points->count() - 1);
}

// Reverses the share made in FillPointList: t = 0.25 with a start of 10 and a span of 40 gives
// 0.25 * 40 + 10 = 20.
QVector<QVector<double>> CurveEditor::CollectPoints() const
{
    QVector<QVector<double>> points;
    for (int i = 0; i < m_points->count(); ++i) {
        const QVector4D data = entryData(m_points, i);
        points.append({double(data.x()), double(data.y()), double(data.z()),
                       double(data.w()) * Axis4Span + Axis4Start,
                       double(data.w()) * Axis5Span + Axis5Start});
    }
    return points;
}

void CurveEditor::RenumberPoints()
{
    // Must be read before the list is cleared, which loses the selection.
    const int current = m_points->currentIndex();
    const QSignalBlocker blocker(m_points);
    QList<QVector4D> data;
    for (int i = 0; i < m_points->count(); ++i)
        data.append(entryData(m_points, i));
    m_points->clear();
    for (int i = 0; i < data.size(); ++i)
        m_points->addItem(QString::number(i), data.at(i));
    hideEnds();
    const int last = m_points->count() - 1;
    // Moves the selection off the ends. When row 2 of four entries is removed, the selection falls
    // on the new row 2, now the end, and goes to row 1.
    int chosen = current;
    if (current == 0)
        chosen = 1;
    else if (current == last)
        chosen = last - 1;
    // In an empty list current and last are both -1, which makes chosen -2; the bound turns that
    // into -1, no selection.
    m_points->setCurrentIndex(qBound(-1, chosen, last));
    showEntry(m_points->currentIndex());
}

// ---- handlers ---------------------------------------------------------------------------------

void CurveEditor::showEntry(int index)
{
    if (index < 0 || index >= m_points->count())
        return;
    const QVector4D data = entryData(m_points, index);
    const float values[] = {data.x(), data.y(), data.z(), data.w()};
    const char* keys[] = {"X", "Y", "Z", "t"};
    for (int i = 0; i < 4; ++i) {
        QLineEdit* field = m_fields.value(QLatin1String(keys[i]));
        const QSignalBlocker blocker(field);
        field->setText(QString::number(double(values[i]), 'f', 3));
    }
}

void CurveEditor::pointChosen(int index)
{
    const int last = m_points->count() - 1;
    // The ends lie on the neighbouring items: the nearest inner point is chosen instead, when
    // there is one.
    if (index == 0 && last >= 2) {
        // Comes back here through currentIndexChanged with index 1, and that call fills the
        // fields.
        m_points->setCurrentIndex(1);
        return;
    }
    if (index == last && last >= 2 && m_item && m_item->throughPoints.size() > 2) {
        m_points->setCurrentIndex(last - 1);
        return;
    }
    showEntry(index);
}

void CurveEditor::fieldsFinished()
{
    const int index = m_points->currentIndex();
    if (!m_item || index < 0)
        return;
    const float x = m_fields.value("X")->text().toFloat();
    const float y = m_fields.value("Y")->text().toFloat();
    const float z = m_fields.value("Z")->text().toFloat();
    const float t = m_fields.value("t")->text().toFloat();
    // A share outside 0 to 1 would put the rotary values beyond the curve's start or end. The
    // entry is still unchanged, so showEntry restores all four fields from it.
    if (t < 0 || t > 1) {
        Prompts::Warning(this, text("Title"), text("RangeErrorMsg"));
        showEntry(index);
        return;
    }
    m_points->setItemData(index, QVector4D(x, y, z, t));
    giveBack();
}

// Forward means towards the start of the list. The ends count as neighbours, and t is averaged
// like the coordinates: 0.2 and 0.4 give 0.3. The new point stays in the list until the next
// giveBack.
void CurveEditor::insertMidpoint(bool forward)
{
    const int current = m_points->currentIndex();
    const int neighbour = forward ? current - 1 : current + 1;
    if (current < 0 || neighbour < 0 || neighbour >= m_points->count())
        return;
    const QVector4D mean = (entryData(m_points, current) + entryData(m_points, neighbour)) / 2;
    {
        const QSignalBlocker blocker(m_points);
        // Inserting at the current row pushes the selected point down by one, and it stays
        // selected. RenumberPoints then replaces the temporary label with the row number.
        m_points->insertItem(forward ? current : current + 1, QStringLiteral("newPoint"), mean);
    }
    RenumberPoints();
}

void CurveEditor::removePoint()
{
    // Three entries are the two ends and a single inner point, which has to stay.
    if (m_points->count() <= 3) {
        Prompts::Warning(this, text("Title"), text("RemovePointErrorMsg"));
        return;
    }
    {
        const QSignalBlocker blocker(m_points);
        m_points->removeItem(m_points->currentIndex());
    }
    RenumberPoints();
}

void CurveEditor::giveBack()
{
    if (m_item)
        m_item->SetThroughPoints(CollectPoints());
}

// ---- window ----------------------------------------------------------------------------------

void CurveEditor::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
    HandleEditorKey(this, event, m_buttons.value("AcceptButton"));
}

void CurveEditor::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    ItemSceneLinks::ClosePlayer();
}

void CurveEditor::showEvent(QShowEvent* event)
{
    if (m_item)
        m_item->ClearPointDragger();
    QWidget::showEvent(event);
}

} // namespace VESK
