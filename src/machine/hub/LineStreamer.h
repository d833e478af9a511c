#pragma once
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class ConfigReader;

// The fixture check plays a G-code file through the machine at its feed: the streamer (Sender)
// hands out the file's lines one at a time, the receiver turns each line into a timed straight
// move and sends one interpolated "G1 " line per interpolation period to the machine hub, then
// asks for the next line. The machine hub makes one of each, wires them and starts and stops the
// runs; both are widgets that are never shown, owned by the hub.

// The rules of a run, apart from the widgets and timers.
namespace LineStreaming {

// The lines of a run: the text split at line feeds, empty parts and parts starting with ";"
// left out (nothing trimmed), the blanks between each word's letter and number taken out.
QStringList RunLines(const QString& text);

// The first of the machine's chains (configuration order) all of whose axis letters occur in
// one of the lines (lines in order); a chain without axis letters matches the first line. Empty
// when none matches.
QString DetectChain(const QStringList& lines, const ConfigReader& config);

// Milliseconds to travel distance at feed length units per minute, truncated; 0 for a feed that
// is not above 0 and for a result that is not a finite number or does not fit.
int SegmentDuration(float distance, float feed);

// Milliseconds of a dwell of that many seconds, truncated, bounded like SegmentDuration.
int DwellDuration(float seconds);

// The receiver's interpolation period from the configuration: its interpolation time, at least
// 1 ms (a period of 0 would never end a segment); 2 ms without interpolation parameters.
int InterpolationPeriod(const ConfigReader& config);

} // namespace LineStreaming

// One axis of the streamed chain: where the current segment starts and ends.
struct AxisInterpolator
{
    QChar letter;
    float input0 = 0;
    float input1 = 0;

    // input0 x (1 - alpha) + input1 x alpha.
    float Value(float alpha) const { return input0 * (1 - alpha) + input1 * alpha; }
    // "<letter><value with 3 decimals> ", appended to line.
    void AppendValueText(float alpha, QString& line) const;
};

// The streamer: the lines of the current run and the index of the next one to send.
class Sender : public QWidget
{
    Q_OBJECT

public:
    Sender();

    // Ends the run: no lines, index 0, finished() emitted.
    void Stop();
    int Index() const { return index; }

    QStringList lines;
    int lineCount = 0;
    QString kinematicChain;

signals:
    void send(QString line);
    void finished();

public slots:
    // Loads a run: its lines and chain; a new run starts at its first line. Returns 0.
    int Receive(QString codeString);
    // Sends the line at the index, or ends the run after its last line.
    void sendSignal();
    // The receiver finished a line: the next one goes out. Feedback after the run ended or was
    // stopped changes nothing.
    void FeedbackSignal(bool done);

private:
    int index = 0;
};

// The interpolating receiver: one straight segment per line, one "G1 " line per period.
class receiver : public QWidget
{
    Q_OBJECT

public:
    receiver();

    const std::vector<AxisInterpolator>& Axes() const { return axes; }
    float Feed() const { return feed; }
    int Period() const { return period; }
    int SegmentDurationMs() const { return segmentDuration; }
    float SegmentDistance() const { return segmentDistance; }
    int Elapsed() const { return elapsed; }
    QTimer* InterpolationTimer() { return &interpolationTimer; }
    QTimer* DwellTimer() { return &dwellTimer; }

    // The duration of the current segment from its XYZ length and the feed.
    int SegmentDuration();

    const QRegularExpression delayPattern{QStringLiteral("\\(DLY,\\s?(\\d+(\\.\\d+)?)\\)")};
    QString kinematicChain;
    QString lastLine;

signals:
    void feedbackSignal(bool done);
    void sendInterpolateValueSignal(QString codeStr);

public slots:
    // Prepares a run: the chain's axes start at 0 and aim at the values of the first line; an F
    // word of the first line sets the feed. Anything left of an earlier run is dropped.
    void setInitCoordinate(QString codeLine, QString kinematicChainStr);
    // Starts the segment (or the dwell) of one line.
    void receive(QString codeString);
    // One interpolation step (the interpolation timer's timeout).
    void sendInterpolateValue();
    // The run ended or was stopped: the segment or dwell under way ends without feedback.
    bool stopTimer();
    // The dwell timer's timeout: the next line may come.
    void dwellFinished();

private:
    QString lineAt(float alpha) const;

    float segmentDistance = 0;
    int segmentDuration = 0;
    int period = 2;
    float feed = 250;
    int elapsed = 0;
    QTimer interpolationTimer;
    QTimer dwellTimer;
    std::vector<AxisInterpolator> axes;
};
