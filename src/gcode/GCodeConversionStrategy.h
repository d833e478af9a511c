#pragma once
#include "ArcInterpolation.h"
#include "ConverterMessages.h"
#include "IsoLineScanner.h"
#include "NcCodes.h"
#include "WaypointLayout.h"
#include "WaypointList.h"

#include <Inventor/SbMatrix.h>
#include <Inventor/SbVec3f.h>

#include <QString>
#include <QVector>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AuxiliaryAxis;
class ConfigReader;
class ToolData;

namespace HandleIsoCode {

class ConversionError;

// Bounds on what one conversion may produce, so that a hostile or mistyped program (a radius of
// a kilometre, a rotary word of a million degrees, a feed of 0.001) ends with a clear message
// instead of exhausting memory or running for hours.
struct ConversionLimits
{
    std::size_t pointsPerMove = 1000000; // rows one arc or densified move may add
    std::size_t waypoints = 10000000;    // rows of the whole program
    // Lines of time-optimal code one program may make (4 h 27 min at 2 ms; a million-line
    // five-axis CAM program makes 2 to 6.5 million, as it runs for one to three and a half hours,
    // while a short program that turns a rotary axis round and round makes ten million and
    // more). Counted as the program is read,
    // from the least time each move can take at its feed, so that a program over the bound is
    // refused at the line that passes it, before anything is resampled; checked again on the
    // machine's moves and on the code made.
    double optimizedLines = 8000000;
};

// The limits of the axis of each waypoint column: acceleration and largest speed (units per
// second; 0 where the machine gives none).
struct AxisLimits
{
    std::vector<double> accelerations;
    std::vector<double> maxVelocities;
};

// Resamples one run of constant feed: rows without the feed column, the limits of each column,
// the path speed in units per second and the column letters; returns the "G1" text, empty when
// the run cannot be resampled. The converter's own uses the trajectory library; tests may put
// another in its place.
using SegmentResampler = std::function<QString(const WaypointList& rows, const AxisLimits& limits,
                                               double speed, const QVector<QChar>& letters)>;

// The converter's resampler: the trajectory library through multiThreadedTimeOptimal, with the
// settings of data.ini read now and the interpolation period of config. It may be called from
// several threads at once.
SegmentResampler DefaultSegmentResampler(const ConfigReader& config);

// The shortest time in which rows can be travelled when no axis moves faster than speed: the
// lower bound by which the length of time-optimal code is checked before it is made.
double MinimumDuration(const WaypointList& rows, double speed);

// Turns the ISO program text of one NC item into machine waypoints for one kinematic chain and
// derives the item's four texts: the lead-in (leading rapid moves), the lead-out (trailing rapid
// moves), the plain path as "G1" lines (the item's WorkCode) and the time-optimal path (its
// IsoCode). On the way it reads modal G codes, the G16 user plane with its UPR comment,
// radius arcs, densifies short moves with large rotary turns, applies the item's translation,
// offset and mirror, the tool offsets (TransformationOperator) and unwraps the fifth axis
// towards a reference angle.
//
// Made by the item for one conversion: construct with the chain, set the inputs, call doIt once,
// read the four texts, discard (a second doIt starts from the defaults again). It shares nothing;
// the machine configuration it reads must outlive it, the tool and auxiliary axis it is given
// must stay alive until doIt returns. A program it cannot
// convert (an arc that does not fit its radius, a run of feed that cannot be resampled, limits
// exceeded) is reported once to the user and leaves the texts concerned empty; doIt never
// throws.
class GCodeConverter
{
public:
    explicit GCodeConverter(const QString& chain);
    GCodeConverter(const ConfigReader& config, const QString& chain);
    ~GCodeConverter();
    GCodeConverter(const GCodeConverter&) = delete;
    GCodeConverter& operator=(const GCodeConverter&) = delete;

    // The item's inputs; all optional.
    void SetTranslation(const SbVec3f& translation) { m_translation = translation; }
    void SetOffset(const SbVec3f& offset) { m_offset = offset; }
    void SetMirrorAngle(int degrees) { m_mirrorAngle = degrees; }
    void SetAuxiliaryAxis(std::shared_ptr<AuxiliaryAxis> axis);
    void SetTool(const ToolData* tool) { m_tool = tool; }
    void SetAxisShift(double shift) { m_axisShift = shift; }
    void SetUserVector(const SbVec3f& vector) { m_userVector = vector; }
    void SetWorkCoordinateSystemName(const QString& name) { m_coordinateSystemName = name; }
    // What is converted, as the user knows it (an item of the job): named with its messages.
    void SetSubject(const QString& subject) { m_subject = subject; }
    // Where the text stands in its file: its messages name a program line as the file has it.
    void SetTextPlace(const ConverterMessages::TextPlace& place) { m_place = place; }
    void SetReferenceAngle(double degrees) { m_referenceAngle = degrees; }
    void SetLimits(const ConversionLimits& limits) { m_limits = limits; }
    // Memory the time-optimal code may be written into: the code the item held before, which it
    // lets go of. Taken when nothing else holds it and it has room for the new code.
    void SetIsoCodeMemory(QString memory) { m_isoCodeMemory = std::move(memory); }
    // The work code the item had. A new work code of the same text is that one: an unchanged
    // text is held once, and comparing it with the text drawn from it finds the same buffer.
    void SetPreviousWorkCode(const QString& code) { m_previousWorkCode = code; }
    // A resampler of the caller's; runs are then resampled one after the other on the calling
    // thread unless it is declared safe to call from several threads at once.
    void SetSegmentResampler(SegmentResampler resampler, bool threadSafe = false)
    {
        m_resampler = std::move(resampler);
        m_resamplerThreadSafe = threadSafe;
    }
    // Threads that resample independent runs at once (1: all on the calling thread); the
    // result is the same, bit for bit. Defaults to the processor's thread count.
    void SetResamplingThreads(int threads) { m_resamplingThreads = std::max(1, threads); }

    // Converts text and fills the four texts. Within a piece of long work (LongWork) it reports
    // its progress and stops early when the user cancels: the texts are then empty, nothing is
    // told and WasStopped says so.
    void doIt(const QString& text);
    bool WasStopped() const { return m_stopped; }
    // What the last doIt told the user when it made no code (empty when it told nothing).
    const QString& GetFailureMessage() const { return m_failure; }

    const QString& GetLeadIn() const { return m_leadIn; }
    const QString& GetLeadOut() const { return m_leadOut; }
    const QString& GetWorkCode() const { return m_workCode; }
    const QString& GetIsoCode() const { return m_isoCode; }
    // The line feeds in GetIsoCode, counted as its pieces were written.
    qsizetype GetIsoCodeLineFeeds() const { return m_isoCodeLineFeeds; }

    // Only the reading of the program into waypoints (doIt's first steps, before transforms):
    // the number of rows. Throws ConversionError where doIt would report one.
    std::size_t ParseWaypoints(const QString& text);
    WaypointList GetWaypoints() const { return m_rows.ToList(); }
    const WaypointLayout& GetLayout() const { return m_layout; }

    // How the tool tip of program values becomes machine values (see the conversion).
    class ToolPlacement;

private:
    void resetState();
    void convert(const QString& text);
    void readLine(QStringView raw);
    // What a line's G codes did to the plane.
    enum class PlaneCode {
        None,             // no plane code
        Set,              // G17, G18, G19, or G16 without the U and V declaration
        UserPlaneDeclared // G16 with U and V: the user plane's letters from now on
    };
    // What a line's codes ask for besides the modes they set.
    struct LineCodes
    {
        int oneShot = -1;    // G4, G28, G30, G52 or G53 (tenths): the words are its own
        int cycle = 0;       // a drilling cycle code on the line
        bool motion = false; // a G0 to G3 on the line
    };
    // Reads the line's G codes: sets the modes, refuses what cannot be converted.
    PlaneCode ParseModalGCodes(const Scan::LineIndex& line, LineCodes& codes);
    void readGCode(const Scan::LineIndex& line, const NcCodes::Entry& entry, LineCodes& codes,
                   PlaneCode& planeSet);
    void setUserPlane(const Scan::LineIndex& line, PlaneCode& planeSet);
    void selectWorkOffset(const Scan::LineIndex& line, int tenths);
    // Reads the line's M codes and its T word: tool changes, subprogram calls, the end.
    void readMCodes(const Scan::LineIndex& line);
    // A controller alarms on a line that gives one address twice ("G0 X1 X2").
    void refuseRepeatedWords(const Scan::LineIndex& line) const;
    // Refuses a line holding text no word of a move is made of (Scan::UnreadText), or a word of
    // an axis letter the chain does not have: either would be passed over, with its move.
    void refuseUnreadText(const Scan::LineIndex& line) const;
    // The axis letters the converter reads words of in the plane in effect, in the chain's order
    // (the auxiliary axis's last), and the same bit by bit as Scan::LineIndex::Letters, with the
    // letters passed over besides.
    QString readLetters() const;
    std::uint32_t readAxisLetters() const;
    void changeTool();
    // A line whose codes take its words for themselves (dwell, retract, local offset).
    void oneShot(const Scan::LineIndex& line, int tenths, QStringView raw);
    // A line while a drilling cycle is on; named: the cycle code the line names (0: none).
    void cycleLine(const Scan::LineIndex& line, int named);
    void refuseCycle() const;
    // Adds a move of the program to the current point's row.
    void appendMove(const double* row);
    // The factor of a word of the column: 25.4 for a linear axis under G20, else 1.
    double wordScale(int column) const { return m_linear[std::size_t(column)] ? m_unitScale : 1.0; }
    // The feed column of a cutting move the line makes: F per minute, or under G93 the mark of
    // a new move of inverse time (see resolveInverseTime).
    double moveFeed();
    // Gives the rows of each inverse-time move the feed that makes the move last its time, the
    // length of a move measured as the resampling measures it.
    void resolveInverseTime(WaypointTable& rows) const;
    bool hasAxisWord(const Scan::LineIndex& line) const;
    bool hasArcWord(const Scan::LineIndex& line) const;
    bool isArcTarget(const Scan::LineIndex& line) const;
    void HandleUPR(const QString& comment);
    void ResetAxis_1_2_3_Name();
    bool GetWordValue(const Scan::LineIndex& line, QChar letter, double& value) const;
    SbVec3f GetArcTarget(const Scan::LineIndex& line, const SbVec3f& start, double& radius) const;
    // G0 to G3 in plane 17; straight moves in planes 18 and 19 as well.
    void moveInMachineAxes(const Scan::LineIndex& line);
    void moveInUserPlane(const Scan::LineIndex& line);
    // Sets an axis word on the current point: absolute or incremental, the first absolute value
    // of an axis the program has not given yet taken as its value from the start.
    void takeWord(int column, double value);
    // An axis the program has not given a value yet takes value on every row so far: the
    // program's start is not program zero, it is wherever the axis first goes.
    void learnAxis(int column, double value);
    // Before an arc: an arc cannot be built from a start the program has not stated, so X and Y,
    // and Z when the arc line names it, keep the value they have now (program zero for an arc
    // that is a program's first move, as before); an unnamed Z stays open.
    void fixArcAxes(const Scan::LineIndex& line);
    void appendArc(const std::vector<SbVec3f>& points, const double* pattern,
                   const SbMatrix* toWorld, double feed);
    void appendRow(const double* row);
    // Adds the lines of time-optimal code the move from one row to the next makes at least;
    // throws ConversionError (TooManyLines) when the program passes the bound.
    void countLines(const double* from, const double* to);
    double lineBoundSeconds() const;
    void DensifyRotaryMove(const double* previous, const double* next);
    std::unique_ptr<ToolPlacement> makeToolPlacement() const;
    // Cuts every move that turns a rotary axis into steps short enough that the tool tip, moved
    // in a straight line between machine positions, stays within kTipTolerance of the
    // programmed line.
    void densifyRotaryTurns(ToolPlacement& placement);
    std::size_t tipSteps(ToolPlacement& placement, const double* from, const double* to,
                         std::vector<double>& work) const;
    void DoUserTransform();
    void DoUserMirror();
    SbVec3f RotaryDirection(int id) const;
    void unwrapFifthAxis();
    QString WaypointsToIsoCode(const WaypointTable& rows) const;
    bool isRapid(const double* row) const;
    QString SplitLeadIn();
    QString SplitLeadOut();
    QString DoTrajectoryOptimization();
    WaypointList NextConstantFeedSegment(std::size_t& index, double& feed) const;
    AxisLimits axisLimits() const;
    QString refusal(const std::vector<double>& accelerations) const;
    struct Run;
    QString collectRuns(std::vector<Run>& runs) const;
    std::vector<QString> resampleRuns(const std::vector<Run>& runs, const AxisLimits& limits,
                                      std::vector<qsizetype>& lineFeeds) const;
    QString segmentRefusal(const WaypointList& segment, double feed) const;
    void clearTexts();

    const ConfigReader& m_config;
    QString m_chain;
    WaypointLayout m_layout;
    // The letter programs use for the axis of each id (index = id; null when the chain has no
    // such axis): the first character of the axis's nickname, or U, V, W in a G16 user plane.
    QChar m_nickLetters[6];
    QChar m_letters[6];
    // An axis of the machine is called E: "X1E5" is then two words, not a number in exponent form.
    bool m_exponentIsWord = false;
    // readAxisLetters() for the letters and plane in effect, made anew where they change.
    std::uint32_t m_axisLetterMask = 0;
    std::shared_ptr<AuxiliaryAxis> m_auxiliaryAxis;
    const ToolData* m_tool = nullptr;
    SbVec3f m_translation{0, 0, 0};
    SbVec3f m_offset{0, 0, 0};
    SbVec3f m_userVector{0, 0, 0};
    int m_mirrorAngle = 0;
    double m_axisShift = 0;
    QString m_coordinateSystemName;
    QString m_subject;
    ConverterMessages::TextPlace m_place;
    QString m_failure;
    double m_referenceAngle = 0;
    ConversionLimits m_limits;
    SegmentResampler m_resampler;
    bool m_resamplerThreadSafe = true;
    int m_resamplingThreads;

    // Per column: whether the axis is linear (its words are lengths, inches under G20).
    std::vector<char> m_linear;

    // Modal state of the text being read.
    double m_rapidFeed = 7000;
    double m_unitScale = 1;     // 25.4 under G20
    bool m_inverseTime = false; // G93
    double m_inverseFeed = 0;   // the last F under G93: moves per minute
    // The minutes of each inverse-time move; its rows carry -(its index + 1) as their feed.
    std::vector<double> m_moveMinutes;
    // The drilling cycle on (0: none), its words so far and the level it started from.
    int m_cycle = 0;
    bool m_cycleToInitial = true; // G98; G99 returns to the R level
    std::optional<double> m_cycleR;
    std::optional<double> m_cycleZ;
    double m_cycleQ = 0;
    double m_cycleInitial = 0;
    QString m_workOffset;       // the first work offset the program selects
    QString m_otherWorkOffset;  // that offset, when it is not the item's coordinate system's
    bool m_toolChanged = false; // an M6 was read
    double m_firstTool = -1;    // its tool (-1: no T word before it)
    double m_selectedTool = -1; // the last T word
    QString m_compensation;     // G41 or G42 when the program asks for it
    bool m_ended = false;       // M2 or M30 was read
    // A retract between moves is refused when a move follows it.
    std::optional<ConversionError> m_pendingRetract;
    std::size_t m_lineNumber = 0;
    double m_feed = 250.0;
    int m_distanceMode = 90;
    int m_motionMode = 0;
    int m_plane = 17;
    SbMatrix m_userPlane = SbMatrix::identity();
    SbVec3f m_userPlanePosition{0, 0, 0};
    double m_savedRotary[2] = {0, 0};
    std::vector<double> m_current;
    // Per column: whether the program has given the axis a value yet (the auxiliary axis stands
    // at its record's position meanwhile; a program that never names it keeps it there).
    std::vector<char> m_known;
    // The letter programs use for the auxiliary axis (the first character of its nickname), null
    // without one.
    QChar m_auxiliaryWord;
    std::u16string m_codeBuffer;
    std::u16string m_lineBuffer;

    WaypointTable m_rows;
    QString m_leadIn;
    QString m_leadOut;
    QString m_workCode;
    QString m_isoCode;
    qsizetype m_isoCodeLineFeeds = 0;
    double m_period = 0.002; // the interpolation period, seconds
    double m_expectedLines = 0;
    bool m_stopped = false;
    QString m_isoCodeMemory;
    QString m_previousWorkCode;
};

} // namespace HandleIsoCode
