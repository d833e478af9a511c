#pragma once
// The real program driven as a person drives it: the corvanta executable in a child process on
// the test's X display (xvfb-run) under a window manager (openbox), with its real prompts and
// progress window, and every click and key sent through the X server (xdotool). Where a widget
// stands is read from the map the program writes when CORVANTA_WIDGET_MAP is set (see
// src/main/WidgetMap.h); what is stacked over what is read from the window manager. Every test
// ends with a picture of the screen in build/artifacts/byhand_<test>.png.
#include "ProgramRunSupport.h"
#include "WindowManager.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace ByHand {

// Generous for a loaded two-core machine: a deadline only ends a wait that would never end.
constexpr int kWindowMs = 30000;
constexpr int kWorkMs = 180000;
constexpr int kPollMs = 40;

inline QRect RectOf(const QJsonObject& entry)
{
    return QRect(entry.value(QStringLiteral("x")).toInt(), entry.value(QStringLiteral("y")).toInt(),
                 entry.value(QStringLiteral("w")).toInt(),
                 entry.value(QStringLiteral("h")).toInt());
}

inline QPoint CenterOf(const QJsonObject& entry)
{
    return RectOf(entry).center();
}

inline QString TextOf(const QJsonObject& entry)
{
    return entry.value(QStringLiteral("text")).toString();
}

inline QString ClassOf(const QJsonObject& entry)
{
    return entry.value(QStringLiteral("class")).toString();
}

inline quint32 IdOf(const QJsonObject& window)
{
    return quint32(window.value(QStringLiteral("id")).toString().toULongLong());
}

// The window's widgets that pass the test.
inline QList<QJsonObject> WidgetsOf(const QJsonObject& window,
                                    const std::function<bool(const QJsonObject&)>& test)
{
    QList<QJsonObject> found;
    for (const QJsonValue& widget : window.value(QStringLiteral("widgets")).toArray())
        if (test(widget.toObject()))
            found << widget.toObject();
    return found;
}

// The first widget of the window of that class (or any, when empty) showing that text (or any,
// when empty), or that names it (its object name or its form label).
inline QJsonObject WidgetOf(const QJsonObject& window, const QString& className,
                            const QString& text)
{
    const QList<QJsonObject> found = WidgetsOf(window, [&](const QJsonObject& widget) {
        if (!className.isEmpty() && ClassOf(widget) != className)
            return false;
        return text.isEmpty() || TextOf(widget) == text ||
               widget.value(QStringLiteral("name")).toString() == text ||
               widget.value(QStringLiteral("label")).toString() == text;
    });
    return found.isEmpty() ? QJsonObject() : found.first();
}

// An entry of a list in a widget (a menu's or menu bar's entries, a tab bar's tabs, a view's
// rows) by its text; rows may be asked for under a parent row of that text.
inline QJsonObject EntryOf(const QJsonObject& widget, const char* list, const QString& text,
                           const QString& parent = QString())
{
    for (const QJsonValue& value : widget.value(QLatin1String(list)).toArray()) {
        const QJsonObject entry = value.toObject();
        if (TextOf(entry) == text &&
            (parent.isNull() || entry.value(QStringLiteral("parent")).toString() == parent))
            return entry;
    }
    return QJsonObject();
}

// The texts of the window's labels, joined: what a message box says.
inline QString LabelTexts(const QJsonObject& window)
{
    QStringList texts;
    for (const QJsonObject& label : WidgetsOf(window, [](const QJsonObject& widget) {
             return ClassOf(widget) == QLatin1String("QLabel");
         }))
        texts << TextOf(label);
    return texts.join(QLatin1Char('\n'));
}

} // namespace ByHand

class ByHandRun : public ProgramRun
{
protected:
    ByHandRun()
    {
        UseTheDisplay();
        mapPath = workingDir.filePath(QStringLiteral("widgets.json"));
        environment.insert(QStringLiteral("CORVANTA_WIDGET_MAP"), mapPath);
        // The documents folder, where projects and NC files go, is one of the test's own.
        QDir().mkpath(DocumentsFolder());
        const QString config = workingDir.filePath(QStringLiteral("config"));
        QDir().mkpath(config);
        QFile dirs(config + QStringLiteral("/user-dirs.dirs"));
        dirs.open(QIODevice::WriteOnly);
        dirs.write("XDG_DOCUMENTS_DIR=\"" + DocumentsFolder().toUtf8() + "\"\n");
        dirs.close();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        folder.CopyFromRepo(QStringLiteral("SamplePrograms"));
    }

    void SetUp() override
    {
        if (!manager.Running())
            GTEST_SKIP() << "no openbox on this display";
    }

    void TearDown() override
    {
        // What the screen showed at the end, also when the test failed.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        QDir().mkpath(QStringLiteral(CORVANTA_ARTIFACT_DIR));
        const QString shot = QStringLiteral(CORVANTA_ARTIFACT_DIR "/byhand_%1.png")
                                 .arg(QString::fromLatin1(test->name()));
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"), shot});
        if (program) {
            program->kill();
            program->waitForFinished(10000);
        }
    }

    QString DocumentsFolder() const { return workingDir.filePath(QStringLiteral("documents")); }

    // Starts the program and waits for its main window.
    void Start(const QStringList& arguments = {})
    {
        ASSERT_NO_FATAL_FAILURE(Launch(arguments));
        ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
    }

    // Starts the program; what it shows before its main window is the test's to answer.
    void Launch(const QStringList& arguments = {})
    {
        program = std::make_unique<QProcess>();
        program->setProcessEnvironment(environment);
        program->setWorkingDirectory(workingDir.path());
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program->start(folder.FilePath(QStringLiteral("corvanta")), arguments);
        ASSERT_TRUE(program->waitForStarted(30000));
    }

    void WaitForMainWindow()
    {
        main = WaitForWindow("the main window", [](const QJsonObject& window) {
            return ByHand::ClassOf(window) == QLatin1String("Corvanta");
        });
        ASSERT_FALSE(main.isEmpty());
        // Placed by the window manager, with the focus.
        ASSERT_TRUE(Settled(main));
        ASSERT_TRUE(WaitUntil([this] { return WindowManager::Active() == ByHand::IdOf(main); }))
            << ShownTitles().toStdString();
    }

    // --- what the program shows

    // The map as the program last wrote it.
    QJsonObject Map() const
    {
        QFile file(mapPath);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }

    // The number of the last map: one higher was written after anything done before it.
    qint64 Serial() const { return qint64(Map().value(QStringLiteral("serial")).toDouble()); }

    // The shown windows as the program last wrote them.
    QList<QJsonObject> Windows() const
    {
        QList<QJsonObject> windows;
        for (const QJsonValue& window : Map().value(QStringLiteral("windows")).toArray())
            windows << window.toObject();
        return windows;
    }

    QJsonObject FindWindow(const std::function<bool(const QJsonObject&)>& test) const
    {
        for (const QJsonObject& window : Windows())
            if (test(window))
                return window;
        return QJsonObject();
    }

    // The window as last written, by its X window.
    QJsonObject Fresh(const QJsonObject& window) const
    {
        const quint32 id = ByHand::IdOf(window);
        return FindWindow([id](const QJsonObject& shown) { return ByHand::IdOf(shown) == id; });
    }

    // Polls until the condition holds; false when the deadline passed first. Every round also
    // looks at what the window manager shows (see Look).
    bool WaitUntil(const std::function<bool()>& condition, int ms = ByHand::kWindowMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (true) {
            Look();
            if (condition())
                return true;
            if (clock.elapsed() > ms)
                return false;
            QThread::msleep(ByHand::kPollMs);
        }
    }

    QJsonObject WaitForWindow(const char* what, const std::function<bool(const QJsonObject&)>& test,
                              int ms = ByHand::kWindowMs)
    {
        QJsonObject found;
        if (!WaitUntil([&] { return !(found = FindWindow(test)).isEmpty(); }, ms))
            ADD_FAILURE() << "no " << what << " came up; " << ShownTitles().toStdString();
        return found;
    }

    // A message box that says text.
    QJsonObject WaitForBox(const QString& text, int ms = ByHand::kWorkMs)
    {
        return WaitForWindow(
            qPrintable(QStringLiteral("box \"%1\"").arg(text)),
            [&text](const QJsonObject& window) {
                return ByHand::ClassOf(window) == QLatin1String("QMessageBox") &&
                       ByHand::LabelTexts(window).contains(text);
            },
            ms);
    }

    QJsonObject WaitForTitle(const QString& title, int ms = ByHand::kWindowMs)
    {
        return WaitForWindow(
            qPrintable(title),
            [&title](const QJsonObject& window) {
                return window.value(QStringLiteral("title")).toString() == title;
            },
            ms);
    }

    // The window is managed by the window manager and stands where the program last wrote it.
    bool Settled(const QJsonObject& window)
    {
        const quint32 id = ByHand::IdOf(window);
        QRect last;
        qint64 since = -1;
        const bool settled = WaitUntil([&] {
            const QJsonObject now = Fresh(window);
            if (now.isEmpty() || !WindowManager::Stacked().contains(id))
                return false;
            // The same place in two maps written one after the other, after it was managed.
            const qint64 serial = Serial();
            if (ByHand::RectOf(now) != last || since < 0) {
                last = ByHand::RectOf(now);
                since = serial;
            }
            return serial >= since + 2;
        });
        if (!settled)
            ADD_FAILURE() << "\"" << window.value(QStringLiteral("title")).toString().toStdString()
                          << "\" (X window " << id << ") is not shown; "
                          << ShownTitles().toStdString();
        return settled;
    }

    bool Gone(const QJsonObject& window, int ms = ByHand::kWindowMs)
    {
        const quint32 id = ByHand::IdOf(window);
        return WaitUntil(
            [&] { return Fresh(window).isEmpty() && !WindowManager::Stacked().contains(id); }, ms);
    }

    QString ShownTitles() const
    {
        QStringList titles;
        for (const QJsonObject& window : Windows())
            titles << QStringLiteral("%1 \"%2\" (%3)")
                          .arg(ByHand::ClassOf(window),
                               window.value(QStringLiteral("title")).toString())
                          .arg(ByHand::IdOf(window));
        QStringList stacked;
        for (quint32 id : WindowManager::Stacked())
            stacked << QStringLiteral("%1 (%2)").arg(WindowManager::Title(id)).arg(id);
        return QStringLiteral("shown: ") + titles.join(QStringLiteral(", ")) +
               QStringLiteral("; stacked from the bottom: ") + stacked.join(QStringLiteral(" | ")) +
               QStringLiteral("; focus: %1").arg(WindowManager::Active());
    }

    // The progress window of long work is up (the window manager shows it).
    bool ProgressShown() const
    {
        for (quint32 window : WindowManager::Stacked())
            if (progressTitles().contains(WindowManager::Title(window)))
                return true;
        return false;
    }

    // Records whether the progress window was seen since the last Forget.
    void Look()
    {
        if (!progressSeen && ProgressShown())
            progressSeen = true;
    }

    // --- input, through the X server

    static void Xdotool(const QStringList& arguments)
    {
        EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
            << arguments.join(QLatin1Char(' ')).toStdString();
    }

    // Where the pointer is.
    static QPoint Pointer()
    {
        QProcess where;
        where.start(QStringLiteral("xdotool"),
                    {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
        where.waitForFinished(10000);
        QPoint at;
        for (const QByteArray& line : where.readAllStandardOutput().split('\n')) {
            if (line.startsWith("X="))
                at.setX(line.mid(2).toInt());
            else if (line.startsWith("Y="))
                at.setY(line.mid(2).toInt());
        }
        return at;
    }

    static void MoveTo(const QPoint& at)
    {
        // Waiting for a move to where the pointer is already waits until xdotool gives up.
        if (Pointer() == at)
            return;
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                 QString::number(at.y())});
    }

    static void Click(const QPoint& at, int button = 1, int times = 1)
    {
        MoveTo(at);
        Xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times),
                 QStringLiteral("--delay"), QStringLiteral("120"), QString::number(button)});
    }

    // Keys as xdotool names them ("Return", "Escape", "ctrl+a").
    static void Key(const QString& keys)
    {
        Xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }

    static void Type(const QString& text)
    {
        Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    }

    // Clicks into a line edit, selects what it holds and types the text over it.
    static void TypeInto(const QJsonObject& edit, const QString& text)
    {
        Click(ByHand::CenterOf(edit));
        Key(QStringLiteral("ctrl+a"));
        Type(text);
    }

    // --- what a person does often

    // Opens the main window's menu and chooses the entry.
    bool ChooseMenu(const QString& menu, const QString& entry)
    {
        return ChooseFromMenu(
            [this, &menu] {
                return ByHand::CenterOf(ByHand::EntryOf(
                    ByHand::WidgetOf(Fresh(main), QStringLiteral("QMenuBar"), QString()), "entries",
                    menu));
            },
            1, entry);
    }

    bool ChooseFromMenu(const QPoint& at, int button, const QString& entry)
    {
        return ChooseFromMenu([at] { return at; }, button, entry);
    }

    // Opens a menu by a click where it is (with the right button: a context menu) and chooses
    // the entry. A click the program got before it could open a menu (a window just shown, just
    // activated) is made again, as a person clicks again.
    bool ChooseFromMenu(const std::function<QPoint()>& where, int button, const QString& entry)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Click(where(), button);
            QJsonObject item;
            const auto open = [this] {
                return FindWindow([](const QJsonObject& window) {
                    return ByHand::ClassOf(window) == QLatin1String("QMenu");
                });
            };
            if (WaitUntil(
                    [&] {
                        item = ByHand::EntryOf(
                            ByHand::WidgetOf(open(), QStringLiteral("QMenu"), QString()), "entries",
                            entry);
                        return !item.isEmpty();
                    },
                    4000)) {
                Click(ByHand::CenterOf(item));
                return true;
            }
            if (!open().isEmpty())
                Key(QStringLiteral("Escape"));
        }
        ADD_FAILURE() << "no menu with \"" << entry.toStdString() << "\" came up; "
                      << ShownTitles().toStdString();
        return false;
    }

    // A row of a view in the window (by the view's class or name) with that text, under a parent
    // row of that text when one is given.
    QJsonObject WaitForRow(const QJsonObject& window, const QString& view, const QString& text,
                           const QString& parent = QString())
    {
        QJsonObject row;
        if (!WaitUntil([&] {
                for (const QJsonObject& widget :
                     ByHand::WidgetsOf(Fresh(window), [&view](const QJsonObject& widget) {
                         return ByHand::ClassOf(widget) == view ||
                                widget.value(QStringLiteral("name")).toString() == view;
                     }))
                    if (!(row = ByHand::EntryOf(widget, "rows", text, parent)).isEmpty())
                        return true;
                return false;
            }))
            ADD_FAILURE() << "no row " << text.toStdString() << " in " << view.toStdString();
        return row;
    }

    // Answers the box by a click on its button, once the action it was asked during has run long
    // enough to show its progress window: the box must then be the window on top, and the click
    // must answer it. The first place to see a box come up under another window.
    bool AnswerByClick(const QJsonObject& box, const QString& button)
    {
        if (!AboveEverything(box))
            return false;
        const QJsonObject pressed =
            ByHand::WidgetOf(Fresh(box), QStringLiteral("QPushButton"), button);
        if (pressed.isEmpty()) {
            ADD_FAILURE() << "no button " << button.toStdString() << " in the box";
            return false;
        }
        Click(ByHand::CenterOf(pressed));
        if (!Gone(box, 10000)) {
            ADD_FAILURE() << "the click on " << button.toStdString() << " did not answer the box; "
                          << ShownTitles().toStdString();
            return false;
        }
        return true;
    }

    // The same with keys (Return, Escape) sent to the window that has the focus.
    bool AnswerByKey(const QJsonObject& box, const QString& key)
    {
        if (!AboveEverything(box))
            return false;
        Key(key);
        if (!Gone(box, 10000)) {
            ADD_FAILURE() << key.toStdString() << " did not answer the box; "
                          << ShownTitles().toStdString();
            return false;
        }
        return true;
    }

    // A box to answer: what it says, and the button to click or, when no button is named, the
    // key to press.
    struct BoxAnswer
    {
        QString says;
        QString button;
        QString key;
    };

    // Answers the boxes in turn as they come up; returns the whole text of each, or nothing when
    // one did not come up or took no answer.
    std::optional<QStringList> AnswerInTurn(const QVector<BoxAnswer>& boxes)
    {
        QStringList texts;
        for (const BoxAnswer& answer : boxes) {
            const QJsonObject box = WaitForBox(answer.says);
            if (box.isEmpty())
                return std::nullopt;
            texts << ByHand::LabelTexts(box);
            if (!(answer.button.isEmpty() ? AnswerByKey(box, answer.key)
                                          : AnswerByClick(box, answer.button)))
                return std::nullopt;
        }
        return texts;
    }

    // The window is stacked above every other window of the program and has the focus, also once
    // the action it belongs to has run past the time its progress window comes up.
    bool AboveEverything(const QJsonObject& window)
    {
        if (!Settled(window))
            return false;
        // A person takes a while to read a box asked during long work: long enough for the
        // progress window to come up (half a second into the action).
        if (Map().value(QStringLiteral("working")).toBool())
            WaitUntil([this] { return ProgressShown(); }, 1000);
        // What a person sees: the window on top with the focus, once the window manager has done
        // what it was asked, which a loaded machine delays.
        const quint32 id = ByHand::IdOf(window);
        const bool onTop = WaitUntil([id] {
            const QVector<quint32> stacked = WindowManager::Stacked();
            return !stacked.isEmpty() && stacked.last() == id && WindowManager::Active() == id;
        });
        if (!onTop)
            ADD_FAILURE() << ByHand::ClassOf(window).toStdString() << " \""
                          << window.value(QStringLiteral("title")).toString().toStdString()
                          << "\" (" << ByHand::LabelTexts(window).left(80).toStdString()
                          << ") is not the window on top with the focus; "
                          << ShownTitles().toStdString();
        return onTop;
    }

    // Types a file name into the file dialog that is up and presses Enter.
    bool ChooseFile(const QJsonObject& dialog, const QString& name)
    {
        if (!AboveEverything(dialog))
            return false;
        const QJsonObject edit = ByHand::WidgetOf(Fresh(dialog), QStringLiteral("QLineEdit"),
                                                  QStringLiteral("fileNameEdit"));
        if (edit.isEmpty()) {
            ADD_FAILURE() << "the file dialog has no file name field";
            return false;
        }
        TypeInto(edit, name);
        Key(QStringLiteral("Return"));
        if (!Gone(dialog, 10000)) {
            ADD_FAILURE() << "the file dialog took no name; " << ShownTitles().toStdString();
            return false;
        }
        return true;
    }

    // The user's action is over, as a map written after this call says, and its progress window
    // is gone.
    bool WorkDone(int ms = ByHand::kWorkMs)
    {
        const qint64 from = Serial();
        const bool done = WaitUntil(
            [&] {
                const QJsonObject map = Map();
                return qint64(map.value(QStringLiteral("serial")).toDouble()) > from + 1 &&
                       !map.value(QStringLiteral("working")).toBool() && !ProgressShown();
            },
            ms);
        if (!done)
            ADD_FAILURE() << "the action did not end; " << ShownTitles().toStdString();
        return done;
    }

    static QStringList progressTitles()
    {
        return {QStringLiteral("Opening the project"), QStringLiteral("Reading the programs"),
                QStringLiteral("Importing the programs"), QStringLiteral("Regenerating the job"),
                QStringLiteral("Generating the NC file")};
    }

    const WindowManager manager;
    std::unique_ptr<QProcess> program;
    QString mapPath;
    QJsonObject main;
    bool progressSeen = false;
};
