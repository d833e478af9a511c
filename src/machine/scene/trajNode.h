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
class SoDrawStyle;
class SoIndexedLineSet;
class SoIndexedPointSet;
class SoMaterial;
class SoSwitch;

// The tool path of one NC item in the 3D scene: the item's work code drawn as a polyline in its
// user coordinate system (one two-point segment per pair of consecutive waypoints), with a
// hidden group for the through points of curve items. At once a Coin separator (the scene part,
// named after the item) and a Qt widget (the parent of the node's panels).
//
// Scene layout, in child order: the path material (its emissive colour is the path colour), then
// the path switch holding the draw style, the path lines and the through-point switch.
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

    std::unique_ptr<Private> d;
};
