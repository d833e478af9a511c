#include "ParaReader.h"

#include "IniInput.h"
#include "LanguageReader.h"
#include "ProgramFolder.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <cmath>

namespace {

// While the language reader is being built it reads this file through a ParaReader; a warning
// raised then must not ask for the language reader again, so it is logged with an empty text.
QString warningText(const QString& key)
{
    if (VESK::LanguageReader::IsConstructing())
        return QString();
    return VESK::LanguageReader::getInstance()->Text(QStringLiteral("ParaReader"), key);
}

double numberOr(const QString& text, double fallback)
{
    return text.isEmpty() ? fallback : text.toDouble();
}

} // namespace

ParaReader::ParaReader()
    : m_filePath(ProgramFolder::UserFilePath(QStringLiteral("data.ini"))),
      // A file that cannot be read as settings (too large, no regular file) is left as it is: the
      // program runs on the shipped defaults instead.
      m_settings(std::make_unique<QSettings>(
          IniInput::PathToRead(m_filePath, true,
                               ProgramFolder::FilePath(QStringLiteral("data.ini"))),
          QSettings::IniFormat))
{
    if (!QFileInfo::exists(m_filePath))
        qWarning().noquote() << warningText(QStringLiteral("InvalidErrorMsg"));
    // Only a regular file is opened: opening a pipe waits for a writer that may never come.
    QFile file(m_filePath);
    if (!QFileInfo(m_filePath).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        qWarning().noquote() << warningText(QStringLiteral("ReadFailedErrorMsg"));
    file.close();
}

ParaReader::~ParaReader() = default;

bool ParaReader::SetLanguage(const QString& language)
{
    static const QStringList accepted = {QStringLiteral("Chinese"), QStringLiteral("English"),
                                         QStringLiteral("Russia")};
    if (!accepted.contains(language)) {
        qWarning().noquote() << warningText(QStringLiteral("WriteFailedErrorMsg"));
        return false;
    }
    return Write(QStringLiteral("MainInterface/Language"), language);
}

bool ParaReader::Write(const QString& key, const QString& value)
{
    m_settings->setValue(key, value);
    if (m_settings->fileName() != m_filePath) {
        // The file could not be handed to the settings class (it is no file, or it held values
        // this program never writes and could not be cleaned): what is set lives only in a
        // stand-in for this run, so the write did not reach the user's settings.
        qWarning().noquote() << "The settings could not be written to" << m_filePath
                             << "(it cannot be read as a settings file)";
        return false;
    }
    return Settings::Sync(*m_settings);
}

bool ParaReader::IsNewToolDialog() const
{
    return IsTrue(Text(QStringLiteral("MainInterface/IsNewToolDialog")));
}

bool ParaReader::IsShowAxisInfo() const
{
    return IsTrue(Text(QStringLiteral("DebugFunction/IsShowAxisInfo")));
}

QString ParaReader::Text(const QString& key) const
{
    return m_settings->value(key).toString();
}

namespace Settings {

int TrajAlgorithem(const ParaReader& reader)
{
    const QString text = reader.Text(QStringLiteral("StatusPreProcessing/TrajAlgorithem"));
    return text.isEmpty() ? 2 : text.toInt();
}

double ToleranceBlend(const ParaReader& reader)
{
    constexpr double fallback = 0.5;
    const QString text = reader.Text(QStringLiteral("StatusPreProcessing/ToleranceBlend"));
    if (text.isEmpty())
        return fallback;
    // A text that is no number would read as 0, a stop at every corner of every path: a typing
    // error must not slow every program down without a word.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(value) && value >= 0)
        return value;
    qWarning().noquote() << "The setting StatusPreProcessing/ToleranceBlend" << ('"' + text + '"')
                         << "is not a number of 0 or more; the default" << fallback << "is used.";
    return fallback;
}

int CurveSampleCount(const ParaReader& reader)
{
    const QString text = reader.Text(QStringLiteral("StatusPreProcessing/CurveSampleCount"));
    return text.isEmpty() ? 20 : text.toInt();
}

double PreLaunchTime(const ParaReader& reader)
{
    return numberOr(reader.Text(QStringLiteral("StatusPreProcessing/PreLaunchTime")), 0);
}

bool IsPreLaunch(const ParaReader& reader)
{
    return ParaReader::IsTrue(
        reader.Text(QStringLiteral("StatusPreProcessing/IsPreLaunch")).trimmed());
}

bool IsTrueSetting(const ParaReader& reader, const QString& key)
{
    return ParaReader::IsTrue(reader.Text(key));
}

bool Sync(QSettings& settings)
{
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    qWarning().noquote() << "The settings could not be written to" << settings.fileName()
                         << (settings.status() == QSettings::AccessError ? "(no access)"
                                                                         : "(format error)");
    return false;
}

QStringList SplitBlanks(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

void BackGroundColor(const ParaReader& reader, double rgb[3])
{
    const QStringList parts =
        SplitBlanks(reader.Text(QStringLiteral("MainInterface/BackGroundColor")));
    for (int i = 0; i < 3; ++i)
        rgb[i] = parts.size() == 3 ? parts[i].toDouble() : 1.0;
}

QString TabPosition(const ParaReader& reader)
{
    const QString text = reader.Text(QStringLiteral("MainInterface/TabPosition"));
    for (const char* known : {"East", "South", "North"}) {
        if (text == QLatin1String(known))
            return text;
    }
    return QStringLiteral("West");
}

} // namespace Settings
