// The real program on a real display (Xvfb with Mesa), started with the sample machine: the
// viewer shows the whole machine at start and the picture changes when an axis moves. The first
// frame is kept as a build artefact (build/artifacts/corvanta_sample_machine.png). An older
// description converted and saved by the configuration editor starts the program and is drawn
// (build/artifacts/corvanta_converted_machine.png).
#include "FiveAxisProgram.h"
#include "ProgramRunSupport.h"
#include "SampleJobItems.h"
#include "TestMeshes.h"
#include "ViewerImages.h"
#include "machineConfig.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

using namespace ViewerImages;

namespace {

const QRgb kBackground = qRgb(51, 102, 153);

class ProgramOnScreen : public ProgramRun
{
protected:
    ProgramOnScreen()
    {
        UseTheDisplay();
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

QImage rgb(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The machine as it comes: the vice on the table; a work piece put down between its jaws is
// pushed against the stop and clamped by the automatic placement; a line that drives the head
// into the vice shows the contact with both bodies red. The two frames are kept as
// build/artifacts/corvanta_fixture_vice.png and corvanta_fixture_collision.png.
TEST_F(ProgramOnScreen, WorkPieceIsClampedInTheViceAndTheHeadDrivenIntoItTurnsRed)
{
    const QString piece = workingDir.filePath(QStringLiteral("block.stl"));
    ASSERT_TRUE(TestMeshes::WriteFile(
        piece, TestMeshes::BinaryStl(TestMeshes::Box({0, 0, 0}, {150, 80, 70}))));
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

TEST_F(ProgramOnScreen, OpeningAGarbageProjectLeavesTheShownJobOnScreen)
{
    // The shown job: a project whose gantry stands far from home.
    QFile project(workingDir.filePath(QStringLiteral("door.vesk")));
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.write(R"({"version": "3.3.0.5",
                      "StandardTurnavel_4S": {"partName": "Door"},
                      "machineNode": {
                          "X": {"transform": "1 0 0 0 0 1 0 0 0 0 1 0 2600 0 0 1"},
                          "X->Y": {"transform": "1 0 0 0 0 1 0 0 0 0 1 0 0 1700 0 1"}}})");
    project.close();
    // Garbage where a project is expected.
    const QString garbage = workingDir.filePath(QStringLiteral("garbage.vesk"));
    QFile bad(garbage);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(4000, '\xa7'));
    bad.close();

    const QString before = workingDir.filePath(QStringLiteral("before.png"));
    const QString after = workingDir.filePath(QStringLiteral("after.png"));
    const QString withBox = QStringLiteral(CORVANTA_ARTIFACT_DIR "/corvanta_garbage_project.png");
    QFile::remove(withBox);
    environment.insert(QStringLiteral("CORVANTA_SHOWN_SCREENSHOT"), before);
    environment.insert(QStringLiteral("CORVANTA_OPEN_AFTER_SHOWN"), garbage);
    environment.insert(QStringLiteral("CORVANTA_OPENED_SCREENSHOT"), after);
    environment.insert(QStringLiteral("CORVANTA_DIALOG_SCREENSHOT"), withBox);
    ASSERT_EQ(Run({QStringLiteral("door.vesk")}, true), 0) << errors.toStdString();

    // The warning was shown over the window, and the window still shows the door job.
    EXPECT_TRUE(output.contains(
        QStringLiteral("corvanta-shown title=door.vesk - Corvanta 3.3.0.5 dialog=")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("not a valid project file"))) << output.toStdString();
    EXPECT_FALSE(QImage(withBox).isNull()) << withBox.toStdString();
    const QImage shown = rgb(before);
    const QImage kept = rgb(after);
    ASSERT_FALSE(shown.isNull());
    ASSERT_EQ(shown.size(), kept.size());
    EXPECT_LT(ChangedShare(shown, kept), 0.001);

    // A reset job would have been seen: the machine at home looks clearly different.
    environment.remove(QStringLiteral("CORVANTA_OPEN_AFTER_SHOWN"));
    const QString home = workingDir.filePath(QStringLiteral("home.png"));
    environment.insert(QStringLiteral("CORVANTA_SHOWN_SCREENSHOT"), home);
    ASSERT_EQ(Run({}, true), 0) << errors.toStdString();
    EXPECT_GT(ChangedShare(shown, rgb(home)), 0.01);
}

TEST_F(ProgramOnScreen, StartUpScreenshotIsWrittenAndTheProgramGoesOn)
{
    const QString shot = workingDir.filePath(QStringLiteral("startup.png"));
    environment.insert(QStringLiteral("CORVANTA_STARTUP_SCREENSHOT"), shot);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDir.path());
    process.start(folder.FilePath(QStringLiteral("corvanta")), QStringList());
    ASSERT_TRUE(process.waitForStarted(30000));
    QByteArray printed;
    while (!printed.contains("Screenshot of the window after start-up:") &&
           process.waitForReadyRead(120000))
        printed += process.readAllStandardOutput();
    EXPECT_TRUE(printed.contains(("Screenshot of the window after start-up: " + shot).toUtf8()))
        << printed.toStdString();
    // It keeps running after the picture.
    EXPECT_EQ(process.state(), QProcess::Running);
    process.kill();
    process.waitForFinished(30000);
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull());
    // The maximised window on the 1600x1000 screen, not a corner of it.
    EXPECT_GT(picture.width(), 800);
    EXPECT_GT(picture.height(), 500);
    EXPECT_GT(DrawnShare(picture.convertToFormat(QImage::Format_RGB32), kBackground), 0.05);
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

TEST_F(ProgramOnScreen, AConvertedOlderDescriptionStartsTheProgramAndIsShown)
{
    // Converted and saved by the editor where the program would: its working directory is the
    // program folder, into which the meshes go.
    QFile older(TempProgramFolder::RepoRoot() + QStringLiteral("/tests/data/olderLayout/m1.rev.xml"));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    const QString path = folder.Write(QStringLiteral("machineSample/m1.rev.xml"), older.readAll());
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(folder.Path());
    bool saved = false;
    {
        machineConfig editor(QStringLiteral("English"));
        editor.LoadConfig(path);
        saved = editor.SaveConfig();
    }
    QDir::setCurrent(previousDir);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(folder.Exists(QStringLiteral("m1/base.stl")));

    Set(QStringLiteral("Config/UsedConfig"), QStringLiteral("machineSample/m1.rev.xml"));
    const QString shot = QStringLiteral(CORVANTA_ARTIFACT_DIR "/corvanta_converted_machine.png");
    QFile::remove(shot);
    environment.insert(QStringLiteral("CORVANTA_SHOWN_SCREENSHOT"), shot);
    ASSERT_EQ(Run({}, true), 0) << errors.toStdString() << Log().toStdString();
    const QImage shown = rgb(shot);
    ASSERT_FALSE(shown.isNull()) << shot.toStdString();
    // The boxes of the converted machine fill a clear part of the view, all of them in view.
    EXPECT_GT(DrawnShare(shown, kBackground), 0.05);
    EXPECT_EQ(DrawnOnTheEdge(shown, kBackground), 0);
}

namespace {

// Pixels of one colour family: strong in the channels asked, weak in the other.
qint64 ColourPixels(const QImage& image, bool red, bool green, bool blue)
{
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const int channels[] = {qRed(c), qGreen(c), qBlue(c)};
            const bool wanted[] = {red, green, blue};
            bool match = true;
            for (int i = 0; i < 3; ++i)
                match &= wanted[i] ? channels[i] > 170 : channels[i] < 90;
            count += match ? 1 : 0;
        }
    return count;
}

// A job under G54 as the program writes it: a counterbored hole, a curve over to a hole milled on
// a helix, and a tenon of two ramp turns beside them, all standing on a work piece's top above the
// table (the holes and the tenon's lower prism would be hidden in the table otherwise).
QByteArray MadeItemsProject()
{
    using namespace SampleJobItems;
    const QJsonArray items{Drill("drillItem0", 2, 0, 16), Curve("megerItem1"),
                           Drill("drillItem2", 1, 250, 24), Tenon("rectangularSpiralItem3")};
    return QJsonDocument(Project(items)).toJson();
}

} // namespace

// The items the program makes on the sample machine: the hole symbols (green safety cylinders over
// red holes, the counterbore's yellow head), the cyan curve with its red through points, and the
// tenon's yellow and green prisms. Kept as build/artifacts/corvanta_made_items.png.
TEST_F(ProgramOnScreen, DrillCurveAndSpiralItemsShowTheirShapesOnTheMachine)
{
    const QString shot = QStringLiteral(CORVANTA_ARTIFACT_DIR "/corvanta_made_items.png");
    QFile::remove(shot);
    environment.insert(QStringLiteral("CORVANTA_SHOWN_SCREENSHOT"), shot);
    environment.insert(QStringLiteral("CORVANTA_VIEW_NODE"), QStringLiteral("G54"));
    environment.insert(QStringLiteral("CORVANTA_SHOW_WAYPOINTS"), QStringLiteral("megerItem1"));
    const QString project = folder.Write(QStringLiteral("jobs/made.vesk"), MadeItemsProject());
    ASSERT_EQ(Run({project}, true), 0) << errors.toStdString();
    const QImage picture = QImage(shot).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(picture.isNull()) << shot.toStdString();

    const double pixels = double(picture.width()) * picture.height();
    EXPECT_GT(ColourPixels(picture, false, true, true), 300) << "the curve";
    EXPECT_GT(ColourPixels(picture, true, true, false) / pixels, 0.01) << "yellow prism and head";
    EXPECT_GT(ColourPixels(picture, false, true, false) / pixels, 0.01) << "green cylinders";
    EXPECT_GT(ColourPixels(picture, true, false, false), 500) << "red holes and points";
}
