#include "GCodeConversionStrategy.h"

#include "ArcInterpolation.h"
#include "AuxiliaryAxis.h"
#include "AxisValueRows.h"
#include "ChainKinematics.h"
#include "ConverterMessages.h"
#include "DrillingCycles.h"
#include "LongWork.h"
#include "MemoryReuse.h"
#include "NcCodes.h"
#include "NumberFormat.h"
#include "ToolData.h"
#include "Transform.h"
#include "WorkerPool.h"
#include "multiThreadedTimeOptimal.h"
#include "readConfig.h"

#include <Inventor/SbRotation.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace HandleIsoCode {

namespace {

constexpr double kDensifyDistance = 3.0;
constexpr double kDensifyRotaryThreshold = 10.0;
constexpr double kDensifyRotaryStep = 0.1;
constexpr double kRapidTolerance = 0.1;
constexpr float kPi = 3.1415927f;
// How far the tool tip may leave the programmed line while a rotary axis turns, between two
// machine positions the controller joins by a straight line. Half of what the NC file must hold
// (0.02), leaving room for the resampling's own small deviations.
constexpr double kTipTolerance = 0.01;
// How much of a line an error message shows.
constexpr qsizetype kShownLineLength = 80;
// How many lines are read, and rows written or placed, between two looks at the user's cancel.
constexpr std::size_t kCheckEvery = 8192;
// The parts of a conversion's time, in its order (measured on a million-line five-axis program):
// reading, the work code, the tool's placement, the resampling.
constexpr double kReadEnd = 0.15;
constexpr double kWorkCodeEnd = 0.35;
constexpr double kPlacementEnd = 0.6;

// Thrown inside the converter when the user cancelled the long work it is part of; caught by
// doIt, which leaves every text empty and tells nothing.
struct ConversionStopped
{
};

// Reports the share done and stops the conversion when the user cancelled.
void checkpoint(double share)
{
    LongWork::Report(share);
    if (LongWork::StopRequested())
        throw ConversionStopped();
}

constexpr double kMillimetresPerInch = 25.4;

// Whether the words of an axis are lengths: the linear axes X, Y, Z and every other axis the
// machine does not describe as turning.
bool isLinearAxis(const ConfigReader& config, QChar name, int id)
{
    if (id >= 1 && id <= 3)
        return true;
    const numericalAxisStruct* axis = config.GetNumericalAxis(name);
    return !axis || axis->type.trimmed() != QLatin1String("ROTATION");
}

// The line as a message shows it.
QString shownLine(QStringView line)
{
    return line.trimmed().left(kShownLineLength).toString();
}

// The first character of an axis's nickname: the letter programs use for it.
QChar nickLetter(const ConfigReader& config, QChar name)
{
    const numericalAxisStruct* axis = config.GetNumericalAxis(name);
    if (!axis) {
        // The axis map only holds letters that name an axis, so this means a broken reader.
        qFatal("Error: Can't find the axis name");
    }
    return axis->nickName.isEmpty() ? name : axis->nickName.at(0);
}

// The parts one after the other in one text. It is written into memory when nothing else holds
// that and it has room, without much more (an item's code before it regenerates: the new code
// takes the pages the old one has, instead of new ones faulted in). New memory has room for a
// little more, so that the next regeneration of a slightly longer code still fits. Each part is
// released once it is copied, and its pages given back now and then, so that the whole code is
// not resident twice while it is joined.
QString joinInto(QString memory, QStringList parts)
{
    qsizetype length = 0;
    for (const QString& part : parts)
        length += part.size();
    if (length == 0)
        return QString();
    const qsizetype room = length + length / 64;
    if (memory.isDetached() && memory.capacity() >= length && memory.capacity() <= 2 * room) {
        memory.resize(0);
    } else {
        memory = QString();
        memory.reserve(int(std::min(room, multiThreadedTimeOptimal::kMaxTextLength)));
        // Fresh memory of tens of megabytes: faulted in 2 MiB at a time where the system can.
        MemoryReuse::PreferHugePages(memory.data(), memory.capacity() * qsizetype(sizeof(QChar)));
    }
    constexpr qsizetype kReleasedBeforeReturning = 16 << 20; // characters: 32 MiB
    qsizetype released = 0;
    for (QString& part : parts) {
        // A quarter of a second for the code of a million-line program: the user's cancel is
        // looked at on the way.
        if (LongWork::StopRequested())
            throw ConversionStopped();
        memory.append(part);
        released += part.size();
        part = QString();
        if (released >= kReleasedBeforeReturning) {
            MemoryReuse::ReturnFreePages();
            released = 0;
        }
    }
    // Short codes (most items of a job) stay without it: giving pages back walks the whole heap.
    if (released > 0 && length >= kReleasedBeforeReturning)
        MemoryReuse::ReturnFreePages();
    return memory;
}

} // namespace

GCodeConverter::GCodeConverter(const QString& chain)
    : GCodeConverter(*ConfigReader::getInstance(), chain)
{
}

GCodeConverter::GCodeConverter(const ConfigReader& config, const QString& chain)
    : m_config(config), m_chain(chain), m_resampler(DefaultSegmentResampler(config)),
      m_resamplingThreads(std::max(1, QThread::idealThreadCount()))
{
    m_layout = WaypointLayout::ForChain(config, chain, QChar(), true);
    m_linear.assign(std::size_t(m_layout.Width()), 0);
    for (const WaypointLayout::Axis& axis : m_layout.Axes()) {
        m_nickLetters[axis.id] = nickLetter(config, axis.letter);
        m_exponentIsWord = m_exponentIsWord || m_nickLetters[axis.id] == QLatin1Char('E');
        m_linear[std::size_t(m_layout.Column(axis.id))] =
            isLinearAxis(config, axis.letter, axis.id);
    }
    ResetAxis_1_2_3_Name();
}

GCodeConverter::~GCodeConverter() = default;

void GCodeConverter::SetAuxiliaryAxis(std::shared_ptr<AuxiliaryAxis> axis)
{
    m_auxiliaryAxis = std::move(axis);
    const QChar letter =
        m_auxiliaryAxis ? WaypointLayout::AuxiliaryLetter(m_config, m_chain, m_auxiliaryAxis->Name)
                        : QChar();
    // An auxiliary axis without a name still takes its column; it is written under a blank.
    const QChar column = m_auxiliaryAxis && letter.isNull() ? QChar(u' ') : letter;
    m_layout = WaypointLayout::ForChain(m_config, m_chain, column, true);
    // The layout's columns are the same but for the auxiliary axis's column before the feed.
    m_linear.resize(std::size_t(m_layout.Width()), 0);
    if (m_layout.AuxiliaryColumn() >= 0)
        m_linear[std::size_t(m_layout.AuxiliaryColumn())] = isLinearAxis(
            m_config, m_auxiliaryAxis->Name.isEmpty() ? QChar() : m_auxiliaryAxis->Name.at(0), 6);
    // Programs name the axis by its nickname's first letter, as the homing command does.
    m_auxiliaryWord = QChar();
    if (m_auxiliaryAxis) {
        const QString& name =
            m_auxiliaryAxis->NickName.isEmpty() ? m_auxiliaryAxis->Name : m_auxiliaryAxis->NickName;
        if (!name.isEmpty())
            m_auxiliaryWord = name.at(0);
    }
    m_exponentIsWord = m_exponentIsWord || m_auxiliaryWord == QLatin1Char('E');
}

// ---------------------------------------------------------------------------------------------
// Reading the program

void GCodeConverter::resetState()
{
    const interpolationParametersStruct* parameters = m_config.GetInterpolationParameters();
    m_rapidFeed =
        parameters ? parameters->rapidThreshold : interpolationParametersStruct().rapidThreshold;
    m_period = (parameters ? parameters->interpolationTime
                           : interpolationParametersStruct().interpolationTime) /
               1000.0;
    m_expectedLines = 0;
    m_feed = 250.0;
    m_unitScale = 1;
    m_inverseTime = false;
    m_inverseFeed = 0;
    m_moveMinutes.clear();
    m_cycle = 0;
    m_cycleToInitial = true;
    m_cycleR.reset();
    m_cycleZ.reset();
    m_cycleQ = 0;
    m_cycleInitial = 0;
    m_workOffset.clear();
    m_toolChanged = false;
    m_firstTool = m_selectedTool = -1;
    m_compensation.clear();
    m_otherWorkOffset.clear();
    m_ended = false;
    m_pendingRetract.reset();
    m_lineNumber = 0;
    m_distanceMode = 90;
    m_motionMode = 0;
    m_plane = 17;
    m_userPlane = SbMatrix::identity();
    m_userPlanePosition.setValue(0, 0, 0);
    m_savedRotary[0] = m_savedRotary[1] = 0;
    ResetAxis_1_2_3_Name();
    m_current.assign(std::size_t(m_layout.Width()), 0.0);
    m_known.assign(std::size_t(m_layout.Width()), 0);
    // The auxiliary axis stands where its record says until the program names it; its first word
    // then places it from the start, as any axis without a value yet (a drilling unit comes to its
    // first hole at the program's clearance, not at the end of its travel).
    if (m_layout.AuxiliaryColumn() >= 0)
        m_current[std::size_t(m_layout.AuxiliaryColumn())] = m_auxiliaryAxis->Current;
    m_current[std::size_t(m_layout.FeedColumn())] = m_rapidFeed;
    m_rows = WaypointTable(m_layout.Width());
}

void GCodeConverter::ResetAxis_1_2_3_Name()
{
    std::copy(std::begin(m_nickLetters), std::end(m_nickLetters), std::begin(m_letters));
    m_axisLetterMask = readAxisLetters();
}

std::size_t GCodeConverter::ParseWaypoints(const QString& text)
{
    resetState();
    if (m_layout.AxisCount() == 0) {
        // Rows of a feed alone would move nothing; the item shows that it has no code.
        qWarning().noquote() << "The chain" << m_chain << "names no axis of the machine.";
        return 0;
    }
    const QStringView all(text);
    // About one row per line of forty characters; arcs add rows, comments take none.
    m_rows.Reserve(std::size_t(text.size()) / 40 + 1);
    qsizetype begin = 0;
    std::size_t number = 0;
    while (begin < all.size()) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), begin);
        if (end < 0)
            end = all.size();
        if (++number % kCheckEvery == 0)
            checkpoint(double(begin) / double(all.size()));
        const QStringView line = all.mid(begin, end - begin);
        m_lineNumber = number;
        try {
            if (!line.isEmpty())
                readLine(line);
        } catch (ConversionError& error) {
            // The user finds the line by its place in the text: sequence numbers may be missing
            // or repeated. An error found later may belong to an earlier line (a retract that a
            // move follows).
            if (error.LineNumber() == 0)
                error.SetLine(number, shownLine(line));
            throw;
        }
        // The lines after the program's end are no part of it.
        if (m_ended)
            break;
        begin = end + 1;
    }
    // A text of comments, a header or codes alone would leave the item without a path and
    // without a word why.
    if (m_rows.Empty() && !all.trimmed().isEmpty())
        throw ConversionError::NoMoveError();
    m_rows.RemoveConsecutiveDuplicates();
    return m_rows.Rows();
}

void GCodeConverter::readLine(QStringView raw)
{
    // Comments are taken out before anything is read: a word or G code inside a comment
    // ("(move (Y50) here)", "; C90", "(switch to G91)") must not move the machine or change a
    // mode, nor may a comment's letters hide the words after it.
    QStringView comment;
    const QStringView line =
        Scan::CleanLine(Scan::CodeText(raw, m_codeBuffer, comment), m_lineBuffer);
    if (line.isEmpty()) {
        // A line of comments only; the UPR comment sets the user plane.
        if (comment.startsWith(QLatin1String("UPR")))
            HandleUPR(comment.toString());
        return;
    }
    if (line.front() == QLatin1Char('%') || line.startsWith(QLatin1String("//")))
        return;
    const Scan::LineIndex index(line);
    LineCodes codes;
    const PlaneCode plane = ParseModalGCodes(index, codes);
    // A motion code ends a drilling cycle, as G80 does.
    if (codes.motion) {
        m_cycleR.reset();
        m_cycleZ.reset();
    }
    // "G16 U0 V0" declares the user plane's letters; it is no move.
    if (plane == PlaneCode::UserPlaneDeclared)
        return;
    // A parameter setting ("#100=5") moves nothing and is passed over; any other line holding
    // "=" ("G1 X=10", "TRANS X=10") does something to the path that cannot be read.
    if (index.Contains(QLatin1Char('='))) {
        if (Scan::IsParameterSetting(line))
            return;
        throw ConversionError::CodeError(ConversionError::CodeReason::NotRead,
                                         Scan::SettingText(line));
    }
    refuseUnreadText(index);
    // Tool words and M codes stand on few lines.
    if (index.Contains(QLatin1Char('T')) || index.Contains(QLatin1Char('M')))
        readMCodes(index);
    double feed = 0;
    // F is per minute (inches per minute under G20), or under G93 the inverse of the minutes
    // of each move. Per-revolution feeds are refused with their code.
    if (GetWordValue(index, QLatin1Char('F'), feed)) {
        // A controller alarms on a feed no move can run at; the resampling would fail on it
        // with no line to name.
        if (!(feed > 0))
            throw ConversionError::CodeError(ConversionError::CodeReason::FeedNotPositive,
                                             index.WordText(QLatin1Char('F')).toString());
        if (m_inverseTime)
            m_inverseFeed = feed;
        else
            m_feed = feed * m_unitScale;
    }
    if (codes.oneShot >= 0) {
        oneShot(index, codes.oneShot, raw);
        if (index.RepeatedLetters() != 0)
            refuseRepeatedWords(index);
        return;
    }
    // Only a line that names a target moves (see the moves): header lines ("O1001", "T1 M6",
    // "S12000 M3"), modal codes alone and feed changes add no point.
    if (m_cycle != 0 || codes.cycle != 0)
        cycleLine(index, codes.cycle);
    else if (m_plane == 16)
        moveInUserPlane(index);
    else
        moveInMachineAxes(index);
    if (index.RepeatedLetters() != 0)
        refuseRepeatedWords(index);
}

void GCodeConverter::refuseRepeatedWords(const Scan::LineIndex& line) const
{
    // A controller alarms on a line that gives one address twice ("G0 X1 X2"); reading only
    // the first word would go somewhere the program does not say. G and M codes may stand
    // several to a line. Checked once the line is read, so that a word that is no number is
    // told first.
    const std::uint32_t repeated = line.RepeatedLetters() & ~(Scan::LineIndex::LetterBit('G') |
                                                              Scan::LineIndex::LetterBit('M'));
    for (char letter = 'A'; repeated != 0 && letter <= 'Z'; ++letter) {
        if ((repeated & Scan::LineIndex::LetterBit(letter)) &&
            Scan::WordStarts(line.Line(), QLatin1Char(letter)) > 1)
            throw ConversionError::CodeError(ConversionError::CodeReason::TwoWords,
                                             QString(QLatin1Char(letter)));
    }
}

QString GCodeConverter::readLetters() const
{
    // The user plane reads U, V and W alone: the rotary and auxiliary axes keep where they stood.
    const bool userPlane = m_plane == 16;
    QString letters;
    for (int id = 1; id <= (userPlane ? 3 : 5); ++id) {
        if ((id <= 3 || m_layout.Has(id)) && !m_letters[id].isNull())
            letters += m_letters[id];
    }
    if (!userPlane && m_layout.AuxiliaryColumn() >= 0 && !m_auxiliaryWord.isNull())
        letters += m_auxiliaryWord;
    return letters;
}

std::uint32_t GCodeConverter::readAxisLetters() const
{
    const auto bit = [](QChar letter) {
        const unsigned offset = unsigned(letter.unicode()) - unsigned(u'@');
        return offset < 32u ? Scan::LineIndex::LetterBit(char(letter.unicode())) : 0u;
    };
    std::uint32_t letters = 0;
    for (const QChar letter : readLetters())
        letters |= bit(letter);
    // In the user plane the letters X, Y and Z are passed over as they always were.
    for (int id = 1; id <= 3 && m_plane == 16; ++id)
        letters |= bit(m_nickLetters[id]);
    return letters;
}

void GCodeConverter::refuseUnreadText(const Scan::LineIndex& line) const
{
    // Most lines hold neither a run of letters nor a comma or slash: told by the line's index.
    if (line.FirstLetterRun() >= 0 || line.HasCommaOrSlash()) {
        const QStringView unread = Scan::UnreadText(line);
        if (!unread.isEmpty())
            throw ConversionError::CodeError(ConversionError::CodeReason::NotRead,
                                             unread.toString());
    }
    // A word of an axis the chain lacks ("B45" on an A-C machine, "U5" outside the user plane)
    // would be passed over, and its move with it.
    using Scan::LineIndex;
    constexpr std::uint32_t axisLetters =
        LineIndex::LetterBit('A') | LineIndex::LetterBit('B') | LineIndex::LetterBit('C') |
        LineIndex::LetterBit('U') | LineIndex::LetterBit('V') | LineIndex::LetterBit('W') |
        LineIndex::LetterBit('X') | LineIndex::LetterBit('Y') | LineIndex::LetterBit('Z');
    const std::uint32_t missing = line.Letters() & axisLetters & ~m_axisLetterMask;
    for (char letter = 'A'; missing != 0 && letter <= 'Z'; ++letter) {
        if (!(missing & LineIndex::LetterBit(letter)))
            continue;
        throw ConversionError::CodeError(ConversionError::CodeReason::AxisMissing,
                                         line.WordText(QLatin1Char(letter)).toString(),
                                         readLetters());
    }
}

GCodeConverter::PlaneCode GCodeConverter::ParseModalGCodes(const Scan::LineIndex& line,
                                                           LineCodes& codes)
{
    const QStringView text = line.Line();
    PlaneCode planeSet = PlaneCode::None;
    // The code of each group the line has named so far (where its bit is set), to refuse a
    // second one.
    int groups[int(NcCodes::Group::OneShot) + 1];
    std::uint32_t named = 0;
    qsizetype at = line.First(QLatin1Char('G'));
    while (at >= 0) {
        int tenths = 0;
        qsizetype end = 0;
        const Scan::CodeNumber number = Scan::ReadCodeNumber(text, at, tenths, end);
        // "G" without a number is no code ("GOTO"); the rest of the line is read for words.
        if (number == Scan::CodeNumber::None)
            break;
        if (number == Scan::CodeNumber::Unreadable)
            throw ConversionError::CodeError(ConversionError::CodeReason::NotRead,
                                             text.mid(at, end - at).toString());
        const NcCodes::Entry* entry = NcCodes::FindGCode(tenths);
        if (!entry)
            throw ConversionError::CodeError(ConversionError::CodeReason::NotRead,
                                             NcCodes::GCodeText(tenths));
        const int group = int(entry->group);
        const std::uint32_t bit = std::uint32_t(1) << group;
        if (entry->group != NcCodes::Group::None) {
            if ((named & bit) && groups[group] != tenths)
                throw ConversionError::CodeError(ConversionError::CodeReason::TwoCodes,
                                                 NcCodes::GCodeText(groups[group]),
                                                 NcCodes::GCodeText(tenths));
            groups[group] = tenths;
            named |= bit;
        }
        if (entry->use == NcCodes::Use::Motion) {
            // The code of most lines, read here.
            m_motionMode = tenths / 10;
            m_cycle = 0;
            codes.motion = true;
        } else {
            readGCode(line, *entry, codes, planeSet);
        }
        at = text.indexOf(QLatin1Char('G'), end);
    }
    // A motion code and a drilling cycle on one line contradict each other.
    const int motion = int(NcCodes::Group::Motion);
    if ((named & (std::uint32_t(1) << motion)) && codes.cycle != 0)
        throw ConversionError::CodeError(ConversionError::CodeReason::TwoCodes,
                                         NcCodes::GCodeText(groups[motion]),
                                         NcCodes::GCodeText(NcCodes::Tenths(codes.cycle)));
    return planeSet;
}

void GCodeConverter::readGCode(const Scan::LineIndex& line, const NcCodes::Entry& entry,
                               LineCodes& codes, PlaneCode& planeSet)
{
    using NcCodes::Use;
    const int tenths = entry.tenths;
    const int code = tenths / 10;
    switch (entry.use) {
    case Use::Motion:
        // Read by ParseModalGCodes.
        break;
    case Use::Distance:
        m_distanceMode = code;
        break;
    case Use::Plane:
        m_plane = code;
        planeSet = PlaneCode::Set;
        ResetAxis_1_2_3_Name();
        break;
    case Use::UserPlane:
        setUserPlane(line, planeSet);
        break;
    case Use::Units:
        m_unitScale = code == 20 ? kMillimetresPerInch : 1.0;
        break;
    case Use::Cycle:
        codes.cycle = code;
        break;
    case Use::CycleCancel:
        m_cycle = 0;
        m_cycleR.reset();
        m_cycleZ.reset();
        m_cycleQ = 0;
        break;
    case Use::CycleReturn:
        m_cycleToInitial = code == 98;
        break;
    case Use::Dwell:
    case Use::Retract:
    case Use::LocalOffset:
        codes.oneShot = tenths;
        break;
    case Use::WorkOffset:
        selectWorkOffset(line, tenths);
        break;
    case Use::Compensation:
        m_compensation = NcCodes::GCodeText(tenths);
        break;
    case Use::Ignored:
        // A cancel whose words name axes ("G50.1 X0") moves nothing.
        if (entry.group == NcCodes::Group::OneShot)
            codes.oneShot = tenths;
        break;
    case Use::FeedPerMinute:
    case Use::InverseTime:
        m_inverseTime = entry.use == Use::InverseTime;
        break;
    case Use::Refused: {
        using Reason = ConversionError::CodeReason;
        Reason reason = Reason::NotRead;
        if (entry.refusal == NcCodes::Refusal::Offset)
            reason = Reason::Offset;
        else if (entry.refusal == NcCodes::Refusal::Subprogram)
            reason = Reason::Subprogram;
        else if (entry.refusal == NcCodes::Refusal::Cycle)
            reason = Reason::Cycle;
        throw ConversionError::CodeError(reason, NcCodes::GCodeText(tenths));
    }
    }
}

void GCodeConverter::setUserPlane(const Scan::LineIndex& line, PlaneCode& planeSet)
{
    m_plane = 16;
    planeSet = PlaneCode::Set;
    if (!line.Contains(QLatin1Char('U')) || !line.Contains(QLatin1Char('V'))) {
        ResetAxis_1_2_3_Name();
        return;
    }
    planeSet = PlaneCode::UserPlaneDeclared;
    m_letters[1] = QLatin1Char('U');
    m_letters[2] = QLatin1Char('V');
    m_letters[3] = QLatin1Char('W');
    m_axisLetterMask = readAxisLetters();
    const double* from = m_rows.Empty() ? m_current.data() : m_rows.Last();
    for (int k = 0; k < 2; ++k) {
        const int column = m_layout.Column(4 + k);
        m_savedRotary[k] = column >= 0 ? from[column] : 0.0;
    }
}

void GCodeConverter::selectWorkOffset(const Scan::LineIndex& line, int tenths)
{
    double number = 0;
    if (tenths == NcCodes::Tenths(54, 1) || tenths == NcCodes::Tenths(154))
        GetWordValue(line, QLatin1Char('P'), number);
    const QString name = NcCodes::WorkOffsetName(tenths, int(number));
    if (m_workOffset.isEmpty()) {
        // The item is placed in the coordinate system the user put it under, whatever offset
        // the program was written for (a part's program reused on a second fixture): the user is
        // told where it is cut. A system whose name is no offset code cannot be told apart.
        const QString own = NcCodes::WorkOffsetOfName(m_coordinateSystemName);
        if (!own.isEmpty() && own != name)
            m_otherWorkOffset = name;
        m_workOffset = name;
    } else if (name != m_workOffset) {
        // Two setups in one item are two places, but the item has one.
        throw ConversionError::CodeError(ConversionError::CodeReason::WorkOffsetChanged, name,
                                         m_workOffset);
    }
}

void GCodeConverter::readMCodes(const Scan::LineIndex& line)
{
    double tool = 0;
    if (GetWordValue(line, QLatin1Char('T'), tool))
        m_selectedTool = tool;
    const QStringView text = line.Line();
    for (qsizetype at = line.First(QLatin1Char('M')); at >= 0;
         at = text.indexOf(QLatin1Char('M'), at + 1)) {
        int tenths = 0;
        qsizetype end = 0;
        if (Scan::ReadCodeNumber(text, at, tenths, end) != Scan::CodeNumber::Number)
            continue;
        switch (NcCodes::MCodeUse(tenths / 10)) {
        case NcCodes::MUse::ToolChange:
            changeTool();
            break;
        case NcCodes::MUse::Subprogram:
            throw ConversionError::CodeError(ConversionError::CodeReason::Subprogram,
                                             QStringLiteral("M%1").arg(tenths / 10));
        case NcCodes::MUse::End:
            m_ended = true;
            break;
        case NcCodes::MUse::Ignored:
            break;
        }
    }
}

void GCodeConverter::changeTool()
{
    // The first tool is the item's; a program that changes tools after it has moved, or to
    // another tool later, would have another tool's moves placed with this tool's length.
    const bool first = !m_toolChanged;
    m_toolChanged = true;
    if (first && m_rows.Empty()) {
        m_firstTool = m_selectedTool;
        return;
    }
    if (!first && m_selectedTool == m_firstTool)
        return;
    const QString tool = m_selectedTool >= 0
                             ? QStringLiteral("T%1").arg(NumberFormat::Fixed(m_selectedTool, 0))
                             : QStringLiteral("M6");
    throw ConversionError::CodeError(ConversionError::CodeReason::ToolChanged, tool);
}

void GCodeConverter::oneShot(const Scan::LineIndex& line, int tenths, QStringView raw)
{
    const NcCodes::Use use = NcCodes::FindGCode(tenths)->use;
    // A dwell stands still; a cancel moves nothing.
    if (use == NcCodes::Use::Dwell || use == NcCodes::Use::Ignored)
        return;
    if (use == NcCodes::Use::LocalOffset) {
        // G52 with every word zero (or none) cancels a local offset: nothing changes.
        for (const WaypointLayout::Axis& axis : m_layout.Axes()) {
            double value = 0;
            if (GetWordValue(line, m_letters[axis.id], value) && value != 0)
                throw ConversionError::CodeError(ConversionError::CodeReason::Offset,
                                                 NcCodes::GCodeText(tenths));
        }
        return;
    }
    // G28, G30, G53: before the first move or after the last cut the program's own retract,
    // which the job's NC output makes itself, as it makes its own way to the next tool or the
    // end: rapid moves after it (a park) are passed over with it. Between cuts the path cannot
    // be known: refused at this line as soon as a cut follows.
    if (m_rows.Empty() || m_pendingRetract)
        return;
    ConversionError error = ConversionError::CodeError(
        ConversionError::CodeReason::ReturnBetweenMoves, NcCodes::GCodeText(tenths));
    error.SetLine(m_lineNumber, shownLine(raw));
    m_pendingRetract = std::move(error);
}

double GCodeConverter::moveFeed()
{
    if (!m_inverseTime)
        return m_feed;
    // A move of inverse time lasts 1/F minutes; how fast its axes must go for that is known
    // only once its machine moves are (the tool's placement changes them). Its rows carry its
    // number meanwhile, which no feed is (feeds are above 0).
    if (!(m_inverseFeed > 0) || !std::isfinite(m_inverseFeed))
        throw ConversionError::CodeError(
            ConversionError::CodeReason::NotRead,
            QStringLiteral("G93 F%1").arg(NumberFormat::Fixed(m_inverseFeed, 3)));
    m_moveMinutes.push_back(1.0 / m_inverseFeed);
    return -double(m_moveMinutes.size());
}

namespace {

// The travel between two rows (without the feed) that the resampling divides by the speed to
// find how long the move takes: the length along the path of all axes, or with the
// trapezoidal algorithm, which limits each axis alone, the largest travel of any axis.
double travel(const double* from, const double* to, int feedColumn, bool alongPath)
{
    double largest = 0;
    double squares = 0;
    for (int c = 0; c < feedColumn; ++c) {
        const double step = std::fabs(to[c] - from[c]);
        largest = std::max(largest, step);
        squares += step * step;
    }
    return alongPath ? std::sqrt(squares) : largest;
}

constexpr int kTrapezoidalAlgorithm = 2;

// Neighbouring inverse-time moves whose speeds lie within this factor of each other share one
// run of feed, at the feed that gives the run the sum of their times: the resampling brings the
// tool to rest at every change of feed, which a run per move would do at every line.
constexpr double kInverseTimeSpread = 1.5;

} // namespace

void GCodeConverter::resolveInverseTime(WaypointTable& rows) const
{
    if (m_moveMinutes.empty())
        return;
    const int feedColumn = m_layout.FeedColumn();
    const auto moveOf = [&](std::size_t r) {
        const double feed = rows.Row(r)[feedColumn];
        return feed < 0 ? std::size_t(-feed) - 1 : m_moveMinutes.size();
    };
    const bool alongPath = TimeOptimalSettings::Read().algorithm != kTrapezoidalAlgorithm;
    std::vector<double> length(m_moveMinutes.size(), 0.0);
    for (std::size_t r = 1; r < rows.Rows(); ++r) {
        const std::size_t move = moveOf(r);
        if (move < length.size())
            length[move] += travel(rows.Row(r - 1), rows.Row(r), feedColumn, alongPath);
    }
    // Runs of neighbouring moves: their first row, the sums of length and time, their speeds.
    const std::size_t none = m_moveMinutes.size();
    bool open = false;
    std::size_t first = 0;
    double lengths = 0;
    double minutes = 0;
    double slowest = 0;
    double fastest = 0;
    const auto close = [&](std::size_t end) {
        // A run that goes nowhere has nothing to resample; any feed serves it.
        const double feed = lengths > 0 ? lengths / minutes : m_feed;
        for (std::size_t r = first; r < end; ++r)
            rows.Row(r)[feedColumn] = feed;
        open = false;
    };
    std::size_t previous = none;
    for (std::size_t r = 0; r < rows.Rows(); ++r) {
        const std::size_t move = moveOf(r);
        if (move == previous)
            continue;
        previous = move;
        if (move == none) {
            // A rapid or a move of feed per minute ends the run.
            if (open)
                close(r);
            continue;
        }
        const double speed = length[move] / m_moveMinutes[move];
        if (open && length[move] > 0 && lengths > 0 &&
            !(std::max(fastest, speed) <= std::min(slowest, speed) * kInverseTimeSpread))
            close(r);
        if (!open) {
            open = true;
            first = r;
            lengths = minutes = 0;
        }
        if (length[move] > 0) {
            slowest = lengths > 0 ? std::min(slowest, speed) : speed;
            fastest = lengths > 0 ? std::max(fastest, speed) : speed;
            lengths += length[move];
            minutes += m_moveMinutes[move];
        }
    }
    if (open)
        close(rows.Rows());
}

void GCodeConverter::refuseCycle() const
{
    throw ConversionError::CodeError(ConversionError::CodeReason::Cycle,
                                     NcCodes::GCodeText(NcCodes::Tenths(m_cycle)));
}

void GCodeConverter::cycleLine(const Scan::LineIndex& line, int named)
{
    const bool starting = named != 0 && m_cycle == 0;
    if (named != 0)
        m_cycle = named;
    const int xColumn = m_layout.Column(1);
    const int yColumn = m_layout.Column(2);
    const int zColumn = m_layout.Column(3);
    // Holes are drilled along Z, in the X-Y plane; a rotary or auxiliary word on a cycle line
    // would move the part between holes in a way the cycle does not say.
    if (m_plane != 17 || xColumn < 0 || yColumn < 0 || zColumn < 0 || m_inverseTime)
        refuseCycle();
    double value = 0;
    for (int id = 4; id <= 5; ++id) {
        if (m_layout.Has(id) && GetWordValue(line, m_letters[id], value))
            refuseCycle();
    }
    if (m_layout.AuxiliaryColumn() >= 0 && GetWordValue(line, m_auxiliaryWord, value))
        refuseCycle();
    const bool hasR = GetWordValue(line, QLatin1Char('R'), value);
    if (hasR)
        m_cycleR = value * m_unitScale;
    const bool hasZ = GetWordValue(line, m_letters[3], value);
    if (hasZ)
        m_cycleZ = value * m_unitScale;
    if (GetWordValue(line, QLatin1Char('Q'), value))
        m_cycleQ = value * m_unitScale;
    double x = 0;
    double y = 0;
    const bool hasX = GetWordValue(line, m_letters[1], x);
    const bool hasY = GetWordValue(line, m_letters[2], y);
    if (named == 0 && !hasX && !hasY) {
        // A later line that changes the depth without naming a hole: controls differ on
        // whether it drills where the tool stands.
        if (hasR || hasZ)
            refuseCycle();
        return;
    }
    double repeats = 1;
    if (!GetWordValue(line, QLatin1Char('K'), repeats))
        GetWordValue(line, QLatin1Char('L'), repeats);
    if (!m_cycleR || !m_cycleZ || (DrillingCycles::Pecks(m_cycle) && !(m_cycleQ > 0)) ||
        !(repeats >= 0 && repeats <= 9999) || repeats != std::floor(repeats))
        refuseCycle();
    if (starting) {
        // The level the cycle starts from; a program that has not said where Z stands starts
        // at the R level.
        if (!m_known[std::size_t(zColumn)])
            learnAxis(zColumn, m_distanceMode == 91 ? m_current[std::size_t(zColumn)] : *m_cycleR);
        m_cycleInitial = m_current[std::size_t(zColumn)];
    }
    // Under G91, R is measured from the initial level and Z from the R level.
    const bool incremental = m_distanceMode == 91;
    DrillingCycles::Cycle cycle;
    cycle.code = m_cycle;
    cycle.initial = m_cycleInitial;
    cycle.r = incremental ? m_cycleInitial + *m_cycleR : *m_cycleR;
    cycle.bottom = incremental ? cycle.r + *m_cycleZ : *m_cycleZ;
    cycle.peck = m_cycleQ;
    cycle.toInitial = m_cycleToInitial;
    if (!(cycle.bottom < cycle.r))
        refuseCycle();
    std::vector<DrillingCycles::Move> moves;
    const int feedColumn = m_layout.FeedColumn();
    for (int hole = 0; hole < int(repeats); ++hole) {
        // Incremental X and Y add up from hole to hole.
        if (hasX)
            takeWord(xColumn, x * m_unitScale);
        if (hasY)
            takeWord(yColumn, y * m_unitScale);
        moves.clear();
        if (!DrillingCycles::HoleMoves(
                cycle, m_current[std::size_t(xColumn)], m_current[std::size_t(yColumn)],
                m_current[std::size_t(zColumn)], m_limits.pointsPerMove, moves))
            throw ConversionError(
                ConversionError::Kind::TooManyPoints,
                QStringLiteral("a hole of more than %1 pecks").arg(m_limits.pointsPerMove));
        for (const DrillingCycles::Move& move : moves) {
            m_current[std::size_t(zColumn)] = move.z;
            m_current[std::size_t(feedColumn)] = move.rapid ? m_rapidFeed : m_feed;
            appendMove(m_current.data());
        }
    }
}

void GCodeConverter::appendMove(const double* row)
{
    if (m_rows.Empty())
        appendRow(row);
    else
        DensifyRotaryMove(m_rows.Last(), row);
}

bool GCodeConverter::hasAxisWord(const Scan::LineIndex& line) const
{
    double value = 0;
    // The user plane moves X, Y, Z (U, V, W) only.
    const int last = m_plane == 16 ? 3 : 5;
    for (int id = 1; id <= last; ++id) {
        if (GetWordValue(line, m_letters[id], value))
            return true;
    }
    return false;
}

bool GCodeConverter::hasArcWord(const Scan::LineIndex& line) const
{
    double value = 0;
    for (const char letter : {'R', 'I', 'J', 'K'}) {
        if (GetWordValue(line, QLatin1Char(letter), value))
            return true;
    }
    return false;
}

bool GCodeConverter::isArcTarget(const Scan::LineIndex& line) const
{
    // An arc line counts by its arc words too ("G2 I5 J0"), so that an arc that cannot be read
    // is reported, not dropped.
    return hasAxisWord(line) || hasArcWord(line);
}

bool GCodeConverter::GetWordValue(const Scan::LineIndex& line, QChar letter, double& value) const
{
    if (letter.isNull())
        return false;
    switch (line.ReadWord(letter, value, m_exponentIsWord)) {
    case Scan::LineIndex::Word::Number:
        return true;
    case Scan::LineIndex::Word::Absent:
        return false;
    case Scan::LineIndex::Word::NotANumber:
        break;
    }
    // Reading "X1E400" as X1, or passing over "XNAN", moves the machine somewhere the program
    // does not say; the program is refused where the word stands.
    throw ConversionError::NotANumberError(line.WordText(letter).toString());
}

SbVec3f GCodeConverter::GetArcTarget(const Scan::LineIndex& line, const SbVec3f& start,
                                     double& radius) const
{
    SbVec3f target = start;
    for (int id = 1; id <= 3; ++id) {
        double value = 0;
        if (GetWordValue(line, m_letters[id], value)) {
            value *= m_unitScale;
            target[id - 1] = float(m_distanceMode == 91 ? start[id - 1] + value : value);
        }
    }
    radius = 0;
    // Arcs are read in radius form only; a centre given by I, J, K (a full circle among them)
    // would otherwise be drawn as some other arc or vanish without a word.
    if (!GetWordValue(line, QLatin1Char('R'), radius))
        throw ConversionError::ArcError(ConversionError::ArcReason::NoRadius);
    radius *= m_unitScale;
    return target;
}

void GCodeConverter::moveInMachineAxes(const Scan::LineIndex& line)
{
    const int feedColumn = m_layout.FeedColumn();
    if (m_motionMode == 0 || m_motionMode == 1) {
        bool named = false;
        for (const WaypointLayout::Axis& axis : m_layout.Axes()) {
            double value = 0;
            if (!GetWordValue(line, m_letters[axis.id], value))
                continue;
            named = true;
            const int column = m_layout.Column(axis.id);
            takeWord(column, value * wordScale(column));
        }
        // The auxiliary axis moves with the others when the program names it.
        double value = 0;
        if (m_layout.AuxiliaryColumn() >= 0 && GetWordValue(line, m_auxiliaryWord, value)) {
            named = true;
            takeWord(m_layout.AuxiliaryColumn(), value * wordScale(m_layout.AuxiliaryColumn()));
        }
        if (!named)
            return;
        m_current[std::size_t(feedColumn)] = m_motionMode == 0 ? m_rapidFeed : moveFeed();
        appendMove(m_current.data());
        return;
    }
    if (!isArcTarget(line))
        return;
    // Straight moves do not depend on the plane, but arcs are read in the X-Y plane only.
    if (m_plane != 17)
        throw ConversionError::ArcError(ConversionError::ArcReason::Plane, 0, 0, m_plane);
    fixArcAxes(line);
    // An arc continues from the last row; the first motion of a program starts at the current
    // point.
    const std::vector<double> pattern =
        m_rows.Empty() ? m_current
                       : std::vector<double>(m_rows.Last(), m_rows.Last() + m_rows.Width());
    SbVec3f start(0, 0, 0);
    for (int id = 1; id <= 3; ++id) {
        if (m_layout.Has(id))
            start[id - 1] = float(pattern[std::size_t(m_layout.Column(id))]);
    }
    double radius = 0;
    const SbVec3f target = GetArcTarget(line, start, radius);
    appendArc(InterpolateArc(start, target, radius, m_motionMode == 2, m_limits.pointsPerMove),
              pattern.data(), nullptr, moveFeed());
    std::copy(m_rows.Last(), m_rows.Last() + m_rows.Width(), m_current.begin());
}

void GCodeConverter::moveInUserPlane(const Scan::LineIndex& line)
{
    std::vector<double> row = m_current;
    for (int k = 0; k < 2; ++k) {
        const int column = m_layout.Column(4 + k);
        if (column >= 0)
            row[std::size_t(column)] = m_savedRotary[k];
    }
    if (m_motionMode == 0 || m_motionMode == 1) {
        bool named = false;
        for (int id = 1; id <= 3; ++id) {
            double value = 0;
            if (!GetWordValue(line, m_letters[id], value))
                continue;
            named = true;
            value *= m_unitScale;
            float& component = m_userPlanePosition[id - 1];
            component = float(m_distanceMode == 91 ? component + value : value);
        }
        if (!named)
            return;
        SbVec3f world;
        m_userPlane.multVecMatrix(m_userPlanePosition, world);
        for (int id = 1; id <= 3; ++id) {
            const int column = m_layout.Column(id);
            if (column < 0)
                continue;
            // A move in the user plane places X, Y and Z at once.
            if (!m_known[std::size_t(column)])
                learnAxis(column, world[id - 1]);
            row[std::size_t(column)] = world[id - 1];
        }
        row[std::size_t(m_layout.FeedColumn())] = m_motionMode == 0 ? m_rapidFeed : moveFeed();
        appendMove(row.data());
        return;
    }
    if (!isArcTarget(line))
        return;
    double radius = 0;
    const SbVec3f target = GetArcTarget(line, m_userPlanePosition, radius);
    appendArc(InterpolateArc(m_userPlanePosition, target, radius, m_motionMode == 2,
                             m_limits.pointsPerMove),
              row.data(), &m_userPlane, moveFeed());
    m_userPlanePosition = target;
}

void GCodeConverter::takeWord(int column, double value)
{
    double& current = m_current[std::size_t(column)];
    if (m_distanceMode == 91) {
        // A step from a position the program has not stated ("G91 G28 Z0") leaves it unstated.
        current += value;
    } else if (!m_known[std::size_t(column)]) {
        learnAxis(column, value);
    } else {
        current = value;
    }
}

void GCodeConverter::learnAxis(int column, double value)
{
    for (std::size_t i = 0; i < m_rows.Rows(); ++i)
        m_rows.Row(i)[column] = value;
    m_current[std::size_t(column)] = value;
    m_known[std::size_t(column)] = 1;
}

void GCodeConverter::fixArcAxes(const Scan::LineIndex& line)
{
    for (int id = 1; id <= 3; ++id) {
        const int column = m_layout.Column(id);
        if (column < 0 || m_known[std::size_t(column)])
            continue;
        double value = 0;
        if (id <= 2 || GetWordValue(line, m_letters[id], value))
            m_known[std::size_t(column)] = 1; // the arc starts where the axis stands, as before
    }
}

void GCodeConverter::appendArc(const std::vector<SbVec3f>& points, const double* pattern,
                               const SbMatrix* toWorld, double feed)
{
    std::vector<double> row(pattern, pattern + m_rows.Width());
    row[std::size_t(m_layout.FeedColumn())] = feed;
    for (const SbVec3f& point : points) {
        SbVec3f world = point;
        if (toWorld)
            toWorld->multVecMatrix(point, world);
        for (int id = 1; id <= 3; ++id) {
            if (m_layout.Has(id))
                row[std::size_t(m_layout.Column(id))] = world[id - 1];
        }
        appendRow(row.data());
    }
}

void GCodeConverter::appendRow(const double* row)
{
    if (m_pendingRetract) {
        // Only a rapid move parks the machine: a cut at the rapid feed (G1 F7000) or a drilling
        // cycle's rapid rows are moves of the part.
        if (m_motionMode == 0 && m_cycle == 0 && isRapid(row))
            return;
        throw *m_pendingRetract;
    }
    if (m_rows.Rows() >= m_limits.waypoints)
        throw ConversionError(ConversionError::Kind::TooManyPoints,
                              QStringLiteral("more than %1 way points").arg(m_limits.waypoints));
    if (!m_rows.Empty())
        countLines(m_rows.Last(), row);
    m_rows.Append(row);
}

void GCodeConverter::countLines(const double* from, const double* to)
{
    const int feedColumn = m_layout.FeedColumn();
    const double speed = to[feedColumn] / 60.0;
    // A feed that is no speed is refused when the run is resampled.
    if (!(speed > 0) || !(m_period > 0))
        return;
    double largest = 0;
    for (int c = 0; c < m_rows.Width(); ++c) {
        if (c != feedColumn)
            largest = std::max(largest, std::fabs(to[c] - from[c]));
    }
    // Written so that a distance that is no number passes the bound too.
    m_expectedLines += largest / speed / m_period;
    if (!(m_expectedLines <= m_limits.optimizedLines))
        throw ConversionError::TooManyLinesError(m_limits.optimizedLines, lineBoundSeconds());
}

double GCodeConverter::lineBoundSeconds() const
{
    return m_limits.optimizedLines * m_period;
}

void GCodeConverter::DensifyRotaryMove(const double* previous, const double* next)
{
    double distance = 0;
    for (int id = 1; id <= 3; ++id) {
        if (m_layout.Has(id)) {
            const double delta = next[m_layout.Column(id)] - previous[m_layout.Column(id)];
            distance += delta * delta;
        }
    }
    distance = std::sqrt(distance);
    double turn = 0;
    for (int id = 4; id <= 5; ++id) {
        if (m_layout.Has(id))
            turn = std::max(turn,
                            std::fabs(next[m_layout.Column(id)] - previous[m_layout.Column(id)]));
    }
    // Rotary axes turn; without them there is nothing to densify.
    if (!(distance <= kDensifyDistance && turn >= kDensifyRotaryThreshold)) {
        appendRow(next);
        return;
    }
    const double steps = std::floor(turn / kDensifyRotaryStep);
    if (!(steps <= double(m_limits.pointsPerMove)))
        throw ConversionError(ConversionError::Kind::TooManyPoints,
                              QStringLiteral("a turn of %1 degrees").arg(turn));
    const auto n = std::size_t(steps);
    const int width = m_rows.Width();
    std::vector<double> row(next, next + width);
    // The feed of the move (the rapid feed for G0), which the new row carries.
    row[std::size_t(m_layout.FeedColumn())] = next[m_layout.FeedColumn()];
    const std::vector<double> from(previous, previous + width);
    const int auxiliary = m_layout.AuxiliaryColumn();
    for (std::size_t i = 0; i <= n; ++i) {
        const double g = double(i) / double(n);
        for (int id = 1; id <= 6; ++id) {
            const int column = id <= 5 ? m_layout.Column(id) : auxiliary;
            if (column >= 0)
                row[std::size_t(column)] =
                    from[std::size_t(column)] + (next[column] - from[std::size_t(column)]) * g;
        }
        appendRow(row.data());
    }
}

void GCodeConverter::HandleUPR(const QString& comment)
{
    QStringList fields = comment.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (fields.isEmpty() ||
        (fields.size() == 1 && fields.front().trimmed() == QLatin1String("UPR")))
        return;
    // A comment that names the plane ("UPR,...") but cannot be read leaves the plane the moves
    // after it are meant in unknown: the program is refused rather than cut in another plane. A
    // comment that merely begins with the letters ("UPRIGHT, SIDE 2") is passed over.
    const bool declared = fields.front().trimmed() == QLatin1String("UPR");
    const auto refuseIfDeclared = [&comment, declared]() {
        if (declared)
            throw ConversionError::CodeError(ConversionError::CodeReason::NotRead,
                                             QLatin1Char('(') + comment + QLatin1Char(')'));
    };
    fields.removeFirst();
    bool isNumber = false;
    if (!fields.isEmpty()) {
        fields.front().toInt(&isNumber);
        if (isNumber)
            fields.removeFirst();
    }
    if (fields.isEmpty()) {
        refuseIfDeclared();
        return;
    }
    const QString order = fields.takeFirst().trimmed();
    if (order.size() != 3) {
        refuseIfDeclared();
        return;
    }
    for (const QChar axis : order) {
        if (axis != QLatin1Char('X') && axis != QLatin1Char('Y') && axis != QLatin1Char('Z')) {
            qDebug() << "UPR Error.";
            refuseIfDeclared();
            return;
        }
    }
    for (const QString& value : fields) {
        bool isValue = false;
        const float number = value.trimmed().toFloat(&isValue);
        if (!isValue || !std::isfinite(number)) {
            refuseIfDeclared();
            return;
        }
    }
    const auto field = [&fields](int i) {
        return i < fields.size() ? fields[i].trimmed().toFloat() : 0.0f;
    };
    SbRotation rotation = SbRotation::identity();
    for (int i = 0; i < 3; ++i) {
        const QChar axis = order[i];
        const SbVec3f direction(axis == QLatin1Char('X') ? 1.0f : 0.0f,
                                axis == QLatin1Char('Y') ? 1.0f : 0.0f,
                                axis == QLatin1Char('Z') ? 1.0f : 0.0f);
        rotation *= SbRotation(direction, field(i) / 180.0f * kPi);
    }
    SbMatrix turn;
    rotation.getValue(turn);
    // The plane's origin is a length of the program, in its units like every other (G20).
    const float scale = float(m_unitScale);
    SbMatrix shift;
    shift.setTranslate(SbVec3f(field(3), field(4), field(5)) * scale);
    m_userPlane = turn * shift;
    if (!m_rows.Empty()) {
        SbVec3f last(0, 0, 0);
        for (int id = 1; id <= 3; ++id) {
            if (m_layout.Has(id))
                last[id - 1] = float(m_rows.Last()[m_layout.Column(id)]);
        }
        m_userPlane.inverse().multVecMatrix(last, m_userPlanePosition);
    }
}

// ---------------------------------------------------------------------------------------------
// Changing the path

void GCodeConverter::DoUserTransform()
{
    if (m_rows.Empty() || (m_translation.length() < 1e-6f && m_offset.length() < 1e-6f))
        return;
    SbVec3f translation = m_translation;
    if (m_offset.length() >= 1e-6f) {
        // The offset lies in the work plane, which the rotary axes turn; it can only be applied
        // while they stand still. Missing rotary axes stand still at 0.
        bool fixed = true;
        SbRotation turn = SbRotation::identity();
        for (int id = 4; id <= 5; ++id) {
            const int column = m_layout.Column(id);
            if (column < 0)
                continue;
            const double first = m_rows.Row(0)[column];
            for (std::size_t i = 1; i < m_rows.Rows() && fixed; ++i)
                fixed = std::fabs(m_rows.Row(i)[column] - first) <= 0.001;
            const SbVec3f direction = RotaryDirection(id);
            if (direction.sqrLength() > 0)
                turn *= SbRotation(direction, float(first) / 180.0f * kPi);
        }
        if (fixed) {
            SbVec3f turned;
            turn.multVec(m_offset, turned);
            translation += turned;
        } else if (m_offset.length() > 0.001f) {
            ConverterMessages::OffsetRefused(m_subject);
        }
    }
    for (std::size_t i = 0; i < m_rows.Rows(); ++i) {
        double* row = m_rows.Row(i);
        for (int id = 1; id <= 3; ++id) {
            if (m_layout.Has(id))
                row[m_layout.Column(id)] += translation[id - 1];
        }
    }
}

SbVec3f GCodeConverter::RotaryDirection(int id) const
{
    const numericalAxisStruct* axis =
        m_config.GetNumericalAxis(m_layout.Axes()[m_layout.Column(id)].letter);
    // The machine build reads directions with the same test and refuses the description at
    // start, so with a machine that was built only a letter without an axis ends here.
    SbVec3f direction(0, 0, 0);
    if (!axis || !ReadVectorText(axis->direction, direction))
        qFatal("axis 4 or 5 direction is not found");
    return direction;
}

void GCodeConverter::DoUserMirror()
{
    if (m_mirrorAngle == 0)
        return;
    if (!m_layout.HasRotaryPair()) {
        // Mirroring turns the fourth axis and flips the fifth; a chain without them cannot
        // carry it out. The rest of the conversion goes on.
        ConverterMessages::MirrorNotApplied(m_chain, m_subject);
        return;
    }
    if (RotaryDirection(4) != SbVec3f(0, 0, 1) || RotaryDirection(5) != SbVec3f(1, 0, 0))
        return;
    const int c4 = m_layout.Column(4);
    const int c5 = m_layout.Column(5);
    for (std::size_t i = 0; i < m_rows.Rows(); ++i) {
        double* row = m_rows.Row(i);
        row[c4] += m_mirrorAngle;
        row[c5] = -row[c5];
    }
}

void GCodeConverter::unwrapFifthAxis()
{
    const int c5 = m_layout.Column(5);
    if (c5 < 0 || m_rows.Empty())
        return;
    const double first = m_rows.Row(0)[c5];
    const double other = first > 0 ? first - 360 : first + 360;
    if (!(std::fabs(m_referenceAngle - other) < std::fabs(m_referenceAngle - first)))
        return;
    const double shift = other - first;
    for (std::size_t i = 0; i < m_rows.Rows(); ++i)
        m_rows.Row(i)[c5] += shift;
}

// ---------------------------------------------------------------------------------------------
// Writing

QString GCodeConverter::WaypointsToIsoCode(const WaypointTable& rows) const
{
    const QVector<QChar> letters = m_layout.ColumnLetters();
    const int columns = letters.size();
    const int feedColumn = m_layout.FeedColumn();
    std::u16string text;
    text.reserve(rows.Rows() * std::size_t(12 + 12 * columns));
    std::vector<char16_t> line(std::size_t(16 + columns * (2 + NumberFormat::MaxFixedLength(3)) +
                                           NumberFormat::MaxFixedLength(0)));
    for (std::size_t i = 0; i < rows.Rows(); ++i) {
        if (i % kCheckEvery == kCheckEvery - 1)
            checkpoint(double(i) / double(rows.Rows()));
        const double* row = rows.Row(i);
        char16_t* out = line.data();
        *out++ = u'G';
        *out++ = u'1';
        *out++ = u' ';
        for (int c = 0; c < columns; ++c) {
            *out++ = letters[c].unicode();
            out = NumberFormat::AppendFixed(out, row[c], 3);
            *out++ = u' ';
        }
        *out++ = u'F';
        out = NumberFormat::AppendFixed(out, row[feedColumn], 0);
        *out++ = u'\n';
        text.append(line.data(), std::size_t(out - line.data()));
    }
    if (text.size() > std::size_t(multiThreadedTimeOptimal::kMaxTextLength))
        throw ConversionError(
            ConversionError::Kind::TooManyPoints,
            QStringLiteral("%1 lines of code, more than a text can hold").arg(rows.Rows()));
    return QString(reinterpret_cast<const QChar*>(text.data()), int(text.size()));
}

bool GCodeConverter::isRapid(const double* row) const
{
    return std::fabs(row[m_layout.FeedColumn()] - m_rapidFeed) < kRapidTolerance;
}

QString GCodeConverter::SplitLeadIn()
{
    const std::size_t rows = m_rows.Rows();
    if (rows == 0)
        return QString();
    std::size_t rapid = 0;
    while (rapid < rows && isRapid(m_rows.Row(rapid)))
        ++rapid;
    WaypointTable leadIn(m_rows.Width());
    if (rapid == 0 || rapid == rows) {
        // No rapid approach: the lead-in reaches the start at the rapid feed. Only rapid moves:
        // the path keeps every row.
        leadIn.Append(m_rows.Row(0));
        leadIn.Row(0)[m_layout.FeedColumn()] = m_rapidFeed;
    } else {
        // The lead-in holds the rapid moves only; the path starts where they end, so that the
        // first cut into the material runs at its programmed feed.
        for (std::size_t i = 0; i < rapid; ++i)
            leadIn.Append(m_rows.Row(i));
        m_rows.RemoveFront(rapid - 1);
    }
    return WaypointsToIsoCode(leadIn);
}

QString GCodeConverter::SplitLeadOut()
{
    const std::size_t rows = m_rows.Rows();
    if (rows == 0)
        return QString();
    std::size_t collected = 0;
    while (collected < rows && isRapid(m_rows.Row(rows - 1 - collected)))
        ++collected;
    if (collected < rows)
        ++collected; // the last cutting row starts the lead-out
    WaypointTable leadOut(m_rows.Width());
    if (collected == rows) {
        leadOut.Append(m_rows.Row(rows - 1));
    } else {
        for (std::size_t i = rows - collected; i < rows; ++i)
            leadOut.Append(m_rows.Row(i));
        m_rows.RemoveBack(collected - 1);
    }
    leadOut.Row(0)[m_layout.FeedColumn()] = m_rapidFeed;
    return WaypointsToIsoCode(leadOut);
}

// ---------------------------------------------------------------------------------------------
// Time-optimal resampling

WaypointList GCodeConverter::NextConstantFeedSegment(std::size_t& index, double& feed) const
{
    const int feedColumn = m_layout.FeedColumn();
    feed = m_rows.Row(index)[feedColumn];
    WaypointList segment;
    if (index > 0)
        segment.emplace_back(m_rows.Row(index - 1), m_rows.Row(index - 1) + feedColumn);
    while (index < m_rows.Rows() && m_rows.Row(index)[feedColumn] == feed) {
        segment.emplace_back(m_rows.Row(index), m_rows.Row(index) + feedColumn);
        ++index;
    }
    return segment;
}

AxisLimits GCodeConverter::axisLimits() const
{
    AxisLimits limits;
    for (const WaypointLayout::Axis& axis : m_layout.Axes()) {
        const numericalAxisStruct* record = m_config.GetNumericalAxis(axis.letter);
        limits.accelerations.push_back(record ? record->acceleration.toDouble() : 0.0);
        // maxVelocity is per minute; one that is missing or unreadable caps nothing.
        limits.maxVelocities.push_back(record ? record->maxVelocity.toDouble() / 60.0 : 0.0);
    }
    if (m_layout.AuxiliaryColumn() >= 0) {
        limits.accelerations.push_back(m_auxiliaryAxis->Acc);
        limits.maxVelocities.push_back(m_auxiliaryAxis->MaxVelocity / 60.0);
    }
    return limits;
}

QString GCodeConverter::refusal(const std::vector<double>& accelerations) const
{
    const QVector<QChar> letters = m_layout.ColumnLetters();
    for (std::size_t i = 0; i < accelerations.size(); ++i) {
        if (!(accelerations[i] > 0) || !std::isfinite(accelerations[i]))
            return QStringLiteral("the acceleration of axis %1 is %2")
                .arg(letters[int(i)])
                .arg(accelerations[i]);
    }
    return QString();
}

// One run of constant feed: its rows without the feed column, the feed, and the index of the
// way point after it.
struct GCodeConverter::Run
{
    WaypointList rows;
    double feed = 0;
    std::size_t end = 0;
    double leastLines = 0; // the fewest lines its code can have
};

// Splits the path into its runs of constant feed; the reason when one of them cannot be
// resampled or the code would be too long.
QString GCodeConverter::collectRuns(std::vector<Run>& runs) const
{
    const interpolationParametersStruct* parameters = m_config.GetInterpolationParameters();
    const double period = (parameters ? parameters->interpolationTime
                                      : interpolationParametersStruct().interpolationTime) /
                          1000.0;
    double expectedLines = 0;
    // The first row is where the path starts (the end of the lead-in); each run begins with the
    // row before it, so the first run begins there and takes the feed of the move that leaves it.
    std::size_t index = m_rows.Rows() > 1 ? 1 : 0;
    while (index < m_rows.Rows()) {
        Run run;
        run.rows = NextConstantFeedSegment(index, run.feed);
        run.end = index;
        const QString problem = segmentRefusal(run.rows, run.feed);
        if (!problem.isEmpty())
            return problem;
        // The shortest time any axis could take at this speed: the code has at least one line
        // per period of it.
        run.leastLines = MinimumDuration(run.rows, run.feed / 60) / period;
        expectedLines += run.leastLines;
        if (!(expectedLines <= m_limits.optimizedLines))
            throw ConversionError::TooManyLinesError(m_limits.optimizedLines, lineBoundSeconds());
        runs.push_back(std::move(run));
    }
    return QString();
}

// The code of every run, in order. Runs are independent trajectories (each starts and ends at
// rest), so with a resampler that allows it the runs of a long code are resampled on several
// threads at once, each thread taking the next run not yet taken; every run's text is the same
// as on one thread. A short code (a few thousand lines, a part's program) is made on this
// thread: threads started for it cost more than its resampling, and an open of thousands of
// such items started them anew for each. One after the other, the first run without code ends
// the work. An exception of the resampler reaches the caller on either way.
std::vector<QString> GCodeConverter::resampleRuns(const std::vector<Run>& runs,
                                                  const AxisLimits& limits,
                                                  std::vector<qsizetype>& lineFeeds) const
{
    const QVector<QChar> letters = m_layout.ColumnLetters();
    std::vector<QString> parts(runs.size());
    lineFeeds.assign(runs.size(), 0);
    // The threads below are not the long work's own: they are handed its progress.
    LongWork::Progress* const progress = LongWork::Current();
    std::atomic<std::size_t> done{0};
    // Each run's lines are counted by the thread that wrote them, while they are at hand. After
    // the user's cancel no run is begun (its code stays empty).
    const auto resample = [&](std::size_t r) {
        if (progress && progress->StopRequested())
            return;
        parts[r] = m_resampler(runs[r].rows, limits, runs[r].feed / 60, letters);
        lineFeeds[r] = CountLineFeeds(parts[r]);
        if (progress)
            progress->Report(double(++done) / double(runs.size()));
    };
    constexpr double kLinesForThreads = 10000;
    double leastLines = 0;
    for (const Run& run : runs)
        leastLines += run.leastLines;
    const std::size_t threads = m_resamplerThreadSafe && leastLines >= kLinesForThreads
                                    ? std::min(std::size_t(m_resamplingThreads), runs.size())
                                    : 1;
    if (threads <= 1) {
        for (std::size_t r = 0; r < runs.size(); ++r) {
            resample(r);
            if (parts[r].isEmpty())
                break;
        }
        return parts;
    }
    // The pool hands an exception of any run to this thread once every run has ended, where a
    // raw thread would end the program with it.
    KMX::WorkerPool pool(threads);
    pool.Run(runs.size(), [&](std::size_t r, std::size_t) { resample(r); });
    return parts;
}

QString GCodeConverter::DoTrajectoryOptimization()
{
    if (m_rows.Empty())
        return QString();
    QElapsedTimer timer;
    timer.start();
    const AxisLimits limits = axisLimits();
    std::vector<Run> runs;
    QString problem = refusal(limits.accelerations);
    if (problem.isEmpty())
        problem = collectRuns(runs);
    QStringList parts; // joined once at the end: the code can be hundreds of megabytes
    if (problem.isEmpty()) {
        std::vector<qsizetype> lineFeeds;
        std::vector<QString> texts = resampleRuns(runs, limits, lineFeeds);
        if (LongWork::StopRequested())
            throw ConversionStopped();
        qsizetype length = 0;
        m_isoCodeLineFeeds = std::accumulate(lineFeeds.begin(), lineFeeds.end(), qsizetype(0));
        // The least time of the moves bounds the lines from below; the code made may still have
        // more than one program may make.
        if (!(double(m_isoCodeLineFeeds) <= m_limits.optimizedLines))
            throw ConversionError::TooManyLinesError(m_limits.optimizedLines, lineBoundSeconds());
        for (std::size_t r = 0; r < runs.size() && problem.isEmpty(); ++r) {
            if (texts[r].isEmpty())
                problem =
                    QStringLiteral("no trajectory for the run of feed %1 ending at way point %2")
                        .arg(runs[r].feed)
                        .arg(runs[r].end);
            length += texts[r].size();
            if (length > multiThreadedTimeOptimal::kMaxTextLength)
                problem = QStringLiteral("the time-optimal code is longer than a text can hold");
            parts.append(std::move(texts[r]));
        }
    }
    qInfo() << QStringLiteral("\t\tName:") << QStringLiteral("Time Optimal")
            << QStringLiteral("Time:") << timer.elapsed() << QStringLiteral(" ms");
    if (!problem.isEmpty()) {
        // A path with a piece left out would jump in the animation and the NC output; no path
        // is the honest result.
        qWarning().noquote() << "Time-optimal resampling failed:" << problem;
        m_failure = ConverterMessages::TimeOptimalFailed(m_subject);
        m_isoCodeLineFeeds = 0;
        return QString();
    }
    return joinInto(std::move(m_isoCodeMemory), std::move(parts));
}

QString GCodeConverter::segmentRefusal(const WaypointList& segment, double feed) const
{
    if (!(feed > 0) || !std::isfinite(feed))
        return QStringLiteral("the feed %1 is not positive").arg(feed);
    for (const WaypointRow& row : segment) {
        for (const double value : row) {
            if (!std::isfinite(value))
                return QStringLiteral("a way point is not a number");
        }
    }
    return QString();
}

double MinimumDuration(const WaypointList& rows, double speed)
{
    double time = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        double largest = 0;
        for (std::size_t c = 0; c < rows[i].size() && c < rows[i - 1].size(); ++c)
            largest = std::max(largest, std::fabs(rows[i][c] - rows[i - 1][c]));
        time += largest / speed;
    }
    return time;
}

// ---------------------------------------------------------------------------------------------
// The whole conversion

void GCodeConverter::clearTexts()
{
    m_leadIn.clear();
    m_leadOut.clear();
    m_workCode.clear();
    m_isoCode.clear();
    m_isoCodeLineFeeds = 0;
}

// ---------------------------------------------------------------------------------------------
// The tool

// How a row of program values (the tool tip at a point of the program, rotary axes as written)
// becomes machine values, and where the tool tip of machine values stands in program
// coordinates.
class GCodeConverter::ToolPlacement
{
public:
    virtual ~ToolPlacement() = default;
    virtual void ToMachine(double* row) = 0;
    virtual Eigen::Vector3d TipOf(const double* machineRow) = 0;
};

namespace {

// Rotary axes on the tool's side: the tool and pivot offsets turned by them are added to the
// point.
class HeadPlacement : public GCodeConverter::ToolPlacement
{
public:
    explicit HeadPlacement(std::shared_ptr<TransformationOperator> tool) : m_tool(std::move(tool))
    {
    }
    void ToMachine(double* row) override { m_tool->TransformRow(row); }
    Eigen::Vector3d TipOf(const double* machineRow) override
    {
        const SbVec3f tip = m_tool->TipOfMachineRow(machineRow);
        return Eigen::Vector3d(tip[0], tip[1], tip[2]);
    }

private:
    std::shared_ptr<TransformationOperator> m_tool;
};

// A rotary axis carries the work piece: the linear axes are solved through the machine's chains
// so that the tool tip meets the point where the turned table has taken it.
class ChainPlacement : public GCodeConverter::ToolPlacement
{
public:
    ChainPlacement(std::unique_ptr<ChainKinematics> chain, const WaypointLayout& layout,
                   double angleCorrection, QString chainText)
        : m_chain(std::move(chain)), m_fifth(layout.Column(5)), m_angleCorrection(angleCorrection),
          m_chainText(std::move(chainText))
    {
    }
    void ToMachine(double* row) override
    {
        if (m_fifth >= 0)
            row[m_fifth] -= m_angleCorrection;
        if (!m_chain->Solve(row))
            throw ConversionError::ChainError(
                m_chainText, QStringLiteral("its linear axes cannot reach the point at these "
                                            "rotary values"));
    }
    Eigen::Vector3d TipOf(const double* machineRow) override
    {
        return m_chain->TipInWork(machineRow);
    }

private:
    std::unique_ptr<ChainKinematics> m_chain;
    int m_fifth;
    double m_angleCorrection;
    QString m_chainText;
};

double distanceToSegment(const Eigen::Vector3d& p, const Eigen::Vector3d& a,
                         const Eigen::Vector3d& b)
{
    const Eigen::Vector3d ab = b - a;
    const double length = ab.squaredNorm();
    const double t = length > 0 ? std::clamp((p - a).dot(ab) / length, 0.0, 1.0) : 0.0;
    return (p - (a + t * ab)).norm();
}

} // namespace

std::unique_ptr<GCodeConverter::ToolPlacement> GCodeConverter::makeToolPlacement() const
{
    std::shared_ptr<TransformationOperator> tool =
        TransformationOperator::Create(m_config, m_tool, m_axisShift, m_userVector, m_chain,
                                       m_coordinateSystemName, TransformationOperator::Forward);
    if (!ChainKinematics::HasWorkSideRotary(m_config, m_layout, m_coordinateSystemName))
        return std::make_unique<HeadPlacement>(std::move(tool));
    QString problem;
    std::unique_ptr<ChainKinematics> chain = ChainKinematics::Make(
        m_config, m_layout, m_tool, tool->P, m_coordinateSystemName, m_userVector, &problem);
    if (!chain)
        throw ConversionError::ChainError(m_chain, problem);
    const double correction = m_config.GetSpindleInitialization(m_tool->SpindleNo)[3];
    return std::make_unique<ChainPlacement>(std::move(chain), m_layout, correction, m_chain);
}

std::size_t GCodeConverter::tipSteps(ToolPlacement& placement, const double* from, const double* to,
                                     std::vector<double>& work) const
{
    const int width = m_rows.Width();
    const Eigen::Vector3d a(from[m_layout.Column(1)], from[m_layout.Column(2)],
                            from[m_layout.Column(3)]);
    const Eigen::Vector3d b(to[m_layout.Column(1)], to[m_layout.Column(2)], to[m_layout.Column(3)]);
    // The largest distance of the tip from the line, halfway between two machine positions,
    // when the move is cut into n steps.
    const auto deviation = [&](std::size_t n) {
        work.resize(std::size_t(width) * 3);
        double* previous = work.data();
        double* next = previous + width;
        double* middle = next + width;
        std::copy(from, from + width, previous);
        placement.ToMachine(previous);
        double worst = 0;
        for (std::size_t i = 1; i <= n; ++i) {
            const double g = double(i) / double(n);
            for (int c = 0; c < width; ++c)
                next[c] = from[c] + (to[c] - from[c]) * g;
            placement.ToMachine(next);
            for (int c = 0; c < width; ++c)
                middle[c] = (previous[c] + next[c]) / 2;
            worst = std::max(worst, distanceToSegment(placement.TipOf(middle), a, b));
            std::swap(previous, next);
        }
        return worst;
    };
    double worst = deviation(1);
    std::size_t n = 1;
    // The deviation of a turn falls with the square of the number of steps.
    for (int attempt = 0; worst > kTipTolerance && attempt < 8; ++attempt) {
        const double more = std::ceil(double(n) * std::sqrt(worst / kTipTolerance) * 1.05);
        if (!(more <= double(m_limits.pointsPerMove)))
            throw ConversionError(ConversionError::Kind::TooManyPoints,
                                  QStringLiteral("a turn that the tool tip follows in more than "
                                                 "%1 steps")
                                      .arg(m_limits.pointsPerMove));
        n = std::max(n + 1, std::size_t(more));
        worst = deviation(n);
    }
    return n;
}

void GCodeConverter::densifyRotaryTurns(ToolPlacement& placement)
{
    const int c4 = m_layout.Column(4);
    const int c5 = m_layout.Column(5);
    if ((c4 < 0 && c5 < 0) || m_rows.Rows() < 2 || !m_layout.Has(1) || !m_layout.Has(2) ||
        !m_layout.Has(3))
        return;
    const int width = m_rows.Width();
    const int feedColumn = m_layout.FeedColumn();
    WaypointTable cut(width);
    cut.Reserve(m_rows.Rows() + m_rows.Rows() / 8);
    std::vector<double> work;
    std::vector<double> row(std::size_t(width), 0.0);
    cut.Append(m_rows.Row(0));
    for (std::size_t i = 1; i < m_rows.Rows(); ++i) {
        if (i % kCheckEvery == 0)
            checkpoint(0.5 * double(i) / double(m_rows.Rows()));
        const double* from = m_rows.Row(i - 1);
        const double* to = m_rows.Row(i);
        const bool turns = (c4 >= 0 && from[c4] != to[c4]) || (c5 >= 0 && from[c5] != to[c5]);
        const std::size_t n = turns ? tipSteps(placement, from, to, work) : 1;
        for (std::size_t k = 1; k < n; ++k) {
            const double g = double(k) / double(n);
            for (int c = 0; c < width; ++c)
                row[std::size_t(c)] = from[c] + (to[c] - from[c]) * g;
            row[std::size_t(feedColumn)] = to[feedColumn];
            if (cut.Rows() >= m_limits.waypoints)
                throw ConversionError(
                    ConversionError::Kind::TooManyPoints,
                    QStringLiteral("more than %1 way points").arg(m_limits.waypoints));
            cut.Append(row.data());
        }
        cut.Append(to);
    }
    if (cut.Rows() != m_rows.Rows())
        m_rows = std::move(cut);
}

void GCodeConverter::convert(const QString& text)
{
    {
        const LongWork::Part reading(0, kReadEnd);
        ParseWaypoints(text);
    }
    DoUserTransform();
    DoUserMirror();
    {
        const LongWork::Part writing(kReadEnd, kWorkCodeEnd);
        if (m_moveMinutes.empty()) {
            m_workCode = WaypointsToIsoCode(m_rows);
        } else {
            // The plain code shows the feeds of the program's own moves.
            WaypointTable plain = m_rows;
            resolveInverseTime(plain);
            m_workCode = WaypointsToIsoCode(plain);
        }
    }
    // Compared while the new text is at hand.
    if (m_workCode == m_previousWorkCode)
        m_workCode = m_previousWorkCode;
    m_previousWorkCode = QString();
    if (m_tool) {
        const LongWork::Part placing(kWorkCodeEnd, kPlacementEnd);
        const std::unique_ptr<ToolPlacement> placement = makeToolPlacement();
        densifyRotaryTurns(*placement);
        for (std::size_t i = 0; i < m_rows.Rows(); ++i) {
            if (i % kCheckEvery == 0)
                checkpoint(0.5 + 0.5 * double(i) / double(m_rows.Rows()));
            placement->ToMachine(m_rows.Row(i));
        }
    }
    unwrapFifthAxis();
    resolveInverseTime(m_rows);
    m_leadIn = SplitLeadIn();
    m_leadOut = SplitLeadOut();
    const LongWork::Part resampling(kPlacementEnd, 1);
    m_isoCode = DoTrajectoryOptimization();
}

void GCodeConverter::doIt(const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    clearTexts();
    m_stopped = false;
    m_failure.clear();
    try {
        convert(text);
        // The path is the programmed one; what it lacks is told once.
        if (!m_compensation.isEmpty())
            ConverterMessages::CompensationIgnored(m_compensation, m_subject);
        if (!m_otherWorkOffset.isEmpty())
            ConverterMessages::WorkOffsetOfTheItem(m_otherWorkOffset, m_coordinateSystemName,
                                                   m_subject);
    } catch (const ConversionStopped&) {
        // The user cancelled: nothing was made and there is nothing to tell.
        clearTexts();
        m_rows = WaypointTable(m_layout.Width());
        m_stopped = true;
    } catch (const ConversionError& error) {
        clearTexts();
        m_rows.Clear();
        m_failure = ConverterMessages::ConversionFailed(error, m_subject, m_place);
    } catch (const std::exception& error) {
        // Memory or length exhausted by a program too large for this machine.
        clearTexts();
        m_rows = WaypointTable(m_layout.Width());
        m_failure = ConverterMessages::ConversionFailed(
            ConversionError(ConversionError::Kind::TooManyPoints, QString::fromUtf8(error.what())),
            m_subject, m_place);
    }
    qInfo() << QStringLiteral("\t\tName:")
            << QStringLiteral("way points:%1 do it").arg(m_rows.Rows()) << QStringLiteral("Time:")
            << timer.elapsed() << QStringLiteral(" ms");
}

} // namespace HandleIsoCode
