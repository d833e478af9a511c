/*
 * Turns finished machine code into the stored code of an item, or puts the item into its failed
 * state. Finish splits the text, resamples the body and stores the parts with the work code; its
 * failure exits go through Fail, which empties the four texts.
 */
#include "MadeItemCode.h"

#include "CodeManagerItem.h"
#include "ConverterMessages.h"
#include "ExtractAxisValues.h"
#include "ItemCodeText.h"
#include "LanguageReader.h"
#include "multiThreadedTimeOptimal.h"

#include <QDebug>

#include <cmath>

namespace VESK {
namespace MadeItemCode {

Parts Split(const QString& machineCode)
{
    QStringList lines = ItemCodeText::NonEmptyLines(machineCode);
    Parts parts;
    if (lines.isEmpty())
        return parts;
    parts.leadIn = lines.first();
    // Lines A, B, C, D give the lead-in A, the lead-out C and D, and the body A, B, C. A single
    // line is both lead-in and lead-out and leaves the body empty.
    parts.leadOut = lines.size() < 3
                        ? lines.last()
                        : lines.at(lines.size() - 2) + QLatin1Char('\n') + lines.last();
    lines.removeLast();
    parts.body = lines.join(QLatin1Char('\n'));
    return parts;
}

void Finish(CodeManagerItem& item, const QString& workCode, const QString& machineCode)
{
    if (!item.TopItem()) {
        qCritical() << "parent is nullptr.";
        Fail(item, item.NoCodeMessage(false));
        return;
    }
    const Parts parts = Split(machineCode);
    const QString optimised =
        TimeOptimalIsoCode(parts.body, item.Chain, item.TopAuxiliaryAxis(), 1.0, false);
    if (optimised.isEmpty()) {
        // A feed of 0 times nothing; with a feed, the resampling failed and said so.
        const double feed = LastFeedOfIsoCode(parts.body);
        // A last feed of 0.05 fails with that number in the message. A feed of 20 takes the other
        // branch, where toldAlready keeps the user from getting a second message.
        if (std::fabs(feed) < 0.1)
            Fail(item,
                 Tr(QStringLiteral("CodeManagerItem"), QStringLiteral("FeedTooLowMsg")).arg(feed));
        else
            Fail(item, item.NoCodeMessage(false), true);
        return;
    }
    item.SetCode(parts.leadIn, parts.leadOut, optimised, workCode);
    item.UpdateTime();
    item.UpdateItemText();
    item.UpdateNeighbourCurveItems();
}

void Fail(CodeManagerItem& item, const QString& why, bool toldAlready)
{
    item.SetCode(QString(), QString(), QString(), QString());
    item.SetFailureMessage(why);
    if (!toldAlready)
        // Named as its row shows it once it is painted.
        HandleIsoCode::ConverterMessages::ItemFailed(why, item.ShownLabel(item.DisplayName));
    item.UpdateItemText();
}

} // namespace MadeItemCode
} // namespace VESK
