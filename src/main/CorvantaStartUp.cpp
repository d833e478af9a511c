// The main window's construction at start: the machine description checked, the dock, the
// viewer over the hub's scene, the tabs (program tree, tool library, machine node tree, spindles,
// program information) with the job tree's windows installed, and the order the menus are made in.
#include "Corvanta.h"

#include "CorvantaTexts.h"
#include "FloatingWindows.h"
#include "HeaderTailEditor.h"
#include "HubNodeTreeServices.h"
#include "JobServices.h"
#include "JobWindows.h"
#include "MainWindowLayout.h"
#include "MotionNodeManager.h"
#include "MotionNodeTreeWidget.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "Prompts.h"
#include "SceneViewer.h"
#include "StartUp.h"
#include "ToolData.h"
#include "ToolEditor.h"
#include "ToolPreviewer.h"
#include "ToolsManager.h"
#include "TreeWidgetManager.h"
#include "WindowPlacement.h"
#include "readConfig.h"

#include <Inventor/Qt/SoQt.h>
#include <Inventor/SbColor.h>
#include <Inventor/events/SoMouseButtonEvent.h>
#include <Inventor/nodes/SoEventCallback.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QDebug>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

using CorvantaTexts::Text;

namespace {

// Join is handed the address of this function, not a widget, so the editor is fetched when the
// function is called. It also turns the editor's type into the plain QWidget pointer.
QWidget* headerTailEditor()
{
    return VESK::HeaderTailEditor::getInstance();
}


// Problems as a list in a box: one line each, the log's tabs as blanks.
QString problemList(const QStringList& problems)
{
    QStringList lines;
    // Each problem is taken by value because replace() changes the string in place and the
    // caller's list is const. A problem "a", tab, "b" becomes "- a  b"; an empty list gives an
    // empty string.
    for (QString problem : problems)
        lines << QStringLiteral("- ") + problem.replace(QLatin1Char('\t'), QStringLiteral("  "));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// --- construction
// ---------------------------------------------------------------------------------

void Corvanta::InitialSharedToolBar(const QString& configPath)
{
    // The path must be set before InitialOptimalWidget runs: that method judges this same reader,
    // and the hub then builds the machine from it.
    ConfigReader::getInstance()->SetConfig(configPath);

    m_centralStack = new QStackedWidget(this);
    setCentralWidget(m_centralStack);

    m_sharedToolBar = new QToolBar;
    m_sharedToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // QMainWindow's saveState and restoreState know a tool bar by its object name, so changing the
    // name would lose a stored position.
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
    // The check stands before every building step because the hub builds the machine from this
    // description.
    if (!ConfigReader::getInstance()->IsValid()) {
        qCritical() << "The machine description is not valid, the program ends:"
                    << ConfigReader::getInstance()->GetPath();
        // The box names the reasons: a user cannot mend what the box does not name.
        StartUp::ReportStartFailure(Prompts::MessageKind::Warning, this, QStringLiteral("Fatal"),
                                    Text(QStringLiteral("ConfigFileErrorMsg")) + QLatin1Char('\n') +
                                        ConfigReader::getInstance()->GetPath() +
                                        QStringLiteral("\n\n") +
                                        problemList(ConfigReader::getInstance()->Problems()));
        // std::exit does not return, so nothing below runs on a refused description.
        std::exit(1);
    }
    qInfo().noquote() << Text(QStringLiteral("InitialInfo"), QStringLiteral("S2"));
    // The order matters. The first step makes the viewer's container and layout, the dock and the
    // menu bar; InitialViewer fills the container and sets m_hub; InitialTabWidget needs both the
    // dock and m_hub.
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
    // Warnings are kept apart from the problems listed when InitialOptimalWidget ends the program:
    // they are only told, and the program goes on. Without any, no box appears.
    if (config->Warnings().isEmpty())
        return;
    const QString group = QStringLiteral("StartProblems");
    // Each arg() is applied to its own text before the parts are joined, so a "%1" inside a
    // warning is shown as it is and not filled in.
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
    // Without features the user can neither close, move nor float the dock.
    m_operationDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_operationDock->setWindowTitle(Text(QStringLiteral("OperationDockWidget")));

    m_menuBar = new QMenuBar;
    setMenuBar(m_menuBar);
}

void Corvanta::InitialViewer()
{
    // SoQt::init also initialises the Inventor node classes, so it has to come before the hub,
    // which makes the scene's nodes. A later window finds the top-level widget set and skips it.
    if (!SoQt::getTopLevelWidget())
        SoQt::init(m_viewerContainer);

    // The first window makes the hub, which builds the machine from the configuration.
    m_hub = MotionNodeManager::getInstance();
    m_sceneRoot = m_hub->GetRoot();
    // Inventor nodes are reference counted and deleted when the count falls back to zero. The
    // window's own reference keeps the scene alive even if a viewer or a parent node lets go of
    // it.
    m_sceneRoot->ref();
    // The status bar's line shows the NC line last applied. It is there from the start, so that
    // the first line does not shrink the viewer.
    statusBar();
    connect(m_hub, &MotionNodeManager::showCommandString, this, &Corvanta::showCommandLine);

    // Without a context the method ends with the hub, scene root and status bar ready but no
    // viewer made. This is why ResetProject, ActionStarted and ActionEnded test m_viewer before
    // they use it.
    if (!SceneViewer::IsAvailable()) {
        static bool told = false;
        // std::exchange gives back the old value: false the first time, so the warning is logged,
        // then true, so further windows stay silent.
        if (!std::exchange(told, true))
            qWarning() << "No OpenGL context on this display: the 3D view is not shown.";
        return;
    }
    m_viewer = new SceneViewer(m_viewerContainer);
    m_viewerLayout->addWidget(m_viewer->getWidget(), 0, 0);
    // This stops the scene from spinning on when the mouse is released during a drag.
    m_viewer->setAnimationEnabled(FALSE);
    m_viewer->setFeedbackVisibility(TRUE);

    ParaReader reader;
    m_viewer->setDecoration(
        ParaReader::IsTrue(reader.Text(QStringLiteral("MainInterface/IsShow3DViewerDecoration"))));
    // Every mouse button over the scene goes to the picking first.
    m_viewerRoot = new SoSeparator;
    m_viewerRoot->ref();
    m_mouseCallback = new SoEventCallback;
    // The viewer travels as the callback's user data, so it must exist before this call.
    m_mouseCallback->addEventCallback(SoMouseButtonEvent::getClassTypeId(), &Corvanta::mouseClickCB,
                                      m_viewer);
    // Children are traversed in the order they were added: behind the scene, the callback could
    // miss an event that a scene node had already handled. The separate root also keeps this
    // window's callback out of the hub's own scene.
    m_viewerRoot->addChild(m_mouseCallback);
    m_viewerRoot->addChild(m_sceneRoot);
    m_viewer->setSceneGraph(m_viewerRoot);
    const std::array<float, 3> rgb = MainWindowLayout::BackgroundColour(reader);
    // SbColor takes its components as fractions from 0 to 1, not as 0 to 255.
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
    // With the new tool dialog the library gets no tab and m_toolManagerTab is not set here.
    // connectToolWindows fetches the library in both cases.
    if (!reader.IsNewToolDialog()) {
        m_toolManagerTab = VESK::ToolsManager::getInstance();
        m_tabWidget->addTab(m_toolManagerTab, title("ToolManager"));
    }
    connectToolWindows();
    // The tree gets only a bare pointer, so the member owns the services and has to outlive the
    // tree's use of them.
    m_nodeTreeServices = std::make_unique<HubNodeTreeServices>(m_hub);
    m_nodeTree = new MotionNodeTreeWidget(m_nodeTreeServices.get());
    m_tabWidget->addTab(m_nodeTree, title("NodeTreeWidget"));
    // The panel comes from the hub and is not made here; addTab then gives it a parent inside the
    // tab widget.
    m_spindleTab = m_hub->spindlePanel;
    m_tabWidget->addTab(m_spindleTab, title("SpindleStateTab"));
    m_tabWidget->addTab(InitialUserInfoWidget(), title("ProgramInfoTab"));
    // Only the program tree has a fixed index. The node tree, for example, is at 2 with the tool
    // library's tab and at 1 without it.
    m_tabWidget->setCurrentIndex(0);
}

void Corvanta::connectToolWindows()
{
    // The library window asks; the editor and the preview, floating windows of their own, open.
    VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
    // With this window as context, Qt drops the connection when the window is destroyed, even if
    // the library lives on.
    connect(library, &VESK::ToolsManager::ToolEditRequested, this, [](ToolData* tool) {
        ToolEditor* editor = ToolEditor::getInstance();
        // The one editor is reused, so the tool is loaded before the window shows; raise() brings
        // forward an editor that was already open behind others.
        editor->LoadTool(tool);
        editor->show();
        editor->raise();
    });
    connect(library, &VESK::ToolsManager::ToolPreviewRequested, this, [library](ToolData* tool) {
        WindowPlacement::ShowOpenedFrom(VESK::ToolPreviewer::getInstance(tool), library);
    });
}

// Builds the program information form and fills m_infoFields, through which saving, loading,
// resetting and watchJobChanges reach the fields. It must therefore run before any of them.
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
        // qstrcmp compares the characters and gives 0 for equal texts; == on the two pointers
        // would compare addresses.
        if (qstrcmp(key, "LeftHandTime") == 0) {
            edit->setText(QStringLiteral("0.0"));
        } else if (qstrcmp(key, "CreatedTime") == 0) {
            // A placeholder is only displayed: text() stays empty until a save stamps the time in
            // this same pattern or a project is loaded.
            edit->setPlaceholderText(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        } else {
            // The label doubles as the starting text, so until it is replaced text() returns the
            // label; ResetProject leaves the field empty instead.
            edit->setText(label);
        }
        layout->addRow(label, edit);
        // The key is the untranslated name, the same in every language. Other methods use the
        // looked-up pointer without a test, so a key renamed here must be renamed there too.
        m_infoFields.insert(QLatin1String(key), edit);
    }
    const QString otherLabel = Text(group, QStringLiteral("OtherInfo"));
    m_otherInfo = new QPlainTextEdit(otherLabel, form);
    layout->addRow(otherLabel, m_otherInfo);
    return form;
}
