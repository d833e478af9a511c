/*
 * Stands in the tree for an item that cannot be generated, and carries its project object from
 * reading to saving. Set takes the object in; after that only its name is changed, when the item
 * comes under another top item. The overridden setData keeps the row unchecked whoever tries to
 * check it.
 */
#include "StoredItem.h"

#include "LanguageReader.h"
#include "UserTopItem.h"

#include <QBrush>

namespace VESK {

StoredItem::StoredItem(QTreeWidgetItem* parent, int type) : CodeManagerItem(parent, type)
{
    Updating = true;
    setFlags(flags() & ~Qt::ItemIsUserCheckable);
    QTreeWidgetItem::setData(CheckColumn, Qt::CheckStateRole, Qt::Unchecked);
    Updating = false;
}

void StoredItem::setData(int column, int role, const QVariant& value)
{
    // Never checked: a stored item has no code to take part with.
    if (role == Qt::CheckStateRole && column == CheckColumn) {
        QTreeWidgetItem::setData(column, role, Qt::Unchecked);
        return;
    }
    CodeManagerItem::setData(column, role, value);
}

void StoredItem::Set(const QJsonObject& object)
{
    m_object = object;
    Name = JsonText(object, QStringLiteral("itemName"));
    setData(CheckColumn, Qt::UserRole, Name);
    Annotation = JsonText(object, QStringLiteral("markedString"));
    InitialTypeNameAndIcon();
}

void StoredItem::OnParentChanged()
{
    UserTopItem* top = TopItem();
    if (!top)
        return;
    WCSName = top->GetWorkCoordinateSystemName();
    UserCoordiSystemIds = top->GetUserCoordinateSystemIds();
    // The old name is cleared from the row before a new one is requested, so the row holds no name
    // while GetNewItemName runs.
    setData(CheckColumn, Qt::UserRole, QVariant());
    Name = top->GetNewItemName(type());
    setData(CheckColumn, Qt::UserRole, Name);
    // ToJsonObject returns m_object and not the members, so the new name has to be entered here to
    // reach the project file.
    m_object.insert(QStringLiteral("itemName"), Name);
    UpdateItemText();
}

void StoredItem::doIt()
{
    // There is no code to generate, so only the row's texts are refreshed.
    UpdateItemText();
}

void StoredItem::UpdateItemText()
{
    setText(NameColumn, DisplayName);
    setText(ToolColumn, QString());
    setText(LimitColumn, QString());
    for (int column = 0; column <= AuxiliaryAxisColumn; ++column)
        setForeground(column, QBrush(Qt::gray));
    setToolTip(NameColumn, QStringLiteral("Kept as stored: items of this kind cannot be "
                                          "generated in this program."));
}

} // namespace VESK
