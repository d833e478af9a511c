// Entry of every test binary: a Qt application on the offscreen platform (unless the test is run
// under Xvfb for a GL context), the recording prompt double, and the in-memory log.
#include "LogCapture.h"
#include "RecordingPrompts.h"

#include <QApplication>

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
    return RUN_ALL_TESTS();
}
