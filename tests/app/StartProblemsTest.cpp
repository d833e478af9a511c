// A machine description's problems reach the user, not only the log: what the program starts
// without is listed once, in one box, when the window is first shown; a description the
// configuration editor cannot read says so.
#include "MainWindowTestSupport.h"

#include "HubTexts.h"
#include "ProgramFolder.h"
#include "TroubledMachine.h"
#include "machineConfig.h"

namespace {

class StartProblems : public MainWindowTest
{
protected:
    // Writes the broken model, then the description that goes with it, and returns the
    // description's path. The description is an altered copy of the folder's sample machine under
    // a name of its own, so the sample file stays as it was.
    QString Troubled()
    {
        folder.Write(QStringLiteral("machineSample/Troubled/Guard.stl"),
                     TroubledMachine::GuardModel());
        return folder.Write(QStringLiteral("machineSample/Troubled.xml"),
                            TroubledMachine::FromSample(
                                folder.Read(QStringLiteral("machineSample/GantryAC5.xml"))));
    }

    // Keeps the message boxes in the order they were asked and drops other prompts, such as a
    // choice from a list, so that a count of 1 speaks of boxes alone.
    std::vector<RecordingPrompts::Asked> Messages()
    {
        std::vector<RecordingPrompts::Asked> messages;
        for (const RecordingPrompts::Asked& asked : prompts->Requests())
            if (asked.kind == QStringLiteral("message"))
                messages.push_back(asked);
        return messages;
    }

    static QString Reader(const char* key)
    {
        return VESK::Tr(QStringLiteral("ConfigReader"), QLatin1String(key));
    }
};

} // namespace

TEST_F(StartProblems, EveryProblemOfTheDescriptionIsListedInOneBoxAtStart)
{
    window = std::make_unique<Corvanta>(Troubled());
    // Whatever was asked while the window was being built is dropped here, which leaves just what
    // ShowStartProblems asks.
    prompts->Clear();
    window->ShowStartProblems();

    const std::vector<RecordingPrompts::Asked> messages = Messages();
    ASSERT_EQ(messages.size(), 1u) << "one box, not one box each";
    const RecordingPrompts::Asked& box = messages.front();
    EXPECT_EQ(box.messageKind, Prompts::MessageKind::Warning);
    EXPECT_EQ(box.title, Text("StartProblems", "Title"));
    const struct
    {
        const char* problem;
        QString text;
    } expected[] = {
        {"model that is no mesh",
         HubTexts::Text(QStringLiteral("ModelUnreadableMsg")).arg(QStringLiteral("Guard"))},
        {"parent that is no axis", HubTexts::Text(QStringLiteral("PartParentUnknownMsg"))
                                       .arg(QStringLiteral("Hood"), QStringLiteral("Q"))},
        {"chain name of no axis", Reader("ChainUnknownNameMsg")},
        {"one id twice", Reader("DuplicateAxisIdMsg")},
        {"rotary axis without direction", Reader("RotaryZeroDirectionMsg")},
    };
    for (const auto& e : expected) {
        // contains is true for an empty text, so a key that gave no text would pass the check
        // below without proving anything.
        ASSERT_FALSE(e.text.isEmpty()) << e.problem;
        EXPECT_TRUE(box.text.contains(e.text)) << e.problem << "\n" << box.text.toStdString();
    }
    EXPECT_TRUE(box.text.contains(QStringLiteral("machineSample/Troubled/Guard.stl")));
    EXPECT_TRUE(box.text.contains(QStringLiteral("log.txt")));

    // Once: the box is the start's.
    prompts->Clear();
    // Without the reset, make_unique would build the second window before the assignment destroys
    // the first, and both would be alive together. Problems carried over from the first window
    // would show up in the second one's start.
    window.reset();
    window = std::make_unique<Corvanta>(MachinePath());
    window->ShowStartProblems();
    EXPECT_TRUE(Messages().empty()) << "the sample machine has no problems";
}

TEST_F(StartProblems, TheEditorSaysWhenItCannotReadADescription)
{
    const struct
    {
        const char* name;
        QByteArray content; // empty: no file at all
        const char* key;
    } cases[] = {
        {"not XML", "machine: gantry\naxes: 5\n", "XmlFormatErrorMsg"},
        {"cut short", "<root><version>3.3.0.5</version><numericalAxis>", "XmlFormatErrorMsg"},
        {"no file", QByteArray(), "ReadXmlErrorMsg"},
    };
    // One editor loads all the cases in turn, so a failed load must not keep the next one from
    // being reported.
    machineConfig editor(QStringLiteral("English"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.FilePath(QStringLiteral("machineSample/Bad.xml"));
        // The cases share one path. Without the removal, the "no file" case would find the text
        // left by "cut short" and meet the XML error instead.
        QFile::remove(path);
        if (!c.content.isEmpty())
            folder.Write(QStringLiteral("machineSample/Bad.xml"), c.content);
        prompts->Clear();
        editor.LoadConfig(path);
        const std::vector<RecordingPrompts::Asked> messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front().messageKind, Prompts::MessageKind::Warning);
        // The wording is looked up by key in the editor's own language table, so rewording a
        // message does not break the test.
        EXPECT_TRUE(
            messages.front().text.contains(GetConfigEditorLanguage(QStringLiteral("English"))
                                               ->value(QLatin1String(c.key))
                                               .toString()))
            << messages.front().text.toStdString();
        EXPECT_TRUE(messages.front().text.contains(path));
    }
}
