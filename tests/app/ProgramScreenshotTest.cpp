// The real program on a real display (Xvfb with Mesa), started with the sample machine: the
// viewer shows the whole machine at start and the picture changes when an axis moves. The first
// frame is kept as a build artefact (build/artifacts/corvanta_sample_machine.png).
#include "ProgramRunSupport.h"
#include "TestMeshes.h"
#include "ViewerImages.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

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

namespace {

// Pixels that are plainly red (a body marked as colliding), not the orange stop or the grey
// blue machine.
qint64 RedPixels(const QImage& image)
{
    qint64 red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            red += qRed(c) > 120 && qGreen(c) < qRed(c) / 3 && qBlue(c) < qRed(c) / 3 ? 1 : 0;
        }
    return red;
}

} // namespace

// The machine as it comes: the vice on the table; a work piece put down between its jaws is
// pushed against the stop and clamped by the automatic placement; a line that drives the head
// into the vice shows the contact with both bodies red. The two frames are kept as
// build/artifacts/corvanta_fixture_vice.png and corvanta_fixture_collision.png.
TEST_F(ProgramOnScreen, WorkPieceIsClampedInTheViceAndTheHeadDrivenIntoItTurnsRed)
{
    const QString piece = workingDir.filePath(QStringLiteral("block.stl"));
    ASSERT_TRUE(TestMeshes::WriteFile(piece, TestMeshes::BinaryStl(TestMeshes::Box({0, 0, 0},
                                                                                   {150, 80, 70}))));
    const QString viceShot = QStringLiteral(CORVANTA_ARTIFACT_DIR "/corvanta_fixture_vice.png");
    const QString hitShot = QStringLiteral(CORVANTA_ARTIFACT_DIR "/corvanta_fixture_collision.png");
    environment.insert(QStringLiteral("CORVANTA_SHOWN_SCREENSHOT"), viceShot);
    environment.insert(QStringLiteral("CORVANTA_MOVED_SCREENSHOT"), hitShot);
    environment.insert(QStringLiteral("CORVANTA_WORKPIECE"), piece);
    environment.insert(QStringLiteral("CORVANTA_WORKPIECE_ORIGIN"), QStringLiteral("132 40.5 60"));
    environment.insert(QStringLiteral("CORVANTA_MOVE_LINE"),
                       QStringLiteral("G1 X530 Y370 Z-850 C0 A0"));
    environment.insert(QStringLiteral("CORVANTA_VIEW_NODE"), QStringLiteral("Fixture_0"));
    ASSERT_EQ(Run({}, true), 0) << errors.toStdString();

    // Pushed in -X against the stop's face at x 20, where it stays clamped.
    const QRegularExpression placed(QStringLiteral(" placed=([-0-9.]+) ([-0-9.]+) ([-0-9.]+)"));
    const QRegularExpressionMatch where = placed.match(output);
    ASSERT_TRUE(where.hasMatch()) << output.toStdString();
    EXPECT_GT(where.captured(1).toDouble(), 20.0);
    EXPECT_LE(where.captured(1).toDouble(), 20.45);
    EXPECT_EQ(where.captured(2), "40.500");
    // Both bodies of the contact: a block of the vice and the head.
    const QRegularExpression collided(QStringLiteral(" collided=(\\S+)"));
    const QRegularExpressionMatch hit = collided.match(output);
    ASSERT_TRUE(hit.hasMatch()) << output.toStdString();
    const QStringList bodies = hit.captured(1).split(QLatin1Char(','));
    ASSERT_EQ(bodies.size(), 2) << output.toStdString();
    EXPECT_TRUE(bodies.contains("FixedJaw") || bodies.contains("ViceBase") ||
                bodies.contains("SlidingJaw"))
        << output.toStdString();

    const QImage vice = QImage(viceShot).convertToFormat(QImage::Format_RGB32);
    const QImage hitImage = QImage(hitShot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(vice.isNull());
    ASSERT_FALSE(hitImage.isNull());
    // Framed on the vice: before the contact only the triad's little X arrow is red; after it
    // the vice and the head fill a good part of the view in red.
    const double pixels = double(vice.width()) * vice.height();
    EXPECT_LT(RedPixels(vice) / pixels, 0.01);
    EXPECT_GT(RedPixels(hitImage) / pixels, 0.15);
}
