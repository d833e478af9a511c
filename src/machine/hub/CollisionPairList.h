#pragma once
#include <fcl/narrowphase/collision_object.h>

#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

#include <vector>

// The machine's collision entries: a node name and the collision objects of that node's subtree.
using CollisionEntries = QMap<QString, QVector<fcl::CollisionObjectf*>>;

// Every pair of collision objects the machine check tests, in the order it tests them: each
// tool-side entry (a chain that carries a spindle) against each other entry, both in key order,
// object by object; then every two tool-side entries against each other, in key order. Entries
// of the other side are never tested against each other, and no entry against itself. Null
// objects are left out.
//
// The list is made once whenever the entries change, so that the check of an NC line only walks
// it. It borrows the objects (their nodes own them) and must be rebuilt when an entry changes.
class CollisionPairList
{
public:
    struct Pair
    {
        fcl::CollisionObjectf* a;
        fcl::CollisionObjectf* b;
    };

    void Build(const CollisionEntries& entries, const QSet<QString>& toolSide);
    const std::vector<Pair>& Pairs() const { return m_pairs; }

    // The first pair, in order, whose world bounding boxes overlap and which collide answers
    // true for; null when there is none. Boxes that do not meet cannot hold touching bodies, so
    // skipping those pairs changes no answer.
    template <typename Collide>
    const Pair* FirstContact(Collide&& collide) const
    {
        for (const Pair& pair : m_pairs) {
            if (!pair.a->getAABB().overlap(pair.b->getAABB()))
                continue;
            if (collide(pair.a, pair.b))
                return &pair;
        }
        return nullptr;
    }

private:
    void appendPairs(const QVector<fcl::CollisionObjectf*>& first,
                     const QVector<fcl::CollisionObjectf*>& second);

    std::vector<Pair> m_pairs;
};
