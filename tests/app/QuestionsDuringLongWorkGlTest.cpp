// Questions asked during long work in the real main window on a real display, with the Qt dialogs
// themselves (not the recording double) and the progress window shown as soon as the work starts:
// the tool question of an open, the save dialog and the messages of a Generate of a job never
// saved. Each question stays the window that takes the input, with the progress window out of its
// way, and is answered by a click or by typing; the progress window did not come up over it.
#include "MainWindowTestSupport.h"

#include "LongJobProject.h"
#include "LongWork.h"
#include "ProgressWindow.h"
#include "ToolsManager.h"
#include "UserPostProcessor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

// What a question looked like once it had been open for a while, before it was answered.
struct SeenQuestion
{
    QString what;               // a message box's text, or a file or input dialog's class
    bool takesTheInput = false; // the top of the modal windows: a click on it answers it
    bool progressShown = false;
};

// Looks at each question the action asks once it has been open long enough for the progress
// window to come up over it (if it would), and answers it as answer says, with a click or keys on
// the question itself. A question that cannot take the input for three seconds is closed, so that
// a failing case ends.
class Answerer
{
public:
    using Answer = std::function<void(QDialog&)>;

    Answerer(ProgressWindow* progress, std::vector<Answer> answers)
        : m_progress(progress), m_answers(std::move(answers))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start();
    }

    const std::vector<SeenQuestion>& Seen() const { return m_seen; }

private:
    static QDialog* openQuestion()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            if (dialog && dialog->isVisible() && dialog->isModal() &&
                (qobject_cast<QMessageBox*>(dialog) || qobject_cast<QFileDialog*>(dialog) ||
                 qobject_cast<QInputDialog*>(dialog)))
                return dialog;
        }
        return nullptr;
    }

    void look()
    {
        QDialog* question = openQuestion();
        if (question != m_question) {
            m_question = question;
            m_open.start();
        }
        if (!question || m_open.elapsed() < 300)
            return;
        SeenQuestion seen;
        if (auto* box = qobject_cast<QMessageBox*>(question))
            seen.what = box->text();
        else
            seen.what = QLatin1String(question->metaObject()->className());
        seen.takesTheInput = QApplication::activeModalWidget() == question;
        seen.progressShown = m_progress->isVisible();
        if (!seen.takesTheInput && m_open.elapsed() < 3000)
            return;
        m_seen.push_back(seen);
        m_question = nullptr;
        const size_t index = m_seen.size() - 1;
        if (!seen.takesTheInput || index >= m_answers.size()) {
            question->done(QDialog::Rejected);
            return;
        }
        m_answers[index](*question);
    }

    ProgressWindow* m_progress;
    std::vector<Answer> m_answers;
    std::vector<SeenQuestion> m_seen;
    QDialog* m_question = nullptr;
    QElapsedTimer m_open;
    QTimer m_timer;
};

// A click on the message box's button of that kind.
Answerer::Answer Click(QMessageBox::StandardButton which)
{
    return [which](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        QAbstractButton* button = box.button(which);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

// The name typed into the save dialog, then Enter.
Answerer::Answer TypeFileName(const QString& name)
{
    return [name](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

class QuestionsDuringLongWork : public MainWindowTest
{
protected:
    void SetUp() override
    {
        LongWork::SetShowAfterForTesting(0);
        Build();
        window->show();
        LongJobProject::InstallFinishingTool();
        VESK::UserPostProcessor::getInstance()->SetCurrentTemplate(QStringLiteral("Plain"));
        const ToolData tool(*VESK::ToolsManager::getInstance()->GetInstalledTools().first());
        project = LongJobProject::WithIsoItem(window->ProjectToJson(),
                                              LongJobProject::FinishingProgram(20000), tool);
    }
    void TearDown() override { LongWork::SetShowAfterForTesting(-1); }

    QString projectFile() const { return folder.FilePath(QStringLiteral("finish.vesk")); }

    void writeProject()
    {
        QFile file(projectFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(project).toJson());
    }

    static void expectAnswerable(const std::vector<SeenQuestion>& seen, size_t count)
    {
        ASSERT_EQ(seen.size(), count);
        for (const SeenQuestion& question : seen) {
            EXPECT_TRUE(question.takesTheInput)
                << question.what.toStdString() << ": another window takes the input";
            EXPECT_FALSE(question.progressShown)
                << question.what.toStdString() << ": the progress window is shown over it";
        }
    }

    QJsonObject project;
};

TEST_F(QuestionsDuringLongWork, TheToolQuestionOfAnOpenIsAnsweredByAClick)
{
    writeProject();
    const RealPrompts real;
    Answerer answerer(window->Progress(), {Click(QMessageBox::Yes)});
    window->OpenFile(projectFile());
    expectAnswerable(answerer.Seen(), 1);
    EXPECT_EQ(answerer.Seen()[0].what, Text("AskUpdateToolList"));
    EXPECT_EQ(window->ProjectPath(), projectFile()) << "the open did not end";
    EXPECT_FALSE(window->Progress()->isVisible());
    EXPECT_EQ(VESK::ToolsManager::getInstance()->GetInstalledTools().size(), 1);
}

TEST_F(QuestionsDuringLongWork, AGenerateOfAJobNeverSavedAsksForItsNameAndWritesTheFile)
{
    prompts->AnswerButton(QMessageBox::Yes); // the tool question of the job read in
    window->ProjectFromJson(project);
    ASSERT_TRUE(window->ProjectPath().isEmpty());
    const QString saved = folder.DocumentsPath() + QStringLiteral("/bracket.vesk");
    {
        const RealPrompts real;
        // The save dialog, "The project is saved.", and the Generate's own message at its end.
        Answerer answerer(window->Progress(),
                          {TypeFileName(saved), Click(QMessageBox::Ok), Click(QMessageBox::Ok)});
        window->GenerateIsoCode();
        expectAnswerable(answerer.Seen(), 3);
        ASSERT_GE(answerer.Seen().size(), 2u);
        EXPECT_EQ(answerer.Seen()[0].what, "QFileDialog");
        EXPECT_EQ(answerer.Seen()[1].what, Text("SaveFile", "Sucessful"));
    }
    EXPECT_EQ(window->ProjectPath(), saved);
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_TRUE(QFile::exists(folder.DocumentsPath() + QStringLiteral("/bracket.nc")));
    EXPECT_FALSE(window->Progress()->isVisible());
}

// After the user's Cancel in the progress window the action asks nothing more: its next question,
// of any kind, comes up as no window at all and is answered as a cancelled one. (The code of the
// program's actions checks for the cancel itself before it asks; the prompts check it once more.)
TEST_F(QuestionsDuringLongWork, AfterACancelTheActionsNextQuestionShowsNoWindow)
{
    const RealPrompts real;
    // A question that does come up is seen, and closed, so that a failing case ends.
    Answerer answerer(window->Progress(), {});
    Corvanta* parent = window.get();
    struct Case
    {
        const char* name;
        std::function<bool()> answeredAsCancelled; // asks, and tells how it was answered
    };
    const Case cases[] = {
        {"message",
         [parent] {
             return Prompts::Question(parent, QStringLiteral("Generate"),
                                      QStringLiteral("Write the NC output without them?"),
                                      QMessageBox::Yes | QMessageBox::No,
                                      QMessageBox::Yes) == QMessageBox::No;
         }},
        {"save file",
         [parent] {
             Prompts::FileRequest request;
             request.parent = parent;
             return Prompts::Handler().GetSaveFileName(request).isEmpty();
         }},
        {"item",
         [parent] {
             Prompts::ItemRequest request;
             request.parent = parent;
             request.items = QStringList{QStringLiteral("a"), QStringLiteral("b")};
             return !Prompts::Handler().GetItem(request);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LongWork::Action action(QStringLiteral("Generate"));
        // The user clicks Cancel as soon as the progress window offers it.
        QTimer cancel;
        cancel.setInterval(20);
        QObject::connect(&cancel, &QTimer::timeout, [this, &cancel] {
            QPushButton* button = window->Progress()->CancelButton();
            if (!window->Progress()->isVisible() || !button->isEnabled())
                return;
            cancel.stop();
            QTest::mouseClick(button, Qt::LeftButton);
        });
        cancel.start();
        EXPECT_FALSE(LongWork::Run(QStringLiteral("plan"), 1, [] {
            QElapsedTimer waited;
            waited.start();
            while (!LongWork::StopRequested() && waited.elapsed() < 30000)
                QThread::msleep(1);
        }));
        ASSERT_TRUE(LongWork::Cancelled()) << "the Cancel was not clicked";
        EXPECT_TRUE(c.answeredAsCancelled());
    }
    EXPECT_TRUE(answerer.Seen().empty())
        << answerer.Seen().front().what.toStdString() << " came up after the cancel";
}

} // namespace
