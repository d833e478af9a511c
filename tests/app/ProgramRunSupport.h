#pragma once
// The real program in a child process: a copy of the executable in a temporary program folder,
// so that it finds its files there, a user data folder of its own (XDG_DATA_HOME), where it
// writes its settings and log, and a window title (and so a single-instance guard) of its own.
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

class ProgramRun : public ::testing::Test
{
protected:
    ProgramRun()
        : folder({QStringLiteral("language"), QStringLiteral("data"), QStringLiteral("data.ini"),
                  QStringLiteral("Corvanta3.3.0.5.rc"), QStringLiteral("machineSample"),
                  QStringLiteral("ConfigEditorLanguage"), QStringLiteral("automaticFixtures"),
                  QStringLiteral("UserPostProcessor")})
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
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), userData.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Started from a desktop, the offscreen platform takes OpenGL from the display named, and
        // the program builds its 3D view, whose native windows that platform cannot place ("This
        // plugin does not support setParent!"). Without the display it runs as it runs headless;
        // a test that shows the program on the display says so (UseTheDisplay).
        environment.remove(QStringLiteral("DISPLAY"));
        for (const char* name : {"CORVANTA_REPORT_SHOWN", "CORVANTA_SHOWN_SCREENSHOT",
                                 "CORVANTA_MOVE_LINE", "CORVANTA_MOVED_SCREENSHOT",
                                 "CORVANTA_EDITOR_SCREENSHOT", "CORVANTA_RESTART_MARK",
                                 "CORVANTA_WORKPIECE", "CORVANTA_WORKPIECE_ORIGIN",
                                 "CORVANTA_VIEW_NODE", "CORVANTA_WIDGET_MAP"})
            environment.remove(QLatin1String(name));
    }

    // The program is shown on the test's display (xvfb-run's), on the platform of a desktop.
    void UseTheDisplay()
    {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    }

    // Writes one key of the user's data.ini, which starts, as in the program, as a copy of the
    // program folder's.
    void Set(const QString& key, const QString& value)
    {
        const QString user = UserFile(QStringLiteral("data.ini"));
        if (!QFile::exists(user)) {
            QDir().mkpath(QFileInfo(user).absolutePath());
            QFile::copy(folder.FilePath(QStringLiteral("data.ini")), user);
        }
        QSettings settings(user, QSettings::IniFormat);
        settings.setValue(key, value);
        settings.sync();
    }

    // A file of the program's user folder.
    QString UserFile(const QString& name) const
    {
        return userData.filePath(QStringLiteral("Corvanta/") + name);
    }

    // Runs the program to its end; returns its exit code (-1 comes back as 255).
    int Run(const QStringList& arguments = {}, bool reportShown = false)
    {
        QProcess process;
        QProcessEnvironment env = environment;
        if (reportShown)
            env.insert(QStringLiteral("CORVANTA_REPORT_SHOWN"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workingDir.path());
        process.start(folder.FilePath(QStringLiteral("corvanta")), arguments);
        EXPECT_TRUE(process.waitForStarted(30000));
        EXPECT_TRUE(process.waitForFinished(120000)) << "the program did not end";
        output = QString::fromLocal8Bit(process.readAllStandardOutput());
        errors = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1000;
    }

    QString Log() const
    {
        QFile file(UserFile(QStringLiteral("log.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TempProgramFolder folder;
    QTemporaryDir workingDir;
    QTemporaryDir userData;
    QString title;
    QProcessEnvironment environment;
    QString output;
    QString errors;
};
