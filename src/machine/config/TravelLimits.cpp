#include "TravelLimits.h"

#include "AxisValueRows.h"
#include "LongWork.h"
#include "ThreadHandOver.h"
#include "readConfig.h"

#include <QDebug>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace {

bool hasThreeParts(const QString& direction)
{
    return direction.split(QLatin1Char(' '), Qt::SkipEmptyParts).size() == 3;
}

// A limit text read as the configuration's single-precision number, then widened; a text that is
// not a number gives 0.
double limitValue(const QString& text)
{
    return double(text.toFloat());
}

// LeadingNumberRun, its common case without the optional (which goes through memory).
bool readNumberRun(QStringView text, double& value)
{
    if (NumberRuns::ReadShortDecimal(text, value))
        return true;
    const std::optional<double> run = NumberRuns::ReadLongRun(text);
    value = run.value_or(0.0);
    return run.has_value();
}

// Reads a text line by line (split at line feeds), and in each line the number after the first
// place of each record's letter. One walk over the line finds its end and its ASCII letters
// (every axis letter in practice), reading each number where its letter first stands and going
// on after it; once every letter was seen it only looks for the end. Any other letter is
// searched for in the line. Records sharing a letter share its number.
class LineValues
{
public:
    LineValues(const QVector<AxisLimit>& limits, QStringView text) : m_text(text)
    {
        m_slotOfChar.fill(-1);
        for (const AxisLimit& limit : limits) {
            const char16_t letter = limit.letter.unicode();
            const auto known = std::find(m_letters.begin(), m_letters.end(), letter);
            const int slot = int(known - m_letters.begin());
            if (known == m_letters.end())
                addLetter(letter, slot);
            m_slotOfLimit.push_back(slot);
        }
    }

    // Reads the next line, empty or not; false when the text has no line left.
    bool NextLine()
    {
        const qsizetype size = m_text.size();
        if (m_start > size)
            return false;
        std::fill(m_has.begin(), m_has.end(), char(0));
        const char16_t* const units = m_text.utf16();
        const char16_t* const end = units + size;
        const char16_t* at = units + m_start;
        double* const values = m_values.data();
        char* const has = m_has.data();
        std::uint32_t seen = 0;
        while (at != end && *at != u'\n') {
            const char16_t c = *at++;
            if (c >= kAscii)
                continue;
            const int slot = m_slotOfChar[c];
            if (slot < 0 || (seen >> slot) & 1u)
                continue;
            seen |= 1u << slot;
            // A number's run holds no letter and no line feed: the walk goes on after it.
            if (const char16_t* after = NumberRuns::ReadShortDecimal(at, end, values[slot])) {
                has[slot] = 1;
                at = after;
            } else {
                has[slot] = char(readNumberRun(QStringView(at, end), values[slot]));
            }
            if (seen == m_walkedMask) {
                while (at != end && *at != u'\n')
                    ++at;
            }
        }
        const qsizetype lineEnd = at - units;
        const QStringView line = m_text.mid(m_start, lineEnd - m_start);
        m_start = lineEnd + 1;
        for (const int slot : m_searched) {
            const qsizetype place = line.indexOf(QChar(m_letters[std::size_t(slot)]));
            if (place >= 0)
                has[slot] = char(readNumberRun(line.mid(place + 1), values[slot]));
        }
        return true;
    }

    // Whether, in the line read last, a number follows the first place of the letter of the
    // record at index, and which.
    bool ValueOf(int index, double& value) const
    {
        const std::size_t slot = std::size_t(m_slotOfLimit[index]);
        value = m_values[slot];
        return m_has[slot] != 0;
    }

private:
    static constexpr char16_t kAscii = 128;
    static constexpr int kWalkedSlots = 32; // one bit each in the mask of letters seen

    // The walk takes the first ASCII letters (never the line feed itself); the rest are searched.
    void addLetter(char16_t letter, int slot)
    {
        m_letters.push_back(letter);
        m_values.push_back(0.0);
        m_has.push_back(0);
        if (letter < kAscii && letter != u'\n' && slot < kWalkedSlots) {
            m_slotOfChar[letter] = slot;
            m_walkedMask |= 1u << slot;
        } else {
            m_searched.push_back(slot);
        }
    }

    QStringView m_text;
    qsizetype m_start = 0;
    std::array<int, kAscii> m_slotOfChar;
    std::uint32_t m_walkedMask = 0;
    std::vector<char16_t> m_letters;
    std::vector<int> m_slotOfLimit;
    std::vector<int> m_searched;
    std::vector<double> m_values;
    std::vector<char> m_has;
};

// Widens the records by the text's lines, record after record on each line; true once a limit
// is passed. Until passed, the reading stops at the first limit passed; otherwise it reads every
// line.
template <bool UntilPassed> bool widenByLines(QVector<AxisLimit>& limits, QStringView text)
{
    LineValues lines(limits, text);
    AxisLimit* const records = limits.data();
    const int count = limits.size();
    bool passed = false;
    while (lines.NextLine()) {
        for (int i = 0; i < count; ++i) {
            double value = 0.0;
            if (!lines.ValueOf(i, value))
                continue;
            AxisLimit& limit = records[i];
            // A limit can only be passed where the range grows.
            if (!limit.found || value < limit.minimum || value > limit.maximum) {
                limit.Take(value);
                if (limit.OverLimit()) {
                    if (UntilPassed)
                        return true;
                    passed = true;
                }
            }
        }
    }
    return passed;
}

QVector<AxisLimit> emptyRanges(QVector<AxisLimit> limits)
{
    for (AxisLimit& limit : limits)
        limit = AxisLimit{limit.letter, limit.lower, limit.upper};
    return limits;
}

// A piece is long enough for its thread to pay off and short enough to share the text out.
constexpr qsizetype kPieceUnits = qsizetype(1) << 16;

// The text cut after line feeds into pieces of about kPieceUnits; a line is never cut.
void appendPieces(QStringView text, std::vector<QStringView>& pieces)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start + kPieceUnits;
        if (end >= text.size()) {
            end = text.size();
        } else {
            const qsizetype feed = text.indexOf(QLatin1Char('\n'), end);
            end = feed < 0 ? text.size() : feed + 1;
        }
        pieces.push_back(text.mid(start, end - start));
        start = end;
    }
}

} // namespace

void AxisLimit::Take(double value)
{
    if (!found) {
        minimum = maximum = value;
        found = true;
        return;
    }
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
}

void AxisLimit::Take(const AxisLimit& other)
{
    if (!other.found)
        return;
    Take(other.minimum);
    Take(other.maximum);
}

QVector<AxisLimit> AxisLimitsOf(const ConfigReader& config, const QMap<int, QChar>& axisMap)
{
    QVector<AxisLimit> limits;
    for (const QChar letter : axisMap) {
        const numericalAxisStruct* axis = config.GetNumericalAxis(letter);
        if (!axis)
            continue;
        if (!hasThreeParts(axis->direction))
            qCritical() << "axis direction format error." << axis->name << axis->direction;
        AxisLimit limit;
        limit.letter = axis->name.at(0);
        limit.lower = limitValue(axis->lower);
        limit.upper = limitValue(axis->upper);
        limits.append(limit);
    }
    return limits;
}

bool ScanTravelLimits(QVector<AxisLimit>& limits, QStringView programText)
{
    limits = emptyRanges(limits);
    return widenByLines<true>(limits, programText);
}

TravelLimitJob::TravelLimitJob(const QVector<AxisLimit>& limits, const QStringList& texts,
                               PieceReader reader, Reading reading)
    : m_limits(emptyRanges(limits)), m_texts(texts),
      m_reader(reader                      ? std::move(reader)
               : reading == Reading::Whole ? PieceReader(&widenByLines<false>)
                                           : PieceReader(&widenByLines<true>)),
      m_mode(reading), m_ranges(m_limits)
{
    for (const QString& text : qAsConst(m_texts))
        appendPieces(text, m_pieces);
}

void TravelLimitJob::Work()
{
    work(LongWork::Current());
}

void TravelLimitJob::work(const LongWork::Progress* progress)
{
    for (;;) {
        // Counted as reading before it takes a piece: once every piece was taken, no count of
        // 0 can hide a piece still being read.
        ++m_reading;
        if (progress && progress->StopRequested())
            Stop();
        const std::size_t p = m_next++;
        const bool decided = m_passed && m_mode == Reading::UntilPassed;
        if (p >= m_pieces.size() || decided || m_stopped || m_failed) {
            pieceDone();
            return;
        }
        try {
            QVector<AxisLimit> ranges = m_limits;
            if (m_reader(ranges, m_pieces[p]))
                m_passed = true;
            if (m_mode == Reading::Whole)
                join(ranges);
        } catch (...) {
            // Thrown on a pooled thread or one of Finish's, it would end the program: it is kept
            // for the thread that wants the verdict.
            keepError(std::current_exception());
        }
        pieceDone();
    }
}

void TravelLimitJob::keepError(std::exception_ptr error)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_error)
        m_error = std::move(error);
    m_failed = true;
}

void TravelLimitJob::join(const QVector<AxisLimit>& ranges)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < ranges.size() && i < m_ranges.size(); ++i)
        m_ranges[i].Take(ranges[i]);
}

QVector<AxisLimit> TravelLimitJob::Ranges() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_ranges;
}

void TravelLimitJob::pieceDone()
{
    if (--m_reading == 0) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_idle.notify_all();
    }
}

void TravelLimitJob::Finish(int threads)
{
    const std::size_t left = m_pieces.size() - std::min(m_pieces.size(), std::size_t(m_next));
    const std::size_t wanted = std::size_t(threads > 0 ? threads : QThread::idealThreadCount());
    const std::size_t count = std::max<std::size_t>(1, std::min(wanted, left));
    // The threads started here read for the caller's long work and hear of its cancel too.
    const LongWork::Progress* progress = LongWork::Current();
    std::vector<std::thread> workers;
    try {
        for (std::size_t t = 1; t < count; ++t)
            workers.emplace_back([this, progress] { work(progress); });
    } catch (const std::system_error&) {
        // No thread to be had: the ones there (this one at least) read every piece.
    }
    work(progress);
    for (std::thread& worker : workers)
        worker.join();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_reading == 0; });
    if (m_error)
        std::rethrow_exception(m_error);
}

namespace {

// A travel-limit job on a pooled thread, which the pool deletes after it ran. The pool's queue
// hands it over inside Qt: the task marks the hand-over itself, for ThreadSanitizer's sake.
class TravelLimitTask : public QRunnable
{
public:
    explicit TravelLimitTask(std::shared_ptr<TravelLimitJob> job) : m_job(std::move(job)) {}

    void run() override
    {
        ThreadHandOver::Received(this);
        m_job->Work();
    }

private:
    std::shared_ptr<TravelLimitJob> m_job;
};

} // namespace

void StartTravelLimitJob(const std::shared_ptr<TravelLimitJob>& job)
{
    auto* task = new TravelLimitTask(job);
    ThreadHandOver::Sent(task);
    QThreadPool::globalInstance()->start(task);
}

bool TravelLimitsPassed(const QVector<AxisLimit>& limits, const QStringList& texts, int threads)
{
    TravelLimitJob job(limits, texts);
    job.Finish(threads);
    return job.Passed();
}

QVector<AxisLimit> TravelRanges(const QVector<AxisLimit>& limits, const QStringList& texts,
                                int threads)
{
    TravelLimitJob job(limits, texts, {}, TravelLimitJob::Reading::Whole);
    job.Finish(threads);
    return job.Ranges();
}

QVector<AxisLimit> OverLimits(const QVector<AxisLimit>& ranges)
{
    QVector<AxisLimit> over;
    for (const AxisLimit& range : ranges)
        if (range.OverLimit())
            over.append(range);
    return over;
}

TravelLimitCheck CheckTravelLimits(const ConfigReader& config, const QString& kinematicChain,
                                   QStringView programText)
{
    TravelLimitCheck check;
    check.limits = TravelRanges(AxisLimitsOf(config, config.GetAxisMap(kinematicChain, true)),
                                {programText.toString()});
    check.overLimited = !OverLimits(check.limits).isEmpty();
    return check;
}
