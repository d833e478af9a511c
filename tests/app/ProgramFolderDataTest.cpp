// The runtime files we ship must be complete and consistent.
#include "TempProgramFolder.h"
#include "getUniquelyIdentifies.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty object without a failure here, so each caller needs
// a check that an empty object does not pass.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // EXPECT rather than ASSERT, because GoogleTest's fatal checks can only be used in functions
    // that return void. After a parse error the returned object is empty.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << path.toStdString();
    return document.object();
}

// Every text of a language file as "group/key" (or "group/sub/key"), with its value.
void collectTexts(const QJsonObject& object, const QString& prefix, QMap<QString, QString>& out)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + '/' + it.key();
        // Nested objects are followed to any depth: "Loading" inside "Main" becomes
        // "Main/Loading". A value that is no string is stored as an empty text, which the check
        // for empty texts then reports.
        if (it->isObject())
            collectTexts(it->toObject(), key, out);
        else
            out.insert(key, it->toString());
    }
}

QString shipped(const QString& relative)
{
    return TempProgramFolder::RepoProgramFolder() + '/' + relative;
}

} // namespace

TEST(ShippedLanguageFiles, AllThreeHaveTheSameKeysAndNoEmptyText)
{
    QMap<QString, QString> english, chinese, russian;
    collectTexts(readJson(shipped("language/english.json")), QString(), english);
    collectTexts(readJson(shipped("language/chinese.json")), QString(), chinese);
    collectTexts(readJson(shipped("language/russia.json")), QString(), russian);
    // If no file could be read, three empty maps would compare equal and the loop below would
    // check nothing.
    ASSERT_FALSE(english.isEmpty());
    // QMap returns its keys sorted, so the order of entries within the files does not matter.
    EXPECT_EQ(english.keys(), chinese.keys());
    EXPECT_EQ(english.keys(), russian.keys());
    for (const QMap<QString, QString>* texts : {&english, &chinese, &russian}) {
        for (auto it = texts->begin(); it != texts->end(); ++it)
            EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
    }
}

TEST(ShippedLanguageFiles, TranslationsAreInTheirOwnLanguage)
{
    const QJsonObject chinese = readJson(shipped("language/chinese.json"));
    const QJsonObject russian = readJson(shipped("language/russia.json"));
    // One text stands for the whole file. A missing group or key gives an empty string, which
    // fails the script checks below.
    const QString zh = chinese.value("Main").toObject().value("Loading").toString();
    const QString ru = russian.value("Main").toObject().value("Loading").toString();
    EXPECT_TRUE(zh.contains(QRegularExpression("\\p{Han}")));
    EXPECT_TRUE(ru.contains(QRegularExpression("\\p{Cyrillic}")));
}

TEST(ShippedNamingFile, HasAll35FieldsAndPrefixesWithoutDigits)
{
    const QJsonObject naming = readJson(shipped("data/UniquelyIdentifies.json"));
    // The count catches surplus entries, which the loop over Keys() would not notice.
    EXPECT_EQ(naming.size(), 35);
    for (const QString& key : getUniquelyIdentifies::Keys()) {
        ASSERT_TRUE(naming.value(key).isString()) << key.toStdString();
        const QString value = naming.value(key).toString();
        EXPECT_FALSE(value.isEmpty()) << key.toStdString();
        // A value such as "G54" would fail for these keys, while the remaining ones may contain
        // digits.
        if (key.endsWith("Prefix") || key == "userCoordinateSystem" || key.endsWith("Flag")) {
            EXPECT_FALSE(value.contains(QRegularExpression("\\d"))) << key.toStdString();
        }
    }
}

TEST(ShippedSettings, NameTheSampleMachineAndEnglish)
{
    // This opens the repository's own file, not a copy, so the tests must only read from it: a
    // setValue would change what is shipped.
    QSettings ini(shipped("data.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("MainInterface/Language").toString(), QStringLiteral("English"));
    const QString machine = ini.value("Config/UsedConfig").toString();
    EXPECT_TRUE(machine.startsWith("machineSample/"));
    EXPECT_FALSE(ini.value("StatusPreProcessing/PostProcessor").toString().isEmpty());
    // Only the presence of these keys is checked; an empty value would pass.
    for (const char* key :
         {"MainInterface/IsNewToolDialog", "MainInterface/TabPosition", "Config/UsedConfig",
          "StatusPreProcessing/TrajAlgorithem", "StatusPreProcessing/ToleranceBlend",
          "MotionNode/IsRepeatNodesEnable", "Dremholt/FormatCooridnate"})
        EXPECT_TRUE(ini.contains(key)) << key;
}

TEST(ShippedSettings, ChooseTheTimeOptimalAlgorithm)
{
    // Algorithm 0 is "toppra": the time-optimal resampling the program exists for.
    QSettings ini(shipped("data.ini"), QSettings::IniFormat);
    // Compared as text, because toInt would also give 0 for a missing or unreadable value.
    EXPECT_EQ(ini.value("StatusPreProcessing/TrajAlgorithem").toString(), QStringLiteral("0"));
}

TEST(ShippedLanguageFiles, ChineseTextsHaveAnInstalledFontThatDrawsThem)
{
    // Without one the Chinese interface is drawn as empty boxes (install-deps.sh installs one).
    const QStringList families = QFontDatabase().families(QFontDatabase::SimplifiedChinese);
    // Has to stop the test, since families.first() below is not valid on an empty list.
    ASSERT_FALSE(families.isEmpty()) << "no font with Chinese characters is installed";
    QMap<QString, QString> chinese;
    collectTexts(readJson(shipped("language/chinese.json")), QString(), chinese);
    const QFontMetrics metrics{QFont(families.first())};
    int han = 0;
    for (const QString& text : chinese) {
        for (const QChar c : text) {
            // Latin letters, digits and common punctuation are skipped, as they say nothing about
            // Chinese coverage.
            if (c.script() != QChar::Script_Han)
                continue;
            ++han;
            EXPECT_TRUE(metrics.inFont(c)) << families.first().toStdString() << " lacks U+"
                                           << QString::number(c.unicode(), 16).toStdString();
        }
    }
    // Guards against a loop that checked nothing, for example when the language file could not be
    // read.
    EXPECT_GT(han, 100);
}
