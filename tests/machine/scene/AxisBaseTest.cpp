/*
 * Checks the axes of the machine scene: how their description is parsed, how a position becomes a
 * transform, and how transforms, collision bodies, colours and name paths pass from parent to
 * child. Tests of a single axis build it themselves, while those about relations share the chain
 * X, Y, C, D, in which a move of one node must carry the bodies of the nodes below it. A recording
 * hub shows what the nodes report when they move or lose a child. Description errors that end the
 * program are run in a child process and judged by the log it leaves.
 */
#include "AxisTestSupport.h"
#include "SceneTestSupport.h"
#include "SharedMethods.h"
#include "UserModelNode.h"

#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSwitch.h>


#include <QTreeWidgetItem>

namespace {

// Applies the whole transform, rotation and translation, to a point given in the node's own
// coordinates.
Eigen::Vector3f mapPoint(const fcl::Transform3f& t, float x, float y, float z)
{
    return t * Eigen::Vector3f(x, y, z);
}

::testing::AssertionResult pointNear(const Eigen::Vector3f& actual, float x, float y, float z)
{
    // The tolerance is a distance, not a bound for each coordinate; it leaves room for float
    // rounding along the chain.
    if ((actual - Eigen::Vector3f(x, y, z)).norm() < 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "point is (" << actual.x() << ", " << actual.y()
                                         << ", " << actual.z() << "), expected (" << x << ", "
                                         << y << ", " << z << ")";
}

bool collide(fcl::CollisionObjectf* a, fcl::CollisionObjectf* b)
{
    // One contact is enough and no contact details are requested, since only the yes or no is
    // used.
    fcl::CollisionRequestf request(1, false);
    fcl::CollisionResultf result;
    return CollisionObjectBuilder::Collide(a, b, request, result);
}

class Axis : public SceneTest
{
protected:
    // A unit cube with one corner at the origin rather than centred on it, so a turn moves the
    // space it fills: 90 degrees about z takes x 0..1 to x -1..0. A test that needs a file of its
    // own passes another name.
    QString Box(const QString& name = "unit.stl")
    {
        return WriteBox(name, {0, 0, 0}, {1, 1, 1});
    }
};

// X moves along x; Y (placed 10 further in x) along y; C turns about z around a point 5 below
// it; D is fixed under C.
class Chain : public Axis
{
protected:
    void SetUp() override
    {
        Axis::SetUp();
        const QString model = Box();
        x.node = MakeAxis(AxisRecord("X", "LINEAR", "1 0 0", "0 0 0", model));
        // A numerical axis negates its initialization, so -10 puts Y at +10 in x. In the same way
        // C's -5 becomes a centre at z = +5.
        y.node = MakeAxis(AxisRecord("Y", "LINEAR", "0 1 0", "-10 0 0", model));
        c.node = MakeAxis(AxisRecord("C", "ROTATION", "0 0 1", "0 0 -5", model));
        d.node = MakeAxis(AxisRecord("D", "FIXED", "0 0 1", "0 0 0", model));
        // Scene nodes start with a reference count of zero and are deleted when it falls back to
        // zero. The fixture's own reference keeps a node alive when a test takes it out of its
        // parent.
        for (AxisBase* node : {x.node, y.node, c.node, d.node})
            node->ref();
        x->addChild(y.node);
        y->addChild(c.node);
        c->addChild(d.node);
    }
    void TearDown() override
    {
        // Gives back the references taken in SetUp, lowest node first. A node still in the chain
        // is then held by its parent and goes when the parent does.
        for (AxisBase* node : {d.node, c.node, y.node, x.node})
            node->unref();
        Axis::TearDown();
    }

    // A plain pointer with arrow access; it counts no references. Calls that need the pointer
    // itself use its node member.
    struct Ref
    {
        AxisBase* node = nullptr;
        AxisBase* operator->() const { return node; }
    };
    Ref x, y, c, d;
};

} // namespace

TEST(ParseMotionType, ExactTrimmedNames)
{
    // Blanks around the name are dropped, but case and spelling must match: "linear" and "ROTATE"
    // both give OTHER rather than the nearest type.
    const std::pair<const char*, int> cases[] = {{"LINEAR", LINEAR},   {" ROTATION ", ROTATION},
                                                 {"FIXED", FIXED},     {"linear", OTHER},
                                                 {"", OTHER},          {"ROTATE", OTHER}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseMotionType(c.first), c.second) << c.first;
}

TEST(ParseVector3, ThreeNumbersSeparatedByBlanks)
{
    // Runs of blanks count as one separator and commas as none. The count must be exactly three,
    // and "nan" is refused although number parsers commonly accept it.
    const std::pair<const char*, bool> cases[] = {
        {"1 0 0", true},    {"  1  0   0 ", true}, {"1,0,0", false}, {"1 0", false},
        {"1 0 0 0", false}, {"", false},           {"1 0 O", false}, {"1 0 nan", false}};
    for (const auto& c : cases) {
        // Starting from 9 9 9 shows that a successful parse really wrote the result. What a failed
        // parse leaves in the vector is not tested.
        SbVec3f v(9, 9, 9);
        EXPECT_EQ(ParseVector3(c.first, v), c.second) << c.first;
        if (c.second) {
            EXPECT_EQ(v, SbVec3f(1, 0, 0));
        }
    }
}

TEST_F(Axis, NumericalInitializationIsNegatedNonNumericalIsNot)
{
    Held<numericalAxis> numerical(MakeAxis(AxisRecord("Z", "LINEAR", "0 0 1", "0 0 250", Box())));
    // The sign differs by kind: a numerical axis turns 250 into -250, while the machine part below
    // keeps 250 as written.
    EXPECT_EQ(numerical->rotationCentre, SbVec3f(0, 0, -250));
    EXPECT_EQ(numerical->kind, 0);

    NonNumericalAxis* part =
        NonNumericalAxis::Create(PartRecord("Door", "LINEAR", "0 0 250", "1 0 0", "1 1 1", Box()));
    ASSERT_NE(part, nullptr);
    Held<NonNumericalAxis> held(part);
    EXPECT_EQ(part->rotationCentre, SbVec3f(0, 0, 250));
    EXPECT_EQ(part->kind, 1);
    // A machine part has no axis number of its own; its id stays at -1.
    EXPECT_EQ(part->id, -1);
}

TEST_F(Axis, NonNumericalPartWithAMalformedVectorIsDiscarded)
{
    // Each row breaks one of the three vectors and keeps the others valid. Such a part is refused
    // with a null result, where a numerical axis with a malformed vector ends the program.
    const char* fields[][3] = {{"0 0", "1 0 0", "1 1 1"}, {"0 0 0", "1,0,0", "1 1 1"},
                               {"0 0 0", "1 0 0", "1 1"}};
    for (const auto& f : fields) {
        EXPECT_EQ(NonNumericalAxis::Create(PartRecord("Cover", "FIXED", f[0], f[1], f[2], Box())),
                  nullptr) << f[0] << "|" << f[1] << "|" << f[2];
    }
}

TEST_F(Axis, SetValueReadsTheNumberAfterTheLetter)
{
    Held<numericalAxis> axis(MakeAxis(AxisRecord("X", "LINEAR", "1 0 0", "0 0 0", Box())));
    // The cases run in order on one axis. "X" and "Xabc" hold no number and must leave the -12.5
    // of the first case in place, and ".5" needs no leading zero.
    const std::pair<const char*, double> cases[] = {
        {"X-12.5", -12.5}, {"X", -12.5}, {"Xabc", -12.5}, {"X.5", 0.5}, {"X7", 7}};
    for (const auto& c : cases) {
        axis->SetValue(c.first);
        EXPECT_DOUBLE_EQ(axis->value, c.second) << c.first;
        // Compared more loosely than the stored value, because the current value is read back from
        // the node's motion and not from the stored double.
        EXPECT_NEAR(axis->GetCurrentValue(), c.second, 1e-4) << c.first;
    }
}

TEST_F(Axis, RotationReadsBackTheSignedAngle)
{
    // Negative directions are included because the angle must come back with the sign it was set
    // with, whichever way the axis points.
    for (const char* direction : {"0 0 1", "0 0 -1", "1 0 0", "0 -1 0"}) {
        Held<numericalAxis> axis(
            MakeAxis(AxisRecord("C", "ROTATION", direction, "0 0 30", Box())));
        // The angle is read back within half a turn of zero, so whole turns are lost: 270 - 360 =
        // -90, -270 + 360 = 90 and 390 - 360 = 30.
        const std::pair<float, double> cases[] = {{0, 0},      {90, 90},    {-90, -90},
                                                  {45, 45},    {-135, -135}, {179, 179},
                                                  {270, -90},  {-270, 90},   {390, 30}};
        for (const auto& c : cases) {
            axis->SetPosition(c.first);
            EXPECT_NEAR(axis->GetCurrentValue(), c.second, 1e-3) << direction << " " << c.first;
        }
    }
}

TEST_F(Axis, RotationAtZeroStillCarriesItsCentre)
{
    Held<numericalAxis> axis(MakeAxis(AxisRecord("C", "ROTATION", "0 0 1", "1 2 3", Box())));
    axis->SetPosition(0);
    SbMatrix expected;
    // The initialization 1 2 3 is negated into the centre. At angle zero the matrix is this
    // translation and not the identity; otherwise the model would jump on the first turn.
    expected.setTranslate(SbVec3f(-1, -2, -3));
    EXPECT_TRUE(axis->motionTransform->matrix.getValue().equals(expected, 1e-6f));
}

TEST_F(Chain, FixedNodeStoresTheValueButDoesNotMove)
{
    // The value is stored, yet the matrix stays exactly the identity (tolerance 0), so the
    // position read back from the motion is 0 and not 50.
    d->SetPosition(50);
    EXPECT_DOUBLE_EQ(d->value, 50);
    EXPECT_TRUE(d->motionTransform->matrix.getValue().equals(SbMatrix::identity(), 0));
    EXPECT_EQ(d->GetCurrentValue(), 0);
}

TEST_F(Chain, WorldTransformsAreComposedDownTheChain)
{
    // All three axes are moved before anything is read, so the expected points include every
    // parent's motion.
    x->SetPosition(100);
    y->SetPosition(20);
    c->SetPosition(90);

    // X: moved 100 along x.
    EXPECT_TRUE(pointNear(mapPoint(x->GetWorldTransform(), 0, 0, 0), 100, 0, 0));
    // Y: 20 along y, placed 10 along x, under X.
    EXPECT_TRUE(pointNear(mapPoint(y->GetWorldTransform(), 0, 0, 0), 110, 20, 0));
    // C: turned 90 degrees about z, then its centre (0 0 5) from the motion and again from the
    // placement: (1, 0, 0) -> (0, 1, 0) -> (0, 1, 10), under Y.
    EXPECT_TRUE(pointNear(mapPoint(c->GetWorldTransform(), 1, 0, 0), 110, 21, 10));
    // (0, 1, 0) turns to (-1, 0, 0), is raised by 10 to (-1, 0, 10), and with Y's origin at (110,
    // 20, 0) lands on (109, 20, 10).
    EXPECT_TRUE(pointNear(mapPoint(c->GetWorldTransform(), 0, 1, 0), 109, 20, 10));
    // D is fixed under C and so takes C's placement.
    EXPECT_TRUE(TransformNear(d->GetWorldTransform(), c->GetWorldTransform(), 1e-4f));
    // The local transform leaves out X and Y: the same point that stands at (110, 21, 10) in the
    // world is at (0, 1, 10) here.
    EXPECT_TRUE(pointNear(mapPoint(c->GetLocalTransform(), 1, 0, 0), 0, 1, 10));
}

TEST_F(Chain, CollisionObjectsFollowEveryMove)
{
    x->SetPosition(100);
    y->SetPosition(20);
    c->SetPosition(90);
    // D was never moved itself; its body has to follow from the moves above it.
    for (AxisBase* node : {x.node, y.node, c.node, d.node})
        EXPECT_TRUE(TransformNear(node->collisionObject->getTransform(), node->GetWorldTransform(),
                                  1e-4f))
            << node->name.toStdString();

    // A probe through the face x = 110 of C's unit cube, which now spans x 109..110, y 20..21,
    // z 10..11 (meshes touch where their surfaces cross).
    CollisionObjectPtr probe = BoxObject({109.5f, 20.4f, 10.4f}, {110.5f, 20.6f, 10.6f});
    EXPECT_TRUE(collide(probe.get(), c->collisionObject.get()));
    // Only the root moves, but C's cube goes from x 109..110 to x 9..10 and D's with it, so the
    // probe is left in empty space.
    x->SetPosition(0);
    EXPECT_FALSE(collide(probe.get(), c->collisionObject.get()));
    EXPECT_FALSE(collide(probe.get(), d->collisionObject.get()));
    c->SetPosition(0);
    x->SetPosition(110);
    // Unturned, C's cube spans x 120..121: the probe is clear of it.
    EXPECT_FALSE(collide(probe.get(), c->collisionObject.get()));
}

TEST_F(Chain, NamePathsAndCollisionNamesStartAtTheRoot)
{
    EXPECT_EQ(d->GetNodeNamePath(), (QStringList{"X", "Y", "C", "D"}));
    EXPECT_EQ(CollisionObjectBuilder::NamePath(d->collisionObject.get()),
              (QStringList{"X", "Y", "C", "D"}));
    // One body for each of the four nodes, the node's own first and those of its descendants after
    // it.
    EXPECT_EQ(x->GetCollisionObjects().size(), 4);
    EXPECT_EQ(x->GetCollisionObjects().first(), x->collisionObject.get());
    EXPECT_EQ(c->GetCommandMap().value("C"), static_cast<SoNode*>(c.node));
}

TEST_F(Chain, AChildWithAParentIsShownButNotRegisteredTwice)
{
    Held<numericalAxis> other(MakeAxis(AxisRecord("B", "LINEAR", "1 0 0", "0 0 0", Box())));
    other->addChild(c.node);
    // The qualified call looks among the scene children, where a missing node gives -1. C is
    // therefore drawn under B as well, while its parent, its name path and B's list of child axes
    // stay as they were.
    EXPECT_GE(other->SoSeparator::findChild(c.node), 0);
    EXPECT_EQ(c->parentNode, y.node);
    EXPECT_TRUE(other->childNodes.isEmpty());
    EXPECT_EQ(c->GetNodeNamePath(), (QStringList{"X", "Y", "C"}));
    other->removeChild(c.node);
}

// A node that would carry itself turns the scene graph into a loop that every traversal follows
// for ever; addChild refuses such a child whichever way the loop would close.
TEST_F(Chain, RefusesAChildThatWouldCarryItself)
{
    // B shows C without carrying it (C hangs under Y already).
    Held<numericalAxis> b(MakeAxis(AxisRecord("B", "LINEAR", "1 0 0", "0 0 0", Box())));
    b->addChild(c.node);
    // The loops, in order: D under itself, X under its descendant C, Y under its descendant D, and
    // B under C. The last would close only through the scene, because B shows C without being its
    // registered parent.
    const struct
    {
        AxisBase* parent;
        AxisBase* child;
    } refused[] = {{d.node, d.node}, {c.node, x.node}, {d.node, y.node}, {c.node, b.node}};
    for (const auto& link : refused) {
        // Cleared for each case, so that the warning found below belongs to this pair.
        log.Clear();
        const int children = link.parent->getNumChildren();
        EXPECT_FALSE(link.parent->CanAdopt(link.child));
        link.parent->addChild(link.child);
        // Neither the scene children nor the registered child axes may change; a child refused in
        // only one of the two would leave them disagreeing.
        EXPECT_EQ(link.parent->getNumChildren(), children) << link.parent->name.toStdString();
        EXPECT_FALSE(link.parent->childNodes.contains(link.child));
        EXPECT_TRUE(log.ContainsWarning(link.parent->name + " refuses to carry \"" +
                                        link.child->name + "\""));
    }
    // X and B were offered as children and refused, so they must not have been given a parent
    // along the way.
    EXPECT_EQ(x->parentNode, nullptr);
    EXPECT_EQ(b->parentNode, nullptr);
    // Not a loop: a node beside the chain, and one shown in two groups.
    Held<numericalAxis> e(MakeAxis(AxisRecord("E", "LINEAR", "1 0 0", "0 0 0", Box())));
    EXPECT_TRUE(d->CanAdopt(e.node));
    // C already hangs below X through Y. Showing it a second time under X closes no loop, because
    // C does not carry X.
    EXPECT_TRUE(x->CanAdopt(c.node));
    b->removeChild(c.node);
}

TEST_F(Chain, RemovingAChildUnregistersItAndTellsTheHub)
{
    // Created after the chain is built, so it records only what the removal causes.
    RecordingHub hub;
    y->removeChild(c.node);
    EXPECT_FALSE(y->childNodes.contains(c.node));
    EXPECT_EQ(c->parentNode, nullptr);
    EXPECT_EQ(hub.resets, 1);
    // The last update names the chain that remains, ending at the former parent Y.
    EXPECT_EQ(hub.updates.last(), (QStringList{"X", "Y"}));
    // C is now the root of its own subtree, and the name stored for D's body must be rewritten
    // although D itself was not touched. Adding C back restores the full path.
    EXPECT_EQ(CollisionObjectBuilder::NamePath(d->collisionObject.get()),
              (QStringList{"C", "D"}));
    y->addChild(c.node);
    EXPECT_EQ(CollisionObjectBuilder::NamePath(d->collisionObject.get()),
              (QStringList{"X", "Y", "C", "D"}));

    // Removing by index takes it out of the scene only.
    y->SoSeparator::removeChild(y->SoSeparator::findChild(c.node));
    EXPECT_TRUE(y->childNodes.contains(c.node));
}

TEST_F(Chain, EveryMoveAsksTheHubToRefreshItsChain)
{
    RecordingHub hub;
    c->SetPosition(10);
    // One move gives one update, and its path ends at the node that moved; D is not reported
    // separately.
    ASSERT_EQ(hub.updates.size(), 1);
    EXPECT_EQ(hub.updates.first(), (QStringList{"X", "Y", "C"}));
}

TEST_F(Chain, ColoursReachChildAxesAndRepeatCopies)
{
    // A clone keeps the name Y but is marked as a repeat. The parent files it under repeatNodes,
    // so it does not count as a second child axis.
    AxisBase* copy = y->Clone();
    EXPECT_EQ(copy->isRepeatNode, 1);
    EXPECT_EQ(copy->name, "Y");
    x->addChild(copy);
    EXPECT_TRUE(x->repeatNodes.contains(copy));
    EXPECT_FALSE(x->childNodes.contains(copy));

    // The collision colour runs downwards only: C turns red with Y, while X above keeps its own
    // colour.
    y->SetCollided(true);
    EXPECT_EQ(SbVec3f(c->material->diffuseColor[0].getValue()), SbVec3f(1, 0, 0));
    EXPECT_EQ(SbVec3f(x->material->diffuseColor[0].getValue()), SbVec3f(0.2f, 0.4f, 0.6f));
    // Colouring X reaches the repeat copy as well. Selection then replaces the red with yellow,
    // and the reset brings back the described colour.
    x->SetCollided(true);
    EXPECT_EQ(SbVec3f(copy->material->diffuseColor[0].getValue()), SbVec3f(1, 0, 0));
    x->SetSelected(true);
    EXPECT_EQ(SbVec3f(copy->material->diffuseColor[0].getValue()), SbVec3f(1, 1, 0));
    x->ResetColour();
    EXPECT_EQ(SbVec3f(copy->material->diffuseColor[0].getValue()), SbVec3f(0.2f, 0.4f, 0.6f));
    x->SetModelVisible(false);
    EXPECT_EQ(copy->modelSwitch->whichChild.getValue(), SO_SWITCH_NONE);
    EXPECT_EQ(x->modelSwitch->whichChild.getValue(), SO_SWITCH_NONE);
    x->removeChild(copy);
}

TEST_F(Chain, WriteToThenReadFromRestoresTheMotionAndTheCollisionObjects)
{
    c->SetPosition(-90);
    const QJsonObject written = c->WriteTo();
    // Moved away from -90 first, so that reading has to restore the angle rather than find it
    // already there.
    c->SetPosition(0);
    c->ReadFrom(written);
    EXPECT_NEAR(c->GetCurrentValue(), -90, 1e-3);
    EXPECT_TRUE(TransformNear(c->collisionObject->getTransform(), c->GetWorldTransform(), 1e-4f));
    // D was not written, but it hangs under C, so its body must follow the restored motion too.
    EXPECT_TRUE(TransformNear(d->collisionObject->getTransform(), d->GetWorldTransform(), 1e-4f));
    EXPECT_EQ(c->WriteTo(), written);
}

TEST_F(Chain, TreeItemListsTheChildAxes)
{
    QTreeWidgetItem* item = x->GetTreeWidgetItem();
    // A second request returns the same item instead of building another tree.
    EXPECT_EQ(x->GetTreeWidgetItem(), item);
    EXPECT_EQ(item->text(1), "X");
    EXPECT_EQ(item->data(1, Qt::UserRole).toString(), "X");
    EXPECT_EQ(item->data(1, Qt::UserRole + 1).toString(), "NumericalAxis");
    ASSERT_EQ(item->childCount(), 1);
    EXPECT_EQ(item->child(0)->text(1), "Y");
    // The items nest as the axes do: child 0 of X is Y, its child 0 is C, and the child of that is
    // D.
    EXPECT_EQ(item->child(0)->child(0)->child(0)->text(1), "D");
}

TEST_F(Chain, ModelNodesHungOnAnAxisMoveWithIt)
{
    auto* model = new UserModelNode;
    model->setName("WorkPiece_1");
    // The model is loaded before the node joins the chain, so its body must take on C's placement
    // when it is added.
    model->ReplaceModel(Box("piece.stl"));
    c->addChild(model);
    EXPECT_EQ(model->GetNodeNamePath(), (QStringList{"X", "Y", "C", "WorkPiece_1"}));
    x->SetPosition(55);
    // The model has no placement of its own here, so its transform equals C's, even when it is X,
    // two levels above C, that moves.
    EXPECT_TRUE(TransformNear(model->collisionObject->getTransform(), c->GetWorldTransform(), 1e-4f));
    EXPECT_TRUE(x->GetCollisionObjects().contains(model->collisionObject.get()));
}

TEST_F(Axis, InformationTextNamesTheNode)
{
    Held<numericalAxis> axis(MakeAxis(AxisRecord("X", "FIXED", "1 0 0", "0 0 0", Box())));
    const QString info = axis->GetAxisInfo();
    EXPECT_TRUE(info.startsWith("Axis Name: X\nAxis Type: Numerical\nMotion Type: Rotation\n"));
    EXPECT_TRUE(info.contains("Parent: None\n"));
    EXPECT_TRUE(info.endsWith(QString(38, '-') + "\n" + QString(38, '-') + "\n"));
}

// The configuration errors of a numerical axis end the program: in a child process, which
// leaves exit code 1 and the reason in the log.
TEST_F(Axis, MalformedInitializationEndsTheProgram)
{
    // The model is valid, which leaves the two-number initialization as the only reason to stop.
    // The local log is the child's output and hides the fixture's log of the same name.
    const QString model = Box();
    const QString log = RunExpectingFatalExit(
        [&] { MakeAxis(AxisRecord("X", "LINEAR", "1 0 0", "0 0", model)); });
    EXPECT_TRUE(log.contains("[FATAL]")) << log.toStdString();
    EXPECT_TRUE(log.contains("Initialization size is not 3")) << log.toStdString();
}

TEST_F(Axis, MalformedDirectionEndsTheProgram)
{
    // Three numbers, but separated by commas, which the parser does not split on. The message has
    // to name the axis so that the entry can be found in the description.
    const QString model = Box();
    const QString log = RunExpectingFatalExit(
        [&] { MakeAxis(AxisRecord("Y", "LINEAR", "0,1,0", "0 0 0", model)); });
    EXPECT_TRUE(log.contains("Direction size is not 3\tName:Y")) << log.toStdString();
}

// A direction that is three parts but not three numbers ends the program at start, instead of
// passing here and ending it later in the middle of a conversion.
TEST_F(Axis, DirectionWithALetterForADigitEndsTheProgram)
{
    const QString model = Box();
    const QString log = RunExpectingFatalExit(
        [&] { MakeAxis(AxisRecord("C", "ROTATION", "1 0 O", "0 0 0", model)); });
    EXPECT_TRUE(log.contains("Direction size is not 3\tName:C")) << log.toStdString();
    // The message must quote the text as written, since the name alone would not show that the
    // last sign is a letter.
    EXPECT_TRUE(log.contains("1 0 O")) << log.toStdString();
}

TEST_F(Axis, MissingModelEndsTheProgram)
{
    // A numerical axis cannot do without its model file; for a machine part the same error is only
    // logged.
    const QString log = RunExpectingFatalExit(
        [&] { MakeAxis(AxisRecord("Z", "LINEAR", "0 0 1", "0 0 0", "nowhere/Z.stl")); });
    EXPECT_TRUE(log.contains("[FATAL]")) << log.toStdString();
    EXPECT_TRUE(log.contains("\tName:Z")) << log.toStdString();
}

TEST_F(Axis, RepeatCopyOfAnAxisWhoseModelWentMissingEndsTheProgram)
{
    // The file exists while the axis is built and is deleted just before the clone, so it must be
    // the copy that fails. It has a name of its own, and both steps run in the child process.
    const QString model = Box("vanishing.stl");
    const QString log = RunExpectingFatalExit([&] {
        AxisBase* axis = MakeAxis(AxisRecord("Y", "LINEAR", "0 1 0", "0 0 0", model));
        QFile::remove(model);
        axis->Clone();
    });
    EXPECT_TRUE(log.contains("\tName:Y")) << log.toStdString();
}

TEST_F(Axis, MissingModelOfAMachinePartOnlyLogs)
{
    NonNumericalAxis* part = NonNumericalAxis::Create(
        PartRecord("Guard", "FIXED", "0 0 0", "0 0 1", "1 1 1", "nowhere/Guard.stl"));
    // The part is still created, only without a collision body, so code that uses the body must
    // allow for none.
    ASSERT_NE(part, nullptr);
    Held<NonNumericalAxis> held(part);
    EXPECT_FALSE(part->collisionObject);
    EXPECT_TRUE(log.Contains("Guard"));
}

// A model file that is there but is no mesh leaves the axis without a body; that is written as a
// warning, not a debug line nobody reads.
TEST_F(Axis, AModelThatIsNoMeshIsWarnedAbout)
{
    // Unlike a missing file, an unreadable one does not end the program: the axis is built and has
    // no collision body.
    const QString garbage = WriteMesh("garbage.stl", "this is not a mesh at all");
    Held<numericalAxis> axis(MakeAxis(AxisRecord("X", "LINEAR", "1 0 0", "0 0 0", garbage)));
    EXPECT_FALSE(axis->collisionObject);
    EXPECT_TRUE(log.ContainsWarning("Failed to load STL file: " + garbage))
        << log.Messages().join('\n').toStdString();
}

// A model path naming a pipe used to keep the start waiting for ever.
TEST_F(Axis, AModelPathNamingAPipeBuildsTheAxisWithoutABody)
{
    const QString path = folder.FilePath("pipe.stl");
    PipeInPlaceOfAFile pipe(path);
    ASSERT_TRUE(pipe.Made());
    Held<numericalAxis> axis(MakeAxis(AxisRecord("X", "LINEAR", "1 0 0", "0 0 0", path)));
    EXPECT_FALSE(axis->collisionObject);
    // The path has to be recognised as no ordinary file before it is opened, because opening a
    // pipe for reading can block until something opens it for writing.
    EXPECT_EQ(pipe.Opened(), 0);
    EXPECT_TRUE(log.ContainsWarning(path));
}
