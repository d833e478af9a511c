// The questions and messages that long work asks, answered as a person answers them, in the real
// program under a window manager, with the mouse and the keyboard only: each must come up on top
// of every other window of the program (the main window, the progress window, the window it
// belongs to) with the focus, and a click on its button (or its key) must answer it. The jobs are
// long enough for the progress window to come up during each action, and a cancel from the
// progress window after a box was answered ends the action at once and puts the job back.
// An item mended in its editor is checked again. The screens at the end:
// build/artifacts/byhand_<test>.png.
#include "ByHandSupport.h"
#include "FinishingProgram.h"

#include <QJsonArray>

#include <iostream>

using namespace ByHand;

namespace {

// The finishing cutter of the long programs: spindle T1, pocket 3, of the given length.
QJsonObject Tool(double length)
{
    return QJsonObject{{"Index", 1},       {"SpindleNo", 1},         {"ToolNo", 3},
                       {"Type", 0},        {"Direction", 0},         {"Length", length},
                       {"Diameter", 10.0}, {"HandleDiameter", 10.0}, {"BladeLength", 30.0},
                       {"Rpm", 16000.0},   {"Annonation", "finish"}};
}

// A project of one ISO item of the program under G54, cut with the tool, which is installed.
QByteArray Project(const QString& name, const QString& program, double toolLength)
{
    const QJsonObject item{{"itemName", "userCodeItem0"}, {"type", 1001},
                           {"checkState", true},          {"sourceCodeName", name},
                           {"sourceCodeString", program}, {"userCoordinateSystemId", 0},
                           {"tool", Tool(toolLength)},    {"itemRPM", 16000}};
    const QJsonObject project{
        {"version", "3.3.0.5"},
        {"StandardTurnavel_4S",
         QJsonObject{{"toolList", QJsonObject{{"tool0", Tool(toolLength)}}}}},
        {"ProgramsTreeWidget",
         QJsonObject{{"class UserTopItemManager * __ptr64",
                      QJsonObject{{"G54", QJsonObject{{"G54", QJsonArray{item}}}}}}}}};
    return QJsonDocument(project).toJson(QJsonDocument::Compact);
}

class LongWorkPrompts : public ByHandRun
{
protected:
    LongWorkPrompts()
    {
        // The library holds the finishing cutter with a length of 150 mm.
        QDir().mkpath(QFileInfo(UserFile(QStringLiteral("toollib.json"))).absolutePath());
        QJsonObject library{{"tool0", Tool(150)}};
        library.insert(QStringLiteral("version"), QStringLiteral("3.3.0.5"));
        QFile file(UserFile(QStringLiteral("toollib.json")));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(library).toJson());
    }

    // The title of the main window as the window manager shows it.
    QString MainTitle() { return WindowManager::Title(IdOf(main)); }

    void ShowTab(const QString& tab)
    {
        Click(CenterOf(
            EntryOf(WidgetOf(Fresh(main), QStringLiteral("QTabBar"), QString()), "tabs", tab)));
    }

    // The installed tool's length as the Tools tab shows it.
    QString InstalledLength()
    {
        ShowTab(QStringLiteral("Tools"));
        QJsonObject row;
        WaitUntil([&] {
            row = EntryOf(WidgetOf(Fresh(main), QStringLiteral("QTreeWidget"), QString()), "rows",
                          QStringLiteral("1"), QStringLiteral("Installed tools"));
            return !row.isEmpty();
        });
        ShowTab(QStringLiteral("Programs"));
        return TextOf(row.value(QStringLiteral("cells")).toArray().at(4).toObject());
    }

    // The library's tool installed: right-click, "Copy to other list".
    bool InstallTheLibrarysTool()
    {
        ShowTab(QStringLiteral("Tools"));
        const QJsonObject libraryTool =
            WaitForRow(main, QStringLiteral("QTreeWidget"), QStringLiteral("1"),
                       QStringLiteral("Tool library"));
        return !libraryTool.isEmpty() &&
               ChooseFromMenu(CenterOf(libraryTool), 3, QStringLiteral("Copy to other list"));
    }

    // G54's menu, "Import ISO files", "Import...", the files typed into the file dialog; the
    // import window, or nothing when a step failed.
    QJsonObject ImportThroughTheMenu(const QStringList& paths)
    {
        const QJsonObject g54 = WaitForRow(main, QStringLiteral("ProgramsTreeWidget"),
                                           QStringLiteral("G54"), QStringLiteral("Job"));
        if (g54.isEmpty() || !ChooseFromMenu(CenterOf(g54), 3, QStringLiteral("Import ISO files")))
            return {};
        const QJsonObject import = WaitForWindow("the import window", [](const QJsonObject& w) {
            return ClassOf(w) == QLatin1String("MultiImportIsoCode");
        });
        if (import.isEmpty() || !AboveEverything(import))
            return {};
        Click(CenterOf(
            WidgetOf(Fresh(import), QStringLiteral("QPushButton"), QStringLiteral("Import..."))));
        const QJsonObject files = WaitForWindow("the file dialog", [](const QJsonObject& w) {
            return ClassOf(w) == QLatin1String("QFileDialog");
        });
        QStringList quoted;
        for (const QString& path : paths)
            quoted << QLatin1Char('"') + path + QLatin1Char('"');
        if (files.isEmpty() || !ChooseFile(files, quoted.join(QLatin1Char(' '))))
            return {};
        return import;
    }

    // The item rows under G54 as the tree shows them, top down.
    QList<QJsonObject> ItemRows()
    {
        QList<QJsonObject> rows;
        const QJsonObject tree =
            WidgetOf(Fresh(main), QString(), QStringLiteral("ProgramsTreeWidget"));
        for (const QJsonValue& row : tree.value(QStringLiteral("rows")).toArray())
            if (row.toObject().value(QStringLiteral("parent")).toString() == QLatin1String("G54"))
                rows << row.toObject();
        return rows;
    }

    static QJsonObject Cell(const QJsonObject& row, int column)
    {
        return row.value(QStringLiteral("cells")).toArray().at(column).toObject();
    }

    // File > Open of the project, through the open dialog.
    bool OpenThroughTheMenu(const QString& path)
    {
        if (!ChooseMenu(QStringLiteral("File"), QStringLiteral("Open")))
            return false;
        const QJsonObject dialog = WaitForTitle(QStringLiteral("Open project"));
        return !dialog.isEmpty() && ChooseFile(dialog, path);
    }

    // The progress window's Cancel, clicked as soon as it can be; returns how long the action
    // took to end after the click, in milliseconds (-1: it did not end).
    qint64 CancelFromTheProgressWindow()
    {
        QJsonObject cancel;
        const QJsonObject progress =
            WaitForWindow("the progress window", [&](const QJsonObject& w) {
                if (ClassOf(w) != QLatin1String("ProgressWindow"))
                    return false;
                cancel = WidgetOf(w, QStringLiteral("QPushButton"), QStringLiteral("Cancel"));
                return cancel.value(QStringLiteral("enabled")).toBool();
            });
        if (progress.isEmpty() || !AboveEverything(progress))
            return -1;
        Click(CenterOf(cancel));
        QElapsedTimer clock;
        clock.start();
        // Polled as often as the window manager can be asked: this is a measure.
        while (ProgressShown() && clock.elapsed() < kWorkMs)
            QThread::msleep(5);
        return ProgressShown() ? -1 : clock.elapsed();
    }

    // A cancel ends the action: told with how long it took. How fast it ends is bench_longwork's
    // figure; here, with four copies of the suite on a loaded machine, it took up to 4.3 s, and
    // that the action was cancelled rather than ended is shown by the job it leaves.
    static void ExpectPromptEnd(qint64 ms, const char* action)
    {
        std::cout << "cancel_" << action << "_ms=" << ms << std::endl;
        EXPECT_GE(ms, 0) << "the " << action << " did not end after Cancel";
    }
};

} // namespace

// Reading programs that hold control characters tells which lines lost them, on top, and the
// import list stays on top after it; converting a program that fails tells why, on top. Then
// Generate NC of the job, never saved: its save dialog on top (Escape ends the Generate with
// nothing written; the name typed the second time saves it), "The project is saved.", the
// question about the failed item, the file; and of the saved job, its boxes answered with keys.
TEST_F(LongWorkPrompts, AnImportAndGenerateNcAnswerEveryBoxOnTop)
{
    // A CAM program of many lines with a NUL byte in its third line, and one that fails. The jobs
    // of these tests are long enough that converting or planning them keeps the progress window
    // up for a second after each box, on a fast machine too.
    QString program = LongJobProject::FinishingProgram(500000);
    int third = -1;
    for (int line = 0; line < 3; ++line)
        third = program.indexOf(QLatin1Char('\n'), third + 1);
    program.insert(third, QChar(0));
    const QString finish = folder.Write(QStringLiteral("programs/finish.nc"), program.toUtf8());
    QFile bad(TempProgramFolder::RepoRoot() +
              QStringLiteral("/tests/data/camprograms/pocket_bad_number.nc"));
    ASSERT_TRUE(bad.open(QIODevice::ReadOnly));
    const QString pocket = folder.Write(QStringLiteral("programs/pocket.nc"), bad.readAll());
    ASSERT_NO_FATAL_FAILURE(Start());

    ASSERT_TRUE(InstallTheLibrarysTool());
    EXPECT_EQ(InstalledLength(), QStringLiteral("150"));

    // G54's menu, "Import ISO files", "Import...", both files typed into the file dialog. The
    // pocket first: its conversion fails before the progress window comes up, and the long
    // program's keeps it up after the box.
    const QJsonObject import = ImportThroughTheMenu({pocket, finish});
    ASSERT_FALSE(import.isEmpty());
    const QJsonObject controls = WaitForBox(QStringLiteral("Control characters"));
    ASSERT_FALSE(controls.isEmpty());
    EXPECT_TRUE(LabelTexts(controls).contains(finish + QStringLiteral(": 3")))
        << LabelTexts(controls).toStdString();
    ASSERT_TRUE(AnswerByClick(controls, QStringLiteral("OK")));
    // The list, with both programs, above the main window again.
    ASSERT_TRUE(WaitUntil([&] {
        return WidgetOf(Fresh(import), QStringLiteral("QTreeWidget"), QString())
                   .value(QStringLiteral("rows"))
                   .toArray()
                   .size() == 3;
    }));
    ASSERT_TRUE(AboveEverything(import));

    // Accept: the long program converts, the pocket fails and says why.
    progressSeen = false;
    Click(
        CenterOf(WidgetOf(Fresh(import), QStringLiteral("QPushButton"), QStringLiteral("Accept"))));
    const QJsonObject failed = WaitForBox(QStringLiteral("holds no number that can be read"));
    ASSERT_FALSE(failed.isEmpty());
    ASSERT_TRUE(AnswerByClick(failed, QStringLiteral("OK")));
    ASSERT_TRUE(WorkDone());
    EXPECT_TRUE(progressSeen) << "the import showed no progress window";

    // Generate NC of the job never saved: the save dialog, first left with Escape.
    const QString nc = DocumentsFolder() + QStringLiteral("/job.nc");
    const QString saved = DocumentsFolder() + QStringLiteral("/job.vesk");
    ASSERT_TRUE(ChooseMenu(QStringLiteral("File"), QStringLiteral("Generate NC")));
    const QJsonObject leftWithEscape = WaitForTitle(QStringLiteral("Save project"));
    ASSERT_FALSE(leftWithEscape.isEmpty());
    ASSERT_TRUE(AnswerByKey(leftWithEscape, QStringLiteral("Escape")));
    ASSERT_TRUE(WorkDone());
    EXPECT_TRUE(QDir(DocumentsFolder()).isEmpty()) << "nothing is saved or written";
    EXPECT_TRUE(MainTitle().startsWith(QLatin1Char('*'))) << MainTitle().toStdString();

    // Again, the name typed; every box answered by a click.
    progressSeen = false;
    ASSERT_TRUE(ChooseMenu(QStringLiteral("File"), QStringLiteral("Generate NC")));
    const QJsonObject named = WaitForTitle(QStringLiteral("Save project"));
    ASSERT_FALSE(named.isEmpty());
    ASSERT_TRUE(ChooseFile(named, QStringLiteral("job")));
    const std::optional<QStringList> said = AnswerInTurn(
        {{QStringLiteral("The project is saved."), QStringLiteral("OK"), {}},
         {QStringLiteral("Write the NC output without them?"), QStringLiteral("Yes"), {}},
         {QStringLiteral("NC output written to"), QStringLiteral("OK"), {}}});
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->at(1).contains(QStringLiteral("pocket"))) << said->at(1).toStdString();
    ASSERT_TRUE(WorkDone());
    EXPECT_TRUE(progressSeen) << "Generate NC showed no progress window";
    EXPECT_TRUE(QFile::exists(saved));
    ASSERT_TRUE(QFile::exists(nc));
    EXPECT_TRUE(MainTitle().startsWith(QLatin1String("job.vesk - Corvanta ")))
        << MainTitle().toStdString();

    // Generate NC of the saved job, answered with the keys: Return on the message, "y" for Yes.
    progressSeen = false;
    ASSERT_TRUE(QFile::remove(nc));
    ASSERT_TRUE(ChooseMenu(QStringLiteral("File"), QStringLiteral("Generate NC")));
    ASSERT_TRUE(AnswerInTurn(
        {{QStringLiteral("The project is saved."), {}, QStringLiteral("Return")},
         {QStringLiteral("Write the NC output without them?"), {}, QStringLiteral("y")},
         {QStringLiteral("NC output written to"), QStringLiteral("OK"), {}}}));
    ASSERT_TRUE(WorkDone());
    EXPECT_TRUE(progressSeen) << "Generate NC showed no progress window";
    EXPECT_TRUE(QFile::exists(nc));
}

// Open of a saved project with installed tools asks whether to update them from the library.
// The question comes up during the open, on top: Escape answers No (the project keeps its
// tools), a click on Yes answers Yes; a cancel from the progress window after the click ends the
// open at once and puts the job shown before back.
TEST_F(LongWorkPrompts, OpeningAProjectAsksAboutItsToolsOnTopAndACancelAfterwardsPutsTheJobBack)
{
    const QString first = folder.Write(
        QStringLiteral("jobs/first.vesk"),
        Project(QStringLiteral("first"), LongJobProject::FinishingProgram(300000), 120));
    // The second open's work after its question lasts seconds: on a loaded machine the click on
    // Cancel must come while it runs, or the test would see an open that simply ended.
    const QString second = folder.Write(
        QStringLiteral("jobs/second.vesk"),
        Project(QStringLiteral("second"), LongJobProject::FinishingProgram(1600000), 120));
    ASSERT_NO_FATAL_FAILURE(Start());

    // The first project: the question answered with Escape, the box's own way to say no.
    progressSeen = false;
    ASSERT_TRUE(OpenThroughTheMenu(first));
    const QJsonObject ask = WaitForBox(QStringLiteral("Update the project's tools"));
    ASSERT_FALSE(ask.isEmpty());
    ASSERT_TRUE(AnswerByKey(ask, QStringLiteral("Escape")));
    ASSERT_TRUE(WorkDone());
    EXPECT_TRUE(progressSeen) << "the open showed no progress window";
    EXPECT_TRUE(WaitUntil([&] {
        return MainTitle().startsWith(QLatin1String("first.vesk - Corvanta "));
    })) << MainTitle().toStdString();
    EXPECT_EQ(InstalledLength(), QStringLiteral("120")) << "No keeps the project's tool";

    // The second: Yes by a click, then Cancel in the progress window while it converts.
    progressSeen = false;
    ASSERT_TRUE(OpenThroughTheMenu(second));
    const QJsonObject again = WaitForBox(QStringLiteral("Update the project's tools"));
    ASSERT_FALSE(again.isEmpty());
    ASSERT_TRUE(AnswerByClick(again, QStringLiteral("Yes")));
    const qint64 ended = CancelFromTheProgressWindow();
    ExpectPromptEnd(ended, "open");
    ASSERT_TRUE(WorkDone());
    // The job before: its title, its item, its tool as it had it.
    EXPECT_TRUE(MainTitle().startsWith(QLatin1String("first.vesk - Corvanta ")))
        << MainTitle().toStdString();
    const QJsonObject item =
        WaitForRow(main, QStringLiteral("ProgramsTreeWidget"), QString(), QStringLiteral("G54"));
    EXPECT_EQ(TextOf(item.value(QStringLiteral("cells")).toArray().at(2).toObject()),
              QStringLiteral("first"));
    EXPECT_EQ(InstalledLength(), QStringLiteral("120"));
}

// A CAM file of a header and two programs, imported by hand: the header makes no item of its
// own, the arc that cannot be made is named by the file's line, in the box and over the red row;
// mended in the ISO editor (right-click, "Edit", the program typed anew, "Apply") the item is
// checked again and shows its verdict, as an import of a good program would.
TEST_F(LongWorkPrompts, AnItemMendedInItsEditorTakesPartInTheJobAgain)
{
    const QString file = folder.Write(QStringLiteral("programs/OP20.NC"),
                                      "(PART: BRACKET-7)\n"
                                      "(CAM 2024.1 - POST GENERIC 5X)\n"
                                      "%\n"
                                      "(TD=10 SpindleNo=1 ToolNumber=3 - OP10)\n"
                                      "G90 G17\n"
                                      "G0 X350 Y250 Z300 C0 A0\n"
                                      "G1 X360 Y250 Z250 F1200\n"
                                      "G1 X460 F2200\n"
                                      "G0 Z300\n"
                                      "M30\n"
                                      "%\n"
                                      "%\n"
                                      "(TD=10 SpindleNo=1 ToolNumber=3 - OP20)\n"
                                      "\n"
                                      "G0 X350 Y250 Z300 C0 A0\n"
                                      "G1 X360 Y250 Z250 F1200\n"
                                      "G1 X460 F2200\n"
                                      "G3 X470 Y260 R1\n" // line 18 of the file
                                      "G1 Y360\n"
                                      "G0 Z300\n"
                                      "M30\n"
                                      "%\n");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(InstallTheLibrarysTool());
    ShowTab(QStringLiteral("Programs"));
    const QJsonObject import = ImportThroughTheMenu({file});
    ASSERT_FALSE(import.isEmpty());
    ASSERT_TRUE(WaitUntil([&] {
        return WidgetOf(Fresh(import), QStringLiteral("QTreeWidget"), QString())
                   .value(QStringLiteral("rows"))
                   .toArray()
                   .size() == 3; // the import's top row and one row per program
    }));
    Click(
        CenterOf(WidgetOf(Fresh(import), QStringLiteral("QPushButton"), QStringLiteral("Accept"))));
    const QString line = QStringLiteral("Line 18 of OP20.NC (line 6 of the item's program): "
                                        "G3 X470 Y260 R1");
    const QJsonObject failed = WaitForBox(line);
    ASSERT_FALSE(failed.isEmpty());
    ASSERT_TRUE(AnswerByClick(failed, QStringLiteral("OK")));
    ASSERT_TRUE(WorkDone());

    QList<QJsonObject> rows;
    ASSERT_TRUE(WaitUntil([&] { return (rows = ItemRows()).size() == 2; }));
    EXPECT_TRUE(Cell(rows[0], 1).value(QStringLiteral("checked")).toBool());
    EXPECT_FALSE(Cell(rows[1], 1).value(QStringLiteral("checked")).toBool());
    EXPECT_TRUE(Cell(rows[1], 6).value(QStringLiteral("text")).toString().isEmpty());
    EXPECT_TRUE(Cell(rows[1], 2).value(QStringLiteral("tip")).toString().contains(line));

    ASSERT_TRUE(ChooseFromMenu(CenterOf(rows[1]), 3, QStringLiteral("Edit")));
    const QJsonObject editor = WaitForWindow("the ISO item editor", [](const QJsonObject& w) {
        return ClassOf(w) == QLatin1String("VESK::IsoEditor");
    });
    ASSERT_FALSE(editor.isEmpty());
    ASSERT_TRUE(AboveEverything(editor));
    const QJsonObject source = WidgetOf(Fresh(editor), QString(), QStringLiteral("SourceEdit"));
    ASSERT_FALSE(source.isEmpty());
    Click(CenterOf(source));
    Key(QStringLiteral("ctrl+a"));
    // Line by line: xdotool types no line feeds.
    for (const char* typed : {"(OP20)", "G0 X350 Y250 Z300 C0 A0", "G1 X360 Y250 Z250 F1200",
                              "G1 X460 F2200", "G3 X470 Y260 R10", "G1 Y360", "G0 Z300", "M30"}) {
        Type(QLatin1String(typed));
        Key(QStringLiteral("Return"));
    }
    Click(
        CenterOf(WidgetOf(Fresh(editor), QStringLiteral("QPushButton"), QStringLiteral("Apply"))));
    EXPECT_TRUE(WaitUntil([&] {
        rows = ItemRows();
        return rows.size() == 2 && Cell(rows[1], 1).value(QStringLiteral("checked")).toBool() &&
               Cell(rows[1], 6).value(QStringLiteral("text")).toString() ==
                   QLatin1String("In limits");
    })) << (rows.size() == 2 ? QJsonDocument(rows[1]).toJson().toStdString() : std::string());
    EXPECT_FALSE(Cell(rows[1], 2).contains(QStringLiteral("tip")));
}
