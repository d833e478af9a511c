#pragma once
#include "CodeItemType.h"
#include "JobPathItem.h"
#include "PostProcessorInput.h"
#include "ToolObserver.h"
#include "TravelLimits.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbLinear.h>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTreeWidgetItem>
#include <QVector>

#include <memory>
#include <optional>

class AuxiliaryAxis;
class QAction;
class QMenu;
class QWidget;
class TravelLimitJob;
class ToolData;
class UserTopItem;

namespace VESK {

// The values of a tool that its items' code depends on, kept from the last time an item took
// the tool, so that a tool-list notification can tell whether the tool really changed.
struct ToolSignature
{
    static ToolSignature Of(const ToolData& tool);
    bool SameCode(const ToolSignature& other) const; // every value the code depends on
    bool operator==(const ToolSignature& other) const;

    QList<QVariant> codeValues;
    float rpm = 0;
    QString description;
};

// The base of the NC items of the job tree (ISO, curve, drill and rectangular spiral items): at
// once a row of the program tree under its top item, an observer of the installed tools and the
// item its tool-path node draws (JobPathItem). It holds the item's tool, chain, coordinate-system
// data, spindle speed and the four generated code texts, reacts to its check box, keeps its
// row's texts and colours and reaches its path display in the scene through ItemSceneLinks. The
// user post-processor reads it as a PostProcessorItem.
//
// Owned by its parent row (the top item deletes its children; an item without parent belongs to
// whoever made it). It points to its tool, which belongs to the tool library window, or to a
// record of its own made by the constructor or read from a project.
//
// Regeneration goes through the top item (UserTopItem::RequestRegeneration and
// RegenerateFollowers), which runs each item's doIt at most once per user action, in row order.
class CodeManagerItem : public QTreeWidgetItem,
                        public ToolObserver,
                        public JobPathItem,
                        public PostProcessorItem
{
public:
    CodeManagerItem(QTreeWidgetItem* parent, int type);
    ~CodeManagerItem() override;
    CodeManagerItem(const CodeManagerItem&) = delete;
    CodeManagerItem& operator=(const CodeManagerItem&) = delete;

    // The check-box reaction runs after the base behaviour (see the source).
    void setData(int column, int role, const QVariant& value) override;
    // The limit column's tool tip of an item over its limits: PassedTravelLimitTexts, worked out
    // when first shown.
    QVariant data(int column, int role) const override;

    // ---- the kind's operations ------------------------------------------------------------
    // Reads the item from its project-file object.
    virtual void Set(const QJsonObject& object) = 0;
    // Adopts a new parent top item after a drop or a paste and regenerates.
    virtual void OnParentChanged() = 0;
    // Column texts and colours; paints a failed item red and has the items after it regenerated.
    virtual void UpdateItemText();
    // The item's project-file object.
    virtual QJsonObject ToJsonObject() const = 0;
    QString GetLeadIn() const override { return LeadIn; }
    QString GetLeadOut() const override { return LeadOut; }
    QString GetIsoCode() const override { return IsoCode; }
    virtual QString GetWorkCode() const { return WorkCode; }
    // The rotation of the chain's fourth and fifth axes by FourthAngle and FifthAngle.
    virtual SbMatrix GetRotationMatrix() const;
    // Asks for a file and writes the item's export object there.
    virtual void WriteTo();
    // Time := the interpolation period times the line count of the item's code.
    virtual void UpdateTime();
    // The same with the line feeds of IsoCode counted already (by the converter that wrote it).
    void UpdateTimeFromLineFeeds(qsizetype isoCodeLineFeeds);
    // Generates LeadIn, LeadOut, IsoCode and WorkCode.
    virtual void doIt() = 0;
    // Shows the item in its editor.
    virtual void OpenEditor() = 0;

    // ---- JobPathItem: what its tool-path node draws -----------------------------------------
    PathKind GetPathKind() const override;
    // The name in column 1's user data (the name the top item gave it).
    QString GetPathName() const override;
    QString GetPathChain() const override { return Chain; }
    QString GetPathCode() const override { return GetWorkCode(); }

    // ---- PostProcessorItem: what the NC output reads ----------------------------------------
    QString GetItemChain() const override { return Chain; }
    const ToolData* GetItemTool() const override { return Tool; }
    double GetItemRpm() const override { return ItemRpm; }
    bool IsCurveItem() const override { return type() == CurveItemType; }

    // ---- ToolObserver -----------------------------------------------------------------------
    void UpdateToolList(QList<ToolData*> tools) override;
    bool IsToolChanged(ToolData* tool) override;

    // Takes the tool of tools whose Index is the item's: true when the code must be regenerated
    // (a value it depends on changed). The item only takes a tool that differs from what it has;
    // a missing tool is logged when warnMissing.
    bool AdoptToolFrom(const QList<ToolData*>& tools, bool warnMissing = true);

    // ---- tool, coordinate system, neighbours -----------------------------------------------
    // Tool := tool, ItemRpm := its speed, Chain from its installation name; doIt when asked.
    void SetTool(ToolData* tool, bool regenerate);
    void InitialTypeNameAndIcon();
    void SetUserCoordinateSystemId(int id);
    void SetUserCoordinateSystemIds(const QVector<int>& ids) { UserCoordiSystemIds = ids; }
    void UpdateUserCoordinateSystemIds();
    void UpdateUserCoordinate();
    // The nearest checked row above (below) on the same chain.
    CodeManagerItem* GetPreviousItem() const;
    CodeManagerItem* GetNextItem() const;
    void UpdateNeighbourCurveItems();
    SbBox3f GetBoundingBox() const;
    // Checked rows only: whether the item's code passes a travel limit.
    bool IsOverLimited() const;
    // One line per travel limit the item's code passes, each naming the item, the axis, the
    // furthest value the whole code asks of it and the limit ("part: Z reaches -1062.59, below
    // its lower limit -850"); the item's label alone when the code could not be read to the end.
    // Empty when it keeps them all. Kept with the verdict while the code stays the same.
    QStringList PassedTravelLimitTexts() const;
    // An item whose code could not be made: it is left out of the job (unchecked, red).
    bool IsFailed() const { return IsoCode.isEmpty(); }
    // Why the item has no code, as it was told: shown over its red row, and where failed items
    // are listed. Empty while it has code.
    const QString& FailureMessage() const { return m_failureMessage; }
    // Kinds set it after SetCode (which clears it) when their doIt made no code.
    void SetFailureMessage(const QString& message) { m_failureMessage = message; }
    // Why an item made no code when nothing more was told: its program or path moves no axis of
    // its chain (noMove), or its path could not be timed on the chain.
    QString NoCodeMessage(bool noMove) const;
    // Whether the item takes part in the job as the user left it: checked, or unchecked only
    // because it failed while checked. Such an item is checked again once it makes code; an item
    // the user unchecked stays unchecked. The project keeps this as the item's check state.
    bool IsEnabled() const { return IsChecked() || m_uncheckedByFailure; }
    // An item read from a project that failed: whether it was enabled when it was saved.
    void KeepEnabledWhileFailed(bool enabled) { m_uncheckedByFailure = enabled && IsFailed(); }
    // Starts working out IsOverLimited's verdict of the present code on a pooled thread, so that
    // it is ready, or nearly, when asked for: a job checks one item while it converts the next.
    // Nothing for an unchecked row or a verdict already there.
    void CheckLimitsAhead();
    // IsOverLimited's verdict of the present code when it was worked out already (one still
    // being worked out is none).
    std::optional<bool> SettledLimitVerdict() const;
    // Takes a verdict worked out before for the present code: an item given back code it had
    // (after a cancel) shows its verdict without reading the code again.
    void TakeLimitVerdict(bool over);
    // The limit column from IsOverLimited.
    void ShowLimitState();
    void MapItemToNode();

    // ---- playing: the item's program for the code-line player -------------------------------
    QString GetAnimationText();
    QString GetToolChangeActionString();
    bool IsToolChangeNeeded(QString& command) const;
    QString GetToolChangeCommand() const;
    float GetReferenceAngle() const;
    void UnwrapRotaryAxis(QString& code) const;
    // Plays the item in the code-line player. An unchecked item plays nothing; a failed one has
    // no code to play, which the user is told in a box over asker (the window they asked from).
    void PlayAnimation(QWidget* asker = nullptr);

    // ---- context menu --------------------------------------------------------------------
    // Drops the menu: it is made when it is first asked for (the diagnostic entries follow the
    // setting as it is then), so that a job of many items makes only the menus the user opens
    // and reads no setting for the others.
    void InitialContextMenu();
    QMenu* GetContextMenu();
    const QList<QAction*>& GetContextActions();
    // The export object WriteTo writes.
    QJsonObject ExportObject() const;

    // The parent as a top item, or null.
    UserTopItem* TopItem() const;
    // The item as the tree shows it, for messages: its work coordinate system, its place among
    // the top item's rows (from 1) and its name column's text (its name while that is empty),
    // or the name given (what the column is about to show).
    QString ShownLabel() const;
    QString ShownLabel(const QString& shownName) const;
    // Kept beside the item's data by setData: the look-back for the item it follows asks every
    // earlier row, and reading the state out of the row's data each time made loading a long job
    // of failed (unchecked) items take quadratic time in that reading.
    bool IsChecked() const override { return m_checked; }
    // The parent top item's auxiliary axis (none without a top item).
    std::shared_ptr<AuxiliaryAxis> TopAuxiliaryAxis() const;
    // The item's own tool record (the one Tool points to unless a library tool was taken).
    ToolData* OwnTool() const { return m_ownTool.get(); }

    // Called by a neighbour whose ends changed: curve items re-anchor on them.
    virtual void NeighbourEndsChanged() {}
    // Called once a new curve item stands between its two neighbours: it lays its first through
    // points between them (false without a top item). Other kinds do nothing.
    virtual bool BuildCurve() { return false; }

    // What the item's path node was drawn from last: an ISO item's path is its work code, which a
    // coordinate-system move or a check box leaves as it is, so the node is drawn again only when
    // the code, the chain or the name changed.
    struct DrawnPath
    {
        QString chain, name, code;
        bool valid = false;
    };
    DrawnPath DrawnPathNode;

    // Sets the four code texts at once (kinds call it from doIt).
    void SetCode(const QString& leadIn, const QString& leadOut, const QString& isoCode,
                 const QString& workCode);

    QString DisplayName;
    QString LeadIn;
    QString LeadOut;
    QString IsoCode;
    QString WorkCode;
    QString Chain;
    QString Name;
    QString WCSName;
    QString Annotation;
    ToolData* Tool = nullptr;
    std::unique_ptr<AuxiliaryAxis> ItemAuxiliaryAxis;
    SbVec3f UserCoordi{0, 0, 0};
    int UserCoordiSystemId = 0;
    int PreviousUserCoordiSystemId = 0;
    double ItemRpm = 0;
    int SpindleRotation = 0;
    QVector<int> UserCoordiSystemIds;
    SbVec3f Translation{0, 0, 0};
    SbVec3f Offset{0, 0, 0};
    double Time = 0;
    double t = 1.0;
    float FourthAngle = 0;
    float FifthAngle = 0;
    float FeedRate = 3000;
    float SafeZ = 50;
    bool Updating = true;

protected:
    // A copy of another item's tool for a clone: a library tool is shared, an item's own record
    // is copied (the clone must not point into the source item).
    void TakeToolOf(const CodeManagerItem& source);
    // Replaces the item's own record by a copy of tool and points Tool at it.
    void SetOwnTool(const ToolData& tool);
    // A tool record read with the item: it becomes the item's own record and is set as its tool
    // without regeneration (the speed and the chain follow it).
    void TakeToolRecord(const ToolData& record);
    // The first steps of adopting a new top item after a drop or a paste: its chain, coordinate
    // system name and user coordinate system ids (an id not among them becomes the first of
    // them), a fresh name among its children, and the path display let go (the next drawing
    // makes one under the new coordinate system).
    void AdoptTopItem(UserTopItem& top);

private:
    void reactToCheckState();
    void paintBackground(const QColor& colour);
    void showFailureMessage(const QString& message);
    QString entryPart(const QString& toolChange);
    QString exitPart();

    std::unique_ptr<ToolData> m_ownTool;
    ToolSignature m_toolSignature;
    void buildContextMenu();

    std::unique_ptr<QMenu> ContextMenu;
    QList<QAction*> ContextActions;
    bool m_checked = false;
    // Unchecked by a failure, not by the user (see IsEnabled).
    bool m_uncheckedByFailure = false;
    QString m_failureMessage;
    // The travel-limit verdict of the texts it was computed for. The cache holds copies of those
    // texts: while it does, a text whose data is still the same buffer cannot have changed, so
    // comparing the buffers tells whether the verdict still holds. A verdict being worked out
    // (ahead, by a thread of the pool) is its job; when first asked for, the job is finished
    // with the help of more threads and its verdict taken. A job let go of unfinished is stopped.
    struct LimitVerdict
    {
        QString chain, leadIn, isoCode, leadOut;
        bool over = false;
        bool valid = false;
        std::shared_ptr<TravelLimitJob> job;
        std::optional<QStringList> passedTexts; // PassedTravelLimitTexts, once worked out
    };
    bool limitVerdictHolds() const;
    // An empty verdict that holds for the present texts (the one before dropped).
    void verdictForThePresentCode() const;
    void startLimitVerdict(bool ahead) const;
    void dropLimitVerdict() const;
    bool limitCheckFailed(const QString& reason) const;
    mutable LimitVerdict m_limitVerdict;
};

} // namespace VESK
