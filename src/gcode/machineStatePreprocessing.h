#pragma once
#include "DwellCommand.h"
#include "PostProcessorConfigulation.h"
#include "PostProcessorInput.h"
#include "ProgramPieces.h"

#include <QMap>
#include <QString>
#include <QVector>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class AuxiliaryAxis;
class ConfigReader;
class ToolData;

namespace VESK {

// One checked NC item of a chain group, as the planner reads it.
struct itemStruct
{
    const ToolData* tool = nullptr; // not owned
    QString isoCode;
    double rpm = 0;
    int type = 1001; // 1002 for a curve item, 1001 for every other item
    QString leadIn;
    QString leadOut;
};

// What the planner knows of one spindle of the machine during a run: its commands ("#" stands
// for the speed in the start and check commands and for the tool number in the tool change),
// whether it turns and at which speed, and the tool it holds.
struct SpindlePlanState
{
    QString name;
    QString startCommand;
    QString stopCommand;
    QString checkCommand;
    QString toolChangeCommand;
    QString range; // tool places; a tool changer when above 1
    QString coaxial;
    QString parent;
    int number = 0;
    bool reversible = false; // may turn counter-clockwise (the spindle's reverseString is "true")
    int currentToolNumber = -1; // -1: no tool known
    double speed = 0;
    const ToolData* currentTool = nullptr;
    int stopped = 1;
};

// Joins the NC items of one chain group into one continuous program for the machine: the way from
// each item's lead-out to the next item's lead-in through time-optimal moves, spindle start,
// check and stop commands (a spindle stops only after its item has left the material along its
// lead-out), tool changes with their retract and approach, the start of the next
// item's spindle a set time before the current item ends (pre-launch, "StatusPreProcessing/
// IsPreLaunch" and "PreLaunchTime" in data.ini), and the group's header, tail, pre-action and
// post-action. Every command is written ten times (the controllers it writes for may drop a
// single line at a mode change).
//
// The user post-processor makes one planner per run (Create) and calls Preprocess once per chain
// group; the spindle states carry over from group to group within the run. A value object of the
// calling thread; it reads the machine description given to it, which must outlive it.
class machineStatePreprocessing
{
public:
    // Resamples a motion text time-optimally (feed scale 1): TimeOptimalIsoCode by default; tests
    // put a marker of their own in its place.
    using TimeOptimizer =
        std::function<QString(const QString& code, const QString& chain,
                              const std::shared_ptr<AuxiliaryAxis>& axis, bool smoothing)>;
    // Per chain, the tool of the first checked item of that chain in the next segment of the run.
    using KeptTools = QMap<QString, const ToolData*>;

    // The planner of a run on the process-wide machine description.
    static std::shared_ptr<machineStatePreprocessing> Create();
    // Spindle states for every spindle of the description, stopped, without tool.
    explicit machineStatePreprocessing(const ConfigReader& config);

    // Plans one chain group: stores the texts, takes the checked items in order, reads the
    // pre-launch settings and returns the program (empty without a checked item). The header and
    // tail already hold their staged moves; the entry and exit stages order the moves to and
    // from every tool change.
    QString Preprocess(const QString& header, const QString& tail, const QString& chain,
                       const QString& preAction, const QString& postAction,
                       const AxisStages& entrySequence, const AxisStages& exitSequence,
                       const QVector<PostProcessorItem*>& items, const KeptTools& keptTools,
                       const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis);
    // The same program as its pieces: the items' code is shared with the items, not copied.
    ProgramPieces Plan(const QString& header, const QString& tail, const QString& chain,
                       const QString& preAction, const QString& postAction,
                       const AxisStages& entrySequence, const AxisStages& exitSequence,
                       const QVector<PostProcessorItem*>& items, const KeptTools& keptTools,
                       const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis);

    // The settings Preprocess reads, in place of data.ini (tests); null reads data.ini again.
    struct Settings
    {
        bool preLaunch = false;
        double preLaunchTime = 0; // seconds
        static Settings Read();
    };
    void SetSettings(const Settings* settings);
    void SetTimeOptimizer(TimeOptimizer optimizer);

    // For a file the controller runs (not for the code-line player, which reads the signed speed
    // of the start command): a counter-clockwise (negative) speed is written as the spindle's
    // counter-clockwise start with a positive S, and every S is positive.
    void SetWritingFile(bool writingFile) { m_writingFile = writingFile; }
    // Whether the groups of a run follow one another (MultiChain 0, the default) or run side by
    // side: a group's first motion starts where the group before it ended, or where its own
    // chain's group before it ended.
    void SetGroupsInSequence(bool inSequence) { m_groupsInSequence = inSequence; }
    // A counter-clockwise speed the file cannot hold: the spindle may not turn counter-clockwise or
    // its start names no M word with a known counter-clockwise form. Collected over the run.
    struct UnwritableSpeed
    {
        QString spindle;
        double speed = 0;
        QString start;
    };
    const std::vector<UnwritableSpeed>& UnwritableSpeeds() const { return m_unwritableSpeeds; }
    // The start command with its spindle word turned counter-clockwise (M3 -> M4, M03 -> M04, and
    // back); empty when its first M word has no such form.
    static QString CounterClockwiseStart(const QString& start);

    // The interpolation period times the number of line feeds, in milliseconds.
    qint64 EstimateIsoCodeTime(const QString& code) const;

    // In every non-empty line, the number after the first letter of the chain's axis of that id
    // becomes value with 3 decimals; lines are joined by line feeds. A chain without that axis
    // leaves the text as it is (critical log line).
    QString ModifyAxisPosition(const QString& text, int axisId, double value) const;

    // The code with the block put in where the pre-launch time before the code's end begins (each
    // line lasts one interpolation period), or after the last line when the code is shorter.
    // Empty lines are dropped; the result ends with a line feed.
    QString InsertPreLaunch(const QString& code, const QString& block) const;

    // The lines of a move from one motion line to another by stages: from, then for every stage
    // from with the axes of that stage and of the stages before it moved to to's words, then to
    // (which also brings the axes no stage names), a line equal to the one before left out;
    // joined by line feeds. The group's auxiliary axis, which no stage names, is home on the way
    // (AuxiliaryHomeOnTheWay): arriving, it comes to to's place last. For the chain and
    // auxiliary axis of the last Preprocess.
    QString StagedWay(const QString& from, const QString& to, const QList<QList<int>>& stages,
                      bool arriving) const;
    // The lines of a way between the work and a tool change or a group's end, given from where it
    // leaves to where it ends: the auxiliary axis (a drilling unit's depth axis) goes home, the
    // safe end of its travel, before anything else moves and stays there on every later line;
    // arriving, it then comes to the last line's place, once every other axis stands there. A
    // first line that names no auxiliary word is taken at home. Lines as given without an
    // auxiliary axis or with fewer than two lines; equal lines in a row written once.
    QString AuxiliaryHomeOnTheWay(const QStringList& lines, bool arriving) const;

    const std::map<QString, SpindlePlanState>& SpindleStates() const { return m_spindles; }
    // Running spindles, a coaxial pair counted once.
    int CountRunningSpindles() const;
    bool IsSameSpindle(const ToolData* a, const ToolData* b) const;

private:
    ProgramPieces planWithPreLaunch();
    ProgramPieces planWithoutPreLaunch();

    SpindlePlanState* stateOf(const ToolData* tool);
    const SpindlePlanState* stateOf(const ToolData* tool) const;
    SpindlePlanState* stateOf(const itemStruct& item) { return stateOf(item.tool); }
    bool isLast(int index) const { return index == int(m_items.size()) - 1; }
    bool isCurve(int index) const;
    bool needsToolChange(const itemStruct& item) const;
    QString startLine(const SpindlePlanState& state);
    QString checkLine(const SpindlePlanState& state) const;
    QString speedWord(double speed) const;
    void copyToCoaxial(const SpindlePlanState& state);
    bool keptOnSameSpindle(const itemStruct& item) const;

    QString spindleStartBlock(const itemStruct& item, int dwellsAfter = 0);
    // The start and one dwell after it; the dwell alone when the spindle needs no start.
    QString startThenDwell(const itemStruct& item);
    QString spindleCheckBlock(const itemStruct& item);
    QString spindleStopBlock(int index);
    QString preStartNextBlock(int index);
    QString toolChangeBlock(const itemStruct& item);
    QString initialToolChange();
    QString toolChangePosition(int index) const;
    QList<QList<int>> chainStages(const AxisStages& stages, bool exit) const;
    QString leaveForToolChange(int index, ProgramPieces& program);
    QString auxiliaryAtHome(const QString& line) const;
    bool namesAuxiliary(const QString& line) const;
    QString groupTail() const;
    QString approachFrom(const QString& position, const QString& path) const;
    void toolChangeWithMoves(int previousIndex, const itemStruct& item, ProgramPieces& program);
    QString fromPreviousGroup(const QString& entry) const;
    QString firstApproach(const itemStruct& item, const QString& toolChange);
    void itemCode(int index, ProgramPieces& program);
    void handleFollowingCurve(int index, bool preLaunch, ProgramPieces& program);
    void endOfItem(int index, bool preLaunch, ProgramPieces& program);
    void leaveAndStop(int index, const QString& stop, ProgramPieces& program);
    QString wayOnFrom(int index, const QString& joined) const;

    QString timeOptimal(const QString& code, bool smoothing) const;
    // The machine's dwell command (the user command "delay").
    QString dwellCommand() const;
    // count dwells: in a file one line of their summed time, else count lines.
    QString dwellLines(int count) const;

    const ConfigReader& m_config;
    std::map<QString, SpindlePlanState> m_spindles;
    std::vector<itemStruct> m_items;
    std::vector<bool> m_consumed;      // curve items already written with the item before them
    std::vector<bool> m_joinedByCurve; // items whose lead-in a curve before them ran into
    std::vector<bool> m_leftMaterial;  // items whose lead-out ran before their spindle stopped
    double m_speedTolerance = 0.1;
    int m_runningLimit = 2;
    double m_speedJump = 10001.0;
    double m_preLaunchTime = 0;
    bool m_preLaunch = false;
    QList<QList<int>> m_entryStages;
    QList<QList<int>> m_exitStages;
    // The last position of the run's previous group, and per chain of its own previous group.
    QString m_lastEnd;
    QMap<QString, QString> m_chainEnds;
    bool m_groupsInSequence = true;
    QString m_header;
    QString m_tail;
    QString m_chain;
    QString m_preAction;
    QString m_postAction;
    QString m_homeCode;
    DwellCommand m_dwell;
    KeptTools m_keptTools;
    std::shared_ptr<AuxiliaryAxis> m_auxiliaryAxis;
    std::unique_ptr<Settings> m_settings;
    TimeOptimizer m_timeOptimizer;
    bool m_writingFile = false;
    std::vector<UnwritableSpeed> m_unwritableSpeeds;
};

} // namespace VESK
