#pragma once
#include "CollisionPairList.h"
#include "SceneLinks.h"
#include "ToolObserver.h"

#include <Inventor/SbLinear.h>

#include <fcl/narrowphase/collision_request.h>
#include <fcl/narrowphase/collision_result.h>

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QRegExp>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <memory>
#include <vector>

class AxisBase;
class CommandProcessor;
class JobTopItem;
class QAction;
class QMenu;
class QToolBar;
class QTreeWidgetItem;
class Sender;
class SoNode;
class SoSeparator;
class SpindleNode;
class ToolData;
class WorkCoordinateSystem;
class receiver;
struct nonNumericalAxisStruct;
struct numericalAxisStruct;

// The machine scene hub. It builds the whole machine from the process-wide machine configuration
// (kinematic chains of axes, spindles, work coordinate systems, configured fixtures, collision
// groups, repeat copies), owns the scene root the viewer shows, moves the machine to one NC line
// at a time and checks the moving bodies for collisions. It also runs the fixture check, gives
// the spindles their installed tools and offers the tool bar and spindle panel of the scene.
//
// This is the one place that assembles the machine with the coordinate systems and fixtures:
// the hub's library links the fixture layer, while that layer reaches the hub only through
// SceneHubServices.
//
// One process-wide hub (getInstance), made by the main window and kept to the end of the
// process; tests and benchmarks build and destroy their own (ResetForTesting). Needs Coin and
// a QApplication, never a GL context.
//
// Ownership: the hub references the scene root once and releases it when it dies; the nodes
// belong to the groups they hang in (Coin reference counts). It owns the command processor, the
// streamer and the receiver; its tool bar, checker menu and spindle panel are its Qt children.
class MotionNodeManager : public QWidget, public VESK::ToolObserver, public SceneHubServices
{
    Q_OBJECT

public:
    // The hub's private data.
    struct pimpl
    {
        SoSeparator* root = nullptr;
        bool collisionEnabled = true;
        CollisionEntries collisionMap;
        QVector<SoNode*> collidedNodes;
        QString lastCommand;
        QVector<AxisBase*> axes;
        QVector<SpindleNode*> spindles;
        QVector<WorkCoordinateSystem*> workCoordinateSystems;
        QRegExp wordPattern{QStringLiteral("[A-Z]-?\\d*\\.?\\d*"), Qt::CaseSensitive,
                            QRegExp::RegExp};
        QSet<QString> toolSideRoots;
        QSet<QString> spindleParents;
        // The axes, spindles and work coordinate systems by the names the description gives
        // them. Coin rewrites a node name that holds a blank, a dot, a leading digit or a
        // letter outside ASCII ("Work Table" becomes "Work_Table"), so the scene's own names
        // cannot find them; the first node of a name is kept.
        QHash<QString, SoNode*> nodesByName;

        // The check's order of object pairs, made again whenever an entry changed.
        CollisionPairList pairs;
        bool pairsStale = true;
        // While the words of one line are applied: the axes they moved.
        bool collectingMoves = false;
        std::vector<AxisBase*> movedAxes;
        QString word; // reused for every word of every line
        fcl::CollisionRequestf request;
        fcl::CollisionResultf result;
    };

    MotionNodeManager();
    ~MotionNodeManager() override;

    // The process-wide hub, made on the first call (the configuration must be filled by then).
    static MotionNodeManager* getInstance();
    // The process-wide hub, or null when none was made.
    static MotionNodeManager* existingInstance();
    // Destroys the process-wide hub (tests and benchmarks build one per machine).
    static void ResetForTesting();

    // ---- the scene --------------------------------------------------------------------------
    SoSeparator* GetRoot() const { return d->root; }
    const QVector<AxisBase*>& GetAxes() const { return d->axes; }
    const QVector<SpindleNode*>& GetSpindles() const { return d->spindles; }
    const QVector<WorkCoordinateSystem*>& GetWorkCoordinateSystems() const
    {
        return d->workCoordinateSystems;
    }
    CommandProcessor* GetCommandProcessor() const { return commandProcessor; }
    Sender* GetSender() const { return streamer; }
    receiver* GetReceiver() const { return lineReceiver; }

    // ---- chain build (run once by the constructor; fixtures again by a full reset) ----------
    void InitializeChain();
    void BuildNumericalAxis(numericalAxisStruct* record);
    void BuildNonNumericalAxis(nonNumericalAxisStruct* record);
    void InitialNumericalAxisOnChain();
    void InitialSpindleOnChain();
    void InitialNonNumericalAxisOnChain();
    void InitialCoordinateSystems();
    void InitialFixtures();
    void InitialCollisionGroups();
    void InitialRepeatNode();

    // ---- lookups (null or empty when nothing matches; none changes the scene) ----------------
    // The node named name, in the subgraph of the node named under, or in the whole scene when
    // under is empty (a render traversal's view: hidden switch children are not searched). An
    // axis, spindle or work coordinate system is found by the name the description gives it;
    // any other node by its scene name, the first one met depth first.
    SoNode* FindNode(const QString& name, const QString& under = QString()) const;
    // Each name searched in the subgraph of the node found for the one before it.
    SoNode* FindNodeByPath(const QStringList& path) const;
    AxisBase* FindAxis(const QString& name) const;
    SpindleNode* FindSpindle(int id) const;
    WorkCoordinateSystem* FindWorkCoordinateSystem(const QString& name) const;
    QMap<int, SbVec3f> GetUserCoordinateOffsets(const QString& name) const;

    // ---- the project file's machine section and the machine reset ---------------------------
    QJsonObject SaveToJson();
    void LoadFromJson(const QJsonObject& section, bool older);
    void ResetMachine(bool full, bool reloadFixtures);

    // ---- collision --------------------------------------------------------------------------
    void CheckCollision();
    bool CollideObjects(fcl::CollisionObjectf* a, fcl::CollisionObjectf* b);
    void MarkCollided(const QStringList& path);
    void ResetCollided() override;
    // The collision switch (the tool bar's CollisionSwitcher): on or off, then nothing marked.
    void SetCollisionEnabled(bool enabled);
    bool IsCollisionEnabled() const { return d->collisionEnabled; }
    const CollisionEntries& GetCollisionMap() const { return d->collisionMap; }
    const QSet<QString>& GetToolSideRoots() const { return d->toolSideRoots; }
    const QVector<SoNode*>& GetCollidedNodes() const { return d->collidedNodes; }
    QString GetLastCommand() const { return d->lastCommand; }

    // ---- installed tools, fixture checker, tool bar, spindle panel, node services ----------
    void UpdateToolList(QList<ToolData*> tools) override;
    bool IsToolChanged(ToolData* tool) override;
    void InitialCommandProcessor();
    void InitialCheckerMenu();
    void InitialToolBar();
    void InitialSpindlePanel();
    void HighlightNode(const QStringList& path, bool on);
    void RefreshCodeItems(const QString& workCoordinateSystemName) override;
    QList<QTreeWidgetItem*> GetTopLevelTreeItems();

    // The job tree's top items: each registers itself once when made and leaves before it dies.
    void AddTopItem(JobTopItem* item);
    void RemoveTopItem(JobTopItem* item);

    // SceneHubServices
    void StopPlayerWhenAsked() override;
    bool DeferAxisRefresh(AxisBase* axis) override;
    SoNode* FindCoordinateSystemNode(const QString& name) override;

    QVector<JobTopItem*> topItems;
    std::shared_ptr<pimpl> d;
    Sender* streamer = nullptr;
    receiver* lineReceiver = nullptr;
    QMenu* checkerMenu = nullptr;
    QAction* startAction = nullptr;
    QAction* stopAction = nullptr;
    QWidget* spindlePanel = nullptr;
    QToolBar* toolBar = nullptr;
    QAction* collisionAction = nullptr;
    QAction* visibleAxisAction = nullptr;
    CommandProcessor* commandProcessor = nullptr;

signals:
    // Every line applied, for the status bar.
    void showCommandString(QString str);

public slots:
    // Moves the machine to one NC line (see the source for the rules).
    void reciveAdjustmentString(QString codeStr);
    // Refreshes the collision entry of the chain whose topmost node is path's first name, or
    // every entry when the path is empty.
    void UpdateCollisionObject(const QStringList& path) override;
    void startFixtureChceker();
    void stopFixtureChecker();

    // True when node is part of the shown machine (found from the root, hidden children
    // included); nodes the build could not hang anywhere are not.
    bool IsInScene(SoNode* node) const;

private:
    void rememberName(const QString& name, SoNode* node);
    SoNode* findBelow(SoNode* start, const QString& name) const;
    void applyWords(const QString& code);
    void refreshMovedAxes();
    bool replaceEntry(const QString& key, const QVector<fcl::CollisionObjectf*>& objects);
    bool makeRepeatCopies(const QStringList& names, const QList<int>& counts,
                          const SbVec3f& offset);
};
