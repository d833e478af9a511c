/*
 * Builds the user's text for a stopped conversion or a warning, then either hands it to the
 * innermost living Gathering or shows it in a box. ConversionFailed takes the longest path:
 * arcReasonTexts and codeKey choose text keys, headline fills the first sentence and LineMessage
 * adds the program line. The reporting functions share gathered() as their switch: it returns
 * false when nothing gathers, and only then does the caller open a prompt. The current Gathering
 * and its contents are shared between threads under one mutex.
 */
#include "ConverterMessages.h"

#include "ArcInterpolation.h"
#include "LanguageReader.h"
#include "Prompts.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace HandleIsoCode {
namespace ConverterMessages {

namespace {

const QString kIcon = QStringLiteral(":/Icon/Logo.png");

// The gathering that takes the messages now; guarded, as conversions run on other threads.
QMutex& gatheringMutex()
{
    // Built on the first call; C++ makes that initialization thread-safe, so no caller can meet an
    // unconstructed mutex.
    static QMutex mutex;
    return mutex;
}
// Head of a stack linked through m_outer, null when nothing gathers; read and changed only with
// the mutex held.
Gathering* g_gathering = nullptr;

// Keeps the message when a gathering lives; false when it is to be shown.
bool gathered(const QString& subject, const QString& message, bool failure)
{
    // Held until Keep returns: the destructor takes the same mutex, so the gathering cannot go
    // away between the null test and the call.
    const QMutexLocker lock(&gatheringMutex());
    if (!g_gathering)
        return false;
    g_gathering->Keep({subject, message, failure});
    return true;
}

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
    // Null when there is no second sentence to add; ConversionFailed tests it before use.
    const char* key;
    const char* log;
    // In marker order: the first value fills %1 and the second %2, in the log text and the user's
    // text alike.
    QStringList values;
};

ArcReasonTexts arcReasonTexts(const ConversionError& error)
{
    using Reason = ConversionError::ArcReason;
    // The default format keeps six significant digits: 12.3456789 is shown as 12.3457.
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
    // Also reached for errors that are not arcs, as ConversionFailed calls this for every error
    // but uses the result only for the Arc kind.
    return {"ArcErrorMsg", nullptr, "", {}};
}

// The key of the user's text for a code error; each takes the code and the other code or name.
const char* codeKey(ConversionError::CodeReason reason)
{
    using Reason = ConversionError::CodeReason;
    // A reason added to the enum without a case here falls through to the general "not read" text.
    switch (reason) {
    case Reason::Offset:
        return "CodeOffsetMsg";
    case Reason::ReturnBetweenMoves:
        return "CodeReturnBetweenMovesMsg";
    case Reason::Subprogram:
        return "CodeSubprogramMsg";
    case Reason::Cycle:
        return "CycleNotReadMsg";
    case Reason::WorkOffsetChanged:
        return "WorkOffsetChangedMsg";
    case Reason::ToolChanged:
        return "ToolChangedMsg";
    case Reason::TwoWords:
        return "TwoWordsMsg";
    case Reason::TwoCodes:
        return "TwoCodesMsg";
    case Reason::AxisMissing:
        return "AxisMissingMsg";
    case Reason::FeedNotPositive:
        return "FeedNotPositiveMsg";
    case Reason::NotRead:
    case Reason::None:
        break;
    }
    return "CodeNotReadMsg";
}

// The first sentence of the user's message.
QString headline(const ConversionError& error, const ArcReasonTexts& reason)
{
    switch (error.GetKind()) {
    case ConversionError::Kind::Code: {
        QString message = text(codeKey(error.GetCodeReason())).arg(error.Word());
        // The first arg() has used up %1, so a second one fills %2. Texts without %2 skip it,
        // because Qt warns about an argument that has no marker.
        return message.contains(QLatin1String("%2")) ? message.arg(error.Other()) : message;
    }
    case ConversionError::Kind::NoMove:
        return text("NoMoveMsg");
    case ConversionError::Kind::Arc:
        return text(reason.headline);
    case ConversionError::Kind::NotANumber:
        return text("NotANumberMsg").arg(error.Word());
    case ConversionError::Kind::Chain:
        return text("ChainNotSolvedMsg").arg(error.Word(), error.Reason());
    case ConversionError::Kind::TooManyLines:
        // Format 'f' keeps a large line bound free of an exponent; the time bound is turned from
        // seconds into hours, so 5400 shows as 1.5.
        return text("TooManyLinesErrorMsg")
            .arg(QString::number(error.LineBound(), 'f', 0),
                 QString::number(error.SecondsBound() / 3600.0, 'f', 1));
    case ConversionError::Kind::TooManyPoints:
        break;
    }
    return text("TooManyPointsErrorMsg").arg(QString::fromStdString(error.what()));
}

// Each arg() fills the lowest marker left, so "R%1 is too small for the chord %2" with 4 and 10
// gives "R4 is too small for the chord 10". An empty list leaves the pattern as it is.
QString filled(QString pattern, const QStringList& values)
{
    for (const QString& value : values)
        pattern = pattern.arg(value);
    return pattern;
}

} // namespace

QString LineMessage(std::size_t number, const QString& lineText, const TextPlace& place)
{
    const QString line = QString::number(number);
    // The arg() overload with several strings fills all markers in one pass, so a program line
    // that itself holds "%2" is not taken for a marker.
    if (!place.InFile())
        return text("LineMsg").arg(line, lineText);
    const QString fileLine = QString::number(place.firstLine + number - 1);
    if (place.firstLine == 1)
        return text("FileLineMsg").arg(fileLine, place.file, lineText);
    return text("SectionLineMsg").arg(fileLine, place.file, line, lineText);
}

QString ConversionFailed(const ConversionError& error, const QString& subject,
                         const TextPlace& place)
{
    const bool arc = error.GetKind() == ConversionError::Kind::Arc;
    const ArcReasonTexts reason = arcReasonTexts(error);
    QString log = QString::fromStdString(error.what());
    if (arc)
        log += QStringLiteral(": ") + filled(QLatin1String(reason.log), reason.values);
    if (error.LineNumber() > 0) {
        // The line as the user's message names it.
        QString line = QStringLiteral("line %1").arg(error.LineNumber());
        if (place.InFile()) {
            line = QStringLiteral("line %1 of %2")
                       .arg(place.firstLine + error.LineNumber() - 1)
                       .arg(place.file);
            if (place.firstLine > 1)
                line += QStringLiteral(", line %1 of the item's program").arg(error.LineNumber());
        }
        log += QStringLiteral(" (%1: \"%2\")").arg(line, error.LineText());
    }
    // Logged before the choice between box and gathering, so the log has the details either way.
    // noquote() keeps Qt from escaping the quotation marks already in the text.
    qWarning().noquote() << "G-code conversion stopped:" << log;
    QString message = headline(error, reason);
    if (error.LineNumber() > 0)
        message += QLatin1Char('\n') + LineMessage(error.LineNumber(), error.LineText(), place);
    if (arc && reason.key)
        message += QLatin1Char('\n') + filled(text(reason.key), reason.values);
    // The last argument marks a failure rather than a warning. The caller gets the message back
    // whether it was shown or kept.
    if (!gathered(subject, message, true))
        Prompts::Critical(nullptr, text("ErrorTitle"), message, QMessageBox::Ok, kIcon);
    return message;
}

// Writes nothing to the log itself, unlike ConversionFailed.
QString TimeOptimalFailed(const QString& subject)
{
    const QString message = text("TimeOptimalFailedMsg");
    if (!gathered(subject, message, true))
        Prompts::Critical(nullptr, text("ErrorTitle"), message, QMessageBox::Ok, kIcon);
    return message;
}

// Takes a finished text, so neither a language key nor a log line is involved here.
void ItemFailed(const QString& message, const QString& subject)
{
    if (!gathered(subject, message, true))
        Prompts::Critical(nullptr, text("ErrorTitle"), message, QMessageBox::Ok, kIcon);
}

void OffsetRefused(const QString& subject)
{
    qWarning() << "The work-plane offset is ignored: the rotary axes move during the program.";
    // Passed on with failure false: the offset is dropped, but the item still has its code.
    if (!gathered(subject, text("OffsetInvalidMsg"), false))
        Prompts::Warning(nullptr, text("WarningTitle"), text("OffsetInvalidMsg"), QMessageBox::Ok,
                         kIcon);
}

void CompensationIgnored(const QString& code, const QString& subject)
{
    qWarning().noquote() << "Cutter compensation" << code
                         << "is not applied: the path is converted as programmed.";
    const QString message = text("CompensationIgnoredMsg").arg(code);
    if (!gathered(subject, message, false))
        Prompts::Warning(nullptr, text("WarningTitle"), message, QMessageBox::Ok, kIcon);
}

void WorkOffsetOfTheItem(const QString& code, const QString& system, const QString& subject)
{
    qWarning().noquote() << "The program selects the work offset" << code
                         << "but is cut in the item's coordinate system" << system;
    const QString message = text("WorkOffsetOtherMsg").arg(code, system);
    if (!gathered(subject, message, false))
        Prompts::Warning(nullptr, text("WarningTitle"), message, QMessageBox::Ok, kIcon);
}

void MirrorNotApplied(const QString& chain, const QString& subject)
{
    qWarning().noquote() << "The mirror angle is ignored: the chain" << chain
                         << "has no fourth and fifth axes.";
    const QString message = text("MirrorNotAppliedMsg").arg(chain);
    if (!gathered(subject, message, false))
        Prompts::Warning(nullptr, text("WarningTitle"), message, QMessageBox::Ok, kIcon);
}

// Puts itself on top of the stack and remembers the gathering it covers, which receives nothing
// until this one ends.
Gathering::Gathering()
{
    const QMutexLocker lock(&gatheringMutex());
    m_outer = g_gathering;
    g_gathering = this;
}

// Uncovers the outer gathering, so nested ones must end in the reverse order of their making.
// Messages not taken by then are lost, not passed outward.
Gathering::~Gathering()
{
    const QMutexLocker lock(&gatheringMutex());
    g_gathering = m_outer;
}

// Takes no lock itself: the caller must hold the mutex, as gathered() does, and locking this
// non-recursive mutex again would deadlock. The failure flag is not part of the key, so the first
// message's flag stands.
void Gathering::Keep(Message message)
{
    // A conversion run again in the same reading (an item after one that changed) says the
    // same again: it is told once.
    const QPair<QString, QString> key(message.subject, message.text);
    if (m_kept.contains(key))
        return;
    // The key holds its own strings, so moving the message away afterwards does not disturb it.
    m_kept.insert(key);
    m_messages.push_back(std::move(message));
}

std::vector<Gathering::Message> Gathering::Take()
{
    const QMutexLocker lock(&gatheringMutex());
    // Cleared together with the messages, so that a text repeated after this call counts as new.
    m_kept.clear();
    return std::exchange(m_messages, {});
}

} // namespace ConverterMessages
} // namespace HandleIsoCode
