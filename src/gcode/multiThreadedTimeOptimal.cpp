/*
 * Turns rows of axis positions into evenly timed "G1" lines along a computed trajectory.
 * TimeOptimalIsoCode gathers positions, letters, feed and per-axis limits from a G-code text and
 * the machine description, and hands them to a resampler. FormatIso drops repeated rows, obtains a
 * trajectory through the option map and samples it into a size-limited text writer. Letters,
 * accelerations, speed caps and waypoint columns belong together by index alone, so their order
 * must agree throughout. Speeds are per second inside and per minute in the text. Failures come
 * back as a null trajectory or an empty text, except a letter count mismatch, which is fatal.
 */
#include "multiThreadedTimeOptimal.h"

#include "AuxiliaryAxis.h"
#include "CornerSmoother.h"
#include "ExtractAxisValues.h"
#include "LargeArrays.h"
#include "NumberFormat.h"
#include "ParaReader.h"
#include "Prompts.h"
#include "readConfig.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace {

// ShortestLine counts 6 characters per value, "0.000" and a space, so its figure must change
// together with this number.
constexpr int kValueDecimals = 3;

// The text of one "G1 " line at a time, written straight into a QString that grows by doubling
// up to a limit. Where the longest possible line may not fit any more, a line is formatted into a
// small buffer first, so that one crossing the limit is caught before anything is written.
class IsoLineWriter
{
public:
    // The line buffer gets the length of the longest possible line: 3 for "G1 ", the feed text,
    // and per axis its letter, the longest number and a space. Append uses that same size to
    // decide whether it may write in place.
    IsoLineWriter(const QStringList& letters, const QString& feedText, qsizetype limit)
        : m_feed(feedText), m_limit(limit)
    {
        m_letters.reserve(std::size_t(letters.size()));
        qsizetype longest = 3 + feedText.size();
        for (const QString& letter : letters) {
            m_letters.push_back(letter);
            longest += letter.size() + NumberFormat::MaxFixedLength(kValueDecimals) + 1;
        }
        m_line.resize(std::size_t(longest));
    }

    // The shortest line these letters and feed can give (every value "0.000").
    qsizetype ShortestLine() const
    {
        // With letters X and Y and the feed text " F600\n" this gives 3 + 6 + 2 * (1 + 6) = 23,
        // the length of "G1 X0.000 Y0.000  F600\n".
        qsizetype length = 3 + m_feed.size();
        for (const QString& letter : m_letters)
            length += letter.size() + 6;
        return length;
    }

    void Reserve(qsizetype characters) { grow(std::min(characters, m_limit)); }

    // Appends the line for one position; false when the text would pass the limit. With room for
    // the longest possible line the line is written in place, else through the line buffer.
    bool Append(const double* values)
    {
        // The in-place branch needs no limit test of its own, because the text's size is not grown
        // past the limit and the longest line still fits in it.
        const qsizetype longest = qsizetype(m_line.size());
        if (m_used + longest <= m_text.size()) {
            m_used = writeLine(m_data + m_used, values) - m_data;
            return true;
        }
        const qsizetype length = writeLine(m_line.data(), values) - m_line.data();
        // Tested before growing or copying, so a refused line leaves the text and its used length
        // as they were.
        if (m_used + length > m_limit)
            return false;
        // Doubling keeps the copying low over many lines. With limit 100, size 60, 50 used and a
        // line of 15, the size becomes min(100, max(65, 120)) = 100.
        if (m_used + length > m_text.size())
            grow(std::min(m_limit, std::max(m_used + length, 2 * qsizetype(m_text.size()))));
        std::memcpy(m_data + m_used, m_line.data(), std::size_t(length) * sizeof(QChar));
        m_used += length;
        return true;
    }

    // Cuts off the room not written to and moves the text out. The writer is finished afterwards:
    // m_used and m_data are not reset and no longer match m_text.
    QString Take()
    {
        m_text.resize(int(m_used));
        return std::move(m_text);
    }

private:
    // Returns the position just after the line, from which Append gets the length. There is no
    // bounds check: out needs room for the longest line, and values must hold at least one number
    // per letter.
    QChar* writeLine(QChar* out, const double* values) const
    {
        *out++ = QLatin1Char('G');
        *out++ = QLatin1Char('1');
        *out++ = QLatin1Char(' ');
        for (std::size_t i = 0; i < m_letters.size(); ++i) {
            const QString& letter = m_letters[i];
            out = std::copy(letter.constBegin(), letter.constEnd(), out);
            out = NumberFormat::AppendFixed(out, values[i], kValueDecimals);
            *out++ = QLatin1Char(' ');
        }
        return std::copy(m_feed.constBegin(), m_feed.constEnd(), out);
    }

    // Makes the text larger but not smaller. Its size serves as capacity, and what lies beyond
    // m_used has no meaning until a line is written there.
    void grow(qsizetype size)
    {
        if (size <= m_text.size())
            return;
        m_text.resize(int(size));
        // Resizing may move the characters, so the pointer has to be fetched again each time.
        m_data = m_text.data();
        // Megabytes of text are written right after: see LargeArrays.h.
        const std::size_t bytes = std::size_t(size) * sizeof(QChar);
        if (bytes >= KMX::kLargeArrayBytes)
            KMX::AdviseHugePages(m_data, bytes);
    }

    std::vector<QString> m_letters;
    QString m_feed;
    qsizetype m_limit;
    std::vector<QChar> m_line;
    QString m_text;
    QChar* m_data = nullptr;
    // Characters written so far; m_used <= m_text.size() <= m_limit holds between calls.
    qsizetype m_used = 0;
};

// From units per second to the per-minute F number: 10 gives "600".
QString feedText(double speed)
{
    return NumberFormat::Fixed(speed * 60.0, 0);
}

// Callers rely on this not returning: with more letters than values, writeLine would read past the
// end of the row.
void positionSizeMismatch()
{
    qFatal("position size not equal names size");
}

} // namespace

TimeOptimalSettings TimeOptimalSettings::Read()
{
    TimeOptimalSettings settings;
    const ParaReader reader;
    settings.algorithm = Settings::TrajAlgorithem(reader);
    settings.toleranceBlend = Settings::ToleranceBlend(reader);
    const interpolationParametersStruct* interpolation =
        ConfigReader::getInstance()->GetInterpolationParameters();
    // Milliseconds to seconds: an interpolation time of 2 gives 0.002.
    settings.samplePeriod = interpolation ? interpolation->interpolationTime / 1000.0 : 0.0;
    return settings;
}

multiThreadedTimeOptimal::multiThreadedTimeOptimal(WaypointList waypoints,
                                                   std::vector<double> accelerations, double speed)
    : multiThreadedTimeOptimal(std::move(waypoints), std::move(accelerations), speed,
                               TimeOptimalSettings::Read())
{
}

multiThreadedTimeOptimal::multiThreadedTimeOptimal(WaypointList waypoints,
                                                   std::vector<double> accelerations, double speed,
                                                   const TimeOptimalSettings& settings)
    : m_waypoints(std::move(waypoints)), m_accelerations(std::move(accelerations)), m_speed(speed),
      m_settings(settings)
{
}

namespace {

// Each column's speed bound: the path speed, or the axis's own maximum where it is lower.
std::vector<double> axisSpeeds(double speed, const std::vector<double>& maxVelocities,
                               std::size_t columns)
{
    // Columns without an entry in maxVelocities keep the path speed. Speed 100 with caps {50, 0,
    // 200} and four columns gives {50, 100, 100, 100}. A NaN cap fails the first comparison and is
    // ignored too.
    std::vector<double> speeds(columns, speed);
    for (std::size_t i = 0; i < columns && i < maxVelocities.size(); ++i) {
        const double cap = maxVelocities[i];
        if (cap > 0.0 && std::isfinite(cap))
            speeds[i] = std::min(speed, cap);
    }
    return speeds;
}

} // namespace

TrajectoryOptionMap multiThreadedTimeOptimal::TrajectoryOptions(
    int algorithm, double toleranceBlend, double speed, const std::vector<double>& accelerations,
    const std::vector<double>& maxVelocities, std::size_t columns)
{
    const std::vector<double> speeds = axisSpeeds(speed, maxVelocities, columns);
    TrajectoryOptionMap options;
    switch (algorithm) {
    case 0:
        options["algorithm"] = std::string("toppra");
        options["path_type"] = std::string("bezier_quadratic_blend");
        options["vel_limits"] = speeds;
        options["acc_limits"] = accelerations;
        options["step_size"] = 0.1;
        options["speed"] = speed;
        break;
    case 1:
        options["algorithm"] = std::string("trapezoidal_constant_speed");
        options["path_type"] = std::string("circle_blend");
        options["speed"] = speed;
        options["acceleration"] =
            accelerations.empty() ? 0.0
                                  : *std::max_element(accelerations.begin(), accelerations.end());
        // The largest acceleration along the path; each axis keeps its own limits besides.
        options["vel_limits"] = speeds;
        options["acc_limits"] = accelerations;
        break;
    case 2:
        options["algorithm"] = std::string("trapezoidal");
        options["path_type"] = std::string("bezier_quadratic_blend");
        // Exact comparison works here because an uncapped entry is a copy of speed itself. A cap
        // equal to the speed also counts as no cap, and the single number is passed instead of the
        // list.
        if (std::all_of(speeds.begin(), speeds.end(), [speed](double v) { return v == speed; })) {
            options["vel_limits"] = speed;
        } else {
            options["vel_limits"] = speeds;
            options["speed"] = speed;
        }
        options["acc_limits"] = accelerations;
        break;
    default:
        // Has to leave before the tolerances below are added, since algorithm() recognises an
        // unknown number by the empty map.
        return options;
    }
    options["tolerance_blend"] = toleranceBlend;
    options["tolerance_overlap"] = 0.0;
    options["tolerance_colinear"] = 0.01;
    return options;
}

std::shared_ptr<KMX::Trajectory>
multiThreadedTimeOptimal::algorithm(const WaypointList& waypoints) const
{
    qInfo() << "trajectory algorithm:" << m_settings.algorithm
            << "\ttolerance_blend:" << m_settings.toleranceBlend;
    // The first row sets the column count for all rows; it decides how many speed limits are
    // passed on.
    const std::size_t columns = waypoints.empty() ? 0 : waypoints.front().size();
    const TrajectoryOptionMap options =
        TrajectoryOptions(m_settings.algorithm, m_settings.toleranceBlend, m_speed, m_accelerations,
                          m_maxVelocities, columns);
    if (options.empty()) {
        qWarning() << "trajectory algorithm" << m_settings.algorithm << "is unknown";
        return nullptr;
    }
    // The library promises not to throw, but an exception escaping here would end the user's
    // session with the job unsaved: it is logged and the caller reports the failure.
    try {
        return CreateTrajectory(waypoints, options);
    } catch (const std::exception& error) {
        qCritical("Exception caught in algorithm: %s.reset step size.do it again", error.what());
    } catch (...) {
        qCritical("Unknown exception caught in algorithm.reset step size.do it again");
    }
    return nullptr;
}

std::shared_ptr<KMX::Trajectory>
multiThreadedTimeOptimal::CreateTrajectory(const WaypointList& waypoints,
                                           const TrajectoryOptionMap& options) const
{
    return KMX::Trajectory::Create(waypoints, options);
}

void multiThreadedTimeOptimal::RemoveConsecutiveDuplicates(WaypointList& rows)
{
    // Compares exactly and only with the neighbour: A, A, B, A becomes A, B, A, so a path
    // returning to an earlier point is kept. Rows that differ by less than the written decimals
    // stay separate.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
}

// Shortens the stored waypoints for good, so Waypoints() returns the reduced rows afterwards. The
// single-row case comes before the period test because one line needs no sampling and works with a
// period of 0 as well.
QString multiThreadedTimeOptimal::FormatIso(const QStringList& letters)
{
    RemoveConsecutiveDuplicates(m_waypoints);
    if (m_waypoints.empty())
        return QString();
    if (m_waypoints.size() == 1)
        return singleLine(m_waypoints.front(), letters);
    if (!periodUsable())
        return QString();
    const std::shared_ptr<KMX::Trajectory> trajectory = algorithm(m_waypoints);
    if (!trajectory) {
        qWarning() << "FormatIso: no trajectory through" << m_waypoints.size() << "waypoints";
        return QString();
    }
    return SampleIso(*trajectory, letters);
}

QString multiThreadedTimeOptimal::singleLine(const WaypointRow& row,
                                             const QStringList& letters) const
{
    if (std::size_t(letters.size()) != row.size())
        positionSizeMismatch();
    // The feed text has no leading space here, unlike in SampleIso, so a single line has one space
    // before F and a sampled line two.
    IsoLineWriter writer(letters, QLatin1Char('F') + feedText(m_speed) + QLatin1Char('\n'),
                         m_maxTextLength);
    if (!writer.Append(row.data())) {
        qWarning() << "FormatIso: the line is longer than the text limit";
        return QString();
    }
    return writer.Take();
}

bool multiThreadedTimeOptimal::periodUsable() const
{
    // A period of 0 would never reach the end of the trajectory.
    if (m_settings.samplePeriod > 0.0 && std::isfinite(m_settings.samplePeriod))
        return true;
    qWarning() << "FormatIso: the interpolation period" << m_settings.samplePeriod
               << "s is not above 0; nothing is resampled";
    return false;
}

QString multiThreadedTimeOptimal::SampleIso(const KMX::Trajectory& trajectory,
                                            const QStringList& letters) const
{
    // Asked again although FormatIso has already done so, because SampleIso can be called directly
    // with a trajectory made elsewhere.
    if (!periodUsable())
        return QString();
    const double duration = trajectory.GetDuration();
    if (duration == 0.0)
        return QString();
    // Written as a negation so that NaN is caught along with negative durations. A duration of
    // exactly 0 has already left above without a warning.
    if (!(duration > 0.0) || !std::isfinite(duration)) {
        qWarning() << "FormatIso: the trajectory's duration" << duration << "is not usable";
        return QString();
    }
    if (std::size_t(letters.size()) != trajectory.GetPosition(0.0).size())
        positionSizeMismatch();

    const double period = m_settings.samplePeriod;
    IsoLineWriter writer(letters, QStringLiteral(" F") + feedText(m_speed) + QLatin1Char('\n'),
                         m_maxTextLength);
    // Refuse at once what cannot fit, before sampling for minutes.
    const double lines = std::floor(duration / period) + 2.0;
    // The line count is an upper bound: duration 5 and period 2 give samples at 0, 2, 4 and 5, and
    // floor(2.5) + 2 = 4; duration 4 needs only 3 of its 4. It stays a double until this test has
    // passed, so a huge count cannot overflow the integer conversion in Reserve.
    if (lines * double(writer.ShortestLine()) > double(m_maxTextLength)) {
        qWarning() << "FormatIso: about" << lines << "lines at" << period
                   << "s would not fit into one text; nothing is resampled";
        return QString();
    }
    // Room for two more digits per value than the shortest line: reallocating a long text near its
    // end would copy all of it.
    writer.Reserve(qsizetype(lines) * (writer.ShortestLine() + 2 * letters.size() + 4));

    // Times are i * period, not a running sum, so that rounding cannot add a line at the end.
    // The cursor makes each position O(1) for increasing times.
    std::vector<double> position(std::max(std::size_t(letters.size()), trajectory.GetDimension()));
    std::size_t cursor = 0;
    for (std::size_t i = 0;; ++i) {
        const double t = double(i) * period;
        // A time that lands exactly on the duration is already the end sample, so the last
        // position is not written twice. Otherwise the last step is shorter than a period: with
        // duration 5 and period 2, t = 6 is replaced by 5.
        const bool end = !(t < duration);
        // The position buffer is as large as the greater of letter count and trajectory dimension,
        // so neither filling it here nor reading it in Append runs past its end.
        trajectory.GetPositionAt(end ? duration : t, position.data(), cursor);
        // Still needed after the estimate above, which assumed the shortest lines. The text so far
        // is discarded, so a caller does not get a program that stops midway.
        if (!writer.Append(position.data())) {
            qWarning() << "FormatIso: the resampled code would not fit into one text";
            return QString();
        }
        if (end)
            break;
    }
    return writer.Take();
}

QString TimeOptimalIsoCode(const QString& code, const QString& chain,
                           const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis, double feedScale,
                           bool smoothing)
{
    WaypointList waypoints = ExtractAxisValuesFromIsoCode(chain, code, auxiliaryAxis);
    if (smoothing)
        waypoints = CornerSmoother(kSmoothingCornerThreshold).Smooth(waypoints);
    // Counted after smoothing, on the rows that would really be resampled.
    if (waypoints.size() <= 1)
        return QString();
    const double feed = LastFeedOfIsoCode(code) * feedScale;
    if (std::fabs(feed) < 0.1)
        return QString();

    const ConfigReader& config = *ConfigReader::getInstance();
    QStringList letters;
    // One letter per axis of the chain, in the order the map gives them; this must be the column
    // order of the extracted positions.
    for (const QChar letter : config.GetAxisMap(chain, false))
        letters.append(QString(letter));
    std::vector<double> accelerations = config.GetAccelerations(chain);
    std::vector<double> maxVelocities = config.GetMaxVelocities(chain);
    // The auxiliary axis is the last waypoint column, so its letter and both limits go to the end
    // of their lists together. This relies on the chain's own lists holding one entry per axis; a
    // shorter one would shift the auxiliary limit onto another column.
    if (auxiliaryAxis) {
        letters.append(auxiliaryAxis->Name.left(1));
        accelerations.push_back(auxiliaryAxis->Acc);
        maxVelocities.push_back(auxiliaryAxis->MaxVelocity);
    }
    // Runs after the auxiliary axis is appended, so that its maximum is converted as well: 12000
    // per minute becomes 200 per second.
    for (double& velocity : maxVelocities)
        velocity /= 60.0; // per minute in the description

    // A feed of 600 goes in as 10 per second, and feedText writes it as F600 again. The settings
    // are read anew for each call by this constructor.
    multiThreadedTimeOptimal resampler(std::move(waypoints), std::move(accelerations), feed / 60.0);
    resampler.SetMaxVelocities(std::move(maxVelocities));
    const QString result = resampler.FormatIso(letters);
    // The returns further up are silent because there was nothing to resample; from here on an
    // empty text means that resampling was tried and gave nothing, which the user is told.
    if (result.isEmpty())
        Prompts::Critical(nullptr, QStringLiteral("Error"), QStringLiteral("Time optimal failed"));
    return result;
}
