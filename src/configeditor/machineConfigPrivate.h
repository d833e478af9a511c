#pragma once
// What the editor's section units share besides the form: the window's private record and the
// helpers of the list sections. Not for users of the window.
#include "Prompts.h"

#include <QComboBox>
#include <QDomElement>
#include <QLineEdit>
#include <QMetaObject>
#include <QSet>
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
    // The same for the handlers of the entry lists' names and the coordinate-system value: a
    // line edit finishes its editing on Return and again when a message box takes the focus.
    bool renamingNumericalAxis = false;
    bool renamingNonNumericalAxis = false;
    bool renamingSpindle = false;
    bool applyingUserCoordinateParent = false;
    bool applyingUserCoordinateValue = false;

    // The mesh files the conversion of the older description being loaded has written, so that
    // two entries of one name do not share (and overwrite) one file.
    QSet<QString> convertedMeshes;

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

// Runs a handler unless it is already running further up the stack (a message box it shows
// takes the focus, which finishes a line edit's editing once more).
class ReentryGuard
{
public:
    explicit ReentryGuard(bool& running) : m_running(running), m_entered(!running)
    {
        m_running = true;
    }
    ~ReentryGuard()
    {
        if (m_entered)
            m_running = false;
    }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    // False when the handler is already running.
    bool Entered() const { return m_entered; }

private:
    bool& m_running;
    bool m_entered;
};

// The record of the current entry: a new record when there is none.
template <typename Record> Record CurrentRecord(const QComboBox* list)
{
    return list->itemData(list->currentIndex()).template value<Record>();
}

// Stores the record as the current entry's; nothing without a current entry.
template <typename Record> void StoreCurrent(QComboBox* list, const Record& record)
{
    const int index = list->currentIndex();
    if (index >= 0)
        list->setItemData(index, QVariant::fromValue(record));
}

// Sets one text of the current entry's record; nothing without a current entry.
template <typename Record>
void SetCurrentField(QComboBox* list, QString Record::*field, const QString& value)
{
    if (list->currentIndex() < 0)
        return;
    Record record = CurrentRecord<Record>(list);
    record.*field = value;
    StoreCurrent(list, record);
}

// Renames the current entry: its item text and its record's name.
template <typename Record> void RenameCurrentEntry(QComboBox* list, const QString& name)
{
    if (list->currentIndex() < 0)
        return;
    list->setItemText(list->currentIndex(), name);
    SetCurrentField(list, &Record::name, name);
}

// Appends an entry without a name holding a new record and makes it current.
template <typename Record> void AddUnnamedEntry(QComboBox* list)
{
    list->addItem(QString(), QVariant::fromValue(Record()));
    list->setCurrentIndex(list->count() - 1);
}

// Removes the current entry; the list makes its neighbour current.
inline void RemoveCurrentEntry(QComboBox* list)
{
    if (list->currentIndex() >= 0)
        list->removeItem(list->currentIndex());
}

// Makes the item of that exact text (case-sensitive) current; false when the box has none.
bool SelectExactly(QComboBox* box, const QString& text);

// A number asked in an input dialog of the editor window.
inline Prompts::NumberRequest NumberQuestion(QWidget* parent, const QString& title,
                                             const QString& label, double value, double minimum,
                                             double maximum, int decimals)
{
    Prompts::NumberRequest request;
    request.parent = parent;
    request.title = title;
    request.label = label;
    request.value = value;
    request.minimum = minimum;
    request.maximum = maximum;
    request.decimals = decimals;
    return request;
}
