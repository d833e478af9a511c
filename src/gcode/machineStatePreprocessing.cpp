#include "machineStatePreprocessing.h"

#include "AuxiliaryAxis.h"
#include "AxisValueRows.h"
#include "DwellCommand.h"
#include "NumberFormat.h"
#include "ParaReader.h"
#include "SharedMethods.h"
#include "ToolData.h"
#include "multiThreadedTimeOptimal.h"
#include "readConfig.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <utility>

namespace VESK {

namespace {

// A program is built from pieces that each end with a line feed; no piece leaves an empty line.
void append(ProgramPieces& program, const QString& piece)
{
    if (piece.isEmpty())
        return;
    program.Append(piece);
    if (!piece.endsWith(QLatin1Char('\n')))
        program.Append(QLatin1Char('\n'));
}

// A command written ten times, each on its own line; an empty command writes nothing.
QString tenTimes(const QString& command)
{
    QString text;
    if (command.isEmpty())
        return text;
    text.reserve((command.size() + 1) * 10);
    for (int i = 0; i < 10; ++i) {
        text += command;
        text += QLatin1Char('\n');
    }
    return text;
}

QString speedText(double speed)
{
    return QString::number(speed, 'g', 6);
}

QString firstLine(const QString& text)
{
    for (const QStringRef& line : text.splitRef(QLatin1Char('\n'), Qt::SkipEmptyParts))
        return line.toString();
    return QString();
}

QString lastLine(const QString& text)
{
    const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().toString();
}

// The text without empty lines and without a final line feed.
QString withoutEmptyLines(const QString& text)
{
    if (!text.startsWith(QLatin1Char('\n')) && !text.contains(QLatin1String("\n\n")))
        return text.endsWith(QLatin1Char('\n')) ? text.left(text.size() - 1) : text;
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char('\n'));
}

// The word of the letter in source replaces the one in line, or is added to it.
void takeWord(const QString& source, QString& line, const QString& letter)
{
    const QRegularExpression word(QRegularExpression::escape(letter) +
                                  QStringLiteral("-?\\d+(\\.\\d+)?"));
    const QRegularExpressionMatch taken = word.match(source);
    if (!taken.hasMatch())
        return;
    const QRegularExpressionMatch there = word.match(line);
    if (there.hasMatch())
        line.replace(there.capturedStart(), there.capturedLength(), taken.captured(0));
    else
        line += QLatin1Char(' ') + taken.captured(0);
}

// One motion of a text and the text that follows it, the position where they meet written once.
QString continued(const QString& text, const QString& more)
{
    const QString joint = lastLine(text);
    if (!joint.isEmpty() && joint == firstLine(more)) {
        const int after = more.indexOf(QLatin1Char('\n'), more.indexOf(joint) + joint.size());
        return after < 0 ? text : text + more.mid(after);
    }
    return text + QLatin1Char('\n') + more;
}

// Where an item leaves its work: its lead-out, or the last line of its code when it has none (a
// curve item).
QString exitOf(const itemStruct& item)
{
    return item.leadOut.isEmpty() ? lastLine(item.isoCode) : item.leadOut;
}

// An item's time-optimal code is counted as long when it runs more than five minutes: the spindle
// of the item before it is stopped rather than kept turning meanwhile.
constexpr qint64 kShortItemMs = 300000;

} // namespace

// ---- construction and settings ---------------------------------------------------------------

std::shared_ptr<machineStatePreprocessing> machineStatePreprocessing::Create()
{
    return std::make_shared<machineStatePreprocessing>(*ConfigReader::getInstance());
}

machineStatePreprocessing::machineStatePreprocessing(const ConfigReader& config) : m_config(config)
{
    for (const spindleStruct* spindle : config.GetSpindles()) {
        SpindlePlanState state;
        state.name = spindle->name;
        state.startCommand = spindle->startString;
        state.stopCommand = spindle->stopString;
        state.checkCommand = spindle->checkString;
        state.toolChangeCommand = spindle->toolChangeString;
        state.range = spindle->range;
        state.coaxial = spindle->coaxial;
        state.parent = spindle->parent;
        state.reversible = spindle->reverseString == QLatin1String("true");
        state.number = SpindleNumber(spindle->name);
        m_spindles.emplace(state.name, state);
    }
    m_timeOptimizer = [](const QString& code, const QString& chain,
                         const std::shared_ptr<AuxiliaryAxis>& axis, bool smoothing) {
        return TimeOptimalIsoCode(code, chain, axis, 1.0, smoothing);
    };
}

machineStatePreprocessing::Settings machineStatePreprocessing::Settings::Read()
{
    const ParaReader reader;
    Settings settings;
    settings.preLaunch = ::Settings::IsPreLaunch(reader);
    settings.preLaunchTime = ::Settings::PreLaunchTime(reader);
    return settings;
}

void machineStatePreprocessing::SetSettings(const Settings* settings)
{
    m_settings = settings ? std::make_unique<Settings>(*settings) : nullptr;
}

void machineStatePreprocessing::SetTimeOptimizer(TimeOptimizer optimizer)
{
    m_timeOptimizer = std::move(optimizer);
}

QString machineStatePreprocessing::Preprocess(
    const QString& header, const QString& tail, const QString& chain, const QString& preAction,
    const QString& postAction, const AxisStages& entrySequence, const AxisStages& exitSequence,
    const QVector<PostProcessorItem*>& items, const KeptTools& keptTools,
    const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis)
{
    return Plan(header, tail, chain, preAction, postAction, entrySequence, exitSequence, items,
                keptTools, auxiliaryAxis)
        .Joined();
}

ProgramPieces machineStatePreprocessing::Plan(
    const QString& header, const QString& tail, const QString& chain, const QString& preAction,
    const QString& postAction, const AxisStages& entrySequence, const AxisStages& exitSequence,
    const QVector<PostProcessorItem*>& items, const KeptTools& keptTools,
    const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis)
{
    m_header = header;
    m_tail = tail;
    m_chain = chain;
    m_preAction = preAction;
    m_postAction = postAction;
    m_keptTools = keptTools;
    m_auxiliaryAxis = auxiliaryAxis;
    m_homeCode = m_config.GetHomePositionCode(chain);
    m_dwell = DwellCommand(dwellCommand());
    m_entryStages = chainStages(entrySequence, false);
    m_exitStages = chainStages(exitSequence, true);
    m_items.clear();
    for (const PostProcessorItem* item : items) {
        if (!item || !item->IsChecked())
            continue;
        itemStruct entry;
        entry.tool = item->GetItemTool();
        entry.isoCode = item->GetIsoCode();
        entry.rpm = item->GetItemRpm();
        entry.type = item->IsCurveItem() ? 1002 : 1001;
        entry.leadIn = item->GetLeadIn();
        entry.leadOut = item->GetLeadOut();
        m_items.push_back(std::move(entry));
    }
    m_consumed.assign(m_items.size(), false);
    m_joinedByCurve.assign(m_items.size(), false);
    m_leftMaterial.assign(m_items.size(), false);

    const Settings settings = m_settings ? *m_settings : Settings::Read();
    // A negative time would put the start after the item's end.
    m_preLaunchTime = std::max(0.0, settings.preLaunchTime);
    m_preLaunch = settings.preLaunch;
    ProgramPieces program = m_preLaunch ? planWithPreLaunch() : planWithoutPreLaunch();
    if (!m_items.empty()) {
        m_lastEnd = lastLine(m_tail.isEmpty() ? exitOf(m_items.back()) : groupTail());
        m_chainEnds.insert(m_chain, m_lastEnd);
    }
    return program;
}

// ---- small lookups ---------------------------------------------------------------------------

qint64 machineStatePreprocessing::EstimateIsoCodeTime(const QString& code) const
{
    const interpolationParametersStruct* interpolation = m_config.GetInterpolationParameters();
    const qint64 period = interpolation ? qint64(interpolation->interpolationTime) : 0;
    return period * qint64(CountLineFeeds(code));
}

SpindlePlanState* machineStatePreprocessing::stateOf(const ToolData* tool)
{
    return const_cast<SpindlePlanState*>(std::as_const(*this).stateOf(tool));
}

const SpindlePlanState* machineStatePreprocessing::stateOf(const ToolData* tool) const
{
    if (!tool)
        return nullptr;
    const spindleStruct* spindle = m_config.GetSpindle(tool->SpindleNo);
    if (!spindle)
        return nullptr;
    const auto found = m_spindles.find(spindle->name);
    return found == m_spindles.end() ? nullptr : &found->second;
}

bool machineStatePreprocessing::isCurve(int index) const
{
    return index >= 0 && index < int(m_items.size()) && m_items[std::size_t(index)].type == 1002;
}

bool machineStatePreprocessing::needsToolChange(const itemStruct& item) const
{
    const SpindlePlanState* state = stateOf(item.tool);
    return state && state->range.toInt() > 1 &&
           (state->currentToolNumber < 0 || state->currentToolNumber != item.tool->ToolNo);
}

bool machineStatePreprocessing::IsSameSpindle(const ToolData* a, const ToolData* b) const
{
    const SpindlePlanState* first = stateOf(a);
    const SpindlePlanState* second = stateOf(b);
    if (!first || !second)
        return false;
    return (a->SpindleNo == b->SpindleNo && a->ToolNo == b->ToolNo) ||
           (!first->coaxial.isEmpty() && first->coaxial == second->name) ||
           (!second->coaxial.isEmpty() && first->name == second->coaxial);
}

int machineStatePreprocessing::CountRunningSpindles() const
{
    QSet<QString> counted;
    int running = 0;
    for (const auto& [name, state] : m_spindles) {
        if (counted.contains(name) || (!state.coaxial.isEmpty() && counted.contains(state.coaxial)))
            continue;
        counted.insert(name);
        if (!state.stopped)
            ++running;
    }
    return running;
}

void machineStatePreprocessing::copyToCoaxial(const SpindlePlanState& state)
{
    for (auto& [name, other] : m_spindles) {
        if (other.coaxial == state.name && name != state.name) {
            other.speed = state.speed;
            other.stopped = state.stopped;
        }
    }
}

bool machineStatePreprocessing::keptOnSameSpindle(const itemStruct& item) const
{
    for (const ToolData* kept : m_keptTools)
        if (IsSameSpindle(item.tool, kept))
            return true;
    return false;
}

QString machineStatePreprocessing::CounterClockwiseStart(const QString& start)
{
    static const QRegularExpression spindleWord(QStringLiteral("M(0?)([34])(?![0-9])"));
    const QRegularExpressionMatch match = spindleWord.match(start);
    if (!match.hasMatch())
        return QString();
    const QString turned =
        QStringLiteral("M") + match.captured(1) +
        (match.captured(2) == QLatin1String("3") ? QLatin1Char('4') : QLatin1Char('3'));
    QString command = start;
    return command.replace(match.capturedStart(), match.capturedLength(), turned);
}

// The speed as the S word takes it: in a file always positive (the direction is in the start
// command), for the player signed.
QString machineStatePreprocessing::speedWord(double speed) const
{
    return speedText(m_writingFile ? std::fabs(speed) : speed);
}

QString machineStatePreprocessing::startLine(const SpindlePlanState& state)
{
    QString line = state.startCommand;
    if (m_writingFile && state.speed < 0) {
        line = state.reversible ? CounterClockwiseStart(state.startCommand) : QString();
        if (line.isEmpty()) {
            qWarning() << "The spindle" << state.name << "cannot be started counter-clockwise at"
                       << state.speed << "rpm: its start" << state.startCommand
                       << (state.reversible ? "has no counter-clockwise form"
                                            : "may not turn in reverse");
            m_unwritableSpeeds.push_back({state.name, state.speed, state.startCommand});
            line = state.startCommand;
        }
    }
    return line.replace(QLatin1Char('#'), speedWord(state.speed));
}

// A check command that holds "#" asks for the speed: it is written with the speed in every
// place, since a bare "#" is no valid word for a controller.
QString machineStatePreprocessing::checkLine(const SpindlePlanState& state) const
{
    QString line = state.checkCommand;
    return line.replace(QLatin1Char('#'), speedWord(state.speed));
}

QString machineStatePreprocessing::timeOptimal(const QString& code, bool smoothing) const
{
    return m_timeOptimizer(code, m_chain, m_auxiliaryAxis, smoothing);
}

QString machineStatePreprocessing::dwellCommand() const
{
    return m_config.GetUserCommand() ? m_config.GetUserCommand()->delay : QString();
}

// A spindle must reach its speed before it cuts: the planned dwells are its waiting time, so a
// file gets their whole time in one line (the code rules would leave one of ten equal lines).
QString machineStatePreprocessing::dwellLines(int count) const
{
    return m_dwell.Lines(count, m_writingFile);
}

QString machineStatePreprocessing::startThenDwell(const itemStruct& item)
{
    const QString start = spindleStartBlock(item, 1);
    return start.isEmpty() ? dwellLines(1) : start;
}

QString machineStatePreprocessing::ModifyAxisPosition(const QString& text, int axisId,
                                                      double value) const
{
    const QChar letter = m_config.GetAxisMap(m_chain, false).value(axisId);
    if (letter.isNull()) {
        qCritical() << "Id error.not contains." << axisId << m_chain;
        return text;
    }
    const QString number = QString::number(value, 'f', 3);
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines) {
        const int at = line.indexOf(letter);
        if (at < 0)
            continue;
        int end = at + 1;
        while (end < line.size() && (line[end].isDigit() || line[end] == QLatin1Char('-') ||
                                     line[end] == QLatin1Char('.')))
            ++end;
        if (end > at + 1)
            line.replace(at + 1, end - at - 1, number);
    }
    return lines.join(QLatin1Char('\n'));
}

QString machineStatePreprocessing::InsertPreLaunch(const QString& code, const QString& block) const
{
    const QString body = withoutEmptyLines(code);
    const QString inserted = withoutEmptyLines(block);
    const qsizetype lines = body.isEmpty() ? 0 : CountLineFeeds(body) + 1;
    const interpolationParametersStruct* interpolation = m_config.GetInterpolationParameters();
    const double period = interpolation ? double(interpolation->interpolationTime) : 0.0;

    qsizetype before = lines; // the block goes before this line
    if (period <= 0.0) {
        qWarning() << "The interpolation period is 0 ms: the pre-start goes after the item's "
                      "last line.";
    } else if (m_preLaunchTime <= period * double(lines) * 0.001) {
        const double index = std::floor(double(lines) - m_preLaunchTime * 1000.0 / period);
        before = qsizetype(std::clamp(index, 0.0, double(lines)));
    }

    if (inserted.isEmpty())
        return body.isEmpty() ? QString() : body + QLatin1Char('\n');
    if (before == lines)
        return body.isEmpty() ? inserted + QLatin1Char('\n')
                              : body + QLatin1Char('\n') + inserted + QLatin1Char('\n');
    // The start of line `before`, found from the end: the block usually goes near it.
    qsizetype after = lines - before;
    qsizetype at = body.size();
    while (after > 0 && at > 0) {
        --at;
        if (body[int(at)] == QLatin1Char('\n'))
            --after;
    }
    const qsizetype start = after == 0 && at > 0 ? at + 1 : 0;
    QString result;
    result.reserve(body.size() + inserted.size() + 2);
    result += QStringView(body).left(start);
    result += inserted;
    result += QLatin1Char('\n');
    result += QStringView(body).mid(start);
    result += QLatin1Char('\n');
    return result;
}

// ---- building blocks -------------------------------------------------------------------------

// The start of the item's spindle and the dwells after it: ten after a speed jump, and the
// dwellsAfter its caller asks for. Nothing when the spindle turns at the item's speed already.
QString machineStatePreprocessing::spindleStartBlock(const itemStruct& item, int dwellsAfter)
{
    SpindlePlanState* state = stateOf(item);
    if (!state)
        return QString();
    if (!state->stopped && std::fabs(state->speed - item.rpm) < m_speedTolerance) {
        if (item.tool->ToolNo != state->currentToolNumber) {
            state->currentTool = item.tool;
            state->currentToolNumber = item.tool->ToolNo;
        }
        return QString();
    }
    const double oldSpeed = state->speed;
    state->stopped = 0;
    state->speed = item.rpm;
    QString block = tenTimes(startLine(*state));
    block += tenTimes(checkLine(*state));
    const int jumpDwells = std::fabs(oldSpeed - item.rpm) > m_speedJump ? 10 : 0;
    block += dwellLines(jumpDwells + dwellsAfter);
    copyToCoaxial(*state);
    return block;
}

QString machineStatePreprocessing::spindleCheckBlock(const itemStruct& item)
{
    const SpindlePlanState* state = stateOf(item);
    return state ? tenTimes(checkLine(*state)) : QString();
}

QString machineStatePreprocessing::spindleStopBlock(int index)
{
    const itemStruct& item = m_items[std::size_t(index)];
    SpindlePlanState* state = stateOf(item);
    if (!state)
        return QString();
    if (!isLast(index)) {
        const itemStruct& next = m_items[std::size_t(index) + 1];
        if (IsSameSpindle(item.tool, next.tool))
            return QString();
        // The spindle keeps turning through a short item on another spindle when the item after
        // that one needs it again; a tool change on this very spindle needs it stopped.
        const bool changesOnThisSpindle = stateOf(next) == state && needsToolChange(next);
        if (!changesOnThisSpindle && EstimateIsoCodeTime(next.isoCode) <= kShortItemMs &&
            index + 2 < int(m_items.size()) &&
            IsSameSpindle(item.tool, m_items[std::size_t(index) + 2].tool))
            return QString();
    }
    state->stopped = 1;
    state->speed = 0;
    // A coaxial partner turns with the spindle: it stops with it, also after the last item.
    copyToCoaxial(*state);
    return tenTimes(state->stopCommand);
}

QString machineStatePreprocessing::preStartNextBlock(int index)
{
    if (CountRunningSpindles() >= m_runningLimit || isLast(index))
        return QString();
    const itemStruct& item = m_items[std::size_t(index)];
    const itemStruct& next = m_items[std::size_t(index) + 1];
    SpindlePlanState* state = stateOf(next);
    // Only another spindle is started early: the item's own spindle is still cutting (a new
    // speed on it would change the cut).
    if (!state || needsToolChange(next) || IsSameSpindle(item.tool, next.tool) ||
        state == stateOf(item))
        return QString();
    if (!state->stopped && std::fabs(state->speed - next.rpm) <= m_speedTolerance)
        return QString();
    state->stopped = 0;
    state->speed = next.rpm;
    const QString block = tenTimes(startLine(*state)) + tenTimes(checkLine(*state));
    copyToCoaxial(*state);
    return block;
}

QString machineStatePreprocessing::toolChangeBlock(const itemStruct& item)
{
    for (auto& entry : m_spindles) {
        SpindlePlanState& state = entry.second;
        state.stopped = 1;
        state.currentTool = nullptr;
        state.currentToolNumber = -1;
        state.speed = 0;
    }
    SpindlePlanState* state = stateOf(item);
    if (!state)
        return QString();
    state->currentTool = item.tool;
    state->currentToolNumber = item.tool->ToolNo;
    QString command = state->toolChangeCommand;
    return tenTimes(command.replace(QLatin1Char('#'), QString::number(item.tool->ToolNo)));
}

QString machineStatePreprocessing::initialToolChange()
{
    if (m_items.empty())
        return QString();
    const SpindlePlanState* first = stateOf(m_items.front());
    if (!first)
        return QString();
    // At the start of a run the tool in the spindle is not known: the first item that needs a
    // tool gets it. Later in the run only the first item is asked.
    const std::size_t candidates = first->currentToolNumber < 0 ? m_items.size() : 1;
    for (std::size_t i = 0; i < candidates; ++i) {
        if (!needsToolChange(m_items[i]))
            continue;
        const QString block = toolChangeBlock(m_items[i]);
        copyToCoaxial(*stateOf(m_items[i]));
        return block;
    }
    return QString();
}

// Where the spindle changes its tool once the item at index has left: without pre-launch at the
// chain's home line, with pre-launch straight above the item's exit at the home height of the
// chain's third axis.
QString machineStatePreprocessing::toolChangePosition(int index) const
{
    if (!m_preLaunch)
        return m_homeCode;
    QString raised = lastLine(exitOf(m_items[std::size_t(index)]));
    SharedMethods::ReplaceSpecifyAxis(m_homeCode, raised, m_chain, {3});
    return raised;
}

// The stages of a move, with only the axes of the chain (empty stages dropped). A tool change
// never moves the head diagonally through the work area: without stages in the post-processor
// file, its way out raises the third axis first and its way in lowers it last.
QList<QList<int>> machineStatePreprocessing::chainStages(const AxisStages& stages, bool exit) const
{
    const QMap<int, QChar> axes = m_config.GetAxisMap(m_chain, false);
    QList<QList<int>> kept;
    for (const QVector<int>& stage : stages) {
        QList<int> ids;
        for (int id : stage)
            if (axes.contains(id) && !ids.contains(id))
                ids.append(id);
        if (!ids.isEmpty())
            kept.append(ids);
    }
    if (!kept.isEmpty())
        return kept;
    QList<int> others;
    for (int id : axes.keys())
        if (id != 3)
            others.append(id);
    kept = exit ? QList<QList<int>>{{3}, others} : QList<QList<int>>{others, {3}};
    kept.removeAll(QList<int>());
    if (!axes.contains(3))
        kept.removeAll(QList<int>{3});
    return kept;
}

QString machineStatePreprocessing::StagedWay(const QString& from, const QString& to,
                                             const QList<QList<int>>& stages, bool arriving) const
{
    QStringList lines{from};
    QList<int> ids;
    for (const QList<int>& stage : stages) {
        ids += stage;
        QString line = from;
        SharedMethods::ReplaceSpecifyAxis(to, line, m_chain, ids);
        if (line != lines.last())
            lines.append(line);
    }
    if (to != lines.last())
        lines.append(to);
    return AuxiliaryHomeOnTheWay(lines, arriving);
}

bool machineStatePreprocessing::namesAuxiliary(const QString& line) const
{
    if (!m_auxiliaryAxis || m_auxiliaryAxis->Name.isEmpty())
        return false;
    const QRegularExpression word(QRegularExpression::escape(m_auxiliaryAxis->Name.left(1)) +
                                  QStringLiteral("-?\\d"));
    return word.match(line).hasMatch();
}

// The line with the auxiliary axis at its home, its word added when the line names none.
QString machineStatePreprocessing::auxiliaryAtHome(const QString& line) const
{
    if (!m_auxiliaryAxis || m_auxiliaryAxis->Name.isEmpty() || line.isEmpty())
        return line;
    const QString letter = m_auxiliaryAxis->Name.left(1);
    QString homed = line;
    takeWord(letter + NumberFormat::Fixed(m_auxiliaryAxis->Homing, 3), homed, letter);
    return homed;
}

// A drilling unit travelling at the end of its travel passes below its holes' clearance, through
// the part or a clamp beside it: on the ways to and from a tool change and a group's end the
// auxiliary axis is home, as the third axis is up.
QString machineStatePreprocessing::AuxiliaryHomeOnTheWay(const QStringList& lines,
                                                         bool arriving) const
{
    if (!m_auxiliaryAxis || m_auxiliaryAxis->Name.isEmpty() || lines.size() < 2)
        return lines.join(QLatin1Char('\n'));
    QStringList way;
    const auto add = [&way](const QString& line) {
        if (way.isEmpty() || way.last() != line)
            way.append(line);
    };
    const QString& first = lines.first();
    add(namesAuxiliary(first) ? first : auxiliaryAtHome(first));
    for (const QString& line : lines)
        add(auxiliaryAtHome(line));
    if (arriving)
        add(lines.last());
    return way.join(QLatin1Char('\n'));
}

// The group's tail from where its last item leaves: up first, the auxiliary axis home.
QString machineStatePreprocessing::groupTail() const
{
    if (!m_auxiliaryAxis)
        return m_tail;
    return AuxiliaryHomeOnTheWay(m_tail.split(QLatin1Char('\n'), Qt::SkipEmptyParts), false);
}

// The way from the item at index to its tool change: the rest of its exit, then up and over to the
// tool-change position by the exit stages, as one motion. Returns the position.
QString machineStatePreprocessing::leaveForToolChange(int index, ProgramPieces& program)
{
    const QString exit = exitOf(m_items[std::size_t(index)]);
    const QString way = StagedWay(lastLine(exit), toolChangePosition(index), m_exitStages, false);
    append(program, timeOptimal(continued(wayOnFrom(index, exit), way), false));
    return lastLine(way);
}

// The way from the tool-change position down to the first line of path by the entry stages,
// followed by path, as one motion (corners kept).
QString machineStatePreprocessing::approachFrom(const QString& position, const QString& path) const
{
    const QString first = firstLine(path);
    return timeOptimal(
        continued(StagedWay(position, first.isEmpty() ? position : first, m_entryStages, true),
                  path),
        false);
}

void machineStatePreprocessing::toolChangeWithMoves(int previousIndex, const itemStruct& item,
                                                    ProgramPieces& program)
{
    const QString position = leaveForToolChange(previousIndex, program);
    append(program, toolChangeBlock(item));
    append(program, startThenDwell(item));
    append(program, approachFrom(position, item.leadIn));
}

// Where the group before this one left the machine, when this group's entry starts elsewhere:
// the entry's first line with every axis of the chain that the group before named taken from its
// last line (the groups of one top item run one after the other and share axes: the drilling
// unit's chain and the head's), so the group's first motion begins there and no move of the run
// is a jump. Groups side by side run at the same time: only the chain's own group before counts.
QString machineStatePreprocessing::fromPreviousGroup(const QString& entry) const
{
    const QString end = m_groupsInSequence ? m_lastEnd : m_chainEnds.value(m_chain);
    const QString start = firstLine(entry);
    if (end.isEmpty() || start.isEmpty())
        return QString();
    QString from = start;
    for (const QChar letter : m_config.GetAxisMap(m_chain, false))
        takeWord(end, from, QString(letter));
    if (m_auxiliaryAxis)
        takeWord(end, from, m_auxiliaryAxis->Name.left(1));
    return from == start ? QString() : from + QLatin1Char('\n');
}

// The way to the first item: from the group's header, through the staged entry moves it holds,
// into the lead-in. After a tool change at the start the entry stages bring the new tool down
// last even when the post-processor file names none. An item without lead-in is approached from
// the header.
QString machineStatePreprocessing::firstApproach(const itemStruct& item, const QString& toolChange)
{
    const QString first = firstLine(item.leadIn);
    const QString before = fromPreviousGroup(m_header);
    if (!toolChange.isEmpty() && first.isEmpty())
        qWarning() << "not contain lead in: the first item is approached from the header";
    if (toolChange.isEmpty() || first.isEmpty()) {
        if (!m_auxiliaryAxis)
            return timeOptimal(before + m_header + QLatin1Char('\n') + item.leadIn, m_preLaunch);
        QStringList way = (before + m_header).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!first.isEmpty())
            way.append(first);
        return timeOptimal(continued(AuxiliaryHomeOnTheWay(way, true), item.leadIn), m_preLaunch);
    }
    const QString header = firstLine(m_header);
    return timeOptimal(
        before + continued(StagedWay(header.isEmpty() ? first : header, first, m_entryStages, true),
                           item.leadIn),
        false);
}

void machineStatePreprocessing::itemCode(int index, ProgramPieces& program)
{
    const QString preStart = preStartNextBlock(index);
    const QString& code = m_items[std::size_t(index)].isoCode;
    append(program, spindleCheckBlock(m_items[std::size_t(index)]));
    append(program, preStart.isEmpty() ? code : InsertPreLaunch(code, preStart));
}

// The code of an item ends where it cuts last, in the material (a drill at the bottom of its hole):
// a spindle that stops after the item stops only once the tool has left along the lead-out. The
// tool leaves exactly along it (no corner rounded near the material); an exit of one position is
// no motion.
void machineStatePreprocessing::leaveAndStop(int index, const QString& stop, ProgramPieces& program)
{
    if (stop.isEmpty())
        return;
    const QString exit = exitOf(m_items[std::size_t(index)]);
    if (exit.splitRef(QLatin1Char('\n'), Qt::SkipEmptyParts).size() > 1)
        append(program, timeOptimal(exit, false));
    m_leftMaterial[std::size_t(index)] = true;
    append(program, stop);
}

// Where the way on from the item at index starts: the text given (the item's lead-out, run as one
// motion with the way on while the spindle keeps turning) or, once the item has left the material
// before its stop, the last line of its lead-out.
QString machineStatePreprocessing::wayOnFrom(int index, const QString& joined) const
{
    if (!m_leftMaterial[std::size_t(index)])
        return joined;
    return lastLine(exitOf(m_items[std::size_t(index)]));
}

void machineStatePreprocessing::endOfItem(int index, bool preLaunch, ProgramPieces& program)
{
    const bool lastWithActions = preLaunch && isLast(index);
    if (!lastWithActions || !keptOnSameSpindle(m_items[std::size_t(index)]))
        leaveAndStop(index, spindleStopBlock(index), program);
    if (lastWithActions)
        append(program, m_postAction);
}

// A curve item after the item at index is cut as one motion with the lead-out before it and the
// lead-in after it; a curve whose spindle stops after it leaves along its own lead-out instead.
void machineStatePreprocessing::handleFollowingCurve(int index, bool preLaunch, ProgramPieces& program)
{
    const int curveIndex = index + 1;
    if (!isCurve(curveIndex) || m_consumed[std::size_t(curveIndex)])
        return;
    m_consumed[std::size_t(curveIndex)] = true;
    const itemStruct& current = m_items[std::size_t(index)];
    const itemStruct& curve = m_items[std::size_t(curveIndex)];
    const QChar feed = QLatin1Char('\n');

    // With another tool the curve starts from its first point, reached from the tool change by
    // the entry stages; otherwise it runs on from the item's lead-out.
    QString from = wayOnFrom(index, current.leadOut);
    if (needsToolChange(curve)) {
        const QString position = leaveForToolChange(index, program);
        append(program, toolChangeBlock(curve));
        append(program, spindleStartBlock(curve));
        if (preLaunch && !isLast(curveIndex))
            append(program, preStartNextBlock(curveIndex));
        from = firstLine(curve.isoCode);
        append(program, approachFrom(position, from));
    } else {
        append(program, spindleStartBlock(curve));
    }

    if (isLast(curveIndex)) {
        append(program, timeOptimal(continued(from, curve.isoCode), true));
        endOfItem(curveIndex, preLaunch, program);
        return;
    }
    const int nextIndex = curveIndex + 1;
    const itemStruct& next = m_items[std::size_t(nextIndex)];
    // An item after the curve that needs another tool is reached through its own tool change; a
    // curve whose spindle stops leaves the material first, so it is not run into the next lead-in.
    const QString stop = spindleStopBlock(curveIndex);
    const bool joinNext = stop.isEmpty() && !needsToolChange(next);
    m_joinedByCurve[std::size_t(nextIndex)] = joinNext;
    const QString cut = continued(from, curve.isoCode);
    const QString path = joinNext ? cut + feed + next.leadIn : cut;
    append(program, timeOptimal(path, true));
    leaveAndStop(curveIndex, stop, program);
}

// ---- the two planners ------------------------------------------------------------------------

ProgramPieces machineStatePreprocessing::planWithPreLaunch()
{
    ProgramPieces program;
    if (m_items.empty())
        return program;
    const QChar feed = QLatin1Char('\n');
    append(program, m_preAction);
    const QString toolChange = initialToolChange();
    append(program, toolChange);
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (m_consumed[std::size_t(i)])
            continue;
        const itemStruct& item = m_items[std::size_t(i)];
        if (i == 0) {
            QString start = spindleStartBlock(item, 1);
            // The first item always starts its spindle.
            if (start.isEmpty()) {
                if (SpindlePlanState* state = stateOf(item))
                    start = tenTimes(startLine(*state));
                else
                    qWarning() << "spindle is nullptr: no spindle of the machine has the number"
                               << (item.tool ? item.tool->SpindleNo : -1);
                start += dwellLines(1);
            }
            append(program, start);
            const QString preStart = preStartNextBlock(i);
            append(program, firstApproach(item, toolChange));
            append(program, spindleCheckBlock(item));
            append(program,
                   preStart.isEmpty() ? item.isoCode : InsertPreLaunch(item.isoCode, preStart));
        } else {
            const itemStruct& previous = m_items[std::size_t(i) - 1];
            // A curve before the item has already run into its lead-in.
            const bool joined = m_joinedByCurve[std::size_t(i)];
            if (!joined && needsToolChange(item)) {
                toolChangeWithMoves(i - 1, item, program);
            } else {
                append(program, spindleStartBlock(item));
                if (!joined)
                    append(
                        program,
                        timeOptimal(wayOnFrom(i - 1, exitOf(previous)) + feed + item.leadIn, true));
            }
            itemCode(i, program);
        }
        endOfItem(i, true, program);
        handleFollowingCurve(i, true, program);
    }
    const int last = int(m_items.size()) - 1;
    append(program,
           timeOptimal(wayOnFrom(last, m_items.back().leadOut) + feed + groupTail(), true));
    return program;
}

ProgramPieces machineStatePreprocessing::planWithoutPreLaunch()
{
    ProgramPieces program;
    if (m_items.empty())
        return program;
    const QChar feed = QLatin1Char('\n');
    const QString toolChange = initialToolChange();
    append(program, toolChange);
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (m_consumed[std::size_t(i)])
            continue;
        const itemStruct& item = m_items[std::size_t(i)];
        if (i == 0) {
            append(program, startThenDwell(item));
            append(program, firstApproach(item, toolChange));
        } else {
            const itemStruct& previous = m_items[std::size_t(i) - 1];
            const bool joined = m_joinedByCurve[std::size_t(i)];
            if (!joined && needsToolChange(item)) {
                toolChangeWithMoves(i - 1, item, program);
            } else {
                append(program, spindleStartBlock(item, 1));
                if (!joined)
                    append(program,
                           timeOptimal(wayOnFrom(i - 1, exitOf(previous)) + feed + item.leadIn,
                                       false));
            }
        }
        append(program, item.isoCode);
        endOfItem(i, false, program);
        handleFollowingCurve(i, false, program);
    }
    const int last = int(m_items.size()) - 1;
    append(program,
           timeOptimal(wayOnFrom(last, m_items.back().leadOut) + feed + groupTail(), false));
    return program;
}

} // namespace VESK
