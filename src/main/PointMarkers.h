#pragma once
#include <Inventor/SbColor.h>
#include <Inventor/SbVec3f.h>
#include <Inventor/nodes/SoSeparator.h>

#include <functional>

class QWidget;

// A marker the user puts into the scene: an abstract scene node with a kind (0 for a point), a
// colour, a position and a radius; BuildShape makes its children from these fields.
class shape : public SoSeparator
{
public:
    virtual void BuildShape() = 0;

    int kind = 0;
    SbColor colour{1, 0, 0};
    SbVec3f position{0, 0, 0};
    float radius = 5;
};

// A red sphere of radius 5 at a position. Held by the main window's marker list and by the scene
// group it is added to (Coin reference counts).
class pointShape : public shape
{
public:
    explicit pointShape(const SbVec3f& at);
    // Under a separator: the colour as diffuse material, a translation to the position, a sphere
    // of the radius.
    void BuildShape() override;
};

namespace PointMarkers {

// The window in which the user types a marker's coordinates: "X:", "Y:", "Z:" (each "0.0") and
// the button "确认", a separate window of parent that stays on top. The button hands the three
// values (a text that is no number gives 0) to add and closes the window, which is then hidden.
QWidget* MakeInputWindow(QWidget* parent, const std::function<void(const SbVec3f&)>& add);

} // namespace PointMarkers
