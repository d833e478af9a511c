#pragma once
#include "IsoCodeStringStruct.h"
#include "IsoImportSections.h"

#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The dialog through which the user brings many ISO files into one top item at once. Each file
// is cut into sections at the naming configuration's section text, each section is given a tool
// from the installed tools by the values of its first line (IsoImportSections), and the user can
// change every section's tool and user coordinate system, drop sections and reorder them by
// dragging before accepting. Accept hands the sections, in the order they stand, to whoever
// listens to emitIsoList (a top item, which makes one ISO item of each).
//
// A top-level window without parent; whoever opens it decides when it is deleted. The windows
// that show a section's code belong to it.
class MultiImportIsoCode : public QWidget
{
    Q_OBJECT
public:
    // ucsIds: the user coordinate systems the sections may take, in the order offered.
    explicit MultiImportIsoCode(const QVector<int>& ucsIds);

    // The import button: asks for files and reads each, in the order chosen. Files that cannot
    // be read are left out, and the lines whose control characters were left out are named, in
    // one warning.
    void ImportFiles();
    // Reads one file and appends a row per section (none for an empty file). controlLines: the
    // lines from which control characters were left out.
    IsoImportSections::ReadStatus ReadIsoFile(const QString& path,
                                              QList<int>* controlLines = nullptr);
    // The remove button: the selected sections go.
    void RemoveSelectedRows();
    // The sections in the order they stand.
    QList<IsoCodeStringStruct> Rows() const;
    // The rows in view get their tool and coordinate system boxes, set from their sections, when
    // they have none: rows just imported, scrolled into view or moved by a drop (which takes
    // their boxes). A row keeps its boxes once it has them; its section holds what they show,
    // so a row never shown needs none.
    void RestoreRowWidgets();

    QTreeWidget* SectionTree() const { return m_tree; }
    QTreeWidgetItem* TopItem() const { return m_topItem; }
    QComboBox* UcsCombo() const { return m_ucsCombo; }
    QPushButton* ImportButton() const { return m_importButton; }
    QPushButton* AcceptButton() const { return m_acceptButton; }
    QPushButton* RejectButton() const { return m_rejectButton; }
    QPushButton* RemoveButton() const { return m_removeButton; }
    // A row's boxes; none while the row has never been in view.
    QComboBox* RowToolCombo(QTreeWidgetItem* row) const;
    QComboBox* RowUcsCombo(QTreeWidgetItem* row) const;
    static IsoCodeStringStruct RowData(const QTreeWidgetItem* row);

signals:
    void emitIsoList(QList<IsoCodeStringStruct> list);

public slots:
    // A double click on a section shows its code in a window of its own.
    void ShowItem(QTreeWidgetItem* item, int column);
    // Emits the sections in their order and closes.
    void AcceptButtonSlot();

private:
    void buildLayout();
    // The sections of one file appended to sections; the rows are made later, all at once.
    // controlLines: as for ReadIsoFile.
    IsoImportSections::ReadStatus readSections(const QString& path,
                                               QList<IsoCodeStringStruct>& sections,
                                               QList<int>* controlLines = nullptr);
    void addRows(const QList<IsoCodeStringStruct>& sections);
    // Sizes the columns to what they show, within the list's width.
    void fitColumns();
    void setUpRowWidgets(QTreeWidgetItem* row);
    // Every selected row, and the row whose box changed, take the coordinate system of entry
    // index.
    void takeUcs(int index, QTreeWidgetItem* changedRow);
    void fillUcsCombo(QComboBox* combo) const;

    QVector<int> m_ucsIds;
    QTreeWidget* m_tree = nullptr;
    QTreeWidgetItem* m_topItem = nullptr;
    QComboBox* m_ucsCombo = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_acceptButton = nullptr;
    QPushButton* m_rejectButton = nullptr;
    QPushButton* m_removeButton = nullptr;
};
