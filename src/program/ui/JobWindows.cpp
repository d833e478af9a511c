#include "JobWindows.h"

#include "CodeItemType.h"
#include "GetToolWidget.h"
#include "IsoEditor.h"
#include "ItemEditors.h"
#include "JobServices.h"
#include "LanguageReader.h"
#include "LongWork.h"
#include "MultiImportIsoCode.h"
#include "OperationWizard.h"
#include "UserTopItem.h"
#include "WindowPlacement.h"

#include <QPointer>
#include <QTreeWidget>

namespace JobWindows {

namespace {

// The ISO editor for the job tree, made only when an item is first edited.
class IsoEditorOnDemand : public JobServices::ItemEditor
{
public:
    void Edit(VESK::CodeManagerItem* item) override { VESK::IsoEditor::getInstance()->Edit(item); }
    void Forget(VESK::CodeManagerItem* item) override
    {
        if (VESK::IsoEditor* editor = VESK::IsoEditor::existingInstance())
            editor->Forget(item);
    }
};

void resizeColumns(QTreeWidget* tree)
{
    for (int column = 0; tree && column < tree->columnCount(); ++column)
        tree->resizeColumnToContents(column);
}

// The tool picker as a modal window that does not block: the choice comes back through chosen.
void pickTool(QWidget* /*parent*/, const QString& current,
              const std::function<void(const QString& description)>& chosen)
{
    auto* picker = new VESK::GetToolWidget(current);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::ApplicationModal);
    QObject::connect(picker, &VESK::GetToolWidget::SelectTool, picker, chosen);
    // Modal: under a window that stays on top it could be neither seen nor answered.
    WindowPlacement::PreparePrompt(picker);
    picker->show();
}

// The sections become items of the top item, converted beside the window's events; a cancel
// takes out the items the import had added.
void importSections(UserTopItem& top, const QList<IsoCodeStringStruct>& sections)
{
    const LongWork::Action action(VESK::Tr(QStringLiteral("LongWork"), QStringLiteral("ImportTitle")));
    double length = 0;
    for (const IsoCodeStringStruct& section : sections)
        length += section.IsoCode.size();
    LongWork::Action::Plan(length);
    const int before = top.childCount();
    top.InsertIsoItems(sections);
    if (LongWork::Cancelled()) {
        const LongWork::Restoring restoring;
        top.RemoveItemsFrom(before);
    }
    resizeColumns(top.treeWidget());
}

} // namespace

MultiImportIsoCode* OpenMultiImport(UserTopItem* top)
{
    if (!top)
        return nullptr;
    auto* dialog = new MultiImportIsoCode(top->GetUserCoordinateSystemIds());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A window of the main window's job, whichever window opened it: it stays above the main
    // window, and so do its messages.
    WindowPlacement::BelongTo(dialog);
    // The dialog does not block: the import is bound to this top item now, not to whatever is
    // current in the tree when the user accepts.
    const QPointer<UserTopItem> target(top);
    QObject::connect(dialog, &MultiImportIsoCode::emitIsoList, top,
                     [target](const QList<IsoCodeStringStruct>& sections) {
                         if (target)
                             importSections(*target, sections);
                     });
    WindowPlacement::PreparePrompt(dialog);
    dialog->show();
    return dialog;
}

OperationWizard* OpenOperationWizard(QWidget* parent)
{
    auto* wizard = new OperationWizard(QString(), parent);
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    wizard->show();
    return wizard;
}

void Install()
{
    static IsoEditorOnDemand isoEditor;
    JobServices::RegisterEditor(VESK::IsoItemType, &isoEditor);
    ItemEditors::Install();
    JobServices::SetIsoImporter([](UserTopItem* top) { OpenMultiImport(top); });
    JobServices::SetOperationWizard([](QWidget* parent, const JobServices::WizardChoice& chosen) {
        OperationWizard* wizard = OpenOperationWizard(parent);
        QObject::connect(wizard, &OperationWizard::sendType, wizard, chosen);
    });
    JobServices::SetToolPicker(&pickTool);
}

} // namespace JobWindows
