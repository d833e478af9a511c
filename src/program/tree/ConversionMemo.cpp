#include "ConversionMemo.h"

#include "IsoItem.h"
#include "TextEnds.h"

#include <QHash>
#include <QSet>

#include <utility>

bool ConversionInputs::operator==(const ConversionInputs& other) const
{
    // The program last: the only long text, and the same buffer whenever the item kept it.
    return chain == other.chain && coordinateSystem == other.coordinateSystem &&
           translation == other.translation && offset == other.offset &&
           userVector == other.userVector && mirrorAngle == other.mirrorAngle &&
           axisShift == other.axisShift && referenceAngle == other.referenceAngle &&
           tool == other.tool && auxiliary == other.auxiliary && placeFile == other.placeFile &&
           placeFirstLine == other.placeFirstLine &&
           (source.constData() == other.source.constData() ? source.size() == other.source.size()
                                                           : source == other.source);
}

namespace ConversionMemo {

namespace {

// A hash of the inputs, their program's length and ends included: the parts of a pallet job have
// programs of the same length by the thousand, in the same chain and coordinate system, and an
// entry found by the short parts alone was compared with all of them.
uint hashOf(const ConversionInputs& inputs)
{
    return qHash(inputs.chain) ^ qHash(inputs.coordinateSystem) ^ HashOfEnds(inputs.source) ^
           qHash(inputs.referenceAngle) ^ qHash(inputs.mirrorAngle);
}

class Memo : public LongWork::Listener
{
public:
    Memo() { LongWork::AddListener(this); }

    void ActionStarted() override
    {
        m_kept.clear();
        for (VESK::IsoItem* item : qAsConst(m_items)) {
            const ConversionInputs* inputs = item->MadeFrom();
            if (inputs)
                m_kept.insert(hashOf(*inputs), {*inputs, item->MadeCode()});
        }
    }
    void ActionEnded(bool) override { m_kept.clear(); }

    QSet<VESK::IsoItem*> m_items;
    QMultiHash<uint, std::pair<ConversionInputs, ConvertedCode>> m_kept;
};

std::vector<QString>* g_keptPrograms = nullptr;

Memo& memo()
{
    // Lives until the process ends: the actions hold it as a listener.
    static Memo* instance = new Memo;
    return *instance;
}

} // namespace

void ItemMade(VESK::IsoItem* item)
{
    memo().m_items.insert(item);
}

void ItemGone(VESK::IsoItem* item)
{
    memo().m_items.remove(item);
}

const ConvertedCode* Find(const ConversionInputs& inputs)
{
    const Memo& m = memo();
    if (m.m_kept.isEmpty())
        return nullptr;
    const uint hash = hashOf(inputs);
    for (auto it = m.m_kept.constFind(hash); it != m.m_kept.cend() && it.key() == hash; ++it)
        if (it.value().first == inputs)
            return &it.value().second;
    return nullptr;
}

} // namespace ConversionMemo

namespace ConversionMemo {

KeptPrograms::KeptPrograms()
{
    g_keptPrograms = new std::vector<QString>;
}

KeptPrograms::~KeptPrograms()
{
    delete g_keptPrograms;
    g_keptPrograms = nullptr;
}

bool KeptPrograms::Active()
{
    return g_keptPrograms != nullptr;
}

int KeptPrograms::Keep(const QString& program)
{
    g_keptPrograms->push_back(program);
    return int(g_keptPrograms->size()) - 1;
}

QString KeptPrograms::Kept(int number)
{
    if (!g_keptPrograms || number < 0 || std::size_t(number) >= g_keptPrograms->size())
        return QString();
    return (*g_keptPrograms)[std::size_t(number)];
}

} // namespace ConversionMemo
