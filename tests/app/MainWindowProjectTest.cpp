/*
 * Drives the main window's project handling from the outside: the project object, save, open,
 * import of older binary projects, the template, new jobs and drops. Each test gets a window from
 * Build(), queues the answers its dialogs will receive in prompts, and acts through methods, menu
 * actions or Qt events. It then compares the recorded requests with the form fields, the program
 * tree, the files in folder and the recent files. Answers have to be queued before the call that
 * asks, and prompts->Clear() separates the requests of one step from those of the step before. The
 * helpers build a sample project as JSON, which tests change member by member before loading it or
 * writing it to disk.
 */
#include "MainWindowTestSupport.h"

#include "AtomicFile.h"
#include "AxisBase.h"
#include "BoundedFile.h"
#include "CodeManagerItem.h"
#include "NotARegularFile.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "ProjectFile.h"
#include "RecentFiles.h"
#include "SoftwareVersion.h"
#include "StartUp.h"
#include "ToolData.h"
#include "TreeWidgetManager.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"
#include "myTimer.h"

#include <Inventor/nodes/SoMatrixTransform.h>

#include <QAction>
#include <QApplication>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTreeWidgetItem>
#include <QUrl>

#include <functional>

namespace {

QJsonObject parse(const QByteArray& text)
{
    // Text that is no JSON, or whose top value is an array, gives an empty object here, so a test
    // comparing a member then fails on an empty string instead of crashing.
    return QJsonDocument::fromJson(text).object();
}

QByteArray json(const QJsonObject& object)
{
    // The indented form matters: the save test compares a file byte for byte with this text.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// One ISO item of a project, with a short program inside the sample machine's travel.
QJsonObject isoElement(const QString& name)
{
    // The program goes to X100 Y100 at Z300, feeds down to Z150, cuts along X to 400 and rises to
    // Z300 again, so it has rapid and feed moves to convert.
    return QJsonObject{{"itemName", name},
                       {"type", 1001},
                       {"checkState", true},
                       {"sourceCodeName", name},
                       {"userCoordinateSystemId", 0},
                       {"sourceCodeString",
                        "G0 X100 Y100 Z300\nG1 Z150 F1000\nG1 X400 F3000\nG0 Z300\n"}};
}

// The names of the items under the top item of a work coordinate system.
QStringList itemNames(Corvanta& w, const QString& system)
{
    QStringList names;
    // An unknown system gives a null top item and with it an empty list, the same result as a
    // system without items. The cast below relies on each child of a top item being a
    // CodeManagerItem.
    const UserTopItem* top = w.ProgramTree()->GetRoot()->FindUserTopItem(system);
    for (int row = 0; top && row < top->childCount(); ++row)
        names << static_cast<const VESK::CodeManagerItem*>(top->child(row))->Name;
    return names;
}

// A project in the current layout with a filled main section, a machine section and a program
// tree of one ISO item under G54.
QJsonObject sampleProject(const QString& version = QStringLiteral("3.3.0.5"))
{
    // The form fields travel as text, the machining time too, so "12.500" keeps its trailing zero.
    // There is no "toolList" here; the test that needs one inserts it.
    QJsonObject main{{"productsName", "Door"},
                     {"productsNo", "D-12"},
                     {"partName", "Panel"},
                     {"partNo", "P-7"},
                     {"marked", "line one\nline two"},
                     {"dateTime", "2024-05-01 10:20:30"},
                     {"LTime", "12.500"}};
    // Sixteen numbers of a 4x4 matrix, row by row. The last row, 5 0 0 1, is the translation, so
    // this X axis stands at 5.
    QJsonObject machine{{"X", QJsonObject{{"transform", "1 0 0 0 0 1 0 0 0 0 1 0 5 0 0 1"}}}};
    // The name of a coordinate system appears twice on the way to its items: the section's one
    // member holds "G54", whose object holds the item array under "G54" again.
    QJsonObject program{
        {"class UserTopItemManager * __ptr64",
         QJsonObject{{"G54", QJsonObject{{"G54", QJsonArray{isoElement("userCodeItem0")}}}}}}};
    return QJsonObject{{"version", version},
                       {"StandardTurnavel_4S", main},
                       {"machineNode", machine},
                       {"ProgramsTreeWidget", program}};
}

void addInstalledTool(int index)
{
    VESK::ToolsManager* tools = VESK::ToolsManager::getInstance();
    auto tool = std::make_unique<ToolData>();
    tool->Index = index;
    // Ownership passes to the manager here. Tests reach the tool again through the installed top
    // item or GetInstalledTools().
    tools->InsertTool(std::move(tool), tools->GetInstalledTopItem());
}

// Drags the URLs over the window and drops them there (a drop goes only to the widget that took
// the drag).
void drop(QWidget& target, const QList<QUrl>& urls)
{
    // sendEvent() delivers at once, so the data on the stack outlives both events and the window
    // has handled the drop when this function returns.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &dropped);
}

} // namespace

// --- the project object
// -------------------------------------------------------------------------------

TEST_F(MainWindowTest, ProjectObjectHasTheFrameKeysAndTheFormFields)
{
    Corvanta& w = Build();
    w.InfoField(QStringLiteral("ProductName"))->setText(QStringLiteral("Door"));
    w.InfoField(QStringLiteral("LeftHandTime"))->setText(QStringLiteral("3.250"));
    w.OtherInfoField()->setPlainText(QStringLiteral("a\nb"));
    const QJsonObject project = w.ProjectToJson();
    // QJsonObject keeps its keys sorted by character code, capitals before small letters, so the
    // expected lists are in that order and not in the order of writing.
    EXPECT_EQ(project.keys(),
              QStringList({"ProgramsTreeWidget", "StandardTurnavel_4S", "machineNode", "version"}));
    // The version written is that of the running program.
    EXPECT_EQ(project.value("version").toString(), GetSoftwareVersion());
    const QJsonObject main = project.value("StandardTurnavel_4S").toObject();
    EXPECT_EQ(main.keys(), QStringList({"LTime", "dateTime", "marked", "partName", "partNo",
                                        "productsName", "productsNo", "toolList"}));
    EXPECT_EQ(main.value("productsName").toString(), QStringLiteral("Door"));
    EXPECT_EQ(main.value("LTime").toString(), QStringLiteral("3.250"));
    EXPECT_EQ(main.value("marked").toString(), QStringLiteral("a\nb"));
    // The key is there even without installed tools; its value is then an empty object.
    EXPECT_TRUE(main.value("toolList").toObject().isEmpty());
    // A job without items still writes the section in its current form: one member with the
    // top item of each work coordinate system, empty.
    const QJsonObject program = project.value("ProgramsTreeWidget").toObject();
    EXPECT_EQ(program.keys(), QStringList{"class UserTopItemManager * __ptr64"});
    const QJsonObject tops = program.value("class UserTopItemManager * __ptr64").toObject();
    EXPECT_EQ(tops.keys(), QStringList({"G54", "G55"}));
    EXPECT_TRUE(tops.value("G54").toObject().value("G54").toArray().isEmpty());
}

TEST_F(MainWindowTest, ToolListIsKeyedByRowAmongAllRowsOfTheInstalledBranch)
{
    Corvanta& w = Build();
    addInstalledTool(11);
    addInstalledTool(12);
    addInstalledTool(13);
    QTreeWidgetItem* installed = VESK::ToolsManager::getInstance()->GetInstalledTopItem();
    // Puts a plain row between the first and second tool. The rows are now tool, plain, tool,
    // tool, so the keys are tool0, tool2 and tool3: the number is the row, not a running count of
    // tools. The branch owns the new row.
    installed->insertChild(1, new QTreeWidgetItem(QStringList{QStringLiteral("no tool")}));
    const QJsonObject list =
        w.ProjectToJson().value("StandardTurnavel_4S").toObject().value("toolList").toObject();
    EXPECT_EQ(list.keys(), QStringList({"tool0", "tool2", "tool3"}));
    // Rows 0 and 3 are known to be tools, which makes the casts valid; row 1 is a plain tree item
    // and must not be cast to ToolData.
    EXPECT_EQ(list.value("tool0").toObject(),
              static_cast<ToolData*>(installed->child(0))->ToJsonObject());
    EXPECT_EQ(list.value("tool3").toObject(),
              static_cast<ToolData*>(installed->child(3))->ToJsonObject());
}

TEST_F(MainWindowTest, ProgramSectionFillsTheProgramTreeUntilTheJobIsReset)
{
    Corvanta& w = Build();
    ASSERT_EQ(w.TabWidget()->widget(0), w.ProgramTree());
    w.ProjectFromJson(sampleProject());
    EXPECT_EQ(itemNames(w, "G54"), QStringList{"userCodeItem0"});
    // The name check before this one doesn't stop the test, but the item read here has to exist:
    // G54 needs its one child.
    const auto* item = static_cast<const VESK::CodeManagerItem*>(
        w.ProgramTree()->GetRoot()->FindUserTopItem("G54")->child(0));
    EXPECT_FALSE(item->GetIsoCode().isEmpty()); // generated as it was read
    // The project holds the tree's own Save() result unchanged, with nothing added around it.
    EXPECT_EQ(w.ProjectToJson().value("ProgramsTreeWidget").toObject(), w.ProgramTree()->Save());
    // Taken before the reset, as the second load needs a copy that the emptied tree can't affect.
    const QJsonObject saved = w.ProjectToJson();
    // Without the reset, an item found after the second load could still be the one from the
    // first.
    w.ResetProject();
    EXPECT_TRUE(itemNames(w, "G54").isEmpty());
    // What was saved reads back to the same job.
    w.ProjectFromJson(saved);
    EXPECT_EQ(w.ProjectToJson().value("ProgramsTreeWidget"), saved.value("ProgramsTreeWidget"));
}

TEST_F(MainWindowTest, AnimationPlaysTheProgramTreesCurrentItem)
{
    Corvanta& w = Build();
    w.ProjectFromJson(sampleProject());
    TreeWidgetManager* tree = w.ProgramTree();
    UserTopItem* g54 = tree->GetRoot()->FindUserTopItem("G54");
    auto* item = static_cast<VESK::CodeManagerItem*>(g54->child(0));
    // An empty list stands for both a missing player and a hidden one, so the first check below
    // works whether or not a player has been made yet.
    const auto played = [] {
        VESK::myTimer* player = VESK::myTimer::existingInstance();
        return player && player->isVisible() ? player->Player().codeLines : QStringList();
    };

    w.AnimationAction()->trigger(); // no current item: nothing
    EXPECT_TRUE(played().isEmpty());

    tree->setCurrentItem(item);
    w.AnimationAction()->trigger();
    // The player holds no empty lines, so they are dropped here as well; a line break at the end
    // of the text would otherwise add one empty entry.
    EXPECT_EQ(played(), item->GetAnimationText().split('\n', Qt::SkipEmptyParts));

    tree->setCurrentItem(g54);
    w.AnimationAction()->trigger();
    const QStringList topLines = played();
    // Playing a top item plays the code of its children. One line of the child's code is enough to
    // show that it is in there.
    EXPECT_TRUE(topLines.join('\n').contains(item->GetIsoCode().split('\n').first()));

    // The root plays the items of all its top items, so with one filled system it must give the
    // same lines as G54 alone.
    tree->setCurrentItem(tree->GetRoot());
    w.AnimationAction()->trigger();
    EXPECT_EQ(played(), topLines); // G55 holds nothing
    // The player is reached through a static call and could outlive this test; left visible, it
    // would make a later look at existingInstance() find a running player.
    VESK::myTimer::existingInstance()->close();
}

// The translation part of an axis's motion matrix along x.
float motionX(AxisBase* axis)
{
    // The first getValue() gives the field's SbMatrix, the second its 4x4 array. Open Inventor
    // multiplies row vectors, so the translation lies in row 3, and column 0 of it is x.
    return axis->motionTransform->matrix.getValue().getValue()[3][0];
}

TEST_F(MainWindowTest, MachineSectionGoesThroughTheHub)
{
    Corvanta& w = Build();
    MotionNodeManager* hub = w.Hub();
    ASSERT_NE(hub, nullptr);
    AxisBase* x = hub->FindAxis(QStringLiteral("X"));
    // Stops the test here, since a null axis would crash at the first SetPosition().
    ASSERT_NE(x, nullptr);

    // Saving writes one key per axis path of the chain and one per work coordinate system.
    x->SetPosition(120);
    const QJsonObject saved = w.ProjectToJson().value("machineNode").toObject();
    // An axis is named by the whole way to it from the first axis, so A appears as
    // "X->Y->Z->C->A". A change in the order of the chain changes these keys.
    for (const char* key : {"X", "X->Y", "X->Y->Z", "X->Y->Z->C", "X->Y->Z->C->A", "G54", "G55"})
        EXPECT_TRUE(saved.contains(QLatin1String(key))) << key;

    // Opening puts the machine where the project had it.
    x->SetPosition(0);
    // The sample's own section has X at 5. insert() replaces it with the saved one, and the axis
    // was just moved to 0, so the 120 checked below can only come from the saved section.
    QJsonObject project = sampleProject();
    project.insert("machineNode", saved);
    w.ProjectFromJson(project);
    EXPECT_FLOAT_EQ(motionX(x), 120.0f);
    // Saving once more gives the same text for X, so nothing is lost in reading the matrix and
    // writing it again.
    EXPECT_EQ(w.ProjectToJson().value("machineNode").toObject().value("X"), saved.value("X"));

    // A new job puts the machine back home.
    w.ResetProject();
    EXPECT_FLOAT_EQ(motionX(x), 0.0f);
}

TEST_F(MainWindowTest, VersionRuleDecidesTheLayoutOfTheProgramSection)
{
    // The two sources differ in system and item name, so the result tells which was read:
    // userCodeItem7 under G55 comes from "treeWidget", userCodeItem3 under G54 from
    // "ProgramsTreeWidget".
    const QJsonObject fromTreeWidget{
        {"class UserTopItemManager * __ptr64",
         QJsonObject{{"G55", QJsonObject{{"G55", QJsonArray{isoElement("userCodeItem7")}}}}}}};
    // The older layout lacks the outer member named after the class; the systems stand directly in
    // the section.
    const QJsonObject older{{"G54", QJsonObject{{"G54", QJsonArray{isoElement("userCodeItem3")}}}}};
    struct Case
    {
        const char* version; // nullptr: no "version" member
        QJsonValue programs;
        QStringList g54;
        QStringList g55;
    };
    const Case cases[] = {
        // Current layout: an empty or missing program section falls back to "treeWidget".
        {"2.2.0.8", QJsonObject(), {}, {"userCodeItem7"}},
        {"3.3.0.5", QJsonValue::Undefined, {}, {"userCodeItem7"}},
        // Older layouts never read "treeWidget"; their section is the root's object itself.
        {"2.2.0.7", older, {"userCodeItem3"}, {}},
        {nullptr, older, {"userCodeItem3"}, {}},
        {"2.2.0.7", QJsonObject(), {}, {}},
    };
    Corvanta& w = Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "none");
        // Each case carries "treeWidget", also the older ones, so that an empty G55 there shows it
        // was passed over and not just absent.
        QJsonObject project{{"treeWidget", fromTreeWidget}};
        if (c.version)
            project.insert("version", QLatin1String(c.version));
        // Undefined leaves the section out, while an empty object is written as a section without
        // content. In the current layout both must lead to "treeWidget".
        if (!c.programs.isUndefined())
            project.insert("ProgramsTreeWidget", c.programs);
        // Clears the items of the previous case, which would otherwise mix with those of this one.
        w.ResetProject();
        w.ProjectFromJson(project);
        EXPECT_EQ(itemNames(w, "G54"), c.g54);
        EXPECT_EQ(itemNames(w, "G55"), c.g55);
    }
}

TEST_F(MainWindowTest, ProjectFromJsonFillsTheFormAndTheInstalledTools)
{
    Corvanta& w = Build();
    QJsonObject project = sampleProject();
    QJsonObject main = project.value("StandardTurnavel_4S").toObject();
    // This tool serves only to produce the JSON and is not installed itself, so the tool found
    // later is one made from the project.
    ToolData tool;
    tool.Index = 42;
    main.insert("toolList", QJsonObject{{"tool0", tool.ToJsonObject()}});
    // Leaves one key out to check that a missing value empties its field and doesn't stop the
    // others from being filled.
    main.remove("partNo");
    project.insert("StandardTurnavel_4S", main);
    // Has to be queued before the load, because ProjectFromJson() asks about the tool values while
    // it reads them.
    prompts->AnswerButton(QMessageBox::No); // keep the project's own tool values
    w.ProjectFromJson(project);
    EXPECT_EQ(w.InfoField("ProductName")->text(), QStringLiteral("Door"));
    EXPECT_EQ(w.InfoField("ProductNumber")->text(), QStringLiteral("D-12"));
    EXPECT_EQ(w.InfoField("PartName")->text(), QStringLiteral("Panel"));
    EXPECT_TRUE(w.InfoField("PartNumber")->text().isEmpty()); // missing key: empty field
    EXPECT_EQ(w.OtherInfoField()->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_EQ(w.InfoField("CreatedTime")->text(), QStringLiteral("2024-05-01 10:20:30"));
    EXPECT_EQ(w.InfoField("LeftHandTime")->text(), QStringLiteral("12.500"));
    const QList<ToolData*> installed = VESK::ToolsManager::getInstance()->GetInstalledTools();
    // Ends the test if the list is empty, before the next line reads its first element.
    ASSERT_EQ(installed.size(), 1);
    EXPECT_EQ(installed[0]->Index, 42);
}

// --- save
// -----------------------------------------------------------------------------------------

TEST_F(MainWindowTest, SaveAsksForANameOnceAndWritesTheProject)
{
    // Set before the window is built, so the setting is in place whenever the window reads it.
    Set(QStringLiteral("MainInterface/DefaultPath"), folder.Path());
    Corvanta& w = Build();
    const QString path = folder.FilePath(QStringLiteral("job.vesk"));
    prompts->AnswerText(path);
    w.SaveFile();
    // The file dialog and the success message are both indexed below, so fewer than two requests
    // must end the test here.
    ASSERT_GE(prompts->Requests().size(), 2u);
    EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("save"));
    EXPECT_EQ(prompts->Requests()[0].title, Text("SaveFile", "Title"));
    // For a file dialog the recorded text is the suggested path: the default folder followed by
    // the beginning of a file name.
    EXPECT_EQ(prompts->Requests()[0].text, folder.Path() + QStringLiteral("/Corvanta_"));
    EXPECT_EQ(prompts->Requests()[1].text, Text("SaveFile", "Sucessful"));
    EXPECT_EQ(w.ProjectPath(), path);
    EXPECT_EQ(w.windowTitle(), TitleOf(QStringLiteral("job.vesk")));
    const QJsonObject saved = parse(folder.Read(QStringLiteral("job.vesk")));
    // Holds only if the project object stays the same after the save, so the created time in it
    // must be a stored field and not the time of each call.
    EXPECT_EQ(saved, w.ProjectToJson());
    // The text is the indented JSON of the project object, byte for byte.
    EXPECT_EQ(folder.Read(QStringLiteral("job.vesk")), json(w.ProjectToJson()));
    // The test never fills this field, so a valid date in it was set by the window itself.
    EXPECT_TRUE(
        QDateTime::fromString(w.InfoField("CreatedTime")->text(), "yyyy-MM-dd hh:mm:ss").isValid());
    EXPECT_EQ(w.Recent()->StoredEntries(), QStringList({path}));

    // Drops the requests of the first save, so that the count below covers the second one alone.
    prompts->Clear();
    w.SaveFile(); // the job has its path now: no question
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("message"));
}

TEST_F(MainWindowTest, SaveAddsTheProjectSuffixToANameTypedWithoutIt)
{
    // Only the project suffix counts. "door.v2" already has a suffix of its own and still becomes
    // "door.v2.vesk", while "ready.vesk" is not extended to "ready.vesk.vesk".
    const std::pair<const char*, const char*> cases[] = {
        {"job", "job.vesk"}, {"door.v2", "door.v2.vesk"}, {"ready.vesk", "ready.vesk"}};
    Corvanta& w = Build();
    for (const auto& [typed, saved] : cases) {
        SCOPED_TRACE(typed);
        prompts->Clear();
        prompts->AnswerText(folder.FilePath(QLatin1String(typed)));
        // Save As and not Save: from the second pass on the job has a path, and Save would write
        // there without asking for the name queued above.
        w.SaveAsAction()->trigger();
        EXPECT_EQ(w.ProjectPath(), folder.FilePath(QLatin1String(saved)));
        EXPECT_TRUE(folder.Exists(QLatin1String(saved)));
        EXPECT_EQ(w.windowTitle(), TitleOf(QLatin1String(saved)));
        // The file is one that open, drop and the command line take.
        EXPECT_TRUE(StartUp::IsProjectArgument(w.ProjectPath()));
        // Opening the file just saved closes the circle: the suffix added by the save is what
        // makes the path one that can be opened again.
        w.OpenFile(w.ProjectPath());
        // Named after an open as after the save.
        EXPECT_EQ(w.windowTitle(), TitleOf(QLatin1String(saved)));
    }
    // The name as typed must not be left behind as a second file beside job.vesk.
    EXPECT_FALSE(folder.Exists(QStringLiteral("job")));
}

TEST_F(MainWindowTest, WithoutAChosenFolderProjectsGoToTheDocumentsFolder)
{
    folder.SeparateUserFolder();
    Corvanta& w = Build();
    // Both dialogs are cancelled, as only their suggestions matter here: the save proposes a
    // folder with the start of a name, the open just the folder.
    prompts->AnswerCancel();
    w.SaveFile();
    prompts->AnswerCancel();
    w.OpenFile();
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(prompts->Requests()[0].text, folder.DocumentsPath() + QStringLiteral("/Corvanta_"));
    EXPECT_EQ(prompts->Requests()[1].text, folder.DocumentsPath());
}

TEST_F(MainWindowTest, SaveAsAsksEvenWithAPathAndCancelLeavesTheJobWithout)
{
    Corvanta& w = Build();
    const QString path = folder.FilePath(QStringLiteral("job.vesk"));
    prompts->AnswerText(path);
    w.SaveFile();
    ASSERT_EQ(w.ProjectPath(), path);
    // Kept to show below that cancelling touches the job's path but not the file already written.
    const QByteArray before = folder.Read(QStringLiteral("job.vesk"));

    prompts->Clear();
    prompts->AnswerCancel();
    w.SaveAsAction()->trigger();
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("save"));
    // A cancelled Save As takes the path away from the job, so the job is from then on like one
    // that was never saved.
    EXPECT_TRUE(w.ProjectPath().isEmpty());
    EXPECT_EQ(folder.Read(QStringLiteral("job.vesk")), before);

    prompts->Clear();
    // No answer is queued, and the question stays the only request: neither a success message nor
    // a warning follows it.
    w.SaveFile(); // the next Save asks for a name again
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("save"));
}

TEST_F(MainWindowTest, SaveFailuresWarnAndLeaveTheFileAlone)
{
    Corvanta& w = Build();
    struct Case
    {
        QString path;
        const char* message;
    };
    // The first path ends in a slash, so it names a folder but no file. The two failures have
    // different messages and must not be mixed up.
    const Case cases[] = {
        {folder.Path() + QStringLiteral("/"), "NameErrorMsg"},
        // The folder does not exist: its storage cannot be determined.
        {folder.FilePath(QStringLiteral("missing/job.vesk")), "StorageErrorMsg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        prompts->Clear();
        prompts->AnswerText(c.path);
        w.SaveAsAction()->trigger();
        // The dialog comes first and the warning second, hence index 1 below.
        ASSERT_EQ(prompts->Requests().size(), 2u);
        EXPECT_EQ(prompts->Requests()[1].text, Text("SaveFile", c.message));
        EXPECT_EQ(prompts->Requests()[1].messageKind, Prompts::MessageKind::Warning);
        // The save must not create the folder that was missing.
        EXPECT_FALSE(folder.Exists(QStringLiteral("missing")));
    }
}

TEST_F(MainWindowTest, ASaveThatFailsOnTheDiskWarnsAndKeepsTheSavedProject)
{
    Corvanta& w = Build();
    const QString path = folder.FilePath(QStringLiteral("job.vesk"));
    prompts->AnswerText(path);
    w.SaveFile();
    const QByteArray before = folder.Read(QStringLiteral("job.vesk"));
    ASSERT_FALSE(before.isEmpty());
    // Makes the project differ from the saved file. A write that got through despite the failure
    // would then show in the bytes.
    w.InfoField("PartName")->setText(QStringLiteral("changed after the save"));

    using Step = AtomicFile::FailureForTesting::Step;
    // Failing while writing and failing at the commit are separate steps of the same save; after
    // either one the old file has to be complete.
    for (Step step : {Step::Write, Step::Commit}) {
        SCOPED_TRACE(step == Step::Write ? "while writing" : "at commit");
        prompts->Clear();
        // Acts until the end of this pass, so each step is forced alone. It is made after the
        // first save, which had to succeed.
        AtomicFile::FailureForTesting failure(step);
        w.SaveFile();
        // Exactly one failure shows that the save reached this step and did not quietly try a
        // second time.
        EXPECT_EQ(failure.Failures(), 1);
        ASSERT_EQ(prompts->Requests().size(), 1u);
        // The message names the file and why after its own text.
        const QString start =
            Text("SaveFile", "ErrorMsg") + "\n" + QDir::toNativeSeparators(path) + ": ";
        EXPECT_TRUE(prompts->Requests()[0].text.startsWith(start))
            << prompts->Requests()[0].text.toStdString();
        // The text after the colon depends on the failure, so the test only asks that there is
        // some.
        EXPECT_GT(prompts->Requests()[0].text.size(), start.size());
        EXPECT_EQ(prompts->Requests()[0].messageKind, Prompts::MessageKind::Warning);
        EXPECT_EQ(folder.Read(QStringLiteral("job.vesk")), before);
    }
}

// A name longer than the file system takes (256 bytes) said only "The project could not be
// saved.": the warning names the file and the reason the system gave.
TEST_F(MainWindowTest, ASaveUnderANameTooLongNamesTheFileAndWhy)
{
    Corvanta& w = Build();
    // 251 letters and the five characters of ".vesk" make 256, one more than the 255 bytes that
    // common file systems allow for a name.
    const QString name = QString(251, QLatin1Char('j')) + QStringLiteral(".vesk");
    // The limit counts bytes of the encoded name, not characters, so the length is checked after
    // encoding.
    ASSERT_EQ(QFile::encodeName(name).size(), 256);
    const QString path = folder.FilePath(name);
    prompts->AnswerText(path);
    w.SaveFile();
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(prompts->Requests()[1].messageKind, Prompts::MessageKind::Warning);
    // The last part is the system's own English text for this error.
    EXPECT_EQ(prompts->Requests()[1].text, Text("SaveFile", "ErrorMsg") + "\n" +
                                               QDir::toNativeSeparators(path) +
                                               ": File name too long");
    // The second star and the hidden files in the filter also catch a temporary file left over
    // from the failed save.
    EXPECT_TRUE(QDir(folder.Path()).entryList({"*.vesk*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(MainWindowTest, GeneratingAfterACancelledSaveStops)
{
    Corvanta& w = Build();
    QStringList generated;
    QLineEdit* timeField = nullptr;
    // Replaces the real generator with one that records its arguments. It captures locals of this
    // test by reference, so it may run only while the test does.
    w.SetNcOutputGenerator([&](const QString& path, QLineEdit* field) {
        generated << path;
        timeField = field;
    });
    // The menu action is taken by position. An action inserted before it in the File menu shifts
    // the index, here and in the other tests that use 4.
    QAction* generate = w.FileMenu()->actions()[4];
    ASSERT_TRUE(generate->isEnabled());
    prompts->AnswerCancel();
    generate->trigger();
    // A cancelled save must stop the generating too, since there is no project path to generate
    // for.
    EXPECT_TRUE(generated.isEmpty());

    const QString path = folder.FilePath(QStringLiteral("job.vesk"));
    prompts->AnswerText(path);
    generate->trigger();
    EXPECT_EQ(generated, QStringList({path}));
    // The generator gets the form's own field, so the time it writes there is at once part of the
    // job.
    EXPECT_EQ(timeField, w.InfoField(QStringLiteral("LeftHandTime")));
    EXPECT_TRUE(folder.Exists(QStringLiteral("job.vesk"))); // saved first
}

TEST_F(MainWindowTest, GenerateLeavesTheJobSavedWithTheMachiningTimeItGave)
{
    Corvanta& w = Build();
    // Changes the form while generating. The file can hold 754.125 only if the project is written
    // after the generator has run.
    w.SetNcOutputGenerator(
        [](const QString&, QLineEdit* field) { field->setText(QStringLiteral("754.125")); });
    w.InfoField("PartName")->setText(QStringLiteral("bracket"));
    const QString path = folder.FilePath(QStringLiteral("bracket.vesk"));
    prompts->AnswerText(path);
    w.FileMenu()->actions()[4]->trigger(); // Generate NC
    // The saved file holds the time, and the job is the saved one: nothing asks to save it
    // again.
    const QJsonObject saved = parse(folder.Read(QStringLiteral("bracket.vesk")));
    EXPECT_EQ(saved.value("StandardTurnavel_4S").toObject().value("LTime").toString(),
              QStringLiteral("754.125"));
    EXPECT_FALSE(w.IsJobModified());
    EXPECT_EQ(w.windowTitle(), TitleOf(QStringLiteral("bracket.vesk")));
    // The save is told once.
    int told = 0;
    // Each comparison adds 0 or 1. However often the file is written on the way, the user should
    // see the success message once.
    for (const RecordingPrompts::Asked& asked : prompts->Requests())
        told += asked.text == Text("SaveFile", "Sucessful");
    EXPECT_EQ(told, 1);

    // A Generate whose save fails leaves the time unsaved, and the job says so.
    w.InfoField("PartName")->setText(QStringLiteral("bracket 2"));
    prompts->Clear();
    {
        // The inner braces end the forced failure before the checks. The job already has its path,
        // so this Generate asks for no name.
        AtomicFile::FailureForTesting failure(AtomicFile::FailureForTesting::Step::Write);
        w.FileMenu()->actions()[4]->trigger();
    }
    EXPECT_TRUE(w.IsJobModified());
    // The file still has the old part name, which shows that the failed save left it as it was.
    EXPECT_EQ(parse(folder.Read(QStringLiteral("bracket.vesk")))
                  .value("StandardTurnavel_4S")
                  .toObject()
                  .value("partName")
                  .toString(),
              QStringLiteral("bracket"));
}

// Save, Save As, the save before Generate and the save before the program ends: each puts the
// project into the recent files as the newest entry, shown in the menu.
TEST_F(MainWindowTest, EverySaveEntersTheRecentFiles)
{
    Corvanta& w = Build();
    // Does nothing, so the Generate case below is about the save alone.
    w.SetNcOutputGenerator([](const QString&, QLineEdit*) {});
    // A new job, without a file: the next save asks for its name.
    const auto newJob = [&w, this] {
        prompts->AnswerButton(QMessageBox::No); // the last job was saved
        w.NewFile();
        // Gives the job unsaved work, which the window asks about when it closes in the last case.
        w.InfoField("PartName")->setText(QStringLiteral("unsaved"));
    };
    struct Case
    {
        const char* name;
        const char* file;
        std::function<void()> before;
        std::function<void()> save;
    };
    // Order matters. Save As asks for a name although the job already has first.vesk, but the last
    // two cases need newJob, or they would save to the old path without asking. Closing the window
    // comes last because the other cases still work with it.
    const Case cases[] = {
        {"save", "first.vesk", [] {}, [&w] { w.SaveFile(); }},
        {"save as", "second.vesk", [] {}, [&w] { w.SaveAsAction()->trigger(); }},
        {"save before Generate", "third.vesk", newJob,
         [&w] { w.FileMenu()->actions()[4]->trigger(); }},
        {"save before the end", "fourth.vesk",
         [&newJob, this] {
             newJob();
             prompts->AnswerButton(QMessageBox::Save); // asked as the window closes
         },
         [&w] { EXPECT_TRUE(w.close()); }},
    };
    QStringList expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs before the file name is queued, so the answers stand in the order of the questions:
        // the closing window first asks whether to save, then under which name.
        c.before();
        const QString path = folder.FilePath(QLatin1String(c.file));
        prompts->AnswerText(path);
        c.save();
        ASSERT_TRUE(folder.Exists(QLatin1String(c.file)));
        // Stored entries grow at the end. After two cases the list is first.vesk, second.vesk,
        // while the first action in the menu is second.vesk.
        expected << path;
        EXPECT_EQ(w.Recent()->StoredEntries(), expected);
        // The menu lists the newest first.
        const QAction* newest = w.Recent()->Actions().front();
        EXPECT_TRUE(newest->isVisible());
        EXPECT_EQ(newest->data().toString(), path);
    }
}

// --- open
// ---------------------------------------------------------------------------------------------

TEST_F(MainWindowTest, OpenReadsTheProjectAndEntersTheRecentFiles)
{
    // A name with two dots in a subfolder: the title must keep "door.panel.vesk" whole, and the
    // recent files must keep the full path.
    const QString path =
        folder.Write(QStringLiteral("jobs/door.panel.vesk"), json(sampleProject()));
    Corvanta& w = Build();
    w.OpenFile(path);
    EXPECT_EQ(w.ProjectPath(), path);
    EXPECT_EQ(w.windowTitle(), TitleOf(QStringLiteral("door.panel.vesk")));
    EXPECT_EQ(w.statusTip(), Text("OpenFile", "State2"));
    EXPECT_EQ(w.InfoField("ProductName")->text(), QStringLiteral("Door"));
    EXPECT_EQ(w.Recent()->StoredEntries(), QStringList({path}));
    EXPECT_TRUE(w.Recent()->Actions()[0]->isVisible());
    // The number is the entry's place in the menu, and the ampersand before it makes it the
    // shortcut key in Qt.
    EXPECT_EQ(w.Recent()->Actions()[0]->text(), QStringLiteral("&1 ") + path);
}

// A project whose items cannot all be converted: the reasons come in one box at each open, each
// under the item it belongs to, not a box per item.
TEST_F(MainWindowTest, TheFailedItemsOfAnOpenedProjectAreToldInOneBox)
{
    QJsonObject project = sampleProject();
    QJsonArray items{isoElement("userCodeItem0"), isoElement("userCodeItem1"),
                     isoElement("userCodeItem2")};
    // Two arcs whose radius cannot reach their end points, around a program that converts.
    for (int row : {0, 2}) {
        QJsonObject item = items[row].toObject();
        item["sourceCodeName"] = QStringLiteral("bad arc %1").arg(row);
        // The arc starts at X100 Y100 and ends at X300 Y100, 200 apart. A radius of at least 100
        // is needed to span that, so R1 cannot reach.
        item["sourceCodeString"] = "G90 G17\nG0 X100 Y100 Z300\nG1 Z150 F1000\nG2 X300 R1\n";
        // toObject() gave a copy, so the changed item has to be put back into the array.
        items[row] = item;
    }
    project["ProgramsTreeWidget"] = QJsonObject{
        {"class UserTopItemManager * __ptr64", QJsonObject{{"G54", QJsonObject{{"G54", items}}}}}};
    const QString path = folder.Write(QStringLiteral("arcs.vesk"), json(project));
    Corvanta& w = Build();
    // The second open of the same file must report the failures again, neither staying silent nor
    // adding the reasons of the first.
    for (int open = 0; open < 2; ++open) {
        SCOPED_TRACE(open);
        prompts->Clear();
        w.OpenFile(path);
        // Items that fail to convert remain in the tree; otherwise the rows read below would not
        // line up with the project.
        ASSERT_EQ(itemNames(w, "G54").size(), 3);
        // Beside the question about the project's tools, one box.
        std::vector<RecordingPrompts::Asked> boxes;
        // The title picks out the converter's boxes, as other questions may be recorded during the
        // open.
        for (const RecordingPrompts::Asked& asked : prompts->Requests())
            if (asked.title == VESK::Tr("GCodeConverter", "ErrorTitle"))
                boxes.push_back(asked);
        ASSERT_EQ(boxes.size(), 1u);
        const RecordingPrompts::Asked& box = boxes.front();
        EXPECT_EQ(box.messageKind, Prompts::MessageKind::Critical);
        EXPECT_EQ(box.title, VESK::Tr("GCodeConverter", "ErrorTitle"));
        const UserTopItem* top = w.ProgramTree()->GetRoot()->FindUserTopItem("G54");
        for (int row = 0; row < 3; ++row) {
            const auto* item = static_cast<const VESK::CodeManagerItem*>(top->child(row));
            EXPECT_EQ(item->IsFailed(), row != 1);
            // A failed item is named once and the good one not at all, so the user can tell which
            // programs need work.
            EXPECT_EQ(box.text.count(item->ShownLabel()), item->IsFailed() ? 1 : 0)
                << item->ShownLabel().toStdString();
        }
        // One reason for each of the two bad arcs, even though the reasons are equal.
        EXPECT_EQ(box.text.count(VESK::Tr("GCodeConverter", "ArcErrorMsg")), 2)
            << box.text.toStdString();
    }
}

TEST_F(MainWindowTest, OpenWithoutPathAsksAndCancelChangesNothing)
{
    Set(QStringLiteral("MainInterface/DefaultPath"), QStringLiteral("/jobs"));
    Corvanta& w = Build();
    w.InfoField("PartName")->setText(QStringLiteral("kept"));
    prompts->AnswerCancel();
    // Index 2 of the File menu, taken by position as well.
    w.FileMenu()->actions()[2]->trigger(); // Open
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("open"));
    EXPECT_EQ(prompts->Requests()[0].title, Text("OpenFile", "Title"));
    // For an open dialog the recorded text is the folder it starts in. It is passed on as set,
    // without the test creating such a folder.
    EXPECT_EQ(prompts->Requests()[0].text, QStringLiteral("/jobs"));
    EXPECT_EQ(w.InfoField("PartName")->text(), QStringLiteral("kept"));
}

TEST_F(MainWindowTest, FailedOpenWarnsAndLeavesTheShownJobItsPathAndItsTitle)
{
    struct Case
    {
        const char* name;
        QByteArray content; // empty: the file does not exist
        const char* reason;
    };
    // Three kinds of refusal. Text that is no JSON object gives EncodingErrorMsg, even the valid
    // array [1, 2]; a file that isn't there gives ErrorMsg; an object without a usable section
    // gives FormatErrorMsg, so a version alone is not enough. The binary content states its length
    // of 10 because it contains zero bytes, which would end a plain string.
    const Case cases[] = {
        {"broken.vesk", "{ \"version\": ", "EncodingErrorMsg"},
        {"array.vesk", "[1, 2]", "EncodingErrorMsg"},
        {"binary.vesk", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), "EncodingErrorMsg"},
        {"missing.vesk", QByteArray(), "ErrorMsg"},
        // JSON objects without a project's frame are no projects.
        {"hello.vesk", "{\"hello\": 1}", "FormatErrorMsg"},
        {"empty.vesk", "{}", "FormatErrorMsg"},
        {"version-only.vesk", "{\"version\": \"3.3.0.5\"}", "FormatErrorMsg"},
        {"wrong-types.vesk", "{\"version\": 3305, \"machineNode\": {}}", "FormatErrorMsg"},
        {"section-array.vesk", "{\"StandardTurnavel_4S\": [1]}", "FormatErrorMsg"},
    };
    // The shown job: a project whose machine stands away from home.
    Corvanta& w = Build();
    AxisBase* x = w.Hub()->FindAxis(QStringLiteral("X"));
    ASSERT_NE(x, nullptr);
    x->SetPosition(120);
    QJsonObject shown = sampleProject();
    // Stores the position 120 in the project. A refused open that had already reset the machine or
    // read part of a file would show as a different position below.
    shown.insert("machineNode", w.ProjectToJson().value("machineNode"));
    const QString good = folder.Write(QStringLiteral("good.vesk"), json(shown));
    w.OpenFile(good);
    ASSERT_EQ(w.windowTitle(), TitleOf(QStringLiteral("good.vesk")));
    ASSERT_FLOAT_EQ(motionX(x), 120.0f);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.FilePath(QLatin1String(c.name));
        if (!c.content.isEmpty())
            folder.Write(QLatin1String(c.name), c.content);
        prompts->Clear();
        w.OpenFile(path);
        // Exactly one request: the refusal comes before any question about saving or tools.
        ASSERT_EQ(prompts->Requests().size(), 1u);
        EXPECT_EQ(prompts->Requests()[0].messageKind, Prompts::MessageKind::Warning);
        EXPECT_EQ(prompts->Requests()[0].title, Text("OpenFile", "Title"));
        // The message starts with the reason, names the file and ends by saying that the job was
        // kept. The status tip checked below has the reason alone.
        EXPECT_TRUE(prompts->Requests()[0].text.startsWith(Text("OpenFile", c.reason)))
            << prompts->Requests()[0].text.toStdString();
        EXPECT_TRUE(prompts->Requests()[0].text.contains(path));
        EXPECT_TRUE(prompts->Requests()[0].text.endsWith(Text("OpenFile", "JobKeptMsg")));
        EXPECT_EQ(w.statusTip(), Text("OpenFile", c.reason));
        // Nothing of the shown job changed.
        EXPECT_EQ(w.ProjectPath(), good);
        EXPECT_EQ(w.windowTitle(), TitleOf(QStringLiteral("good.vesk")));
        EXPECT_EQ(w.InfoField("PartName")->text(), QStringLiteral("Panel"));
        EXPECT_FLOAT_EQ(motionX(x), 120.0f);
        // A refused file must not enter the recent files, where it would be offered again.
        EXPECT_EQ(w.Recent()->StoredEntries(), QStringList({good}));
        // A later Save writes the shown job to its own file, never over the refused one.
        EXPECT_EQ(folder.Read(QLatin1String(c.name)), c.content);
    }

    // A project far larger than any real one is refused before it is read, the reason given.
    const QString large = folder.Write(QStringLiteral("large.vesk"), folder.Read("good.vesk"));
    const auto kind = BoundedFile::Kind::Project;
    // One byte less than the file has: for a file of 1000 bytes the limit is 999, the closest case
    // that must still be refused.
    BoundedFile::SetLimitForTesting(kind, QFileInfo(large).size() - 1);
    const QString reason = VESK::FileTooLargeText(large, kind);
    prompts->Clear();
    w.OpenFile(large);
    // Reset directly after the open, ahead of the ASSERT below, which could leave the test early
    // with the lowered limit still set for later tests.
    BoundedFile::SetLimitForTesting(kind, 0);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].messageKind, Prompts::MessageKind::Warning);
    EXPECT_TRUE(prompts->Requests()[0].text.startsWith(reason))
        << prompts->Requests()[0].text.toStdString();
    EXPECT_EQ(w.statusTip(), reason);
    EXPECT_EQ(w.ProjectPath(), good);
    EXPECT_FLOAT_EQ(motionX(x), 120.0f);
}

TEST_F(MainWindowTest, RecentFileEntryOpensItsProject)
{
    const QString first = folder.Write(QStringLiteral("first.vesk"), json(sampleProject()));
    // The second project has an empty main section and so clears the form. "Door" showing again
    // later proves that the first one was really loaded.
    const QString second = folder.Write(QStringLiteral("second.vesk"),
                                        json(QJsonObject{{"version", "3.3.0.5"},
                                                         {"StandardTurnavel_4S", QJsonObject()}}));
    Corvanta& w = Build();
    w.OpenFile(first);
    w.OpenFile(second);
    EXPECT_EQ(w.Recent()->StoredEntries(), QStringList({first, second}));
    w.Recent()->Actions()[1]->trigger(); // "&2": the one opened before the last
    EXPECT_EQ(w.ProjectPath(), first);
    EXPECT_EQ(w.InfoField("ProductName")->text(), QStringLiteral("Door"));
    // Opening a known project moves its entry to the newest place instead of adding it a second
    // time.
    EXPECT_EQ(w.Recent()->StoredEntries(), QStringList({second, first}));
    EXPECT_EQ(w.Recent()->Actions()[0]->data().toString(), first);
}

// --- new
// ----------------------------------------------------------------------------------------------

TEST_F(MainWindowTest, NewAsksToSaveOnlyAJobWithAPath)
{
    Corvanta& w = Build();
    w.InfoField("PartName")->setText(QStringLiteral("scratch"));
    w.NewFile();
    // Looks through all requests for the question, so other prompts may occur without upsetting
    // the test.
    for (const RecordingPrompts::Asked& asked : prompts->Requests())
        EXPECT_NE(asked.text, Text("NewFile", "SaveAsked"));
    EXPECT_TRUE(w.InfoField("PartName")->text().isEmpty());
    // A new job starts with the time "0.0", unlike the part name, which is emptied.
    EXPECT_EQ(w.InfoField("LeftHandTime")->text(), QStringLiteral("0.0"));
    EXPECT_EQ(w.windowTitle(), TitleOf());

    const QString path = folder.Write(QStringLiteral("job.vesk"), json(sampleProject()));
    w.OpenFile(path);
    w.InfoField("PartName")->setText(QStringLiteral("changed"));
    prompts->Clear();
    // Yes saves to the path the job already has, so no file name needs to be queued.
    prompts->AnswerButton(QMessageBox::Yes);
    w.NewFile();
    ASSERT_GE(prompts->Requests().size(), 2u);
    EXPECT_EQ(prompts->Requests()[0].title, Text("NewFile", "Title"));
    EXPECT_EQ(prompts->Requests()[0].text, Text("NewFile", "SaveAsked"));
    EXPECT_EQ(prompts->Requests()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    // The file holds "changed" while the form is empty afterwards, so the save must come before
    // the reset.
    EXPECT_EQ(parse(folder.Read(QStringLiteral("job.vesk")))
                  .value("StandardTurnavel_4S")
                  .toObject()
                  .value("partName")
                  .toString(),
              QStringLiteral("changed"));
    EXPECT_TRUE(w.ProjectPath().isEmpty());
    EXPECT_TRUE(w.InfoField("PartName")->text().isEmpty());
}

// --- older binary projects
// ----------------------------------------------------------------------------

TEST_F(MainWindowTest, OldProjectIsImportedOnTopOfTheJobAndKeepsItsPath)
{
    const QString current = folder.Write(QStringLiteral("current.vesk"), json(sampleProject()));
    QJsonObject old = sampleProject(QStringLiteral("2.1.0.0"));
    QJsonObject oldMain = old.value("StandardTurnavel_4S").toObject();
    // Differs from the "Panel" of the current project, so the form shows which of the two was read
    // last.
    oldMain.insert("partName", QStringLiteral("from old"));
    old.insert("StandardTurnavel_4S", oldMain);
    // Writes the same kind of project as binary CBOR instead of JSON text, the form the import
    // expects.
    folder.Write(QStringLiteral("old.vesk"), QCborValue::fromJsonValue(old).toCbor());

    Corvanta& w = Build();
    w.OpenFile(current);
    const QString title = w.windowTitle();
    prompts->Clear();
    prompts->AnswerText(folder.FilePath(QStringLiteral("old.vesk")));
    w.loadOldVersionSlot();
    EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("open"));
    EXPECT_EQ(prompts->Requests()[0].title, Text("LoadOldVersion", "OpenFile"));
    EXPECT_EQ(w.InfoField("PartName")->text(), QStringLiteral("from old"));
    EXPECT_EQ(w.statusTip(), Text("LoadOldVersion", "Sucessful"));
    // The job keeps its own path, so the next Save goes to current.vesk and the imported file
    // stays as it is.
    EXPECT_EQ(w.ProjectPath(), current);
    // The same title, marked: the job now holds work its file does not.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("*") + title);
    // The imported file is not listed, as opening it in the normal way would expect JSON.
    EXPECT_EQ(w.Recent()->StoredEntries(), QStringList({current}));
}

TEST_F(MainWindowTest, ImportRefusesAnythingButACborMapAndLeavesTheJobUntouched)
{
    // Each content fails at a different point. The JSON text starts with the byte 0x7B, which in
    // CBOR begins a text string and not a map; the array is valid CBOR but of the wrong kind; the
    // empty file has no value at all.
    const std::pair<const char*, QByteArray> cases[] = {
        {"text.vesk", QByteArray("{\"version\":\"2.1.0.0\"}")},
        {"array.vesk", QCborValue(QCborArray{1, 2, 3}).toCbor()},
        {"empty.vesk", QByteArray()},
        // A map without a project's sections is no project either.
        {"hello.vesk", QCborValue(QCborMap{{QStringLiteral("hello"), 1}}).toCbor()},
    };
    Corvanta& w = Build();
    // One installed tool and one filled field serve as witnesses: an import that cleared the job
    // before checking the file would lose them.
    addInstalledTool(5);
    w.InfoField("PartName")->setText(QStringLiteral("kept"));
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const QString path = folder.Write(QLatin1String(name), bytes);
        prompts->Clear();
        prompts->AnswerText(path);
        w.loadOldVersionSlot();
        // The file dialog and the warning, with no question about tools between them.
        ASSERT_EQ(prompts->Requests().size(), 2u);
        EXPECT_EQ(prompts->Requests()[1].messageKind, Prompts::MessageKind::Warning);
        EXPECT_EQ(prompts->Requests()[1].text, Text("LoadOldVersion", "FormatErrorMsg").arg(path));
        EXPECT_EQ(w.InfoField("PartName")->text(), QStringLiteral("kept"));
        EXPECT_EQ(VESK::ToolsManager::getInstance()->GetInstalledTools().size(), 1);
        EXPECT_NE(w.statusTip(), Text("LoadOldVersion", "Sucessful"));
    }
}

// A file the import cannot read at all (a folder, a pipe nobody writes to, a link to a device
// without end, a file gone since it was chosen) was passed over without a word: it is named in a
// warning, nothing is opened or read without end, and the job stays as it is.
TEST_F(MainWindowTest, ImportSaysSoForAFileItCannotRead)
{
    Corvanta& w = Build();
    addInstalledTool(5);
    w.InfoField("PartName")->setText(QStringLiteral("kept"));
    const QString folderPath = folder.FilePath(QStringLiteral("projects.vesk"));
    // A folder named like a project, so the suffix alone can't tell it from a file.
    ASSERT_TRUE(QDir().mkpath(folderPath));
    const QString pipePath = folder.FilePath(QStringLiteral("pipe.vesk"));
    PipeInPlaceOfAFile pipe(pipePath);
    ASSERT_TRUE(pipe.Made());
    const QString zero = folder.FilePath(QStringLiteral("zero.vesk"));
    ASSERT_TRUE(LinkToEndlessDevice(zero));
    // The last path is never created, so it stands for a file that vanished after it was chosen.
    for (const QString& path :
         {folderPath, pipePath, zero, folder.FilePath(QStringLiteral("gone.vesk"))}) {
        SCOPED_TRACE(path.toStdString());
        prompts->Clear();
        prompts->AnswerText(path);
        w.loadOldVersionSlot();
        ASSERT_EQ(prompts->Requests().size(), 2u);
        EXPECT_EQ(prompts->Requests()[1].messageKind, Prompts::MessageKind::Warning);
        EXPECT_EQ(prompts->Requests()[1].title, Text("LoadOldVersion", "Title"));
        // This text differs from the one for a readable file in the wrong format, so the user
        // learns that the content was not looked at.
        EXPECT_EQ(prompts->Requests()[1].text, Text("LoadOldVersion", "ReadErrorMsg").arg(path));
        EXPECT_EQ(w.InfoField("PartName")->text(), QStringLiteral("kept"));
        EXPECT_EQ(VESK::ToolsManager::getInstance()->GetInstalledTools().size(), 1);
        EXPECT_NE(w.statusTip(), Text("LoadOldVersion", "Sucessful"));
    }
    // Opening a named pipe for reading can wait until somebody writes to it, so the import has to
    // recognise the pipe without opening it.
    EXPECT_EQ(pipe.Opened(), 0);
}

// --- template
// -----------------------------------------------------------------------------------------

// The template is kept from a save by opening it without a path. Its permissions stay as they
// were: the start made whatever file the setting named read-only, also one of the user's outside
// every folder of the program.
TEST_F(MainWindowTest, TemplateOpensAsAJobWithoutPathAndKeepsItsPermissions)
{
    const QString path = folder.Write(QStringLiteral("template.vesk"), json(sampleProject()));
    const QFileDevice::Permissions before = QFileInfo(path).permissions();
    // Unchanged permissions prove something only if the owner could write to the file at the
    // start.
    ASSERT_TRUE(before & QFileDevice::WriteOwner);
    // Has to come before Build(), which loads the template while it makes the window.
    Set(QStringLiteral("UserData/TemplatePath"), path);
    Corvanta& w = Build();
    EXPECT_EQ(w.InfoField("ProductName")->text(), QStringLiteral("Door"));
    EXPECT_TRUE(w.ProjectPath().isEmpty());
    EXPECT_EQ(w.windowTitle(), TitleOf());
    // The template enters the recent files although the job has no path, so a job's path can't be
    // taken from the newest entry.
    EXPECT_EQ(w.Recent()->StoredEntries(), QStringList({path}));
    EXPECT_EQ(QFileInfo(path).permissions(), before);

    prompts->Clear();
    // Cancelling is enough: the question itself shows that the template's path was not taken over
    // by the job.
    prompts->AnswerCancel();
    w.SaveFile(); // the first save asks for a new name
    ASSERT_FALSE(prompts->Requests().empty());
    EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("save"));
}

TEST_F(MainWindowTest, MissingTemplateIsNotReported)
{
    Set(QStringLiteral("UserData/TemplatePath"), folder.FilePath(QStringLiteral("gone.vesk")));
    Corvanta& w = Build();
    EXPECT_FALSE(w.LoadTemplate());
    // Covers both the building of the window and the direct call above, as the requests were not
    // cleared in between.
    EXPECT_TRUE(prompts->Requests().empty());
    EXPECT_EQ(w.windowTitle(), TitleOf());
}

// --- drop
// ---------------------------------------------------------------------------------------------

TEST_F(MainWindowTest, DroppedProjectsFollowTheSuffixAndNameRules)
{
    // All files get the same valid content, so whatever differs in the outcome comes from the
    // name.
    const QByteArray content = json(sampleProject());
    const QString first = folder.Write(QStringLiteral("first.vesk"), content);
    const QString second = folder.Write(QStringLiteral("second.vesk"), content);
    const QString cyrillic = folder.Write(QStringLiteral("деталь.vesk"), content);
    const QString capitals = folder.Write(QStringLiteral("upper.VESK"), content);
    const QString other = folder.Write(QStringLiteral("notes.txt"), content);
    const QString latin1 = folder.Write(QStringLiteral("pièce.vesk"), content);
    Corvanta& w = Build();

    // Of several dropped projects the first is opened and the rest are left alone.
    drop(w, {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    EXPECT_EQ(w.ProjectPath(), first);

    // The suffix is compared with its case, so "upper.VESK" is passed over silently just like a
    // text file.
    for (const QString& ignored : {capitals, other}) {
        prompts->Clear();
        drop(w, {QUrl::fromLocalFile(ignored)});
        EXPECT_EQ(w.ProjectPath(), first) << ignored.toStdString();
        EXPECT_TRUE(prompts->Requests().empty());
    }

    prompts->Clear();
    // Cyrillic letters lie outside Latin-1, and such a name is refused with a message. The "è" of
    // the last file lies inside it and is accepted, so the rule is wider than plain ASCII.
    drop(w, {QUrl::fromLocalFile(cyrillic)});
    EXPECT_EQ(w.ProjectPath(), first);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].title, Text("DropEvent", "Title"));
    EXPECT_EQ(prompts->Requests()[0].text, Text("DropEvent", "FormatErrorMsg"));

    drop(w, {QUrl::fromLocalFile(latin1)});
    EXPECT_EQ(w.ProjectPath(), latin1);
}

TEST_F(MainWindowTest, DragWithFileUrlsIsAccepted)
{
    Corvanta& w = Build();
    QMimeData data;
    // The test creates no such file: accepting the drag depends on the URLs, not on what they
    // point to.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.vesk"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent plain(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Starts as refused, so the check below shows whether the window itself accepted a drag that
    // carries only text.
    plain.setAccepted(false);
    QApplication::sendEvent(&w, &plain);
    EXPECT_FALSE(plain.isAccepted());
}
