// The main window's menus File, Setting, Operation, About and Debug with their toolbars.
#include "CodeManagerItem.h"
#include "Corvanta.h"
#include "CorvantaTexts.h"
#include "JobPostProcessor.h"
#include "MotionNodeManager.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "Prompts.h"
#include "RecentFiles.h"
#include "ToolsManager.h"
#include "TreeWidgetManager.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>

using CorvantaTexts::Text;

namespace {

// Says what addEntry passes as the action's icon text. Same passes the entry's text unchanged.
// None passes an empty string, which does not mean a button without caption: Qt then falls back to
// the action's text, with mnemonic marks and trailing dots removed.
enum class IconText { Same, None };

// One menu entry: text, icon, icon text under the icon in a toolbar, and a separator after it.
QAction* addEntry(QMenu* menu, const QString& text, const char* icon, IconText iconText,
                  bool separatorAfter)
{
    // The menu is the action's parent and deletes it. A toolbar that is given the same action
    // later only shows it, so such a toolbar must not be expected to keep the action alive after
    // the menu. A null icon gives an empty QIcon.
    auto* action = new QAction(icon ? QIcon(QLatin1String(icon)) : QIcon(), text, menu);
    action->setIconText(iconText == IconText::Same ? text : QString());
    menu->addAction(action);
    if (separatorAfter)
        menu->addSeparator();
    return action;
}

QToolBar* makeToolBar(const QString& objectName, const QString& title)
{
    // Made without a parent, so it belongs to nobody until it is placed in a window. The object
    // name is also what QMainWindow uses to recognise a toolbar when it saves and restores its
    // layout, so it should stay unique and must not be translated; only the title is.
    auto* toolBar = new QToolBar;
    toolBar->setObjectName(objectName);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar->setWindowTitle(title);
    toolBar->setWhatsThis(title);
    return toolBar;
}

// A text of the Setting menu that older language files do not hold: the key itself stands in.
QString settingText(const char* key, const char* fallback)
{
    // An empty text counts as missing. What stands in is the caller's fallback, which may differ
    // from the key: SelectUserDir falls back to "Select UserDir", and ShowOperationDock to a whole
    // phrase.
    const QString text = Text(QStringLiteral("SettingMenu"), QLatin1String(key));
    return text.isEmpty() ? QLatin1String(fallback) : text;
}

} // namespace

void Corvanta::InitialFileMenu()
{
    const QString group = QStringLiteral("FileMenu");
    // The lambda holds group by reference, so it may be used only inside this method and must not
    // be captured by a connected slot.
    const auto text = [&group](const char* key) { return Text(group, QLatin1String(key)); };
    m_fileMenu = new QMenu;
    m_fileMenu->setTitle(text("Title"));

    QAction* newAction = addEntry(m_fileMenu, text("New"), ":/Icon/new.png", IconText::Same, true);
    // A standard key stands for all the shortcuts the platform binds to the action, which may be
    // several or none, so no key is written out here.
    newAction->setShortcuts(QKeySequence::New);
    connect(newAction, &QAction::triggered, this, &Corvanta::NewFile);

    QAction* openAction =
        addEntry(m_fileMenu, text("Open"), ":/Icon/open.png", IconText::Same, true);
    openAction->setShortcuts(QKeySequence::Open);
    // OpenFile is overloaded, so a lambda spells out the call. It passes an empty path, whereas
    // the recent files entry further down passes the path the user picked.
    connect(openAction, &QAction::triggered, this, [this] { OpenFile(QString()); });

    m_isoCodeAction =
        addEntry(m_fileMenu, text("IsoCodeGenerator"), ":/Icon/iso.png", IconText::Same, true);
    connect(m_isoCodeAction, &QAction::triggered, this, &Corvanta::GenerateIsoCode);
    // The job's NC output needs an output template of the post-processor.
    if (!m_ncOutputGenerator && JobPostProcessor::Instance().CanWriteOutput()) {
        // A generator set earlier through SetNcOutputGenerator is kept, as this runs only while
        // there is none. The lambda copies the tree pointer as it is at this moment, so the
        // program tree has to be built before this menu.
        TreeWidgetManager* tree = m_programTree;
        m_ncOutputGenerator = [tree](const QString& path, QLineEdit* timeField) {
            tree->GenerateIsoCode(path, timeField);
        };
    }
    // An empty std::function converts to false, so the entry is greyed out when no generator was
    // set and the post-processor cannot write output. The toolbar button follows, since it shows
    // the same action.
    m_isoCodeAction->setEnabled(bool(m_ncOutputGenerator));

    QAction* saveAction =
        addEntry(m_fileMenu, text("Save"), ":/Icon/save.png", IconText::Same, true);
    saveAction->setShortcuts(QKeySequence::Save);
    connect(saveAction, &QAction::triggered, this, &Corvanta::SaveFile);

    m_saveAsAction =
        addEntry(m_fileMenu, text("SaveAs"), ":/Icon/saveas.png", IconText::Same, true);
    m_saveAsAction->setShortcuts(QKeySequence::SaveAs);
    // Connected to the same slot as Save. SaveFile takes no argument, so the connection itself
    // does not tell it which of the two entries was chosen.
    connect(m_saveAsAction, &QAction::triggered, this, &Corvanta::SaveFile);

    QAction* importAction =
        addEntry(m_fileMenu, text("ImportOldVersion"), ":/Icon/import.png", IconText::Same, true);
    connect(importAction, &QAction::triggered, this, &Corvanta::loadOldVersionSlot);

    // RecentFiles is handed the menu at this point, between the import entry and Exit, and the
    // separator after it has to be added by hand because addEntry is not used here.
    m_recentFiles = new RecentFiles(m_fileMenu, text("RecentFile"));
    m_fileMenu->addSeparator();
    // qOverload picks the OpenFile that takes a path; the bare name would be ambiguous and would
    // not compile.
    connect(m_recentFiles, &RecentFiles::openFile, this,
            qOverload<const QString&>(&Corvanta::OpenFile));

    QAction* exitAction = addEntry(m_fileMenu, text("Exit"), nullptr, IconText::None, false);
    exitAction->setShortcuts(QKeySequence::Quit);
    // Leaving goes through close(), so closeEvent runs just as for the window's own close button
    // and can still refuse. Quitting the application directly would pass it by.
    connect(exitAction, &QAction::triggered, this, &QWidget::close);

    m_fileToolBar = makeToolBar(QStringLiteral("File"), text("Title"));
    // The toolbar shows the menu's own action objects, so text, enabled state and shortcuts stay
    // the same in both. The order is its own: the NC output entry, third in the menu, comes last
    // here.
    for (QAction* action : {newAction, openAction, saveAction, m_saveAsAction, m_isoCodeAction})
        m_fileToolBar->addAction(action);
}

void Corvanta::InitialSettingMenu()
{
    // Several entries of this menu, such as ResetChain, UserFixture and Language, take their text
    // from the OperationMenu group of the language file, not from SettingMenu.
    const QString operation = QStringLiteral("OperationMenu");
    m_settingMenu = new QMenu;
    m_settingMenu->setTitle(Text(QStringLiteral("SettingMenu"), QStringLiteral("Title")));

    QAction* userDir = addEntry(m_settingMenu, settingText("UserDir", "UserDir"), ":/Icon/open.png",
                                IconText::None, true);
    connect(userDir, &QAction::triggered, this, [this] {
        Prompts::FileRequest request;
        request.parent = this;
        request.caption = settingText("SelectUserDir", "Select UserDir");
        request.directory = ProgramFolder::Path();
        const QString folder = Prompts::Handler().GetExistingDirectory(request);
        // An empty folder means the dialog was cancelled; the stored DefaultPath is then left
        // alone instead of being overwritten with nothing.
        if (folder.isEmpty())
            return;
        ParaReader reader;
        if (!reader.Write(QStringLiteral("MainInterface/DefaultPath"), folder))
            tellSettingsNotSaved(reader);
    });

    QAction* resetChain = addEntry(m_settingMenu, Text(operation, QStringLiteral("ResetChain")),
                                   ":/Icon/update.png", IconText::Same, true);
    connect(resetChain, &QAction::triggered, this, &Corvanta::ResetChain);

    m_editConfigAction =
        addEntry(m_settingMenu, Text(QStringLiteral("SettingMenu"), QStringLiteral("EditConfig")),
                 ":/Icon/config.png", IconText::Same, true);
    connect(m_editConfigAction, &QAction::triggered, this, &Corvanta::EditConfig);

    QAction* fixtures = addEntry(m_settingMenu, Text(operation, QStringLiteral("UserFixture")),
                                 ":/Icon/clamp.png", IconText::Same, true);
    connect(fixtures, &QAction::triggered, this, &Corvanta::ShowFixtureList);

    QAction* language = addEntry(m_settingMenu, Text(operation, QStringLiteral("Language")),
                                 ":/Icon/translate.png", IconText::Same, true);
    connect(language, &QAction::triggered, this, &Corvanta::ResetLanguage);

    QAction* colour = addEntry(m_settingMenu, Text(operation, QStringLiteral("SetBackGroudColor")),
                               ":/Icon/color.png", IconText::Same, true);
    connect(colour, &QAction::triggered, this, &Corvanta::setBackGroundColor);

    m_showOperationDockAction =
        addEntry(m_settingMenu, settingText("ShowOperationDock", "Show the Operations panel"),
                 nullptr, IconText::None, true);
    connect(m_showOperationDockAction, &QAction::triggered, this, &Corvanta::ShowOperationDock);

    m_adminAction =
        addEntry(m_settingMenu, settingText("Admin", "Admin"), nullptr, IconText::None, false);
    m_adminAction->setCheckable(true);
    // The state is set before the connection is made, so building the menu does not call
    // IsAdministrator. The signal is toggled, not triggered, so a later setChecked from code that
    // changes the state reaches the slot as well as a click does.
    m_adminAction->setChecked(false);
    connect(m_adminAction, &QAction::toggled, this, &Corvanta::IsAdministrator);
}

void Corvanta::InitialOperationMenu()
{
    const QString group = QStringLiteral("OperationMenu");
    m_operationMenu = new QMenu;
    m_operationMenu->setTitle(Text(group, QStringLiteral("Title")));

    // The text comes from the program tree's context menu group, so both places read the same
    // entry of the language file.
    QAction* animation =
        addEntry(m_operationMenu,
                 VESK::Tr(QStringLiteral("TreeWidgetManager"), QStringLiteral("ContextMenu"),
                          QStringLiteral("AnimationAction")),
                 ":/Icon/play.png", IconText::None, true);
    m_animationAction = animation;
    connect(animation, &QAction::triggered, this, &Corvanta::PlayCurrentItem);

    QAction* communication = addEntry(m_operationMenu, Text(group, QStringLiteral("Communication")),
                                      ":/Icon/communication.png", IconText::Same, true);
    // Replaces the icon text addEntry has just set, so it must come after that call: the menu
    // shows the Communication text, the toolbar button the SystemPanel text.
    communication->setIconText(Text(group, QStringLiteral("SystemPanel")));
    connect(communication, &QAction::triggered, this, &Corvanta::ShowControllerPanel);

    // The fixture check belongs to the hub, which made its menu when it was built.
    if (!m_hub->checkerMenu)
        m_hub->InitialCheckerMenu();
    // QMenu::addMenu does not take ownership of a menu passed to it, so adding it here leaves the
    // hub's menu with its present owner.
    m_operationMenu->addMenu(m_hub->checkerMenu);
    m_operationMenu->addSeparator();

    QAction* operationPanel =
        addEntry(m_operationMenu, Text(group, QStringLiteral("OperationPanel")), ":/Icon/plane.png",
                 IconText::Same, true);
    // The lambda drops the panel pointer that openOperationPanel returns. Each trigger makes a
    // further panel rather than raising an earlier one.
    connect(operationPanel, &QAction::triggered, this, [this] { openOperationPanel(); });

    m_operationToolBar =
        makeToolBar(QStringLiteral("Operation"), Text(group, QStringLiteral("Title")));
    m_operationToolBar->addAction(animation);
    m_operationToolBar->addAction(communication);
    ParaReader reader;
    // The setting is read once, while the menu is built. When it is off, m_toolManagerButton stays
    // null, so callers of ToolManagerButton() have to check for that.
    if (reader.IsNewToolDialog()) {
        m_toolManagerButton = new QToolButton(m_operationToolBar);
        m_toolManagerButton->setText(Text(QStringLiteral("ToolManagerButton")));
        m_toolManagerButton->setIcon(QIcon(QStringLiteral(":/Icon/Tools.png")));
        m_toolManagerButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The tool library window is asked for at the click, not while the menu is being built,
        // and the lambda captures nothing of this window.
        connect(m_toolManagerButton, &QToolButton::clicked, this,
                [] { VESK::ToolsManager::getInstance()->show(); });
        m_operationToolBar->addWidget(m_toolManagerButton);
    }
}

void Corvanta::InitialAboutMenu()
{
    const QString group = QStringLiteral("AboutMenu");
    const auto text = [&group](const char* key) { return Text(group, QLatin1String(key)); };
    m_aboutMenu = new QMenu;
    m_aboutMenu->setTitle(text("Title"));

    // One row per entry, in menu order. The slot is a member function pointer, so a slot named
    // here must be a Corvanta method without arguments that returns void.
    struct Entry
    {
        const char* key;
        const char* icon;
        bool separator;
        void (Corvanta::*slot)();
    };
    const Entry entries[] = {
        {"UserManual", ":/Icon/userManual.png", true, &Corvanta::LaunchUserManualDoc},
        {"OneKeyPackaged", ":/Icon/wizard.png", true, &Corvanta::ExportPackageSlot},
        {"ImportFeedback", ":/Icon/import.png", true, &Corvanta::ImportPackageSlot},
        {"AboutCorvanta", ":/Icon/about.png", true, &Corvanta::aboutSlot},
        {"UpdataInstruction", ":/Icon/update.png", false, &Corvanta::showUpdateInstruction},
    };
    for (const Entry& entry : entries) {
        QAction* action =
            addEntry(m_aboutMenu, text(entry.key), entry.icon, IconText::Same, entry.separator);
        // qstrcmp compares the characters; comparing the two pointers with == would not be
        // reliable. The platform's help key, F1 on many systems, is thus bound to the row whose
        // slot is aboutSlot, and that still holds if the rows are reordered.
        if (qstrcmp(entry.key, "AboutCorvanta") == 0)
            action->setShortcuts(QKeySequence::HelpContents);
        connect(action, &QAction::triggered, this, entry.slot);
    }
}

void Corvanta::InitialDebugMenu()
{
    const QString group = QStringLiteral("DebugMenu");
    m_debugMenu = new QMenu;
    m_debugMenu->setTitle(Text(group, QStringLiteral("Title")));
    m_debugToolBar = makeToolBar(QStringLiteral("Debug"), Text(group, QStringLiteral("Titile")));

    struct Entry
    {
        const char* key;
        const char* icon;
    };
    // The position of a row matters: the connections below address the actions by index 0 to 3. A
    // row inserted in the middle would shift those after it onto the wrong slots, so add new rows
    // at the end or adjust the indices.
    const Entry entries[] = {{"AddPoint", ":/Icon/Point.png"},
                             {"PersonalView", ":/Icon/camera.png"},
                             {"OutCamera", ":/Icon/inVector.png"},
                             {"InputCamera", ":/Icon/outVector.png"}};
    QList<QAction*> actions;
    for (const Entry& entry : entries) {
        QAction* action = addEntry(m_debugMenu, Text(group, QLatin1String(entry.key)), entry.icon,
                                   IconText::None, false);
        action->setWhatsThis(action->text());
        m_debugToolBar->addAction(action);
        actions << action;
    }
    connect(actions[0], &QAction::triggered, this, &Corvanta::addPointToScene);
    connect(actions[1], &QAction::triggered, this, &Corvanta::PersonalViewSlot);
    // OutCamera writes the present view to camera.txt and InputCamera sets the camera from that
    // file, so a view saved once can be called up again, also in a later run.
    connect(actions[2], &QAction::triggered, this, [this] { saveCamera(); });
    connect(actions[3], &QAction::triggered, this, [this] { loadCamera(); });
}

void Corvanta::PlayCurrentItem()
{
    QTreeWidgetItem* current = m_programTree ? m_programTree->currentItem() : nullptr;
    // Without a program tree or a current item the action quietly does nothing, which is why it
    // can stay enabled at all times.
    if (!current)
        return;
    // The item's class decides what is played, and the first match wins. QTreeWidgetItem is not a
    // QObject, so dynamic_cast is used and qobject_cast would not do. An item of any other class
    // is ignored. Only the CodeManagerItem is given this window for its playback.
    if (auto* top = dynamic_cast<UserTopItem*>(current))
        top->PlayAnimation();
    else if (auto* root = dynamic_cast<UserTopItemManager*>(current))
        root->PlayAnimation();
    else if (auto* item = dynamic_cast<VESK::CodeManagerItem*>(current))
        item->PlayAnimation(this);
}
