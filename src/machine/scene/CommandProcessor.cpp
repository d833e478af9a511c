/*
 * Routes NC text to the scene nodes registered for it. Text with a capital M is looked up by its
 * code, first in commandMap and then in toolChangeCommandMap; other text goes to an axis by its
 * first character. The maps must be filled before text arrives, since a key that is not found does
 * nothing. A tool change also searches the list last handed to UpdateToolList.
 */
#include "CommandProcessor.h"

#include "AxisBase.h"
#include "ParaReader.h"
#include "SceneLinks.h"
#include "SpindleNode.h"
#include "ToolsManager.h"

#include <QDebug>
#include <QVector>

#include <typeinfo>

CommandProcessor::CommandProcessor()
{
    VESK::ToolsManager::getInstance()->RegisterObserver(this, typeid(CommandProcessor).name());
}

CommandProcessor::~CommandProcessor()
{
    if (VESK::ToolsManager* library = VESK::ToolsManager::existingInstance())
        library->RemoveObserver(this);
}

namespace {

// The command-map key of a word: its first character. Axis words arrive at every player tick, so
// the keys of the capital letters are made once instead of once per word.
QString commandKey(const QString& word)
{
    static const QVector<QString> letters = [] {
        QVector<QString> keys;
        for (char c = 'A'; c <= 'Z'; ++c)
            keys.append(QString(QLatin1Char(c)));
        return keys;
    }();
    // The word must not be empty here; reciveAdjustmentString returns before the call for such
    // text.
    const QChar first = word.at(0);
    if (first >= QLatin1Char('A') && first <= QLatin1Char('Z'))
        return letters.at(first.unicode() - 'A');
    return word.left(1);
}

} // namespace

bool CommandProcessor::reciveAdjustmentString(const QString& text)
{
    if (text.contains(QLatin1Char('M')))
        return HandleSpindleStatusChange(text);
    if (text.isEmpty())
        return false;
    // A key that is not in the map yields null, and the cast of null or of a node of another class
    // is null too, so such words are dropped.
    if (auto* axis = dynamic_cast<AxisBase*>(commandMap.value(commandKey(text))))
        axis->SetValue(text);
    return false;
}

bool CommandProcessor::HandleSpindleStatusChange(const QString& line)
{
    // Takes the first code as written: "T12 M06" gives "M06", which does not find a key "M6".
    const QString code = mCodePattern.match(line).captured(0);
    if (code.isEmpty())
        return false;
    if (auto* spindle = dynamic_cast<SpindleNode*>(commandMap.value(code))) {
        spindle->HandleCommand(line);
        ParaReader settings;
        if (ParaReader::IsTrue(settings.Text(QStringLiteral("MotionNode/StopWhenTheSpindleStatusChanges")))) {
            qInfo() << "StopAnimationWhenSpindleStatusChanges.";
            if (SceneHubServices* hub = SceneHubServices::Instance())
                hub->StopPlayerWhenAsked();
        }
        return false;
    }
    if (auto* spindle = dynamic_cast<SpindleNode*>(toolChangeCommandMap.value(code))) {
        const bool mounted = ChangeTool(line, spindle);
        // Sent whether or not a tool was mounted; the return value carries that result.
        emit updateCollisionObject(QStringList());
        return mounted;
    }
    return false;
}

bool CommandProcessor::ChangeTool(const QString& line, SpindleNode* spindle)
{
    static const QRegularExpression toolWord(QStringLiteral("T(\\d+)"));
    bool ok = false;
    // Without a T word the capture is empty, so the conversion fails and ok stays false. "T12 M06"
    // gives 12.
    const int number = toolWord.match(line).captured(1).toInt(&ok);
    if (!ok)
        return false;
    for (ToolData* tool : qAsConst(ToolList)) {
        // Both the number and the spindle must fit, so spindles may hold tools of equal number;
        // the first fit wins.
        if (tool && tool->ToolNo == number && tool->SpindleNo == spindle->Id()) {
            spindle->recvNewTool(*tool);
            return true;
        }
    }
    return false;
}

void CommandProcessor::addToolChangeCommandMap(const QMap<QString, SoNode*>& map)
{
    for (auto it = map.begin(); it != map.end(); ++it)
        toolChangeCommandMap.insert(it.key(), it.value());
    for (auto it = toolChangeCommandMap.begin(); it != toolChangeCommandMap.end(); ++it)
        qInfo() << "key:" << it.key() << "\tvalue:" << static_cast<const void*>(it.value());
}

void CommandProcessor::UpdateToolList(QList<ToolData*> tools)
{
    // ChangeTool reads through these pointers later, so the tools must live until the next list
    // replaces them.
    ToolList = tools;
}

bool CommandProcessor::IsToolChanged(ToolData*)
{
    return true;
}
