// Interpolation parameters: nine texts shown and saved exactly as read or typed. The period's
// check happens when saving (a period the machine cannot use is refused there).
#include "machineConfig.h"

#include "MachineDescriptionWriter.h"

#include <QDomElement>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The line edits in the order of the section's fields (InterpolationTextFields).
std::vector<QLineEdit*> interpolationFields(const Ui_ConfigEditor& ui)
{
    return {ui.interpolationPeriodLineEdit,
            ui.minAccelerationLineEdit,
            ui.rapidThresholdLineEdit,
            ui.decelerationAngleLineEdit,
            ui.angleThresholdLineEdit,
            ui.angleMaxFeedrateLineEdit,
            ui.deltaG0LineEdit,
            ui.deltaG1LineEdit,
            ui.interpolateSmoothLineEdit};
}

} // namespace

void machineConfig::SizeInterpolationFields()
{
    // The form keeps these fields narrow and lets them give way to their labels: in a column of
    // the window's width they were left too narrow for their values. Each now takes the room of
    // a value of twelve digits at least, and the column widens for them.
    for (QLineEdit* edit : interpolationFields(ui)) {
        const QMargins margins = edit->textMargins();
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const int text = edit->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('0'))) +
                         2 * 2 + margins.left() + margins.right();
        const QSize needed = edit->style()->sizeFromContents(
            QStyle::CT_LineEdit, &option, QSize(text, edit->sizeHint().height()), edit);
        edit->setMaximumWidth(QWIDGETSIZE_MAX);
        edit->setMinimumWidth(needed.width());
    }
}

int machineConfig::LoadInterpolationParameters(const QDomNode& element)
{
    if (element.isNull())
        return -1;
    const auto& fields = InterpolationTextFields();
    const std::vector<QLineEdit*> edits = interpolationFields(ui);
    for (size_t i = 0; i < fields.size(); ++i)
        edits[i]->setText(element.firstChildElement(QLatin1String(fields[i].first)).text());
    return 0;
}

void machineConfig::WriteInterpolationParameters(MachineDescription& description) const
{
    const auto& fields = InterpolationTextFields();
    const std::vector<QLineEdit*> edits = interpolationFields(ui);
    for (size_t i = 0; i < fields.size(); ++i)
        description.interpolationParameters.*fields[i].second = edits[i]->text();
}
