// The travel-limit check of the drill and spiral item editors: it checks what the form says, not
// the values last applied, in one window that each check replaces.
#include "MadeItemsTestSupport.h"

#include "DrillEditor.h"
#include "ItemEditors.h"
#include "RecEditor.h"
#include "overStrock.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

void Finish(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

QList<overStrock*> LimitWindows(const QWidget* editor)
{
    QList<overStrock*> windows;
    for (QObject* child : editor->children())
        if (auto* window = dynamic_cast<overStrock*>(child))
            windows << window;
    return windows;
}

class EditorLimitCheck : public MadeItemsTest
{
protected:
    void SetUp() override
    {
        MadeItemsTest::SetUp();
        ItemEditors::Install();
    }
};

} // namespace

TEST_F(EditorLimitCheck, TheCheckIsOfTheFormInOneWindow)
{
    struct Case
    {
        const char* name;
        std::function<VESK::PlacedItemEditor*()> open;
    };
    const Case cases[] = {
        {"drill editor",
         [this]() -> VESK::PlacedItemEditor* {
             AddDrill();
             return VESK::DrillEditor::existingInstance();
         }},
        {"spiral editor",
         [this]() -> VESK::PlacedItemEditor* {
             AddRec();
             return VESK::RecEditor::existingInstance();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VESK::PlacedItemEditor* editor = c.open();
        ASSERT_NE(editor, nullptr);
        QPushButton* check = editor->Button(QStringLiteral("LimitedCheckButton"));
        ASSERT_NE(check, nullptr);

        // Far beyond the travel of X, typed and not applied.
        Finish(editor->AttitudeEdit(QStringLiteral("X")), QStringLiteral("99999"));
        check->click();
        QList<overStrock*> windows = LimitWindows(editor);
        ASSERT_EQ(windows.size(), 1);
        EXPECT_TRUE(windows.front()->overLimited) << "the check is of the form";

        // Back within the travel: the next check says so, in the same single window.
        Finish(editor->AttitudeEdit(QStringLiteral("X")), QStringLiteral("0"));
        check->click();
        windows = LimitWindows(editor);
        ASSERT_EQ(windows.size(), 1) << "one check window";
        EXPECT_FALSE(windows.front()->overLimited);
        EXPECT_TRUE(windows.front()->isVisible());
        windows.front()->close();
        editor->close();
    }
}
