#pragma once
#include <QJsonObject>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QString>

#include "LongWork.h"
#include "ProjectFile.h"

#include <functional>
#include <memory>

class QAction;
class QDockWidget;
class QGridLayout;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class MotionNodeManager;
class MotionNodeTreeWidget;
class NodeTreeServices;
class OperationPanel;
class ParaReader;
class ProgressWindow;
class RecentFiles;
class SceneViewer;
class SoEventCallback;
class SoNode;
class SoSeparator;
class TreeWidgetManager;

// The program's one main window: the 3D viewer of the machine scene in the middle, the operation
// dock with its tabs (program tree of the job, tool library, machine node tree, spindle states,
// program information), the menus File, Operation, Setting, About and Debug with their toolbars, and the
// current job (project path and program information form) with the project file operations.
//
// Built once by main after the machine description is known; owns its widgets through Qt
// parents and its viewer directly. Process-wide objects it uses and never deletes: the machine
// configuration, the machine scene hub (made by the first window, its scene shown in the viewer),
// the language reader and the tool library window. The tool library window and the hub's spindle
// panel and tool bar are lent to the window's tabs and toolbar areas and handed back before the
// window goes.
class Corvanta : public QMainWindow, private LongWork::Listener
{
    Q_OBJECT
public:
    // Writes the job's NC output for the project file path into the machining-time field; the
    // program tree provides it. Until one is set, NC output generation is not offered.
    using NcOutputGenerator = std::function<void(const QString& projectPath, QLineEdit* timeField)>;

    explicit Corvanta(const QString& configPath, QWidget* parent = nullptr);
    ~Corvanta() override;

    // Tells the user, in one box, what the machine description's problems leave the program
    // without (parts not drawn or not checked for collisions, names no axis carries, ...); nothing
    // when there are none. Called once, when the window is first shown.
    void ShowStartProblems();

    // The project object of the current job, and the job filled from one.
    QJsonObject ProjectToJson();
    void ProjectFromJson(const QJsonObject& project);
    // Empties the job: form fields, project path, camera, program, machine and installed tools.
    void ResetProject();
    // Opens the template project named by "UserData/TemplatePath" as a job without a path.
    bool LoadTemplate();

    void SetNcOutputGenerator(NcOutputGenerator generator);

    QString ProjectPath() const { return m_projectPath; }
    // True while the job has changes since it was last opened, saved or emptied; the window's
    // title then begins with "*". Changes the window is not told of (a fixture placed on the
    // machine) are found when the program is about to end, which asks whenever the job differs
    // from what was opened or saved.
    bool IsJobModified() const { return m_jobModified; }
    int Mode() const { return m_mode; }
    bool IsAdministratorView() const { return m_administratorView; }

    // The parts of the window, for the windows and tests that work with them.
    QTabWidget* TabWidget() const { return m_tabWidget; }
    QDockWidget* OperationDock() const { return m_operationDock; }
    QStackedWidget* CentralStack() const { return m_centralStack; }
    QWidget* ViewerContainer() const { return m_viewerContainer; }
    SceneViewer* Viewer() const { return m_viewer; } // null without OpenGL
    // The scene the viewer shows: the machine scene hub's root.
    SoSeparator* SceneRoot() const { return m_sceneRoot; }
    MotionNodeManager* Hub() const { return m_hub; }
    QToolBar* SharedToolBar() const { return m_sharedToolBar; }
    QToolBar* FileToolBar() const { return m_fileToolBar; }
    QToolBar* OperationToolBar() const { return m_operationToolBar; }
    QToolBar* DebugToolBar() const { return m_debugToolBar; }
    QToolButton* ToolManagerButton() const { return m_toolManagerButton; }
    MotionNodeTreeWidget* NodeTree() const { return m_nodeTree; }
    // The job's program tree (the tab "IsoCodeTreeWidget").
    TreeWidgetManager* ProgramTree() const { return m_programTree; }
    QMenu* FileMenu() const { return m_fileMenu; }
    QMenu* SettingMenu() const { return m_settingMenu; }
    QMenu* OperationMenu() const { return m_operationMenu; }
    QMenu* AboutMenu() const { return m_aboutMenu; }
    QMenu* DebugMenu() const { return m_debugMenu; }
    RecentFiles* Recent() const { return m_recentFiles; }
    QAction* OptimalAction() const { return m_optimalAction; }
    QAction* AnimationAction() const { return m_animationAction; }
    QAction* CamAction() const { return m_camAction; }
    QAction* SaveAsAction() const { return m_saveAsAction; }
    QAction* AdminAction() const { return m_adminAction; }
    QAction* EditConfigAction() const { return m_editConfigAction; }
    QAction* ShowOperationDockAction() const { return m_showOperationDockAction; }
    // The program information form's line edit of a row key ("ProductName", ...).
    QLineEdit* InfoField(const QString& key) const { return m_infoFields.value(key); }
    QPlainTextEdit* OtherInfoField() const { return m_otherInfo; }
    // The window that shows the progress of long work (opening, importing, regenerating,
    // Generate NC) and offers its Cancel.
    ProgressWindow* Progress() const { return m_progressWindow; }

    // The user manual the About menu opens.
    static QString UserManualPath();

    // The object name of the window, which keys its section of the project file.
    static QString ObjectNameText() { return QStringLiteral("StandardTurnavel_4S"); }

public slots:
    void OpenFile(const QString& path);
    void OpenFile();
    void NewFile();
    void SaveFile();
    void EditConfig();
    void GenerateIsoCode();
    void ResetLanguage();
    void setBackGroundColor();
    void addPointToScene();
    void showUpdateInstruction();
    void aboutSlot();
    void loadOldVersionSlot();
    void ExportPackageSlot();
    void ImportPackageSlot();
    void ResetChain();
    void LaunchUserManualDoc();
    void PersonalViewSlot();
    // A new fixture list window (each request makes another one).
    void ShowFixtureList();
    // The process-wide controller panel, made on first use.
    void ShowControllerPanel();
    // The operation dock (program tree, tools, machine) back in view: where it is docked, or,
    // floating, shown above the window (the Setting menu's entry).
    void ShowOperationDock();
    // Shows the window maximized at start, and a floating operation dock above it.
    void ShowAtStart();
    void ModeChanged(int index);
    void IsAdministrator(bool is_admin);

protected:
    // The viewer's mouse buttons over the machine scene (user data: the viewer): picking a tool
    // path, an axis or a user coordinate system (ScenePicking).
    static void mouseClickCB(void* userData, SoEventCallback* node);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Construction, in its order.
    void InitialSharedToolBar(const QString& configPath);
    void InitialOptimalWidget();
    void InitialDockWidgets();
    void InitialViewer();
    void InitialTabWidget();
    void connectToolWindows();
    void InitialFixtureAndControllerWindows();
    QWidget* InitialUserInfoWidget();
    void InitialFileMenu();
    void InitialSettingMenu();
    void InitialOperationMenu();
    void InitialAboutMenu();
    void InitialDebugMenu();
    void ShowOptimalLayout();
    // Plays the program tree's current item: an NC item, a top item or the whole job.
    void PlayCurrentItem();

    // Saves the job; forgetPath first drops the project path (Save As). False when nothing was
    // written (cancelled or failed).
    bool saveProject(bool forgetPath);
    // Writes the job to its project path; a success is told only when tell says so, a failure
    // always. False when nothing was written (cancelled or failed).
    bool writeProject(bool tell);
    // Names the job after its project path (ProjectFile::JobName) and shows the name in the
    // window title, with "*" in front while the job is modified.
    void nameJob();
    void showJobTitle();
    // Changes of the program tree, the program information and the installed tools mark the job
    // modified.
    void watchJobChanges();
    void markJobModified();
    // The job as it stands (or as this project object of it) is the one last opened or saved.
    void markJobClean();
    void markJobClean(const QJsonObject& project);
    static QByteArray jobFingerprint(const QJsonObject& project);
    // A cancelled action puts the job back: a job without unsaved changes before it has none
    // after it (the rows it added and took out again marked it changed).
    void ActionStarted() override;
    void ActionEnded(bool cancelled) override;
    // True when the job differs from the one last opened or saved.
    bool hasUnsavedChanges();
    // Before the program ends or restarts: asks Save, Discard or Cancel when the job has unsaved
    // changes. True when the program may go on to end.
    bool settleUnsavedJob();
    // Before the program ends or restarts: every machine editor shown closes, each asking about
    // its own unsaved changes as it does. True when all closed.
    bool closeEditors();
    QJsonObject mainSection() const;
    QString defaultFolder() const;
    void setHomeView();
    void saveCamera();
    void loadCamera();
    void showCommandLine(const QString& line);
    // The warning of a project file that was not opened; the job stays as it is.
    void tellOpenFailure(const QString& path, ProjectFile::ReadStatus status);
    // The job shown before an action that replaces it: its project object, path, changes and
    // the status it showed.
    struct ShownJob
    {
        QJsonObject project;
        QString path;
        QByteArray clean;
        bool modified = false;
        QString status;
    };
    // The job put back as it was shown after the user cancelled the opening of another project.
    void restoreJob(const ShownJob& job);
    // Reads the project into the job after prepare (which may empty it first); when the user
    // cancels, the job shown before is put back and the result is false.
    bool readIntoJob(const QJsonObject& project, const std::function<void()>& prepare);
    // A warning that a setting the user chose could not be written to the settings file.
    void tellSettingsNotSaved(const ParaReader& reader);
    void placeOperationDock();
    void returnLentWidgets();
    // Asks for a folder and exports the installed set-up into it; false when cancelled or
    // refused.
    bool exportPackage();
    // A new operation panel, shown.
    OperationPanel* openOperationPanel();

    QString m_projectPath;
    QString m_jobName; // the job's name, as the title and every question about it show it
    QString m_programVersion;
    bool m_jobModified = false;
    QByteArray m_cleanJob; // the fingerprint of the job last opened or saved
    bool m_modifiedBeforeAction = false;
    int m_mode = 0;
    bool m_administratorView = false;
    NcOutputGenerator m_ncOutputGenerator;

    MotionNodeManager* m_hub = nullptr;
    std::unique_ptr<NodeTreeServices> m_nodeTreeServices;

    QStackedWidget* m_centralStack = nullptr;
    QToolBar* m_sharedToolBar = nullptr;
    QAction* m_optimalAction = nullptr;
    QAction* m_camAction = nullptr;
    QWidget* m_viewerContainer = nullptr;
    QGridLayout* m_viewerLayout = nullptr;
    SceneViewer* m_viewer = nullptr;
    SoSeparator* m_sceneRoot = nullptr;
    SoEventCallback* m_mouseCallback = nullptr;
    // What the viewer shows: the mouse callback, then the machine scene.
    SoSeparator* m_viewerRoot = nullptr;
    // The markers put into the scene by the Debug menu's AddPoint, each referenced here.
    QList<SoNode*> m_pointMarkers;
    QDockWidget* m_operationDock = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    QWidget* m_spindleTab = nullptr;
    MotionNodeTreeWidget* m_nodeTree = nullptr;
    TreeWidgetManager* m_programTree = nullptr;
    QWidget* m_toolManagerTab = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QMap<QString, QLineEdit*> m_infoFields;
    QPlainTextEdit* m_otherInfo = nullptr;

    QMenu* m_fileMenu = nullptr;
    QMenu* m_settingMenu = nullptr;
    QMenu* m_operationMenu = nullptr;
    QMenu* m_aboutMenu = nullptr;
    QMenu* m_debugMenu = nullptr;
    QToolBar* m_fileToolBar = nullptr;
    QToolBar* m_operationToolBar = nullptr;
    QToolBar* m_debugToolBar = nullptr;
    QToolButton* m_toolManagerButton = nullptr;
    RecentFiles* m_recentFiles = nullptr;
    QAction* m_isoCodeAction = nullptr;
    QAction* m_animationAction = nullptr;
    QAction* m_saveAsAction = nullptr;
    QAction* m_adminAction = nullptr;
    QAction* m_editConfigAction = nullptr;
    QAction* m_showOperationDockAction = nullptr;
    ProgressWindow* m_progressWindow = nullptr;
};
