#pragma once
// The configuration editor's tests: a program folder with the shipped editor texts, interface
// texts, version file and sample machines, which is also the working directory (as in the
// program); the recording prompt double; the process-wide language objects dropped around each
// test. Helpers build a window and find its widgets by object name.
#include "ConfigEditorLanguage.h"
#include "EditorPrinters.h"
#include "LanguageReader.h"
#include "LogCapture.h"
#include "MachineDescriptionWriter.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"
#include "machineConfig.h"
#include "readConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Prompts in which a message box takes the focus from the field being edited, as a real box does:
// while the box is open the field's editing finishes once more (run once per box).
class FocusTakingPrompts : public RecordingPrompts
{
public:
    explicit FocusTakingPrompts(std::function<void()> focusLost) : m_focusLost(std::move(focusLost))
    {
    }
    QMessageBox::StandardButton Message(const Prompts::MessageRequest& request) override
    {
        if (!m_inside) {
            m_inside = true;
            m_focusLost();
            m_inside = false;
        }
        return RecordingPrompts::Message(request);
    }

private:
    std::function<void()> m_focusLost;
    bool m_inside = false;
};

// Installs prompts for its lifetime and gives the previous ones back.
template <typename Handler> class ScopedHandler
{
public:
    template <typename... Args> explicit ScopedHandler(Args&&... args)
    {
        auto handler = std::make_unique<Handler>(std::forward<Args>(args)...);
        m_handler = handler.get();
        m_previous = Prompts::Install(std::move(handler));
    }
    ~ScopedHandler() { Prompts::Install(std::move(m_previous)); }
    Handler* operator->() { return m_handler; }

private:
    Handler* m_handler;
    std::unique_ptr<Prompts::PromptHandler> m_previous;
};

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

    // The item texts of a list, the texts of one column of a table's rows.
    static QStringList Items(const QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    static QStringList Rows(const QTreeWidgetItem* top, int column = 0)
    {
        QStringList texts;
        for (int i = 0; i < top->childCount(); ++i)
            texts << top->child(i)->text(column);
        return texts;
    }

    // The record of an entry of a list section.
    template <typename Record> static Record RecordAt(const QComboBox* box, int index)
    {
        return box->itemData(index).value<Record>();
    }

    // A description file of the tests' own (tests/data) copied into the program folder.
    QString TestData(const QString& relative, const QString& as = QString()) const
    {
        QFile file(TempProgramFolder::RepoRoot() + QStringLiteral("/tests/data/") + relative);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        return folder.Write(as.isEmpty() ? QFileInfo(relative).fileName() : as, file.readAll());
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
