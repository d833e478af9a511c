/*
 * Keeps a machine axis or part in step across its Coin scene nodes, its collision body, its row in
 * the tree and its entry in the project. BuildScene must run before an axis is moved; addChild
 * then links it under its parent. SetPosition writes the motion matrix, world transforms are
 * worked out by climbing the parent links, and the collision bodies of the subtree follow unless
 * the hub defers that. childNodes lists what takes part in collisions, name paths and fixtures,
 * while repeatNodes holds copies, which are passed the colour and visibility changes. Fixtures are
 * built by a maker function that the whole process shares.
 */
#include "AxisBase.h"

#include "CoinInit.h"
#include "JsonMembers.h"
#include "SceneLinks.h"
#include "LanguageReader.h"
#include "MachineRecords.h"
#include "ProgramFolder.h"
#include "Prompts.h"
#include "SharedMethods.h"
#include "SpindleNode.h"
#include "UserModelNode.h"
#include "XmlInput.h"
#include "getUniquelyIdentifies.h"

#include <Inventor/SbString.h>
#include <Inventor/SoPath.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSwitch.h>

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cmath>

namespace {

// Null until SetFixtureMaker is called; until then addFixture and ReadFrom log a warning and build
// no fixture.
FixtureMaker g_fixtureMaker = nullptr;

QString axisText(const char* key)
{
    return VESK::Tr(QStringLiteral("Axis"), QString::fromLatin1(key));
}

// Gives null for a null node, for a node that is no attachment and for an attachment of another
// kind, so callers can test and use the result in one step.
AxisAttachment* attachmentOf(SoNode* node, AxisAttachment::Kind kind)
{
    auto* attachment = dynamic_cast<AxisAttachment*>(node);
    return attachment && attachment->GetAttachmentKind() == kind ? attachment : nullptr;
}

QString nodeName(const SoNode* node)
{
    return QString::fromUtf8(node->getName().getString());
}

} // namespace

// Blanks around the word are ignored but case counts: " LINEAR " gives LINEAR, while "linear"
// gives OTHER, and SetPosition then leaves the motion matrix alone.
int ParseMotionType(const QString& text)
{
    const QString type = text.trimmed();
    if (type == QLatin1String("LINEAR"))
        return LINEAR;
    if (type == QLatin1String("ROTATION"))
        return ROTATION;
    if (type == QLatin1String("FIXED"))
        return FIXED;
    return OTHER;
}

AxisBase::AxisBase()
{
    SharedMethods::InitCoinDatabase();
}

AxisBase::~AxisBase()
{
    if (isRepeatNode == 1)
        qInfo() << name << " is deleted";
    // The tree item was created by this node on demand, so the node gives it up when it goes.
    NodeTreeItem::Release(treeItem);
}

void AxisBase::SetFixtureMaker(FixtureMaker maker)
{
    g_fixtureMaker = maker;
}

SoNode* AxisBase::GetFrameParent() const
{
    return parentNode;
}

// ---- building ---------------------------------------------------------------------------------

void AxisBase::BuildScene(float startValue, bool fatalWhenModelMissing)
{
    setName(SbName(name.toUtf8().constData()));

    material = new SoMaterial;
    material->diffuseColor.setValue(color);
    initialTransform = new SoMatrixTransform;
    SbMatrix initial;
    initial.setTranslate(rotationCentre);
    initialTransform->matrix = initial;
    motionTransform = new SoMatrixTransform;
    motionTransform->matrix = SbMatrix::identity();
    modelSwitch = new SoSwitch;
    modelSwitch->whichChild = SO_SWITCH_ALL;
    // The base class addChild is called on purpose, because these inner nodes must not be
    // registered as machine children. Their order matters: both transforms stand before the model
    // and before children added later, so those move with the axis.
    SoSeparator::addChild(material);
    SoSeparator::addChild(initialTransform);
    SoSeparator::addChild(motionTransform);
    SoSeparator::addChild(modelSwitch);

    modelPath = MachineModelPath(modelPath);
    if (!QFileInfo::exists(modelPath)) {
        const QString message = axisText("ModelExistedErrorMsg").arg(name);
        if (fatalWhenModelMissing)
            qFatal("%s", qUtf8Printable(message + QStringLiteral("\tName:") + name));
        // Without the fatal flag the build goes on, so a part with no model file still has its
        // transforms and can carry children.
        qDebug() << message;
    }
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    SharedMethods::ReadSTLFile(modelPath, vertices, indices);
    shape = SharedMethods::CreateIndexedFaceSet(vertices, indices, getName());
    modelSwitch->addChild(shape);

    // The start position is set before the collision object is made, so the object is created at
    // the right place. The node has no parent yet, so its world transform is its local one;
    // RegisterChild places it again once it is hung in the chain.
    SetPosition(startValue);

    collisionObject = CollisionObjectBuilder::createCollisionObject(
        static_cast<SoIndexedFaceSet*>(shape), getName(), GetWorldTransform());
    CollisionObjectBuilder::SetNamePath(collisionObject.get(), GetNodeNamePath());
}

// Copies the fields BuildScene reads, but no scene nodes, children or current value; the caller
// must build the copy afterwards. The repeat mark makes RegisterChild file the copy under
// repeatNodes instead of childNodes.
void AxisBase::CopyInto(AxisBase* copy) const
{
    copy->name = name;
    copy->kind = kind;
    copy->motionType = motionType;
    copy->rotationCentre = rotationCentre;
    copy->direction = direction;
    copy->color = color;
    copy->lower = lower;
    copy->upper = upper;
    copy->modelPath = modelPath;
    copy->isRepeatNode = 1;
}

void AxisBase::SetValueFromWord(const QString& word)
{
    bool ok = false;
    // The first character is the axis letter and is skipped: "X12.5" moves to 12.5. A bare "X" or
    // "Xabc" fails to convert and leaves the axis where it is.
    const float number = word.midRef(1).toFloat(&ok);
    if (ok)
        SetPosition(number);
}

// ---- motion -----------------------------------------------------------------------------------

void AxisBase::SetPosition(float x)
{
    // The value is stored as given, with no check against lower and upper. For motion types other
    // than LINEAR and ROTATION it is all that changes, since the matrix is not touched.
    value = x;
    if (motionType == LINEAR) {
        SbMatrix m;
        // With direction 0 0 1 and x 50 the shift is 0 0 50; a direction longer than 1 would
        // stretch the travel.
        m.setTranslate(direction * x);
        motionTransform->matrix = m;
    } else if (motionType == ROTATION) {
        SbMatrix rotation;
        // Degrees become radians, so 90 gives about 1.5708. multRight then puts the shift after
        // the turn, which makes the model turn about its own origin; the other order would swing
        // it around on an arc.
        rotation.setRotate(SbRotation(direction, x / 180 * 3.1415927f));
        SbMatrix translation;
        translation.setTranslate(rotationCentre);
        rotation.multRight(translation);
        motionTransform->matrix = rotation;
    }
    SceneHubServices* hub = SceneHubServices::Instance();
    // When the hub takes over the refresh, the value and the matrix are already new but the
    // collision bodies still stand at the old place.
    if (hub && hub->DeferAxisRefresh(this))
        return;
    UpdateCollisionTransforms();
    // Without a hub the bodies have still been moved; only the notice to the hub is left out.
    if (hub)
        hub->UpdateCollisionObject(GetNodeNamePath());
}

// Puts m between the motion and the old initial transform, so the axis value stays as it is while
// the zero point shifts. Repeated calls add up.
void AxisBase::ApplyTransform(const SbMatrix& m)
{
    SbMatrix initial = initialTransform->matrix.getValue();
    initial.multLeft(m);
    initialTransform->matrix = initial;
    // Everything placed by this node moved with it.
    UpdateCollisionTransforms();
}

// Reads the position back from the motion matrix instead of from value, so it also holds after
// ReadFrom has replaced the matrix. Types other than LINEAR and ROTATION give 0.
double AxisBase::GetCurrentValue() const
{
    SbVec3f translation, scale;
    SbRotation rotation, scaleOrientation;
    motionTransform->matrix.getValue().getTransform(translation, rotation, scale,
                                                    scaleOrientation);
    // Projecting on the direction keeps the sign: a shift of 0 0 -50 along direction 0 0 -1 gives
    // 50. This equals the position that was set only when the direction has length 1.
    if (motionType == LINEAR)
        return translation.dot(direction);
    if (motionType != ROTATION)
        return 0;
    SbVec3f axis;
    float radians = 0;
    rotation.getValue(axis, radians);
    // The decomposition always turns by a positive angle; the sign is where its axis points.
    double degrees = radians * 180 / 3.141592653589793;
    if (axis.dot(direction) < 0)
        degrees = -degrees;
    // Brings the angle above -180 and up to 180 inclusive, so an axis set to 270 reads back as
    // -90, although value still holds 270.
    while (degrees > 180)
        degrees -= 360;
    while (degrees <= -180)
        degrees += 360;
    return degrees;
}

fcl::Transform3f AxisBase::GetLocalTransform() const
{
    // multLeft applies the motion first and the initial transform after it, matching the order in
    // which Coin applies the two nodes to the model.
    SbMatrix local = initialTransform->matrix.getValue();
    local.multLeft(motionTransform->matrix.getValue());
    return SbMatrixToTransform(local);
}

fcl::Transform3f AxisBase::GetWorldTransform() const
{
    if (!parentNode)
        return GetLocalTransform();
    // FCL multiplies from the parent side, the reverse of Coin's matrices, so the parent stands on
    // the left. The recursion ends at the node without a parent.
    return parentNode->GetWorldTransform() * GetLocalTransform();
}

QStringList AxisBase::GetNodeNamePath() const
{
    // Climbs to the root and puts each name in front, so a node C under B under A gives A, B, C.
    QStringList path{name};
    for (const AxisBase* up = parentNode; up; up = up->parentNode)
        path.prepend(up->name);
    return path;
}

QMap<QString, SoNode*> AxisBase::GetCommandMap()
{
    return {{name, this}};
}

// ---- children ---------------------------------------------------------------------------------

bool AxisBase::CanAdopt(SoNode* child)
{
    if (!child)
        return false;
    if (child == this)
        return false;
    // A node that is no group cannot contain this one, so it cannot close a loop and needs no
    // search.
    if (!child->isOfType(SoGroup::getClassTypeId()))
        return true;
    // Every group that shows this node, not only its parent links: a node shown in a second
    // group without being registered there closes a loop just as well.
    SoSearchAction search;
    search.setNode(this);
    search.setInterest(SoSearchAction::FIRST);
    // Looks inside switches as well, so a loop through a hidden branch is found too.
    search.setSearchingAll(TRUE);
    search.apply(child);
    return search.getPath() == nullptr;
}

void AxisBase::addChild(SoNode* child)
{
    if (!child)
        return;
    if (!CanAdopt(child)) {
        qWarning().noquote() << QStringLiteral("%1 refuses to carry \"%2\": it carries %1 already "
                                               "(a kinematic chain that loops)")
                                    .arg(name, nodeName(child));
        return;
    }
    // The scene graph takes its reference first, so the child is held while registration links it
    // and calls other objects with it.
    SoSeparator::addChild(child);
    RegisterChild(child);
}

void AxisBase::removeChild(SoNode* child)
{
    if (!child)
        return;
    // Must come before the base call, which drops the scene's reference and may delete the child
    // while it is still needed here.
    UnregisterChild(child);
    SoSeparator::removeChild(child);
}

void AxisBase::RegisterChild(SoNode* child)
{
    if (auto* axis = dynamic_cast<AxisBase*>(child)) {
        // A node has one parent; adding it elsewhere only shows it there.
        if (axis->parentNode || axis == this)
            return;
        // The parent link has to be set before the two refreshes below, since both the name path
        // and the world transform climb through it.
        axis->parentNode = this;
        // Repeat copies stay out of childNodes, so walks over that list, such as the ones for
        // collision objects and fixtures, do not visit them.
        if (axis->isRepeatNode)
            repeatNodes.append(axis);
        else
            childNodes.append(child);
        axis->refreshNamePaths();
        axis->UpdateCollisionTransforms();
        return;
    }
    if (auto* spindle = dynamic_cast<SpindleNode*>(child)) {
        spindle->setParentNode(this);
        // Registering the same spindle again renews its parent link and tool place without listing
        // it twice.
        if (!childNodes.contains(child))
            childNodes.append(child);
        spindle->PlaceToolCollisionObject(GetWorldTransform());
        return;
    }
    if (auto* model = dynamic_cast<UserModelNode*>(child)) {
        if (!childNodes.contains(child))
            childNodes.append(child);
        model->setParentNode(this);
        return;
    }
    auto* attachment = dynamic_cast<AxisAttachment*>(child);
    // An attachment already listed is left alone. Without this test, adding a coordinate system a
    // second time would apply its offset again: an offset of 10 would shift the axis by 20.
    if (!attachment || childNodes.contains(child))
        return;
    switch (attachment->GetAttachmentKind()) {
    case AxisAttachment::Kind::WorkCoordinateSystem: {
        attachment->AttachToAxis(this);
        childNodes.append(child);
        SbMatrix offset;
        offset.setTranslate(attachment->GetAttachmentOffset());
        // Hanging a work coordinate system shifts the axis itself by the attachment's offset. The
        // child is already listed, so the refresh inside ApplyTransform reaches it too.
        ApplyTransform(offset);
        break;
    }
    case AxisAttachment::Kind::UserFixture:
        attachment->AttachToAxis(this);
        attachment->UpdateAttachmentCollisionObjects();
        childNodes.append(child);
        // Only an item that exists gets the new row; otherwise GetTreeWidgetItem adds the fixture
        // when it builds the item from childNodes.
        if (treeItem)
            treeItem->addChild(attachment->GetAttachmentTreeItem());
        UpdateOperationWidget();
        // The new blocks take part in the chain's collision check from now on.
        if (SceneHubServices* hub = SceneHubServices::Instance())
            hub->UpdateCollisionObject(GetNodeNamePath());
        break;
    case AxisAttachment::Kind::UserCoordinateSystem:
        attachment->AttachToAxis(this);
        childNodes.append(child);
        attachment->UpdateAttachmentCollisionObjects();
        break;
    }
}

void AxisBase::UnregisterChild(SoNode* child)
{
    SceneHubServices* hub = SceneHubServices::Instance();
    // Collisions are reset before the lists change, because a child taken out of childNodes is no
    // longer reached by SetCollided.
    if (hub)
        hub->ResetCollided();
    childNodes.removeOne(child);
    if (auto* axis = dynamic_cast<AxisBase*>(child)) {
        repeatNodes.removeOne(axis);
        // An axis that is merely shown here belongs to another parent and keeps that link. One
        // that did belong here becomes a root, so its name paths are shortened to start at itself.
        if (axis->parentNode == this) {
            axis->parentNode = nullptr;
            axis->refreshNamePaths();
        }
    }
    if (AxisAttachment* fixture = attachmentOf(child, AxisAttachment::Kind::UserFixture)) {
        if (treeItem)
            treeItem->removeChild(fixture->GetAttachmentTreeItem());
    }
    UpdateOperationWidget();
    if (hub)
        hub->UpdateCollisionObject(GetNodeNamePath());
}

// ---- collision objects ------------------------------------------------------------------------

QVector<fcl::CollisionObjectf*> AxisBase::GetCollisionObjects()
{
    // The pointers stay owned by their nodes, so the list must not be used after one of those
    // nodes is gone. Bodies that do not exist are left out, so it holds no null entries.
    QVector<fcl::CollisionObjectf*> objects;
    if (collisionObject)
        objects.append(collisionObject.get());
    for (SoNode* child : childNodes) {
        if (auto* axis = dynamic_cast<AxisBase*>(child)) {
            objects += axis->GetCollisionObjects();
        } else if (auto* spindle = dynamic_cast<SpindleNode*>(child)) {
            if (fcl::CollisionObjectf* tool = spindle->ToolCollisionObject())
                objects.append(tool);
        } else if (auto* attachment = dynamic_cast<AxisAttachment*>(child)) {
            objects += attachment->GetAttachmentCollisionObjects();
        } else if (auto* model = dynamic_cast<UserModelNode*>(child)) {
            if (model->collisionObject) {
                // A user model is placed afresh each time the list is gathered, so its body fits
                // its current world transform.
                if (model->parentNode)
                    CollisionObjectBuilder::Place(model->collisionObject.get(),
                                                  model->GetWorldTransform());
                objects.append(model->collisionObject.get());
            }
        }
    }
    return objects;
}

void AxisBase::UpdateCollisionTransforms()
{
    updateCollisionTransforms(GetWorldTransform());
}

// The world transform is handed down and multiplied once per level, so the nodes below need not
// climb to the root again. Spindle tools and user models stand directly in this axis's frame;
// attachments place their own bodies.
void AxisBase::updateCollisionTransforms(const fcl::Transform3f& world)
{
    CollisionObjectBuilder::Place(collisionObject.get(), world);
    for (SoNode* child : childNodes) {
        if (auto* axis = dynamic_cast<AxisBase*>(child)) {
            axis->updateCollisionTransforms(world * axis->GetLocalTransform());
        } else if (auto* spindle = dynamic_cast<SpindleNode*>(child)) {
            spindle->PlaceToolCollisionObject(world);
        } else if (auto* attachment = dynamic_cast<AxisAttachment*>(child)) {
            attachment->UpdateAttachmentCollisionObjects();
        } else if (auto* model = dynamic_cast<UserModelNode*>(child)) {
            CollisionObjectBuilder::Place(model->collisionObject.get(), world);
        }
    }
}

// The names carried by the subtree's collision objects start at the chain root, so they change
// when the subtree is hung somewhere else.
void AxisBase::refreshNamePaths()
{
    CollisionObjectBuilder::SetNamePath(collisionObject.get(), GetNodeNamePath());
    for (SoNode* child : childNodes) {
        if (auto* axis = dynamic_cast<AxisBase*>(child))
            axis->refreshNamePaths();
        else if (auto* spindle = dynamic_cast<SpindleNode*>(child))
            CollisionObjectBuilder::SetNamePath(spindle->ToolCollisionObject(),
                                                spindle->GetNodePath());
        else if (auto* model = dynamic_cast<UserModelNode*>(child))
            model->setParentNode(this);
    }
}

// ---- appearance -------------------------------------------------------------------------------

void AxisBase::setDiffuse(const SbVec3f& colour)
{
    // The material does not exist before BuildScene, and colouring an unbuilt node does nothing.
    if (material)
        material->diffuseColor.setValue(colour);
}

void AxisBase::SetModelVisible(bool visible)
{
    // The switch holds only this axis's own model, so child axes stay visible when it is hidden;
    // just the repeat copies follow.
    if (modelSwitch)
        modelSwitch->whichChild = visible ? SO_SWITCH_ALL : SO_SWITCH_NONE;
    for (AxisBase* copy : repeatNodes)
        copy->SetModelVisible(visible);
}

// Colours the whole subtree below the axis. Passing false paints the normal colour, so a selection
// colour is lost and has to be set again.
void AxisBase::SetCollided(bool collided)
{
    setDiffuse(collided ? collidedColor : color);
    for (SoNode* child : childNodes)
        if (auto* axis = dynamic_cast<AxisBase*>(child))
            axis->SetCollided(collided);
    for (AxisBase* copy : repeatNodes)
        copy->SetCollided(collided);
}

// Unlike SetCollided this does not go down to child axes. The last call decides the colour:
// deselecting an axis marked as collided paints it in its normal colour.
void AxisBase::SetSelected(bool selected)
{
    setDiffuse(selected ? selectedColor : color);
    for (AxisBase* copy : repeatNodes)
        copy->SetSelected(selected);
}

void AxisBase::ResetColour()
{
    setDiffuse(color);
    for (AxisBase* copy : repeatNodes)
        copy->ResetColour();
}

// ---- tree item and information ----------------------------------------------------------------

QTreeWidgetItem* AxisBase::GetTreeWidgetItem()
{
    // The item is built once and handed out again on later calls, so fixtures added or removed
    // afterwards update it themselves.
    if (treeItem)
        return treeItem;
    treeItem = new NodeTreeItem(&treeItem, 0);
    treeItem->setText(1, name);
    treeItem->setData(1, Qt::UserRole, name);
    const getUniquelyIdentifies* naming = getUniquelyIdentifies::getInstance();
    // The second role tells numerical from non-numerical items by a flag, so code that has only
    // the item need not look up the node.
    treeItem->setData(1, Qt::UserRole + 1,
                      kind == 0 ? naming->numericalAxisFlag : naming->nonNumericalAxisFlag);
    // User models and user coordinate systems get no row. The call on a child axis builds its
    // whole branch.
    for (SoNode* child : childNodes) {
        if (auto* axis = dynamic_cast<AxisBase*>(child))
            treeItem->addChild(axis->GetTreeWidgetItem());
        else if (auto* spindle = dynamic_cast<SpindleNode*>(child))
            treeItem->addChild(spindle->GetTreeItem());
        else if (attachmentOf(child, AxisAttachment::Kind::UserFixture) ||
                 attachmentOf(child, AxisAttachment::Kind::WorkCoordinateSystem))
            treeItem->addChild(dynamic_cast<AxisAttachment*>(child)->GetAttachmentTreeItem());
    }
    return treeItem;
}

QString AxisBase::GetAxisInfo()
{
    // Six significant digits are shown, so 1234567 reads 1.23457e+06. The text is for reading, not
    // for storing values.
    auto number = [](double v) { return QString::number(v, 'g', 6); };
    QString text;
    text += QStringLiteral("Axis Name: ") + name + QLatin1Char('\n');
    text += QStringLiteral("Axis Type: ") +
            (kind == 0 ? QStringLiteral("Numerical") : QStringLiteral("Non-Numerical")) +
            QLatin1Char('\n');
    text += QStringLiteral("Motion Type: ") +
            (motionType == LINEAR ? QStringLiteral("Linear") : QStringLiteral("Rotation")) +
            QLatin1Char('\n');
    text += QStringLiteral("Id: ") + QString::number(id) + QLatin1Char('\n');
    text += QStringLiteral("Direction: ") + number(direction[0]) + QLatin1Char(' ') +
            number(direction[1]) + QLatin1Char(' ') + number(direction[2]) + QLatin1Char('\n');
    text += QStringLiteral("Lower: ") + number(lower) + QLatin1Char('\n');
    text += QStringLiteral("Upper: ") + number(upper) + QLatin1Char('\n');
    text += QStringLiteral("Home: ") + number(homePosition) + QLatin1Char('\n');
    // This is the number last given to SetPosition, not the one GetCurrentValue works out, so a
    // rotary axis set to 270 shows 270.
    text += QStringLiteral("Current Position: ") + number(value) + QLatin1Char('\n');
    text += QStringLiteral("Model Path: ") + modelPath + QLatin1Char('\n');
    text += QStringLiteral("Parent: ") + (parentNode ? parentNode->name : QStringLiteral("None")) +
            QLatin1Char('\n');
    text += QStringLiteral("Initial Transform: ") + SharedMethods::FieldText(initialTransform->matrix) +
            QLatin1Char('\n');
    text += QStringLiteral("Transform: ") + SharedMethods::FieldText(motionTransform->matrix) + QLatin1Char('\n');
    return text;
}

// ---- project file -----------------------------------------------------------------------------

QJsonObject AxisBase::WriteTo()
{
    QJsonObject object;
    object.insert(QStringLiteral("transform"), SharedMethods::FieldText(motionTransform->matrix));
    // Only this axis's own fixtures are written, keyed by node name; child axes need their own
    // call. Two fixtures with one name would overwrite each other in the object, so names must
    // differ within an axis.
    for (SoNode* child : childNodes)
        if (AxisAttachment* fixture = attachmentOf(child, AxisAttachment::Kind::UserFixture))
            object.insert(nodeName(child), fixture->GetAttachmentJson());
    return object;
}

void AxisBase::ReadFrom(const QJsonObject& object)
{
    // This also clears the fixtures of all axes below, so a parent must be read before its
    // children, or the fixtures just restored for them would be lost.
    RemoveAllFixtures();
    const QString transform = VESK::JsonText(object, QStringLiteral("transform"));
    int replaced = 0;
    if (!SharedMethods::SetMatrixFieldText(motionTransform->matrix, transform, &replaced))
        qWarning() << name << "has an unreadable transform in the project:" << transform;
    else if (replaced > 0)
        qWarning() << name << "has" << replaced
                   << "numbers in its transform in the project that are no finite numbers or lie "
                      "beyond"
                   << SharedMethods::kMaxFileCoordinate << "; they count as 0:" << transform;
    // The node stands somewhere else now; its bodies must stand there too.
    UpdateCollisionTransforms();

    const QString prefix = getUniquelyIdentifies::getInstance()->userFixtureNamePrefix;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Keys without the prefix, such as the transform, are no fixtures. An empty prefix would
        // match every key, so nothing is taken as a fixture then.
        if (prefix.isEmpty() || !it.key().startsWith(prefix))
            continue;
        const QJsonObject entry = it.value().toObject();
        const QString path = FindFixtureFileByType(VESK::JsonText(entry, QStringLiteral("type")));
        if (path.isEmpty()) {
            Prompts::Warning(this, axisText("Title"), axisText("FoundFixtureTypeErrorMsg"));
            continue;
        }
        // The fixture gets a newly chosen name instead of its stored key. Each one is added before
        // the next round, so that the next name takes it into account.
        const QString fixtureName = NextFixtureName();
        SoNode* fixture = g_fixtureMaker ? g_fixtureMaker(this, path, entry) : nullptr;
        if (!fixture) {
            qWarning() << name << "could not rebuild the fixture of" << path;
            continue;
        }
        // The name is set before addChild, so that everything registration calls already finds it.
        fixture->setName(SbName(fixtureName.toUtf8().constData()));
        addChild(fixture);
    }
    UpdateOperationWidget();
}

// ---- fixtures ---------------------------------------------------------------------------------

bool AxisBase::addFixture(QString path, float distance)
{
    if (path.isEmpty()) {
        Prompts::FileRequest file;
        file.parent = this;
        file.caption = axisText("Title");
        file.directory = ProgramFolder::InstalledPath(QStringLiteral("automaticFixtures"));
        file.filter = QStringLiteral("XML Files(*.xml)");
        path = Prompts::Handler().GetOpenFileName(file);
        // Cancelling the file choice ends the call with nothing changed, whereas cancelling the
        // distance keeps the one passed in and goes on.
        if (path.isEmpty())
            return false;
        Prompts::NumberRequest number;
        number.parent = this;
        number.title = axisText("InputDialogTitle");
        number.label = axisText("InputDialogDistance");
        number.value = distance;
        number.minimum = -1000;
        number.maximum = 1000;
        number.decimals = 1;
        distance = float(Prompts::Handler().GetDouble(number).value_or(distance));
    }
    // A relative path counts from the program folder, so the result does not depend on the current
    // directory.
    if (QFileInfo(path).isRelative())
        path = ProgramFolder::InstalledPath(path);
    if (!QFileInfo::exists(path)) {
        qWarning() << Q_FUNC_INFO << axisText("XmlExistedErrorMsg") << path;
        return false;
    }
    const QString fixtureName = NextFixtureName();
    SoNode* fixture = g_fixtureMaker ? g_fixtureMaker(this, path, QJsonObject()) : nullptr;
    if (!fixture) {
        qWarning() << name << "could not build the fixture of" << path;
        return false;
    }
    fixture->setName(SbName(fixtureName.toUtf8().constData()));
    addChild(fixture);
    // A distance up to 0.1 leaves the blocks where the maker put them; 0.2 moves them. The move
    // comes after addChild, when the fixture is already attached to this axis.
    if (distance > 0.1f) {
        if (auto* attachment = dynamic_cast<AxisAttachment*>(fixture))
            attachment->MoveBlocksTo(distance);
    }
    return true;
}

QString AxisBase::NextFixtureName() const
{
    // Reads the names from the scene children themselves, so a fixture counts as soon as it hangs
    // there. Other children are skipped, as their names play no part in the numbering.
    QStringList names;
    for (int i = 0; i < getNumChildren(); ++i)
        if (attachmentOf(getChild(i), AxisAttachment::Kind::UserFixture))
            names << nodeName(getChild(i));
    return getUniquelyIdentifies::getInstance()->userFixtureNamePrefix +
           QString::number(getUniquelyIdentifies::getNextNumber(names));
}

QString AxisBase::FindFixtureFileByType(const QString& type)
{
    // The user folder's fixture files (an imported package) when it has any, else the shipped.
    const QString folder = ProgramFolder::InstalledPath(QStringLiteral("automaticFixtures"));
    const QDir directory(folder);
    if (!directory.exists()) {
        Prompts::Warning(nullptr, axisText("Title"), axisText("XmlExistedErrorMsg"));
        return {};
    }
    // Sorting by name makes the choice repeatable: when two files carry the same type, the first
    // in the alphabet wins on each run.
    const QStringList files = directory.entryList({QStringLiteral("*.xml")}, QDir::Files,
                                                  QDir::Name | QDir::IgnoreCase);
    for (const QString& fileName : files) {
        QDomDocument document;
        XmlInput::Error error;
        if (!XmlInput::ReadFile(directory.filePath(fileName), BoundedFile::Kind::Fixture, document,
                                &error)) {
            qWarning() << "A fixture file that cannot be read is passed over:" << fileName
                       << error.message << error.line << error.column;
            // One damaged file does not end the search; the type may still be found in a later
            // one.
            continue;
        }
        const QDomElement config = document.documentElement()
                                       .firstChildElement(QStringLiteral("clampNode"))
                                       .firstChildElement(QStringLiteral("clampConfig"));
        if (config.attribute(QStringLiteral("type")) == type)
            return folder + QLatin1Char('/') + fileName;
    }
    // An empty path tells the caller that no readable file has this type, and ReadFrom then warns
    // and goes on with the next entry.
    return {};
}

// Gathers the fixtures of this axis and of the axes below it. The pointers are plain ones that
// take no reference, so they hold only as long as the fixtures stay in the scene.
QVector<SoNode*> AxisBase::CollectFixtures() const
{
    QVector<SoNode*> fixtures;
    for (SoNode* child : childNodes) {
        if (auto* axis = dynamic_cast<AxisBase*>(child))
            fixtures += axis->CollectFixtures();
        else if (attachmentOf(child, AxisAttachment::Kind::UserFixture))
            fixtures.append(child);
    }
    // Names are compared as text, so one ending in 10 comes before one ending in 2. The stable
    // sort leaves fixtures of the same name on different axes in the order of the walk.
    std::stable_sort(fixtures.begin(), fixtures.end(), [](SoNode* a, SoNode* b) {
        return nodeName(a) < nodeName(b);
    });
    return fixtures;
}

void AxisBase::RemoveAllFixtures()
{
    // removeChild takes entries out of childNodes, so the loop runs over a copy; walking the list
    // itself would skip entries or use a broken iterator.
    const QList<SoNode*> snapshot = childNodes;
    for (SoNode* child : snapshot) {
        if (auto* axis = dynamic_cast<AxisBase*>(child)) {
            axis->RemoveAllFixtures();
        } else if (AxisAttachment* fixture =
                       attachmentOf(child, AxisAttachment::Kind::UserFixture)) {
            if (treeItem)
                treeItem->removeChild(fixture->GetAttachmentTreeItem());
            removeChild(child);
        }
    }
}
