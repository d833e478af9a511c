#pragma once
#include "TravelLimits.h"

#include <QChar>
#include <QMap>
#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// The header row of the travel-limit window: axis name, lower and upper end of the range found.
class AxisTitle : public QWidget
{
public:
    explicit AxisTitle(QWidget* parent = nullptr);
};

// One axis row of the travel-limit window: its letter and the smallest and largest value the
// program asks of it, each red where it passes the axis's limit and green where it does not.
// Owned by its Qt parent.
class AxisWidget : public QWidget
{
public:
    AxisWidget(const AxisLimit& limit, QWidget* parent = nullptr);

    QLabel* letterLabel = nullptr;
    QLabel* minimumLabel = nullptr;
    QLabel* maximumLabel = nullptr;
};

// The travel-limit check of one program on one kinematic chain, with its small window listing
// the range found per axis. The check runs in the constructor; the
// window is not shown by it. Callers that want only the verdict use CheckTravelLimits
// (TravelLimits.h), which builds no widget; callers that show the window give it their widget
// as Qt parent, which owns it (it is a separate top-level window that stays on top).
class overStrock : public QWidget
{
public:
    overStrock(const QString& kinematicChain, const QString& programText,
               QWidget* parent = nullptr);

    // Rebuilds the axis records (ascending axis id) for the axes of the map.
    void initialAxisLimits(QMap<int, QChar> axisMap);

    // Reads the whole program against the records and shows one row per record.
    void CheckProgram(const QString& programText);

    // The axis rows below the header, in the order of limits.
    QVector<AxisWidget*> Rows() const;

    // Says, in place of the header and the rows, that there is no program to check: an item whose
    // program could not be converted has none, and a range of 0 to 0 would pass for one within
    // every limit.
    void ShowNoProgram();
    // The text said by ShowNoProgram; null until then.
    QLabel* NoProgramLabel() const { return m_noProgram; }

    bool overLimited = false;
    QMap<int, QChar> axisMap;
    QVector<AxisLimit> limits;
    QVBoxLayout* rowLayout = nullptr;
    AxisTitle* titleRow = nullptr;

private:
    void clearRows();

    QLabel* m_noProgram = nullptr;
};
