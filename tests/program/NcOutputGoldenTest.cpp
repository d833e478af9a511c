// Whole jobs on the shipped sample machines (and on a twin-gantry machine of the test data), from
// ISO programs to the NC file, compared byte for byte with the files under tests/data/ncoutput
// (each folder's README says what the job shows and how its file was checked). The real converter,
// time-optimal resampling, machine-state planning, post-processor templates and code rules run;
// only the file names and folders are the test's.
//
// CORVANTA_UPDATE_GOLDEN=1 writes the files the program makes in place of the expected ones
// (for a change that is meant to alter them; check the difference by hand before committing).
#include "JobTreeTestSupport.h"
#include "NcFileJudge.h"

#include "AxisBase.h"
#include "ExtractAxisValues.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "ProgramTime.h"
#include "SpindleNode.h"
#include "TempProgramFolder.h"
#include "Transform.h"
#include "UserPostProcessor.h"
#include "readConfig.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

QString CaseFolder(const QString& name)
{
    return QStringLiteral(CORVANTA_TEST_SOURCE_DIR "/tests/data/ncoutput/") + name;
}

QString ReadText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

class NcOutputGolden : public JobTreeTest
{
protected:
    void BuildOn(const QString& machine)
    {
        hub = BuildSample(machine);
        tree = std::make_unique<TreeWidgetManager>();
        QDir().mkpath(ProgramFolder::DocumentsPath());
    }

    ToolData* Tool(int index, int spindle, int number, float rpm, const QString& installation,
                   float length)
    {
        ToolData* tool = Install(index, number, installation, length);
        tool->SpindleNo = spindle;
        tool->SpName = QStringLiteral("T%1").arg(spindle);
        tool->Rpm = rpm;
        return tool;
    }

    // An ISO item of the case folder's program file, with the tool, appended to the top item.
    VESK::CodeManagerItem* AddIso(UserTopItem* top, const QString& folder, const QString& file,
                                  ToolData* tool)
    {
        IsoCodeStringStruct piece;
        piece.FileName = QFileInfo(file).baseName();
        piece.FilePath = CaseFolder(folder) + "/" + file;
        piece.IsoCode = ReadText(piece.FilePath);
        EXPECT_FALSE(piece.IsoCode.isEmpty()) << file.toStdString();
        piece.ToolText = tool->GetDescription();
        top->InsertIsoItems({piece});
        auto* item = static_cast<VESK::CodeManagerItem*>(top->child(top->childCount() - 1));
        EXPECT_FALSE(item->IsoCode.isEmpty()) << file.toStdString();
        return item;
    }

    // The NC file of the job for the project name and template, as written.
    QByteArray Generate(const QString& project, const QString& templateName,
                        const QString& fileName)
    {
        VESK::UserPostProcessor::getInstance()->SetCurrentTemplate(templateName);
        const QString path = QDir(ProgramFolder::DocumentsPath()).filePath(fileName);
        QFile::remove(path);
        QLineEdit time;
        const QString code = tree->GenerateIsoCode("/jobs/" + project, &time);
        EXPECT_FALSE(code.isEmpty());
        for (const RecordingPrompts::Asked& asked : prompts->Requests())
            if (asked.messageKind != Prompts::MessageKind::Information)
                ADD_FAILURE() << "asked: " << asked.text.toStdString();
        QFile written(path);
        if (!written.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no file " << path.toStdString();
            return QByteArray();
        }
        machiningTime = time.text();
        const QByteArray bytes = written.readAll();
        verdict =
            NcFileJudge(*ConfigReader::getInstance(), vertical).Judge(QString::fromUtf8(bytes));
        for (const QString& finding : verdict.findings)
            ADD_FAILURE() << fileName.toStdString() << ": " << finding.toStdString();
        // The time shown is the file's own, summed line by line by the judge.
        EXPECT_NEAR(machiningTime.toDouble(), verdict.seconds, 0.0015) << fileName.toStdString();
        // And it is the job's: the template's top items played hold the same periods. (Chains
        // side by side merge their lines one by one, and the file's dwells are summed into one
        // line each: there the lines merge otherwise than in the played program.)
        if (JobPostProcessor::Instance().Configulation().multiChain == 0) {
            QVector<UserTopItem*> tops;
            for (const QString& name : JobPostProcessor::Instance().GetCoordinateNames())
                if (UserTopItem* top = Top(name))
                    tops.append(top);
            const QString played = JobPostProcessor::Instance().GenerateIsoCode(tops, true);
            EXPECT_NEAR(verdict.seconds, ProgramTime(*ConfigReader::getInstance()).Seconds(played),
                        1e-6)
                << fileName.toStdString();
        }
        return bytes;
    }

    // Compares with the case's expected file, or writes it when asked to.
    void Expect(const QString& folder, const QString& fileName, const QByteArray& bytes)
    {
        const QString expectedPath = CaseFolder(folder) + "/" + fileName;
        if (qEnvironmentVariableIsSet("CORVANTA_UPDATE_GOLDEN")) {
            QFile out(expectedPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
            return;
        }
        QFile expected(expectedPath);
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << expectedPath.toStdString();
        const QByteArray wanted = expected.readAll();
        if (bytes == wanted)
            return;
        const QList<QByteArray> got = bytes.split('\n');
        const QList<QByteArray> want = wanted.split('\n');
        int line = 0;
        while (line < got.size() && line < want.size() && got[line] == want[line])
            ++line;
        ADD_FAILURE() << fileName.toStdString() << " differs first on line " << line + 1
                      << ": got \"" << got.value(line).toStdString() << "\", expected \""
                      << want.value(line).toStdString() << "\" (" << got.size() << " lines, "
                      << want.size() << " expected)";
    }

    static void SetSetting(const QString& key, const QString& value)
    {
        ParaReader reader;
        ASSERT_TRUE(reader.Write(key, value));
    }

    QString machiningTime;
    // The judge's letters of the axes that lift a tool (none for chains side by side) and its
    // verdict on the last file written.
    QString vertical = QStringLiteral("Z");
    NcFileJudge::Verdict verdict;
};

// The shipped post-processor file with MultiChain set to the value given, as the one in use.
void UsePostProcessorWithMultiChain(const QString& multiChain, const QString& folder)
{
    QString text =
        ReadText(TempProgramFolder::RepoProgramFolder() + "/UserPostProcessor/PostProcessor.xml");
    text.replace("MultiChain=\"0\"", "MultiChain=\"" + multiChain + "\"");
    const QString path = folder + "/PostProcessor.xml";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();
    ParaReader reader;
    ASSERT_TRUE(reader.Write("StatusPreProcessing/PostProcessor", path));
    JobPostProcessor::Install(nullptr); // the post-processor reads its file anew
}

TEST_F(NcOutputGolden, GantryTwoToolsOnOneSpindle)
{
    BuildOn("GantryAC5.xml");
    ToolData* rougher = Tool(1, 1, 3, 12000, "A", 120);
    ToolData* finisher = Tool(2, 1, 7, 18000, "A", 95);
    AddIso(Top("G54"), "gantry_tool_change", "rough.iso", rougher);
    AddIso(Top("G54"), "gantry_tool_change", "finish.iso", finisher);
    Expect("gantry_tool_change", "Ogantry.nc", Generate("gantry.vesk", "HeaderM30", "Ogantry.nc"));
    EXPECT_EQ(machiningTime, "65.488"); // its motion lines at 2 ms each and two dwells of 22 s
}

// The twin-spindle machine's G55 (chains X->Y->W and X->Y->Z->C->A): the AC head faces a strip,
// the drilling unit drills two holes, the head faces again with another tool.
class TwinSpindleJob : public NcOutputGolden
{
protected:
    void MakeJob()
    {
        BuildOn("TwinSpindle.xml");
        vertical = QStringLiteral("ZW"); // the drilling unit lifts its drill by W
        ToolData* face = Tool(1, 1, 4, 16000, "C->A", 110);
        ToolData* drill = Tool(2, 2, 1, 6000, "Y->W", 80);
        ToolData* finish = Tool(3, 1, 6, 20000, "C->A", 90);
        UserTopItem* g55 = Top("G55");
        AddIso(g55, "twin_spindle_chains", "face.iso", face);
        AddIso(g55, "twin_spindle_chains", "drill.iso", drill);
        AddIso(g55, "twin_spindle_chains", "face.iso", finish);
    }
};

TEST_F(TwinSpindleJob, ChainsOneAfterTheOther)
{
    MakeJob();
    Expect("twin_spindle_chains", "Otwin.nc", Generate("twin.vesk", "HeaderM30", "Otwin.nc"));
    EXPECT_EQ(machiningTime, "85.117");
}

TEST_F(TwinSpindleJob, ChainsSideBySideMoveTheSharedAxesToTwoPlacesAndAreRefused)
{
    QTemporaryDir folder;
    UsePostProcessorWithMultiChain("1", folder.path());
    MakeJob();
    VESK::UserPostProcessor::getInstance()->SetCurrentTemplate("HeaderM30");
    const QString path = QDir(ProgramFolder::DocumentsPath()).filePath("Otwin.nc");
    QFile::remove(path);
    QLineEdit time;
    EXPECT_EQ(tree->GenerateIsoCode("/jobs/twin.vesk", &time), "");
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(prompts->Requests().size(), 1u);
    Expect("twin_spindle_chains", "multichain1_refused.txt",
           (prompts->Requests().front().text + "\n").toUtf8());
}

// The drilling unit's depth axis W is its chain's auxiliary axis; the program moves it, so its
// travel (-300 to 0) is held like any other axis's: a hole drilled past it stops the NC output.
TEST_F(TwinSpindleJob, TheDepthAxisOfTheDrillingUnitIsHeldToItsTravel)
{
    BuildOn("TwinSpindle.xml");
    ToolData* drill = Tool(2, 2, 1, 6000, "Y->W", 80);
    UserTopItem* g55 = Top("G55");
    AddIso(g55, "twin_spindle_chains", "drill.iso", drill);
    IsoCodeStringStruct deep;
    deep.FileName = QStringLiteral("deep");
    deep.IsoCode = QStringLiteral("%\n(DRILL 1 HOLE TOO DEEP)\nG90 G17\nG0 X60 Y200 W-20\n"
                                  "G1 W-320 F800\nG0 W-20\nM30\n");
    deep.ToolText = drill->GetDescription();
    g55->InsertIsoItems({deep});
    auto* within = static_cast<VESK::CodeManagerItem*>(g55->child(0));
    auto* beyond = static_cast<VESK::CodeManagerItem*>(g55->child(1));
    ASSERT_FALSE(beyond->IsoCode.isEmpty());
    EXPECT_TRUE(beyond->IsoCode.contains("W-320.000"));
    EXPECT_FALSE(within->IsOverLimited());
    EXPECT_TRUE(beyond->IsOverLimited());
    EXPECT_EQ(tree->GetOverLimitedItems(g55), QVector<int>{1});
    // The refusal names the depth axis and how deep the hole goes.
    EXPECT_EQ(beyond->PassedTravelLimitTexts(),
              QStringList{beyond->ShownLabel() + ": W reaches -320, below its lower limit -300"});
}

// The shipped twin-spindle machine with its clamp plate on the table: the head faces a strip, then
// the drilling unit drills two holes. The head's items hold the unit's depth axis W where its
// record starts it, at the bottom of its travel; the unit went on from there to its holes, its
// drill 70 mm above the table, through both clamps of the plate. The file, played line by line in
// the machine scene with the collision check and the drill's shape in its spindle, touches
// nothing (the face mill has no shape here: G55's zero is the table's top, which it faces 1 mm
// into).
TEST_F(TwinSpindleJob, TheDrillingUnitCrossesTheTableAboveTheClampPlate)
{
    folder.CopyFromRepo(QStringLiteral("automaticFixtures"));
    BuildOn("TwinSpindle.xml");
    vertical = QStringLiteral("ZW");
    ToolData* face = Tool(1, 1, 4, 16000, "C->A", 110);
    ToolData* drill = Tool(2, 2, 1, 6000, "Y->W", 80);
    drill->Diameter = 8;
    drill->ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(4, 0, 0), SbVec3f(4, 0, -80),
                            SbVec3f(0, 0, -80)};
    UserTopItem* g55 = Top("G55");
    AddIso(g55, "twin_spindle_chains", "face.iso", face);
    AddIso(g55, "twin_spindle_chains", "drill.iso", drill);
    const QByteArray bytes = Generate("twin.vesk", "HeaderM30", "Otwin.nc");
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_FALSE(hub->FindAxis("Table")->CollectFixtures().isEmpty()); // the clamp plate
    hub->FindSpindle(2)->recvNewTool(*drill);
    QStringList touched;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (!line.startsWith(QLatin1Char('G')) || line.startsWith(QLatin1String("G4")))
            continue;
        hub->reciveAdjustmentString(line);
        QStringList names;
        for (SoNode* node : hub->GetCollidedNodes())
            names << QString::fromLatin1(node->getName().getString());
        if (!names.isEmpty())
            touched << QStringLiteral("line %1: %2").arg(i + 1).arg(names.join(QLatin1Char(',')));
    }
    EXPECT_TRUE(touched.isEmpty()) << touched.mid(0, 5).join('\n').toStdString();
}

// A twin-gantry router of our own (tests/data/ncoutput/twin_gantry_side_by_side): two gantries
// over one table, chains X->Y->Z and U->V->W sharing no axis, so MultiChain 1 runs them side by
// side. Gantry 1 faces a boss and chamfers an edge with another tool, gantry 2 drills two holes,
// in this tree order; gantry 1's two items form one group.
class TwinGantryJob : public NcOutputGolden
{
protected:
    void MakeJob()
    {
        const QString source = CaseFolder(QStringLiteral("twin_gantry_side_by_side"));
        for (const char* file : {"machine.xml", "table.stl", "carriage.stl", "head.stl"}) {
            QFile model(source + "/" + file);
            ASSERT_TRUE(model.open(QIODevice::ReadOnly)) << file;
            folder.Write(QStringLiteral("twingantry/") + file, model.readAll());
        }
        ConfigReader::getInstance()->SetConfig(folder.FilePath("twingantry/machine.xml"));
        ASSERT_TRUE(ConfigReader::getInstance()->IsValid());
        hub = MotionNodeManager::getInstance();
        tree = std::make_unique<TreeWidgetManager>();
        QDir().mkpath(ProgramFolder::DocumentsPath());
        ToolData* endMill = Tool(1, 1, 2, 12000, "Y->Z", 60);
        ToolData* drill = Tool(2, 2, 1, 4000, "V->W", 70);
        ToolData* chamfer = Tool(3, 1, 5, 15000, "Y->Z", 50);
        UserTopItem* g54 = Top("G54");
        ASSERT_NE(g54, nullptr);
        AddIso(g54, "twin_gantry_side_by_side", "boss.iso", endMill);
        AddIso(g54, "twin_gantry_side_by_side", "holes.iso", drill);
        AddIso(g54, "twin_gantry_side_by_side", "chamfer.iso", chamfer);
    }
};

TEST_F(TwinGantryJob, ChainsWithoutASharedAxisRunSideBySide)
{
    QTemporaryDir settings;
    UsePostProcessorWithMultiChain("1", settings.path());
    ASSERT_NO_FATAL_FAILURE(MakeJob());
    vertical.clear(); // two chains side by side: each has its own way up and down
    const QByteArray bytes = Generate("gantries.vesk", "HeaderM30", "Ogantries.nc");
    Expect("twin_gantry_side_by_side", "Ogantries.nc", bytes);
    EXPECT_EQ(machiningTime, "54.864");
    // Every command once, although each chain's program gives it ten times (M5 ends both of
    // gantry 1's items).
    const QList<QByteArray> lines = bytes.split('\n');
    for (const char* command :
         {"M6 T2", "M13 S4000", "M3 S12000", "M16", "M15", "M6 T5", "M3 S15000"})
        EXPECT_EQ(lines.count(command), 1) << command;
    EXPECT_EQ(lines.count("M5"), 2);
}

// Pre-launch on the twin-spindle machine whose two drilling spindles turn on their own (their
// coaxial link taken out): the second drilling spindle starts a tenth of a second before the first
// one's item ends; around each chain its pre-action and post-action.
TEST_F(NcOutputGolden, PreLaunchStartsTheNextSpindleEarly)
{
    SetSetting("StatusPreProcessing/IsPreLaunch", "true");
    SetSetting("StatusPreProcessing/PreLaunchTime", "0.1");
    QString machine = ReadText(folder.FilePath("machineSample/TwinSpindle.xml"));
    machine.replace("<coaxial>T3</coaxial>", "<coaxial></coaxial>");
    machine.replace("<coaxial>T2</coaxial>", "<coaxial></coaxial>");
    folder.Write("machineSample/TwinDrills.xml", machine.toUtf8());
    BuildOn("TwinDrills.xml");
    vertical = QStringLiteral("ZW");
    ToolData* face = Tool(1, 1, 4, 16000, "C->A", 110);
    ToolData* first = Tool(2, 2, 1, 6000, "Y->W", 80);
    ToolData* second = Tool(3, 3, 1, 4500, "Y->W", 80);
    UserTopItem* g55 = Top("G55");
    AddIso(g55, "pre_launch", "face.iso", face);
    AddIso(g55, "pre_launch", "drill.iso", first);
    AddIso(g55, "pre_launch", "drill2.iso", second);
    Expect("pre_launch", "Opre.nc", Generate("pre.vesk", "HeaderM30", "Opre.nc"));
    EXPECT_EQ(machiningTime, "52.648");
}

// A job as a CAM system writes it for the sample gantry (tests/data/ncoutput/cam_job): two
// operations with two tools in G54 (a face mill, then a left-hand end mill turning
// counter-clockwise) and a chamfer in G55 with a third tool, through the shipped template
// "HeaderM30" and the shipped planner (no pre-launch).
TEST_F(NcOutputGolden, CamJobOfSeveralToolsAndCoordinateSystems)
{
    BuildOn("GantryAC5.xml");
    ToolData* face = Tool(1, 1, 1, 6000, "A", 60);
    ToolData* pocket = Tool(2, 1, 2, -9000, "A", 75);
    ToolData* chamfer = Tool(3, 1, 5, 9000, "A", 70);
    AddIso(Top("G54"), "cam_job", "face.nc", face);
    AddIso(Top("G54"), "cam_job", "pocket.nc", pocket);
    AddIso(Top("G55"), "cam_job", "chamfer.nc", chamfer);
    const QByteArray bytes = Generate("cam.vesk", "HeaderM30", "Ocam.nc");
    Expect("cam_job", "Ocam.nc", bytes);
    EXPECT_EQ(verdict.toolChanges, 3);
    EXPECT_EQ(machiningTime, "59.402");
}

// One period of a program as the machine runs it, line by line: every line that names an axis is
// one interpolation period; after it the axes stand at their modal places, moving at the feed in
// force (0 on rapid moves).
struct Period
{
    QMap<QChar, double> at;
    double feed = 0;
};

std::vector<Period> Periods(const QString& program, const QString& axes)
{
    static const QRegularExpression word(QStringLiteral("(?<![A-Za-z])([A-Z])(-?\\d+(\\.\\d+)?)"));
    std::vector<Period> periods;
    Period now;
    double feed = 0;
    bool rapid = false;
    for (const QString& line : program.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1Char('M')))
            continue;
        bool moves = false;
        QSet<QChar> named;
        for (auto it = word.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QChar letter = match.captured(1).at(0);
            const QString number = match.captured(2);
            if (letter == QLatin1Char('G') && (number == "0" || number == "00"))
                rapid = true;
            else if (letter == QLatin1Char('G') && (number == "1" || number == "01"))
                rapid = false;
            else if (letter == QLatin1Char('F'))
                feed = number.toDouble();
            else if (axes.contains(letter) && !named.contains(letter)) {
                named.insert(letter);
                now.at.insert(letter, number.toDouble());
                moves = true;
            }
        }
        if (!moves)
            continue;
        now.feed = rapid ? 0.0 : feed;
        periods.push_back(now);
    }
    return periods;
}

double Distance(const Period& from, const Period& to)
{
    double sum = 0;
    for (const QChar axis : {QChar('X'), QChar('Y'), QChar('Z')}) {
        const double step = to.at.value(axis) - from.at.value(axis);
        sum += step * step;
    }
    return std::sqrt(sum);
}

// Feeds of a few millimetres a minute move the tool less than the file's last decimal in a period,
// so that many periods in a row repeat one place. Each is still a line of the file the machine
// runs in its period: the file holds the job's periods one for one, its time is the job's, and at
// each slow feed the tool moves, line by line, at that feed.
TEST_F(NcOutputGolden, SlowFeedsKeepEveryPeriodInTheFile)
{
    BuildOn("GantryAC5.xml");
    ToolData* tool = Tool(1, 1, 3, 12000, "A", 100);
    IsoCodeStringStruct slow;
    slow.FileName = QStringLiteral("slow");
    slow.IsoCode = QStringLiteral("(ENGRAVE A MARK, SLOW FEEDS ON SHORT MOVES)\n"
                                  "%\n"
                                  "O0042\n"
                                  "G90 G17 G21\n"
                                  "G0 X400 Y300 Z30\n"
                                  "G1 Z-0.2 F800\n"
                                  "G1 X401 F5 (FIRST MILLIMETRE)\n"
                                  "g1 y301.5 f12\n"
                                  "G1 X403 F25\n"
                                  "G3 X404 Y302.5 R1 F12\n"
                                  "G1 Z30 F800\n"
                                  "M30\n"
                                  "%\n");
    slow.ToolText = tool->GetDescription();
    Top("G54")->InsertIsoItems({slow});
    auto* item = static_cast<VESK::CodeManagerItem*>(Top("G54")->child(0));
    ASSERT_FALSE(item->IsoCode.isEmpty());

    // Generate also holds the file's time to the job's.
    const QString file = QString::fromUtf8(Generate("slow.vesk", "HeaderM30", "Oslow.nc"));
    ASSERT_FALSE(file.isEmpty());
    const QString job = JobPostProcessor::Instance().GenerateIsoCode({Top("G54")}, true);
    const QString axes = QStringLiteral("XYZCA");

    // Period for period the places of the job.
    const std::vector<Period> filePeriods = Periods(file, axes);
    const std::vector<Period> jobPeriods = Periods(job, axes);
    EXPECT_EQ(filePeriods.size(), jobPeriods.size());
    for (std::size_t i = 0; i < filePeriods.size() && i < jobPeriods.size(); ++i)
        ASSERT_EQ(filePeriods[i].at, jobPeriods[i].at) << "period " << i;
    const ProgramTime time(*ConfigReader::getInstance());
    EXPECT_NEAR(verdict.seconds, time.Seconds(job), 1e-6);
    EXPECT_NEAR(machiningTime.toDouble(), time.Seconds(job), 0.0015);

    // At each slow feed, the item's periods and the feed the file makes the machine run.
    const double period =
        ConfigReader::getInstance()->GetInterpolationParameters()->interpolationTime / 1000.0;
    const std::vector<Period> itemPeriods = Periods(item->IsoCode, axes);
    for (const double feed : {5.0, 12.0, 25.0}) {
        SCOPED_TRACE(feed);
        int itemCount = 0;
        for (const Period& p : itemPeriods)
            itemCount += p.feed == feed ? 1 : 0;
        // The way is measured by chords of a quarter millimetre: the places of single periods,
        // rounded to the file's last decimal, step like stairs along a slanted or curved way.
        const std::size_t chord = std::size_t(std::ceil(0.25 / (feed / 60.0 * period)));
        int count = 0;
        double distance = 0;
        for (std::size_t i = 1; i < filePeriods.size(); ++i) {
            if (filePeriods[i].feed != feed)
                continue;
            std::size_t end = i;
            while (end + 1 < filePeriods.size() && filePeriods[end + 1].feed == feed)
                ++end;
            count += int(end - i + 1);
            for (std::size_t from = i - 1; from < end; from += chord)
                distance += Distance(filePeriods[from], filePeriods[std::min(from + chord, end)]);
            i = end;
        }
        EXPECT_EQ(count, itemCount);
        ASSERT_GT(count, 0);
        EXPECT_NEAR(distance / (count * period) * 60.0, feed, 0.02 * feed);
    }
}

// The distance of a point from the segment a-b (the first n columns).
double SegmentDistance(const double* p, const double* a, const double* b, int n)
{
    double length2 = 0, along = 0;
    for (int i = 0; i < n; ++i) {
        length2 += (b[i] - a[i]) * (b[i] - a[i]);
        along += (p[i] - a[i]) * (b[i] - a[i]);
    }
    const double t = length2 > 0 ? std::clamp(along / length2, 0.0, 1.0) : 0.0;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const double d = a[i] + t * (b[i] - a[i]) - p[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

// The resampling rounds the corners of a path by at most "ToleranceBlend" of data.ini: the tool
// tip of every line of an item's code (the machine's axes turned back into the tip by the tool's
// length and the head's pivot) lies that close to the programmed path, beside the 0.01 mm within
// which the conversion follows the tip through a move that turns the rotary axes and the rounding
// of the code's third decimal. Sharp corners, a near reversal, short zigzags at 8 m/min and
// corners where the head tilts.
TEST_F(NcOutputGolden, CornersAreRoundedWithinTheBlendTolerance)
{
    BuildOn("GantryAC5.xml");
    ToolData* tool = Tool(1, 1, 3, 12000, "A", 120);
    const char* const programs[] = {
        "G0 X100 Y100 Z30\nG1 Z-1 F800\nG1 X200 F3000\nG1 Y200\nG1 X100\nG1 Y100\n"
        "G1 X150 Y110\nG1 X200 Y100\nG1 X120 Y140\nG0 Z30\n",
        "G0 X100 Y100 Z30\nG1 Z-1 F8000\nG1 X200\nG1 Y200\nG1 X100\nG1 Y100\nG1 X101 Y100.5\n"
        "G1 X102 Y100\nG0 Z30\n",
        "G0 X100 Y100 Z30 A0 C0\nG1 Z-1 F3000\nG1 X150 A10\nG1 Y150 A-10\nG1 X100 A0 C30\n"
        "G1 Y100 C0\nG0 Z30\n",
        "G0 X100 Y100 Z30 A0 C0\nG1 Z-1 F8000\nG1 X150 A20\nG1 Y150 A0\nG1 X100 A-20\nG1 Y100 A0\n"
        "G0 Z30\n",
        "G0 X100 Y100 Z30 A0 C0\nG1 Z-1 F8000\nG1 X150 A5\nG1 X200 A0\nG1 X250 A5\nG1 X300 A0\n"
        "G0 Z30\n"};
    int row = 0;
    for (const double tolerance : {0.5, 0.1}) {
        SetSetting("StatusPreProcessing/ToleranceBlend", QString::number(tolerance));
        for (const char* program : programs) {
            SCOPED_TRACE(QStringLiteral("%1 mm: %2").arg(tolerance).arg(program).toStdString());
            IsoCodeStringStruct piece;
            piece.FileName = QStringLiteral("corners");
            piece.IsoCode = QString::fromLatin1(program);
            piece.ToolText = tool->GetDescription();
            Top("G54")->InsertIsoItems({piece});
            auto* item = static_cast<VESK::CodeManagerItem*>(Top("G54")->child(row++));
            // The programmed path, in the program's own coordinates, and the item's code.
            const WaypointList path =
                ExtractAxisValuesFromIsoCode(item->Chain, item->WorkCode, nullptr);
            const WaypointList code =
                ExtractAxisValuesFromIsoCode(item->Chain, item->IsoCode, nullptr);
            ASSERT_GT(path.size(), 2u);
            ASSERT_GT(code.size(), 100u);
            const std::shared_ptr<TransformationOperator> head = TransformationOperator::Create(
                *ConfigReader::getInstance(), tool, 0, SbVec3f(0, 0, 0), item->Chain, "G54",
                TransformationOperator::Forward);
            const auto tipOf = [&](const WaypointRow& axes) {
                double values[6] = {axes[0], axes[1], axes[2], axes[3], axes[4], 0};
                return head->TipOfMachineRow(values);
            };
            // The code starts at the path's first point: that gives the program's zero.
            const SbVec3f zero = tipOf(code.front()) - SbVec3f(path[0][0], path[0][1], path[0][2]);
            double farthest = 0;
            for (const WaypointRow& axes : code) {
                const SbVec3f tip = tipOf(axes) - zero;
                const double point[3] = {tip[0], tip[1], tip[2]};
                double nearest = std::numeric_limits<double>::max();
                for (std::size_t i = 0; i + 1 < path.size(); ++i)
                    nearest = std::min(
                        nearest, SegmentDistance(point, path[i].data(), path[i + 1].data(), 3));
                farthest = std::max(farthest, nearest);
            }
            EXPECT_LE(farthest, tolerance + 0.011);
            // The tolerance is used: the sharp corners are rounded, not stopped at.
            EXPECT_GT(farthest, tolerance / 4);
        }
    }
}

} // namespace
