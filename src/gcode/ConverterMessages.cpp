#include "ConverterMessages.h"

#include "ArcInterpolation.h"
#include "LanguageReader.h"
#include "Prompts.h"

#include <QDebug>

namespace HandleIsoCode {
namespace ConverterMessages {

namespace {

const QString kIcon = QStringLiteral(":/Icon/Logo.png");

QString text(const char* key)
{
    return VESK::Tr(QStringLiteral("GCodeConverter"), QLatin1String(key));
}

} // namespace

void ConversionFailed(const ConversionError& error)
{
    const bool arc = error.GetKind() == ConversionError::Kind::Arc;
    qWarning().noquote() << "G-code conversion stopped:" << QString::fromStdString(error.what());
    const QString message =
        arc ? text("ArcErrorMsg")
            : text("TooManyPointsErrorMsg").arg(QString::fromStdString(error.what()));
    Prompts::Critical(nullptr, text("ErrorTitle"), message, QMessageBox::Ok, kIcon);
}

void TimeOptimalFailed()
{
    Prompts::Critical(nullptr, text("ErrorTitle"), text("TimeOptimalFailedMsg"), QMessageBox::Ok,
                      kIcon);
}

void OffsetRefused()
{
    qWarning() << "The work-plane offset is ignored: the rotary axes move during the program.";
    Prompts::Warning(nullptr, text("WarningTitle"), text("OffsetInvalidMsg"), QMessageBox::Ok,
                     kIcon);
}

void MirrorNotApplied(const QString& chain)
{
    qWarning().noquote() << "The mirror angle is ignored: the chain" << chain
                         << "has no fourth and fifth axes.";
    Prompts::Warning(nullptr, text("WarningTitle"), text("MirrorNotAppliedMsg").arg(chain),
                     QMessageBox::Ok, kIcon);
}

} // namespace ConverterMessages
} // namespace HandleIsoCode
