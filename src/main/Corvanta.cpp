#include "Corvanta.h"

#include "AtomicFile.h"
#include "CorvantaTexts.h"
#include "FloatingWindows.h"
#include "HeaderTailEditor.h"
#include "JobPostProcessor.h"
#include "JobServices.h"
#include "JobWindows.h"
#include "LongWork.h"
#include "MainWindowLayout.h"
#include "MotionNodeManager.h"
#include "MotionNodeTreeWidget.h"
#include "ParaReader.h"
#include "PointMarkers.h"
#include "ProgramFolder.h"
#include "ProgramRestart.h"
#include "ProgressWindow.h"
#include "Prompts.h"
#include "ScenePicking.h"
#include "SceneViewer.h"
#include "SoftwareVersion.h"
#include "StartUp.h"
#include "ToolData.h"
#include "ToolEditor.h"
#include "ToolPreviewer.h"
#include "ToolsManager.h"
#include "TreeWidgetManager.h"
#include "WindowPlacement.h"
#include "machineConfig.h"
#include "readConfig.h"

#include <Inventor/Qt/SoQt.h>
#include <Inventor/SbColor.h>
#include <Inventor/events/SoMouseButtonEvent.h>
#include <Inventor/nodes/SoEventCallback.h>
#include <Inventor/nodes/SoCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QCloseEvent>
#include <QDebug>
#include <QDockWidget>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include <cstdlib>
#include <utility>

using CorvantaTexts::Text;

namespace {

QWidget* headerTailEditor()
{
    return VESK::HeaderTailEditor::getInstance();
}

// The node tree reaches the machine through the hub's node services.
class HubNodeTreeServices : public NodeTreeServices
{
public:
    explicit HubNodeTreeServices(MotionNodeManager* hub) : m_hub(hub) {}

    QList<QTreeWidgetItem*> GetTopLevelTreeItems() override
    {
        return m_hub->GetTopLevelTreeItems();
    }
    void HighlightNode(const QStringList& path, bool on) override
    {
        m_hub->HighlightNode(path, on);
    }
    SoNode* FindNodeByPath(const QStringList& path) override { return m_hub->FindNodeByPath(path); }

private:
    MotionNodeManager* m_hub;
};

// Problems as a list in a box: one line each, the log's tabs as blanks.
QString problemList(const QStringList& problems)
{
    QStringList lines;
    for (QString problem : problems)
        lines << QStringLiteral("- ") + problem.replace(QLatin1Char('\t'), QStringLiteral("  "));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

Corvanta::Corvanta(const QString& configPath, QWidget*) : QMainWindow(nullptr)
{
    setWindowIcon(QIcon(QStringLiteral(":/Icon/Logo.png")));
    setAcceptDrops(true);
    setObjectName(ObjectNameText());
    setJobTitle(Text(QStringLiteral("Title")) + QStringLiteral(" - ") + GetSoftwareVersion());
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
    ProgramRestart::SetEndCheck(this, [this] { return settleUnsavedJob(); });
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

// --- construction
// ---------------------------------------------------------------------------------

void Corvanta::InitialSharedToolBar(const QString& configPath)
{
    ConfigReader::getInstance()->SetConfig(configPath);

    m_centralStack = new QStackedWidget(this);
    setCentralWidget(m_centralStack);

    m_sharedToolBar = new QToolBar;
    m_sharedToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_sharedToolBar->setObjectName(QStringLiteral("SharedToolBar"));
    addToolBar(m_sharedToolBar);

    m_optimalAction =
        new QAction(QIcon(QStringLiteral(":/Icon/optimal.png")), QStringLiteral("Optimal"), this);
    m_camAction = new QAction(QIcon(QStringLiteral(":/Icon/Cam.png")), QStringLiteral("CAM"), this);
    connect(m_optimalAction, &QAction::triggered, this, [this] { ModeChanged(0); });
    connect(m_camAction, &QAction::triggered, this, [this] { ModeChanged(1); });
    m_sharedToolBar->addAction(m_optimalAction);
    m_sharedToolBar->addAction(m_camAction);
}

void Corvanta::InitialOptimalWidget()
{
    qInfo().noquote() << Text(QStringLiteral("InitialInfo"), QStringLiteral("S1"));
    if (!ConfigReader::getInstance()->IsValid()) {
        qCritical() << "The machine description is not valid, the program ends:"
                    << ConfigReader::getInstance()->GetPath();
        // The box names the reasons: a user cannot mend what the box does not name.
        StartUp::ReportStartFailure(Prompts::MessageKind::Warning, this, QStringLiteral("Fatal"),
                                    Text(QStringLiteral("ConfigFileErrorMsg")) + QLatin1Char('\n') +
                                        ConfigReader::getInstance()->GetPath() +
                                        QStringLiteral("\n\n") +
                                        problemList(ConfigReader::getInstance()->Problems()));
        std::exit(1);
    }
    qInfo().noquote() << Text(QStringLiteral("InitialInfo"), QStringLiteral("S2"));
    InitialDockWidgets();
    InitialViewer();
    InitialTabWidget();
    InitialFixtureAndControllerWindows();
    qInfo().noquote() << Text(QStringLiteral("InitialInfo"), QStringLiteral("S3"));
    InitialFileMenu();
    InitialSettingMenu();
    InitialOperationMenu();
    InitialAboutMenu();
    InitialDebugMenu();
    qInfo().noquote() << Text(QStringLiteral("InitialInfo"), QStringLiteral("S4"));
    setHomeView();
}

void Corvanta::ShowStartProblems()
{
    const ConfigReader* config = ConfigReader::getInstance();
    if (config->Warnings().isEmpty())
        return;
    const QString group = QStringLiteral("StartProblems");
    Prompts::Warning(this, Text(group, QStringLiteral("Title")),
                     Text(group, QStringLiteral("Text")).arg(config->GetPath()) +
                         QStringLiteral("\n\n") + problemList(config->Warnings()) +
                         QStringLiteral("\n\n") +
                         Text(group, QStringLiteral("LogHint"))
                             .arg(ProgramFolder::UserFilePath(QStringLiteral("log.txt"))));
}

void Corvanta::InitialDockWidgets()
{
    m_viewerContainer = new QWidget;
    m_viewerLayout = new QGridLayout(m_viewerContainer);
    m_viewerLayout->setContentsMargins(0, 0, 0, 0);

    m_operationDock = new QDockWidget;
    m_operationDock->setObjectName(QStringLiteral("OperationDockWidget"));
    m_operationDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_operationDock->setWindowTitle(Text(QStringLiteral("OperationDockWidget")));

    m_menuBar = new QMenuBar;
    setMenuBar(m_menuBar);
}

void Corvanta::InitialViewer()
{
    if (!SoQt::getTopLevelWidget())
        SoQt::init(m_viewerContainer);

    // The first window makes the hub, which builds the machine from the configuration.
    m_hub = MotionNodeManager::getInstance();
    m_sceneRoot = m_hub->GetRoot();
    m_sceneRoot->ref();
    // The status bar's line shows the NC line last applied. It is there from the start, so that
    // the first line does not shrink the viewer.
    statusBar();
    connect(m_hub, &MotionNodeManager::showCommandString, this, &Corvanta::showCommandLine);

    if (!SceneViewer::IsAvailable()) {
        static bool told = false;
        if (!std::exchange(told, true))
            qWarning() << "No OpenGL context on this display: the 3D view is not shown.";
        return;
    }
    m_viewer = new SceneViewer(m_viewerContainer);
    m_viewerLayout->addWidget(m_viewer->getWidget(), 0, 0);
    m_viewer->setAnimationEnabled(FALSE);
    m_viewer->setFeedbackVisibility(TRUE);

    ParaReader reader;
    m_viewer->setDecoration(
        ParaReader::IsTrue(reader.Text(QStringLiteral("MainInterface/IsShow3DViewerDecoration"))));
    // Every mouse button over the scene goes to the picking first.
    m_viewerRoot = new SoSeparator;
    m_viewerRoot->ref();
    m_mouseCallback = new SoEventCallback;
    m_mouseCallback->addEventCallback(SoMouseButtonEvent::getClassTypeId(), &Corvanta::mouseClickCB,
                                      m_viewer);
    m_viewerRoot->addChild(m_mouseCallback);
    m_viewerRoot->addChild(m_sceneRoot);
    m_viewer->setSceneGraph(m_viewerRoot);
    const std::array<float, 3> rgb = MainWindowLayout::BackgroundColour(reader);
    m_viewer->setBackgroundColor(SbColor(rgb[0], rgb[1], rgb[2]));
}

void Corvanta::InitialTabWidget()
{
    m_tabWidget = new QTabWidget(m_operationDock);
    m_operationDock->setWidget(m_tabWidget);

    ParaReader reader;
    m_tabWidget->setTabPosition(
        MainWindowLayout::TabPositionOf(reader.Text(QStringLiteral("MainInterface/TabPosition"))));

    const auto title = [](const char* key) {
        return Text(QStringLiteral("TabTitle"), QLatin1String(key));
    };
    m_programTree = new TreeWidgetManager;
    m_tabWidget->addTab(m_programTree, title("IsoCodeTreeWidget"));
    // A job emptied by the tree closes the floating windows with it.
    JobServices::SetFloatingWindowsCloser(&FloatingWindows::CloseFloatingWindows);
    FloatingWindows::Join(&headerTailEditor);
    // The item editors, the multi-file import, the wizard and the tool picker serve the tree.
    JobWindows::Install();
    if (!reader.IsNewToolDialog()) {
        m_toolManagerTab = VESK::ToolsManager::getInstance();
        m_tabWidget->addTab(m_toolManagerTab, title("ToolManager"));
    }
    connectToolWindows();
    m_nodeTreeServices = std::make_unique<HubNodeTreeServices>(m_hub);
    m_nodeTree = new MotionNodeTreeWidget(m_nodeTreeServices.get());
    m_tabWidget->addTab(m_nodeTree, title("NodeTreeWidget"));
    m_spindleTab = m_hub->spindlePanel;
    m_tabWidget->addTab(m_spindleTab, title("SpindleStateTab"));
    m_tabWidget->addTab(InitialUserInfoWidget(), title("ProgramInfoTab"));
    m_tabWidget->setCurrentIndex(0);
}

void Corvanta::connectToolWindows()
{
    // The library window asks; the editor and the preview, floating windows of their own, open.
    VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
    connect(library, &VESK::ToolsManager::ToolEditRequested, this, [](ToolData* tool) {
        ToolEditor* editor = ToolEditor::getInstance();
        editor->LoadTool(tool);
        editor->show();
        editor->raise();
    });
    connect(library, &VESK::ToolsManager::ToolPreviewRequested, this, [library](ToolData* tool) {
        WindowPlacement::ShowOpenedFrom(VESK::ToolPreviewer::getInstance(tool), library);
    });
}

QWidget* Corvanta::InitialUserInfoWidget()
{
    const QString group = QStringLiteral("UserInfoWidget");
    auto* form = new QWidget;
    form->setWindowTitle(Text(group, QStringLiteral("Title")));
    auto* layout = new QFormLayout(form);
    for (const char* key : {"ProductName", "ProductNumber", "PartName", "PartNumber",
                            "LeftHandTime", "CreatedTime"}) {
        const QString label = Text(group, QLatin1String(key));
        auto* edit = new QLineEdit(form);
        if (qstrcmp(key, "LeftHandTime") == 0) {
            edit->setText(QStringLiteral("0.0"));
        } else if (qstrcmp(key, "CreatedTime") == 0) {
            edit->setPlaceholderText(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        } else {
            edit->setText(label);
        }
        layout->addRow(label, edit);
        m_infoFields.insert(QLatin1String(key), edit);
    }
    const QString otherLabel = Text(group, QStringLiteral("OtherInfo"));
    m_otherInfo = new QPlainTextEdit(otherLabel, form);
    layout->addRow(otherLabel, m_otherInfo);
    return form;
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

// --- viewer
// -----------------------------------------------------------------------------------------

void Corvanta::setHomeView()
{
    if (!m_viewer || !m_viewer->getCamera())
        return;
    m_viewer->getCamera()->set(MainWindowLayout::HomeViewText().toLatin1().constData());
    m_viewer->ViewWholeScene();
}

void Corvanta::PersonalViewSlot()
{
    setHomeView();
}

void Corvanta::setBackGroundColor()
{
    Prompts::ColorRequest request;
    request.parent = this;
    request.title = Text(QStringLiteral("BackGroundColor"));
    request.initial = Qt::white;
    const QColor colour = Prompts::Handler().GetColor(request);
    if (!colour.isValid())
        return;
    if (m_viewer) {
        m_viewer->setBackgroundColor(
            SbColor(colour.red() / 255.0f, colour.green() / 255.0f, colour.blue() / 255.0f));
    }
    ParaReader reader;
    if (!reader.Write(QStringLiteral("MainInterface/BackGroundColor"),
                      MainWindowLayout::BackgroundColourText(colour.red(), colour.green(),
                                                             colour.blue())))
        tellSettingsNotSaved(reader);
}

void Corvanta::tellSettingsNotSaved(const ParaReader& reader)
{
    Prompts::Warning(this, Text(QStringLiteral("Title")),
                     VESK::Tr(QStringLiteral("ParaReader"), QStringLiteral("SaveFailedErrorMsg"))
                         .arg(reader.FilePath()));
}

void Corvanta::saveCamera()
{
    if (!m_viewer || !m_viewer->getCamera())
        return;
    SbString fields;
    m_viewer->getCamera()->get(fields);
    AtomicFile::Write(ProgramFolder::UserFilePath(QStringLiteral("camera.txt")),
                      QByteArray(fields.getString()));
}

void Corvanta::loadCamera()
{
    if (!m_viewer || !m_viewer->getCamera())
        return;
    QFile file(ProgramFolder::UserFilePath(QStringLiteral("camera.txt")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QByteArray fields = file.readAll();
    if (!m_viewer->getCamera()->set(fields.constData()))
        qWarning() << "camera.txt holds no camera fields this viewer can read";
}

// ---- picking in the scene and point markers ------------------------------------------------------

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

void Corvanta::addPointToScene()
{
    QWidget* window = PointMarkers::MakeInputWindow(this, [this](const SbVec3f& at) {
        auto* marker = new pointShape(at);
        marker->ref();
        marker->BuildShape();
        if (m_sceneRoot)
            m_sceneRoot->addChild(marker);
        m_pointMarkers.append(marker);
    });
    window->show();
    FloatingWindows::JoinRequested(window);
}

void Corvanta::showCommandLine(const QString& line)
{
    statusBar()->showMessage(line);
}

void Corvanta::EditConfig()
{
    ParaReader reader;
    const QString language = reader.Text(QStringLiteral("MainInterface/Language"));
    const QString path =
        MainWindowLayout::ConfigEditorPath(reader.Text(QStringLiteral("Config/UsedConfig")));
    // Every request makes a window of its own, a child of this one that closing only hides.
    auto* editor = new machineConfig(language, this);
    editor->LoadConfig(path);
    editor->setWindowFlags(editor->windowFlags() | Qt::Window);
    editor->show();
    FloatingWindows::JoinRequested(editor);
}

void Corvanta::ResetLanguage()
{
    auto* chooser = new UiLanguage;
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->show();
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
    if (!ProgramRestart::Pending() && !settleUnsavedJob())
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
