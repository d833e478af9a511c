// The real program on a real display (Xvfb with Mesa), started with the sample machine: the
// viewer shows the whole machine at start and the picture changes when an axis moves. The first
// frame is kept as a build artefact (build/artifacts/corvanta_sample_machine.png).
#include "ProgramRunSupport.h"
#include "ViewerImages.h"

#include <QDir>
#include <QImage>
#include <QSet>

using namespace ViewerImages;

namespace {

const QRgb kBackground = qRgb(51, 102, 153);

class ProgramOnScreen : public ProgramRun
{
protected:
    ProgramOnScreen()
    {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        Set(QStringLiteral("MainInterface/BackGroundColor"), QStringLiteral("0.20 0.40 0.60"));
        Set(QStringLiteral("MainInterface/IsShow3DViewerDecoration"), QStringLiteral("false"));
        QDir().mkpath(QStringLiteral(CORVANTA_ARTIFACT_DIR));
        shownShot = QStringLiteral(CORVANTA_ARTIFACT_DIR "/corvanta_sample_machine.png");
        movedShot = workingDir.filePath(QStringLiteral("moved.png"));
        environment.insert(QStringLiteral("CORVANTA_SHOWN_SCREENSHOT"), shownShot);
        environment.insert(QStringLiteral("CORVANTA_MOVED_SCREENSHOT"), movedShot);
    }

    QString shownShot;
    QString movedShot;
};

} // namespace

TEST_F(ProgramOnScreen, ViewerShowsTheWholeMachineAndRedrawsWhenAnAxisMoves)
{
    environment.insert(QStringLiteral("CORVANTA_MOVE_LINE"), QStringLiteral("X2600 Y1700 Z-700"));
    QFile::remove(shownShot);
    ASSERT_EQ(Run({}, true), 0) << errors.toStdString();
    ASSERT_TRUE(output.contains(QStringLiteral("moved=X2600 Y1700 Z-700"))) << output.toStdString();

    const QImage shown = QImage(shownShot).convertToFormat(QImage::Format_RGB32);
    const QImage moved = QImage(movedShot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shown.isNull()) << shownShot.toStdString();
    ASSERT_FALSE(moved.isNull());
    ASSERT_EQ(shown.size(), moved.size());
    // The viewer fills most of a maximised window on the 1600x1000 screen, not a corner of it.
    EXPECT_GT(shown.width(), 800);
    EXPECT_GT(shown.height(), 500);

    // Not blank: the machine covers a good part of the view, and all of it is in view.
    EXPECT_GT(DrawnShare(shown, kBackground), 0.05);
    EXPECT_EQ(DrawnOnTheEdge(shown, kBackground), 0);

    // The gantry moved: a clear part of the picture changed.
    EXPECT_GT(ChangedShare(shown, moved), 0.01);
}

TEST_F(ProgramOnScreen, LineThatMovesNothingLeavesThePictureAsItWas)
{
    // The home position again: the machine stays where it is.
    environment.insert(QStringLiteral("CORVANTA_MOVE_LINE"), QStringLiteral("X0"));
    const QString firstShot = workingDir.filePath(QStringLiteral("first.png"));
    environment.insert(QStringLiteral("CORVANTA_SHOWN_SCREENSHOT"), firstShot);
    ASSERT_EQ(Run({}, true), 0) << errors.toStdString();
    const QImage first(firstShot);
    const QImage again(movedShot);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(again.isNull());
    ASSERT_EQ(first.size(), again.size());
    EXPECT_LT(ChangedShare(first.convertToFormat(QImage::Format_RGB32),
                           again.convertToFormat(QImage::Format_RGB32)),
              0.001);
}

TEST_F(ProgramOnScreen, TheConfigurationEditorIsDrawnWithTheSampleMachine)
{
    const QString shot = QStringLiteral(CORVANTA_ARTIFACT_DIR "/corvanta_config_editor.png");
    QFile::remove(shot);
    environment.insert(QStringLiteral("CORVANTA_EDITOR_SCREENSHOT"), shot);
    ASSERT_EQ(Run({}, true), 0) << errors.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral(" editor=GantryAC5.xml axes=5")))
        << output.toStdString();
    const QImage editor = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(editor.isNull()) << shot.toStdString();
    EXPECT_GE(editor.width(), 900);
    EXPECT_GE(editor.height(), 600);
    // A drawn form: many colours (text, frames, icons), not a blank area.
    QSet<QRgb> colours;
    for (int y = 0; y < editor.height(); y += 3) {
        for (int x = 0; x < editor.width(); x += 3)
            colours.insert(editor.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 20);
}
