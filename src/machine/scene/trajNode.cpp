#include "trajNode.h"

#include "CoinInit.h"
#include "LongWork.h"
#include "PathSymbols.h"
#include "SceneLinks.h"
#include "TextEnds.h"
#include "myDragger.h"
#include "readConfig.h"

#include <Inventor/sensors/SoFieldSensor.h>

#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoIndexedPointSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSwitch.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <QDebug>
#include <QMultiHash>
#include <QSet>

#include <climits>
#include <limits>

const SbColor trajNode::isoColor(0.0f, 1.0f, 0.0f);
const SbColor trajNode::curveColor(0.0f, 1.0f, 1.0f);
const SbColor trajNode::highlightColor(1.0f, 0.4f, 0.0f);

namespace {

// A path's segment list holds three indices per segment in one Coin field, which counts in int.
constexpr std::size_t kMaxPathPoints = std::size_t(INT_MAX / 3);

// A path's arrays and the code and chain they were drawn from (none for a path of waypoints).
struct DrawnArrays
{
    QString chain;
    QString code;
    std::shared_ptr<const PathArrays> arrays;
};

// The paths drawn when the user's action began, kept until it ends: an action that is cancelled
// puts the job back through the same steps that made it, and each path of code it had is then
// shown from the arrays it had instead of reading its code again (a fifth of a second for a
// million-line program). The arrays are shared with the nodes, not copied. GUI thread only.
class KeptPaths : public LongWork::Listener
{
public:
    KeptPaths() { LongWork::AddListener(this); }

    void ActionStarted() override
    {
        m_kept.clear();
        for (const DrawnArrays* drawn : qAsConst(m_drawn))
            if (drawn->arrays && !drawn->code.isEmpty())
                m_kept.insert(HashOfEnds(drawn->code), *drawn);
    }
    void ActionEnded(bool) override { m_kept.clear(); }

    // Found by the code's length and ends, not its length alone: the parts of a pallet have
    // programs of the same length by the thousand, and each path put back was compared with all.
    const DrawnArrays* Find(const QString& chain, const QString& code) const
    {
        const uint hash = HashOfEnds(code);
        for (auto it = m_kept.constFind(hash); it != m_kept.cend() && it.key() == hash; ++it) {
            // The same text as a rule: the code put back is the one the action began with.
            const bool sameCode = it->code.constData() == code.constData()
                                      ? it->code.size() == code.size()
                                      : it->code == code;
            if (sameCode && it->chain == chain)
                return &it.value();
        }
        return nullptr;
    }

    QSet<const DrawnArrays*> m_drawn; // of the nodes alive
    QMultiHash<uint, DrawnArrays> m_kept;
};

KeptPaths& keptPaths()
{
    // Lives until the process ends: the actions hold it as a listener.
    static KeptPaths* paths = new KeptPaths;
    return *paths;
}

PathWaypoint waypointOfRow(const QVector<double>& row)
{
    PathWaypoint waypoint{};
    for (int i = 0; i < int(waypoint.size()) && i < row.size(); ++i)
        waypoint[std::size_t(i)] = row[i];
    return waypoint;
}

} // namespace

struct trajNode::Private
{
    SoDrawStyle* pathStyle = nullptr;
    SoMaterial* pathMaterial = nullptr;
    SoIndexedLineSet* pathLines = nullptr;
    SoSwitch* pathSwitch = nullptr;
    SbColor currentColor = trajNode::isoColor;
    bool highlighted = false;
    SoNode* coordinateSystemNode = nullptr;
    JobPathItem* item = nullptr;
    SoSwitch* waypointSwitch = nullptr;
    SoSeparator* waypointGroup = nullptr;
    SoCoordinate3* waypointCoordinates = nullptr;
    SoIndexedPointSet* waypointPoints = nullptr;
    SoSeparator* drillSymbol = nullptr;
    SoSeparator* recSymbol = nullptr;
    myDragger* dragger = nullptr;
    std::unique_ptr<SoFieldSensor> dragSensor;
    // What the path's fields point into, and what it was drawn from.
    DrawnArrays drawn;
};

JobPathItem::~JobPathItem()
{
    if (m_pathNode)
        m_pathNode->d->item = nullptr;
}

trajNode::trajNode(JobPathItem* item)
{
    SharedMethods::InitCoinDatabase();
    d = std::make_unique<Private>();
    keptPaths().m_drawn.insert(&d->drawn);
    linkItem(item);
    buildScene();
    UpdateTrajectory();
}

trajNode::~trajNode()
{
    ClearDragger();
    if (d->item && d->item->m_pathNode == this)
        d->item->m_pathNode = nullptr;
    // The path's fields let go of the arrays before they go with the private data.
    d->pathLines->coordIndex.setNum(0);
    d->pathLines->vertexProperty = nullptr;
    keptPaths().m_drawn.remove(&d->drawn);
}

// An item has one node: a node made again for the same item takes the link over, and the node
// before it draws nothing from then on.
void trajNode::linkItem(JobPathItem* item)
{
    d->item = item;
    if (!item)
        return;
    showItemName();
    if (item->m_pathNode && item->m_pathNode != this)
        item->m_pathNode->d->item = nullptr;
    item->m_pathNode = this;
}

// The scene name follows the item's name, which changes when the item moves to another top item.
void trajNode::showItemName()
{
    const QByteArray name = d->item->GetPathName().toUtf8();
    if (getName() != SbName(name.constData()))
        setName(SbName(name.constData()));
}

void trajNode::buildScene()
{
    d->pathStyle = new SoDrawStyle;
    d->pathMaterial = new SoMaterial;
    d->pathMaterial->emissiveColor.setValue(d->currentColor);
    // Coin's index lists start with one index, 0; drawn over no points that index reads outside
    // the coordinate list (inside the OpenGL driver). Paths and point sets start empty.
    d->pathLines = new SoIndexedLineSet;
    d->pathLines->coordIndex.setNum(0);
    d->pathSwitch = new SoSwitch;
    d->pathSwitch->whichChild = SO_SWITCH_ALL;

    d->waypointSwitch = new SoSwitch;
    d->waypointSwitch->whichChild = SO_SWITCH_NONE;
    d->waypointGroup = new SoSeparator;
    d->waypointGroup->setName("wayPointsSep");
    auto* pointMaterial = new SoMaterial;
    pointMaterial->diffuseColor.setValue(1.0f, 0.0f, 0.0f);
    auto* pointStyle = new SoDrawStyle;
    pointStyle->pointSize = 10.0f;
    d->waypointCoordinates = new SoCoordinate3;
    d->waypointCoordinates->point.setNum(0);
    d->waypointPoints = new SoIndexedPointSet;
    d->waypointPoints->setName("wayPointsNode");
    d->waypointPoints->coordIndex.setNum(0);
    d->waypointGroup->addChild(pointMaterial);
    d->waypointGroup->addChild(pointStyle);
    d->waypointGroup->addChild(d->waypointCoordinates);
    d->waypointGroup->addChild(d->waypointPoints);
    d->waypointSwitch->addChild(d->waypointGroup);

    addChild(d->pathMaterial);
    addChild(d->pathSwitch);
    d->pathSwitch->addChild(d->pathStyle);
    d->pathSwitch->addChild(d->pathLines);
    d->pathSwitch->addChild(d->waypointSwitch);
}

void trajNode::UpdateTrajectory()
{
    if (!d->item)
        return;
    showItemName();
    switch (d->item->GetPathKind()) {
    case JobPathItem::PathKind::Iso:
        showPathStyle(isoColor, 1.0f);
        drawCode(d->item->GetPathCode());
        break;
    case JobPathItem::PathKind::Curve:
        showPathStyle(curveColor, 3.0f);
        drawCode(d->item->GetPathCode());
        drawThroughPoints();
        break;
    case JobPathItem::PathKind::Drill:
        drawDrillSymbol();
        break;
    case JobPathItem::PathKind::Rec:
        drawRecSymbol();
        break;
    case JobPathItem::PathKind::Other:
        break;
    }
}

void trajNode::drawThroughPoints()
{
    const QVector<SbVec3f> points = d->item->GetThroughPointPositions();
    d->waypointCoordinates->point.setValues(0, points.size(), points.constData());
    d->waypointCoordinates->point.setNum(points.size());
    SoMFInt32& indices = d->waypointPoints->coordIndex;
    indices.setNum(points.size());
    int32_t* index = indices.startEditing();
    for (int32_t i = 0; i < points.size(); ++i)
        index[i] = i;
    indices.finishEditing();
}

// Symbols are replaced, never added: the old one leaves the switch (which lets it go).
void trajNode::drawDrillSymbol()
{
    if (d->drillSymbol) {
        d->pathSwitch->removeChild(d->drillSymbol);
        d->drillSymbol = nullptr;
    }
    showPathStyle(isoColor, 1.0f);
    const JobPathItem::DrillShape shape = d->item->GetDrillShape();
    const QString name = d->item->GetPathName();
    const SbMatrix placement =
        PathSymbols::HolePlacement(shape.rotation, shape.translation, shape.offset);
    const SbColor safety(0, 1, 0);
    const SbColor drill(1, 0, 0);
    switch (shape.type) {
    case 0:
        d->drillSymbol = PathSymbols::MakeDrillSymbol(name, shape.radius, shape.safeZ, shape.depth,
                                                      safety, drill, placement);
        break;
    case 1:
        d->drillSymbol = PathSymbols::MakeDrillSymbol(name, shape.radius, shape.safeZ, shape.depth,
                                                      safety, drill, placement);
        drawCode(d->item->GetPathCode());
        break;
    case 2:
        d->drillSymbol =
            PathSymbols::MakeSinkingDrillSymbol(name, shape.radius, shape.safeZ, shape.depth,
                                                shape.sinkingRadius, shape.sinkingDepth, placement);
        break;
    default:
        return;
    }
    d->pathSwitch->addChild(d->drillSymbol);
}

void trajNode::drawRecSymbol()
{
    if (d->recSymbol) {
        d->pathSwitch->removeChild(d->recSymbol);
        d->recSymbol = nullptr;
    }
    const JobPathItem::RecShape shape = d->item->GetRecShape();
    d->recSymbol = new SoSeparator;
    d->recSymbol->addChild(PathSymbols::MakeRoundedRectPrism(
        shape.length, shape.width, shape.safeZ, shape.corner, shape.translation, shape.offset,
        SbColor(1, 1, 0), shape.rotation, SbVec3f(0, 0, 1)));
    d->recSymbol->addChild(PathSymbols::MakeRoundedRectPrism(
        shape.length, shape.width, shape.depth, shape.corner, shape.translation, shape.offset,
        SbColor(0, 1, 0), shape.rotation, SbVec3f(0, 0, -1)));
    d->pathSwitch->addChild(d->recSymbol);
}

// ---- through points ---------------------------------------------------------------------------

int trajNode::NearestWaypoint(const SbVec3f& point) const
{
    if (!d->item || d->item->GetPathKind() != JobPathItem::PathKind::Curve)
        return -1;
    const QVector<SbVec3f> points = d->item->GetThroughPointPositions();
    int nearest = -1;
    float best = std::numeric_limits<float>::max();
    for (int i = 0; i < points.size(); ++i) {
        const float distance = (points.at(i) - point).length();
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    return nearest;
}

SbVec3f trajNode::WaypointPosition(int index) const
{
    const QVector<SbVec3f> points =
        d->item ? d->item->GetThroughPointPositions() : QVector<SbVec3f>();
    return index >= 0 && index < points.size() ? points.at(index) : SbVec3f(0, 0, 0);
}

void trajNode::ShowWaypoints()
{
    d->waypointSwitch->whichChild = SO_SWITCH_ALL;
}

void trajNode::PickWaypoint(const SbVec3f& worldPoint)
{
    ClearDragger();
    SbVec3f point = worldPoint;
    auto* attachment = dynamic_cast<AxisAttachment*>(d->coordinateSystemNode);
    auto* frame = dynamic_cast<SceneFrame*>(d->coordinateSystemNode);
    if (attachment && frame &&
        attachment->GetAttachmentKind() == AxisAttachment::Kind::UserCoordinateSystem) {
        const fcl::Vector3f local =
            frame->GetFrameWorldTransform().inverse() * fcl::Vector3f(point[0], point[1], point[2]);
        point.setValue(local.x(), local.y(), local.z());
    }
    const int index = NearestWaypoint(point);
    if (index < 0)
        return;
    // The ends lie on the neighbouring items: they are never dragged.
    const int count = d->item->GetThroughPointPositions().size();
    if (index == 0 || index == count - 1)
        return;
    myDragger::initClass();
    d->dragger = new myDragger;
    d->dragger->index = index;
    d->dragger->scaleFactor.setValue(120, 120, 120);
    d->dragger->translation.setValue(WaypointPosition(index));
    addChild(d->dragger);
    if (!d->dragSensor) {
        d->dragSensor = std::make_unique<SoFieldSensor>(&trajNode::OnDraggerMoved, this);
        d->dragSensor->attach(&d->dragger->translation);
    }
}

void trajNode::OnDraggerMoved(void* data, SoSensor* /*sensor*/)
{
    auto* node = static_cast<trajNode*>(data);
    myDragger* dragger = node->d->dragger;
    if (!dragger || !node->d->item || node->d->item->GetPathKind() != JobPathItem::PathKind::Curve)
        return;
    node->d->item->MoveThroughPoint(dragger->index.getValue(), dragger->translation.getValue());
}

void trajNode::ClearDragger()
{
    if (d->dragSensor) {
        d->dragSensor->detach();
        d->dragSensor.reset();
    }
    if (d->dragger) {
        removeChild(d->dragger);
        d->dragger = nullptr;
    }
}

void trajNode::EndWaypointEditing()
{
    d->waypointSwitch->whichChild = SO_SWITCH_NONE;
    ClearDragger();
}

myDragger* trajNode::Dragger() const
{
    return d->dragger;
}

SoSeparator* trajNode::DrillSymbol() const
{
    return d->drillSymbol;
}

SoSeparator* trajNode::RecSymbol() const
{
    return d->recSymbol;
}

void trajNode::showPathStyle(const SbColor& color, float lineWidth)
{
    d->currentColor = color;
    showPathColor();
    d->pathStyle->lineWidth = lineWidth;
}

void trajNode::showPathColor()
{
    d->pathMaterial->emissiveColor.setValue(d->highlighted ? highlightColor : d->currentColor);
}

void trajNode::SetHighlighted(bool highlighted)
{
    d->highlighted = highlighted;
    showPathColor();
    d->waypointSwitch->whichChild = highlighted ? SO_SWITCH_ALL : SO_SWITCH_NONE;
}

bool trajNode::IsHighlighted() const
{
    return d->highlighted;
}

bool trajNode::readChain(QString& chain) const
{
    chain = d->item ? d->item->GetPathChain() : QString();
    if (chain.isEmpty()) {
        qWarning() << "chain is empty";
        return false;
    }
    return true;
}

// The bulk form of extract_waypoints_from_string followed by BuildPathLines: the rows go
// straight into the vertex arrays.
void trajNode::drawCode(const QString& code)
{
    QString chain;
    if (!readChain(chain))
        return;
    if (LongWork::IsRestoring()) {
        if (const DrawnArrays* kept = keptPaths().Find(chain, code)) {
            setPath(kept->arrays, chain, code);
            return;
        }
    }
    const QMap<int, QChar> axes = ConfigReader::getInstance()->GetAxisMap(chain, false);
    // A long path is read and laid out beside the window's events during a user's action (a
    // short one at once); the scene then only points at it. A cancel stops the reading.
    PathArrays arrays;
    const bool read = LongWork::RunOverText(code.size(), QString(), [&] {
        const PathGeometry geometry = PathGeometryOfCode(axes, code);
        if (!geometry.IsEmpty() && geometry.vertices.size() <= kMaxPathPoints)
            arrays = PathArraysOf(geometry);
        else if (!geometry.IsEmpty())
            qWarning() << "the tool path has too many points to draw:" << geometry.vertices.size();
    });
    if (read && arrays.points > 0)
        setPath(std::make_shared<const PathArrays>(std::move(arrays)), chain, code);
}

void trajNode::extract_waypoints_from_string(const QString& code,
                                             QVector<QVector<double>>& waypoints) const
{
    QString chain;
    if (!readChain(chain))
        return;
    PathWaypointReader reader(ConfigReader::getInstance()->GetAxisMap(chain, false), code);
    while (reader.Next())
        waypoints.append(QVector<double>(reader.Waypoint().begin(), reader.Waypoint().end()));
}

void trajNode::BuildPathLines(const QVector<QVector<double>>& waypoints)
{
    PathGeometry geometry;
    geometry.vertices.reserve(std::size_t(waypoints.size()));
    geometry.normals.reserve(std::size_t(waypoints.size()));
    for (const QVector<double>& row : waypoints)
        geometry.Append(waypointOfRow(row));
    setPath(geometry);
}

// One vertex property filled at once from the arrays, and one segment (i - 1, i, -1) per pair
// of consecutive points. The material binding is per part, indexed; it only takes effect with
// colours in the vertex property, which the path has none of, so Coin draws the whole path in
// the path material from vertex arrays.
void trajNode::setPath(const PathGeometry& geometry)
{
    if (geometry.IsEmpty())
        return;
    if (geometry.vertices.size() > kMaxPathPoints) {
        qWarning() << "the tool path has too many points to draw:" << geometry.vertices.size();
        return;
    }
    setPath(std::make_shared<const PathArrays>(PathArraysOf(geometry)), QString(), QString());
}

// One vertex property whose fields point into the arrays, and one segment (i - 1, i, -1) per pair
// of consecutive points. The material binding is per part, indexed; it only takes effect with
// colours in the vertex property, which the path has none of, so Coin draws the whole path in
// the path material from vertex arrays. The fields only read the arrays, which other nodes may
// show too; the arrays of the path before go once nothing points into them.
void trajNode::setPath(std::shared_ptr<const PathArrays> drawn, const QString& chain,
                       const QString& code)
{
    const PathArrays& arrays = *drawn;
    auto* property = new SoVertexProperty;
    property->materialBinding = SoVertexProperty::PER_PART_INDEXED;
    property->vertex.setValuesPointer(arrays.points,
                                      static_cast<const SbVec3f*>(arrays.vertices.get()));
    property->normal.setValuesPointer(arrays.points,
                                      static_cast<const SbVec3f*>(arrays.normals.get()));
    SoMFInt32& indices = d->pathLines->coordIndex;
    if (arrays.indexCount > 0)
        indices.setValuesPointer(arrays.indexCount,
                                 static_cast<const int32_t*>(arrays.indices.get()));
    else
        indices.setNum(0);
    d->pathLines->vertexProperty = property;
    d->drawn = {chain, code, std::move(drawn)};
}

JobPathItem* trajNode::Item() const
{
    return d->item;
}

SoNode* trajNode::coordinateSystemNode() const
{
    return d->coordinateSystemNode;
}

void trajNode::setCoordinateSystemNode(SoNode* node)
{
    d->coordinateSystemNode = node;
}

SoSwitch* trajNode::pathSwitch() const
{
    return d->pathSwitch;
}

SoSwitch* trajNode::waypointSwitch() const
{
    return d->waypointSwitch;
}

SoMaterial* trajNode::pathMaterial() const
{
    return d->pathMaterial;
}

SoDrawStyle* trajNode::pathStyle() const
{
    return d->pathStyle;
}

SoIndexedLineSet* trajNode::pathLines() const
{
    return d->pathLines;
}

const PathArrays& trajNode::pathArrays() const
{
    static const PathArrays none;
    return d->drawn.arrays ? *d->drawn.arrays : none;
}

SoCoordinate3* trajNode::waypointCoordinates() const
{
    return d->waypointCoordinates;
}

SoIndexedPointSet* trajNode::waypointPoints() const
{
    return d->waypointPoints;
}

SbColor trajNode::currentColor() const
{
    return d->currentColor;
}
