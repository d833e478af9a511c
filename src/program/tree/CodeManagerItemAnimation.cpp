// The program played for one NC item: the way in from the item before it (or from the top
// item's header, through a tool change where the spindle must change tools), the item's own code
// and the way out; the fifth axis's reference angle and unwrapping; the playing time.
#include "CodeManagerItem.h"

#include "HeaderTail.h"
#include "ItemCodeText.h"
#include "JobPostProcessor.h"
#include "SharedMethods.h"
#include "ToolData.h"
#include "UserTopItem.h"
#include "readConfig.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace VESK {

namespace {

// Pieces are joined so that no line of one runs into the first line of the next.
void appendPiece(QString& text, const QString& piece)
{
    if (piece.isEmpty())
        return;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    text += piece;
}

QString repeated(const QString& line, int times = 10)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += line + QLatin1Char('\n');
    return text;
}

// The pattern of the fifth axis's words on a chain; invalid when the chain has no such axis.
QRegularExpression fifthAxisWord(const QString& chain, QChar& letter)
{
    letter = ConfigReader::getInstance()->GetAxisMap(chain, false).value(5);
    if (letter.isNull())
        return QRegularExpression();
    // Made once per letter and shared: compiling the pattern costs more than searching a
    // lead-out with it, and every item of a job asks for it when it regenerates.
    static QHash<QChar, QRegularExpression> made;
    auto pattern = made.find(letter);
    if (pattern == made.end())
        pattern = made.insert(
            letter, QRegularExpression(QStringLiteral("%1(-?\\d*\\.?\\d+)").arg(letter)));
    return *pattern;
}

} // namespace

QString CodeManagerItem::GetAnimationText()
{
    UserTopItem* top = TopItem();
    if (!top) {
        qCritical() << "parent is nullptr.";
        return QString();
    }
    top->UpdateHeaderTail();
    QString text = entryPart(GetToolChangeActionString());
    appendPiece(text, exitPart());
    return text;
}

QString CodeManagerItem::entryPart(const QString& toolChange)
{
    const std::shared_ptr<AuxiliaryAxis> axis = TopAuxiliaryAxis();
    QString text;
    if (!toolChange.isEmpty()) {
        text = toolChange;
        appendPiece(text, IsoCode);
        return text;
    }
    const CodeManagerItem* previous = GetPreviousItem();
    if (type() == CurveItemType) {
        const CodeManagerItem* next = GetNextItem();
        const QString joined = (previous ? previous->LeadOut : QString()) + IsoCode +
                               (next ? next->LeadIn : QString());
        return ItemCodeText::Resampled(joined, Chain, axis, true);
    }
    if (previous) {
        text = ItemCodeText::Resampled(previous->LeadOut + QLatin1Char('\n') + LeadIn, Chain, axis);
    } else {
        const HeaderTail* record = TopItem()->GetHeaderTailManager()->Find(Chain);
        const QString header = record ? record->header : QString();
        text = ItemCodeText::Resampled(
            SharedMethods::AppendStagedAxisMoves(
                header, LeadIn, Chain,
                ItemCodeText::StagesOf(JobPostProcessor::Instance().Configulation().entrySequence)),
            Chain, axis);
    }
    appendPiece(text, IsoCode);
    return text;
}

QString CodeManagerItem::exitPart()
{
    const UserTopItem* top = TopItem();
    const std::shared_ptr<AuxiliaryAxis> axis = TopAuxiliaryAxis();
    const bool last = top->indexOfChild(this) == top->childCount() - 1;
    if (!last)
        return ItemCodeText::Resampled(LeadOut, Chain, axis);
    const HeaderTail* record = top->GetHeaderTailManager()->Find(Chain);
    return ItemCodeText::Resampled(
        SharedMethods::AppendStagedAxisMoves(
            LeadOut, record ? record->tail : QString(), Chain,
            ItemCodeText::StagesOf(JobPostProcessor::Instance().Configulation().exitSequence)),
        Chain, axis);
}

bool CodeManagerItem::IsToolChangeNeeded(QString& command) const
{
    const ConfigReader* config = ConfigReader::getInstance();
    const spindleStruct* spindle = Tool ? config->GetSpindle(Tool->SpindleNo) : nullptr;
    if (!spindle || spindle->range.toInt() < 2)
        return false;
    const QTreeWidgetItem* up = parent();
    if (!up)
        return false;
    const int row = up->indexOfChild(const_cast<CodeManagerItem*>(this));
    if (row == 0)
        return true;
    for (int earlier = row - 1; earlier >= 0; --earlier) {
        const auto* item = dynamic_cast<const CodeManagerItem*>(up->child(earlier));
        if (!item)
            return false;
        if (!item->IsChecked() || item->Chain != Chain || !item->Tool ||
            item->Tool->SpindleNo != Tool->SpindleNo)
            continue;
        if (item->Tool->ToolNo == Tool->ToolNo)
            return false;
        const spindleStruct* earlierSpindle = config->GetSpindle(item->Tool->SpindleNo);
        if (!earlierSpindle) {
            qWarning() << "Not found correct spindle";
            return false;
        }
        QString line = earlierSpindle->toolChangeString;
        command = repeated(line.replace(QLatin1Char('#'), QString::number(item->Tool->ToolNo)));
        return true;
    }
    return false;
}

QString CodeManagerItem::GetToolChangeCommand() const
{
    const ConfigReader* config = ConfigReader::getInstance();
    const spindleStruct* spindle = Tool ? config->GetSpindle(Tool->SpindleNo) : nullptr;
    if (!spindle || spindle->range.isEmpty())
        return QString();
    QString change = spindle->toolChangeString;
    QString start = spindle->startString;
    const userCommandStruct* commands = config->GetUserCommand();
    return repeated(change.replace(QLatin1Char('#'), QString::number(Tool->ToolNo))) +
           repeated(start.replace(QLatin1Char('#'), QString::number(ItemRpm, 'g', 6))) +
           repeated(commands ? commands->delay : QString());
}

QString CodeManagerItem::GetToolChangeActionString()
{
    QString command;
    if (!IsToolChangeNeeded(command))
        return QString();
    if (!TopItem()) {
        qWarning() << "parent is nullptr";
        return QString();
    }
    const std::shared_ptr<AuxiliaryAxis> axis = TopAuxiliaryAxis();
    const QString home = ConfigReader::getInstance()->GetHomePositionCode(Chain);
    // Retract from where the item before left the machine, up to the home height.
    if (const CodeManagerItem* previous = GetPreviousItem()) {
        QStringList lines = ItemCodeText::NonEmptyLines(previous->LeadOut);
        if (!lines.isEmpty()) {
            QString raised = lines.last();
            SharedMethods::ReplaceSpecifyAxis(home, raised, Chain, {3});
            lines.append(raised);
            command += ItemCodeText::Resampled(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'),
                                               Chain, axis);
        }
    }
    command += GetToolChangeCommand();
    // Approach at the home height above the item's start, then its lead-in.
    const QStringList lines = ItemCodeText::NonEmptyLines(LeadIn);
    if (!lines.isEmpty()) {
        // Every axis but the third takes the start's value (those the chain has).
        QList<int> ids;
        for (int id : ConfigReader::getInstance()->GetAxisMap(Chain, true).keys())
            if (id != 3)
                ids.append(id);
        QString above = home;
        SharedMethods::ReplaceSpecifyAxis(lines.first(), above, Chain, ids);
        command += ItemCodeText::Resampled(
            above + QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + QLatin1Char('\n'), Chain,
            axis);
    }
    return command;
}

float CodeManagerItem::GetReferenceAngle() const
{
    const CodeManagerItem* previous = GetPreviousItem();
    if (!previous)
        return 0;
    QChar letter;
    const QRegularExpression word = fifthAxisWord(Chain, letter);
    if (letter.isNull())
        return 0;
    QRegularExpressionMatch match;
    if (previous->LeadOut.lastIndexOf(word, -1, &match) < 0)
        return 0;
    return match.captured(1).toFloat();
}

void CodeManagerItem::UnwrapRotaryAxis(QString& code) const
{
    QChar letter;
    const QRegularExpression word = fifthAxisWord(Chain, letter);
    if (letter.isNull())
        return;
    const QRegularExpressionMatch first = word.match(code);
    if (!first.hasMatch())
        return;
    const float a = first.captured(1).toFloat();
    const float r = GetReferenceAngle();
    const float a2 = a > 0 ? a - 360 : a + 360;
    if (!(std::fabs(r - a2) < std::fabs(r - a)))
        return;
    QStringList lines = ItemCodeText::NonEmptyLines(code);
    for (QString& line : lines) {
        const QRegularExpressionMatch match = word.match(line);
        if (!match.hasMatch())
            continue;
        const double x = match.captured(1).toDouble();
        const QString shifted =
            QStringLiteral("%1%2").arg(letter).arg(x > 0 ? x - 360 : x + 360, 0, 'g', 6);
        // The same word, not a longer number that starts like it.
        line.replace(QRegularExpression(QRegularExpression::escape(match.captured(0)) +
                                        QStringLiteral("(?![\\d.])")),
                     shifted);
    }
    code = lines.join(QLatin1Char('\n'));
}

} // namespace VESK
