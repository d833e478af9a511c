/*
 * Assigns each axis of a chain a column in the waypoint rows and edits tables of such rows in
 * place. ForChain hands out columns in one pass, so a column number is the width reached so far.
 * The table functions treat one flat vector as consecutive rows of m_width values and remove whole
 * rows only, which keeps every later row aligned.
 */
#include "WaypointLayout.h"

#include "readConfig.h"

#include <algorithm>

namespace {

constexpr int kOtherAxisId = 6;

} // namespace

WaypointLayout WaypointLayout::ForChain(const ConfigReader& config, const QString& chain,
                                        QChar auxiliaryLetter, bool withFeed)
{
    WaypointLayout layout;
    const QMap<int, QChar> axes = config.GetAxisMap(chain, false);
    for (auto it = axes.cbegin(); it != axes.cend(); ++it) {
        // m_columnOfId has slots 0 to 5 and Column reads only 1 to 5, so another id must not reach
        // the write below.
        if (it.key() < 1 || it.key() > 5)
            continue;
        // The size before the append is the new column: ids 1, 2, 3, 5 get columns 0, 1, 2, 3, and
        // slot 4 stays -1.
        layout.m_columnOfId[it.key()] = layout.m_axes.size();
        layout.m_axes.append({it.key(), it.value()});
    }
    layout.m_width = layout.m_axes.size();
    if (!auxiliaryLetter.isNull()) {
        layout.m_auxiliaryLetter = auxiliaryLetter;
        // With four axes the auxiliary value takes column 4, the feed column 5, and the width ends
        // at 6.
        layout.m_auxiliaryColumn = layout.m_width++;
    }
    if (withFeed)
        layout.m_feedColumn = layout.m_width++;
    return layout;
}

QChar WaypointLayout::AuxiliaryLetter(const ConfigReader& config, const QString& chain,
                                      const QString& auxiliaryName)
{
    const QMap<int, QChar> axes = config.GetAxisMap(chain, true);
    if (axes.contains(kOtherAxisId))
        return axes.value(kOtherAxisId);
    return auxiliaryName.isEmpty() ? QChar() : auxiliaryName.at(0);
}

QVector<QChar> WaypointLayout::ColumnLetters() const
{
    QVector<QChar> letters;
    for (const Axis& axis : m_axes)
        letters.append(axis.letter);
    if (m_auxiliaryColumn >= 0)
        letters.append(m_auxiliaryLetter);
    return letters;
}

void WaypointTable::RemoveFront(std::size_t count)
{
    count = std::min(count, Rows());
    m_values.erase(m_values.begin(), m_values.begin() + std::ptrdiff_t(count * size_t(m_width)));
}

void WaypointTable::RemoveBack(std::size_t count)
{
    // Without this limit the unsigned subtraction below would wrap round to a huge size.
    count = std::min(count, Rows());
    m_values.resize(m_values.size() - count * std::size_t(m_width));
}

void WaypointTable::RemoveConsecutiveDuplicates()
{
    const std::size_t rows = Rows();
    if (rows < 2)
        return;
    const std::size_t width = std::size_t(m_width);
    std::size_t kept = 1;
    for (std::size_t i = 1; i < rows; ++i) {
        const double* row = Row(i);
        // Comparing with the last kept row suffices, since the rows dropped after it equal it: A A
        // B B A becomes A B A.
        const double* previous = Row(kept - 1);
        if (std::equal(row, row + width, previous))
            continue;
        if (kept != i)
            std::copy(row, row + width, Row(kept));
        ++kept;
    }
    m_values.resize(kept * width);
}

WaypointList WaypointTable::ToList() const
{
    WaypointList list;
    list.reserve(Rows());
    for (std::size_t i = 0; i < Rows(); ++i)
        list.emplace_back(Row(i), Row(i) + m_width);
    return list;
}
