#pragma once
// What the editor's section units share besides the form: the window's private record and the
// helpers of the list sections. Not for users of the window.
#include <QComboBox>
#include <QDomElement>
#include <QLineEdit>
#include <QMetaObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <map>

struct machineConfigPrivate
{
    // The line edits of the four editable entry lists; the combo boxes own them.
    QLineEdit* numericalAxisComboEdit = nullptr;
    QLineEdit* non_numericalAxisComboEdit = nullptr;
    QLineEdit* whichSpindleComboEdit = nullptr;
    QLineEdit* userCoordinateParentComboEdit = nullptr;

    // The show handler attached to each list by loading, so that the next load replaces it
    // instead of adding another.
    std::map<QComboBox*, QMetaObject::Connection> showHandlers;
    // The two connections of the start-command page that store an edited start command.
    QMetaObject::Connection startTextApply;
    QMetaObject::Connection startChainApply;
    // True while the start-command check shows its warning (the box takes the focus, which
    // finishes the chain field's editing once more).
    bool applyingStartCommand = false;
    // The same for the warning about a chain that makes a loop.
    bool showingChainWarning = false;

    // The scene root's name ("type" of the machine parameters): not shown, kept for saving.
    QString sceneRootName;
};

// The entries of a list section: one record per child element of the section, in document
// order (comments and other nodes are not entries, as for the machine model's reader), the item
// text made from the record.
template <typename Record, typename ItemText>
void FillEntries(QComboBox* list, const QDomNode& section, ItemText itemText)
{
    list->clear();
    for (QDomElement e = section.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        Record record;
        record.ReadXml(e);
        list->addItem(itemText(record), QVariant::fromValue(record));
    }
}

// The records of a list section in list order; an entry without a record gives a new record.
template <typename Record> QVector<Record> EntriesOf(const QComboBox* list)
{
    QVector<Record> records;
    for (int i = 0; i < list->count(); ++i)
        records << list->itemData(i).value<Record>();
    return records;
}
