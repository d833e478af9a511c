/*
 * Turns the configuration record of one spindle into a named piece of scene graph, a status row
 * and command patterns, then keeps them in step with program lines and tool changes. Setup or
 * Clone must run first, since buildScene makes the nodes that the later calls change;
 * setParentNode then gives the initial transform its real value. GetCommandMap compiles the
 * patterns HandleCommand tests, so before that call, except in a clone of a prepared spindle, no
 * line matches. A new tool enters through recvNewTool, which swaps shape and collision object,
 * refreshes the displays, passes the tool to the followers and finally tells the scene hub.
 */
#include "SpindleNode.h"

#include "AxisBase.h"
#include "CoinInit.h"
#include "SceneLinks.h"
#include "LanguageReader.h"
#include "MachineRecords.h"
#include "ProgramFolder.h"
#include "SharedMethods.h"
#include "SpindleStatusWidget.h"

#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMatrixTransform.h>

#include <QDebug>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QTreeWidgetItem>

namespace {

QString spindleText(const char* key)
{
    return VESK::Tr(QStringLiteral("SpindleNode"), QString::fromLatin1(key));
}

// Six significant digits without trailing zeros: 12.5 gives "12.5", but 1234567 gives
// "1.23457e+06".
QString general(double v)
{
    return QString::number(v, 'g', 6);
}

// Skips empty parts, so repeated blanks do no harm: "0  0 -1" still yields three parts.
QStringList numberParts(const QString& text)
{
    return text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The first M code of a command text ("M3" of "M3 S#"), or empty.
QString firstMCode(const QString& text)
{
    static const QRegularExpression mCode(QStringLiteral("M\\d+"));
    return mCode.match(text).captured(0);
}

} // namespace

SpindleNode::SpindleNode() : d(std::make_shared<SpindleNodePrivate>())
{
    SharedMethods::InitCoinDatabase();
}

SpindleNode::~SpindleNode()
{
    // A row the spindle panel took is the panel's; one it never took is ours.
    if (statusWidget && !statusWidget->parent())
        delete statusWidget.data();
    NodeTreeItem::Release(treeItem);
}

void SpindleNode::Setup(const spindleStruct* record)
{
    d->name = record->name;
    // "T12" becomes 12; a name that leaves anything but a number once its T letters are gone gives
    // 0.
    d->id = record->name.trimmed().remove(QLatin1Char('T')).toInt();

    const QStringList initial = record->initialization.trimmed().split(QLatin1Char(' '));
    if (initial.size() != 4)
        qDebug() << "SpindleNode::Setup" << "\tname:" << d->name;
    // The first three numbers are stored negated and the angle as it is: "10 0 5 90" is kept as
    // -10, 0, -5 and 90 degrees. Missing or unreadable numbers count as 0, and those after the
    // fourth are ignored.
    for (int i = 0; i < 4; ++i) {
        const float number = i < initial.size() ? initial.at(i).toFloat() : 0.0f;
        d->initialOffset[i] = i < 3 ? -number : number;
    }

    d->startString = record->startString;
    d->stopString = record->stopString;
    d->checkString = record->checkString;
    d->toolChangeString = record->toolChangeString;
    d->range = record->range.toInt();
    // A changer needs at least two places: "2" enables tool changes, while "1", an empty text or a
    // text that is no number does not.
    d->toolChangeEnabled = d->range > 1;
    d->coaxial = record->coaxial;
    d->parent = record->parent;

    const QStringList colour = numberParts(record->color);
    for (int i = 0; i < 3; ++i)
        d->color[i] = i < colour.size() ? colour.at(i).toFloat() : 0.0f;

    const QStringList direction = numberParts(record->direction);
    // Without exactly three parts the direction keeps the value it had, which is (0, 0, -1) on a
    // new node.
    if (direction.size() == 3)
        d->direction.setValue(direction[0].toFloat(), direction[1].toFloat(),
                              direction[2].toFloat());
    else
        qDebug() << spindleText("DirectionFormatErrorMsg") << d->name;

    buildScene();
}

void SpindleNode::buildScene()
{
    // The name goes in as UTF-8, the same encoding FindFirstNamed searches with, so both sides
    // must change together.
    setName(SbName(d->name.toUtf8().constData()));
    d->material = new SoMaterial;
    d->material->diffuseColor.setValue(d->color);
    d->initialTransform = new SoMatrixTransform;
    d->initialTransform->matrix = SbMatrix::identity();
    // Coin applies material and transform only to the siblings after them, so both must stand
    // before the tool shape. A later tool's shape is appended at the end and thus stays under
    // them. The private data keeps plain pointers; it is their place as children that keeps these
    // nodes alive.
    addChild(d->material);
    addChild(d->initialTransform);

    d->tool.Reset();
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    CreateRevolvedMesh(d->tool.ContourPoints, vertices, indices);
    d->toolShape = SharedMethods::CreateIndexedFaceSet(vertices, indices, getName());
    addChild(d->toolShape);
    d->toolCollisionObject.reset();

    // Made without a Qt parent, which is how the destructor recognises a row that it still has to
    // delete.
    statusWidget = new SpindleStatusWidget;
    statusWidget->nameEdit->setText(d->name);
    statusWidget->idEdit->setText(QString::number(d->id));
}

// Sets the initial transform from the stored offset and the axis direction. A second call changes
// nothing, so the first axis stays.
int SpindleNode::setParentNode(AxisBase* axis)
{
    if (parentAxis) {
        qInfo() << "SpindleNode::setParentNode()已有父节点" << __FILE__ << __LINE__;
        return -1;
    }
    parentAxis = axis;
    SbMatrix translation;
    translation.setTranslate(
        SbVec3f(d->initialOffset[0], d->initialOffset[1], d->initialOffset[2]));
    // Coin multiplies row vectors, so translation times rotation shifts a point first and then
    // turns the shifted point about the axis direction. With a stored offset of (-10, 0, 0) and 90
    // degrees about Z, the tool's origin goes to (-10, 0, 0) and from there to (0, -10, 0). The
    // reverse order would leave it at (-10, 0, 0).
    SbMatrix rotation;
    rotation.setRotate(SbRotation(axis->direction, d->initialOffset[3] * 3.1415927f / 180));
    translation.multRight(rotation);
    d->initialTransform->matrix = translation;
    return 0;
}

QMap<QString, SoNode*> SpindleNode::GetCommandMap()
{
    QMap<QString, SoNode*> keys;
    const QString start = firstMCode(d->startString);
    if (!start.isEmpty())
        keys.insert(start, this);
    if (!d->stopString.isEmpty())
        keys.insert(d->stopString, this);
    if (!d->checkString.isEmpty())
        keys.insert(d->checkString, this);

    // An empty text would be a pattern that matches every line: it stays no pattern at all.
    QString start_ = d->startString;
    // Brackets are made literal before # is expanded; the other way round, the number group's own
    // parentheses would be escaped too. It also keeps parentheses of the command text from
    // becoming groups, so the first # is always capture 1.
    for (const QChar c : {QLatin1Char('['), QLatin1Char(']'), QLatin1Char('{'), QLatin1Char('}'),
                          QLatin1Char('('), QLatin1Char(')')})
        start_.replace(c, QStringLiteral("\\") + c);
    // "M3 S#" becomes a pattern that captures 1200 from the line "M3 S1200".
    start_.replace(QLatin1Char('#'), QStringLiteral("(-?\\d*\\.?\\d+)"));
    startPattern = QRegularExpression(d->startString.isEmpty() ? QString() : start_);
    stopPattern = QRegularExpression(d->stopString);
    checkPattern = QRegularExpression(d->checkString);
    return keys;
}

QMap<QString, SoNode*> SpindleNode::GetToolChangeCommandMap()
{
    QMap<QString, SoNode*> keys;
    if (d->toolChangeString.isEmpty() || !d->toolChangeEnabled)
        return keys;
    const QString code = firstMCode(d->toolChangeString);
    if (!code.isEmpty())
        keys.insert(code, this);
    return keys;
}

// Passes a null row when the widget has already been deleted, because the QPointer clears itself,
// so each callable must check for null.
template <typename Show>
void SpindleNode::showOnBoth(Show show)
{
    show(statusWidget);
    if (coaxialPartner)
        show(coaxialPartner->statusWidget);
}

// Tests start, stop and check in that order and acts on the first match only: a line holding both
// a start and a stop command counts as a start.
void SpindleNode::HandleCommand(const QString& line)
{
    // The speed field written below exists only once the panel has been built.
    if (!informationPanel)
        BuildInformationPanel();
    auto matches = [&line](const QRegularExpression& pattern) {
        return !pattern.pattern().isEmpty() && pattern.isValid() && pattern.match(line).hasMatch();
    };
    if (matches(startPattern)) {
        // For S1200.6 the panel shows "1200.6" and the status rows the rounded "1201". A start
        // text without # captures nothing, which leaves the field empty and the rows at 0.
        const QString speed = startPattern.match(line).captured(1);
        speedEdit->setText(speed);
        showOnBoth([&speed](SpindleStatusWidget* row) {
            if (!row)
                return;
            row->lamp->SetRunning();
            row->rpmEdit->setText(QString::number(speed.toDouble(), 'f', 0));
        });
    } else if (matches(stopPattern)) {
        speedEdit->setText(QStringLiteral("0.0"));
        showOnBoth([](SpindleStatusWidget* row) {
            if (!row)
                return;
            row->lamp->SetStopped();
            row->rpmEdit->setText(QStringLiteral("0"));
        });
    } else if (matches(checkPattern)) {
        showOnBoth([](SpindleStatusWidget* row) {
            if (row)
                row->lamp->SetCheck();
        });
    }
}

// Needs the scene of buildScene, whose tool shape it replaces. Each follower runs this same method
// in turn, so the follower lists must not form a ring, or the calls would never end.
void SpindleNode::recvNewTool(ToolData T)
{
    d->tool = T;

    QVector<SbVec3f> vertices;
    QVector<int> indices;
    // Type 3 takes its mesh from an STL file, with a relative path resolved against the
    // ChainSawLib folder of the program; the other types are revolved from their contour.
    if (T.Type == 3) {
        // The assignment above does not take the chain-saw path; it comes from the source.
        QString path = T.ChainSawPath;
        if (QFileInfo(path).isRelative())
            path = ProgramFolder::Path() + QStringLiteral("/ChainSawLib/") + path;
        SharedMethods::ReadSTLFile(path, vertices, indices);
    } else {
        CreateRevolvedMesh(T.ContourPoints, vertices, indices);
    }
    // Shrinks the mesh slightly about its own origin, a coordinate of 100 becoming 99.99. Shape
    // and collision object are both built from the shrunken vertices, so they agree.
    for (SbVec3f& v : vertices)
        v *= 0.9999f;

    SoSeparator::removeChild(d->toolShape);
    d->toolShape = SharedMethods::CreateIndexedFaceSet(vertices, indices, getName());
    addChild(d->toolShape);

    d->toolCollisionObject = CollisionObjectBuilder::createCollisionObject(
        vertices, indices, getName(), fcl::Transform3f::Identity());
    CollisionObjectBuilder::SetNamePath(d->toolCollisionObject.get(), GetNodePath());
    // The object was created at the identity and must be moved to the spindle's place before the
    // hub hears of it. Without an axis only the initial transform counts.
    PlaceToolCollisionObject(parentAxis ? parentAxis->GetWorldTransform()
                                        : fcl::Transform3f::Identity());

    showTool();
    for (SpindleNode* follower : followers)
        follower->recvNewTool(T);
    // The old collision object is gone: the hub must not keep it in its collision entries.
    if (SceneHubServices* hub = SceneHubServices::Instance())
        hub->UpdateCollisionObject(GetNodePath());
}

void SpindleNode::PlaceToolCollisionObject(const fcl::Transform3f& parentWorld)
{
    // In the column-vector convention the right factor acts first: tool points pass through the
    // initial transform, then through the parent's placement.
    CollisionObjectBuilder::Place(d->toolCollisionObject.get(), parentWorld * GetInitialMatrix());
}

void SpindleNode::showTool()
{
    if (treeItem)
        treeItem->setText(3, toolText());
    if (statusWidget) {
        statusWidget->toolNoEdit->setText(QString::number(d->tool.ToolNo));
        statusWidget->toolLenEdit->setText(general(d->tool.Length));
        statusWidget->toolDiaEdit->setText(general(d->tool.Diameter));
        statusWidget->rpmEdit->setText(QString::number(int(d->tool.Rpm)));
    }
}

QString SpindleNode::toolText() const
{
    return QStringLiteral("No:") + QString::number(d->tool.ToolNo) + QStringLiteral("  Dia:") +
           general(d->tool.Diameter) + QStringLiteral("  Length:") + general(d->tool.Length);
}

// Copies the stored values directly instead of going through Setup, which would negate the offsets
// a second time. The copy has private data of its own and comes back unreferenced, so the caller
// must take a Coin reference or add it to a parent.
SpindleNode* SpindleNode::Clone()
{
    auto* copy = new SpindleNode;
    SpindleNodePrivate& c = *copy->d;
    c.name = d->name;
    c.id = d->id;
    std::copy(d->initialOffset, d->initialOffset + 4, c.initialOffset);
    c.startString = d->startString;
    c.stopString = d->stopString;
    c.checkString = d->checkString;
    c.toolChangeString = d->toolChangeString;
    c.range = d->range;
    c.coaxial = d->coaxial;
    c.parent = d->parent;
    c.color = d->color;
    c.direction = d->direction;
    c.toolChangeEnabled = d->toolChangeEnabled;
    c.tool = d->tool;
    copy->startPattern = startPattern;
    copy->stopPattern = stopPattern;
    copy->checkPattern = checkPattern;
    // Comes after the copying because it reads name, id and colour. It also resets the copied
    // tool, and the transform stays the identity until the copy gets its own axis.
    copy->buildScene();
    return copy;
}

fcl::Transform3f SpindleNode::GetInitialMatrix() const
{
    return SbMatrixToTransform(d->initialTransform->matrix.getValue());
}

QStringList SpindleNode::GetNodePath() const
{
    QStringList path{d->name};
    for (const AxisBase* axis = parentAxis; axis; axis = axis->parentNode)
        path.prepend(axis->name);
    return path;
}

QTreeWidgetItem* SpindleNode::GetTreeItem()
{
    if (treeItem)
        return treeItem;
    // The item receives the address of the member so that it can clear it when a tree deletes it;
    // the next request then makes a new item.
    treeItem = new NodeTreeItem(&treeItem);
    treeItem->setText(1, d->name);
    treeItem->setData(1, Qt::UserRole, d->name);
    treeItem->setText(3, toolText());
    return treeItem;
}

// Builds the panel once, on the first command or the first display. The configuration fields are
// filled here for good, while path, tool and pattern fields get their current values from
// ShowInformation.
void SpindleNode::BuildInformationPanel()
{
    if (informationPanel)
        return;
    informationPanel = new QWidget(this);
    panelLayout = new QFormLayout(informationPanel);
    auto field = [this](const QString& text, QFormLayout* form, const char* key) {
        auto* edit = new QLineEdit(text, informationPanel);
        form->addRow(spindleText(key), edit);
        return edit;
    };
    QStringList initial;
    for (float v : d->initialOffset)
        initial << QString::number(v, 'f', 3);
    field(d->name, panelLayout, "Name");
    field(QString::number(d->id), panelLayout, "Id");
    field(initial.join(QLatin1Char(' ')), panelLayout, "InitialPara");
    field(d->startString, panelLayout, "Start");
    field(d->stopString, panelLayout, "Stop");
    field(d->checkString, panelLayout, "Check");
    field(d->toolChangeString, panelLayout, "ToolChange");
    field(QString::number(d->range), panelLayout, "Range");
    field(d->coaxial, panelLayout, "Coxial");
    pathEdit = field(QString(), panelLayout, "Path");
    pathEdit->setReadOnly(true);

    auto* toolInfo = new QWidget(informationPanel);
    auto* toolForm = new QFormLayout(toolInfo);
    toolNoEdit = field(QString(), toolForm, "ToolNo");
    diameterEdit = field(QString(), toolForm, "Diameter");
    lengthEdit = field(QString(), toolForm, "Length");
    typeEdit = field(QString(), toolForm, "Type");
    speedEdit = field(QString(), toolForm, "Rpm");
    panelLayout->addRow(spindleText("ToolInfo"), toolInfo);

    startPatternEdit = field(d->startString, panelLayout, "Start");
    stopPatternEdit = field(d->stopString, panelLayout, "Stop");
    checkPatternEdit = field(d->checkString, panelLayout, "Check");
}

// Refreshes what may have changed since the panel was built. The speed field then shows the
// mounted tool's speed in place of the one left by the last command, and the pattern fields show
// the compiled patterns instead of the configured texts.
void SpindleNode::ShowInformation()
{
    BuildInformationPanel();
    pathEdit->setText(GetNodePath().join(QStringLiteral("->")));
    toolNoEdit->setText(QString::number(d->tool.ToolNo));
    diameterEdit->setText(general(d->tool.Diameter));
    lengthEdit->setText(general(d->tool.Length));
    speedEdit->setText(general(d->tool.Rpm));
    typeEdit->setText(ToolData::GetTypeName(d->tool.Type));
    startPatternEdit->setText(startPattern.pattern());
    stopPatternEdit->setText(stopPattern.pattern());
    checkPatternEdit->setText(checkPattern.pattern());
}
