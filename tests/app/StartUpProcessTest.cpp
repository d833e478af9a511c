// The real program in a child process: exit codes, the single-instance guard and the
// command-line project.
#include "ProgramRunSupport.h"
#include "SingleInstanceGuard.h"

#include <QCryptographicHash>
#include <QThread>

#include <unistd.h>

TEST_F(ProgramRun, NormalStartShowsTheWindowAndEndsWithTheEventLoopsResult)
{
    EXPECT_EQ(Run({}, true), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("corvanta-shown title=Untitled - Corvanta 3.3.0.5")))
        << output.toStdString();
    // The trajectory library's start goes to the log, not to the terminal that started the
    // program (run.sh printed its lines).
    EXPECT_TRUE(Log().contains(QStringLiteral("kmx initialize finished!")));
    EXPECT_FALSE(output.contains(QStringLiteral("kmx"))) << output.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("kmx"))) << errors.toStdString();
}

// A new user's first start (the user folder made from the shipped files, no tool library yet, a
// sample machine without auxiliary axis): the log tells what happened and raises no alarm. It
// said "Initial AuxiliaryAxis Failed." twice and "Could not open the tool library file".
TEST_F(ProgramRun, AFirstStartsLogHoldsNoFalseAlarm)
{
    QDir(userData.path()).removeRecursively();
    QDir().mkpath(userData.path());
    // A desktop session names a runtime folder; the tests' entry gives the program one.
    ASSERT_FALSE(environment.value(QStringLiteral("XDG_RUNTIME_DIR")).isEmpty());
    EXPECT_EQ(Run({}, true), 0) << errors.toStdString();
    const QString log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("The main window is ready"))) << log.toStdString();
    for (const char* alarm : {"[CRITICAL]", "[FATAL]", "Failed", "failed", "Could not", "cannot"})
        EXPECT_FALSE(log.contains(QLatin1String(alarm))) << alarm << "\n" << log.toStdString();
    // The warnings of a start without a screen (here, offscreen) are true; no other is raised.
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        if (!line.contains(QStringLiteral("[WARNING]")))
            continue;
        EXPECT_TRUE(line.contains(QStringLiteral("No OpenGL context on this display")) ||
                    line.contains(QStringLiteral("does not support propagateSizeHints")))
            << line.toStdString();
    }
}

// A data.ini far larger than settings can be (a user's was 3 GiB) was read as empty: the start
// asked for a machine in a box without title or text, and cancelling it ended the program. Now
// it is left as it is, named in a warning, and the program starts with the shipped settings. The
// file here is one byte over the bound.
TEST_F(ProgramRun, ASettingsFileTooLargeToReadIsNamedAndTheProgramStartsWithTheDefaults)
{
    const QString path = UserFile(QStringLiteral("data.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray head = "[Config]\nUsedConfig=machineSample/Gone.xml\n;";
    file.write(head + QByteArray(int((16 << 20) - head.size()), 'x') + '\n');
    file.close();
    const auto digest = [&path] {
        QFile read(path);
        QCryptographicHash hash(QCryptographicHash::Sha1);
        return read.open(QIODevice::ReadOnly) && hash.addData(&read) ? hash.result() : QByteArray();
    };
    const QByteArray before = digest();
    ASSERT_EQ(QFileInfo(path).size(), (16 << 20) + 1);
    EXPECT_EQ(Run({}, true), 0) << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("corvanta-shown title=Untitled - Corvanta 3.3.0.5")))
        << output.toStdString();
    const QString log = Log();
    EXPECT_TRUE(log.contains(path + QStringLiteral(" holds more than 16777216 bytes")))
        << log.toStdString();
    // The box was shown (without a screen, logged as answered) and names the file.
    EXPECT_TRUE(
        log.contains(QStringLiteral("No screen to ask on; answered as cancelled: message")) &&
        log.contains(QStringLiteral("The settings file ") + path))
        << log.toStdString();
    EXPECT_EQ(digest(), before) << "the user's file is left as it is";
}

// An empty data.ini gave a machine choice without title or text, then a window titled
// " - 3.3.0.5" and "Not defined user post processor". The program starts on the shipped settings,
// names the file and why, and leaves it as it is.
TEST_F(ProgramRun, AnEmptySettingsFileIsNamedAndTheProgramStartsWithTheShippedSettings)
{
    const QString path = UserFile(QStringLiteral("data.ini"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    EXPECT_EQ(Run({}, true), 0) << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("corvanta-shown title=Untitled - Corvanta 3.3.0.5")))
        << output.toStdString();
    const QString log = Log();
    EXPECT_TRUE(
        log.contains(QStringLiteral("No screen to ask on; answered as cancelled: message")) &&
        log.contains(QStringLiteral("The settings file ") + path +
                     QStringLiteral(" was not read: it is empty.")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Not defined user post processor")))
        << log.toStdString();
    EXPECT_EQ(QFileInfo(path).size(), 0) << "the user's file is left as it is";
}

TEST_F(ProgramRun, SecondStartExitsWithMinusOneAndLeavesTheFirstAlone)
{
    SingleInstanceGuard running(SingleInstanceGuard::SessionKey(title));
    ASSERT_TRUE(running.Claim());
    EXPECT_EQ(Run({}, true), 255);
    EXPECT_FALSE(output.contains(QStringLiteral("corvanta-shown")));
    EXPECT_TRUE(Log().contains(QStringLiteral("already running"))) << Log().toStdString();
    // A start on a screen nobody looks at (run.sh without a display) still tells why it ended.
    EXPECT_TRUE(errors.contains(QStringLiteral("already running"))) << errors.toStdString();
    // The running instance still holds its guard.
    SingleInstanceGuard third(SingleInstanceGuard::SessionKey(title));
    EXPECT_TRUE(third.OtherInstanceRunning());
}

TEST_F(ProgramRun, SecondProgramStartWhileTheFirstRunsExitsWithMinusOne)
{
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setWorkingDirectory(workingDir.path());
    first.start(folder.FilePath(QStringLiteral("corvanta")), QStringList());
    ASSERT_TRUE(first.waitForStarted(30000));
    bool held = false;
    for (int round = 0; round < 1200 && !held && first.state() == QProcess::Running; ++round) {
        held = SingleInstanceGuard(SingleInstanceGuard::SessionKey(title)).OtherInstanceRunning();
        if (!held)
            QThread::msleep(50);
    }
    ASSERT_TRUE(held) << "the first program never claimed its guard";

    EXPECT_EQ(Run({}, true), 255);
    EXPECT_FALSE(output.contains(QStringLiteral("corvanta-shown")));
    // The first keeps running and keeps its guard.
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(SingleInstanceGuard(SingleInstanceGuard::SessionKey(title)).OtherInstanceRunning());

    // A first program that dies without releasing its guard does not lock out the next start.
    first.kill();
    first.waitForFinished(30000);
    EXPECT_EQ(Run({}, true), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("corvanta-shown")));
}

TEST_F(ProgramRun, ARestartStartsTheProgramAgainAfterItLetGoOfItsGuard)
{
    const QString mark = workingDir.filePath(QStringLiteral("restart.txt"));
    environment.insert(QStringLiteral("CORVANTA_RESTART_MARK"), mark);
    EXPECT_EQ(Run({}, true), 0);
    EXPECT_FALSE(output.contains(QStringLiteral("corvanta-shown")));
    // The new process runs on its own. It writes "again" only when it could claim the guard,
    // which the first one must have released before starting it.
    QByteArray marks;
    for (int round = 0; round < 1200 && !marks.contains("again"); ++round) {
        QFile file(mark);
        if (file.open(QIODevice::ReadOnly))
            marks = file.readAll();
        if (!marks.contains("again"))
            QThread::msleep(50);
    }
    EXPECT_EQ(marks, QByteArray("first\nagain\n"));
    // It ends by itself, as the report asks, and lets go of the guard.
    bool running = true;
    for (int round = 0; round < 1200 && running; ++round) {
        running = SingleInstanceGuard(SingleInstanceGuard::SessionKey(title)).OtherInstanceRunning();
        if (running)
            QThread::msleep(50);
    }
    EXPECT_FALSE(running);
    EXPECT_TRUE(Log().contains(QStringLiteral("Started the program again"))) << Log().toStdString();
}

TEST_F(ProgramRun, NoMachineDescriptionExitsWithMinusOne)
{
    Set(QStringLiteral("Config/UsedConfig"), QStringLiteral("machineSample/Gone.xml"));
    // Without a screen the choice cannot be made: it counts as cancelled.
    EXPECT_EQ(Run({}, true), 255);
    EXPECT_FALSE(output.contains(QStringLiteral("corvanta-shown")));
}

TEST_F(ProgramRun, InvalidMachineDescriptionExitsWithOne)
{
    folder.Write(QStringLiteral("machineSample/Broken.xml"), "<root><numericalAxis>");
    Set(QStringLiteral("Config/UsedConfig"), QStringLiteral("machineSample/Broken.xml"));
    EXPECT_EQ(Run({}, true), 1);
    EXPECT_FALSE(output.contains(QStringLiteral("corvanta-shown")));
    // The "will close" box was shown (here, without a screen, logged as asked) and its text is
    // on the standard error stream.
    EXPECT_TRUE(Log().contains(QStringLiteral("No screen to ask on; answered as cancelled: message "
                                              "\"Fatal\"")))
        << Log().toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("not valid"))) << errors.toStdString();
}

TEST_F(ProgramRun, FatalConfigurationErrorAtStartIsShownBeforeTheProgramEnds)
{
    // A numerical axis whose model file is gone: building the machine ends the program.
    QFile::remove(folder.FilePath(QStringLiteral("machineSample/GantryAC5/Y.stl")));
    EXPECT_EQ(Run({}, true), 1);
    EXPECT_FALSE(output.contains(QStringLiteral("corvanta-shown")));
    EXPECT_TRUE(Log().contains(QStringLiteral("[FATAL]"))) << Log().toStdString();
    // The box was shown (here, without a screen, reported as asked; while the log handler runs,
    // Qt sends such a report to the standard error stream).
    EXPECT_TRUE(errors.contains(QStringLiteral("No screen to ask on; answered as cancelled: "
                                               "message \"Fatal\"")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("FATAL: ")) && errors.contains(QStringLiteral("Y")))
        << errors.toStdString();
}

TEST_F(ProgramRun, FirstStartKeepsSettingsAndLogInTheUsersFolderNotBesideTheProgram)
{
    // The shipped defaults carry a key the user's copy must start with.
    QFile::remove(UserFile(QStringLiteral("data.ini")));
    {
        QSettings shipped(folder.FilePath(QStringLiteral("data.ini")), QSettings::IniFormat);
        shipped.setValue(QStringLiteral("MainInterface/DockWidgetArea"), QStringLiteral("0"));
        shipped.setValue(QStringLiteral("UserData/Marker"), QStringLiteral("shipped"));
    }
    const QByteArray shippedBefore = folder.Read(QStringLiteral("data.ini"));
    EXPECT_EQ(Run({}, true), 0) << errors.toStdString();
    EXPECT_TRUE(QFile::exists(UserFile(QStringLiteral("log.txt"))));
    EXPECT_FALSE(folder.Exists(QStringLiteral("log.txt")));
    QSettings user(UserFile(QStringLiteral("data.ini")), QSettings::IniFormat);
    EXPECT_EQ(user.value(QStringLiteral("UserData/Marker")).toString(), QStringLiteral("shipped"));
    EXPECT_EQ(folder.Read(QStringLiteral("data.ini")), shippedBefore);
}

TEST_F(ProgramRun, AnotherUsersInstanceDoesNotBlockTheStart)
{
    SingleInstanceGuard otherUser(SingleInstanceGuard::SessionKey(title, getuid() + 1));
    ASSERT_TRUE(otherUser.Claim());
    EXPECT_EQ(Run({}, true), 0) << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("corvanta-shown")));
}

TEST_F(ProgramRun, ProjectOnTheCommandLineIsOpenedRelativeToTheStartingFolder)
{
    QFile project(workingDir.filePath(QStringLiteral("door.VESK")));
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.write(R"({"version":"3.3.0.5","StandardTurnavel_4S":{"partName":"Door"}})");
    project.close();
    // The name is relative to the folder the program was started in, not to the program folder
    // it moves to; the suffix is compared in lower case.
    EXPECT_EQ(Run({QStringLiteral("door.VESK")}, true), 0);
    EXPECT_TRUE(
        output.contains(QStringLiteral("corvanta-shown title=door.VESK - Corvanta 3.3.0.5")))
        << output.toStdString();
}

TEST_F(ProgramRun, CommandLineFileWithAnotherSuffixIsIgnored)
{
    QFile project(workingDir.filePath(QStringLiteral("door.vesk.bak")));
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.write("{}");
    project.close();
    EXPECT_EQ(Run({QStringLiteral("door.vesk.bak"), QStringLiteral("more")}, true), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("corvanta-shown title=Untitled - Corvanta 3.3.0.5")))
        << output.toStdString();
}
