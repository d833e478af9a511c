#include "UserPostProcessor.h"

#include "AxisValueRows.h"
#include "DwellCommand.h"
#include "ExtractAxisValues.h"
#include "LanguageReader.h"
#include "LongWork.h"
#include "SharedMethods.h"
#include "machineStatePreprocessing.h"
#include "readConfig.h"

#include <QDebug>
#include <QDomNode>
#include <QHash>

#include <cmath>

namespace VESK {

namespace {

qsizetype s_largestProgram = UserPostProcessor::kLargestProgram;

std::unique_ptr<UserPostProcessor>& processWide()
{
    static std::unique_ptr<UserPostProcessor> postProcessor;
    return postProcessor;
}

QString chainLetters(const ConfigReader& config, const QString& chain)
{
    QString letters;
    for (const QChar letter : config.GetAxisMap(chain, false))
        letters += letter;
    return letters;
}

// The value of every axis letter that the line names (the first word of the letter), for telling
// whether two chains' lines ask one axis for two places.
QMap<QChar, double> axisWords(const QString& line, const QString& letters)
{
    QMap<QChar, double> words;
    for (const QChar letter : letters) {
        const int at = line.indexOf(letter);
        if (at < 0)
            continue;
        if (const std::optional<double> value = LeadingNumberRun(QStringView(line).mid(at + 1)))
            words.insert(letter, *value);
    }
    return words;
}

// Chains side by side that all dwell on one line wait together: the longest of their dwells is
// the line's wait (two dwell words on one line would leave the controller to pick one).
void keepTheLongestDwell(QStringList& parts)
{
    if (parts.size() < 2)
        return;
    const ConfigReader& config = *ConfigReader::getInstance();
    const DwellCommand dwell(config.GetUserCommand() ? config.GetUserCommand()->delay : QString());
    double longest = -1;
    QString kept;
    for (const QString& part : parts) {
        qsizetype end = 0;
        const std::optional<double> seconds = dwell.SecondsAtStart(part, &end);
        if (!seconds || end != part.size())
            return;
        if (*seconds > longest) {
            longest = *seconds;
            kept = part;
        }
    }
    parts = QStringList{kept};
}

} // namespace

// ---- segments and groups ---------------------------------------------------------------------

QStringList ChainGroup::Lines() const
{
    return code.Joined().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void WorkCoodinateSegment::AddItem(PostProcessorItem* item)
{
    const QString chain = item->GetItemChain();
    ChainGroup* group = nullptr;
    if (multiChain == 0) {
        if (!groups.empty() && groups.back()->chain == chain)
            group = groups.back().get();
    } else if (multiChain == 1) {
        for (const std::unique_ptr<ChainGroup>& existing : groups)
            if (existing->chain == chain) {
                group = existing.get();
                break;
            }
    } else {
        return;
    }
    if (!group) {
        groups.push_back(std::make_unique<ChainGroup>());
        group = groups.back().get();
        group->chain = chain;
    }
    group->items.append(item);
}

QStringList WorkCoodinateSegment::GetChains() const
{
    QStringList chains;
    for (const std::unique_ptr<ChainGroup>& group : groups)
        if (!chains.contains(group->chain))
            chains.append(group->chain);
    return chains;
}

// ---- the object and its templates ------------------------------------------------------------

UserPostProcessor::UserPostProcessor(std::unique_ptr<PostProcessorConfigulation> configulation)
    : m_configulation(std::move(configulation))
{
    if (!m_configulation)
        m_configulation = PostProcessorConfigulation::FromXml(QByteArray());
}

UserPostProcessor::~UserPostProcessor() = default;

UserPostProcessor* UserPostProcessor::getInstance()
{
    std::unique_ptr<UserPostProcessor>& postProcessor = processWide();
    if (!postProcessor)
        postProcessor =
            std::make_unique<UserPostProcessor>(std::make_unique<PostProcessorConfigulation>());
    return postProcessor.get();
}

void UserPostProcessor::SetInstance(std::unique_ptr<UserPostProcessor> postProcessor)
{
    processWide() = std::move(postProcessor);
}

QVector<QStringList> UserPostProcessor::GetTemplates() const
{
    QVector<QStringList> templates;
    const QDomElement root = m_configulation->rootElement;
    for (QDomElement element = root.firstChildElement(QStringLiteral("Configulation"));
         !element.isNull(); element = element.nextSiblingElement(QStringLiteral("Configulation")))
        templates.append({element.attribute(QStringLiteral("Name")),
                          element.attribute(QStringLiteral("NickName")),
                          element.attribute(QStringLiteral("Image"))});
    return templates;
}

QDomElement UserPostProcessor::GetCurrentConfigulation() const
{
    if (m_currentTemplate.isNull())
        return QDomElement();
    return m_configulation->FindConfigulation(m_currentTemplate);
}

QStringList UserPostProcessor::GetCoordinateNames() const
{
    QStringList names;
    const QDomElement current = GetCurrentConfigulation();
    for (QDomNode node = current.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (!element.isNull() && element.tagName() == QLatin1String("Coordinate"))
            names.append(element.text().trimmed());
    }
    return names;
}

CodeRuleMachine UserPostProcessor::RuleMachine(const ConfigReader& config)
{
    CodeRuleMachine machine;
    if (const interpolationParametersStruct* interpolation = config.GetInterpolationParameters()) {
        machine.rapidThreshold = interpolation->rapidThreshold;
        machine.interpolationTime = interpolation->interpolationTime;
    }
    machine.axisLetters = [&config](const QString& chain) { return chainLetters(config, chain); };
    return machine;
}

void UserPostProcessor::SetPlannerFactory(PlannerFactory factory)
{
    m_plannerFactory = std::move(factory);
}

qsizetype UserPostProcessor::LargestProgram()
{
    return s_largestProgram;
}

void UserPostProcessor::SetLargestProgramForTesting(qsizetype characters)
{
    s_largestProgram = characters > 0 ? characters : kLargestProgram;
}

// ---- a run -----------------------------------------------------------------------------------

QString UserPostProcessor::GenerateIsoCode(const QVector<PostProcessorTopItem*>& topItems,
                                           bool playMode)
{
    m_playMode = playMode;
    m_topItems = topItems;
    m_startCoordinates.clear();
    m_lastSegment = false;
    m_refusal.clear();
    std::vector<std::unique_ptr<WorkCoodinateSegment>> segments = BuildSegments(topItems);
    const std::shared_ptr<machineStatePreprocessing> planner =
        m_plannerFactory ? m_plannerFactory() : machineStatePreprocessing::Create();
    planner->SetWritingFile(!playMode);
    planner->SetGroupsInSequence(m_configulation->multiChain != 1);
    // As a piece of long work: the planning is about a third of the time, the code rules the
    // rest.
    {
        const LongWork::Part planning(0, 0.3);
        ProcessSegments(segments, *planner);
    }
    const LongWork::Part rules(0.3, 1);
    // Once the user cancelled, the program is not used: nothing more of it is made.
    const QString text = m_refusal.isEmpty() && !LongWork::StopRequested()
                             ? AssembleTemplate(segments)
                             : QString();
    // The top items are the job tree's: nothing of them is kept after the run.
    m_topItems.clear();
    m_currentSegment = nullptr;
    return text;
}

std::vector<std::unique_ptr<WorkCoodinateSegment>>
UserPostProcessor::BuildSegments(const QVector<PostProcessorTopItem*>& topItems) const
{
    std::vector<std::unique_ptr<WorkCoodinateSegment>> segments;
    for (const PostProcessorTopItem* top : topItems) {
        if (!top)
            continue;
        auto segment = std::make_unique<WorkCoodinateSegment>();
        segment->name = top->GetWorkCoordinateSystemName();
        segment->multiChain = m_configulation->multiChain;
        segment->auxiliaryAxis = top->GetAuxiliaryAxis();
        for (PostProcessorItem* item : top->GetOutputItems())
            if (item)
                segment->AddItem(item);
        segments.push_back(std::move(segment));
    }
    return segments;
}

void UserPostProcessor::ProcessSegments(
    std::vector<std::unique_ptr<WorkCoodinateSegment>>& segments,
    machineStatePreprocessing& planner)
{
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // The user cancelled: the program is not used.
        if (LongWork::StopRequested())
            return;
        LongWork::Report(double(i) / double(segments.size()));
        WorkCoodinateSegment& segment = *segments[i];
        m_lastSegment = i + 1 == segments.size();
        m_currentSegment = &segment;
        // The last segment ends the run: no spindle is kept turning for a segment after it.
        const QMap<QString, const ToolData*> nextTools =
            m_lastSegment ? QMap<QString, const ToolData*>() : CollectNextTools(*segments[i + 1]);
        for (const std::unique_ptr<ChainGroup>& group : segment.groups)
            ProcessChainGroup(*group, planner, nextTools, segment.auxiliaryAxis);
        if (!planner.UnwritableSpeeds().empty()) {
            const machineStatePreprocessing::UnwritableSpeed& speed =
                planner.UnwritableSpeeds().front();
            m_refusal =
                Tr(QStringLiteral("UserPostProcessor"), QStringLiteral("CounterClockwiseErrorMsg"))
                    .arg(speed.spindle, QString::number(speed.speed, 'g', 6), speed.start);
            break;
        }
        if (segment.multiChain == 0)
            segment.code = JoinChainPieces(segment);
        else if (segment.multiChain == 1)
            segment.code = InterleaveChainGroups(segment, !m_playMode);
        if (!m_refusal.isEmpty())
            break;
        if (i == 0)
            m_startCoordinates = GetStartCoordinates(segment);
        m_currentSegment = nullptr;
    }
    m_lastSegment = false;
}

// Only checked items are cut: the first checked item of each chain decides which spindle the
// next segment starts with.
QMap<QString, const ToolData*>
UserPostProcessor::CollectNextTools(const WorkCoodinateSegment& segment) const
{
    QMap<QString, const ToolData*> tools;
    for (const std::unique_ptr<ChainGroup>& group : segment.groups) {
        if (tools.contains(group->chain))
            continue;
        for (const PostProcessorItem* item : group->items)
            if (item->IsChecked()) {
                tools.insert(group->chain, item->GetItemTool());
                break;
            }
    }
    return tools;
}

void UserPostProcessor::ProcessChainGroup(ChainGroup& group, machineStatePreprocessing& planner,
                                          const QMap<QString, const ToolData*>& nextTools,
                                          const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis)
{
    BuildEntryExitMotion(group);
    QString preAction;
    QString postAction;
    for (const std::shared_ptr<PrePostAction>& action : m_configulation->prePostActions) {
        if (action->chain == group.chain) {
            preAction = action->preAction;
            postAction = action->postAction;
            break;
        }
    }
    group.code = planner.Plan(group.header, group.tail, group.chain, preAction, postAction,
                                    m_configulation->entrySequence, m_configulation->exitSequence,
                                    group.items, nextTools, auxiliaryAxis);
}

// A group enters where its own first checked item begins and leaves where its own last one ends.
// The top item's record keeps the first and last lines of the chain over all its items: a chain
// that comes back after another one (A, B, A) would otherwise enter at the first group's start
// and leave from the last group's end, down into the work before going up. Without a record the
// group has no entry and exit moves at all.
void UserPostProcessor::BuildEntryExitMotion(ChainGroup& group) const
{
    QString header;
    QString tail;
    QString itemHeader;
    QString itemTail;
    GetUserHeaderTail(group.chain, header, tail);
    GetItemHeaderTail(group.chain, itemHeader, itemTail);
    HeaderTailLines record;
    if (findHeaderTail(group.chain, record))
        groupItemLines(group, itemHeader, itemTail);
    group.header = SharedMethods::AppendStagedAxisMoves(header, itemHeader, group.chain,
                                                        StageLists(m_configulation->entrySequence));
    group.tail = SharedMethods::AppendStagedAxisMoves(itemTail, tail, group.chain,
                                                      StageLists(m_configulation->exitSequence));
}

// The first line of the group's first checked item's lead-in and the last line of its last
// checked item's lead-out, where it has them.
void UserPostProcessor::groupItemLines(const ChainGroup& group, QString& itemHeader,
                                       QString& itemTail)
{
    const PostProcessorItem* first = nullptr;
    const PostProcessorItem* last = nullptr;
    for (const PostProcessorItem* item : group.items) {
        if (!item->IsChecked())
            continue;
        if (!first)
            first = item;
        last = item;
    }
    if (first) {
        const QStringList lines = first->GetLeadIn().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            itemHeader = lines.first();
    }
    if (last) {
        const QStringList lines = last->GetLeadOut().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            itemTail = lines.last();
    }
}

bool UserPostProcessor::findHeaderTail(const QString& chain, HeaderTailLines& lines) const
{
    if (!m_currentSegment)
        return false;
    for (const PostProcessorTopItem* top : m_topItems)
        if (top && top->GetWorkCoordinateSystemName() == m_currentSegment->name &&
            top->FindHeaderTail(chain, lines))
            return true;
    return false;
}

void UserPostProcessor::GetUserHeaderTail(const QString& chain, QString& header,
                                          QString& tail) const
{
    HeaderTailLines lines;
    if (!findHeaderTail(chain, lines))
        return;
    header = lines.header;
    tail = lines.tail;
}

void UserPostProcessor::GetItemHeaderTail(const QString& chain, QString& itemHeader,
                                          QString& itemTail) const
{
    HeaderTailLines lines;
    if (!findHeaderTail(chain, lines))
        return;
    itemHeader = lines.itemHeader;
    itemTail = lines.itemTail;
}

// ---- a segment's code ------------------------------------------------------------------------

QString UserPostProcessor::JoinChainGroups(const WorkCoodinateSegment& segment)
{
    return JoinChainPieces(segment).Joined();
}

ProgramPieces UserPostProcessor::JoinChainPieces(const WorkCoodinateSegment& segment)
{
    ProgramPieces code;
    for (const std::unique_ptr<ChainGroup>& group : segment.groups) {
        code.Append(group->code);
        if (!group->code.IsEmpty() && !group->code.EndsWith(QLatin1Char('\n')))
            code.Append(QLatin1Char('\n'));
    }
    return code;
}

QString UserPostProcessor::MergeChainLines(const QStringList& parts)
{
    if (parts.isEmpty())
        return QString();
    if (std::all_of(parts.begin(), parts.end(),
                    [&parts](const QString& part) { return part == parts.first(); }))
        return parts.first();
    static const QRegularExpression mWord(QStringLiteral("M\\d+"));
    for (const QString& part : parts) {
        if (part.contains(mWord)) {
            QString lines;
            for (const QString& each : parts)
                lines += each + QLatin1Char('\n');
            return lines;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// Line k of every chain's program runs at the same time as line k of the others. Two chains that
// ask one axis for two places on the same line cannot run at the same time: the segment is
// refused instead of writing a line the machine cannot carry out.
//
// The planner writes every command ten times; alone, a chain's repeats collapse in the code rules,
// but side by side they alternate with the other chain's lines (ten tool changes in a row). In a
// file a chain's line that repeats its line before is therefore left out: the chain gives no new
// command and stays where it is, and line k keeps the other chains' line k.
QString UserPostProcessor::InterleaveChainGroups(const WorkCoodinateSegment& segment, bool fileMode)
{
    if (segment.groups.empty())
        return QString();
    if (segment.groups.size() == 1)
        return segment.groups.front()->Lines().join(QLatin1Char('\n'));
    // Every axis of the machine counts, the auxiliary axes that a chain's code carries too.
    QString letters;
    for (const numericalAxisStruct* axis : ConfigReader::getInstance()->GetNumericalAxes())
        if (axis->name.size() == 1 && axis->name.at(0).isUpper())
            letters += axis->name.at(0);
    std::vector<QStringList> lines;
    int longest = 0;
    for (const std::unique_ptr<ChainGroup>& group : segment.groups) {
        lines.push_back(group->Lines());
        longest = std::max(longest, int(lines.back().size()));
    }
    QString code;
    for (int k = 0; k < longest; ++k) {
        QStringList parts;
        QMap<QChar, double> placed;
        QMap<QChar, int> placedBy;
        for (std::size_t g = 0; g < lines.size(); ++g) {
            if (k >= lines[g].size())
                continue;
            const QString& part = lines[g][k];
            if (!fileMode || k == 0 || part != lines[g][k - 1])
                parts.append(part);
            const QMap<QChar, double> words = axisWords(part, letters);
            for (auto word = words.begin(); word != words.end(); ++word) {
                const auto earlier = placed.constFind(word.key());
                if (earlier != placed.constEnd() && std::fabs(*earlier - word.value()) > 1e-9) {
                    qWarning() << "Chains"
                               << segment.groups[std::size_t(placedBy[word.key()])]->chain
                               << segment.groups[g]->chain << "move" << word.key()
                               << "to two places on line" << k + 1 << "of" << segment.name;
                    m_refusal = Tr(QStringLiteral("UserPostProcessor"),
                                   QStringLiteral("ChainConflictErrorMsg"))
                                    .arg(segment.name,
                                         segment.groups[std::size_t(placedBy[word.key()])]->chain,
                                         segment.groups[g]->chain, QString(word.key()))
                                    .arg(k + 1);
                    return QString();
                }
                placed.insert(word.key(), word.value());
                placedBy.insert(word.key(), int(g));
            }
        }
        if (parts.isEmpty())
            continue; // every chain repeats its line before (file mode)
        if (fileMode)
            keepTheLongestDwell(parts);
        code += MergeChainLines(parts);
        code += QLatin1Char('\n');
    }
    return code;
}

QString UserPostProcessor::AssembleTemplate(
    const std::vector<std::unique_ptr<WorkCoodinateSegment>>& segments)
{
    QString text;
    if (m_playMode) {
        for (const std::unique_ptr<WorkCoodinateSegment>& segment : segments) {
            for (const QString& piece : segment->code.Pieces())
                text += piece;
            text += QLatin1Char('\n');
        }
        return text;
    }
    const QDomElement current = GetCurrentConfigulation();
    // A template may name a coordinate system more than once: its code is made once, and written
    // again from where it stands in the text.
    QHash<QString, std::pair<qsizetype, qsizetype>> codes;
    int pieces = 0;
    for (QDomNode node = current.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull())
            continue;
        // The user cancelled: the program is not used.
        if (LongWork::StopRequested())
            return QString();
        ++pieces;
        const bool coordinate = element.tagName() == QLatin1String("Coordinate");
        const auto code = coordinate ? codes.constFind(element.text()) : codes.constEnd();
        if (coordinate && code == codes.constEnd()) {
            // The rules write the segment's code straight into the text: a program of millions
            // of lines is not held twice.
            const qsizetype start = text.size();
            AppendSegmentCode(segments, element.text(), text);
            codes.insert(element.text(), {start, text.size() - start});
        } else {
            const QString piece =
                coordinate ? text.mid(int(code->first), int(code->second)) : element.text();
            // Checked before the text grows: a template of many thousand places would otherwise
            // ask for more memory than the computer has.
            if (text.size() + piece.size() + 1 > LargestProgram())
                return refuseLongProgram(pieces);
            text += piece;
        }
        if (text.size() + 1 > LargestProgram())
            return refuseLongProgram(pieces);
        text += QLatin1Char('\n');
    }
    return text;
}

QString UserPostProcessor::refuseLongProgram(int pieces)
{
    qWarning() << "The template" << m_currentTemplate << "makes more than" << LargestProgram()
               << "characters at its piece" << pieces;
    m_refusal = Tr(QStringLiteral("UserPostProcessor"), QStringLiteral("ProgramTooLongErrorMsg"))
                    .arg(m_currentTemplate)
                    .arg(LargestProgram());
    return QString();
}

void UserPostProcessor::AppendSegmentCode(
    const std::vector<std::unique_ptr<WorkCoodinateSegment>>& segments, const QString& name,
    QString& text) const
{
    for (const std::unique_ptr<WorkCoodinateSegment>& segment : segments) {
        if (segment->name != name)
            continue;
        PostProcessorCodeRules::AppendWithCodeRules(segment->code, *m_configulation,
                                                    segment->GetChains(),
                                                    RuleMachine(*ConfigReader::getInstance()), text);
        return;
    }
}

// ---- start and end coordinates ---------------------------------------------------------------

QMap<QString, double> UserPostProcessor::lineCoordinates(const WorkCoodinateSegment& segment,
                                                         const ChainGroup& group,
                                                         const QString& line) const
{
    QMap<QString, double> coordinates;
    const WaypointList rows =
        ExtractAxisValuesFromIsoCode(group.chain, line, segment.auxiliaryAxis);
    if (rows.empty())
        return coordinates;
    const WaypointRow& row = rows.front();
    int column = 0;
    for (const QChar letter : ConfigReader::getInstance()->GetAxisMap(group.chain, false)) {
        if (column < int(row.size()))
            coordinates.insert(QString(letter), row[std::size_t(column)]);
        ++column;
    }
    return coordinates;
}

QMap<QString, double>
UserPostProcessor::GetStartCoordinates(const WorkCoodinateSegment& segment) const
{
    QMap<QString, double> coordinates;
    for (const std::unique_ptr<ChainGroup>& group : segment.groups) {
        QString front;
        ProgramPieces::Lines lines(group->code);
        for (QStringView line; lines.Next(line);)
            if (!line.isEmpty() && line.startsWith(QLatin1String("G1")) &&
                !m_mWord.match(line.toString()).hasMatch()) {
                front = line.toString();
                break;
            }
        if (front.isEmpty()) {
            qWarning() << "frontLine is empty." << Q_FUNC_INFO;
            continue;
        }
        const QMap<QString, double> values = lineCoordinates(segment, *group, front);
        for (auto value = values.begin(); value != values.end(); ++value)
            if (!coordinates.contains(value.key()))
                coordinates.insert(value.key(), value.value());
    }
    return coordinates;
}

QMap<QString, double>
UserPostProcessor::GetEndCoordinates(const WorkCoodinateSegment& segment) const
{
    QMap<QString, double> coordinates;
    for (auto group = segment.groups.rbegin(); group != segment.groups.rend(); ++group) {
        const QString back = (*group)->code.LastNonEmptyLine();
        if (back.isEmpty()) {
            qWarning() << "backLine is empty." << Q_FUNC_INFO;
            continue;
        }
        const QMap<QString, double> values = lineCoordinates(segment, **group, back);
        for (auto value = values.begin(); value != values.end(); ++value)
            if (!coordinates.contains(value.key()))
                coordinates.insert(value.key(), value.value());
    }
    return coordinates;
}

} // namespace VESK
