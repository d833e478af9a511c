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

// Why an arc could not be built: the key of the message's first sentence (a radius that cannot
// make the arc, or an arc that is not read at all), the key of the user's text for the reason,
// the text for the log (read by the developers, in English) and the values both show.
struct ArcReasonTexts
{
    const char* headline;
    const char* key;
    const char* log;
    QStringList values;
};

ArcReasonTexts arcReasonTexts(const ConversionError& error)
{
    using Reason = ConversionError::ArcReason;
    const QString radius = QString::number(error.Radius());
    switch (error.GetArcReason()) {
    case Reason::NoRadius:
        return {"ArcNotReadMsg", "ArcNoRadiusMsg", "no R word", {}};
    case Reason::RadiusTooSmall:
        return {"ArcErrorMsg",
                "ArcRadiusTooSmallMsg",
                "R%1 is too small for the chord %2",
                {radius, QString::number(error.Chord())}};
    case Reason::NegativeRadius:
        return {"ArcErrorMsg", "ArcNegativeRadiusMsg", "negative R%1", {radius}};
    case Reason::Plane:
        return {"ArcNotReadMsg",
                "ArcPlaneMsg",
                "an arc in plane G%1",
                {QString::number(error.Plane())}};
    case Reason::None:
        break;
    }
    return {"ArcErrorMsg", nullptr, "", {}};
}

// The first sentence of the user's message.
QString headline(const ConversionError& error, const ArcReasonTexts& reason)
{
    switch (error.GetKind()) {
    case ConversionError::Kind::Arc:
        return text(reason.headline);
    case ConversionError::Kind::NotANumber:
        return text("NotANumberMsg").arg(error.Word());
    case ConversionError::Kind::Chain:
        return text("ChainNotSolvedMsg").arg(error.Word(), error.Reason());
    case ConversionError::Kind::TooManyLines:
        return text("TooManyLinesErrorMsg")
            .arg(QString::number(error.LineBound(), 'f', 0),
                 QString::number(error.SecondsBound() / 3600.0, 'f', 1));
    case ConversionError::Kind::TooManyPoints:
        break;
    }
    return text("TooManyPointsErrorMsg").arg(QString::fromStdString(error.what()));
}

QString filled(QString pattern, const QStringList& values)
{
    for (const QString& value : values)
        pattern = pattern.arg(value);
    return pattern;
}

} // namespace

void ConversionFailed(const ConversionError& error)
{
    const bool arc = error.GetKind() == ConversionError::Kind::Arc;
    const ArcReasonTexts reason = arcReasonTexts(error);
    QString log = QString::fromStdString(error.what());
    if (arc)
        log += QStringLiteral(": ") + filled(QLatin1String(reason.log), reason.values);
    if (error.LineNumber() > 0)
        log += QStringLiteral(" (line %1: \"%2\")")
                   .arg(QString::number(error.LineNumber()), error.LineText());
    qWarning().noquote() << "G-code conversion stopped:" << log;
    QString message = headline(error, reason);
    if (error.LineNumber() > 0)
        message += QLatin1Char('\n') +
                   text("LineMsg").arg(QString::number(error.LineNumber()), error.LineText());
    if (arc && reason.key)
        message += QLatin1Char('\n') + filled(text(reason.key), reason.values);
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
