#pragma once
#include "WaypointList.h"

#include "Kinemaflux.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class AuxiliaryAxis;

// The option argument of KMX::Trajectory::Create: text key -> text, double, boolean, integer or
// list of doubles. Texts must go in as std::string (a string literal would pick the boolean).
using TrajectoryOptionMap = KMX::Options;

// What the resampling takes from the settings (data.ini) and the machine: read once per
// conversion and handed to every resampler of it.
struct TimeOptimalSettings
{
    int algorithm = 2;           // "StatusPreProcessing/TrajAlgorithem"
    double toleranceBlend = 0.5; // "StatusPreProcessing/ToleranceBlend"
    double samplePeriod = 0.002; // seconds: the machine's interpolation period

    // The settings now: data.ini and the process-wide machine configuration (a machine without
    // interpolation parameters gives the period 0, which the resampling refuses).
    static TimeOptimalSettings Read();
};

// Resamples one run of waypoints (rows of axis values without a feed column) of constant speed
// into "G1 " lines at the machine's interpolation period along a time-optimal trajectory of the
// Kinemaflux library. The G-code converter makes one per run of constant feed; TimeOptimalIsoCode
// makes one per text. A value object on the calling thread; it owns its waypoints and shares
// nothing with other instances.
class multiThreadedTimeOptimal
{
public:
    // Reads the settings and the interpolation period now.
    multiThreadedTimeOptimal(WaypointList waypoints, std::vector<double> accelerations,
                             double speed);
    // With settings read beforehand, so that a conversion of many runs reads them once.
    multiThreadedTimeOptimal(WaypointList waypoints, std::vector<double> accelerations,
                             double speed, const TimeOptimalSettings& settings);
    virtual ~multiThreadedTimeOptimal() = default;

    // The trajectory through waypoints for the algorithm number of the settings, or none (an
    // unknown algorithm number, input the library refuses, or an exception inside the library,
    // which is logged as critical).
    std::shared_ptr<KMX::Trajectory> algorithm(const WaypointList& waypoints) const;

    // The resampled code, one letter per waypoint column: consecutive repeated waypoints are
    // dropped first; no waypoint gives an empty text, one waypoint the single line
    // "G1 <words> F<feed>\n"; otherwise the trajectory is sampled at t = i * period while
    // t < duration, then at the duration itself, each line "G1 <words>  F<feed>\n" (the words
    // "<letter><value with 3 decimals> ", the feed speed * 60 without decimals). Empty when there
    // is no trajectory, its duration is 0, the period is not above 0 or the text would be longer
    // than one QString can hold. A letter count other than the column count is a configuration
    // error and fatal.
    QString FormatIso(const QStringList& letters);

    // The sampling of FormatIso for a trajectory made elsewhere (two or more waypoints).
    QString SampleIso(const KMX::Trajectory& trajectory, const QStringList& letters) const;

    // The options of an algorithm number for rows of `columns` values; empty for a number other
    // than 0, 1 or 2. maxVelocities (units per second, one per column, or empty) caps each
    // axis's speed; an entry that is not above 0 and finite caps nothing. Every algorithm is
    // given the per-axis limits: "toppra" its velocity list capped by them, "trapezoidal" the
    // list with the speed along the path where a cap lies below the speed, and
    // "trapezoidal_constant_speed" both lists besides its path speed and acceleration.
    static TrajectoryOptionMap TrajectoryOptions(int algorithm, double toleranceBlend, double speed,
                                                 const std::vector<double>& accelerations,
                                                 const std::vector<double>& maxVelocities,
                                                 std::size_t columns);

    // Caps the speed of each column's axis (units per second; not above 0: no cap). None unless
    // set: the machine's maxVelocity / 60 for the converter and TimeOptimalIsoCode.
    void SetMaxVelocities(std::vector<double> maxVelocities)
    {
        m_maxVelocities = std::move(maxVelocities);
    }
    const std::vector<double>& MaxVelocities() const { return m_maxVelocities; }

    // Drops every row equal (in length and in each value) to the row before it.
    static void RemoveConsecutiveDuplicates(WaypointList& rows);

    // The longest text FormatIso writes, in characters: what one QString can hold. Tests lower
    // it to see the refusal without gigabytes of text.
    static constexpr qsizetype kMaxTextLength = (qsizetype(2147483647) - 128) / 2;
    void SetMaxTextLength(qsizetype length) { m_maxTextLength = length; }

    const TimeOptimalSettings& Settings() const { return m_settings; }
    double Speed() const { return m_speed; }
    const std::vector<double>& Accelerations() const { return m_accelerations; }
    const WaypointList& Waypoints() const { return m_waypoints; }

protected:
    // The library call; tests replace it to bring in trajectories of their own making.
    virtual std::shared_ptr<KMX::Trajectory>
    CreateTrajectory(const WaypointList& waypoints, const TrajectoryOptionMap& options) const;

private:
    QString singleLine(const WaypointRow& row, const QStringList& letters) const;
    bool periodUsable() const;

    WaypointList m_waypoints;
    std::vector<double> m_accelerations;
    std::vector<double> m_maxVelocities;
    double m_speed;
    TimeOptimalSettings m_settings;
    qsizetype m_maxTextLength = kMaxTextLength;
};

// The time-optimal "G1 " code of a G-code text for a kinematic chain: the text's axis values
// (ExtractAxisValuesFromIsoCode, with the auxiliary axis as the last column), corners rounded
// first when smoothing is asked for, resampled at the speed of the text's last readable F word
// times feedScale (per minute). Empty without a message for fewer than two positions or a feed
// under 0.1; empty after the critical message "Time optimal failed" when the resampling gives
// nothing. Used by the items, the coordinate panel and the machine-state planner.
QString TimeOptimalIsoCode(const QString& code, const QString& chain,
                           const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis, double feedScale,
                           bool smoothing);

// The corner threshold of TimeOptimalIsoCode's smoothing: 15 degrees.
constexpr double kSmoothingCornerThreshold = 0.2617993878;
