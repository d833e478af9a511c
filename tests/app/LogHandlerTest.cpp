/*
 * Pins down how Qt messages become lines of log.txt. The first tests check the formatting alone,
 * with a fixed time; the others call LogMessageHandler directly and read the file it leaves. The
 * handler is given no path and finds the log through the program's folder settings, so these tests
 * point the settings at a temporary folder before the first message. They cover the size limit,
 * the one message left out, a folder that does not exist, several threads at once, and a fatal
 * message, which ends the process and is therefore sent from a child process.
 */
#include "LogHandler.h"

#include "ProgramFolder.h"
#include "TempProgramFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The context keeps the pointer and does not copy the text, so pass a string literal or something
// that outlives the call; nullptr stands for a message without a function.
QMessageLogContext contextIn(const char* function)
{
    return QMessageLogContext("file.cpp", 12, function, "default");
}

// Fits tests whose user folder is the program folder; after SeparateUserFolder the log has to be
// read through UserFilePath.
QString readLog(const TempProgramFolder& folder)
{
    return QString::fromUtf8(folder.Read(QStringLiteral("log.txt")));
}

// Single-digit parts show the padding with zeros: 3:04:05 on 2 January must come out as 2026-01-02
// 03:04:05.
const QDateTime kWhen(QDate(2026, 1, 2), QTime(3, 4, 5));

} // namespace

struct TypeNameCase
{
    // An int and not a QtMsgType, so that values outside the enumeration can be tried: its members
    // run from 0 to 4, which makes 5 and -1 the nearest strangers.
    int type;
    const char* name;
};

class LogTypeNameTest : public ::testing::TestWithParam<TypeNameCase>
{
};

TEST_P(LogTypeNameTest, NamesEachMessageType)
{
    EXPECT_EQ(LogTypeName(GetParam().type), QString::fromLatin1(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(AllTypes, LogTypeNameTest,
                         ::testing::Values(TypeNameCase{QtDebugMsg, "DEBUG"},
                                           TypeNameCase{QtWarningMsg, "WARNING"},
                                           TypeNameCase{QtCriticalMsg, "CRITICAL"},
                                           TypeNameCase{QtFatalMsg, "FATAL"},
                                           TypeNameCase{QtInfoMsg, "INFO"},
                                           TypeNameCase{5, "UNKNOWN"},
                                           TypeNameCase{-1, "UNKNOWN"}));

TEST(LogLineFormat, HasTimeTypeFunctionAndText)
{
    EXPECT_EQ(FormatLogLine(kWhen, QtWarningMsg, "void Foo::bar(int)", "text here"),
              QStringLiteral("[2026-01-02 03:04:05] [WARNING] [void Foo::bar(int)] text here"));
}

TEST(LogLineFormat, ContextWithoutFunctionShowsUnknown)
{
    EXPECT_EQ(FormatLogLine(kWhen, QtInfoMsg, nullptr, "x"),
              QStringLiteral("[2026-01-02 03:04:05] [INFO] [unknown] x"));
}

TEST(LogLineFormat, MarkersInsideTheTextStayAsTheyAre)
{
    // Guards against filling in the line with successive arg() calls, where a later call would
    // replace a %1 that came in with the message.
    EXPECT_EQ(FormatLogLine(kWhen, QtDebugMsg, "f()", "value %1 and %2"),
              QStringLiteral("[2026-01-02 03:04:05] [DEBUG] [f()] value %1 and %2"));
}

TEST(LogHandler, AppendsOneLinePerMessageToTheUserFolder)
{
    TempProgramFolder folder;
    folder.SeparateUserFolder();
    LogMessageHandler(QtWarningMsg, contextIn("void a()"), QStringLiteral("first"));
    LogMessageHandler(QtCriticalMsg, contextIn(nullptr), QStringLiteral("second"));
    // Never beside the program, where a clean build would delete it.
    EXPECT_FALSE(folder.Exists(QStringLiteral("log.txt")));
    QFile file(folder.UserFilePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The line starts with the current time, which the test cannot know, so its end is compared.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("] [WARNING] [void a()] first")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("] [CRITICAL] [unknown] second")));
}

// The X error Qt's X11 plugin logs when a window manager takes down the frame of a box just
// answered while the plugin looks for the window under the pointer is no fault of anyone's and
// is left out (the message as Qt writes it, in its category); every other X error, and the same
// text from elsewhere, is written.
TEST(LogHandler, LeavesOutOnlyTheXErrorOfAFrameTakenDownUnderAHiddenBox)
{
    const QString frameGone = QStringLiteral(
        "QXcbConnection: XCB error: 3 (BadWindow), sequence: 3244, resource id: 4195404, major "
        "code: 40 (TranslateCoords), minor code: 0");
    // Each written case departs from the left-out one in one respect: the request, the error code
    // or the category.
    const struct
    {
        const char* name;
        const char* category;
        QString message;
        bool written;
    } cases[] = {
        {"the frame of a hidden box", "qt.qpa.xcb", frameGone, false},
        {"another request on a window gone", "qt.qpa.xcb",
         QStringLiteral("QXcbConnection: XCB error: 3 (BadWindow), sequence: 812, resource id: "
                        "2097186, major code: 18 (ChangeProperty), minor code: 0"),
         true},
        {"another error of the same request", "qt.qpa.xcb",
         QStringLiteral("QXcbConnection: XCB error: 8 (BadMatch), sequence: 90, resource id: 7, "
                        "major code: 40 (TranslateCoords), minor code: 0"),
         true},
        {"the same text from elsewhere", "default", frameGone, true},
        {"the same text without a category", nullptr, frameGone, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, as several share one text and a line left by an earlier case
        // would be found again.
        TempProgramFolder folder;
        LogMessageHandler(QtWarningMsg, QMessageLogContext(nullptr, 0, nullptr, c.category),
                          c.message);
        EXPECT_EQ(readLog(folder).contains(c.message), c.written) << readLog(folder).toStdString();
    }
}

TEST(LogHandler, FileOfExactlyTheLimitIsAppendedTo)
{
    TempProgramFolder folder;
    // The limit itself still counts as allowed. The file can end up larger than the limit only if
    // the old content was kept and the line added to it.
    folder.Write(QStringLiteral("log.txt"), QByteArray(kLogSizeLimit, 'x'));
    LogMessageHandler(QtInfoMsg, contextIn("f()"), QStringLiteral("kept"));
    QFile file(folder.FilePath(QStringLiteral("log.txt")));
    EXPECT_GT(file.size(), kLogSizeLimit);
}

TEST(LogHandler, FileOverTheLimitIsDeletedBeforeTheNextLine)
{
    TempProgramFolder folder;
    // One byte past the limit, the smallest size that counts as over it.
    folder.Write(QStringLiteral("log.txt"), QByteArray(kLogSizeLimit + 1, 'x'));
    LogMessageHandler(QtInfoMsg, contextIn("f()"), QStringLiteral("fresh"));
    const QString log = readLog(folder);
    EXPECT_EQ(log.count('\n'), 1);
    EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("fresh")));
}

TEST(LogHandler, UnwritableFolderDropsTheMessageQuietly)
{
    TempProgramFolder folder;
    // Opening a file for writing does not create the folders above it, so the log cannot be opened
    // here; the handler must return without creating them.
    ProgramFolder::SetUserPath(folder.FilePath(QStringLiteral("does/not/exist")));
    LogMessageHandler(QtWarningMsg, contextIn("f()"), QStringLiteral("lost"));
    EXPECT_FALSE(folder.Exists(QStringLiteral("does/not/exist/log.txt")));
}

TEST(LogHandler, LinesFromManyThreadsAreNeverInterleaved)
{
    TempProgramFolder folder;
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads already run.
        threads.emplace_back(QThread::create([t] {
            for (int i = 0; i < kLines; ++i)
                LogMessageHandler(QtDebugMsg, contextIn("worker()"),
                                  QStringLiteral("thread %1 line %2 end").arg(t).arg(i));
        }));
        threads.back()->start();
    }
    // All threads must have ended before the log is read, and before the vector goes: destroying a
    // QThread that still runs aborts the program.
    for (auto& thread : threads)
        thread->wait();
    const QStringList lines = readLog(folder).split('\n', Qt::SkipEmptyParts);
    // 4 threads with 200 lines each give 800. Two messages run together would lower the count, and
    // a line broken in the middle would lack its " end".
    ASSERT_EQ(lines.size(), kThreads * kLines);
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral(" end"))) << line.toStdString();
}

TEST(LogHandlerDeathTest, FatalMessageIsWrittenThenTheProcessEndsWithOne)
{
    // The child process re-runs this test; it must log into the folder the parent looks at.
    static const char* kFolderVariable = "CORVANTA_FATAL_LOG_FOLDER";
    std::unique_ptr<QTemporaryDir> ownFolder;
    // The parent finds the variable unset, creates the folder and publishes its path; a child that
    // runs the test afresh inherits the variable and uses the same folder. The parent's
    // QTemporaryDir keeps the folder until the log has been checked.
    if (!qEnvironmentVariableIsSet(kFolderVariable)) {
        ownFolder = std::make_unique<QTemporaryDir>();
        qputenv(kFolderVariable, ownFolder->path().toUtf8());
    }
    const QString folder = qEnvironmentVariable(kFolderVariable);
    // The block runs in the child, so the changed user path and the exit leave the parent
    // untouched. The parent compares the exit code and the error output.
    EXPECT_EXIT(
        {
            ProgramFolder::SetUserPath(folder);
            LogMessageHandler(QtFatalMsg, contextIn("void fatalPath()"),
                              QStringLiteral("configuration broken"));
        },
        // Also on the standard error stream: a start nobody watches still says why it ended.
        ::testing::ExitedWithCode(1), "FATAL: configuration broken");
    // Cleared so that a repeated run in this process makes a new folder and does not take the path
    // of one already removed.
    qunsetenv(kFolderVariable);
    QFile log(folder + QStringLiteral("/log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral("[FATAL] [void fatalPath()] configuration broken")));
}
