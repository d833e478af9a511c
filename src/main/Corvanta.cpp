// The main window itself: its making and going, the layout of the optimisation mode, the picking
// in the viewer and the window's events. Its construction, menus, actions, project operations,
// windows and shell operations are in the Corvanta*.cpp files beside it.
#include "Corvanta.h"

#include "CorvantaTexts.h"
#include "FloatingWindows.h"
#include "JobPostProcessor.h"
#include "LongWork.h"
#include "MainWindowLayout.h"
#include "MotionNodeManager.h"
#include "MotionNodeTreeWidget.h"
#include "ParaReader.h"
#include "ProgramRestart.h"
#include "ProgressWindow.h"
#include "ScenePicking.h"
#include "SceneViewer.h"
#include "SoftwareVersion.h"
#include "TreeWidgetManager.h"

#include <Inventor/events/SoMouseButtonEvent.h>
#include <Inventor/nodes/SoEventCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QCloseEvent>
#include <QDebug>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include <memory>
#include <utility>

using CorvantaTexts::Text;

Corvanta::Corvanta(const QString& configPath, QWidget*) : QMainWindow(nullptr)
{
    setWindowIcon(QIcon(QStringLiteral(":/Icon/Logo.png")));
    setAcceptDrops(true);
    setObjectName(ObjectNameText());
    m_programVersion = GetSoftwareVersion();
    nameJob();
    // The window is shown maximised; where no window manager maximises it (a bare X server) it
    // still covers the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());

    // Long work shows its progress above the window and offers Cancel.
    m_progressWindow = new ProgressWindow(this);
    LongWork::InstallView(std::make_unique<ProgressView>(m_progressWindow));
    LongWork::AddListener(this);
    InitialSharedToolBar(configPath);
    InitialOptimalWidget();
    ShowOptimalLayout();
    if (LoadTemplate())
        qInfo().noquote() << Text(QStringLiteral("LoadTemplateScessful"));
    m_sharedToolBar->hide();
    watchJobChanges();
    markJobClean();
    ProgramRestart::SetEndCheck(this, [this] { return closeEditors() && settleUnsavedJob(); });
}

Corvanta::~Corvanta()
{
    ProgramRestart::ClearEndCheck(this);
    // The progress of long work is shown by the newest window: one that goes leaves a newer
    // one's view in place.
    LongWork::RemoveListener(this);
    std::unique_ptr<LongWork::View> view = LongWork::InstallView(nullptr);
    const auto* mine = dynamic_cast<const ProgressView*>(view.get());
    if (!mine || mine->Window() != m_progressWindow)
        LongWork::InstallView(std::move(view));
    returnLentWidgets();
    // The job's items hang their tool paths in the machine scene: they go while it is whole.
    delete m_programTree;
    m_programTree = nullptr;
    // The node tree calls the hub through its services: it goes before them.
    delete m_nodeTree;
    m_nodeTree = nullptr;
    // The menus have no parent (the menu bar only shows them); they go with the window.
    for (QMenu* menu : {m_fileMenu, m_settingMenu, m_operationMenu, m_aboutMenu, m_debugMenu})
        delete menu;
    delete m_viewer;
    m_viewer = nullptr;
    for (SoNode* marker : qAsConst(m_pointMarkers))
        marker->unref();
    if (m_viewerRoot)
        m_viewerRoot->unref();
    if (m_sceneRoot)
        m_sceneRoot->unref();
}

void Corvanta::returnLentWidgets()
{
    // The tool library window and the hub live for the whole process: their widgets are taken
    // back from the tabs and toolbar areas before the window deletes what it holds.
    const auto takeBackTab = [this](QWidget* page, QWidget* owner, Qt::WindowFlags flags) {
        if (!page)
            return;
        const int index = m_tabWidget->indexOf(page);
        if (index >= 0)
            m_tabWidget->removeTab(index);
        page->hide();
        page->setParent(owner, flags);
    };
    takeBackTab(m_toolManagerTab, nullptr, Qt::Window);
    // The post-processor's template toolbar lives as long as the process.
    if (QToolBar* templates = JobPostProcessor::Instance().GetToolBar();
        templates && templates->parent() == this) {
        removeToolBar(templates);
        templates->hide();
        templates->setParent(nullptr);
    }
    if (!m_hub)
        return;
    takeBackTab(m_spindleTab, m_hub, Qt::SubWindow);
    if (QToolBar* hubToolBar = m_hub->toolBar) {
        removeToolBar(hubToolBar);
        hubToolBar->setParent(m_hub);
    }
    if (m_hub->checkerMenu && m_operationMenu)
        m_operationMenu->removeAction(m_hub->checkerMenu->menuAction());
}

// --- layout
// -----------------------------------------------------------------------------------------

void Corvanta::ShowOptimalLayout()
{
    // Toolbars and docks of the window's own layout are its direct children; toolbars inside
    // panels (a node panel's fixture toolbar) are not the window's to hide.
    for (QToolBar* toolBar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly))
        removeToolBar(toolBar);
    for (QDockWidget* dock : findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly))
        removeDockWidget(dock);

    m_menuBar->clear();
    while (m_centralStack->count() > 0)
        m_centralStack->removeWidget(m_centralStack->widget(0));

    for (QMenu* menu : {m_fileMenu, m_operationMenu, m_settingMenu, m_aboutMenu, m_debugMenu})
        m_menuBar->addMenu(menu);

    // Toolbars are added before they are made visible: a toolbar shown without a parent would
    // flash up as a window of its own. The post-processor's template toolbar follows the hub's.
    QToolBar* templates = JobPostProcessor::Instance().GetToolBar();
    for (QToolBar* toolBar :
         {m_fileToolBar, m_operationToolBar, m_hub->toolBar, templates, m_debugToolBar})
        if (toolBar)
            addToolBar(Qt::TopToolBarArea, toolBar);
    addToolBar(Qt::RightToolBarArea, m_sharedToolBar);
    for (QToolBar* toolBar : {m_fileToolBar, m_operationToolBar, m_hub->toolBar, templates,
                              m_debugToolBar, m_sharedToolBar})
        if (toolBar)
            toolBar->setVisible(true);

    placeOperationDock();
    m_centralStack->addWidget(m_viewerContainer);
    IsAdministrator(false);
}

void Corvanta::placeOperationDock()
{
    ParaReader reader;
    const Qt::DockWidgetArea area = MainWindowLayout::DockAreaOf(MainWindowLayout::DockAreaSetting(
        reader.Text(QStringLiteral("MainInterface/DockWidgetArea"))));
    if (area != Qt::NoDockWidgetArea) {
        m_operationDock->setFloating(false);
        addDockWidget(area, m_operationDock);
        m_operationDock->setVisible(true);
        return;
    }
    // Kept out of every dock area: the dock stands as a window of its own beside the viewer, at
    // the window's left edge below the toolbars.
    addDockWidget(Qt::LeftDockWidgetArea, m_operationDock);
    m_operationDock->setFloating(true);
    const QRect frame = geometry();
    m_operationDock->setGeometry(frame.x(), frame.y() + 90, 420, qMax(300, frame.height() - 120));
    m_operationDock->setVisible(true);
}

void Corvanta::ShowOperationDock()
{
    m_operationDock->show();
    if (m_operationDock->isFloating()) {
        m_operationDock->raise();
        m_operationDock->activateWindow();
    }
}

void Corvanta::ShowAtStart()
{
    show();
    showMaximized();
    if (!m_operationDock->isFloating())
        return;
    // Shown as the window was made, a floating panel was taken in by the window manager before
    // the window itself, and stacked below it once the window came up. Shown anew, it is taken
    // in as the shown window's own, which the window manager keeps above it.
    const QRect placed = m_operationDock->geometry();
    m_operationDock->hide();
    ShowOperationDock();
    m_operationDock->setGeometry(placed);
}

void Corvanta::ModeChanged(int index)
{
    if (index == m_mode)
        return;
    m_mode = index;
    if (m_mode == 0)
        ShowOptimalLayout();
}

void Corvanta::IsAdministrator(bool is_admin)
{
    m_administratorView = is_admin;
    QAction* debugEntry = m_debugMenu->menuAction();
    if (is_admin) {
        if (!m_menuBar->actions().contains(debugEntry))
            m_menuBar->addMenu(m_debugMenu);
    } else {
        m_menuBar->removeAction(debugEntry);
    }
    m_debugToolBar->setVisible(is_admin);
    m_editConfigAction->setVisible(is_admin);
    const int spindleTab = m_tabWidget->indexOf(m_spindleTab);
    if (spindleTab >= 0)
        m_tabWidget->setTabVisible(spindleTab, is_admin);
}

// --- picking in the scene
// -----------------------------------------------------------------------------------------

void Corvanta::mouseClickCB(void* userData, SoEventCallback* node)
{
    const SoEvent* event = node ? node->getEvent() : nullptr;
    auto* viewer = static_cast<SoQtViewer*>(userData);
    if (!event || !viewer || !SoMouseButtonEvent::isButtonReleaseEvent(event, SoMouseButtonEvent::ANY))
        return;
    const auto* click = static_cast<const SoMouseButtonEvent*>(event);
    const ScenePicking::Button button =
        click->getButton() == SoMouseButtonEvent::BUTTON1   ? ScenePicking::Button::Left
        : click->getButton() == SoMouseButtonEvent::BUTTON2 ? ScenePicking::Button::Right
                                                            : ScenePicking::Button::Other;
    if (button == ScenePicking::Button::Other)
        return;
    const ScenePicking::Outcome outcome =
        ScenePicking::ReleasedAt(viewer->getSceneManager()->getSceneGraph(),
                                 viewer->getViewportRegion(), event->getPosition(), button);
    if (ScenePicking::IsHandled(outcome))
        node->setHandled();
}

void Corvanta::showCommandLine(const QString& line)
{
    statusBar()->showMessage(line);
}

// --- events
// -----------------------------------------------------------------------------------------

void Corvanta::mousePressEvent(QMouseEvent* event)
{
    QMainWindow::mousePressEvent(event);
}

void Corvanta::mouseMoveEvent(QMouseEvent* event)
{
    QMainWindow::mouseMoveEvent(event);
}

void Corvanta::contextMenuEvent(QContextMenuEvent* event)
{
    QMainWindow::contextMenuEvent(event);
}

void Corvanta::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    // A restart already asked (the operation that restarts settled the job before it began).
    if (!ProgramRestart::Pending() && !(closeEditors() && settleUnsavedJob()))
        event->ignore();
    if (!event->isAccepted())
        return;
    FloatingWindows::CloseFloatingWindows();
    // A window without parent (a language chooser, a fixture list) would keep the application
    // running with no main window: closing the main window ends the program.
    QCoreApplication::quit();
}

void Corvanta::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (isMinimized())
        FloatingWindows::MinimizeFloatingWindows();
    else
        FloatingWindows::RestoreFloatingWindows();
}

void Corvanta::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}
