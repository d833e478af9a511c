/*
 * Builds the player's text in two steps: the checked items of each top item are sorted into chain
 * groups, then each group is written out as a run from spindle start to spindle stop. The moves
 * that join items are resampled, while the items' own code goes in unchanged. Nothing is kept
 * between calls; the items, the configuration and the machine description are only read.
 */
#include "PlayProgram.h"

#include "CodeManagerItem.h"
#include "HeaderTail.h"
#include "ItemCodeText.h"
#include "PostProcessorConfigulation.h"
#include "SharedMethods.h"
#include "ToolData.h"
#include "UserTopItem.h"
#include "readConfig.h"

namespace PlayProgram {

namespace {

using VESK::CodeManagerItem;

struct ChainGroup
{
    QString chain;
    QVector<CodeManagerItem*> items;
};

// Unchecked items and children that are no code items are left out. For checked items on chains A,
// B, A, a multiChain of 1 gives two groups, A with the first and third item and B with the second;
// any other value gives three groups in tree order.
QVector<ChainGroup> groupsOf(const UserTopItem* top, int multiChain)
{
    QVector<ChainGroup> groups;
    for (int row = 0; row < top->childCount(); ++row) {
        auto* item = dynamic_cast<CodeManagerItem*>(top->child(row));
        if (!item || !item->IsChecked())
            continue;
        ChainGroup* group = nullptr;
        if (multiChain == 1) {
            for (ChainGroup& existing : groups)
                if (existing.chain == item->Chain)
                    group = &existing;
        } else if (!groups.isEmpty() && groups.last().chain == item->Chain) {
            group = &groups.last();
        }
        if (!group) {
            groups.append({item->Chain, {}});
            group = &groups.last();
        }
        // A group gets its first item in the same pass that makes it, so no group is empty.
        // groupCode relies on this when it takes the first and last item.
        group->items.append(item);
    }
    return groups;
}

// Writes the line ten times, with each # replaced by the value: "S#" with "8000" gives ten lines
// "S8000". An empty value just removes the #.
QString repeated(QString line, const QString& value)
{
    line.replace(QLatin1Char('#'), value);
    QString text;
    for (int i = 0; i < 10; ++i)
        text += line + QLatin1Char('\n');
    return text;
}

const spindleStruct* spindleOf(const CodeManagerItem* item)
{
    // An item without a tool has no spindle, and callers then write neither a start nor a stop for
    // it.
    return item->Tool ? ConfigReader::getInstance()->GetSpindle(item->Tool->SpindleNo) : nullptr;
}

bool hasChanger(const spindleStruct* spindle)
{
    return spindle && spindle->range.toInt() >= 2;
}

// The spindle start (with the tool change where the spindle changes tools).
QString startBlock(const CodeManagerItem* item)
{
    const spindleStruct* spindle = spindleOf(item);
    if (!spindle)
        return QString();
    if (hasChanger(spindle))
        return item->GetToolChangeCommand();
    return repeated(spindle->startString, QString::number(item->ItemRpm, 'g', 6));
}

bool toolChangeBetween(const CodeManagerItem* before, const CodeManagerItem* item)
{
    // A change is needed only when both items have tools on the same spindle, that spindle has a
    // changer and the tool numbers differ.
    return hasChanger(spindleOf(item)) && before->Tool && item->Tool &&
           before->Tool->SpindleNo == item->Tool->SpindleNo &&
           before->Tool->ToolNo != item->Tool->ToolNo;
}

QString groupCode(const UserTopItem* top, const ChainGroup& group,
                  const VESK::PostProcessorConfigulation& configulation)
{
    const QString& chain = group.chain;
    const std::shared_ptr<AuxiliaryAxis> axis = top->GetAuxiliaryAxis();
    const HeaderTail* record = top->GetHeaderTailManager()->Find(chain);
    // The entry runs from the chain's header to its item header, the exit from the item tail back
    // to the tail. A chain without a record uses empty texts for all four.
    const QString entry = SharedMethods::AppendStagedAxisMoves(
        record ? record->header : QString(), record ? record->itemHeader : QString(), chain,
        ItemCodeText::StagesOf(configulation.entrySequence));
    const QString exit = SharedMethods::AppendStagedAxisMoves(
        record ? record->itemTail : QString(), record ? record->tail : QString(), chain,
        ItemCodeText::StagesOf(configulation.exitSequence));
    const QString home = ConfigReader::getInstance()->GetHomePositionCode(chain);
    const auto resampled = [&](const QString& text) {
        return ItemCodeText::Resampled(text, chain, axis);
    };

    QString code = startBlock(group.items.first());
    code += resampled(entry + QLatin1Char('\n') + group.items.first()->LeadIn);
    for (int i = 0; i < group.items.size(); ++i) {
        const CodeManagerItem* item = group.items.at(i);
        if (i > 0) {
            const CodeManagerItem* before = group.items.at(i - 1);
            if (toolChangeBetween(before, item)) {
                // With a tool change the joining path is cut in two at the home position: lead-out
                // to home, the change, then home to the next lead-in. Each half is resampled on
                // its own, so the change command stays outside the resampled text.
                code += resampled(before->LeadOut + QLatin1Char('\n') + home);
                code += item->GetToolChangeCommand();
                code += resampled(home + QLatin1Char('\n') + item->LeadIn);
            } else {
                code += resampled(before->LeadOut + QLatin1Char('\n') + item->LeadIn);
            }
        }
        code += item->IsoCode;
        // The next block must start on a line of its own, and item code need not end with a line
        // feed.
        if (!code.endsWith(QLatin1Char('\n')))
            code += QLatin1Char('\n');
    }
    code += resampled(group.items.last()->LeadOut + QLatin1Char('\n') + exit);
    if (const spindleStruct* spindle = spindleOf(group.items.last()))
        if (!spindle->stopString.isEmpty())
            code += repeated(spindle->stopString, QString());
    return code;
}

} // namespace

QString Build(const QVector<UserTopItem*>& topItems,
              const VESK::PostProcessorConfigulation& configulation)
{
    QString program;
    for (const UserTopItem* top : topItems) {
        if (!top)
            continue;
        for (const ChainGroup& group : groupsOf(top, configulation.multiChain))
            program += groupCode(top, group, configulation);
        // Also written for a top item without checked items, which thus leaves an empty line; a
        // null entry leaves nothing.
        program += QLatin1Char('\n');
    }
    return program;
}

} // namespace PlayProgram
