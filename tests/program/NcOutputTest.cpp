// The job's NC output and playing through the user post-processor of the shipped configuration:
// the file in the documents folder, the refusals (no chosen template, chains that cannot run side
// by side) and the whole job in the code-line player.
#include "JobTreeTestSupport.h"
#include "NcFileJudge.h"

#include "BoundedFile.h"
#include "CraftedPictures.h"
#include "KilledWriter.h"
#include "LanguageReader.h"
#include "ParaReader.h"
#include "PostProcessorConfigulation.h"
#include "ProgramFolder.h"
#include "UserPostProcessor.h"
#include "myTimer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

class NcOutput : public JobTreeTest
{
protected:
    void SetUp() override
    {
        JobTreeTest::SetUp();
        BuildTree(FiveAxisMachine("1"));
        QDir().mkpath(ProgramFolder::DocumentsPath());
        QFile::remove(OutputFile("part.A.nc"));
        tool = Install(1, 3);
        for (int i = 0; i < 2; ++i) {
            FakeItem* item = AddFake(Top());
            item->SetTool(tool, false);
            item->doIt();
        }
    }

    static QString OutputFile(const QString& name)
    {
        return QDir(ProgramFolder::DocumentsPath()).filePath(name);
    }

    static QString Project() { return QStringLiteral("/jobs/part.A.vesk"); }

    // Replaces the post-processor's configuration by one with this regulation and a template "T"
    // of G54 alone, chosen.
    static void UseRegulation(const QString& regulation)
    {
        VESK::UserPostProcessor::SetInstance(
            std::make_unique<VESK::UserPostProcessor>(VESK::PostProcessorConfigulation::FromXml(
                ("<PostProcessor><Configulation Name=\"T\" Suffix=\".nc\"><Coordinate>G54"
                 "</Coordinate></Configulation>" +
                 regulation + "</PostProcessor>")
                    .toUtf8())));
        VESK::UserPostProcessor::getInstance()->SetCurrentTemplate("T");
    }

    // An item on the second chain, which moves X and Y as the first chain does.
    void AddOnSecondChain()
    {
        FakeItem* item = AddFake(Top());
        item->SetTool(tool, false);
        item->Chain = "X->Y->W";
        item->doIt();
    }

    ToolData* tool = nullptr;
};

TEST_F(NcOutput, WithoutAChosenTemplateNothingIsWritten)
{
    QLineEdit time;
    EXPECT_EQ(tree->GenerateIsoCode(Project(), &time), "");
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().messageKind, Prompts::MessageKind::Warning);
    EXPECT_EQ(prompts->Requests().front().text,
              VESK::Tr("UserPostProcessor", "NotDefinedErrorMsg"));
    EXPECT_TRUE(prompts->Requests().front().text.startsWith("Not defined user post processor."));
    EXPECT_FALSE(QFile::exists(OutputFile("part.A.nc")));
    EXPECT_TRUE(time.text().isEmpty());
}

TEST_F(NcOutput, TheJobsProgramGoesIntoTheDocumentsFolderUnderTheProjectsName)
{
    VESK::UserPostProcessor::getInstance()->SetCurrentTemplate("Plain"); // no prefix, ".nc"
    QLineEdit time;
    const QString code = tree->GenerateIsoCode(Project(), &time);
    ASSERT_FALSE(code.isEmpty());
    QFile written(OutputFile("part.A.nc"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_EQ(bytes, code.toUtf8());
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_TRUE(bytes.endsWith('\n'));
    // The program of the template's top item in file mode: the spindle started once, the items'
    // code, the spindle stopped once (repeated commands collapse in the file).
    EXPECT_EQ(code, VESK::UserPostProcessor::getInstance()->GenerateIsoCode({Top()}, false));
    const QStringList lines = code.split('\n');
    EXPECT_EQ(lines.count("M3 S10000"), 1);
    EXPECT_EQ(lines.count("M5"), 1);
    EXPECT_LT(lines.indexOf("M3 S10000"), lines.indexOf("M5"));
    // The time of the file's own lines, summed apart from the program.
    EXPECT_NEAR(time.text().toDouble(),
                NcFileJudge(*ConfigReader::getInstance()).Judge(code).seconds, 0.0015);
    EXPECT_GT(time.text().toDouble(), 2.0); // the dwell after the start alone takes 2 s
}

// The NC file takes the project's whole name before ".vesk": two revisions of a project keep a
// file each. A name that would make a hidden file, or no name, gives a visible one.
TEST_F(NcOutput, EachProjectWritesAFileOfItsOwnName)
{
    VESK::UserPostProcessor::getInstance()->SetCurrentTemplate("Plain"); // no prefix, ".nc"
    const struct
    {
        const char* project;
        const char* file;
    } cases[] = {{"/jobs/bracket.rev1.vesk", "bracket.rev1.nc"},
                 {"/jobs/bracket.rev2.vesk", "bracket.rev2.nc"},
                 {"/jobs/Bracket.VESK", "Bracket.nc"},
                 {"/jobs/.hidden.vesk", "hidden.nc"},
                 {"/jobs/..vesk", "unnamed.nc"},
                 {"/jobs/.vesk", "unnamed.nc"},
                 {"/jobs/a..b.vesk", "a..b.nc"}};
    const QStringList hidden = {".nc", "..nc", ".hidden.nc"};
    for (const auto& c : cases)
        QFile::remove(OutputFile(c.file));
    for (const QString& name : hidden)
        QFile::remove(OutputFile(name));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.project);
        prompts->Clear();
        QLineEdit time;
        const QString code = tree->GenerateIsoCode(c.project, &time);
        ASSERT_FALSE(code.isEmpty());
        QFile written(OutputFile(c.file));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), code.toUtf8());
        ASSERT_EQ(prompts->Requests().size(), 1u); // the notice that names the file
        EXPECT_TRUE(prompts->Requests().front().text.contains(OutputFile(c.file)));
    }
    // The first revision's file is still there beside the second's.
    EXPECT_TRUE(QFile::exists(OutputFile("bracket.rev1.nc")));
    for (const QString& name : hidden)
        EXPECT_FALSE(QFile::exists(OutputFile(name))) << name.toStdString();
}

// Generate NC killed at any moment of writing leaves the NC file whole: the one before or the new
// one, never a cut program a machinist could load.
TEST_F(NcOutput, AGenerateKilledAtAnyMomentLeavesTheNcFileWhole)
{
    const QString target = KilledWriter::Target(OutputFile("killed/part.A.nc"));
    QDir().mkpath(QFileInfo(target).path());
    const QString documents = ProgramFolder::DocumentsPath();
    ProgramFolder::SetDocumentsPath(QFileInfo(target).path());
    JobPostProcessor::Install(nullptr); // the output folder is read anew
    VESK::UserPostProcessor::getInstance()->SetCurrentTemplate("Plain");
    KilledWriter::Run(
        target,
        [this](int version) {
            QString cut;
            for (int i = 0; i < 20000 + 10000 * version; ++i)
                cut += QStringLiteral("G1 X%1 Y0 Z0 C0 A0 F3000\n").arg(i % 500);
            for (int row = 0; row < Top()->childCount(); ++row) {
                auto* item = static_cast<FakeItem*>(Top()->child(row));
                item->SetCode("G1 X0 Y0 Z0 C0 A0 F20000\n", "G1 X5 Y5 Z0 C0 A0 F20000\n", cut, cut);
            }
            QLineEdit time;
            tree->GenerateIsoCode(Project(), &time);
        },
        8);
    ProgramFolder::SetDocumentsPath(documents);
    JobPostProcessor::Install(nullptr);
}

// An item over its travel is refused with every axis over it named, each with the furthest value
// the whole code asks of it and the limit it passes: not only the first value over a limit read.
// Its limit column's tool tip says the same.
TEST_F(NcOutput, TheRefusalNamesEveryAxisOverItsTravelWithItsFurthestValue)
{
    VESK::UserPostProcessor::getInstance()->SetCurrentTemplate("Plain");
    auto* item = static_cast<FakeItem*>(Top()->child(1));
    QString cut = QStringLiteral("G1 X0 Y0 Z-1000.006 C0 A0 F3000\n"
                                 "G1 X-500 Y0 Z-1062.59 C0 A0 F3000\n");
    for (int i = 0; i < 500; ++i)
        cut += QStringLiteral("G1 X-%1 Y20 Z-900 C0 A0 F3000\n").arg(1000 + i * 0.4, 0, 'f', 3);
    cut += QStringLiteral("G1 X-200 Y20 Z-900 C0 A150 F3000\nG1 X0 Y0 Z0 C0 A0 F3000\n");
    item->SetCode("G1 X0 Y0 Z0 C0 A0 F20000\n", "G1 X0 Y0 Z0 C0 A0 F20000\n", cut, cut);
    item->UpdateItemText();
    const QString label = item->ShownLabel();
    const QStringList expected = {label + ": X reaches -1199.6, below its lower limit -1000",
                                  label + ": Z reaches -1062.59, below its lower limit -1000",
                                  label + ": A reaches 150, above its upper limit 110"};

    QLineEdit time;
    EXPECT_EQ(tree->GenerateIsoCode(Project(), &time), "");
    EXPECT_FALSE(QFile::exists(OutputFile("part.A.nc")));
    ASSERT_EQ(prompts->Requests().size(), 1u);
    const QString text = prompts->Requests().front().text;
    EXPECT_TRUE(text.endsWith(expected.join('\n'))) << text.toStdString();
    EXPECT_EQ(text.count(label), 3) << text.toStdString();

    EXPECT_EQ(item->text(VESK::LimitColumn), VESK::Tr("CodeManagerItem", "OverLimited"));
    EXPECT_EQ(item->data(VESK::LimitColumn, Qt::ToolTipRole).toString(), expected.join('\n'));
    // A row within its limits has no such tip.
    auto* within = static_cast<FakeItem*>(Top()->child(0));
    EXPECT_FALSE(within->IsOverLimited());
    EXPECT_TRUE(within->data(VESK::LimitColumn, Qt::ToolTipRole).toString().isEmpty());
}

TEST_F(NcOutput, ChainsThatCannotRunSideBySideAreRefused)
{
    UseRegulation("<Regulation MultiChain=\"1\"/>");
    AddOnSecondChain();
    QLineEdit time;
    EXPECT_EQ(tree->GenerateIsoCode(Project(), &time), "");
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().text, JobPostProcessor::Instance().Refusal());
    EXPECT_TRUE(prompts->Requests().front().text.contains("X->Y->W"));
    EXPECT_FALSE(QFile::exists(OutputFile("part.A.nc")));

    // The same job one chain after the other is written.
    UseRegulation("<Regulation MultiChain=\"0\"/>");
    prompts->Clear();
    EXPECT_FALSE(tree->GenerateIsoCode(Project(), &time).isEmpty());
    EXPECT_TRUE(QFile::exists(OutputFile("part.A.nc")));
}

TEST_F(NcOutput, PlayingARefusedProgramWarnsAndLeavesThePlayerAlone)
{
    UseRegulation("<Regulation MultiChain=\"1\"/>");
    AddOnSecondChain();
    Top()->PlayAnimation();
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_TRUE(prompts->Requests().front().text.contains("X->Y->W"));
    const VESK::myTimer* player = VESK::myTimer::existingInstance();
    EXPECT_TRUE(!player || !player->isVisible());
}

TEST_F(NcOutput, ThePlayedJobIsEveryTopItemsProgramInTreeOrder)
{
    FakeItem* other = AddFake(Top("G55"));
    other->SetTool(tool, false);
    other->doIt();
    tree->GetRoot()->PlayAnimation();
    VESK::myTimer* player = VESK::myTimer::existingInstance();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isVisible());
    const QString program =
        JobPostProcessor::Instance().GenerateIsoCode({Top("G54"), Top("G55")}, true);
    EXPECT_EQ(player->Player().codeLines, program.split('\n', Qt::SkipEmptyParts));
    // Both top items start the spindle, ten times each.
    EXPECT_EQ(program.split('\n').count("M3 S10000"), 20);
}

// The post-processor file named in data.ini gives no template: one without "Configulation"
// elements, one that is not there, one that is no XML, a folder, one the program may not read.
// The tool bar, built once, warns once, naming the file and why (the warning named neither); no
// template is chosen, so Generate NC refuses with the same warning and writes nothing.
TEST_F(NcOutput, AToolBarWithoutTemplatesWarnsOnceNamingTheFileAndWhy)
{
    struct Case
    {
        const char* name;
        const char* content; // null: no file
        const char* reason;
        bool folder = false;
        bool unreadable = false;
    };
    const Case cases[] = {
        {"no templates",
         "<?xml version=\"1.0\"?>\n<PostProcessor>\n    <Regulation MultiChain=\"0\"/>\n"
         "    <PrePostActions/>\n</PostProcessor>\n",
         "it holds no output template (no \"Configulation\" element under its root)"},
        {"missing file", nullptr, "it does not exist"},
        {"not XML", "%\nO1000\nG90 G17\nM30\n%\n", "it is no XML document (line "},
        {"a folder", nullptr, "it is a folder", true},
        // Tests run as root, who may read every file: the failure is injected.
        {"unreadable", "<PostProcessor><Configulation Name=\"T\"/></PostProcessor>",
         "Permission denied", false, true},
    };
    QTemporaryDir files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A tool bar of an earlier case (or test) goes, so that the next one is built anew.
        delete JobPostProcessor::Instance().GetToolBar();
        const QString path = files.filePath(QString::number(&c - cases) + ".xml");
        if (c.content) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(path));
        }
        std::unique_ptr<BoundedFile::OpenFailureForTesting> failure;
        if (c.unreadable)
            failure = std::make_unique<BoundedFile::OpenFailureForTesting>(path, c.reason);
        ASSERT_TRUE(ParaReader().Write("StatusPreProcessing/PostProcessor", path));
        JobPostProcessor::Install(nullptr); // the file is read anew
        prompts->Clear();

        QToolBar* toolBar = JobPostProcessor::Instance().GetToolBar();
        ASSERT_NE(toolBar, nullptr);
        EXPECT_TRUE(toolBar->actions().isEmpty());
        ASSERT_EQ(prompts->Requests().size(), 1u);
        const RecordingPrompts::Asked warning = prompts->Requests().front();
        EXPECT_EQ(warning.messageKind, Prompts::MessageKind::Warning);
        EXPECT_EQ(warning.title, VESK::Tr("UserPostProcessor", "ErrorTitle"));
        EXPECT_TRUE(warning.text.startsWith(VESK::Tr("UserPostProcessor", "NotDefinedErrorMsg") +
                                            "\n" + QDir::toNativeSeparators(path) + ": " +
                                            c.reason))
            << warning.text.toStdString();
        EXPECT_TRUE(warning.text.startsWith("Not defined user post processor."));
        // Asked again, the tool bar is the same and says nothing more.
        EXPECT_EQ(JobPostProcessor::Instance().GetToolBar(), toolBar);
        EXPECT_EQ(prompts->Requests().size(), 1u);
        EXPECT_TRUE(JobPostProcessor::Instance().GetCurrentConfigulation().isNull());
        EXPECT_TRUE(JobPostProcessor::Instance().GetCoordinateNames().isEmpty());

        QLineEdit time;
        EXPECT_EQ(tree->GenerateIsoCode(Project(), &time), "");
        ASSERT_EQ(prompts->Requests().size(), 2u);
        EXPECT_EQ(prompts->Requests().back().text, warning.text);
        EXPECT_FALSE(QFile::exists(OutputFile("part.A.nc")));
        EXPECT_TRUE(time.text().isEmpty());
    }
    delete JobPostProcessor::Instance().GetToolBar();
}

} // namespace

namespace {

using CraftedPictures::MonoPng;

// A post-processor file of a hundred thousand templates took the tool bar minutes to build, and
// a template's picture was decoded whole however many pixels it claimed. The tool bar shows the
// first templates up to its bound and says so once; pictures are read within the bounds of
// outside pictures and kept icon-sized.
TEST_F(NcOutput, TheToolBarShowsTemplatesUpToItsBoundWithSmallIcons)
{
    delete JobPostProcessor::Instance().GetToolBar();
    const int count = JobPostProcessor::kMostTemplates + 3;
    QByteArray file = "<PostProcessor>";
    for (int i = 0; i < count; ++i)
        file += "<Configulation Name=\"T" + QByteArray::number(i) + "\" NickName=\"Template " +
                QByteArray::number(i) + "\" Image=\"" + (i == 0 ? "huge.png" : "small.png") +
                "\"><Coordinate>G54</Coordinate></Configulation>";
    file += "<Regulation/><PrePostActions/></PostProcessor>";
    folder.Write("UserPostProcessor/many.xml", file);
    folder.Write("UserPostProcessor/huge.png", MonoPng(6000, 6000));
    folder.Write("UserPostProcessor/small.png", MonoPng(300, 200));
    ASSERT_TRUE(ParaReader().Write("StatusPreProcessing/PostProcessor",
                                   folder.FilePath("UserPostProcessor/many.xml")));
    JobPostProcessor::Install(nullptr);
    prompts->Clear();

    QToolBar* toolBar = JobPostProcessor::Instance().GetToolBar();
    ASSERT_NE(toolBar, nullptr);
    ASSERT_EQ(toolBar->actions().size(), JobPostProcessor::kMostTemplates);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_TRUE(prompts->Requests().front().text.contains(QString::number(count)))
        << prompts->Requests().front().text.toStdString();
    EXPECT_TRUE(toolBar->actions().at(0)->icon().isNull()) << "a picture beyond the bounds";
    const QIcon small = toolBar->actions().at(1)->icon();
    ASSERT_FALSE(small.isNull());
    for (const QSize& size : small.availableSizes())
        EXPECT_LE(qMax(size.width(), size.height()), 64);
    EXPECT_TRUE(toolBar->actions().at(0)->isChecked());
    delete JobPostProcessor::Instance().GetToolBar();
    JobPostProcessor::Install(nullptr);
}

} // namespace
