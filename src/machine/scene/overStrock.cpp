/*
 * Compares the axis values a program asks for with the limits of a kinematic chain and lists them
 * in a small window. The constructor reads the axis map, makes the limit records from it, puts the
 * header into the layout and then runs CheckProgram, which needs all of these. Row 0 of the layout
 * stays the header; what follows it is either one row per axis or the message that there is no
 * program, and clearRows removes both kinds.
 */
#include "overStrock.h"

#include "LanguageReader.h"
#include "readConfig.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kTitleGroup = QStringLiteral("AxisTitle");

QLabel* fixedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedSize(100, 25);
    return label;
}

// A label filling its background red (passed) or green (within).
QLabel* rangeLabel(double value, bool passed, QWidget* parent)
{
    // The text shows six significant digits, so 123.45678 reads 123.457. The colour comes from the
    // passed flag, so rounding cannot change it.
    QLabel* label = fixedLabel(QString::number(value, 'g', 6), parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, passed ? Qt::red : Qt::green);
    label->setPalette(palette);
    // A child label leaves its background unpainted by default, so the palette colour would not
    // show without this.
    label->setAutoFillBackground(true);
    return label;
}

} // namespace

AxisTitle::AxisTitle(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    for (const char* key : {"Name", "Lower", "Upper"})
        layout->addWidget(new QLabel(VESK::Tr(kTitleGroup, QString::fromLatin1(key)), this));
}

AxisWidget::AxisWidget(const AxisLimit& limit, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    letterLabel = fixedLabel(QString(limit.letter), this);
    minimumLabel = rangeLabel(limit.minimum, limit.BelowLower(), this);
    maximumLabel = rangeLabel(limit.maximum, limit.AboveUpper(), this);
    layout->addWidget(letterLabel);
    layout->addWidget(minimumLabel);
    layout->addWidget(maximumLabel);
}

overStrock::overStrock(const QString& kinematicChain, const QString& programText, QWidget* parent)
    : QWidget(parent)
{
    setWindowTitle(VESK::Tr(kTitleGroup, QStringLiteral("Title")));
    setWindowIcon(QIcon(QStringLiteral(":/Icon/limited.png")));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    // The chain's auxiliary axis (id 6) too, as the items' verdict has it.
    axisMap = ConfigReader::getInstance()->GetAxisMap(kinematicChain, true);
    initialAxisLimits(axisMap);
    rowLayout = new QVBoxLayout(this);
    titleRow = new AxisTitle(this);
    rowLayout->addWidget(titleRow);
    CheckProgram(programText);
}

void overStrock::initialAxisLimits(QMap<int, QChar> map)
{
    limits = AxisLimitsOf(*ConfigReader::getInstance(), map);
}

void overStrock::CheckProgram(const QString& programText)
{
    // The whole range of every axis: a range cut at the first value over a limit would show an
    // axis that goes further, or passes its other limit later, as within.
    limits = TravelRanges(limits, {programText});
    // The old value is or-ed in, so the flag stays true through later calls once a limit has been
    // passed.
    overLimited = !OverLimits(limits).isEmpty() || overLimited;
    clearRows();
    for (const AxisLimit& limit : limits)
        rowLayout->addWidget(new AxisWidget(limit, this));
}

QVector<AxisWidget*> overStrock::Rows() const
{
    QVector<AxisWidget*> rows;
    // The layout also holds the header and perhaps the message label; the cast skips both, and the
    // remaining rows keep the order in which they were added.
    for (int i = 0; i < rowLayout->count(); ++i)
        if (auto* row = dynamic_cast<AxisWidget*>(rowLayout->itemAt(i)->widget()))
            rows.append(row);
    return rows;
}

void overStrock::ShowNoProgram()
{
    // Must come before hiding the header, because clearRows shows it again. It also removes an
    // earlier message, so repeated calls leave just one.
    clearRows();
    titleRow->hide();
    m_noProgram = new QLabel(VESK::Tr(kTitleGroup, QStringLiteral("NoProgramMsg")), this);
    m_noProgram->setWordWrap(true);
    m_noProgram->setMinimumWidth(320);
    rowLayout->addWidget(m_noProgram);
}

void overStrock::clearRows()
{
    // Taking index 1 moves the later items up, so the loop ends with only the header left. takeAt
    // hands over the item, which does not own its widget: both are deleted, the widget first
    // because it is reached through the item.
    while (rowLayout->count() > 1) {
        QLayoutItem* item = rowLayout->takeAt(1);
        delete item->widget();
        delete item;
    }
    // The message label may be among the widgets just deleted, so the pointer must not outlive it.
    m_noProgram = nullptr;
    titleRow->show();
}
