#pragma once
#include "CodeManagerItem.h"

namespace VESK {

// An NC item of a kind this program cannot generate: it keeps the item's project object and
// writes it back unchanged (its name follows the top item it is moved to). It has no code, is
// never checked (so it takes no part in playing, output or its neighbours' moves) and shows
// itself greyed. Owned like every item.
class StoredItem : public CodeManagerItem
{
public:
    StoredItem(QTreeWidgetItem* parent, int type);

    void setData(int column, int role, const QVariant& value) override;
    void Set(const QJsonObject& object) override;
    void OnParentChanged() override;
    void UpdateItemText() override;
    QJsonObject ToJsonObject() const override { return m_object; }
    void doIt() override;
    void OpenEditor() override {}

private:
    QJsonObject m_object;
};

} // namespace VESK
