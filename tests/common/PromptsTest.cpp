/*
 * Checks that code which asks the user something gets an answer even when nobody can click.
 * Requests reach the handler that Prompts::Install last put in place, so the tests vary what
 * stands behind it: the Qt handler, which answers at once on a platform without a screen, or a
 * recording double with scripted answers. That handler is shared state, so a test that swaps it
 * hands the former one back at its end. The last test searches the product's sources for Qt
 * dialogs opened past this route.
 */
#include "Prompts.h"

#include "LogCapture.h"
#include "RecordingPrompts.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

// The default button does not decide the fallback: Yes and No with Yes as the default still give
// No, so an unattended run declines. A lone button is the answer whatever its role.
TEST(Prompts, FallbackIsTheEscapeLikeButtonOffered)
{
    struct
    {
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton expected;
    } cases[] = {
        {QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::Ok},
        {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No},
        {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel},
        {QMessageBox::Yes, QMessageBox::NoButton, QMessageBox::Yes},
        {QMessageBox::Save | QMessageBox::Discard, QMessageBox::Discard, QMessageBox::Discard},
    };
    for (const auto& c : cases) {
        Prompts::MessageRequest request;
        request.buttons = c.buttons;
        request.defaultButton = c.defaultButton;
        EXPECT_EQ(Prompts::FallbackAnswer(request), c.expected);
    }
}

TEST(Prompts, RealDialogsNeverBlockWithoutAScreen)
{
    // Even with the production handler installed, a run on the offscreen platform answers at once.
    auto previous = Prompts::Install(std::make_unique<Prompts::QtPromptHandler>());
    ASSERT_TRUE(Prompts::QtPromptHandler::IsHeadless());
    LogCapture log;
    EXPECT_EQ(Prompts::Question(nullptr, "Title", "Delete?"), QMessageBox::No);
    EXPECT_EQ(Prompts::Warning(nullptr, "Title", "Careful"), QMessageBox::Ok);
    EXPECT_FALSE(Prompts::Handler().GetItem({}).has_value());
    EXPECT_FALSE(Prompts::Handler().GetText({}).has_value());
    EXPECT_FALSE(Prompts::Handler().GetDouble({}).has_value());
    EXPECT_TRUE(Prompts::Handler().GetOpenFileName({}).isEmpty());
    EXPECT_TRUE(Prompts::Handler().GetSaveFileName({}).isEmpty());
    EXPECT_TRUE(Prompts::Handler().GetExistingDirectory({}).isEmpty());
    EXPECT_FALSE(Prompts::Handler().GetColor({}).isValid());
    EXPECT_TRUE(log.Contains("Delete?"));
    Prompts::Install(std::move(previous));
}

TEST(Prompts, DoubleRecordsAndAnswersInOrder)
{
    ScopedPrompts prompts;
    prompts->AnswerButton(QMessageBox::Yes);
    prompts->AnswerText("answer");
    EXPECT_EQ(Prompts::Question(nullptr, "Q", "Sure?"), QMessageBox::Yes);
    Prompts::TextRequest request;
    request.title = "Name";
    EXPECT_EQ(Prompts::Handler().GetText(request), std::optional<QString>("answer"));
    EXPECT_FALSE(Prompts::Handler().GetText(request).has_value()); // nothing scripted: cancelled
    ASSERT_EQ(prompts->Requests().size(), 3u);
    EXPECT_EQ(prompts->Requests()[0].text, QStringLiteral("Sure?"));
    EXPECT_EQ(prompts->Requests()[1].kind, QStringLiteral("text"));
}

// Every dialog of the product goes through the facade, so no headless run can block on one.
TEST(Prompts, NoSourceOutsideTheFacadeOpensAModalDialogDirectly)
{
    // The last alternative catches a box built as a variable, such as "QMessageBox box(", which
    // the patterns for static calls miss. A reference parameter does not match, because blanks
    // must follow the class name.
    const QRegularExpression direct(
        "QMessageBox::(information|warning|critical|question|about)\\s*\\(|"
        "QFileDialog::get\\w+\\s*\\(|QInputDialog::get\\w+\\s*\\(|QColorDialog::getColor\\s*\\(|"
        "\\bQMessageBox\\s+\\w+\\s*[({]");
    QDirIterator it(QStringLiteral(CORVANTA_TEST_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    int scanned = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith("/common/Prompts.cpp"))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        ++scanned;
        EXPECT_FALSE(text.contains(direct)) << path.toStdString();
    }
    // A wrong source directory would yield no files and let the loop pass with nothing checked;
    // the minimum count turns that into a failure.
    EXPECT_GT(scanned, 5);
}
