#pragma once
#include "PostProcessorCodeRules.h"
#include "PostProcessorConfigulation.h"
#include "PostProcessorInput.h"
#include "ProgramPieces.h"

#include <QDomElement>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class AuxiliaryAxis;
class ConfigReader;
class ToolData;

namespace VESK {

class machineStatePreprocessing;

// One kinematic chain within one work coordinate system of a run: its items in tree order
// (checked or not), its entry and exit texts and its planned code.
struct ChainGroup
{
    QString chain;
    QVector<PostProcessorItem*> items; // not owned
    // The planner's program of the group, every line ended by a line feed.
    ProgramPieces code;
    // Entry: the chain's header followed by the staged entry moves; exit: the staged exit moves
    // followed by the chain's tail.
    QString header;
    QString tail;

    // The code's lines (no empty ones).
    QStringList Lines() const;
};

// The items of one top item of a run, grouped by chain, and the code made of them. Owns its
// groups; one run owns its segments.
struct WorkCoodinateSegment
{
    QString name;
    int multiChain = 0;
    std::vector<std::unique_ptr<ChainGroup>> groups;
    std::shared_ptr<AuxiliaryAxis> auxiliaryAxis;
    ProgramPieces code;

    // MultiChain 0: consecutive items of one chain share a group; 1: one group per chain; any
    // other value: the item goes into no group.
    void AddItem(PostProcessorItem* item);
    // The distinct chains of the groups, in the order the groups were made.
    QStringList GetChains() const;
};

// The user post-processor: turns the top items of the job (one per work coordinate system) into
// one NC program. Items are grouped by work coordinate system (segments) and kinematic chain
// (chain groups); every group's entry and exit moves are built from the top item's header and
// tail records and the configuration's axis stages, the machine-state planner turns the group's
// items into code, and a segment's code is formed from its groups, one after the other
// (MultiChain 0) or line by line side by side (MultiChain 1). In file mode the chosen output
// template is assembled around the segments, each passing the code rules; in play mode the
// segments' code is the whole text, for the code-line player.
//
// One process-wide object (getInstance), created on first use with the configuration file that
// data.ini names and kept until the process ends. It owns the configuration; the chosen template
// is set by the template tool bar of the job tree. A run is synchronous and keeps nothing of its
// input once it returns. GUI thread only.
class UserPostProcessor
{
public:
    explicit UserPostProcessor(std::unique_ptr<PostProcessorConfigulation> configulation);
    ~UserPostProcessor();

    static UserPostProcessor* getInstance();
    // Replaces the process-wide object (tests); null drops it, and the next getInstance reads the
    // configuration file anew.
    static void SetInstance(std::unique_ptr<UserPostProcessor> postProcessor);

    const PostProcessorConfigulation& Configulation() const { return *m_configulation; }

    // "Name", "NickName" and "Image" of every template, in document order.
    QVector<QStringList> GetTemplates() const;
    // The template the user chose ("Name"); empty: none chosen.
    void SetCurrentTemplate(const QString& name) { m_currentTemplate = name; }
    const QString& CurrentTemplate() const { return m_currentTemplate; }
    // The chosen template's element; null when none is chosen (or it names no template).
    QDomElement GetCurrentConfigulation() const;
    // The names of the "Coordinate" children of the chosen template, trimmed, in its order.
    QStringList GetCoordinateNames() const;

    // The program of the top items: the chosen template assembled around the segments' code
    // (file mode) or the segments' code alone (play mode). Empty with Refusal() set when the
    // program cannot run on the machine.
    QString GenerateIsoCode(const QVector<PostProcessorTopItem*>& topItems, bool playMode);
    // Why the last run gave no program (an interface text); empty when it did not refuse.
    const QString& Refusal() const { return m_refusal; }

    // The longest program a file-mode run makes, in characters: ten million lines of fifty, ten
    // times the longest real jobs, and a text that still fits the memory twice over. A template
    // that would make a longer one (one naming a coordinate system hundreds of thousands of
    // times) is refused before the text grows.
    static constexpr qsizetype kLargestProgram = qsizetype(1) << 29;
    static qsizetype LargestProgram();
    // Tests: a smaller bound (0 restores kLargestProgram).
    static void SetLargestProgramForTesting(qsizetype characters);

    // The header and tail (item header and item tail) of the chain in the top items of the
    // segment being processed; the outputs stay as they are when there is no record.
    void GetUserHeaderTail(const QString& chain, QString& header, QString& tail) const;
    void GetItemHeaderTail(const QString& chain, QString& itemHeader, QString& itemTail) const;

    // Axis letter -> value of the segment's first motion line (its first group having one) and of
    // its last line (its last group having one).
    QMap<QString, double> GetStartCoordinates(const WorkCoodinateSegment& segment) const;
    QMap<QString, double> GetEndCoordinates(const WorkCoodinateSegment& segment) const;
    // The last run's start coordinates.
    const QMap<QString, double>& StartCoordinates() const { return m_startCoordinates; }

    // One output line from line k of every chain's program: no part, nothing; one part, itself;
    // parts that are all equal, the first; with an M word among them, every part on its own
    // line; otherwise the parts joined by blanks.
    static QString MergeChainLines(const QStringList& parts);
    // A segment's code from its groups: one after the other (MultiChain 0), or line k of every
    // group merged into one output line (MultiChain 1; empty, with Refusal() set, when two chains
    // ask one axis for two places on one line). For a file (fileMode) a chain's line equal to its
    // line before is left out of the merged line, so its repeated commands are written once.
    static QString JoinChainGroups(const WorkCoodinateSegment& segment);
    static ProgramPieces JoinChainPieces(const WorkCoodinateSegment& segment);
    QString InterleaveChainGroups(const WorkCoodinateSegment& segment, bool fileMode = false);

    // What the code rules need of the machine description: its rapid feed, its interpolation
    // period and the axis letters of a chain.
    static CodeRuleMachine RuleMachine(const ConfigReader& config);

    // The planner of a run: the machine-state planner on the process-wide machine by default;
    // tests give one with their own time optimisation.
    using PlannerFactory = std::function<std::shared_ptr<machineStatePreprocessing>()>;
    void SetPlannerFactory(PlannerFactory factory);

private:
    std::vector<std::unique_ptr<WorkCoodinateSegment>>
    BuildSegments(const QVector<PostProcessorTopItem*>& topItems) const;
    void ProcessSegments(std::vector<std::unique_ptr<WorkCoodinateSegment>>& segments,
                         machineStatePreprocessing& planner);
    QMap<QString, const ToolData*> CollectNextTools(const WorkCoodinateSegment& segment) const;
    void ProcessChainGroup(ChainGroup& group, machineStatePreprocessing& planner,
                           const QMap<QString, const ToolData*>& nextTools,
                           const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis);
    void BuildEntryExitMotion(ChainGroup& group) const;
    static void groupItemLines(const ChainGroup& group, QString& itemHeader, QString& itemTail);
    // The first record of the chain among the run's top items of the current segment's name.
    bool findHeaderTail(const QString& chain, HeaderTailLines& lines) const;
    QString AssembleTemplate(const std::vector<std::unique_ptr<WorkCoodinateSegment>>& segments);
    // Refuses a program longer than LargestProgram at the template's piece; an empty text.
    QString refuseLongProgram(int pieces);
    // Appends the code of the segment of the name, after the code rules, to text.
    void AppendSegmentCode(const std::vector<std::unique_ptr<WorkCoodinateSegment>>& segments,
                           const QString& name, QString& text) const;
    QMap<QString, double> lineCoordinates(const WorkCoodinateSegment& segment,
                                          const ChainGroup& group, const QString& line) const;

    std::unique_ptr<PostProcessorConfigulation> m_configulation;
    QString m_currentTemplate;
    // The input of the run in progress (empty between runs: the items are the job tree's).
    QVector<PostProcessorTopItem*> m_topItems;
    QMap<QString, double> m_startCoordinates;
    bool m_lastSegment = false;
    bool m_playMode = true;
    QRegularExpression m_mWord{QStringLiteral("M\\d+")};
    const WorkCoodinateSegment* m_currentSegment = nullptr;
    QString m_refusal;
    PlannerFactory m_plannerFactory;
};

} // namespace VESK
