#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

struct nonNumericalAxisStruct;
struct numericalAxisStruct;

// The parent-child links that building the machine will make between its axes, worked out from
// the description alone: one link per pair of neighbouring names of a chain segment, and one per
// machine part whose parent names an axis. Names resolve as the build finds its nodes: the first
// numerical axis of that name, else the first named machine part. A machine part links as
// itself, so that two parts of one name stay two nodes.
//
// The configuration reader asks it whether the links loop (an axis that would carry itself: the
// scene graph would then hold a cycle, which no traversal survives) and which chain names name no
// axis. A plain value; nothing is kept of the records it was made from.
class KinematicLinks
{
public:
    KinematicLinks(const QStringList& chains,
                   const std::vector<const numericalAxisStruct*>& numericalAxes,
                   const std::vector<const nonNumericalAxisStruct*>& parts);

    // A name of a chain segment that names no axis.
    struct UnknownName
    {
        QString segment;
        QString name;
    };
    // Every such name, in chain order; empty names (two arrows in a row) and empty segments are
    // left out, as the chain build passes over them.
    QVector<UnknownName> UnknownNames() const;

    // A loop of links, if there is one: the names around it, the first one repeated at the end
    // ("A->A", "Y->Z->Y"); the chain texts (or "parent" texts of machine parts) that made its
    // links go to sources. Empty when the links form a forest.
    QStringList FindLoop(QStringList* sources = nullptr) const;

private:
    struct Link
    {
        int parent;
        int child;
        QString source;
    };

    int resolve(const QString& name) const;
    void addChainLinks(const QString& chain);

    QStringList m_names;               // node index -> name
    QHash<QString, int> m_firstOfName; // name -> its first node
    int m_numericalCount = 0;          // the first nodes are the numerical axes
    QVector<Link> m_links;
    QVector<UnknownName> m_unknown;
};
