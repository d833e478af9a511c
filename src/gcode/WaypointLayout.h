#pragma once
#include "WaypointList.h"

#include <QChar>
#include <QString>
#include <QVector>

#include <cstddef>
#include <vector>

class ConfigReader;

// The column layout of the waypoint rows of one kinematic chain, decided in this one place for
// every reader and writer of rows (parsing, transforms, lead-in and lead-out, text output,
// resampling):
//   one column per axis of GetAxisMap(chain) without the id-6 axes, in ascending id order;
//   then the auxiliary axis, when the item's top item has one;
//   then the feed (units per minute), in the converter's rows only.
// An axis's column is its position in that map, not its id: a chain X Y Z A (A being the fifth
// axis, no fourth) has A in column 3, and a chain without axes 4 and 5 has no rotary columns at
// all, so nothing may assume that column 3 or 4 is a rotary axis.
class WaypointLayout
{
public:
    struct Axis
    {
        int id;       // 1 to 5
        QChar letter; // the axis name as written in the chain
    };

    WaypointLayout() = default;

    // The layout for chain. auxiliaryLetter: the letter of the auxiliary column, or a null QChar
    // for none (see AuxiliaryLetter). withFeed adds the feed column.
    static WaypointLayout ForChain(const ConfigReader& config, const QString& chain,
                                   QChar auxiliaryLetter, bool withFeed);

    // The letter the auxiliary column is written under: the chain's id-6 axis when it has one,
    // else the first character of the auxiliary axis's name; null for an empty name.
    static QChar AuxiliaryLetter(const ConfigReader& config, const QString& chain,
                                 const QString& auxiliaryName);

    // The column of the axis with that id, or -1 when the chain has none.
    int Column(int id) const { return id >= 1 && id <= 5 ? m_columnOfId[id] : -1; }
    bool Has(int id) const { return Column(id) >= 0; }
    // Both rotary axes: what the user transform's offset, the mirror and the unwrap need.
    bool HasRotaryPair() const { return Has(4) && Has(5); }

    const QVector<Axis>& Axes() const { return m_axes; }
    int AxisCount() const { return m_axes.size(); }
    int AuxiliaryColumn() const { return m_auxiliaryColumn; }
    QChar AuxiliaryAxisLetter() const { return m_auxiliaryLetter; }
    int FeedColumn() const { return m_feedColumn; }
    int Width() const { return m_width; }

    // The letters of the columns a resampled or written row has: every axis, then the auxiliary
    // axis (never the feed).
    QVector<QChar> ColumnLetters() const;

private:
    QVector<Axis> m_axes;
    int m_columnOfId[6] = {-1, -1, -1, -1, -1, -1};
    int m_auxiliaryColumn = -1;
    QChar m_auxiliaryLetter;
    int m_feedColumn = -1;
    int m_width = 0;
};

// Rows of one width kept in one block of memory: the converter's working list. A program of a
// million lines makes millions of rows, and one allocation per row would cost more than reading
// them.
class WaypointTable
{
public:
    explicit WaypointTable(int width = 0) : m_width(width) {}

    int Width() const { return m_width; }
    std::size_t Rows() const { return m_width > 0 ? m_values.size() / std::size_t(m_width) : 0; }
    bool Empty() const { return m_values.empty(); }
    void Clear() { m_values.clear(); }
    void Reserve(std::size_t rows) { m_values.reserve(rows * std::size_t(m_width)); }

    double* Row(std::size_t i) { return m_values.data() + i * std::size_t(m_width); }
    const double* Row(std::size_t i) const { return m_values.data() + i * std::size_t(m_width); }
    const double* Last() const { return Row(Rows() - 1); }

    void Append(const double* row) { m_values.insert(m_values.end(), row, row + m_width); }
    // Removes the first or last count rows.
    void RemoveFront(std::size_t count);
    void RemoveBack(std::size_t count);
    // Drops every row equal (every value exactly) to the row before it.
    void RemoveConsecutiveDuplicates();

    WaypointList ToList() const;

private:
    int m_width;
    std::vector<double> m_values;
};
