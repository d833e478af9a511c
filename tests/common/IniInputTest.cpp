#include "IniInput.h"

#include "BoundedFile.h"
#include "LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// Found by fuzzing data.ini: Qt's reader turned this value into an object of a type its bytes
// named and crashed, as soon as any key of the group was read.
const QByteArray kCrashing = "4Ues=@Variant(\\0\\0\\0\xa8"
                             "x7f)\n";

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

} // namespace

TEST(IniInput, ValuesQtWouldReadAsSerializedObjectsAreFoundHoweverTheyAreWritten)
{
    const struct
    {
        const char* name;
        QByteArray content;
        bool found;
    } cases[] = {
        {"found by fuzzing", "[MainInterface]\n" + kCrashing, true},
        {"plain", "[G]\nk=@Variant(\\0\\0\\0\\x7f)\n", true},
        {"a date", "[G]\nk=@DateTime(\\0\\0)\n", true},
        {"after blanks", "k=   @Variant(x)\n", true},
        {"quoted", "k=\"@Variant(x)\"\n", true},
        {"behind an empty quote", "k=\"\" @Variant(x)\n", true},
        {"'@' as a hex escape", "k=\\x40Variant(x)\n", true},
        {"'@' as a long hex escape", "k=\\x0040Variant(x)\n", true},
        {"'@' as an octal escape", "k=\\100Variant(x)\n", true},
        {"behind a line continuation", "k=\\\n@Variant(x)\n", true},
        {"behind an escape that yields nothing", "k=\\z@Variant(x)\n", true},
        {"a later list element", "k=a, b,@Variant(x)\n", true},
        {"a text beginning with '@' as the writer keeps it", "k=@@Variant(x)\n", false},
        {"'@' inside a text", "k=mail@example.com, a@b\n", false},
        {"escaped letters of another script", "k=\\x4e2d\\x6587\n", false},
        {"a commented-out line (erring on the safe side)", "; k=@Variant(x)\n", true},
        {"the shipped settings",
         "[MainInterface]\nLanguage=English\nBackGroundColor=0.85 0.88 0.92\n[Config]\n"
         "UsedConfig=machineSample/GantryAC5.xml\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IniInput::FindSerializedValue(c.content).has_value(), c.found);
        const QByteArray cleaned = IniInput::WithoutSerializedValues(c.content);
        EXPECT_FALSE(IniInput::FindSerializedValue(cleaned).has_value());
        if (!c.found) {
            EXPECT_EQ(cleaned, c.content);
        }
    }
}

TEST(IniInput, CleaningDropsOnlyTheLinesHoldingSuchValues)
{
    const QByteArray content = "[MainInterface]\nLanguage=English\n" + kCrashing +
                               "TabPosition=East\nBad=\\x40Variant(y)\n[Config]\nUsedConfig=m.xml";
    EXPECT_EQ(IniInput::WithoutSerializedValues(content),
              QByteArray("[MainInterface]\nLanguage=English\nTabPosition=East\n[Config]\n"
                         "UsedConfig=m.xml"));
}

TEST(IniInput, AFileWithSuchValuesIsCleanedAndKeptOrNotReadAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.ini");
    const QByteArray hostile = "[MainInterface]\n" + kCrashing + "Language=English\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(hostile);
    file.close();

    LogCapture log;
    EXPECT_FALSE(IniInput::PrepareForReading(path, false)) << "read-only use: not read";
    EXPECT_EQ(readAll(path), hostile);
    const QString standIn = IniInput::PathToRead(path, false);
    EXPECT_NE(standIn, path);
    EXPECT_TRUE(QSettings(standIn, QSettings::IniFormat).allKeys().isEmpty());
    EXPECT_TRUE(log.Contains("serialized objects"));

    EXPECT_EQ(IniInput::PathToRead(path, true), path);
    EXPECT_EQ(readAll(path + ".bak"), hostile) << "the file as it was is kept";
    const QSettings settings(path, QSettings::IniFormat);
    EXPECT_EQ(settings.allKeys(), QStringList{"MainInterface/Language"});

    EXPECT_TRUE(IniInput::PrepareForReading(dir.filePath("missing.ini"), true));
    EXPECT_TRUE(IniInput::PrepareForReading(path, true));
    EXPECT_FALSE(QFile::exists(path + ".bak1")) << "a clean file is left alone";
}

// A settings file larger than settings can be (a user's data.ini of 3 GiB; the bound made small
// here) was handed to Qt's class, which read it as empty. It is not read: named once in the log
// and among the files too large, left as it is, and the stand-in starts as a copy of the
// defaults. What is written to the stand-in stays for the run and never reaches the file.
TEST(IniInput, AFileTooLargeIsLeftAsItIsAndTheDefaultsStandIn)
{
    QTemporaryDir dir;
    const QByteArray mine = "[Config]\nUsedConfig=machineSample/Mine.xml\n";
    const QString path = dir.filePath("data.ini");
    const QString defaults = dir.filePath("shipped.ini");
    for (const auto& [file, content] :
         {std::pair{path, mine}, std::pair{defaults, QByteArray("[Config]\nUsedConfig=S.xml\n")}}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    BoundedFile::SetLimitForTesting(BoundedFile::Kind::Settings, mine.size() - 1);
    LogCapture log;
    EXPECT_FALSE(IniInput::PrepareForReading(path, true));
    const QString standIn = IniInput::PathToRead(path, true, defaults);
    EXPECT_NE(standIn, path);
    {
        QSettings settings(standIn, QSettings::IniFormat);
        EXPECT_EQ(settings.value("Config/UsedConfig").toString(), "S.xml");
        settings.setValue("Config/UsedConfig", "machineSample/Chosen.xml");
    }
    EXPECT_EQ(QSettings(IniInput::PathToRead(path, true, defaults), QSettings::IniFormat)
                  .value("Config/UsedConfig")
                  .toString(),
              "machineSample/Chosen.xml");
    BoundedFile::SetLimitForTesting(BoundedFile::Kind::Settings, 0);
    EXPECT_EQ(readAll(path), mine);
    EXPECT_FALSE(QFile::exists(path + ".bak"));
    EXPECT_TRUE(IniInput::FilesTooLarge().contains(QFileInfo(path).absoluteFilePath()));
    EXPECT_EQ(log.Count(path + " holds more than"), 1) << "named once, however often read";
    // Within the bound it is read as it is.
    EXPECT_EQ(IniInput::PathToRead(path, true, defaults), path);
}

// An empty data.ini, or one that cannot be read, was handed to Qt's class, which read it as
// settings without keys: the program started without interface texts or machine. Where the
// shipped settings can stand for it, they do: the file is left as it is and named once with the
// reason. Where nothing stands for a file (history.ini), an empty one is read as it is.
TEST(IniInput, AnEmptyOrUnreadableFileIsNotReadWhereDefaultsCanStandForIt)
{
    QTemporaryDir dir;
    const QString defaults = write(dir, "shipped.ini", "[MainInterface]\nLanguage=English\n");
    const struct
    {
        const char* name;
        QByteArray content;
        const char* injected; // a reason the file cannot be opened for; null: it can
        const char* reason;
    } cases[] = {
        {"empty.ini", "", nullptr, "it is empty"},
        {"blanks.ini", "\n  \r\n\t", nullptr, "it is empty"},
        {"locked.ini", "[MainInterface]\nLanguage=Russia\n", "Permission denied",
         "Permission denied"},
    };
    LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(dir, QLatin1String(c.name), c.content);
        std::unique_ptr<BoundedFile::OpenFailureForTesting> failure;
        if (c.injected)
            failure = std::make_unique<BoundedFile::OpenFailureForTesting>(
                path, QLatin1String(c.injected));
        for (int read = 0; read < 2; ++read) {
            const QString standIn = IniInput::PathToRead(path, true, defaults);
            EXPECT_NE(standIn, path);
            EXPECT_EQ(QSettings(standIn, QSettings::IniFormat).value("MainInterface/Language"),
                      "English");
        }
        EXPECT_EQ(readAll(path), c.content) << "left as it is";
        const QString absolute = QFileInfo(path).absoluteFilePath();
        int named = 0;
        for (const IniInput::NotRead& notRead : IniInput::SettingsNotRead()) {
            if (notRead.path == absolute) {
                ++named;
                EXPECT_EQ(notRead.reason, QLatin1String(c.reason));
            }
        }
        EXPECT_EQ(named, 1) << "named once, however often read";
        EXPECT_EQ(log.Count(absolute + " is not read"), 1);
        if (!c.injected) {
            // Without defaults to stand for it, the empty file is the settings.
            EXPECT_EQ(IniInput::PathToRead(path, true), path);
        }
    }
}
