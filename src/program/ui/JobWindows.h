#pragma once

class MultiImportIsoCode;
class OperationWizard;
class QWidget;
class UserTopItem;

// The job tree's windows, installed as the providers of JobServices: the item editors (ISO,
// curve, drill, spiral), the multi-file ISO import, the operation wizard and the tool picker. The
// main window installs them once when it builds the program tree; until then (and in tests that
// leave them out) the job tree uses its plain fallbacks.
namespace JobWindows {

void Install();

// The multi-file import into the top item, shown without blocking: what it accepts goes into
// that top item, whatever the tree's current item is by then, and nowhere once the top item is
// gone. The dialog deletes itself when it closes.
MultiImportIsoCode* OpenMultiImport(UserTopItem* top);

// The operation wizard over parent, shown without blocking; it deletes itself when it closes.
OperationWizard* OpenOperationWizard(QWidget* parent);

} // namespace JobWindows
