// The editor's language files: how one is read, the one object of the process, the shipped
// files in the three languages, and the header label strings.
#include "EditorTestSupport.h"

#include <QJsonDocument>

namespace {

using Texts = QJsonObject;

// Every key of an object, groups as "group/key".
QStringList keysOf(const QJsonObject& object, const QString& prefix = QString())
{
    // Groups are walked recursively with the prefix handed down, so a group "TCPDATAGroup" holding
    // "NewSpindleMsg" gives "TCPDATAGroup/NewSpindleMsg". The group's own name is not listed, and
    // an empty group leaves no trace.
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject())
            keys << keysOf(it.value().toObject(), prefix + it.key() + QLatin1Char('/'));
        else
            keys << prefix + it.key();
    }
    return keys;
}

// The keys the editor looks up, at their level.
const QStringList kUsedKeys = {"Title",
                               "ConfigDirLinkButton",
                               "NewFileAsk",
                               "UnsavedTitle",
                               "UnsavedMsg",
                               "WriteXmlMsg",
                               "WriteXmlErrorMsg",
                               "ReadXmlErrorMsg",
                               "XmlFormatErrorMsg",
                               "LoadOldVersionMsg",
                               "LoadNewVersionMsg",
                               "LoadSystemMsg",
                               "LoadNcAxisMsg",
                               "LoadNonNcAxisMsg",
                               "LoadSpindleMsg",
                               "LoadInterpolationParaMsg",
                               "LoadUserCoordinateSystemMsg",
                               "LoadSystemErrorMsg",
                               "LoadNcAxisErrorMsg",
                               "LoadNonNcAxisErrorMsg",
                               "LoadSpindleErrorMsg",
                               "LoadInterpolationParaErrorMsg",
                               "LoadUserCoordinateSystemErrorMsg",
                               "LoadUserCommandMsg",
                               "LoadCollisionObjectMsg",
                               "LoadUserFixtureListMsg",
                               "LoadUserCommandErrorMsg",
                               "LoadUserFixtureListErrorMsg",
                               "LoadCollisionObjectErrorMsg",
                               "AxisTypeErrorMsg",
                               "DirectionFormatErrorMsg",
                               "ChainIsIllegal",
                               "FixtureCountAsk",
                               "FixtureIntervalAsk",
                               "AxisInitializationErrorMsg",
                               "AxisDirectionErrorMsg",
                               "AxisModelErrorMsg",
                               "InterpolationPeriodErrorMsg",
                               "ReaderRefusedMsg",
                               "numericalAxisParametersGroupBox/NameFormatErrorMsg",
                               "machineParametersGroupBox/ChainLoopErrorMsg",
                               "TCPDATAGroup/NewSpindleMsg",
                               "TCPDATAGroup/NewSpindleNameErrorMsg",
                               "userCoordinateSystemGroupBox/FormatErrorMsg"};

// Language files are written into the test's own folder, where the editor looks for them, so a
// test can add a language or replace a shipped one without touching the originals.
class EditorLanguageTest : public EditorTest
{
protected:
    QString WriteLanguage(const QString& language, const QByteArray& content)
    {
        return folder.Write(
            QStringLiteral("ConfigEditorLanguage/") + language + QStringLiteral(".json"), content);
    }
};

} // namespace

TEST_F(EditorLanguageTest, ReadsOnlyTheConfigEditorObjectOfTheFileNamedByTheLanguageAsGiven)
{
    // Both objects hold a "Title", so reading the wrong one gives "no" rather than an empty text.
    WriteLanguage("Test", R"({"Other": {"Title": "no"}, "ConfigEditor": {"Title": "yes"}})");
    EXPECT_EQ(VESK::JsonText(ReadConfigEditorLanguage("Test"), "Title"), QStringLiteral("yes"));
    // The language is used as it stands: "test" names another file.
    LogCapture log;
    EXPECT_TRUE(ReadConfigEditorLanguage("test").isEmpty());
    EXPECT_TRUE(log.Contains("Failed Read Translation File.Path:" +
                             folder.FilePath("ConfigEditorLanguage/test.json")));
}

// Two kinds of failure end in the same empty object. Text that is not JSON, the empty file
// included, is logged with its path; valid JSON of the wrong shape, be it an array, a text in
// place of the object or a name in another case, passes silently.
TEST_F(EditorLanguageTest, FilesThatGiveNoObject)
{
    struct Case
    {
        const char* content;
        const char* logged; // empty: nothing logged
    };
    const Case cases[] = {
        {"{ not json", "Failed Parse Translation File.Path:"},
        {"", "Failed Parse Translation File.Path:"},
        {R"(["ConfigEditor"])", ""},
        {R"({"ConfigEditor": "a text"})", ""},
        {R"({"configEditor": {"Title": "wrong case"}})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const QString path = WriteLanguage("Odd", c.content);
        // A fresh capture per case, as a message left from the case before would satisfy or spoil
        // the checks.
        LogCapture log;
        EXPECT_TRUE(ReadConfigEditorLanguage("Odd").isEmpty());
        // The silent cases look for "Translation File", which the read and the parse message
        // share, so neither of them may appear.
        if (*c.logged)
            EXPECT_TRUE(log.Contains(QLatin1String(c.logged) + path));
        else
            EXPECT_FALSE(log.Contains("Translation File"));
    }
}

TEST_F(EditorLanguageTest, AnEmptyLanguageAsksForTheFile)
{
    const QString path = WriteLanguage("Chosen", R"({"ConfigEditor": {"Title": "chosen"}})");
    // A single answer is scripted. The first read uses it up, and the second read below therefore
    // finds none and counts as cancelled.
    prompts->AnswerText(path);
    EXPECT_EQ(VESK::JsonText(ReadConfigEditorLanguage(QString()), "Title"),
              QStringLiteral("chosen"));
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("open"));
    EXPECT_EQ(prompts->Requests()[0].title, QStringLiteral("SetLanguage"));
    // Cancelled: an empty object and the read failure in the log.
    LogCapture log;
    EXPECT_TRUE(ReadConfigEditorLanguage(QString()).isEmpty());
    EXPECT_TRUE(log.Contains("Failed Read Translation File.Path:"));
}

// The first request fixes the language for the process, and later calls get the same object
// whatever name they pass. The expected Chinese title means that no other language may have been
// read before this test begins.
TEST_F(EditorLanguageTest, TheProcessReadsItsLanguageOnceWhateverLaterWindowsAsk)
{
    const QJsonObject* first = GetConfigEditorLanguage("Chinese");
    EXPECT_EQ(VESK::JsonText(*first, "Title"), QStringLiteral("机器参数配置"));
    // The file is changed after the first read, so a second read would show up as a different
    // title.
    WriteLanguage("Chinese", R"({"ConfigEditor": {"Title": "changed on disk"}})");
    // Comparing pointers shows that the very same object comes back, not merely one with equal
    // texts.
    EXPECT_EQ(GetConfigEditorLanguage("English"), first);
    EXPECT_EQ(VESK::JsonText(*GetConfigEditorLanguage("Chinese"), "Title"),
              QStringLiteral("机器参数配置"));
    // A failed read is not tried again either.
    ResetConfigEditorLanguageForTesting();
    // After the reset this is the first request again. Its empty result is kept like a successful
    // one, so asking for English, which does have a file, still gives an empty object.
    EXPECT_TRUE(GetConfigEditorLanguage("Klingon")->isEmpty());
    EXPECT_TRUE(GetConfigEditorLanguage("English")->isEmpty());
}

TEST_F(EditorLanguageTest, TheThreeShippedLanguagesHoldTheSameKeysAndEveryUsedOne)
{
    const QJsonObject english = ReadConfigEditorLanguage("English");
    const QStringList keys = keysOf(english);
    for (const QString& used : kUsedKeys)
        EXPECT_TRUE(keys.contains(used)) << used.toStdString();
    for (const char* language : {"Chinese", "Russia"}) {
        SCOPED_TRACE(language);
        const QJsonObject texts = ReadConfigEditorLanguage(language);
        QStringList other = keysOf(texts);
        // Equal counts together with the containment check below make the two key sets equal,
        // because a key occurs once in its object. A surplus key in a translation is thus caught
        // as well.
        EXPECT_EQ(QStringList(other).size(), keys.size());
        for (const QString& key : keys)
            EXPECT_TRUE(other.contains(key)) << key.toStdString();
        // Real translations: no text is left in English (names such as "Id" and "Jerk" aside).
        int same = 0;
        for (const QString& key : keys) {
            // A key of two parts is looked up in its group and a key of one part at the top level:
            // "TCPDATAGroup/NewSpindleMsg" goes through the group, "Title" does not.
            const QStringList path = key.split('/');
            const QJsonObject object = path.size() == 2 ? VESK::JsonObject(texts, path[0]) : texts;
            const QJsonObject englishObject =
                path.size() == 2 ? VESK::JsonObject(english, path[0]) : english;
            const QString text = VESK::JsonText(object, path.last());
            EXPECT_FALSE(text.isEmpty()) << key.toStdString();
            same += text == VESK::JsonText(englishObject, path.last()) ? 1 : 0;
        }
        EXPECT_LE(same, 2);
    }
}

TEST_F(EditorLanguageTest, SaveRefusalsNameTheAxisAndTheValue)
{
    for (const char* language : {"English", "Chinese", "Russia"}) {
        const QJsonObject texts = ReadConfigEditorLanguage(language);
        for (const char* key :
             {"AxisInitializationErrorMsg", "AxisDirectionErrorMsg", "AxisModelErrorMsg"}) {
            // The placeholders are filled through QString::arg, which leaves a text unchanged when
            // its marker is missing. A translation that lost one would drop the axis or the value
            // from the message without failing.
            const QString text = VESK::JsonText(texts, key);
            EXPECT_TRUE(text.contains("%1") && text.contains("%2")) << language << key;
        }
        EXPECT_TRUE(VESK::JsonText(texts, "InterpolationPeriodErrorMsg").contains("%1"));
    }
}

// Trimming happens once, before the split. "  A - B--C " becomes "A - B--C" and then "A ", " B",
// an empty label and "C", so blanks beside a hyphen stay in the labels. Empty labels are kept as
// well: an empty text gives one label, not none, and a lone hyphen gives two.
TEST(SplitHeaderLabels, TrimsTheWholeTextAndSplitsAtEveryHyphen)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"  A - B--C ", {"A ", " B", "", "C"}},
        {"Name-State", {"Name", "State"}},
        {"Name", {"Name"}},
        {"", {""}},
        {"-", {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitHeaderLabels(QString::fromUtf8(c.first)), c.second) << c.first;
}
