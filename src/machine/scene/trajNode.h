#pragma once
#include "JobPathItem.h"
#include "PathGeometry.h"

#include <Inventor/SbColor.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>

class SoCoordinate3;
class SoFieldSensor;
class SoSensor;
class myDragger;
class SoDrawStyle;
class SoIndexedLineSet;
class SoIndexedPointSet;
class SoMaterial;
class SoSwitch;

// The tool path of one NC item in the 3D scene, in its user coordinate system: an ISO item's work
// code as a polyline (one two-point segment per pair of consecutive waypoints); a curve's path in
// its own colour with its through points, which the user picks and drags; a drill item's hole as
// cylinders (a milled hole with its path); a slot or tenon as two prisms. At once a Coin separator
// (the scene part, named after the item) and a Qt widget (the parent of the node's panels).
//
// Scene layout, in child order: the path material (its emissive colour is the path colour), then
// the path switch holding the draw style, the path lines, the through-point switch and the hole
// or slot symbol; while a through point is dragged, its dragger follows as the last child.
//
// Ownership: the user coordinate system that shows the item holds the node (Coin reference
// count); the widget side never has a Qt parent. The node owns its private data; the scene nodes
// in it belong to the node's scene graph. The item is not owned: see JobPathItem for how the two
// stay linked.
class trajNode : public QWidget, public SoSeparator
{
public:
    // Builds the scene for the item (which may be null: an empty node) and draws it.
    explicit trajNode(JobPathItem* item);

    // Redraws from the item's current data: its work code for ISO items; the scene name follows
    // the item's name. Kinds that have no drawing yet, and a node whose item is gone, draw
    // nothing new.
    void UpdateTrajectory();

    // Appends the waypoints of a code text, read for the item's chain. An item without a chain:
    // the warning "chain is empty" and nothing appended.
    void extract_waypoints_from_string(const QString& code,
                                       QVector<QVector<double>>& waypoints) const;

    // Replaces the path by the segments through the waypoints (five values each; missing values
    // read as 0). An empty list leaves the path as it was.
    void BuildPathLines(const QVector<QVector<double>>& waypoints);

    // A left click on the path at the point (world coordinates): the dragger of the nearest
    // through point of a curve, the first and last excepted, replaces any dragger there was. The
    // point is taken into the user coordinate system's frame first.
    void PickWaypoint(const SbVec3f& point);
    // The index of the curve's through point nearest to the point (in the path's own frame; the
    // first of equally near ones), or -1 for other kinds or no points.
    int NearestWaypoint(const SbVec3f& point) const;
    // The position of a through point (in the path's own frame).
    SbVec3f WaypointPosition(int index) const;
    // Shows the through points (a left click on the path).
    void ShowWaypoints();
    // A right click on the path ends the editing: the through points hidden, the dragger gone.
    void EndWaypointEditing();
    // Takes the dragger and the sensor following it away; nothing when there is none.
    void ClearDragger();
    myDragger* Dragger() const;
    // The symbol of a drill item or of a slot or tenon, or null.
    SoSeparator* DrillSymbol() const;
    SoSeparator* RecSymbol() const;

    // The path of the job tree's current item stands out: it takes highlightColor and shows its
    // through points; otherwise it has its own colour and hides them. Redraws keep the choice.
    void SetHighlighted(bool highlighted);
    bool IsHighlighted() const;

    // The item drawn, or null once it is gone.
    JobPathItem* Item() const;

    // The user coordinate system node the path hangs under, set by that node.
    SoNode* coordinateSystemNode() const;
    void setCoordinateSystemNode(SoNode* node);

    // whichChild -3 (all shown) at construction; owners hide or show the whole drawing with it.
    SoSwitch* pathSwitch() const;
    // whichChild -1 (hidden) at construction; shows the through points.
    SoSwitch* waypointSwitch() const;

    SoMaterial* pathMaterial() const;
    SoDrawStyle* pathStyle() const;
    SoIndexedLineSet* pathLines() const;
    // The arrays the path's fields point into; empty before a path is drawn.
    const PathArrays& pathArrays() const;
    SoCoordinate3* waypointCoordinates() const;
    SoIndexedPointSet* waypointPoints() const;
    SbColor currentColor() const;

    static const SbColor isoColor;   // path colour of ISO and drill items
    static const SbColor curveColor; // path colour of curve items
    // Colour of the current item's path: orange stands out against the light background and
    // against the green and cyan paths around it.
    static const SbColor highlightColor;

protected:
    ~trajNode() override;

private:
    friend class JobPathItem;
    struct Private;

    void buildScene();
    void linkItem(JobPathItem* item);
    void showItemName();
    void showPathStyle(const SbColor& color, float lineWidth);
    void showPathColor();
    bool readChain(QString& chain) const;
    void drawCode(const QString& code);
    void setPath(const PathGeometry& geometry);
    // The path's fields point into the arrays (drawn from the code read for the chain, with the
    // code's qHash; empty and 0 for a path of waypoints), which the node keeps from then on.
    void setPath(std::shared_ptr<const PathArrays> arrays, const QString& chain,
                 const QString& code);
    void drawThroughPoints();
    void drawDrillSymbol();
    void drawRecSymbol();
    static void OnDraggerMoved(void* data, SoSensor* sensor);

    std::unique_ptr<Private> d;
};
