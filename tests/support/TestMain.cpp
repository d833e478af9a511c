// Entry of every test binary: a Qt application on the offscreen platform (unless the test is run
// under Xvfb for a GL context), the recording prompt double, the in-memory log, and a user folder
// and documents folder of the binary's own, so that no test writes into the real ones. Every
// temporary file of the run lands in one folder of the binary's, removed when it ends.
#include "LogCapture.h"
#include "RecordingPrompts.h"

#include "ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The processes a test starts end without unwinding (a death test's child, the program killed
    // or ended by a fatal message) and leave their temporary folders and key files behind: the
    // suite left some fifty in TMPDIR. They inherit TMPDIR, so it points into this folder, which
    // goes when this process ends (a death test's child makes its own inside it). Qt's runtime
    // folder, made in TMPDIR when the session names none, goes with it.
    QTemporaryDir scratch;
    if (scratch.isValid()) {
        qputenv("TMPDIR", QFile::encodeName(scratch.path()));
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const QString runtime = scratch.filePath(QStringLiteral("runtime"));
            QDir().mkdir(runtime);
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        }
    }
    qInstallMessageHandler(LogCapture::Handler);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Prompts::Install(std::make_unique<RecordingPrompts>());
    QTemporaryDir userHome;
    ProgramFolder::SetUserPath(userHome.filePath(QStringLiteral("user")));
    ProgramFolder::SetDocumentsPath(userHome.filePath(QStringLiteral("documents")));
    return RUN_ALL_TESTS();
}
