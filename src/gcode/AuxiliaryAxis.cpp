/*
 * Copies one axis of a chain from the machine configuration into a flat record, then formats that
 * record as a debug dump or a homing word. The setup has to succeed before either text carries the
 * axis's values.
 */
#include "AuxiliaryAxis.h"

#include "NumberFormat.h"
#include "readConfig.h"

#include <QDebug>
#include <QTextStream>

namespace {

constexpr int kAuxiliaryAxisId = 6;

} // namespace

bool AuxiliaryAxis::SetupFromChain(const QString& chain)
{
    return SetupFromChain(*ConfigReader::getInstance(), chain);
}

bool AuxiliaryAxis::SetupFromChain(const ConfigReader& config, const QString& chain)
{
    // Set before the lookup, so the chain is known even on failure; a record filled earlier then
    // keeps its other old values.
    Chain = chain;
    const QMap<int, QChar> axes = config.GetAxisMap(chain, true);
    // The id is tested first so that a missing one is not looked up as a null letter.
    const numericalAxisStruct* axis = axes.contains(kAuxiliaryAxisId)
                                          ? config.GetNumericalAxis(axes.value(kAuxiliaryAxisId))
                                          : nullptr;
    if (!axis) {
        qWarning().noquote() << "AuxiliaryAxis: the chain" << chain << "has no axis of id 6";
        return false;
    }
    Id = axis->id;
    Name = axis->name;
    NickName = axis->nickName;
    // The configuration holds these numbers as text; text that is no number becomes 0.
    Homing = axis->homePosition.toDouble();
    Current = axis->lower.toDouble();
    Lower = axis->lower.toDouble();
    Upper = axis->upper.toDouble();
    Acc = axis->acceleration.toDouble();
    Jerk = axis->jerk.toDouble();
    MaxVelocity = axis->maxVelocity.toDouble();
    return true;
}

QString AuxiliaryAxis::ToText() const
{
    QString text;
    QTextStream stream(&text);
    stream << "Chain:" << Chain << "\n"
           << "Id:" << Id << "\n"
           << "Name:" << Name << "\n"
           << "NickName:" << NickName << "\n"
           << "Homing:" << Homing << "\n"
           << "Current:" << Current << "\n"
           << "Lower:" << Lower << "\n"
           << "Upper:" << Upper << "\n"
           << "Acc:" << Acc << "\n"
           << "Jerk:" << Jerk << "\n";
    stream.flush();
    return text;
}

QString AuxiliaryAxis::GetHomingCommand() const
{
    // With NickName "W" and Homing 12.5 this gives "W12.500".
    return NickName + NumberFormat::Fixed(Homing, 3);
}
