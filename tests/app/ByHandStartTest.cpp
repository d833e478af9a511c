// What the real program tells at its start, under a window manager, answered with the mouse: a
// box that comes before the main window must be on top with the focus, and a click on its button
// must let the start go on. The screen at the end: build/artifacts/byhand_<test>.png.
#include "ByHandSupport.h"

using namespace ByHand;

// An empty data.ini gave a machine choice without title or text. The program names the file and
// why in a box, and comes up on the shipped settings once it is answered.
TEST_F(ByHandRun, AnEmptySettingsFileIsToldInABoxOnTopAndTheProgramComesUp)
{
    const QString settings = UserFile(QStringLiteral("data.ini"));
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    ASSERT_NO_FATAL_FAILURE(Launch());
    const QJsonObject box = WaitForBox(QStringLiteral("was not read: it is empty"), kWindowMs);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(LabelTexts(box).contains(QStringLiteral("The settings file ") + settings))
        << LabelTexts(box).toStdString();
    ASSERT_TRUE(AnswerByClick(box, QStringLiteral("OK")));
    ASSERT_NO_FATAL_FAILURE(WaitForMainWindow());
    EXPECT_EQ(WindowManager::Title(IdOf(main)), QStringLiteral("Untitled - Corvanta 3.3.0.5"));
    EXPECT_EQ(QFileInfo(settings).size(), 0) << "the user's file is left as it is";
}
