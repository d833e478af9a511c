#pragma once
// The configuration editor's tests: a program folder with the shipped editor texts, interface
// texts, version file and sample machines, which is also the working directory (as in the
// program); the recording prompt double; the process-wide language objects dropped around each
// test. Helpers build a window and find its widgets by object name.
#include "ConfigEditorLanguage.h"
#include "LanguageReader.h"
#include "LogCapture.h"
#include "MachineDescriptionWriter.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"
#include "machineConfig.h"
#include "readConfig.h"

#include <QDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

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

class EditorTest : public ::testing::Test
{
protected:
    EditorTest()
        : folder({QStringLiteral("ConfigEditorLanguage"), QStringLiteral("language"),
                  QStringLiteral("data.ini"), QStringLiteral("Corvanta3.3.0.5.rc"),
                  QStringLiteral("machineSample")})
    {
        resetLanguages();
        previousDir = QDir::currentPath();
        QDir::setCurrent(folder.Path());
        LogCapture::Clear();
    }
    ~EditorTest() override
    {
        editor.reset();
        resetLanguages();
        QDir::setCurrent(previousDir);
    }

    machineConfig& Build(const QString& language = QStringLiteral("English"))
    {
        editor = std::make_unique<machineConfig>(language);
        return *editor;
    }

    // A window that has loaded a description.
    machineConfig& Loaded(const QString& path)
    {
        machineConfig& w = editor ? *editor : Build();
        w.LoadConfig(path);
        return w;
    }

    QString Sample(const char* name = "GantryAC5") const
    {
        return folder.FilePath(QStringLiteral("machineSample/%1.xml").arg(QLatin1String(name)));
    }

    template <typename Widget> Widget* Find(const char* name) const
    {
        return editor->findChild<Widget*>(QLatin1String(name));
    }

    // The messages asked so far whose text contains fragment.
    int Asked(const QString& fragment)
    {
        int count = 0;
        for (const RecordingPrompts::Asked& asked : prompts->Requests())
            count += asked.text.contains(fragment) ? 1 : 0;
        return count;
    }

    // A text of the shipped English editor language.
    static QString English(const char* key, const char* group = nullptr)
    {
        const QJsonObject texts = ReadConfigEditorLanguage(QStringLiteral("English"));
        const QJsonObject object = group ? VESK::JsonObject(texts, QLatin1String(group)) : texts;
        return VESK::JsonText(object, QLatin1String(key));
    }

    TempProgramFolder folder;
    ScopedPrompts prompts;
    std::unique_ptr<machineConfig> editor;
    QString previousDir;

private:
    static void resetLanguages()
    {
        ResetConfigEditorLanguageForTesting();
        VESK::LanguageReader::ResetForTesting();
    }
};
