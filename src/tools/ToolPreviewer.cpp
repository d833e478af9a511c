#include "ToolPreviewer.h"

#include "LanguageReader.h"
#include "SceneViewer.h"
#include "ToolData.h"

#include <Inventor/Qt/SoQt.h>
#include <Inventor/SbColor.h>
#include <Inventor/SbRotation.h>
#include <Inventor/nodes/SoCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QDebug>
#include <QGridLayout>

#include <cmath>
#include <utility>

namespace VESK {

namespace {

ToolPreviewer* s_instance = nullptr;

} // namespace

ToolPreviewer* ToolPreviewer::getInstance(ToolData* tool)
{
    if (!s_instance)
        s_instance = new ToolPreviewer;
    if (tool)
        s_instance->showTool(tool);
    return s_instance;
}

ToolPreviewer* ToolPreviewer::existingInstance()
{
    return s_instance;
}

void ToolPreviewer::ResetForTesting()
{
    delete s_instance;
    s_instance = nullptr;
}

// It stays on top, as the tool library and the tool editor it is opened from do; given when the
// window is made, before its 3D view.
ToolPreviewer::ToolPreviewer() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
{
    s_instance = this;
    if (!SoQt::getTopLevelWidget())
        SoQt::init(this);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (SceneViewer::IsAvailable()) {
        m_viewer = new SceneViewer(this);
        m_viewer->setFeedbackVisibility(FALSE);
        m_viewer->setDecoration(FALSE);
        m_viewer->setBackgroundColor(SbColor(0.5f, 0.8f, 0.2f));
        layout->addWidget(m_viewer->getWidget(), 0, 0);
    } else {
        static bool told = false;
        if (!std::exchange(told, true))
            qWarning() << "No OpenGL context on this display: the tool preview shows nothing.";
    }
    resize(800, 600);
    // Its own title: the viewer inside would name the window after itself ("Examiner Viewer").
    setWindowTitle(VESK::Tr(QStringLiteral("ToolsManager"), QStringLiteral("ToolPreview")));
}

ToolPreviewer::~ToolPreviewer()
{
    delete m_viewer;
    if (m_scene)
        m_scene->unref();
    if (s_instance == this)
        s_instance = nullptr;
}

void ToolPreviewer::showTool(ToolData* tool)
{
    SoSeparator* scene = tool->GetSeparator();
    if (!scene)
        return;
    scene->ref();
    if (m_viewer) {
        m_viewer->setSceneGraph(scene);
        lookFromTheSide();
        m_viewer->ViewWholeScene();
    }
    if (m_scene)
        m_scene->unref();
    m_scene = scene;
}

void ToolPreviewer::lookFromTheSide()
{
    // A tool stands along its Z axis: seen along it, it is a disc. The view starts from the
    // side, a little from above and turned, with the tip pointing down.
    SoCamera* camera = m_viewer->getCamera();
    if (!camera)
        return;
    const float degree = float(M_PI / 180);
    camera->orientation =
        SbRotation(SbVec3f(1, 0, 0), 60 * degree) * SbRotation(SbVec3f(0, 0, 1), 30 * degree);
}

void ToolPreviewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (isVisible())
        raise();
}

} // namespace VESK
