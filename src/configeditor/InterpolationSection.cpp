// Interpolation parameters: nine texts shown and saved exactly as read or typed. The period's
// check happens when saving (a period the machine cannot use is refused there).
#include "machineConfig.h"

#include "MachineDescriptionWriter.h"

#include <QDomElement>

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
