// The real program on a real display (Xvfb with Mesa), started with the sample machine: the
// viewer shows the whole machine at start and the picture changes when an axis moves. The first
// frame is kept as a build artefact (build/artifacts/corvanta_sample_machine.png).
#include "FiveAxisProgram.h"
#include "ProgramRunSupport.h"
#include "ViewerImages.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

// Pixels of a tool path: bright green, far greener than red and blue (the machine has no such
// colour).
int PathPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += qGreen(pixel) > 200 && qGreen(pixel) - qMax(qRed(pixel), qBlue(pixel)) > 40;
        }
    }
    return count;
}

// A project with one five-axis ISO item under G54 (a finishing job over much of the table).
QByteArray ToolPathProject()
{
    NcPrograms::FiveAxisFinish shape;
    shape.lines = 12000;
    shape.width = 1300;
    shape.depth = 560;
    shape.step = 5;
    shape.stepsPerRow = 60;
    shape.rowSpacing = 10;
    shape.rowsPerPatch = 25;
    const QJsonObject item{{"itemName", "userCodeItem0"},
                           {"type", 1001},
                           {"checkState", true},
                           {"sourceCodeName", "finish"},
                           {"sourceCodeString", NcPrograms::FiveAxisFinishing(shape)},
                           {"userCoordinateSystemId", 0},
                           {"tool", QJsonObject{{"Index", 1}, {"ToolNo", 3}, {"Length", 120.0}}}};
    const QJsonObject project{
        {"version", "3.3.0.5"},
        {"ProgramsTreeWidget",
         QJsonObject{{"class UserTopItemManager * __ptr64",
                      QJsonObject{{"G54", QJsonObject{{"G54", QJsonArray{item}}}}}}}}};
    return QJsonDocument(project).toJson();
}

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

TEST_F(ProgramOnScreen, AnOpenedJobShowsItsToolPathOnTheMachine)
{
    // Kept beside the first frame of the machine alone: build/artifacts/corvanta_tool_path.png.
    const QString pathShot = QStringLiteral(CORVANTA_ARTIFACT_DIR "/corvanta_tool_path.png");
    QFile::remove(pathShot);
    environment.insert(QStringLiteral("CORVANTA_SHOWN_SCREENSHOT"), pathShot);
    const QString project = folder.Write(QStringLiteral("jobs/finish.vesk"), ToolPathProject());
    ASSERT_EQ(Run({project}, true), 0) << errors.toStdString();
    const QImage withPath = QImage(pathShot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(withPath.isNull()) << pathShot.toStdString();

    const QString machineShot = workingDir.filePath(QStringLiteral("machine.png"));
    environment.insert(QStringLiteral("CORVANTA_SHOWN_SCREENSHOT"), machineShot);
    ASSERT_EQ(Run({}, true), 0) << errors.toStdString();
    const QImage machineOnly = QImage(machineShot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(machineOnly.isNull());

    // The machine alone has nothing of the path's colour; with the job, its path shows.
    EXPECT_LT(PathPixels(machineOnly), 50);
    EXPECT_GT(PathPixels(withPath), 1500);
    EXPECT_GT(DrawnShare(withPath, kBackground), 0.05);
}
