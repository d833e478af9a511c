/*
 * Builds a directed graph of axis names once, in the constructor, and then answers questions about
 * it without changing it. The nodes are numbered and the name map is filled before chains and part
 * parents become links, because both look names up through resolve. Links hold node indices, which
 * FindLoop turns back into names for its answer.
 */
#include "KinematicLinks.h"

#include "MachineRecords.h"

#include <utility>

KinematicLinks::KinematicLinks(const QStringList& chains,
                               const std::vector<const numericalAxisStruct*>& numericalAxes,
                               const std::vector<const nonNumericalAxisStruct*>& parts)
{
    for (const numericalAxisStruct* axis : numericalAxes)
        m_names << axis->name;
    // Taken before the parts are added: with 3 numerical axes, the part at position 1 of
    // namedParts is node 3 + 1 = 4.
    m_numericalCount = m_names.size();
    QVector<const nonNumericalAxisStruct*> namedParts;
    for (const nonNumericalAxisStruct* part : parts) {
        // The build keeps no unnamed part.
        if (part->name.isEmpty())
            continue;
        m_names << part->name;
        namedParts << part;
    }
    // Runs backwards because insert replaces an earlier entry: with X at nodes 0 and 4, node 0 is
    // written last and stays.
    for (int i = m_names.size() - 1; i >= 0; --i)
        m_firstOfName.insert(m_names[i], i);
    for (const QString& chain : chains)
        addChainLinks(chain);
    for (int i = 0; i < namedParts.size(); ++i) {
        const QString& parent = namedParts[i]->parent;
        const int from = resolve(parent);
        if (from >= 0)
            m_links.append(
                {from, m_numericalCount + i,
                 namedParts[i]->name + QStringLiteral(" (parent ") + parent + QLatin1Char(')')});
    }
}

int KinematicLinks::resolve(const QString& name) const
{
    // An unnamed numerical axis still has a node, so the map can hold an empty key; without this
    // test an empty parent would link to it.
    if (name.isEmpty())
        return -1;
    return m_firstOfName.value(name, -1);
}

void KinematicLinks::addChainLinks(const QString& chain)
{
    // Split exactly as the chain build splits: blanks belong to the names.
    for (const QString& segment : chain.trimmed().split(QLatin1Char(';'), Qt::KeepEmptyParts)) {
        if (segment.isEmpty())
            continue;
        const QStringList names = segment.split(QStringLiteral("->"), Qt::KeepEmptyParts);
        for (const QString& name : names)
            if (!name.isEmpty() && resolve(name) < 0)
                m_unknown.append({segment, name});
        // A pair links only when both ends resolve, and nothing bridges a gap: A->Q->B with Q
        // unknown leaves A and B unlinked.
        for (int i = 0; i + 1 < names.size(); ++i) {
            const int parent = resolve(names.at(i));
            const int child = resolve(names.at(i + 1));
            if (parent >= 0 && child >= 0)
                m_links.append({parent, child, chain});
        }
    }
}

QVector<KinematicLinks::UnknownName> KinematicLinks::UnknownNames() const
{
    return m_unknown;
}

QStringList KinematicLinks::FindLoop(QStringList* sources) const
{
    const int count = m_names.size();
    QVector<QVector<int>> outgoing(count); // node -> indices into m_links
    for (int i = 0; i < m_links.size(); ++i)
        outgoing[m_links[i].parent].append(i);

    // Depth first without recursion (a crafted description may chain many thousand names):
    // 0 not seen, 1 on the current path, 2 done.
    QVector<int> state(count, 0);
    for (int start = 0; start < count; ++start) {
        if (state[start] != 0)
            continue;
        QVector<std::pair<int, int>> stack{{start, 0}}; // node, next outgoing link
        QVector<int> pathLinks;                         // the link that entered each deeper node
        state[start] = 1;
        while (!stack.isEmpty()) {
            // These refer into the stack, so neither may be used after the append or removeLast
            // below.
            auto& [node, next] = stack.last();
            if (next == outgoing[node].size()) {
                state[node] = 2;
                stack.removeLast();
                if (!pathLinks.isEmpty())
                    pathLinks.removeLast();
                continue;
            }
            const int linkIndex = outgoing[node][next++];
            const int child = m_links[linkIndex].child;
            if (state[child] == 0) {
                state[child] = 1;
                pathLinks.append(linkIndex);
                stack.append({child, 0});
                continue;
            }
            // A done node was explored without finding a loop; meeting it again, as D in A->B->D
            // and A->C->D, is only a second way to it.
            if (state[child] != 1)
                continue;
            // A link back to a node on the path closes a loop: from child down to node and back.
            QVector<int> loop{linkIndex};
            // Goes back up the path until a link starts at child: for X->Y->Z->Y it takes Z->Y,
            // prepends Y->Z and leaves out X->Y. A self link stops at once.
            for (int k = pathLinks.size() - 1; k >= 0 && m_links[loop.first()].parent != child; --k)
                loop.prepend(pathLinks[k]);
            QStringList names{m_names[child]};
            for (int index : loop)
                names << m_names[m_links[index].child];
            if (sources) {
                sources->clear();
                for (int index : loop)
                    if (!sources->contains(m_links[index].source))
                        sources->append(m_links[index].source);
            }
            return names;
        }
    }
    return {};
}
