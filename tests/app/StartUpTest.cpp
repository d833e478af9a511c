/*
 * Checks decisions the program takes at its start: which machine description to use, whether an
 * argument is a project, and how failures and unread settings are told. The folder cases write
 * files into a temporary program folder, queue answers in the recording prompts, then let a
 * ParaReader read the settings and hand it to SettleMachineDescription. Outcome, path, prompts
 * asked and files left behind are compared. The prompt handler, splash pointer, size limit and
 * current folder outlive a single call, so they are put back after use.
 */
#include "StartUp.h"

#include "BoundedFile.h"
#include "IniInput.h"
#include "LanguageReader.h"
#include "NotARegularFile.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSplashScreen>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Gives each test a program folder of its own, made the current folder, with a small English text
// file. The texts are short so that tests can compare whole messages; %1 and %2 are filled with
// the file and the bound or the reason.
class StartUpFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Texts loaded by an earlier test would otherwise stand in for the ones written below, so
        // the reader is reset before the test and again after it.
        VESK::LanguageReader::ResetForTesting();
        previousDir = QDir::currentPath();
        QDir::setCurrent(folder.Path());
        folder.Write("language/english.json",
                     R"({"Main":{"Title":"T","SelectConfig":"Pick","ConfigFileErrorMsg":"Gone",)"
                     R"("SettingsTooLargeMsg":"Settings %1 over %2 bytes",)"
                     R"("SettingsNotReadMsg":"Settings %1 not read: %2"}})");
    }
    void TearDown() override
    {
        // Runs before the folder member is destroyed, so the process is no longer standing in the
        // temporary folder when that goes away.
        QDir::setCurrent(previousDir);
        VESK::LanguageReader::ResetForTesting();
    }
    // Writes the data.ini of the program folder itself. Once a test has separated the user folder,
    // this file plays the shipped settings and user/data.ini the user's own.
    void Ini(const QByteArray& usedConfig)
    {
        folder.Write("data.ini",
                     "[MainInterface]\nLanguage=English\n[Config]\nUsedConfig=" + usedConfig + "\n");
    }
    QString previousDir;
    TempProgramFolder folder;
};

} // namespace

TEST_F(StartUpFolder, ChoicesListSampleXmlFilesWithoutMachineSampleXml)
{
    for (const char* name : {"b.xml", "A.xml", "machineSample.xml", "notes.txt", "c.XML"})
        folder.Write(QStringLiteral("machineSample/") + name, "<root/>");
    // The order ignores case (A, b, c, where plain character codes would put b after A but also
    // any capital before it), and so does the suffix: c.XML is offered. notes.txt and
    // machineSample.xml are left out.
    EXPECT_EQ(StartUp::MachineDescriptionChoices(),
              QStringList({QStringLiteral("A.xml"), QStringLiteral("b.xml"),
                           QStringLiteral("c.XML")}));
}

TEST_F(StartUpFolder, DescriptionsImportedIntoTheUserFolderAreOfferedAndPreferred)
{
    const QString user = folder.SeparateUserFolder();
    for (const char* name : {"b.xml", "A.xml"})
        folder.Write(QStringLiteral("machineSample/") + name, "<shipped/>");
    for (const char* name : {"A.xml", "C.xml", "machineSample.xml"})
        folder.Write(QStringLiteral("user/machineSample/") + name, "<imported/>");
    // A.xml stands in both folders but is listed once. C.xml, found only in the user folder, is
    // sorted in among the shipped names, and the machineSample.xml exclusion holds there too.
    EXPECT_EQ(StartUp::MachineDescriptionChoices(),
              QStringList({QStringLiteral("A.xml"), QStringLiteral("b.xml"),
                           QStringLiteral("C.xml")}));

    folder.Write("user/data.ini", "[Config]\nUsedConfig=machineSample/A.xml\n");
    ScopedPrompts prompts;
    {
        ParaReader reader;
        const StartUp::ConfigChoice stored = StartUp::SettleMachineDescription(reader);
        EXPECT_EQ(stored.outcome, StartUp::ConfigOutcome::Found);
        // The stored value is relative and fits a file in either folder; the imported one wins.
        EXPECT_EQ(stored.path, user + QStringLiteral("/machineSample/A.xml"));
    }
    // Chosen at start: stored relative, used from the user folder.
    folder.Write("user/data.ini", "[Config]\nUsedConfig=\n");
    // Answers are queued ahead: the prompt raised inside SettleMachineDescription takes this one.
    prompts->AnswerText(QStringLiteral("C.xml"));
    {
        ParaReader reader;
        const StartUp::ConfigChoice chosen = StartUp::SettleMachineDescription(reader);
        EXPECT_EQ(chosen.outcome, StartUp::ConfigOutcome::Found);
        EXPECT_EQ(chosen.path, user + QStringLiteral("/machineSample/C.xml"));
    }
    // Read back with a fresh QSettings after the reader's block has ended, so the check sees what
    // reached the disk and not a value held by the reader.
    QSettings ini(user + QStringLiteral("/data.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Config/UsedConfig").toString(), QStringLiteral("machineSample/C.xml"));
}

TEST_F(StartUpFolder, TheDefaultAutoClampIsNoMachineToChoose)
{
    folder.Write("machineSample/M.xml", "<root/>");
    folder.Write("machineSample/defaultLoadingAutoClamp.xml", "<config/>");
    EXPECT_EQ(StartUp::MachineDescriptionChoices(), QStringList{QStringLiteral("M.xml")});
}

TEST_F(StartUpFolder, StoredDescriptionIsUsedWithoutAsking)
{
    folder.Write("machineSample/M.xml", "<root/>");
    Ini("machineSample/M.xml");
    ScopedPrompts prompts;
    ParaReader reader;
    const StartUp::ConfigChoice choice = StartUp::SettleMachineDescription(reader);
    EXPECT_EQ(choice.outcome, StartUp::ConfigOutcome::Found);
    EXPECT_EQ(choice.path, folder.FilePath("machineSample/M.xml"));
    // A stored description that exists is settled silently; a prompt here would mean the user is
    // asked at every start.
    EXPECT_TRUE(prompts->Requests().empty());
}

TEST_F(StartUpFolder, FolderEmptyOrMissingSettingLeadsToTheChoice)
{
    folder.Write("machineSample/M.xml", "<root/>");
    // Three stored values that name no usable file: a folder that does exist, nothing at all, and
    // a file that is gone. The first shows that existence alone is not enough.
    for (const QByteArray& stored : {QByteArray("machineSample"), QByteArray(""),
                                     QByteArray("machineSample/Gone.xml")}) {
        Ini(stored);
        ScopedPrompts prompts;
        prompts->AnswerCancel();
        ParaReader reader;
        EXPECT_EQ(StartUp::SettleMachineDescription(reader).outcome,
                  StartUp::ConfigOutcome::Cancelled);
        // Just the choice is asked. Cancelling it brings no error message after it.
        ASSERT_EQ(prompts->Requests().size(), 1u);
        EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("item"));
        EXPECT_EQ(prompts->Requests()[0].title, QStringLiteral("Pick"));
        EXPECT_EQ(prompts->Requests()[0].items, QStringList({QStringLiteral("M.xml")}));
    }
}

TEST_F(StartUpFolder, ChosenDescriptionIsStoredRelativeToTheFolder)
{
    folder.Write("machineSample/M.xml", "<root/>");
    Ini("");
    ScopedPrompts prompts;
    prompts->AnswerText(QStringLiteral("M.xml"));
    {
        ParaReader reader;
        const StartUp::ConfigChoice choice = StartUp::SettleMachineDescription(reader);
        EXPECT_EQ(choice.outcome, StartUp::ConfigOutcome::Found);
        // With a single folder the choice comes back in the relative form that is also stored,
        // whereas a description already stored comes back as a full path. The relative form works
        // because the fixture made the program folder the current one.
        EXPECT_EQ(choice.path, QStringLiteral("machineSample/M.xml"));
    }
    QSettings ini(folder.FilePath("data.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Config/UsedConfig").toString(), QStringLiteral("machineSample/M.xml"));
}

// A choice that cannot be used said only that the file "does not exist", also of a folder, a
// pipe or a link to a device standing under a description's name: the message names the file and
// what stands there.
TEST_F(StartUpFolder, AChosenFileThatCannotBeReadIsNamedWithItsReasonAndNothingIsWritten)
{
    Ini("");
    // Kept to compare byte for byte after each case: a choice that fails must not replace the
    // stored setting.
    const QByteArray before = folder.Read("data.ini");
    QDir().mkpath(folder.FilePath("machineSample/Folder.xml"));
    // Opening a pipe for reading can block until somebody writes to it, and /dev/zero never ends,
    // so both have to be recognised by their kind before any reading. The count at the end of the
    // test proves that the pipe was not opened.
    PipeInPlaceOfAFile pipe(folder.FilePath("machineSample/Pipe.xml"));
    ASSERT_TRUE(pipe.Made());
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/dev/zero"), folder.FilePath("machineSample/Zero.xml")));
    const struct
    {
        const char* name;
        const char* reason;
    } cases[] = {
        {"Vanished.xml", "it does not exist"},
        {"Folder.xml", "it is a folder"},
        {"Pipe.xml", "it is no regular file (a pipe, a device or a socket)"},
        {"Zero.xml", "it is no regular file (a pipe, a device or a socket)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedPrompts prompts;
        // The handler gives back the name as if the user had picked it, which also allows one that
        // was never in the list, such as Vanished.xml, as when a file goes away while the box is
        // open.
        prompts->AnswerText(QLatin1String(c.name));
        {
            ParaReader reader;
            EXPECT_EQ(StartUp::SettleMachineDescription(reader).outcome,
                      StartUp::ConfigOutcome::Missing);
        }
        // The first request is the choice, the second the message with the reason.
        ASSERT_EQ(prompts->Requests().size(), 2u);
        EXPECT_EQ(prompts->Requests()[1].text,
                  QStringLiteral("Gone\n%1: %2")
                      .arg(QDir::toNativeSeparators(
                               folder.FilePath(QStringLiteral("machineSample/") + c.name)),
                           QLatin1String(c.reason)));
        EXPECT_EQ(folder.Read("data.ini"), before);
    }
    EXPECT_EQ(pipe.Opened(), 0);
}

TEST_F(StartUpFolder, EmptySampleFolderAndOkEndsWithoutMessage)
{
    Ini("");
    ScopedPrompts prompts;
    // An empty answer is OK pressed with nothing to select. It counts as cancelled, not as a
    // missing file, so no second box follows.
    prompts->AnswerText(QString());
    ParaReader reader;
    EXPECT_EQ(StartUp::SettleMachineDescription(reader).outcome, StartUp::ConfigOutcome::Cancelled);
    EXPECT_EQ(prompts->Requests().size(), 1u);
}

TEST_F(StartUpFolder, ProjectArgumentNeedsAnExistingVeskFile)
{
    const QString upper = folder.Write("job.VESK", "{}");
    const QString double_ = folder.Write("job.vesk.bak", "{}");
    // Upper case .VESK is accepted. In job.vesk.bak only the last suffix counts, and missing.vesk
    // has the right suffix but no file behind it.
    EXPECT_TRUE(StartUp::IsProjectArgument(upper));
    EXPECT_FALSE(StartUp::IsProjectArgument(double_));
    EXPECT_FALSE(StartUp::IsProjectArgument(folder.FilePath("missing.vesk")));
}

namespace {

// Notes whether the splash screen was still up when each message was asked.
class SplashWatchingPrompts : public RecordingPrompts
{
public:
    explicit SplashWatchingPrompts(QSplashScreen* splash) : m_splash(splash) {}
    QMessageBox::StandardButton Message(const Prompts::MessageRequest& request) override
    {
        // Noted before the request is passed on, so the entry shows the splash as it was at the
        // moment of asking. The splash is not owned and has to outlive this handler.
        splashUp.push_back(m_splash->isVisible());
        return RecordingPrompts::Message(request);
    }
    std::vector<bool> splashUp;

private:
    QSplashScreen* m_splash;
};

} // namespace

TEST(StartFailure, MessagesThatEndTheStartCloseTheSplashFirstAndGoToStandardError)
{
    struct Case
    {
        const char* name;
        std::function<void()> report;
        // Null where the case makes no check of the standard error stream.
        const char* onStandardError;
    };
    const Case cases[] = {
        {"another instance",
         [] {
             StartUp::ReportStartFailure(Prompts::MessageKind::Information, nullptr, "Corvanta",
                                         "already running");
         },
         "Corvanta: already running"},
        {"fatal configuration error", [] { StartUp::ShowFatalMessage("axis Y has no model"); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSplashScreen splash;
        splash.show();
        StartUp::SetSplash(&splash);
        // Install takes ownership; the plain pointer is kept to read the records and is good only
        // while this handler stays installed.
        auto* prompts = new SplashWatchingPrompts(&splash);
        auto previous = Prompts::Install(std::unique_ptr<Prompts::PromptHandler>(prompts));
        ::testing::internal::CaptureStderr();
        c.report();
        const std::string errors = ::testing::internal::GetCapturedStderr();
        // One entry, false: a single message was asked, and the splash was already hidden by then.
        // A splash left up could cover the box that the user has to answer.
        ASSERT_EQ(prompts->splashUp, std::vector<bool>({false}));
        EXPECT_EQ(prompts->Requests()[0].buttons, QMessageBox::Ok);
        if (c.onStandardError) {
            EXPECT_NE(errors.find(c.onStandardError), std::string::npos) << errors;
        }
        // The former handler goes back in and the splash pointer is cleared before the local
        // splash is destroyed at the end of the pass, so neither is left pointing at something
        // gone.
        Prompts::Install(std::move(previous));
        StartUp::SetSplash(nullptr);
    }
}

// A data.ini far larger than settings can be (3 GiB at a user's; the bound made small here) was
// read as empty: the start asked for a machine in a box without title or text. It is left as it
// is and named in a warning, and the start goes on with the shipped defaults.
TEST_F(StartUpFolder, ASettingsFileTooLargeToReadIsNamedAndTheDefaultsAreUsed)
{
    folder.Write("machineSample/M.xml", "<root/>");
    Ini("machineSample/M.xml");
    // Comes after Ini, so the file naming M.xml becomes the shipped one. The user's file names
    // Gone.xml instead, and settling on M.xml without a question shows which of the two was used.
    folder.SeparateUserFolder();
    const QByteArray mine =
        "[Config]\nUsedConfig=machineSample/Gone.xml\n;" + QByteArray(200, 'x') + "\n";
    const QString user = folder.Write("user/data.ini", mine);
    ASSERT_EQ(user, folder.UserFilePath("data.ini"));
    // The bound is one byte less than the file, the smallest excess that must be refused.
    BoundedFile::SetLimitForTesting(BoundedFile::Kind::Settings, mine.size() - 1);
    ScopedPrompts prompts;
    {
        ParaReader reader;
        const StartUp::ConfigChoice choice = StartUp::SettleMachineDescription(reader);
        EXPECT_EQ(choice.outcome, StartUp::ConfigOutcome::Found);
        EXPECT_EQ(choice.path, folder.FilePath("machineSample/M.xml"));
        EXPECT_TRUE(prompts->Requests().empty()) << "no machine is asked for";
        // Writing is refused as well: storing one value would otherwise replace a user's file
        // whose content was never read.
        EXPECT_FALSE(reader.Write(QStringLiteral("MainInterface/TabPosition"), "East"));
    }
    // A folder named as a web address encodes it ("%2F" for "/"): the name is shown as it is,
    // not taken for a place of the message's number.
    const QString encoded = folder.Write("user/a%2Fb %1x/history.ini", mine);
    EXPECT_FALSE(IniInput::PrepareForReading(encoded, false));
    EXPECT_GE(StartUp::ReportSettingsNotRead(), 2);
    BoundedFile::SetLimitForTesting(BoundedFile::Kind::Settings, 0);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].messageKind, Prompts::MessageKind::Warning);
    EXPECT_EQ(prompts->Requests()[0].title, QStringLiteral("T"));
    // The two-argument form of arg fills both places in one pass. Filling them one after the other
    // would take the %1 or %2 inside the encoded folder name for a place of the message and put
    // the number there.
    for (const QString& path : {user, encoded})
        EXPECT_TRUE(prompts->Requests()[0].text.contains(
            QStringLiteral("Settings %1 over %2 bytes")
                .arg(QDir::toNativeSeparators(path), QString::number(mine.size() - 1))))
            << prompts->Requests()[0].text.toStdString();
    EXPECT_EQ(folder.Read("user/data.ini"), mine) << "the user's file is left as it is";
}

// An empty data.ini (a disk that filled up while it was written) or one the program may not read
// was taken for settings without keys: the start asked for a machine in a box without title or
// text, and the window was titled " - 3.3.0.5". The shipped settings stand for it, the file is
// left as it is, and the start names it with the reason.
TEST_F(StartUpFolder, AnEmptyOrUnreadableSettingsFileIsNamedAndTheShippedSettingsAreUsed)
{
    folder.Write("machineSample/M.xml", "<root/>");
    Ini("machineSample/M.xml");
    const QString users = folder.SeparateUserFolder();
    const struct
    {
        const char* user;
        QByteArray content;
        const char* reason;
        bool unreadable;
    } cases[] = {
        {"empty", "", "it is empty", false},
        {"blanks", " \n\t\r\n", "it is empty", false},
        // Tests run as root, who may read every file: the failure is injected.
        {"locked", "[Config]\nUsedConfig=machineSample/Gone.xml\n", "Permission denied", true},
    };
    // One handler serves all the cases, so it can show that none of them asks anything by itself
    // and that the report at the end gathers them.
    ScopedPrompts prompts;
    QStringList named;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        // Each case gets a user folder of its own, for instance user/empty, so the three files
        // have different paths and can all be named in the same report.
        ProgramFolder::SetUserPath(users + QLatin1Char('/') + QLatin1String(c.user));
        const QString path =
            folder.Write(QStringLiteral("user/%1/data.ini").arg(c.user), c.content);
        // Declared outside the if so that the injected failure is still in force when the reader
        // below opens the file. It ends with the pass, before the next case.
        std::unique_ptr<BoundedFile::OpenFailureForTesting> failure;
        if (c.unreadable)
            failure = std::make_unique<BoundedFile::OpenFailureForTesting>(path, c.reason);
        {
            ParaReader reader;
            // None of the three user files gives a language, so English can come only from the
            // shipped settings.
            EXPECT_EQ(reader.Text(QStringLiteral("MainInterface/Language")),
                      QStringLiteral("English"));
            const StartUp::ConfigChoice choice = StartUp::SettleMachineDescription(reader);
            EXPECT_EQ(choice.outcome, StartUp::ConfigOutcome::Found);
            EXPECT_EQ(choice.path, folder.FilePath("machineSample/M.xml"));
            EXPECT_TRUE(prompts->Requests().empty()) << "no machine is asked for";
        }
        EXPECT_EQ(folder.Read(QStringLiteral("user/%1/data.ini").arg(c.user)), c.content)
            << "the user's file is left as it is";
        // Collects the expected line for each file, since the report is made once, after the loop.
        named << QStringLiteral("Settings %1 not read: %2")
                     .arg(QDir::toNativeSeparators(path), QLatin1String(c.reason));
    }
    // The interface texts come from settings that can be read.
    ProgramFolder::SetUserPath(users);
    folder.Write("user/data.ini", "[MainInterface]\nLanguage=English\n");
    // At least the three files above are counted, and one box names them all. The lower bound
    // leaves room for other files noted as unread.
    EXPECT_GE(StartUp::ReportSettingsNotRead(), 3);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].messageKind, Prompts::MessageKind::Warning);
    EXPECT_EQ(prompts->Requests()[0].title, QStringLiteral("T"));
    for (const QString& text : named)
        EXPECT_TRUE(prompts->Requests()[0].text.contains(text))
            << text.toStdString() << "\n"
            << prompts->Requests()[0].text.toStdString();
}
