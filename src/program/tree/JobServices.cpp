/*
 * Keeps one process-wide set of installed callbacks and item editors, and routes each request of
 * the job tree to what is installed there. A request with nothing installed falls back: ISO import
 * and tool choice go through the Prompts dialogs, closing the floating windows does nothing, and
 * opening an editor or running the wizard returns false. A provider takes effect only for requests
 * made after it is installed. Nothing here locks the shared state, so the calls belong on one
 * thread.
 */
#include "JobServices.h"

#include "CodeManagerItem.h"
#include "IsoCodeStringStruct.h"
#include "IsoImportSections.h"
#include "ParaReader.h"
#include "Prompts.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "UserTopItem.h"

#include <QDebug>
#include <QMap>

namespace JobServices {

namespace {

// The editor pointers are borrowed: an editor has to be taken out with a null registration before
// it is destroyed, or ItemGoing would call a dead object. An empty std::function means that
// nothing is installed.
struct Providers
{
    QMap<int, ItemEditor*> editors;
    std::function<void()> floatingWindowsCloser;
    IsoImporter isoImporter;
    ToolPicker toolPicker;
    OperationWizard wizard;
};

// Built on the first call, so a provider may install itself during the static initialisation of
// another source file, whatever the order.
Providers& providers()
{
    static Providers instance;
    return instance;
}

// One ISO item per chosen file: the whole file, the first installed tool, the first user
// coordinate system.
void importWholeFiles(UserTopItem* top)
{
    Prompts::FileRequest request;
    request.caption = QStringLiteral("Iso");
    request.directory = ParaReader().Text(QStringLiteral("MainInterface/DefaultPath"));
    request.filter = QStringLiteral("Iso(*.CNC *.ANC *.TXT *.NC);;ALL(*.*)");
    const QStringList paths = Prompts::Handler().GetOpenFileNames(request);
    if (paths.isEmpty())
        return;
    const QList<ToolData*> tools = VESK::ToolsManager::getInstance()->GetInstalledTools();
    const QVector<int> ids = top->GetUserCoordinateSystemIds();
    QList<IsoCodeStringStruct> pieces;
    for (const QString& path : paths) {
        QString text;
        // Control characters left out are named in the log by the reading.
        const IsoImportSections::ReadStatus status = IsoImportSections::ReadIsoText(path, &text);
        if (status == IsoImportSections::ReadStatus::CannotOpen) {
            qWarning() << "The ISO file cannot be read and is left out:" << path;
            continue;
        }
        if (status == IsoImportSections::ReadStatus::TooLarge) {
            qWarning() << "The ISO file is larger than a program can be and is left out:" << path;
            continue;
        }
        IsoCodeStringStruct piece;
        piece.FileName = IsoImportSections::FileBaseName(path);
        piece.IsoCode = std::move(text);
        piece.FilePath = path;
        // The whole file: its messages name the file's lines.
        piece.FirstLine = 1;
        piece.UcsId = ids.isEmpty() ? 0 : ids.first();
        // The list may be empty or its first entry null; the ISO item is then still made, with an
        // empty tool text.
        piece.ToolText = tools.isEmpty() || !tools.first() ? QString()
                                                           : tools.first()->GetDescription();
        pieces.append(piece);
    }
    // When every chosen file was left out, the top item is not touched.
    if (!pieces.isEmpty())
        top->InsertIsoItems(pieces);
}

} // namespace

void RegisterEditor(int type, ItemEditor* editor)
{
    // A second editor for the same type replaces the first. Null removes that one type only, so an
    // editor that serves several types has to be taken out of each.
    if (editor)
        providers().editors.insert(type, editor);
    else
        providers().editors.remove(type);
}

bool HasEditor(int type)
{
    return providers().editors.contains(type);
}

bool OpenEditor(VESK::CodeManagerItem* item)
{
    // value() gives null for an unknown type without adding an entry, so a null item and a kind
    // without an editor leave by the same path.
    ItemEditor* editor = item ? providers().editors.value(item->type()) : nullptr;
    if (!editor) {
        qInfo() << "No editor for items of type" << (item ? item->type() : 0)
                << "in this program.";
        return false;
    }
    editor->Edit(item);
    return true;
}

void ItemGoing(VESK::CodeManagerItem* item)
{
    // An editor may serve several kinds: each is told once.
    QList<ItemEditor*> told;
    // The editors are told whatever the item's type is, so each must compare the pointer with its
    // own item. An editor registered under two types appears twice in the map but gets one Forget.
    for (ItemEditor* editor : qAsConst(providers().editors)) {
        if (told.contains(editor))
            continue;
        told.append(editor);
        editor->Forget(item);
    }
}

void SetFloatingWindowsCloser(std::function<void()> closer)
{
    providers().floatingWindowsCloser = std::move(closer);
}

void CloseFloatingWindows()
{
    if (providers().floatingWindowsCloser)
        providers().floatingWindowsCloser();
}

void SetIsoImporter(IsoImporter importer)
{
    providers().isoImporter = std::move(importer);
}

void ImportIsoFiles(UserTopItem* top)
{
    if (!top)
        return;
    if (providers().isoImporter)
        providers().isoImporter(top);
    else
        importWholeFiles(top);
}

void SetToolPicker(ToolPicker picker)
{
    providers().toolPicker = std::move(picker);
}

void PickTool(QWidget* parent, const QString& current, const QStringList& descriptions,
              const std::function<void(const QString& description)>& chosen)
{
    // An installed picker is not given the descriptions; they serve the list below alone.
    if (providers().toolPicker) {
        providers().toolPicker(parent, current, chosen);
        return;
    }
    Prompts::ItemRequest request;
    request.parent = parent;
    request.title = QStringLiteral("Tool");
    request.label = QStringLiteral("Tool");
    request.items = descriptions;
    // indexOf gives -1 when the current tool is not in the list, and qMax turns that into 0, the
    // first entry.
    request.current = qMax(0, descriptions.indexOf(current));
    // Without an answer chosen is not called, so the item keeps its tool.
    if (const std::optional<QString> answer = Prompts::Handler().GetItem(request))
        chosen(*answer);
}

void SetOperationWizard(OperationWizard wizard)
{
    providers().wizard = std::move(wizard);
}

bool RunOperationWizard(QWidget* parent, const WizardChoice& chosen)
{
    // The result tells whether a wizard was run, not whether it called chosen.
    if (!providers().wizard)
        return false;
    providers().wizard(parent, chosen);
    return true;
}

} // namespace JobServices
