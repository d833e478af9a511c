// The collision-object list (one row per axis with a check box: takes part in collision checks)
// and the user-fixture list (one row per axis: fixture file, copies, spacing), each under the one
// top item of its table. Both are loaded from their elements, or built from the axes in the form.
#include "machineConfig.h"

#include "MachineDescriptionWriter.h"
#include "ProgramFolder.h"
#include "Prompts.h"
#include "machineConfigPrivate.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QTreeWidget>

namespace {

// The tree owns the returned item; callers keep the pointer only to reach the rows, which all hang
// under this one item.
QTreeWidgetItem* addTopItem(QTreeWidget* tree, const QStringList& headerLabels)
{
    tree->setHeaderLabels(headerLabels);
    auto* top = new QTreeWidgetItem;
    tree->addTopLevelItem(top);
    return top;
}

void removeRows(QTreeWidgetItem* top)
{
    // takeChildren detaches the rows before they are deleted, and the top item itself stays, so
    // the pointers held in m_collisionTopItem and m_fixtureTopItem remain valid.
    qDeleteAll(top->takeChildren());
}

// The fixture file a new fixture row names: the first description in "automaticFixtures" (the
// user folder's when an imported package put one there, else the program's), with its folder,
// or empty when there is none.
QString defaultFixturePath()
{
    const QString folder = QStringLiteral("automaticFixtures");
    // The resolved folder serves only for the listing; the returned path stays relative. Sorting
    // by name makes the choice repeatable: with b.xml and a.xml present the result is
    // "automaticFixtures/a.xml".
    const QStringList files = QDir(ProgramFolder::InstalledPath(folder))
                                  .entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : folder + QLatin1Char('/') + files.first();
}

// Replaces the rows by one per numerical axis, then one per non-numerical axis, in list order,
// and expands the top item.
template <typename NumericalRow, typename NonNumericalRow>
void rebuildFromAxes(QTreeWidgetItem* top, const Ui_ConfigEditor& ui, NumericalRow numericalRow,
                     NonNumericalRow nonNumericalRow)
{
    // Nothing of the old rows is carried over: check marks, paths, numbers and distances set by
    // the user give way to the values the two row makers supply.
    removeRows(top);
    for (const numericalAxisStruct& axis : EntriesOf<numericalAxisStruct>(ui.numericalAxisComboBox))
        top->addChild(numericalRow(axis));
    for (const nonNumericalAxisStruct& axis :
         EntriesOf<nonNumericalAxisStruct>(ui.non_numericalAxisComboBox))
        top->addChild(nonNumericalRow(axis));
    top->setExpanded(true);
}

} // namespace

// Has to run before the list is loaded or written, since LoadCollisionObjectList and
// WriteCollisionObjectList use the top item without testing it.
void machineConfig::InitCollisionObjectTree()
{
    m_collisionTopItem = addTopItem(ui.CollisionObjectsTreeWidget,
                                    {QStringLiteral("Name"), QStringLiteral("State")});
}

void machineConfig::InitUserFixtureTree()
{
    // The order of these labels fixes the column numbers used by CreateUserFixtureItem,
    // WriteUserFixtureList and the enum in EditUserFixtureCell; a change here must be made there
    // too.
    m_fixtureTopItem =
        addTopItem(ui.UserFixtureTreeWidget,
                   {QStringLiteral("Name"), QStringLiteral("Path"), QStringLiteral("Number"),
                    QStringLiteral("Distance"), QStringLiteral("Clear")});
}

QTreeWidgetItem* machineConfig::CreateCollisionObjectItem(const QString& name, bool checked)
{
    auto* item = new QTreeWidgetItem;
    // Setting a check state is what makes the box appear in column 1, so it is set for unchecked
    // rows as well.
    item->setCheckState(1, checked ? Qt::Checked : Qt::Unchecked);
    item->setText(0, name);
    return item;
}

// With defaultFixture set, the path, number and distance arguments are ignored and the row gets
// the default file, one copy and a distance of 200. Otherwise the three texts are shown exactly as
// given, empty ones included.
QTreeWidgetItem* machineConfig::CreateUserFixtureItem(const QString& name, bool defaultFixture,
                                                      const QString& path, const QString& number,
                                                      const QString& distance)
{
    auto* item = new QTreeWidgetItem;
    item->setText(0, name);
    if (defaultFixture) {
        item->setText(1, defaultFixturePath());
        item->setText(2, QStringLiteral("1"));
        item->setText(3, QStringLiteral("200"));
    } else {
        item->setText(1, path);
        item->setText(2, number);
        item->setText(3, distance);
    }
    item->setIcon(4, QIcon(QStringLiteral(":/Icon/delete.png")));
    return item;
}

// Returns -1 while there is no top item and 1 after a rebuild. It is also the fallback when a
// description has no collision list, so it must run after the axis combo boxes are filled.
int machineConfig::UpdateCollisionObjectList()
{
    if (!m_collisionTopItem)
        return -1;
    rebuildFromAxes(
        m_collisionTopItem, ui,
        [this](const numericalAxisStruct& axis) {
            return CreateCollisionObjectItem(axis.name, true);
        },
        [this](const nonNumericalAxisStruct& axis) {
            // A numerical axis starts checked whatever its data; a non-numerical one starts
            // unchecked only when its type is exactly "FIXED".
            return CreateCollisionObjectItem(axis.name, axis.type != QLatin1String("FIXED"));
        });
    return 1;
}

int machineConfig::UpdateUserFixtureList()
{
    if (!m_fixtureTopItem)
        return -1;
    rebuildFromAxes(
        m_fixtureTopItem, ui,
        [this](const numericalAxisStruct& axis) {
            // Rows of numerical axes start with empty fixture cells; only those of non-numerical
            // axes get the default fixture.
            return CreateUserFixtureItem(axis.name, false, QString(), QString(), QString());
        },
        [this](const nonNumericalAxisStruct& axis) {
            return CreateUserFixtureItem(axis.name, true, QString(), QString(), QString());
        });
    return 1;
}

int machineConfig::LoadCollisionObjectList(const QDomNode& element)
{
    // A missing element returns -1 with the rows untouched, and the caller then rebuilds them from
    // the axes. An element without children is a valid empty list: it clears the rows and returns
    // 0, so no rebuild follows.
    if (element.isNull())
        return -1;
    removeRows(m_collisionTopItem);
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Only the exact text "true" checks the box; "True", "1" or a missing attribute leaves it
        // unchecked. The tag names of the children are not looked at.
        m_collisionTopItem->addChild(CreateCollisionObjectItem(
            e.attribute(QStringLiteral("key")),
            e.attribute(QStringLiteral("value")) == QLatin1String("true")));
    }
    return 0;
}

int machineConfig::LoadUserFixtureList(const QDomNode& element)
{
    if (element.isNull())
        return -1;
    removeRows(m_fixtureTopItem);
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Passing false keeps what the file says: an empty path stays empty instead of turning
        // into the default fixture. Number and distance are taken as text, without conversion or
        // range check.
        m_fixtureTopItem->addChild(CreateUserFixtureItem(
            e.attribute(QStringLiteral("key")), false, e.attribute(QStringLiteral("value")),
            e.attribute(QStringLiteral("number")), e.attribute(QStringLiteral("distance"))));
    }
    return 0;
}

void machineConfig::WriteCollisionObjectList(MachineDescription& description) const
{
    // Cleared first, so that writing into the same description twice does not double the rows.
    // Their order in the tree is kept.
    description.collisionObjects.clear();
    for (int i = 0; i < m_collisionTopItem->childCount(); ++i) {
        const QTreeWidgetItem* row = m_collisionTopItem->child(i);
        description.collisionObjects << qMakePair(row->text(0), row->checkState(1) == Qt::Checked);
    }
}

void machineConfig::WriteUserFixtureList(MachineDescription& description) const
{
    description.userFixtures.clear();
    for (int i = 0; i < m_fixtureTopItem->childCount(); ++i) {
        const QTreeWidgetItem* row = m_fixtureTopItem->child(i);
        // The cells go out as the texts they show, so an empty number or distance is written
        // empty, not as 0. The Clear column holds only an icon and is left out.
        description.userFixtures << MachineDescription::FixtureRow{row->text(0), row->text(1),
                                                                   row->text(2), row->text(3)};
    }
}

// Changes the one cell the column names, or empties the row for Clear. A cancelled question
// returns at once and leaves the cell as it was.
void machineConfig::EditUserFixtureCell(QTreeWidgetItem* item, int column)
{
    if (!item)
        return;
    enum Column { Name, Path, Number, Distance, Clear };
    switch (column) {
    case Path: {
        Prompts::FileRequest request;
        request.parent = this;
        request.caption = text("Title");
        request.directory = QStringLiteral(".");
        request.filter = QCoreApplication::translate("machineConfig", "Xml(*.xml)");
        QString path = Prompts::Handler().GetOpenFileName(request);
        if (path.isEmpty())
            return;
        ConvertModelPath(path);
        item->setText(Path, path);
        break;
    }
    case Number: {
        const std::optional<int> count = Prompts::Handler().GetInt(
            NumberQuestion(this, text("Title"), text("FixtureCountAsk"), 2, 1, 100, 0));
        if (!count)
            return;
        item->setText(Number, QString::number(*count));
        break;
    }
    case Distance: {
        const std::optional<double> distance = Prompts::Handler().GetDouble(
            NumberQuestion(this, text("Title"), text("FixtureIntervalAsk"), 200, 0, 500, 2));
        // Tests whether there is an answer, not its value, so a distance of 0 is still entered.
        if (!distance)
            return;
        // Six significant digits without trailing zeros: 200.0 becomes "200" and 12.50 becomes
        // "12.5".
        item->setText(Distance, QString::number(*distance, 'g', 6));
        break;
    }
    case Clear:
        // The row itself stays, with its name, because the list holds one row per axis.
        for (int cell : {Path, Number, Distance})
            item->setText(cell, QString());
        break;
    default: // the name is not edited
        break;
    }
    ui.UserFixtureTreeWidget->resizeColumnToContents(column);
}
