/*
 * Plays a G-code text one line at a time: Sender emits a line, receiver times it as a segment or
 * dwell, and the feedback emitted at its end moves Sender to the next line. The pace therefore
 * comes from the receiver's two timers. The process-wide ConfigReader has to be filled before the
 * receiver is constructed, because the period is read there once. setInitCoordinate has to run
 * before the first receive, since it builds the axes that later lines update.
 */
#include "LineStreamer.h"

#include "MachineRecords.h"
#include "NcWords.h"
#include "readConfig.h"

#include <QDebug>

#include <climits>
#include <cmath>

namespace LineStreaming {

namespace {

// A duration in milliseconds that fits the receiver's counters, from a float: 0 for anything
// that is not a positive finite number, at most about twelve days.
int boundedMilliseconds(float milliseconds)
{
    constexpr float kLongest = float(INT_MAX / 2);
    if (!std::isfinite(milliseconds) || milliseconds <= 0)
        return 0;
    // Compared before the cast, because converting a float beyond the range of int is undefined.
    if (milliseconds >= kLongest)
        return INT_MAX / 2;
    return int(milliseconds);
}

} // namespace

QStringList RunLines(const QString& text)
{
    QStringList lines;
    // A file of the user's: its words may be written with blanks ("X 16.339").
    const QString joined = NcWords::JoinWordBlanks(text);
    for (const QString& part : joined.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!part.startsWith(QLatin1Char(';')))
            lines.append(part);
    return lines;
}

QString DetectChain(const QStringList& lines, const ConfigReader& config)
{
    const machineParametersStruct* parameters = config.GetMachineParameters();
    if (!parameters)
        return QString();
    for (const QString& line : lines) {
        for (const QString& chain : parameters->kinematicChain) {
            bool all = true;
            // A letter counts wherever it stands, but all must occur in the same line: for a chain
            // of X, Y and Z, "G1 X1 Y2" is no match.
            for (QChar letter : config.GetAxisLetters(chain))
                all = all && line.contains(letter);
            if (all)
                return chain;
        }
    }
    return QString();
}

int SegmentDuration(float distance, float feed)
{
    // Written as a negation so that a NaN feed is turned away too.
    if (!(feed > 0))
        return 0;
    // A distance of 100 at feed 250 gives 100 / 250 * 60 * 1000 = 24000 ms.
    return boundedMilliseconds(distance / feed * 60 * 1000);
}

int DwellDuration(float seconds)
{
    return boundedMilliseconds(seconds * 1000);
}

int InterpolationPeriod(const ConfigReader& config)
{
    const interpolationParametersStruct* parameters = config.GetInterpolationParameters();
    if (!parameters)
        return 2;
    if (parameters->interpolationTime < 1) {
        qWarning() << "The interpolation period is 0 ms; the fixture check steps every 1 ms.";
        return 1;
    }
    // The cap keeps elapsed += period from overflowing, as elapsed is below INT_MAX / 2 before
    // each step.
    return int(qMin<std::uint32_t>(parameters->interpolationTime, INT_MAX / 4));
}

} // namespace LineStreaming

void AxisInterpolator::AppendValueText(float alpha, QString& line) const
{
    line += letter;
    line += QString::number(Value(alpha), 'f', 3);
    line += QLatin1Char(' ');
}

// ---- Sender ------------------------------------------------------------------------------------

Sender::Sender() = default;

int Sender::Receive(QString codeString)
{
    lines = LineStreaming::RunLines(codeString);
    lineCount = lines.size();
    kinematicChain = LineStreaming::DetectChain(lines, *ConfigReader::getInstance());
    // A new run starts at its first line, whatever the run before it reached.
    index = 0;
    return 0;
}

void Sender::sendSignal()
{
    if (lines.isEmpty())
        return;
    if (index >= lineCount || index >= lines.size()) {
        Stop();
        return;
    }
    emit send(lines.at(index));
}

void Sender::FeedbackSignal(bool done)
{
    if (!done || lines.isEmpty())
        return;
    // After the last of three lines the index becomes 3, and sendSignal then ends the run.
    ++index;
    sendSignal();
}

void Sender::Stop()
{
    index = 0;
    lineCount = 0;
    lines.clear();
    // Emitted last, so that a directly connected slot can load a new run without it being cleared
    // here.
    emit finished();
}

// ---- receiver ----------------------------------------------------------------------------------

receiver::receiver() : period(LineStreaming::InterpolationPeriod(*ConfigReader::getInstance()))
{
    interpolationTimer.setInterval(period);
    connect(&interpolationTimer, &QTimer::timeout, this, &receiver::sendInterpolateValue);
    dwellTimer.setSingleShot(true);
    connect(&dwellTimer, &QTimer::timeout, this, &receiver::dwellFinished);
}

void receiver::setInitCoordinate(QString codeLine, QString kinematicChainStr)
{
    stopTimer();
    kinematicChain = kinematicChainStr;
    axes.clear();
    for (QChar letter : ConfigReader::getInstance()->GetAxisLetters(kinematicChain)) {
        AxisInterpolator axis;
        axis.letter = letter;
        float value = 0;
        if (NcWords::ReadValue(letter, codeLine, value)) {
            // For a first line with X10 the axis runs from 0 to 10; an axis the line does not name
            // stays at 0.
            axis.input0 = axis.input1;
            axis.input1 = value;
        }
        axes.push_back(axis);
    }
    float value = 0;
    if (NcWords::ReadValue(QLatin1Char('F'), codeLine, value))
        feed = value;
}

void receiver::receive(QString codeString)
{
    lastLine = codeString;
    const QRegularExpressionMatch dwell = delayPattern.match(codeString);
    if (dwell.hasMatch()) {
        const float seconds = dwell.captured(1).toFloat();
        segmentDuration = LineStreaming::DwellDuration(seconds);
        interpolationTimer.stop();
        // A dwell leaves the axes alone, so the next segment starts where the last one ended.
        // "(DLY,1.5)" waits 1500 ms.
        dwellTimer.start(segmentDuration);
        return;
    }
    for (AxisInterpolator& axis : axes) {
        // The old target becomes the new start. An axis missing from the line keeps both ends
        // equal and stands still.
        axis.input0 = axis.input1;
        float value = 0;
        if (NcWords::ReadValue(axis.letter, codeString, value))
            axis.input1 = value;
    }
    segmentDuration = SegmentDuration();
    interpolationTimer.start();
}

int receiver::SegmentDuration()
{
    // A chain without one of X, Y or Z (or no chain at all) moves along the axes it has.
    const QMap<int, QChar> map = ConfigReader::getInstance()->GetAxisMap(kinematicChain, false);
    float squares = 0;
    for (int id = 1; id <= 3; ++id) {
        if (!map.contains(id))
            continue;
        for (const AxisInterpolator& axis : axes) {
            if (axis.letter != map.value(id))
                continue;
            const float delta = axis.input1 - axis.input0;
            squares += delta * delta;
            // GetAxisLetters keeps repeated letters; stopping at the first match counts each axis
            // once.
            break;
        }
    }
    segmentDistance = std::sqrt(squares);
    return LineStreaming::SegmentDuration(segmentDistance, feed);
}

QString receiver::lineAt(float alpha) const
{
    QString line = QStringLiteral("G1 ");
    for (const AxisInterpolator& axis : axes)
        axis.AppendValueText(alpha, line);
    return line;
}

void receiver::sendInterpolateValue()
{
    elapsed += period;
    // With period 2 and duration 5, the ticks send alpha 0.4 and 0.8, and the third, at 6, sends
    // the exact end point.
    if (elapsed < segmentDuration) {
        emit sendInterpolateValueSignal(lineAt(float(elapsed) / float(segmentDuration)));
        return;
    }
    // Timer and elapsed are reset before the feedback, which may start the next segment at once;
    // stopping afterwards would halt that one.
    interpolationTimer.stop();
    elapsed = 0;
    emit sendInterpolateValueSignal(lineAt(1));
    emit feedbackSignal(true);
}

bool receiver::stopTimer()
{
    interpolationTimer.stop();
    dwellTimer.stop();
    elapsed = 0;
    return false;
}

void receiver::dwellFinished()
{
    emit feedbackSignal(true);
}
