#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class UserTopItem;

namespace VESK {
class CodeManagerItem;
}

// What the job tree asks of windows that other parts of the program provide: the item editors,
// the group of floating windows, the import of ISO files into a top item, the tool picker and
// the operation wizard. Each provider installs itself when it is made; until then the job tree
// falls back to the plain behaviour described at each entry. Process-wide, GUI thread only.
namespace JobServices {

// The editor window of one item kind. The job tree asks it to show an item and tells it when an
// item dies, so that an editor never keeps working on a deleted item.
class ItemEditor
{
public:
    virtual ~ItemEditor() = default;
    // Loads the item into the editor and shows it.
    virtual void Edit(VESK::CodeManagerItem* item) = 0;
    // The item is being deleted: when it is the one being edited, the editor lets go of it and
    // hides.
    virtual void Forget(VESK::CodeManagerItem* item) = 0;
};

// Installs the editor of an item type (not owned; null takes it away).
void RegisterEditor(int type, ItemEditor* editor);
// Whether items of the type have an editor in this program.
bool HasEditor(int type);
// Shows the item in the editor of its kind; false, with a line in the log, when that kind has no
// editor in this program.
bool OpenEditor(VESK::CodeManagerItem* item);
// Tells every editor that the item is going.
void ItemGoing(VESK::CodeManagerItem* item);

// Closes the main window's floating windows (a job is emptied); nothing until the main window
// installs its closer.
void SetFloatingWindowsCloser(std::function<void()> closer);
void CloseFloatingWindows();

// Brings ISO files into a top item. The installed importer is the multi-file import; without one,
// the user picks files and each whole file becomes one ISO item with the first installed tool and
// the top item's first user coordinate system.
using IsoImporter = std::function<void(UserTopItem* top)>;
void SetIsoImporter(IsoImporter importer);
void ImportIsoFiles(UserTopItem* top);

// Lets the user choose an installed tool for an item, starting from the description of its
// current tool; chosen receives the description of the tool picked. Without a picker installed,
// the user picks among the installed tools' descriptions from a list.
using ToolPicker =
    std::function<void(QWidget* parent, const QString& current,
                       const std::function<void(const QString& description)>& chosen)>;
void SetToolPicker(ToolPicker picker);
void PickTool(QWidget* parent, const QString& current, const QStringList& descriptions,
              const std::function<void(const QString& description)>& chosen);

// The operation wizard: asks what to make (0 ISO import, 1 drill item, 2 rectangular spiral
// item) and in which work coordinate system (by its name), then calls chosen. False when no
// wizard is installed (the caller then offers the ISO import alone).
using WizardChoice = std::function<void(int kind, const QString& coordinateSystem)>;
using OperationWizard = std::function<void(QWidget* parent, const WizardChoice& chosen)>;
void SetOperationWizard(OperationWizard wizard);
bool RunOperationWizard(QWidget* parent, const WizardChoice& chosen);

} // namespace JobServices
