/*
 * Checks how interface texts are looked up in the JSON file of the language folder that the
 * Language value in data.ini selects. The reader is one shared instance that loads its texts on
 * first use and then keeps them, so a test writes the setting and the language file before it asks
 * for a text. The fixture supplies a temporary program folder and resets the reader around each
 * test. The later tests turn to the window that chooses the language and to the keys that close
 * small windows.
 */
#include "LanguageReader.h"

#include "LogCapture.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

class LanguageFolder : public ::testing::Test
{
protected:
    // Texts loaded by an earlier test in the same process would otherwise answer for this one.
    void SetUp() override { VESK::LanguageReader::ResetForTesting(); }
    void TearDown() override { VESK::LanguageReader::ResetForTesting(); }

    // Has an effect on the next load alone: call it before the first Tr or getInstance, or reset
    // the reader afterwards.
    void Choose(const QByteArray& language)
    {
        folder.Write(QStringLiteral("data.ini"), "[MainInterface]\nLanguage=" + language + "\n");
    }
    void Language(const QString& fileName, const QByteArray& json)
    {
        folder.Write(QStringLiteral("language/") + fileName, json);
    }

    TempProgramFolder folder;
};

} // namespace

TEST_F(LanguageFolder, FileNameAndSettingAreComparedIgnoringCase)
{
    struct
    {
        QByteArray setting;
        QString file;
    } cases[] = {{"english", "English.json"}, {"English", "english.json"}, {"RUSSIA", "Russia.JSON"}};
    for (const auto& c : cases) {
        // A folder for each case: in a shared one, English.json and english.json would lie side by
        // side where file names are case-sensitive, and either could match.
        TempProgramFolder own;
        own.Write(QStringLiteral("data.ini"), "[MainInterface]\nLanguage=" + c.setting + "\n");
        own.Write(QStringLiteral("language/") + c.file, R"({"Main":{"Title":"found"}})");
        // All cases expect the same text, so without this reset the second and third would pass on
        // the texts of the first.
        VESK::LanguageReader::ResetForTesting();
        EXPECT_EQ(VESK::Tr("Main", "Title"), QStringLiteral("found")) << c.file.toStdString();
    }
}

TEST_F(LanguageFolder, MissingGroupOrKeyOrNonTextValueIsEmpty)
{
    Choose("English");
    Language("english.json",
             R"({"Main":{"Title":"T","Number":5,"Sub":{"Key":"nested"}},"Corvanta":{"Menu":{"File":"F"}}})");
    const VESK::LanguageReader* reader = VESK::LanguageReader::getInstance();
    EXPECT_EQ(reader->Text("Main", "Title"), QStringLiteral("T"));
    EXPECT_EQ(reader->Text("Main", "Missing"), QString());
    EXPECT_EQ(reader->Text("Nope", "Title"), QString());
    // The number 5 is not turned into the text "5"; a value of another type counts as missing.
    EXPECT_EQ(reader->Text("Main", "Number"), QString());
    EXPECT_EQ(reader->Text("Main", "Sub", "Key"), QStringLiteral("nested"));
    EXPECT_EQ(reader->Text("Main", "Sub", "Other"), QString());
    // The main window's texts are the group "Corvanta", so "Menu" is looked up inside it.
    EXPECT_EQ(VESK::JsonText(reader->GetMainWindowTexts().value("Menu").toObject(), "File"),
              QStringLiteral("F"));
    EXPECT_TRUE(reader->GetUserFixtureBlockTexts().isEmpty());
}

TEST_F(LanguageFolder, NoMatchingFileGivesEmptyTextsAndTheDebugLine)
{
    Choose("German");
    Language("english.json", R"({"Main":{"Title":"T"}})");
    LogCapture log;
    const VESK::LanguageReader* reader = VESK::LanguageReader::getInstance();
    // A setting without a file falls back to the name Chinese. That file is not there either, so
    // the texts stay empty and the English file is not used in its place.
    EXPECT_EQ(reader->Path(), QStringLiteral("Chinese"));
    EXPECT_TRUE(reader->Texts().isEmpty());
    EXPECT_TRUE(log.Contains(QStringLiteral("Read Translation File Failed.TranslationFilePath:")));
}

TEST_F(LanguageFolder, BrokenFileGivesEmptyTextsAndTheParseLine)
{
    Choose("English");
    // Both closing braces are missing, so the parser reports an error and its offset.
    Language("english.json", R"({"Main":{"Title":"T")");
    LogCapture log;
    EXPECT_TRUE(VESK::LanguageReader::getInstance()->Texts().isEmpty());
    EXPECT_TRUE(log.Contains(QStringLiteral("Parse Translation File Failed:")));
    EXPECT_TRUE(log.Contains(QStringLiteral("offset:")));
}

TEST_F(LanguageFolder, ArrayAtTopLevelGivesEmptyTextsWithoutParseLine)
{
    Choose("English");
    // This is valid JSON, so parsing succeeds; the texts are empty because the top level is an
    // array and not an object.
    Language("english.json", R"([{"Main":{"Title":"T"}}])");
    LogCapture log;
    EXPECT_TRUE(VESK::LanguageReader::getInstance()->Texts().isEmpty());
    EXPECT_FALSE(log.Contains(QStringLiteral("Parse Translation File Failed:")));
}

TEST_F(LanguageFolder, BinaryGarbageNeverCrashes)
{
    Choose("English");
    QByteArray garbage;
    // 7919 leaves 239 modulo 256, an odd number, so the bytes run 0, 239, 222 and so on through
    // all 256 values, 16 times over, and are the same on every run.
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) % 256));
    Language("english.json", garbage);
    EXPECT_TRUE(VESK::LanguageReader::getInstance()->Texts().isEmpty());
}

TEST_F(LanguageFolder, LoadedOnceAndNeverReloaded)
{
    Choose("English");
    Language("english.json", R"({"Main":{"Title":"first"}})");
    EXPECT_EQ(VESK::Tr("Main", "Title"), QStringLiteral("first"));
    Language("english.json", R"({"Main":{"Title":"second"}})");
    EXPECT_EQ(VESK::Tr("Main", "Title"), QStringLiteral("first"));
}

TEST_F(LanguageFolder, ChooserStoresTheLanguageAndConfirms)
{
    Choose("English");
    Language("english.json",
             R"({"UiLanguage":{"Title":"Lang","AcceptButton":"Apply","Success":"Saved","Failed":"No"}})");
    // In place before the click, so that the confirmation is recorded where the test reads it.
    ScopedPrompts prompts;
    UiLanguage chooser;
    EXPECT_EQ(chooser.AcceptButton()->text(), QStringLiteral("Apply"));
    ASSERT_EQ(chooser.Languages()->count(), 3);
    EXPECT_EQ(chooser.Languages()->currentText(), QStringLiteral("English"));
    chooser.Languages()->setCurrentText(QStringLiteral("Russia"));
    chooser.AcceptButton()->click();
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].title, QStringLiteral("Lang"));
    EXPECT_EQ(prompts->Requests()[0].text, QStringLiteral("Saved"));
    QSettings ini(folder.FilePath("data.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("MainInterface/Language").toString(), QStringLiteral("Russia"));
    // The texts in use stay those of the start.
    EXPECT_EQ(VESK::Tr("UiLanguage", "Success"), QStringLiteral("Saved"));
}

// The chooser opens on the language chosen last, written in any letter case; without one it
// offers the first.
TEST_F(LanguageFolder, ChooserShowsTheLanguageChosenLast)
{
    const struct
    {
        QByteArray setting;
        const char* shown;
    } cases[] = {{"English", "English"},
                 {"russia", "Russia"},
                 {"CHINESE", "Chinese"},
                 {"", "Chinese"},
                 {"Klingon", "Chinese"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        Choose(c.setting);
        // The fixture resets once per test, not once per case, so the loop has to do it after each
        // new setting.
        VESK::LanguageReader::ResetForTesting();
        UiLanguage chooser;
        EXPECT_EQ(chooser.Languages()->currentText(), QLatin1String(c.shown));
    }
}

TEST_F(LanguageFolder, OnlyEscapeAndKeypadEnterCloseSmallWindows)
{
    struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool closes;
    } cases[] = {{Qt::Key_Escape, Qt::NoModifier, true},
                 {Qt::Key_Enter, Qt::KeypadModifier, true},
                 {Qt::Key_Return, Qt::NoModifier, false},
                 {Qt::Key_Enter, Qt::NoModifier, false},
                 {Qt::Key_A, Qt::NoModifier, false}};
    for (const auto& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(IsCloseKey(&event), c.closes) << c.key;
    }
}
