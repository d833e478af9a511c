#pragma once
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace VESK {

// The code put around one kinematic chain's items by the machine-state planner: a plain record
// of the post-processor file, shared by the configuration and whoever reads it.
struct PrePostAction
{
    QString chain;
    QString preAction;
    QString postAction;

    ~PrePostAction();
};

// Axis-id stages: the axes of the first stage move first, then those of the second, ...
using AxisStages = QVector<QVector<int>>;

// The stages as the staged-move helpers of the shared G-code text functions take them.
QList<QList<int>> StageLists(const AxisStages& stages);

// The post-processor file (named by "StatusPreProcessing/PostProcessor" in data.ini): its output
// templates, the code rules, the axis stages of entry and exit moves and the per-chain pre- and
// post-actions. Read once, never written; a missing or malformed file is logged and leaves every
// field at its default. Owned by the user post-processor, which keeps it for the life of the
// process; its fields are public because the job tree, the item animation and the RTCP editor
// read them too.
class PostProcessorConfigulation
{
public:
    // Reads the file that data.ini names.
    PostProcessorConfigulation();
    // Reads the given file.
    explicit PostProcessorConfigulation(const QString& filePath);
    // Reads a file's content (tests and the fuzz target).
    static std::unique_ptr<PostProcessorConfigulation> FromXml(const QByteArray& content);

    // The file that data.ini names: an absolute setting as it is, anything else (also an empty
    // one) after the program folder, or after the user folder when an imported package put it
    // there.
    static QString ConfiguredFilePath();
    static QString ResolveFilePath(const QString& setting);
    // The folder of the NC output: "OutputDir" when absolute; an empty or relative one is taken
    // inside the user's documents folder, so that NC files never land in the program folder. A
    // relative one that climbs out of the documents folder ("../nc") is not followed: the
    // documents folder itself takes the files, and a warning says so.
    static QDir ResolveOutputDir(const QString& outputDirAttribute);

    // "Name", "NickName" and "Image" of every template of the file that data.ini names, in
    // document order; empty on any failure.
    static QVector<QStringList> GetPatternData();
    static QVector<QStringList> GetPatternData(const QString& filePath);

    // The first template whose "Name" equals name exactly; a null element when there is none.
    QDomElement FindConfigulation(const QString& name) const;

    bool ParseRegulation(const QDomElement& element);
    void ParsePrePostActions(const QDomElement& element);
    // The texts of an element's "Item" children, each followed by a line break.
    static QString ReadActionItems(const QDomElement& element);
    // "3;1->2;4->5" gives (3), (1, 2), (4, 5); empty and non-integer parts are dropped.
    static AxisStages ParseStages(const QString& text);

    // The icon of a template: its "Image" inside "UserPostProcessor" of the user folder (an
    // imported package) or of the program folder.
    static QString ImagePath(const QString& image);

    // A template's "Prefix" or "Suffix" becomes part of a file name in the output folder: it must
    // not hold a path separator or "..", which would place the file elsewhere.
    static bool IsSafeNamePart(const QString& text);
    // The part of an NC file's name that comes from the project file: its whole name before the
    // project extension ".vesk" (any case), so that "bracket.rev1.vesk" and "bracket.rev2.vesk"
    // write files of their own. Leading dots are left out (a name starting with a dot would be a
    // hidden file), a backslash becomes "_" and a name that leaves nothing is "unnamed".
    static QString ProjectNamePart(const QString& projectFile);
    // The NC output file of a template for a project: "Prefix", ProjectNamePart and "Suffix",
    // inside outputDir. Refuses (empty result, a warning in the log and, when error is given, the
    // interface text to show) an unsafe prefix or suffix.
    QString OutputFilePath(const QDomElement& configulation, const QString& projectFile,
                           QString* error = nullptr) const;

    // The file read; empty when the configuration was made from a text.
    const QString& FilePath() const { return m_filePath; }
    // Why the file gives no output template, for the user: it was not read (and why), it is no
    // XML document (where), or it holds none. Empty when it holds one.
    const QString& Problem() const { return m_problem; }

    QDomElement rootElement;
    QString rapid;
    QString linear;
    QString rapidMovement = QStringLiteral("G1");
    int accelerationScheme = 1;
    QString prepend;
    QDir outputDir;
    bool userHeaderTail = true;
    AxisStages entrySequence;
    AxisStages exitSequence;
    int multiChain = 0;
    QVector<std::shared_ptr<PrePostAction>> prePostActions;

private:
    struct ContentTag
    {
    };
    PostProcessorConfigulation(const QByteArray& content, ContentTag);

    void Load(const QByteArray& content);
    void CheckTemplates() const;

    // Keeps the parsed tree alive for rootElement and the templates found in it.
    QDomDocument m_document;
    QString m_filePath;
    QString m_problem;
};

} // namespace VESK
