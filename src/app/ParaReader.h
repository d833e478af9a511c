#pragma once
#include <QString>

#include <memory>

class QSettings;

// Reader and writer of data.ini, the program's settings file (INI format, user folder).
// Created for one use and deleted after it; it keeps no cache, so what one reader writes is seen
// by the next one created. Callers read their own keys ("Group/Key") through Settings().
class ParaReader
{
public:
    ParaReader();
    ~ParaReader();
    ParaReader(const ParaReader&) = delete;
    ParaReader& operator=(const ParaReader&) = delete;

    // Accepts exactly "Chinese", "English" or "Russia" and stores it as the interface language.
    bool SetLanguage(const QString& language);

    bool IsNewToolDialog() const;
    bool IsShowAxisInfo() const;

    QSettings* Settings() const { return m_settings.get(); }
    QString FilePath() const { return m_filePath; }

    // A key's text; an absent key is an empty text.
    QString Text(const QString& key) const;

    // Sets a key and writes the file at once. False, with a warning in the log, when the file
    // could not be written (the setting then holds only until this reader goes).
    bool Write(const QString& key, const QString& value);

    // The settings' boolean rule: exactly "true" is true, anything else false.
    static bool IsTrue(const QString& text) { return text == QLatin1String("true"); }

private:
    QString m_filePath;
    std::unique_ptr<QSettings> m_settings;
};

// Typed readers of the keys whose defaults the program applies itself.
namespace Settings {

int TrajAlgorithem(const ParaReader& reader);      // default 2
double ToleranceBlend(const ParaReader& reader);   // default 0.5
int CurveSampleCount(const ParaReader& reader);    // default 20
double PreLaunchTime(const ParaReader& reader);    // default 0
bool IsPreLaunch(const ParaReader& reader);        // "true", blanks around it ignored
bool IsTrueSetting(const ParaReader& reader, const QString& key);

// "MainInterface/BackGroundColor" as red, green, blue in 0..1; white unless exactly three parts.
void BackGroundColor(const ParaReader& reader, double rgb[3]);

// "MainInterface/TabPosition": "West", "East", "South" or "North"; anything else is "West".
QString TabPosition(const ParaReader& reader);

// Splits a setting's text at runs of blanks, skipping empty parts.
QStringList SplitBlanks(const QString& text);

// Writes pending changes of a settings object to its file. False, with a warning in the log
// naming the file, when that failed.
bool Sync(QSettings& settings);

} // namespace Settings
