// The real program in a child process: a copy of the executable in a temporary program folder,
// so that it finds its files there and writes its log there.
#include "SingleInstanceGuard.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

class ProgramRun : public ::testing::Test
{
protected:
    ProgramRun()
        : folder({QStringLiteral("language"), QStringLiteral("data"), QStringLiteral("data.ini"),
                  QStringLiteral("Corvanta3.3.0.5.rc"), QStringLiteral("machineSample")})
    {
        QFile::copy(QStringLiteral(CORVANTA_EXECUTABLE),
                    folder.FilePath(QStringLiteral("corvanta")));
        QFile(folder.FilePath(QStringLiteral("corvanta")))
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A title of its own, so that no other run of the program (or of this test) holds the
        // single-instance guard of these runs.
        title =
            QStringLiteral("Corvanta test ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QFile english(folder.FilePath(QStringLiteral("language/english.json")));
        english.open(QIODevice::ReadOnly);
        QByteArray texts = english.readAll();
        english.close();
        texts.replace("\"Title\": \"Corvanta\",\n        \"SingleInstanceGuardErrorMsg\"",
                      "\"Title\": \"" + title.toUtf8() +
                          "\",\n        \"SingleInstanceGuardErrorMsg\"");
        folder.Write(QStringLiteral("language/english.json"), texts);
        Set(QStringLiteral("MainInterface/DockWidgetArea"), QStringLiteral("0"));
    }

    void Set(const QString& key, const QString& value)
    {
        QSettings settings(folder.FilePath(QStringLiteral("data.ini")), QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
    }

    // Runs the program to its end; returns its exit code (-1 comes back as 255).
    int Run(const QStringList& arguments = {}, bool reportShown = false)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("CORVANTA_REPORT_SHOWN"));
        if (reportShown)
            environment.insert(QStringLiteral("CORVANTA_REPORT_SHOWN"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(workingDir.path());
        process.start(folder.FilePath(QStringLiteral("corvanta")), arguments);
        EXPECT_TRUE(process.waitForStarted(30000));
        EXPECT_TRUE(process.waitForFinished(120000)) << "the program did not end";
        output = QString::fromLocal8Bit(process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1000;
    }

    QString Log() const { return QString::fromUtf8(folder.Read(QStringLiteral("log.txt"))); }

    TempProgramFolder folder;
    QTemporaryDir workingDir;
    QString title;
    QString output;
};

} // namespace

TEST_F(ProgramRun, NormalStartShowsTheWindowAndEndsWithTheEventLoopsResult)
{
    EXPECT_EQ(Run({}, true), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("kmx initialize finished!")));
    EXPECT_TRUE(output.contains(QStringLiteral("corvanta-shown title=Corvanta - 3.3.0.5")))
        << output.toStdString();
}

TEST_F(ProgramRun, SecondStartExitsWithMinusOneAndLeavesTheFirstAlone)
{
    SingleInstanceGuard running(title);
    ASSERT_TRUE(running.Claim());
    EXPECT_EQ(Run({}, true), 255);
    EXPECT_FALSE(output.contains(QStringLiteral("corvanta-shown")));
    EXPECT_TRUE(Log().contains(QStringLiteral("already running"))) << Log().toStdString();
    // The running instance still holds its guard.
    SingleInstanceGuard third(title);
    EXPECT_TRUE(third.OtherInstanceRunning());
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
    EXPECT_TRUE(output.contains(QStringLiteral("corvanta-shown title=door")))
        << output.toStdString();
}

TEST_F(ProgramRun, CommandLineFileWithAnotherSuffixIsIgnored)
{
    QFile project(workingDir.filePath(QStringLiteral("door.vesk.bak")));
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.write("{}");
    project.close();
    EXPECT_EQ(Run({QStringLiteral("door.vesk.bak"), QStringLiteral("more")}, true), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("corvanta-shown title=Corvanta - 3.3.0.5")))
        << output.toStdString();
}
