/*
 * Keeps, for each kinematic chain, the four lines that frame its items, and carries them to and
 * from JSON. A new record starts with the chain's home line in all four places, and reading a
 * stored object then overwrites them. The manager looks records up by chain name and writes each
 * one under that name.
 */
#include "HeaderTail.h"

#include "JsonMembers.h"
#include "ProgramTreeKeys.h"
#include "readConfig.h"


bool HeaderTail::SetChain(const QString& text)
{
    if (text.isEmpty())
        return false;
    chain = text;
    const QString home = ConfigReader::getInstance()->GetHomePositionCode(text);
    header = tail = itemHeader = itemTail = home;
    return true;
}

QJsonObject HeaderTail::ToJsonObject() const
{
    QJsonObject object;
    object.insert(QStringLiteral("chain"), chain);
    object.insert(QStringLiteral("header"), header);
    object.insert(QStringLiteral("tail"), tail);
    object.insert(QStringLiteral("itemHeader"), itemHeader);
    object.insert(QStringLiteral("itemTail"), itemTail);
    return object;
}

void HeaderTail::Set(const QJsonObject& object)
{
    header = VESK::JsonText(object, QStringLiteral("header"));
    tail = VESK::JsonText(object, QStringLiteral("tail"));
    itemHeader = VESK::JsonText(object, QStringLiteral("itemHeader"));
    itemTail = VESK::JsonText(object, QStringLiteral("itemTail"));
}

namespace VESK {

HeaderTailManager::HeaderTailManager(std::shared_ptr<AuxiliaryAxis> auxiliaryAxis)
    : m_auxiliaryAxis(std::move(auxiliaryAxis))
{
}

// The empty name is refused before the record is made, so SetChain cannot fail here and its result
// is not checked.
bool HeaderTailManager::AddChain(const QString& chain)
{
    if (chain.isEmpty() || Find(chain))
        return false;
    auto record = std::make_shared<HeaderTail>();
    record->SetChain(chain);
    m_records.append(record);
    return true;
}

// The pointer is borrowed from the record list: Clear and Set drop the list's hold on the record,
// so it should not be kept across them.
HeaderTail* HeaderTailManager::Find(const QString& chain) const
{
    for (const std::shared_ptr<HeaderTail>& record : m_records)
        if (record->chain == chain)
            return record.get();
    return nullptr;
}

void HeaderTailManager::Clear()
{
    m_records.clear();
}

QJsonObject HeaderTailManager::ToJsonObject() const
{
    QJsonObject object;
    for (const std::shared_ptr<HeaderTail>& record : m_records)
        object.insert(record->chain, record->ToJsonObject());
    return object;
}

void HeaderTailManager::Set(const QJsonObject& object)
{
    Clear();
    int read = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The count is compared before it is raised, so exactly the maximum number of records is
        // read and the next key ends the loop.
        if (read++ == ProgramTreeKeys::kMaxHeaderTailRecords) {
            ProgramTreeKeys::WarnClamped(object.size(), ProgramTreeKeys::kMaxHeaderTailRecords,
                                         "header/tail records");
            break;
        }
        auto record = std::make_shared<HeaderTail>();
        // The chain comes from the key and has to be set first, since SetChain fills all four
        // lines and would overwrite the stored ones.
        record->SetChain(it.key());
        record->Set(it.value().toObject());
        m_records.append(record);
    }
}

} // namespace VESK
