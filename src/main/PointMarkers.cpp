/*
 * Provides a marker node and the window that asks for its coordinates. The constructor only fills
 * in the fields; the marker has nothing to draw until BuildShape makes its children. The window
 * creates no marker itself but hands the typed position to a callback.
 */
#include "PointMarkers.h"

#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSphere.h>
#include <Inventor/nodes/SoTranslation.h>

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <iostream>

pointShape::pointShape(const SbVec3f& at)
{
    kind = 0;
    colour.setValue(1, 0, 0);
    position = at;
    radius = 5;
    std::cout << "construct pointShape" << std::endl;
}

// The fields are copied into the new nodes, so changing them later does not alter the drawing, and
// a second call appends another group.
void pointShape::BuildShape()
{
    auto* group = new SoSeparator;
    group->ref();
    auto* material = new SoMaterial;
    material->diffuseColor = colour;
    auto* move = new SoTranslation;
    move->translation = position;
    auto* sphere = new SoSphere;
    sphere->radius = radius;
    // Coin applies a material and a translation to the siblings after them, so the sphere must
    // come last.
    group->addChild(material);
    group->addChild(move);
    group->addChild(sphere);
    addChild(group);
    group->unref();
}

namespace PointMarkers {

QWidget* MakeInputWindow(QWidget* parent, const std::function<void(const SbVec3f&)>& add)
{
    auto* window = new QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint);
    window->setWindowTitle(QStringLiteral("输入坐标"));
    auto* column = new QVBoxLayout(window);
    auto* form = new QFormLayout;
    QLineEdit* edits[3];
    const char* const labels[] = {"X:", "Y:", "Z:"};
    for (int i = 0; i < 3; ++i) {
        edits[i] = new QLineEdit(QStringLiteral("0.0"));
        edits[i]->setObjectName(QString(QLatin1Char(labels[i][0])));
        form->addRow(QLatin1String(labels[i]), edits[i]);
    }
    column->addLayout(form);
    auto* confirm = new QPushButton(QStringLiteral("确认"));
    column->addWidget(confirm);
    // The pointers and add are captured by value because the locals are gone when the button is
    // clicked. toFloat expects a decimal point: "1,5" gives 0.
    QObject::connect(confirm, &QPushButton::clicked, window, [window, edits, add] {
        add(SbVec3f(edits[0]->text().toFloat(), edits[1]->text().toFloat(),
                    edits[2]->text().toFloat()));
        window->close();
    });
    return window;
}

} // namespace PointMarkers
