#pragma once
// The main window's tests: a program folder with the shipped texts, version file, naming data and
// sample machines, settings written per test, the recording prompt double, and the window built
// on the sample gantry machine with its machine scene hub. Process-wide objects are dropped
// before and after each test, or each suite where the suite shares one window.
#include "CNC_System_Panel.h"
#include "ConfigEditorLanguage.h"
#include "Corvanta.h"
#include "IsoEditor.h"
#include "ItemEditors.h"
#include "JobPostProcessor.h"
#include "LanguageReader.h"
#include "MotionNodeManager.h"
#include "RecordingPrompts.h"
#include "SoftwareVersion.h"
#include "TempProgramFolder.h"
#include "ToolsManager.h"
#include "myTimer.h"
#include "readConfig.h"

#include <QDir>
#include <QMap>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '{';
    for (int i = 0; i < list.size(); ++i)
        *out << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *out << '}';
}

// The program folder, the prompt double and the window of one or more cases.
class MainWindowSetUp
{
public:
    MainWindowSetUp()
        : folder({QStringLiteral("language"), QStringLiteral("data"), QStringLiteral("data.ini"),
                  QStringLiteral("Corvanta3.3.0.5.rc"), QStringLiteral("machineSample"),
                  QStringLiteral("ChainSawLib"), QStringLiteral("ConfigEditorLanguage"),
                  QStringLiteral("UserPostProcessor"), QStringLiteral("automaticFixtures")})
    {
        resetProcessObjects();
        previousDir = QDir::currentPath();
        QDir::setCurrent(folder.Path());
        // The dock in its area unless a test asks otherwise.
        Set(QStringLiteral("MainInterface/DockWidgetArea"), QStringLiteral("0"));
    }
    ~MainWindowSetUp()
    {
        window.reset();
        resetProcessObjects();
        QDir::setCurrent(previousDir);
    }
    MainWindowSetUp(const MainWindowSetUp&) = delete;
    MainWindowSetUp& operator=(const MainWindowSetUp&) = delete;

    // Writes one key of data.ini; an empty value of nullptr-like "<absent>" removes it.
    void Set(const QString& key, const QString& value)
    {
        QSettings settings(folder.FilePath(QStringLiteral("data.ini")), QSettings::IniFormat);
        if (value == QLatin1String("<absent>"))
            settings.remove(key);
        else
            settings.setValue(key, value);
        settings.sync();
    }

    QString MachinePath() const
    {
        return folder.FilePath(QStringLiteral("machineSample/GantryAC5.xml"));
    }

    Corvanta& Build()
    {
        window = std::make_unique<Corvanta>(MachinePath());
        return *window;
    }

    static QString Text(const char* key)
    {
        return VESK::Tr(QStringLiteral("Corvanta"), QLatin1String(key));
    }
    static QString Text(const char* group, const char* key)
    {
        return VESK::Tr(QStringLiteral("Corvanta"), QLatin1String(group), QLatin1String(key));
    }

    // The main window's title for a job of that name ("bracket.vesk", or the untitled job's name
    // when empty), written out here as the user reads it.
    static QString TitleOf(const QString& jobName = QString())
    {
        return (jobName.isEmpty() ? Text("UntitledJob") : jobName) + QStringLiteral(" - ") +
               Text("Title") + QLatin1Char(' ') + GetSoftwareVersion();
    }

    TempProgramFolder folder;
    ScopedPrompts prompts;
    std::unique_ptr<Corvanta> window;
    QString previousDir;

private:
    static void resetProcessObjects()
    {
        // The player sends its lines to the hub, which is built from the configuration and
        // observes the tool library: they go first.
        VESK::myTimer::ResetForTesting();
        VESK::CNC_System_Panel::ResetForTesting();
        MotionNodeManager::ResetForTesting();
        JobPostProcessor::Install(nullptr);
        // The item editors observe the tool library: they go before it.
        VESK::IsoEditor::ResetForTesting();
        ItemEditors::ResetForTesting();
        VESK::ToolsManager::ResetForTesting();
        VESK::LanguageReader::ResetForTesting();
        ResetConfigEditorLanguageForTesting();
        ConfigReader::ResetForTesting();
    }
};

// A case with a folder, prompts and process-wide objects of its own, which builds the windows it
// needs.
class MainWindowTest : public ::testing::Test, protected MainWindowSetUp
{
};

// Cases that read the window as it starts on the sample machine, or put back what they change,
// share one window per suite: building it costs more than most such cases check. Each case
// starts without recorded prompts or answers.
class StartedWindow : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        started = std::make_unique<MainWindowSetUp>();
        started->Build();
    }
    static void TearDownTestSuite() { started.reset(); }
    void SetUp() override { started->prompts->Clear(); }

    static Corvanta& Window() { return *started->window; }
    static QString Text(const char* key) { return MainWindowSetUp::Text(key); }
    static QString Text(const char* group, const char* key)
    {
        return MainWindowSetUp::Text(group, key);
    }
    static QString TitleOf(const QString& jobName = QString())
    {
        return MainWindowSetUp::TitleOf(jobName);
    }

private:
    static inline std::unique_ptr<MainWindowSetUp> started;
};
