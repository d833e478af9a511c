// Entry of every test binary: a Qt application on the offscreen platform (unless the test is run
// under Xvfb for a GL context), the recording prompt double, the in-memory log, and a user folder
// and documents folder of the binary's own, so that no test writes into the real ones.
#include "LogCapture.h"
#include "RecordingPrompts.h"

#include "ProgramFolder.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
