/*
 * Ties three kinds of item to their editor windows through one template: a provider passes the job
 * tree's item to its kind's window. Providers hold no state and look the window up on each call,
 * so the tree and the window getters below reach the same instance.
 */
#include "ItemEditors.h"

#include "CurveEditor.h"
#include "CurveItem.h"
#include "DrillEditor.h"
#include "DrillItem.h"
#include "JobServices.h"
#include "RecEditor.h"
#include "RecItem.h"

namespace ItemEditors {

namespace {

// One kind's editor window as the job tree sees it: made when first asked to edit, told when an
// item goes only once it exists.
template <typename Editor, typename Item> class Provider : public JobServices::ItemEditor
{
public:
    void Edit(VESK::CodeManagerItem* item) override
    {
        // Null or an item of another kind fails the cast and returns before getInstance could make
        // a window.
        auto* kind = dynamic_cast<Item*>(item);
        if (!kind)
            return;
        Editor* editor = Editor::getInstance();
        editor->SetItem(kind);
        editor->show();
        editor->raise();
    }

    void Forget(VESK::CodeManagerItem* item) override
    {
        if (Editor* editor = Editor::existingInstance())
            editor->Forget(item);
    }
};

} // namespace

void Install()
{
    // Static because registration hands out their addresses, which must outlive this call; a
    // repeated call registers the same objects.
    static Provider<VESK::CurveEditor, VESK::CurveItem> curve;
    static Provider<VESK::DrillEditor, VESK::DrillItem> drill;
    static Provider<VESK::RecEditor, VESK::RecItem> spiral;
    JobServices::RegisterEditor(VESK::CurveItemType, &curve);
    JobServices::RegisterEditor(VESK::DrillItemType, &drill);
    JobServices::RegisterEditor(VESK::RecItemType, &spiral);
}

void ResetForTesting()
{
    // The providers stay registered: they keep no window pointer that could dangle.
    VESK::CurveEditor::ResetForTesting();
    VESK::DrillEditor::ResetForTesting();
    VESK::RecEditor::ResetForTesting();
}

QWidget* CurveEditorWindow()
{
    return VESK::CurveEditor::getInstance();
}

QWidget* DrillEditorWindow()
{
    return VESK::DrillEditor::getInstance();
}

QWidget* RecEditorWindow()
{
    return VESK::RecEditor::getInstance();
}

} // namespace ItemEditors
