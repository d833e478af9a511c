#pragma once
#include "CollisionObjectBuilder.h"
#include "SceneLinks.h"

#include <Inventor/nodes/SoSeparator.h>

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolBar;
class QToolButton;
class QTreeWidgetItem;
class SoMaterial;
class SoMatrixTransform;
class SoSwitch;

// How a kinematic tree node moves.
enum AxisMotionType { LINEAR = 0, ROTATION = 1, FIXED = 2, OTHER = 3 };

// "LINEAR", "ROTATION" or "FIXED" (trimmed, exact case); anything else is OTHER.
int ParseMotionType(const QString& text);

// One node of the machine's kinematic tree: at once its Coin scene group (colour, initial and
// motion transforms, model) and its Qt widget (the parent of its panels). Numerical and
// non-numerical axes derive from it.
//
// Ownership: Coin's reference count owns the node. The widget side never has a Qt parent, so
// nothing but Coin deletes it; its panels are its Qt children and go with it. The node owns its
// collision object.
//
// Transforms: Coin matrices act on row vectors; GetLocalTransform and GetWorldTransform are the
// collision library's column-vector form (SbMatrixToTransform). A model point is moved by the
// motion matrix first, then placed by the initial matrix, then by the parent's world transform.
class AxisBase : public QWidget, public SoSeparator, public SceneFrame
{
public:
    AxisBase();

    // A repeat copy of the same kind, built, marked as a repeat node.
    virtual AxisBase* Clone() = 0;
    // The node's project-file object: the motion matrix and its fixtures.
    virtual QJsonObject WriteTo();
    // Moves the node to the value of an NC word (its letter first, for example X12.5).
    virtual void SetValue(const QString& word) = 0;
    // The node's collision object and those of its registered subtree.
    virtual QVector<fcl::CollisionObjectf*> GetCollisionObjects();
    // The information text of the node.
    virtual QString GetAxisInfo();
    // initial matrix := m x initial matrix.
    virtual void ApplyTransform(const SbMatrix& m);
    // Moves the node: a translation along direction (LINEAR), a rotation in degrees about
    // direction (ROTATION), nothing (FIXED and others); then its collision objects follow.
    virtual void SetPosition(float x);

    // False for a child that is this node or carries it somewhere below (in any scene group, not
    // only through parent links): adding it would make the scene graph a loop.
    bool CanAdopt(SoNode* child);
    // Adds a child to the scene group and registers it (parent links, collision names, tree). A
    // child CanAdopt refuses is not added (a warning names both).
    void addChild(SoNode* child) override;
    // Unregisters a child and takes it out of the scene group.
    void removeChild(SoNode* child) override;
    using SoSeparator::removeChild;

    // The value read back from the motion matrix: the translation along direction (LINEAR), the
    // signed angle about direction in degrees, in (-180, 180] (ROTATION), else 0.
    double GetCurrentValue() const;
    fcl::Transform3f GetLocalTransform() const;
    fcl::Transform3f GetWorldTransform() const;
    // Names from the chain root down to this node.
    QStringList GetNodeNamePath() const;
    // name -> this node: the command processor's key for NC words of this axis.
    QMap<QString, SoNode*> GetCommandMap();
    QTreeWidgetItem* GetTreeWidgetItem();
    // Writes the world transforms into the collision objects of the registered subtree.
    void UpdateCollisionTransforms();
    void SetModelVisible(bool visible);
    void SetCollided(bool collided);
    void SetSelected(bool selected);
    void ResetColour();
    void ReadFrom(const QJsonObject& object);

    // Fixtures on the node.
    // Hangs a fixture built from a fixture file on the node; with distance above 0.1 its top
    // blocks move to that distance. An empty path asks for the file and the distance first. A
    // relative path is taken in the user folder (an imported package) or the program folder.
    // False when nothing was added.
    bool addFixture(QString path, float distance);
    QString NextFixtureName() const;
    static QString FindFixtureFileByType(const QString& type);
    QVector<SoNode*> CollectFixtures() const; // of the subtree, ordered by name
    void RemoveAllFixtures();
    // The node's panels (made on first use, Qt children of the node). The node panel holds the
    // fixture tool bar, the manual-translation row, the model's visibility, the fixtures of the
    // subtree and the optional debug buttons; the node tree shows it.
    void CreateOperationWidget();
    // Refreshes the node panel (building it first when missing): fixture list, buttons, slider,
    // and the manual-translation widget back in its row. Never moves the node.
    void UpdateOperationWidget();
    // The slider, value field and reset button of a manual move; a row of the node panel that
    // can also float as a window of its own.
    void CreateManualTranslationWidget();
    // The panel shown when the node is picked in the 3D view: move the axis or add a fixture.
    void ShowOperationPanel();
    // Removes the fixture chosen in the panel's fixture list when it hangs on this node itself.
    void RemoveSelectedFixture();
    // How fixtures restored from a project are built (installed by the fixture layer).
    static void SetFixtureMaker(FixtureMaker maker);
    // How the fixture manager window is made (installed by the window layer). Without one the
    // add-fixture button asks for one fixture file and its distance instead.
    static void SetFixtureManagerMaker(FixtureManagerMaker maker);

    // The automatic placement of every fixture of the subtree (its own, then its child axes'),
    // with the job regenerated once at the end.
    void AutoTransformFixtures();
    // Shows the node's fixture manager window (made when missing), or asks for one fixture file.
    void ShowFixtureManager();
    // The manager's choice: asks for the distance between copies, then adds count copies of each
    // file at 0, d, 2d, ...
    void AddFixturesFromManager(const QMap<QString, int>& paths);
    // Writes the fixture transform G-code file of the subtree's fixtures (asks where).
    void outFixtureTransformIsoCode();
    // The fixture transform G-code text; empty when no work coordinate system hangs under the
    // chain root.
    QString FixtureTransformIsoCode(bool* available = nullptr);
    // Writes the E-parameter coordinate file of the subtree's three fixtures (asks where).
    void FormatCoordinate();
    // The coordinate file's text; empty unless the subtree holds exactly three fixtures.
    QString FormatCoordinateText();
    // Rewrites the words of one letter in a G-code line (see FixtureCode).
    static void ReplaceAxisWordValue(QString& line, QChar letter, double value, bool add);

    // SceneFrame
    fcl::Transform3f GetFrameWorldTransform() override { return GetWorldTransform(); }
    QString GetFrameName() const override { return name; }
    SoNode* GetFrameParent() const override;

    QString name;
    int kind = 0;
    int motionType = LINEAR;
    SbVec3f color{1, 1, 1};
    SbVec3f collidedColor{1, 0, 0};
    SbVec3f selectedColor{1, 1, 0};
    int id = -1;
    SbVec3f direction{0, 0, 1};
    SbVec3f rotationCentre{0, 0, 0};
    double lower = 0;
    double upper = 0;
    double homePosition = 0;
    double value = 0;
    QString modelPath;
    AxisBase* parentNode = nullptr;
    SoMaterial* material = nullptr;
    SoMatrixTransform* initialTransform = nullptr;
    SoMatrixTransform* motionTransform = nullptr;
    SoNode* shape = nullptr;
    SoSwitch* modelSwitch = nullptr;
    CollisionObjectPtr collisionObject;
    double sliderStep = 0.001;
    QList<SoNode*> childNodes;
    int isRepeatNode = 0;
    QList<AxisBase*> repeatNodes;
    QWidget* operationWidget = nullptr; // the node panel, made on first use
    QFormLayout* formLayout = nullptr;
    QWidget* manualTranslationWidget = nullptr;
    QSlider* positionSlider = nullptr;
    QLineEdit* valueEdit = nullptr;
    QPushButton* resetButton = nullptr;
    int manualRow = -1;
    QToolBar* fixtureToolBar = nullptr;
    QToolButton* addFixtureButton = nullptr;
    QToolButton* removeFixtureButton = nullptr;
    QToolButton* removeAllFixtureButton = nullptr;
    QToolButton* autoTranslationButton = nullptr;
    QToolButton* fixtureIsoCodeButton = nullptr;
    QCheckBox* visibleCheckBox = nullptr;
    QComboBox* fixtureListComboBox = nullptr;
    QWidget* fixtureManager = nullptr; // a Qt child window of the node, made on first use
    int fixtureListRow = -1;
    QWidget* operationPanel = nullptr;
    QRadioButton* translateAxisRadio = nullptr;
    QRadioButton* addFixtureRadio = nullptr;
    QPushButton* acceptButton = nullptr;
    QTreeWidgetItem* treeItem = nullptr;

protected:
    ~AxisBase() override;

    // Builds the scene group once the members are filled: colour, the two transforms, the
    // model switch with the STL model of modelPath (made absolute), the move to startValue and
    // the collision object. A missing model file ends the program (fatal) or, with
    // fatalWhenModelMissing false, only logs and leaves the model empty.
    void BuildScene(float startValue, bool fatalWhenModelMissing);

    // The members a repeat copy takes from the node it copies.
    void CopyInto(AxisBase* copy) const;

    // The shared body of SetValue: the word's number after its first character.
    void SetValueFromWord(const QString& word);

private:
    // Manual moves: the slider moved to a step, a value typed, the reset to the home position.
    void onSliderMoved(int step);
    void onValueEdited(const QString& text);
    void resetToHome();
    void acceptOperationPanel();
    // The name paths ("X->Y->name") of the subtree's fixtures, ordered by fixture name.
    QStringList fixtureNamePaths() const;
    bool hasOwnFixture() const;

    void RegisterChild(SoNode* child);
    void UnregisterChild(SoNode* child);
    void updateCollisionTransforms(const fcl::Transform3f& world);
    void refreshNamePaths();
    void setDiffuse(const SbVec3f& colour);
};
