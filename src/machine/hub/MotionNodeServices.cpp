// The hub's services around its scene: installed tools, the command processor, the fixture
// check, the tool bar, the spindle panel and the node services of the node tree and the job.
#include "MotionNodeManager.h"

#include "Axes.h"
#include "AxisBase.h"
#include "CommandProcessor.h"
#include "HubTexts.h"
#include "JobTopItem.h"
#include "LanguageReader.h"
#include "LineStreamer.h"
#include "Prompts.h"
#include "SpindleNode.h"
#include "SpindleStatusWidget.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "UserFixture.h"
#include "UserFixtureBlock.h"
#include "UserModelNode.h"
#include "WorkCoordinateSystem.h"
#include "readConfig.h"

#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSwitch.h>

#include <QAction>
#include <QDebug>
#include <QFile>
#include <QFormLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QToolBar>

#include <typeinfo>

// ---- installed tools ---------------------------------------------------------------------------

void MotionNodeManager::UpdateToolList(QList<ToolData*> tools)
{
    // The list holds pointers to the caller's tools, not copies of them, so the tools must outlive
    // their place in ToolList.
    ToolList = tools;
    // Each spindle first gets its own emptied tool, so a spindle that the new list does not name
    // ends without the tool it had before.
    for (SpindleNode* spindle : qAsConst(d->spindles)) {
        spindle->Tool().Reset();
        spindle->recvNewTool(spindle->Tool());
    }
    // When several tools name one spindle the last stays on it: only that one is built (a shape
    // and a collision object each), so a list of many tools costs one pass. The calls keep the
    // list's order, so a spindle that follows another ends as it would with every call made.
    QVector<SpindleNode*> spindleOf(ToolList.size(), nullptr);
    // Index in ToolList of the last tool for each spindle. For tools on spindles 1, 2 and 1 it
    // holds 2 for spindle 1 and 1 for spindle 2, so the second loop skips index 0 and builds
    // indexes 1 and 2.
    QHash<SpindleNode*, int> lastTool;
    for (int i = 0; i < ToolList.size(); ++i) {
        const ToolData* tool = ToolList.at(i);
        if (!tool)
            continue;
        SpindleNode* spindle = FindSpindle(tool->SpindleNo);
        if (!spindle) {
            qDebug() << "主轴Id错误 " << __FILE__ << __LINE__;
            continue;
        }
        // A spindle with a tool changer takes its tools from the program's T words.
        if (spindle->ToolChangeEnabled())
            continue;
        spindleOf[i] = spindle;
        lastTool[spindle] = i;
    }
    // Entries passed over above (null, unknown spindle, tool changer) still have a null spindle
    // here, which also keeps a null tool from being dereferenced.
    for (int i = 0; i < ToolList.size(); ++i) {
        if (spindleOf[i] && lastTool.value(spindleOf[i]) == i)
            spindleOf[i]->recvNewTool(*ToolList.at(i));
    }
    // Done last, when the new tools are on their spindles: the collision entry of each chain that
    // carries a spindle is taken again from the chain's root axis. A root that is not an axis is
    // passed over.
    ConfigReader* config = ConfigReader::getInstance();
    for (const spindleStruct* record : config->GetSpindles()) {
        const QString root = config->GetChainRoot(record->parent);
        if (auto* axis = dynamic_cast<AxisBase*>(FindNode(root, QString())))
            replaceEntry(root, axis->GetCollisionObjects());
    }
}

bool MotionNodeManager::IsToolChanged(ToolData*)
{
    return true;
}

// Gathers the command keys of the axes and then of the spindles into one map, so both lists must
// be filled before the call. The keys are read once; a node added later is not picked up by
// itself.
void MotionNodeManager::InitialCommandProcessor()
{
    commandProcessor = new CommandProcessor;
    connect(commandProcessor, &CommandProcessor::updateCollisionObject, this,
            &MotionNodeManager::UpdateCollisionObject);
    for (AxisBase* axis : qAsConst(d->axes)) {
        const QMap<QString, SoNode*> keys = axis->GetCommandMap();
        for (auto it = keys.begin(); it != keys.end(); ++it)
            commandProcessor->commandMap.insert(it.key(), it.value());
    }
    for (SpindleNode* spindle : qAsConst(d->spindles)) {
        const QMap<QString, SoNode*> keys = spindle->GetCommandMap();
        for (auto it = keys.begin(); it != keys.end(); ++it)
            commandProcessor->commandMap.insert(it.key(), it.value());
        // The same test makes UpdateToolList leave these spindles out: their tools come through
        // the tool change commands registered here.
        if (spindle->ToolChangeEnabled())
            commandProcessor->addToolChangeCommandMap(spindle->GetToolChangeCommandMap());
    }
}

// ---- fixture check -----------------------------------------------------------------------------

void MotionNodeManager::InitialCheckerMenu()
{
    // The menu pointer also marks the whole checker as built. A second pass would make another
    // sender and receiver and connect them again.
    if (checkerMenu)
        return;
    streamer = new Sender;
    lineReceiver = new receiver;
    // Sender and receiver form a loop: send goes to the receiver and its feedback comes back to
    // the sender. Being direct connections, the slots run inside the emitting call, so an emit
    // returns only after the other side has handled it.
    connect(streamer, &Sender::send, lineReceiver, &receiver::receive, Qt::DirectConnection);
    connect(streamer, &Sender::finished, lineReceiver, &receiver::stopTimer,
            Qt::DirectConnection);
    connect(lineReceiver, &receiver::feedbackSignal, streamer, &Sender::FeedbackSignal,
            Qt::DirectConnection);
    // The receiver's interpolated values enter the hub through the same slot that takes the
    // player's lines, so both move the machine in the same way.
    connect(lineReceiver, &receiver::sendInterpolateValueSignal, this,
            &MotionNodeManager::reciveAdjustmentString, Qt::DirectConnection);

    checkerMenu = new QMenu(HubTexts::Text("CheckerMenu"), this);
    startAction = new QAction(QIcon(QStringLiteral(":/Icon/play.png")),
                              HubTexts::Text("StartAction"), checkerMenu);
    connect(startAction, &QAction::triggered, this, &MotionNodeManager::startFixtureChceker);
    stopAction = new QAction(QIcon(QStringLiteral(":/Icon/stop.png")),
                             HubTexts::Text("StopAction"), checkerMenu);
    connect(stopAction, &QAction::triggered, this, &MotionNodeManager::stopFixtureChecker);
    checkerMenu->addAction(startAction);
    checkerMenu->addSeparator();
    checkerMenu->addAction(stopAction);
}

// Reads the chosen program, hands it to the sender and starts the run. InitialCheckerMenu must
// have made the sender and the receiver before. A cancelled dialog, a failed read or a program
// without lines ends the call before anything is sent.
void MotionNodeManager::startFixtureChceker()
{
    Prompts::FileRequest request;
    request.parent = this;
    request.caption = HubTexts::Text("CheckFixtureTransform");
    request.directory = QStringLiteral(".");
    const QString path = Prompts::Handler().GetOpenFileName(request);
    if (path.isEmpty())
        return;
    QByteArray content;
    const BoundedFile::Status read = BoundedFile::Read(path, BoundedFile::Kind::Program, &content);
    if (read == BoundedFile::Status::TooLarge) {
        Prompts::Warning(nullptr, HubTexts::Text("Title"),
                         VESK::FileTooLargeText(path, BoundedFile::Kind::Program));
        return;
    }
    if (read != BoundedFile::Status::Read) {
        Prompts::Warning(nullptr, HubTexts::Text("Title"), HubTexts::Text("OpenFailedErrorMsg"));
        return;
    }
    // Carriage returns go, as a file opened as text loses them.
    const QString text = QString::fromUtf8(content.replace("\r", ""));
    streamer->Receive(text);
    if (streamer->lines.isEmpty())
        return;
    // The receiver needs its starting coordinates, taken from the first line and the kinematic
    // chain, before the first signal arrives, so this stands ahead of sendSignal. Both values are
    // read from the sender after Receive has had the text.
    lineReceiver->setInitCoordinate(streamer->lines.first(), streamer->kinematicChain);
    streamer->sendSignal();
}

void MotionNodeManager::stopFixtureChecker()
{
    streamer->Stop();
}

// ---- tool bar and spindle panel ----------------------------------------------------------------

void MotionNodeManager::InitialToolBar()
{
    toolBar = new QToolBar(HubTexts::Text("Title"), this);
    // Qt saves and restores a main window's tool bars by object name, so the bar needs one that
    // stays the same between runs.
    toolBar->setObjectName(objectName());
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    collisionAction = new QAction(QIcon(QStringLiteral(":/Icon/collision.png")),
                                  HubTexts::Text("CollisionSwitcher"), toolBar);
    collisionAction->setObjectName(QStringLiteral("CollisionSwitcher"));
    collisionAction->setCheckable(true);
    collisionAction->setChecked(true);
    // The triggered signal comes from the user's click and not from setChecked, so setting the
    // initial tick does not call SetCollisionEnabled.
    connect(collisionAction, &QAction::triggered, this, &MotionNodeManager::SetCollisionEnabled);

    visibleAxisAction = new QAction(QIcon(QStringLiteral(":/Icon/visible.png")),
                                    HubTexts::Text("VisiableAxis"), toolBar);
    visibleAxisAction->setObjectName(QStringLiteral("VisiableAxis"));
    visibleAxisAction->setCheckable(true);
    visibleAxisAction->setChecked(false);
    // Ticked means hidden, the reverse of the action's name: the bar starts unticked with the axes
    // shown. Axes with id 5 keep their visibility either way.
    connect(visibleAxisAction, &QAction::triggered, this, [this](bool hidden) {
        for (AxisBase* axis : qAsConst(d->axes))
            if (axis->id != 5)
                axis->SetModelVisible(!hidden);
    });

    toolBar->addAction(collisionAction);
    toolBar->addAction(visibleAxisAction);
}

void MotionNodeManager::InitialSpindlePanel()
{
    spindlePanel = new QWidget(this, Qt::SubWindow);
    auto* form = new QFormLayout(spindlePanel);
    for (SpindleNode* spindle : qAsConst(d->spindles)) {
        auto* row = new QWidget(spindlePanel);
        auto* layout = new QHBoxLayout(row);
        SpindleStatusWidget* status = spindle->StatusWidget();
        // Coaxial spindles share the row of the first of them.
        if (!status || status->parentWidget()) {
            // A status widget that already has a parent was placed in its partner's row. For a
            // coaxial pair, the first spindle's turn puts both widgets in one row, and the second
            // spindle's turn ends here with its empty row deleted.
            delete row;
            continue;
        }
        // The layout belongs to the row, so adding the widget makes the row its parent at once;
        // the parent test above relies on that.
        layout->addWidget(status);
        if (spindle->coaxialPartner && spindle->coaxialPartner->StatusWidget() &&
            !spindle->coaxialPartner->StatusWidget()->parentWidget())
            layout->addWidget(spindle->coaxialPartner->StatusWidget());
        form->addRow(row);
    }
}

// ---- node services -----------------------------------------------------------------------------

void MotionNodeManager::HighlightNode(const QStringList& path, bool on)
{
    // A path that finds nothing gives a null node; each cast then yields null and the call does
    // nothing.
    SoNode* node = FindNodeByPath(path);
    if (auto* axis = dynamic_cast<AxisBase*>(node)) {
        axis->SetSelected(on);
    } else if (auto* model = dynamic_cast<UserModelNode*>(node)) {
        if (model->modelSwitch && model->modelSwitch->whichChild.getValue() != SO_SWITCH_NONE)
            model->material->diffuseColor.setValue(on ? model->selectedColor : model->color);
    } else if (auto* fixture = dynamic_cast<UserFixture*>(node)) {
        // A fixture is highlighted through its blocks, each of which can also be highlighted alone
        // by its own path.
        for (UserFixtureBlock* block : qAsConst(fixture->blocks))
            block->setSelected(on);
    } else if (auto* block = dynamic_cast<UserFixtureBlock*>(node)) {
        block->setSelected(on);
    }
}

// An empty name regenerates every top item. A given name regenerates only the first item that uses
// that coordinate system, and the search ends there.
void MotionNodeManager::RefreshCodeItems(const QString& workCoordinateSystemName)
{
    // The items regenerate while the list may change under them (an item can add a top item).
    const QVector<JobTopItem*> items = topItems;
    for (JobTopItem* item : items) {
        if (workCoordinateSystemName.isEmpty()) {
            item->RegenerateAllItems();
        } else if (item->GetWorkCoordinateSystemName() == workCoordinateSystemName) {
            item->RegenerateAllItems();
            return;
        }
    }
}

QList<QTreeWidgetItem*> MotionNodeManager::GetTopLevelTreeItems()
{
    // The order of adding is the order of the result: chain roots, then work coordinate systems
    // without a parent, then loose parts. The helper drops null items and repeats, so an axis that
    // begins two chains is listed once.
    QList<QTreeWidgetItem*> items;
    auto add = [&items](QTreeWidgetItem* item) {
        if (item && !items.contains(item))
            items.append(item);
    };
    const machineParametersStruct* parameters =
        ConfigReader::getInstance()->GetMachineParameters();
    const QStringList chains = parameters ? parameters->kinematicChain : QStringList();
    for (const QString& chain : chains) {
        // One entry can hold several chains: "X->Y;Z->A" gives "X->Y" and "Z->A", whose first
        // names are X and Z.
        for (const QString& part : chain.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = part.trimmed();
            if (trimmed.isEmpty())
                continue;
            // The chain's first name; a first letter naming an axis (X of X1) as before.
            AxisBase* axis = FindAxis(trimmed.section(QStringLiteral("->"), 0, 0));
            // Tried only when the full name finds no axis: "X1->Y" looks for X1 first and then for
            // X.
            if (!axis)
                axis = FindAxis(trimmed.left(1));
            if (axis)
                add(axis->GetTreeWidgetItem());
        }
    }
    for (WorkCoordinateSystem* system : qAsConst(d->workCoordinateSystems))
        if (system->parentName.isEmpty())
            add(system->getTreeWidgetItem());
    // Parts that hang on an axis are listed under it; parts the build could not hang anywhere
    // are no part of the machine.
    const QMap<QString, bool>& enabled = ConfigReader::getInstance()->GetCollisionObjectList();
    for (AxisBase* axis : qAsConst(d->axes)) {
        if (!dynamic_cast<NonNumericalAxis*>(axis) || axis->parentNode)
            continue;
        // A part missing from the configured list counts as disabled, and an enabled one must also
        // really be in the scene.
        if (enabled.value(axis->name, false) && IsInScene(axis))
            add(axis->GetTreeWidgetItem());
    }
    return items;
}

void MotionNodeManager::AddTopItem(JobTopItem* item)
{
    // Null and repeated items are refused, so RefreshCodeItems can call each entry without a test
    // and regenerates it once.
    if (item && !topItems.contains(item))
        topItems.append(item);
}

void MotionNodeManager::RemoveTopItem(JobTopItem* item)
{
    // Takes the pointer out without deleting the item. An item must leave the list before it is
    // destroyed, or RefreshCodeItems would call through a dead pointer.
    topItems.removeAll(item);
}
