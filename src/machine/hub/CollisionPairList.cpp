/*
 * Sorts the entry keys into two sides and expands key pairs into object pairs: with tool keys A
 * and B and other keys C and D, the order is A-C, A-D, B-C, B-D, then A-B.
 */
#include "CollisionPairList.h"

#include <QStringList>

void CollisionPairList::Build(const CollisionEntries& entries, const QSet<QString>& toolSide)
{
    m_pairs.clear();
    QStringList toolKeys;
    QStringList otherKeys;
    // QMap iterates in ascending key order, so both key lists come out sorted and the pair order
    // is repeatable.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        (toolSide.contains(it.key()) ? toolKeys : otherKeys).append(it.key());

    for (const QString& tool : toolKeys)
        for (const QString& other : otherKeys)
            appendPairs(entries[tool], entries[other]);
    // Two heads can meet each other: every two tool-side chains are tested, not only the first
    // and the last.
    for (int i = 0; i < toolKeys.size(); ++i)
        for (int j = i + 1; j < toolKeys.size(); ++j)
            appendPairs(entries[toolKeys[i]], entries[toolKeys[j]]);
}

void CollisionPairList::appendPairs(const QVector<fcl::CollisionObjectf*>& first,
                                    const QVector<fcl::CollisionObjectf*>& second)
{
    for (fcl::CollisionObjectf* a : first) {
        if (!a)
            continue;
        for (fcl::CollisionObjectf* b : second)
            if (b)
                m_pairs.push_back({a, b});
    }
}
