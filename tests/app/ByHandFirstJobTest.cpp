// The README's first job done as a person does it, in the real program under a window manager,
// with the mouse and the keyboard only: from an empty tool library to the NC file, every step as
// the README writes it (install a tool, import a sample program through the wizard, see and play
// its path, choose a template, Generate NC with the project's name typed into the save dialog).
// The screen at the end: build/artifacts/byhand_ReadmeFirstJobFromAnEmptyLibraryToTheNcFile.png.
#include "ByHandSupport.h"

#include <QImage>
#include <QRegularExpression>

using namespace ByHand;

namespace {

class FirstJob : public ByHandRun
{
protected:
    // Step 1: a tool made in the editor and copied to the installed tools.
    bool InstallATool()
    {
        const QJsonObject tabs = WidgetOf(Fresh(main), QStringLiteral("QTabBar"), QString());
        const QJsonObject toolsTab = EntryOf(tabs, "tabs", QStringLiteral("Tools"));
        if (toolsTab.isEmpty()) {
            ADD_FAILURE() << "no tab Tools";
            return false;
        }
        Click(CenterOf(toolsTab));
        const QJsonObject library =
            WaitForRow(main, QStringLiteral("QTreeWidget"), QStringLiteral("Tool library"));
        if (library.isEmpty())
            return false;
        if (!ChooseFromMenu(CenterOf(library), 3, QStringLiteral("Add tool")))
            return false;
        // The note that the new tool's pocket does not exist comes first.
        const QJsonObject note = WaitForBox(QStringLiteral("the first pocket is shown"));
        if (note.isEmpty() || !AnswerByClick(note, QStringLiteral("OK")))
            return false;
        const QJsonObject editor = WaitForTitle(QStringLiteral("Tool editor"));
        if (editor.isEmpty() || !AboveEverything(editor))
            return false;
        if (!Choose(editor, QStringLiteral("Spindle"), QStringLiteral("T1")) ||
            !Choose(editor, QStringLiteral("Pocket"), QStringLiteral("3")) ||
            !Choose(editor, QStringLiteral("Type"), QStringLiteral("End mill / saw blade")))
            return false;
        TypeInto(WidgetOf(Fresh(editor), QStringLiteral("QLineEdit"), QStringLiteral("Diameter")),
                 QStringLiteral("10"));
        TypeInto(WidgetOf(Fresh(editor), QStringLiteral("QLineEdit"), QStringLiteral("Length")),
                 QStringLiteral("120"));
        Click(CenterOf(
            WidgetOf(Fresh(editor), QStringLiteral("QPushButton"), QStringLiteral("Accept"))));
        if (!Gone(editor)) {
            ADD_FAILURE() << "Accept did not close the tool editor";
            return false;
        }
        // The new tool in the library: right-click, "Copy to other list".
        const QJsonObject made = WaitForToolRow(QStringLiteral("Tool library"));
        if (made.isEmpty())
            return false;
        if (!ChooseFromMenu(CenterOf(made), 3, QStringLiteral("Copy to other list")))
            return false;
        const QJsonObject installed = WaitForToolRow(QStringLiteral("Installed tools"));
        if (installed.isEmpty())
            return false;
        // Spindle 1, pocket 3, diameter 10, length 120.
        const QJsonArray cells = installed.value(QStringLiteral("cells")).toArray();
        EXPECT_EQ(TextOf(cells.at(1).toObject()), QStringLiteral("1"));
        EXPECT_EQ(TextOf(cells.at(2).toObject()), QStringLiteral("3"));
        EXPECT_EQ(TextOf(cells.at(3).toObject()), QStringLiteral("10"));
        EXPECT_EQ(TextOf(cells.at(4).toObject()), QStringLiteral("120"));
        return true;
    }

    // A choice of a combo box of the window, by a click on it and one on the entry.
    bool Choose(const QJsonObject& window, const QString& field, const QString& entry)
    {
        const QJsonObject combo = WidgetOf(Fresh(window), QStringLiteral("QComboBox"), field);
        if (combo.isEmpty()) {
            ADD_FAILURE() << "no field " << field.toStdString();
            return false;
        }
        Click(CenterOf(combo));
        QJsonObject row;
        const QJsonObject list =
            WaitForWindow("the list of a combo box", [&](const QJsonObject& shown) {
                if (ClassOf(shown) != QLatin1String("QComboBoxPrivateContainer"))
                    return false;
                row = EntryOf(WidgetOf(shown, QStringLiteral("QComboBoxListView"), QString()),
                              "rows", entry);
                return !row.isEmpty();
            });
        if (list.isEmpty())
            return false;
        Click(CenterOf(row));
        const bool chosen = WaitUntil([&] {
            return TextOf(WidgetOf(Fresh(window), QStringLiteral("QComboBox"), field)) == entry;
        });
        EXPECT_TRUE(chosen) << field.toStdString() << " is not " << entry.toStdString();
        return chosen;
    }

    // The first tool row under the top row of the tool list.
    QJsonObject WaitForToolRow(const QString& top)
    {
        QJsonObject row;
        if (!WaitUntil([&] {
                const QJsonObject tree =
                    WidgetOf(Fresh(main), QStringLiteral("QTreeWidget"), QString());
                for (const QJsonValue& value : tree.value(QStringLiteral("rows")).toArray())
                    if (value.toObject().value(QStringLiteral("parent")).toString() == top) {
                        row = value.toObject();
                        return true;
                    }
                return false;
            }))
            ADD_FAILURE() << "no tool under " << top.toStdString();
        return row;
    }

    // The job's row of the item, found by the name it shows.
    QJsonObject WaitForItem(const QString& name)
    {
        QJsonObject found;
        if (!WaitUntil(
                [&] {
                    const QJsonObject tree =
                        WidgetOf(Fresh(main), QString(), QStringLiteral("ProgramsTreeWidget"));
                    for (const QJsonValue& value : tree.value(QStringLiteral("rows")).toArray())
                        for (const QJsonValue& cell :
                             value.toObject().value(QStringLiteral("cells")).toArray())
                            if (TextOf(cell.toObject()) == name) {
                                found = cell.toObject();
                                return true;
                            }
                    return false;
                },
                kWorkMs))
            ADD_FAILURE() << "no item " << name.toStdString() << " in the job";
        return found;
    }

    // Step 2: the wizard, the import window, the sample program.
    bool ImportASampleProgram()
    {
        Click(CenterOf(EntryOf(WidgetOf(Fresh(main), QStringLiteral("QTabBar"), QString()), "tabs",
                               QStringLiteral("Programs"))));
        const QJsonObject last = WaitForRow(main, QStringLiteral("ProgramsTreeWidget"),
                                            QStringLiteral("G55"), QStringLiteral("Job"));
        if (last.isEmpty())
            return false;
        // Into the empty space below the job.
        Click(RectOf(last).bottomLeft() + QPoint(60, 150), 1, 2);
        const QJsonObject wizard = WaitForTitle(QStringLiteral("Add to the job"));
        if (wizard.isEmpty() || !AboveEverything(wizard))
            return false;
        Click(CenterOf(WidgetOf(Fresh(wizard), QStringLiteral("QCheckBox"),
                                QStringLiteral("Import ISO files"))));
        Click(
            CenterOf(WidgetOf(Fresh(wizard), QStringLiteral("QCheckBox"), QStringLiteral("G54"))));
        Click(CenterOf(
            WidgetOf(Fresh(wizard), QStringLiteral("QPushButton"), QStringLiteral("Accept"))));
        const QJsonObject import = WaitForWindow("the import window", [](const QJsonObject& w) {
            return ClassOf(w) == QLatin1String("MultiImportIsoCode");
        });
        if (import.isEmpty() || !AboveEverything(import))
            return false;
        Click(CenterOf(
            WidgetOf(Fresh(import), QStringLiteral("QPushButton"), QStringLiteral("Import..."))));
        const QJsonObject files = WaitForWindow("the file dialog", [](const QJsonObject& w) {
            return ClassOf(w) == QLatin1String("QFileDialog");
        });
        // It starts in the program folder.
        if (files.isEmpty() ||
            !ChooseFile(files, QStringLiteral("SamplePrograms/BRACKET_03_finish_contour.NC")))
            return false;
        QJsonObject row;
        if (!WaitUntil([&] {
                row = EntryOf(WidgetOf(Fresh(import), QStringLiteral("QTreeWidget"), QString()),
                              "rows", QString(), QStringLiteral("Sections"));
                return !row.isEmpty();
            })) {
            ADD_FAILURE() << "the program is not in the import list";
            return false;
        }
        const QJsonArray cells = row.value(QStringLiteral("cells")).toArray();
        EXPECT_EQ(TextOf(cells.at(1).toObject()), QStringLiteral("BRACKET_03_finish_contour"));
        EXPECT_EQ(TextOf(cells.at(5).toObject()), QStringLiteral("Matched"));
        if (!AboveEverything(import))
            return false;
        Click(CenterOf(
            WidgetOf(Fresh(import), QStringLiteral("QPushButton"), QStringLiteral("Accept"))));
        if (!Gone(import)) {
            ADD_FAILURE() << "Accept did not close the import window";
            return false;
        }
        return !WaitForItem(QStringLiteral("BRACKET_03_finish_contour")).isEmpty() && WorkDone();
    }

    // The pixels of the 3D view in the path's colours (green, orange).
    struct PathPixels
    {
        int green = 0;
        int orange = 0;
    };
    PathPixels CountPathPixels()
    {
        const QJsonObject view = WidgetOf(Fresh(main), QStringLiteral("SoQtGLArea"), QString());
        const QString shot = workingDir.filePath(QStringLiteral("view.png"));
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"),
                           QStringLiteral("-crop"),
                           QStringLiteral("%1x%2+%3+%4")
                               .arg(RectOf(view).width())
                               .arg(RectOf(view).height())
                               .arg(RectOf(view).x())
                               .arg(RectOf(view).y()),
                           shot});
        const QImage image = QImage(shot).convertToFormat(QImage::Format_RGB32);
        PathPixels pixels;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                pixels.green += qGreen(c) > 200 && qGreen(c) - qMax(qRed(c), qBlue(c)) > 80;
                pixels.orange +=
                    qRed(c) > 200 && qGreen(c) > 80 && qGreen(c) < 200 && qBlue(c) < 80;
            }
        return pixels;
    }

    // Step 3: the path in green, orange once the item is clicked; the player runs it.
    bool SeeAndPlayThePath()
    {
        const PathPixels before = CountPathPixels();
        EXPECT_GT(before.green, 10) << "no green path in the view";
        const QJsonObject item = WaitForItem(QStringLiteral("BRACKET_03_finish_contour"));
        Click(CenterOf(item));
        PathPixels selected;
        // Its green turns orange.
        EXPECT_TRUE(WaitUntil([&] {
            selected = CountPathPixels();
            return selected.orange > before.orange + 10 && selected.green < before.green / 2;
        })) << "the path did not turn orange: green "
            << before.green << " to " << selected.green << ", orange " << before.orange << " to "
            << selected.orange;
        if (!ChooseFromMenu(CenterOf(item), 3, QStringLiteral("Animation")))
            return false;
        const QJsonObject player = WaitForTitle(QStringLiteral("Code player"));
        if (player.isEmpty() || !AboveEverything(player))
            return false;
        const QList<QJsonObject> buttons = WidgetsOf(Fresh(player), [](const QJsonObject& w) {
            return w.value(QStringLiteral("tip")).toString() == QLatin1String("Play / pause");
        });
        if (buttons.isEmpty()) {
            ADD_FAILURE() << "no play button";
            return false;
        }
        Click(CenterOf(buttons.first()));
        // The machine runs along the path: the status bar shows the lines as they are applied.
        QStringList lines;
        EXPECT_TRUE(WaitUntil([&] {
            const QString line =
                TextOf(WidgetOf(Fresh(main), QStringLiteral("QStatusBar"), QString()));
            if (line.startsWith(QLatin1String("G1")) && !lines.contains(line))
                lines << line;
            return lines.size() >= 3;
        })) << "the player does not run the program";
        Click(CenterOf(buttons.first())); // pause
        return true;
    }

    // Steps 4 and 5: "Header + M30", then File > Generate NC named "bracket".
    bool GenerateTheNcFile()
    {
        const QJsonObject framed =
            WidgetOf(Fresh(main), QStringLiteral("QToolButton"), QStringLiteral("Header + M30"));
        if (framed.isEmpty()) {
            ADD_FAILURE() << "no template Header + M30 on the toolbar";
            return false;
        }
        Click(CenterOf(framed));
        EXPECT_TRUE(WaitUntil([&] {
            return WidgetOf(Fresh(main), QStringLiteral("QToolButton"),
                            QStringLiteral("Header + M30"))
                .value(QStringLiteral("checked"))
                .toBool();
        }));
        if (!ChooseMenu(QStringLiteral("File"), QStringLiteral("Generate NC")))
            return false;
        const QJsonObject save = WaitForTitle(QStringLiteral("Save project"));
        if (save.isEmpty() || !ChooseFile(save, QStringLiteral("bracket")))
            return false;
        const std::optional<QStringList> said =
            AnswerInTurn({{QStringLiteral("The project is saved."), QStringLiteral("OK"), {}},
                          {QStringLiteral("NC output written to"), QStringLiteral("OK"), {}}});
        if (!said)
            return false;
        EXPECT_TRUE(said->at(1).contains(QStringLiteral("Obracket.nc")))
            << said->at(1).toStdString();
        return WorkDone();
    }
};

QStringList Lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

} // namespace

TEST_F(FirstJob, ReadmeFirstJobFromAnEmptyLibraryToTheNcFile)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(InstallATool());
    ASSERT_TRUE(ImportASampleProgram());
    ASSERT_TRUE(SeeAndPlayThePath());
    ASSERT_TRUE(GenerateTheNcFile());

    // The project and the NC file in the documents folder, named after the project.
    EXPECT_TRUE(QFile::exists(DocumentsFolder() + QStringLiteral("/bracket.vesk")));
    const QStringList nc = Lines(DocumentsFolder() + QStringLiteral("/Obracket.nc"));
    ASSERT_GT(nc.size(), 20);
    // What a machinist looks for: the tape mark and program number, the safe start line, the
    // tool change to pocket 3 with its spindle start, moves of the machine's axes, the end.
    EXPECT_EQ(nc.at(0), QStringLiteral("%"));
    EXPECT_EQ(nc.at(1), QStringLiteral("O1000"));
    EXPECT_EQ(nc.at(2), QStringLiteral("G90 G17 G40 G49 G80"));
    EXPECT_TRUE(nc.contains(QStringLiteral("M6 T3"))) << nc.mid(0, 12).join('\n').toStdString();
    EXPECT_TRUE(nc.contains(QStringLiteral("M3 S10000")));
    EXPECT_GT(nc.filter(QRegularExpression(QStringLiteral("^G1 X[-0-9.]+ "))).size(), 100);
    const QStringList end = nc.mid(nc.size() - 3);
    EXPECT_TRUE(end.contains(QStringLiteral("M30"))) << end.join('\n').toStdString();
    EXPECT_TRUE(end.contains(QStringLiteral("%")));
}
