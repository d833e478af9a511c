#pragma once
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <memory>

class AuxiliaryAxis;

// The header and tail of one kinematic chain in a top item: the motion line before the chain's
// first item and after its last, and the first and last lines of its first and last checked
// items. A plain record.
class HeaderTail
{
public:
    // An empty chain changes nothing (false); otherwise the chain and, in all four lines, the
    // chain's home line.
    bool SetChain(const QString& chain);

    // "chain", "header", "tail", "itemHeader", "itemTail".
    QJsonObject ToJsonObject() const;
    // Reads the four lines; a missing one is empty. The chain is not read here.
    void Set(const QJsonObject& object);

    QString chain;
    QString header;
    QString tail;
    QString itemHeader;
    QString itemTail;
};

namespace VESK {

// The header and tail records of one top item, at most one per chain, in order of addition.
// Owned by its top item; it owns its records and shares the top item's auxiliary axis.
class HeaderTailManager
{
public:
    explicit HeaderTailManager(std::shared_ptr<AuxiliaryAxis> auxiliaryAxis = nullptr);

    // Appends a record for the chain; false when the chain is empty or has one already.
    bool AddChain(const QString& chain);
    // The first record of the chain, or null.
    HeaderTail* Find(const QString& chain) const;
    void Clear();

    // One member per record, keyed by its chain.
    QJsonObject ToJsonObject() const;
    // Replaces every record by those of the object, in its key order (an empty key gives a
    // record with an empty chain).
    void Set(const QJsonObject& object);

    const QVector<std::shared_ptr<HeaderTail>>& Records() const { return m_records; }
    std::shared_ptr<AuxiliaryAxis> GetAuxiliaryAxis() const { return m_auxiliaryAxis; }

private:
    QVector<std::shared_ptr<HeaderTail>> m_records;
    std::shared_ptr<AuxiliaryAxis> m_auxiliaryAxis;
};

} // namespace VESK
