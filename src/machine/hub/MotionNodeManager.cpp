// Construction of the machine scene hub: the chain build and the node lookups.
#include "MotionNodeManager.h"

#include "Axes.h"
#include "AxisBase.h"
#include "CoinInit.h"
#include "CommandProcessor.h"
#include "HubTexts.h"
#include "LineStreamer.h"
#include "MachineRecords.h"
#include "SpindleNode.h"
#include "ToolsManager.h"
#include "UserFixture.h"
#include "WorkCoordinateSystem.h"
#include "readConfig.h"

#include <Inventor/SoPath.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QRegExp>

#include <typeinfo>

namespace {

// The constructor fills this in, not getInstance, so a hub built directly becomes the process-wide
// one as well. A second hub built while the first lives leaves it untouched.
MotionNodeManager* g_instance = nullptr;

void logBuildStep(const char* key)
{
    qInfo() << HubTexts::Text(QStringLiteral("InitialChainInfo"), QString::fromLatin1(key));
}

void logBuildTime(const QString& name, const QElapsedTimer& clock)
{
    // Integer division drops the fraction: 2,700,000 ns prints as 2 ms, and a build shorter than
    // one millisecond prints as 0.
    qInfo() << "\t\tName:" << name << "Time:" << clock.nsecsElapsed() / 1000000 << " ms";
}

QStringList machineChains()
{
    const machineParametersStruct* parameters =
        ConfigReader::getInstance()->GetMachineParameters();
    // Without machine parameters the list is empty, so the loops over the chains do nothing and
    // need no null check of their own.
    return parameters ? parameters->kinematicChain : QStringList();
}

// The first node named name below start (start included), in the order a rendering traversal
// meets them.
SoNode* searchByName(SoNode* start, const QString& name)
{
    SoSearchAction search;
    search.setName(SbName(name.toUtf8().constData()));
    search.setInterest(SoSearchAction::FIRST);
    // Children that a switch hides are skipped, so a node in a hidden branch is not found here
    // even though it belongs to the graph.
    search.setSearchingAll(FALSE);
    search.apply(start);
    SoPath* path = search.getPath();
    // The path belongs to the action and goes with it at the return. The node itself is handed out
    // without a reference and lives only as long as something in the scene or a list holds it.
    return path ? path->getTail() : nullptr;
}

// Whether node is start or lies below it; with all, hidden switch children count too.
bool holds(SoNode* start, SoNode* node, bool all)
{
    if (start == node)
        return true;
    SoSearchAction search;
    search.setNode(node);
    search.setInterest(SoSearchAction::FIRST);
    search.setSearchingAll(all ? TRUE : FALSE);
    search.apply(start);
    return search.getPath() != nullptr;
}

} // namespace

MotionNodeManager::MotionNodeManager() : QWidget(nullptr), d(std::make_shared<pimpl>())
{
    SharedMethods::InitCoinDatabase();
    setObjectName(QStringLiteral("machineNode"));
    // Set before the build starts, so that a getInstance call made during it gets this hub, still
    // half built, instead of constructing another one.
    if (!g_instance)
        g_instance = this;
    // The nodes report their moves and new children to the hub while they are built.
    SceneHubServices::Install(this);
    UserFixture::InstallFixtureMaker();

    InitializeChain();
    ResetMachine(false, true);
    InitialCheckerMenu();
    // ResetMachine ran after InitialCollisionGroups had filled the entries, so every entry is read
    // again here. This refreshes existing keys only and adds none.
    UpdateCollisionObject(QStringList());
    InitialCommandProcessor();
    InitialToolBar();
    InitialRepeatNode();
    VESK::ToolsManager::getInstance()->RegisterObserver(this, typeid(MotionNodeManager*).name());
}

MotionNodeManager::~MotionNodeManager()
{
    // The constructor installs each new hub as the services, but only the first as g_instance. The
    // two can therefore point to different hubs, and each is cleared only if it still means this
    // one.
    if (SceneHubServices::Instance() == this)
        SceneHubServices::Install(nullptr);
    if (g_instance == this)
        g_instance = nullptr;
    // These go while the scene still stands. All three pointers start as null, and deleting null
    // does nothing.
    delete commandProcessor;
    delete streamer;
    delete lineReceiver;
    // The lists hold one reference each (nodes that never joined the scene live on them); the
    // root holds the scene.
    for (AxisBase* axis : qAsConst(d->axes))
        axis->unref();
    for (SpindleNode* spindle : qAsConst(d->spindles))
        spindle->unref();
    for (WorkCoordinateSystem* system : qAsConst(d->workCoordinateSystems))
        system->unref();
    // An axis hung once has a count of 2, one from its list and one from its parent: the loop
    // above takes it to 1 and the fall of the scene to 0. An axis that was never hung went from 1
    // to 0 in the loop.
    if (d->root)
        d->root->unref();
}

MotionNodeManager* MotionNodeManager::getInstance()
{
    // The result of new can be dropped because the constructor stores itself in g_instance before
    // it builds anything.
    if (!g_instance)
        new MotionNodeManager;
    return g_instance;
}

MotionNodeManager* MotionNodeManager::existingInstance()
{
    return g_instance;
}

void MotionNodeManager::ResetForTesting()
{
    // Deleting null is harmless, so this may be called when no hub exists. The next getInstance
    // call builds a new machine from the configuration as it is then.
    delete g_instance;
    g_instance = nullptr;
}

// ---- chain build -------------------------------------------------------------------------------

void MotionNodeManager::InitializeChain()
{
    // All axes and spindles are made before any of them is hung, because the hanging steps look
    // them up by name. The collision groups come last: they read the bodies of the hung axes and
    // ask whether a part is in the scene.
    ConfigReader* config = ConfigReader::getInstance();
    const machineParametersStruct* parameters = config->GetMachineParameters();

    d->root = new SoSeparator;
    d->root->ref();
    d->root->setName(SbName(parameters ? parameters->type.toUtf8().constData() : ""));

    // Numerical axes enter the list before the other machine parts. FindAxis returns the first
    // match, so a numerical axis wins over a part of the same name.
    for (numericalAxisStruct* record : config->GetNumericalAxes())
        BuildNumericalAxis(record);
    logBuildStep("S1");
    for (nonNumericalAxisStruct* record : config->GetNonNumericalAxes())
        BuildNonNumericalAxis(record);
    logBuildStep("S2");

    for (const spindleStruct* record : config->GetSpindles()) {
        auto* spindle = new SpindleNode;
        spindle->ref();
        spindle->Setup(record);
        d->spindles.append(spindle);
        rememberName(spindle->Name(), spindle);
    }
    // A second pass is needed because a spindle may name a partner that stands later in the list.
    // The link goes one way: when A names B, only A gets a partner, and B gets one by its own
    // record.
    for (SpindleNode* spindle : qAsConst(d->spindles)) {
        for (SpindleNode* other : qAsConst(d->spindles)) {
            if (other->Name() == spindle->d->coaxial) {
                spindle->coaxialPartner = other;
                break;
            }
        }
    }
    InitialSpindlePanel();
    logBuildStep("S3");

    InitialNumericalAxisOnChain();
    logBuildStep("S4");
    InitialSpindleOnChain();
    logBuildStep("S5");
    InitialNonNumericalAxisOnChain();
    logBuildStep("S6");
    InitialCoordinateSystems();
    logBuildStep("S7");
    InitialFixtures();
    logBuildStep("S8");
    InitialCollisionGroups();
    logBuildStep("S9");
}

namespace {

// What the machine starts without is shown to the user once the window is up.
void tellAtStart(const QString& text)
{
    ConfigReader::getInstance()->AddWarning(text);
}

// An axis whose description names a model that gave no triangles: it is neither drawn nor
// checked for collisions.
void checkModelRead(const AxisBase* axis, const QString& describedPath)
{
    // A description without a path means an axis meant to have no model, so there is nothing to
    // report.
    if (describedPath.trimmed().isEmpty())
        return;
    // A null shape, another kind of shape, or a face set whose points are not in a vertex property
    // all end with mesh null and count as unreadable, just like a mesh with no vertices.
    const auto* faces = dynamic_cast<const SoIndexedFaceSet*>(axis->shape);
    const auto* mesh =
        faces ? dynamic_cast<const SoVertexProperty*>(faces->vertexProperty.getValue()) : nullptr;
    if (mesh && mesh->vertex.getNum() > 0)
        return;
    tellAtStart(HubTexts::Text(QStringLiteral("ModelUnreadableMsg")).arg(axis->name) +
                QStringLiteral("\tFile:") + describedPath);
}

} // namespace

void MotionNodeManager::BuildNumericalAxis(numericalAxisStruct* record)
{
    QElapsedTimer clock;
    clock.start();
    auto* axis = new numericalAxis;
    // Referenced before it is filled: Coin deletes a node whose count returns to zero, so a
    // passing ref and unref on an unreferenced axis would destroy it.
    axis->ref();
    axis->set(*record);
    checkModelRead(axis, record->modelPath);
    logBuildTime(axis->name, clock);
    d->axes.append(axis);
    rememberName(axis->name, axis);
}

void MotionNodeManager::BuildNonNumericalAxis(nonNumericalAxisStruct* record)
{
    QElapsedTimer clock;
    clock.start();
    NonNumericalAxis* axis = NonNumericalAxis::Create(*record);
    // The part is reported and skipped, and the rest of the machine is still built.
    if (!axis) {
        tellAtStart(HubTexts::Text(QStringLiteral("PartLeftOutMsg")).arg(record->name));
        return;
    }
    checkModelRead(axis, record->modelPath);
    axis->ref();
    logBuildTime(axis->name, clock);
    // FindAxis refuses the empty name, so no description could refer to such a part. The unref
    // gives back the only reference taken here, and the part never reaches the list.
    if (axis->name.isEmpty()) {
        axis->unref();
        return;
    }
    d->axes.append(axis);
    rememberName(axis->name, axis);
}

void MotionNodeManager::InitialNumericalAxisOnChain()
{
    // For "X->Y->Z;B" the first segment hangs X under the root, Y under X and Z under Y, and the
    // second hangs B under the root. FindAxis is used because it reads the list, so it finds axes
    // that are not in the scene yet.
    for (const QString& chain : machineChains()) {
        const QStringList segments = chain.trimmed().split(QLatin1Char(';'), Qt::KeepEmptyParts);
        for (const QString& segment : segments) {
            // Blanks are part of the names: a segment is split exactly as written.
            const QStringList names = segment.split(QStringLiteral("->"), Qt::KeepEmptyParts);
            // A segment without an arrow is a lone axis. The empty segment after a closing
            // semicolon also lands here as one empty name, which FindAxis answers with null, so
            // nothing is hung.
            if (names.size() == 1) {
                if (AxisBase* axis = FindAxis(names.first()))
                    d->root->addChild(axis);
                continue;
            }
            // This only reports. In "X->->Z" both links touch the empty name and are skipped
            // below, so X hangs under the root and this segment does not hang Z.
            if (names.contains(QString()))
                qDebug() << HubTexts::Text("ChainFormatErrorMsg") << segment;
            for (int i = 0; i + 1 < names.size(); ++i) {
                AxisBase* parent = FindAxis(names.at(i));
                AxisBase* child = FindAxis(names.at(i + 1));
                if (i == 0 && parent)
                    d->root->addChild(parent);
                // Only this link is lost. In "X->Q->Z->W" with Q unknown, W still goes under Z,
                // but both stay outside the scene unless another segment hangs Z.
                if (!parent || !child)
                    continue;
                // The reader refuses such a description; a machine built anyway stays a tree.
                if (!parent->CanAdopt(child)) {
                    qWarning() << "The kinematic chain" << chain << "loops at" << parent->name
                               << "->" << child->name << "; that link is left out";
                    continue;
                }
                parent->addChild(child);
            }
        }
    }
}

void MotionNodeManager::InitialSpindleOnChain()
{
    const QRegExp separator(QStringLiteral("->|;"), Qt::CaseSensitive, QRegExp::RegExp);
    for (SpindleNode* spindle : qAsConst(d->spindles)) {
        // "X->Y" becomes the path X, Y, with Y searched anywhere below X. The search starts at the
        // root, so the numerical axes must be hung by now. An empty parent gives an empty path,
        // which finds nothing.
        const QStringList path = spindle->d->parent.split(separator, Qt::SkipEmptyParts);
        if (auto* axis = dynamic_cast<AxisBase*>(FindNodeByPath(path))) {
            axis->addChild(spindle);
        } else {
            // The spindle is still shown, but with no axis above it no axis move carries it.
            d->root->addChild(spindle);
            qDebug() << HubTexts::Text("SpindleWithoutParentErrorMsg") << spindle->Name();
            tellAtStart(HubTexts::Text(QStringLiteral("SpindleWithoutParentErrorMsg")) +
                        QLatin1Char(' ') + spindle->Name());
        }
    }
}

void MotionNodeManager::InitialNonNumericalAxisOnChain()
{
    for (AxisBase* axis : qAsConst(d->axes)) {
        auto* part = dynamic_cast<NonNumericalAxis*>(axis);
        if (!part)
            continue;
        // The list is complete at this point, so a parent may be a part that comes later in it. A
        // part under a parent that is itself not hung stays outside the scene with it.
        if (part->parentName.isEmpty())
            d->root->addChild(part);
        else if (AxisBase* parent = FindAxis(part->parentName))
            parent->addChild(part);
        else {
            qWarning() << "The machine part" << part->name << "names the parent" << part->parentName
                       << ", which is no axis: the part is left out";
            tellAtStart(HubTexts::Text(QStringLiteral("PartParentUnknownMsg"))
                            .arg(part->name, part->parentName));
        }
    }
}

void MotionNodeManager::InitialCoordinateSystems()
{
    for (const workCoordinateSystemStruct* record :
         ConfigReader::getInstance()->GetUserCoordinateSystems()) {
        auto* system = new WorkCoordinateSystem;
        system->ref();
        system->SetName(record->name);
        system->parentName = record->parent;
        system->nickName = record->nickName;
        system->kinematicChain = record->kinematicChain;
        system->initialization = record->GetInitialization();
        rememberName(system->name, system);
        if (AxisBase* axis = FindAxis(record->parent)) {
            axis->addChild(system);
        } else {
            // With no axis to hang from, the configured offset becomes a translation in the
            // scene's own coordinates: (100, 0, 50) puts the origin of the system there.
            // setTranslate writes the whole matrix, so it needs no earlier initialisation.
            SbMatrix offset;
            offset.setTranslate(system->initialization);
            system->matrixTransform->matrix = offset;
            d->root->addChild(system);
        }
        d->workCoordinateSystems.append(system);
    }
}

void MotionNodeManager::InitialFixtures()
{
    for (const UserFixtureList& entry : ConfigReader::getInstance()->GetUserFixtureList()) {
        entry.print();
        // An empty path would ask for a fixture file in the middle of building the machine, at
        // every start: such a row mounts nothing.
        if (entry.Path.isEmpty()) {
            qInfo().noquote() << QStringLiteral("The fixture row of \"%1\" names no fixture file: "
                                                "nothing is mounted")
                                     .arg(entry.Name);
            continue;
        }
        AxisBase* axis = FindAxis(entry.Name);
        // A row that names an unknown axis is passed over without a message.
        if (!axis)
            continue;
        // Copies start at the axis and are spaced evenly: Number 3 with Distance 50 mounts at 0,
        // 50 and 100. A Number of zero or less mounts nothing.
        for (int i = 0; i < entry.Number; ++i)
            axis->addFixture(entry.Path, float(i) * entry.Distance);
    }
}

void MotionNodeManager::InitialCollisionGroups()
{
    d->collisionMap.clear();
    // The pair list was made from the old entries, so the next CheckCollision must build it again
    // before walking it.
    d->pairsStale = true;

    QStringList roots;
    for (const QString& chain : machineChains()) {
        for (const QString& part : chain.trimmed().split(QLatin1Char(';'), Qt::KeepEmptyParts)) {
            const QString segment = part.trimmed();
            if (segment.isEmpty())
                continue;
            const QString root = segment.split(QStringLiteral("->"), Qt::KeepEmptyParts).first();
            // Branches of one chain share an entry: "X->Y;X->Z" gives the single root X.
            if (!roots.contains(root))
                roots.append(root);
        }
    }
    // FindNode searches the scene, so a root name that is unknown, not hung or not an axis gets no
    // entry.
    for (const QString& root : qAsConst(roots))
        if (auto* axis = dynamic_cast<AxisBase*>(FindNode(root)))
            d->collisionMap.insert(root, axis->GetCollisionObjects());

    // The bodies already reached through a chain. A part whose own body is among them gets no
    // second entry, which would list the same body under two keys.
    QSet<fcl::CollisionObjectf*> covered;
    for (const QVector<fcl::CollisionObjectf*>& objects : qAsConst(d->collisionMap))
        for (fcl::CollisionObjectf* object : objects)
            covered.insert(object);

    // Machine parts by the names the description gives them; a part the build could not hang
    // anywhere has no place in the machine and must not collide from there.
    const QMap<QString, bool>& enabled = ConfigReader::getInstance()->GetCollisionObjectList();
    if (!enabled.isEmpty()) {
        for (AxisBase* axis : qAsConst(d->axes)) {
            if (!dynamic_cast<NonNumericalAxis*>(axis))
                continue;
            if (axis->collisionObject && covered.contains(axis->collisionObject.get()))
                continue;
            // A part missing from the configured list counts as switched off. If that list is
            // empty, the loop is not entered at all and no part gets an entry of its own.
            if (enabled.value(axis->name, false) && IsInScene(axis))
                d->collisionMap.insert(axis->name, axis->GetCollisionObjects());
        }
    }

    // Collected as a set first, so two spindles on one axis cause one root look-up. CheckCollision
    // hands the resulting roots to the pair list together with the entries.
    d->spindleParents.clear();
    for (const spindleStruct* record : ConfigReader::getInstance()->GetSpindles())
        d->spindleParents.insert(record->parent);
    for (const QString& parent : qAsConst(d->spindleParents))
        d->toolSideRoots.insert(ConfigReader::getInstance()->GetChainRoot(parent));

    // The entry is made even if the system holds no work piece yet: UpdateCollisionObject ignores
    // keys it does not find, so a work piece added later could not get in without it.
    for (WorkCoordinateSystem* system : qAsConst(d->workCoordinateSystems))
        if (!system->parentAxis && IsInScene(system))
            d->collisionMap.insert(system->name, system->getWorkPieceCollisionObjects());
}

// ---- lookups -----------------------------------------------------------------------------------

void MotionNodeManager::rememberName(const QString& name, SoNode* node)
{
    // Names are remembered in build order: axes, machine parts, spindles, coordinate systems. An
    // axis therefore hides a spindle of the same name from FindNode, while FindSpindle still finds
    // that spindle by its id.
    if (!name.isEmpty() && !d->nodesByName.contains(name))
        d->nodesByName.insert(name, node);
}

SoNode* MotionNodeManager::findBelow(SoNode* start, const QString& name) const
{
    // A remembered node counts only if it is start itself or visible below it. Otherwise the scene
    // names decide, and they may yield a different node of the same name.
    SoNode* named = d->nodesByName.value(name, nullptr);
    if (named && holds(start, named, false))
        return named;
    // Fixtures, their blocks, user coordinate systems and work pieces carry names of the
    // program's own making, which Coin keeps as they are.
    return searchByName(start, name);
}

SoNode* MotionNodeManager::FindNode(const QString& name, const QString& under) const
{
    // Nothing is named by the empty text (unnamed nodes are not "named" so).
    if (name.isEmpty() || !d->root)
        return nullptr;
    SoNode* start = d->root;
    if (!under.isEmpty()) {
        // The recursion is one level deep, since this call passes an empty under. An unknown or
        // hidden start node makes the whole look-up fail instead of widening it to the full scene.
        start = FindNode(under, QString());
        if (!start)
            return nullptr;
    }
    return findBelow(start, name);
}

SoNode* MotionNodeManager::FindNodeByPath(const QStringList& path) const
{
    if (path.isEmpty())
        return nullptr;
    SoNode* node = FindNode(path.first(), QString());
    // The loop stops at the first name that is not found, and an empty name ends it with null.
    // Levels may be left out, because each search covers the whole subgraph and not just the
    // direct children.
    for (int i = 1; node && i < path.size(); ++i)
        node = path.at(i).isEmpty() ? nullptr : findBelow(node, path.at(i));
    return node;
}

bool MotionNodeManager::IsInScene(SoNode* node) const
{
    // Looks into hidden switch children too, so a node can be in the scene although FindNode
    // returns null for its name.
    return node && d->root && holds(d->root, node, true);
}

AxisBase* MotionNodeManager::FindAxis(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    // Reads the list and not the scene, so hidden axes and axes not yet hung are found as well.
    // The comparison is exact, including case and blanks.
    for (AxisBase* axis : qAsConst(d->axes))
        if (axis->name == name)
            return axis;
    return nullptr;
}

SpindleNode* MotionNodeManager::FindSpindle(int id) const
{
    for (SpindleNode* spindle : qAsConst(d->spindles))
        if (spindle->Id() == id)
            return spindle;
    return nullptr;
}

WorkCoordinateSystem* MotionNodeManager::FindWorkCoordinateSystem(const QString& name) const
{
    // By the description's name; project files name a system by its scene name, which is the
    // same unless Coin had to rewrite it.
    for (WorkCoordinateSystem* system : qAsConst(d->workCoordinateSystems))
        if (system->name == name)
            return system;
    for (WorkCoordinateSystem* system : qAsConst(d->workCoordinateSystems))
        if (QString::fromUtf8(system->getName().getString()) == name)
            return system;
    return nullptr;
}

SoNode* MotionNodeManager::FindCoordinateSystemNode(const QString& name)
{
    return FindWorkCoordinateSystem(name);
}

QMap<int, SbVec3f> MotionNodeManager::GetUserCoordinateOffsets(const QString& name) const
{
    WorkCoordinateSystem* system = FindWorkCoordinateSystem(name);
    // An unknown system gives an empty map, so a caller cannot tell it from a system that has no
    // offsets.
    return system ? system->getUcsTranslations() : QMap<int, SbVec3f>();
}
