#pragma once
// A save killed at a random moment must leave the previous file whole: the test runs its own
// binary again as a writer process that saves one file over and over in two versions, kills it
// (SIGKILL, as a crash or a power cut ends a process) at a random moment of its writing, and
// finds one whole version in the file, nothing else beside it for the program to read, and no
// temporary file left once the folder is swept as a start sweeps it.
//
// A test calls Run with the file and a function that saves version 0 or 1 of it through the
// program's real writer. Run starts the writer process (the same test) to save each version once
// (the contents a killed save may leave behind), then kills a writer process that saves the
// versions in turn, `rounds` times. Every writer process runs with the same hash seed, so that
// one version is the same bytes in each (a document's attributes come out in hash order).
#include "AtomicFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <random>

namespace KilledWriter {

// Set in the writer process to the file it saves, and to the one version it saves once (unset:
// both in turn until killed).
constexpr const char* kTargetVariable = "CORVANTA_KILLED_WRITER_TARGET";
constexpr const char* kOnceVariable = "CORVANTA_KILLED_WRITER_ONCE";
constexpr const char* kReady = "KILLED-WRITER-SAVING";

inline bool IsWriter()
{
    return qEnvironmentVariableIsSet(kTargetVariable);
}

// The file the test saves: the test's own choice, or in the writer process the one the test
// process watches.
inline QString Target(const QString& ownChoice)
{
    return IsWriter() ? qEnvironmentVariable(kTargetVariable) : ownChoice;
}

inline QByteArray Content(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The writer process: saves one version and ends, or saves the versions in turn until the test
// process kills it. It gives up by itself after a minute, should the test process be gone.
[[noreturn]] inline void Save(const std::function<void(int version)>& save)
{
    if (qEnvironmentVariableIsSet(kOnceVariable)) {
        save(qEnvironmentVariableIntValue(kOnceVariable));
        std::_Exit(0);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; std::chrono::steady_clock::now() - start < std::chrono::minutes(1); ++i) {
        save(i % 2);
        if (i == 0)
            std::cout << kReady << std::endl;
    }
    std::_Exit(3);
}

// Starts the writer process (once: saving that version once).
inline void StartWriter(QProcess& writer, const QString& target, const QString& scratch,
                        int once = -1)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kTargetVariable), target);
    if (once >= 0)
        environment.insert(QLatin1String(kOnceVariable), QString::number(once));
    environment.insert(QStringLiteral("QT_HASH_SEED"), QStringLiteral("0"));
    // The writer's own temporary folders go with the test's.
    environment.insert(QStringLiteral("TMPDIR"), scratch);
    writer.setProcessEnvironment(environment);
    writer.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=%1.%2")
                      .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
}

// Waits until the writer saves; false when it did not come that far.
inline bool WaitUntilSaving(QProcess& writer)
{
    QByteArray output;
    while (!output.contains(kReady)) {
        if (!writer.waitForReadyRead(60000))
            return false;
        output += writer.readAllStandardOutput();
    }
    return true;
}

// The file as a writer process saves this version of it.
inline QByteArray SavedVersion(const QString& target, const QString& scratch, int version)
{
    QProcess writer;
    StartWriter(writer, target, scratch, version);
    if (!writer.waitForFinished(120000) || writer.exitCode() != 0)
        return QByteArray();
    return Content(target);
}

inline void Run(const QString& target, const std::function<void(int version)>& save, int rounds)
{
    if (IsWriter())
        Save(save);
    QTemporaryDir scratch;
    const QByteArray first = SavedVersion(target, scratch.path(), 0);
    const QByteArray second = SavedVersion(target, scratch.path(), 1);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_NE(first.size(), second.size()) << "the versions differ in length, so a cut one shows";
    const QFileInfo file(target);
    // The same moments on every run, spread over the saves of the first tenth of a second.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> moment(0, 100);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        QProcess writer;
        StartWriter(writer, target, scratch.path());
        ASSERT_TRUE(WaitUntilSaving(writer))
            << writer.readAllStandardError().right(2000).toStdString();
        QThread::msleep(static_cast<unsigned long>(moment(random)));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(30000));
        const QByteArray left = Content(target);
        EXPECT_TRUE(left == first || left == second)
            << left.size() << " bytes, where a whole version has " << first.size() << " or "
            << second.size();
        EXPECT_EQ(QDir(file.path()).entryList(QDir::Files), QStringList{file.fileName()})
            << "nothing else for the program to read";
    }
    AtomicFile::RemoveLeftovers(file.path());
    EXPECT_EQ(QDir(file.path()).entryList(QDir::Files | QDir::Hidden), QStringList{file.fileName()})
        << "a start's sweep leaves nothing behind";
}

} // namespace KilledWriter
