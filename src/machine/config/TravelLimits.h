#pragma once
#include <QChar>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ConfigReader;
namespace LongWork {
class Progress;
}

// The travel range one program asks of one axis, beside the axis's configured limits.
struct AxisLimit
{
    QChar letter;         // the axis letter (first character of the axis name)
    double lower = 0.0;   // configured lower limit (read in single precision, then widened)
    double upper = 0.0;   // configured upper limit, read the same way
    double minimum = 0.0; // smallest value found in the program; 0 while none was found
    double maximum = 0.0; // largest value found in the program; 0 while none was found
    bool found = false;   // whether the program gave the axis any value

    // Only values the program really asks for are compared: an axis the program never names is
    // within its limits, whatever they are (a lower limit above 0 included). Values are compared
    // in the single precision the limits are read in, so that a value written exactly as its
    // limit (0.1, -100.1) is within it.
    bool BelowLower() const { return found && lower > double(float(minimum)); }
    bool AboveUpper() const { return found && double(float(maximum)) > upper; }
    bool OverLimit() const { return BelowLower() || AboveUpper(); }

    // Widens the range found by one value.
    void Take(double value);
    // Widens the range found by another one of the same axis.
    void Take(const AxisLimit& other);
};

// The verdict of one program on one chain: the ranges per axis (ascending axis id) and whether
// one of them passes a limit.
struct TravelLimitCheck
{
    QVector<AxisLimit> limits;
    bool overLimited = false;
};

// One record per axis of the map, in ascending axis id, with the limits of the configured axis of
// that letter; letters the configuration has no axis for are left out. An axis whose direction
// text is not three numbers is a configuration error: it is logged ("axis direction format
// error.") and the axis is still checked, since its limits do not depend on its direction.
QVector<AxisLimit> AxisLimitsOf(const ConfigReader& config, const QMap<int, QChar>& axisMap);

// Scans the program's non-empty lines in order. For every line and axis, the first occurrence of
// the letter (case-sensitive, anywhere in the line) followed by a run of digits, points and minus
// signs that reads as a number widens that axis's range; a run that is no number is skipped.
// After each axis of each line the ranges are compared with the limits, and the first one that
// passes a limit ends the scan: later lines change nothing. Returns whether a limit was passed.
// The ranges start empty.
bool ScanTravelLimits(QVector<AxisLimit>& limits, QStringView programText);

// Whether some axis value of the texts lies outside its axis's limits: the verdict of
// ScanTravelLimits on each text, without the ranges. A range only grows, so it passes a limit
// exactly when one of its values does: the texts are therefore read in pieces of whole lines,
// each from empty ranges, by as many threads as take part, and the verdict stays the same. The
// job holds the texts (shared, not copied) and the records' letters and limits; a thread that
// works on it holds the job.
//
// Read Whole, the job reads every line (no piece stops at a limit passed) and joins the ranges of
// its pieces: the whole range of every axis, to name each axis over its travel and how far.
class TravelLimitJob
{
public:
    // Widens the ranges by the values of one piece of text; true once a limit is passed.
    using PieceReader = std::function<bool(QVector<AxisLimit>& ranges, QStringView piece)>;
    enum class Reading { UntilPassed, Whole };

    // `reader` replaces the reading of the program's lines where a test needs it to fail.
    TravelLimitJob(const QVector<AxisLimit>& limits, const QStringList& texts,
                   PieceReader reader = {}, Reading reading = Reading::UntilPassed);
    TravelLimitJob(const TravelLimitJob&) = delete;
    TravelLimitJob& operator=(const TravelLimitJob&) = delete;

    // Reads the pieces no thread took yet, one after the other, until none is left, a limit was
    // passed or the job was stopped (also by a cancel of the user's long work the thread reads
    // for). Any number of threads may run it at once.
    void Work();
    // Works on this thread and on up to threads - 1 more (0: one per processor core) until
    // every piece was taken, then waits for the pieces other threads are still reading: the
    // verdict is then final. Where the reading of a piece threw on any thread (out of memory,
    // say), the threads leave the job and Finish throws the first such exception here.
    void Finish(int threads = 0);
    // Whether a limit was passed (final once Finish returned).
    bool Passed() const { return m_passed; }
    // Read Whole: the ranges of every piece read, joined (final once Finish returned).
    QVector<AxisLimit> Ranges() const;
    // The verdict is no longer wanted: the threads working on the job leave it after the piece
    // they read.
    void Stop() { m_stopped = true; }

private:
    // Work, stopping once the long work of `progress` (if any) is cancelled.
    void work(const LongWork::Progress* progress);
    void pieceDone();
    void keepError(std::exception_ptr error);
    void join(const QVector<AxisLimit>& ranges);

    QVector<AxisLimit> m_limits; // with empty ranges
    QStringList m_texts;
    PieceReader m_reader;
    const Reading m_mode;
    std::vector<QStringView> m_pieces;
    std::atomic<std::size_t> m_next{0};
    std::atomic<int> m_reading{0}; // threads between taking a piece and finishing it
    std::atomic<bool> m_passed{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_failed{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::exception_ptr m_error;  // the first exception of a reading, under m_mutex
    QVector<AxisLimit> m_ranges; // read Whole: the pieces' ranges joined, under m_mutex
};

// Sets a thread of the process's pool to work on the job, which it holds until it is done.
void StartTravelLimitJob(const std::shared_ptr<TravelLimitJob>& job);

// The verdict of TravelLimitJob on threads threads (0: one per processor core).
bool TravelLimitsPassed(const QVector<AxisLimit>& limits, const QStringList& texts,
                        int threads = 0);

// The whole ranges of the texts on the records' axes, read as TravelLimitJob reads them Whole on
// threads threads (0: one per processor core): every line, however early a limit is passed.
QVector<AxisLimit> TravelRanges(const QVector<AxisLimit>& limits, const QStringList& texts,
                                int threads = 0);

// The records of the ranges that pass a limit, in their order.
QVector<AxisLimit> OverLimits(const QVector<AxisLimit>& ranges);

// The whole check of a program on a kinematic chain (its numerical axes, the id-6 axis among
// them: a chain's auxiliary axis moves as the program's words say), with no window: the verdict
// and the whole range of every axis, as the travel-limit window shows them.
TravelLimitCheck CheckTravelLimits(const ConfigReader& config, const QString& kinematicChain,
                                   QStringView programText);
