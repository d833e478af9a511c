// Windows of the real program as a person meets them under a window manager, driven through the
// X server only: the machine editor closed with the close button of its title bar asks before it
// loses what was typed, and the travel-limit check of an item without code answers in a box with
// its OK, over the item's editor. The screens at the end: build/artifacts/byhand_<test>.png.
#include "ByHandSupport.h"

#include <QJsonArray>

using namespace ByHand;

namespace {

class ByHandWindows : public ByHandRun
{
protected:
    // The window manager's close button of the window: at the right end of the title bar it draws
    // above the window where it now stands.
    QPoint CloseButtonOf(const QJsonObject& window) const
    {
        const QMargins frame = WindowManager::FrameExtents(IdOf(window));
        const QRect client = RectOf(Fresh(window));
        return QPoint(client.right() + frame.right() - frame.top() / 2,
                      client.top() - frame.top() / 2);
    }

    // The machine editor, opened from the Settings menu (its entry shows in the administrator's
    // view, switched on the first time), placed and with the focus.
    QJsonObject OpenTheMachineEditor()
    {
        if (!administrator &&
            !ChooseMenu(QStringLiteral("Settings"), QStringLiteral("Administrator")))
            return QJsonObject();
        administrator = true;
        if (!ChooseMenu(QStringLiteral("Settings"), QStringLiteral("Edit machine")))
            return QJsonObject();
        const QJsonObject editor = WaitForTitle(QStringLiteral("Machine configuration"));
        if (editor.isEmpty() || !AboveEverything(editor))
            return QJsonObject();
        return editor;
    }

    // The machine's name as the editor's field shows it.
    QJsonObject NameField(const QJsonObject& editor)
    {
        return WidgetOf(Fresh(editor), QStringLiteral("QLineEdit"),
                        QStringLiteral("machineNameLineEdit"));
    }

    // The descriptions of the user folder that hold the text.
    QStringList SavedDescriptionsHolding(const QString& text) const
    {
        QStringList found;
        const QString machines = UserFile(QStringLiteral("machineSample"));
        for (const QString& name : QDir(machines).entryList({QStringLiteral("*.xml")}))
            if (QString::fromUtf8(FileBytes(machines + QLatin1Char('/') + name)).contains(text))
                found << name;
        return found;
    }

    static QByteArray FileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool administrator = false;
};

// A project of one ISO item under G54 whose program cannot be converted (an arc whose radius
// cannot reach its end point), with its tool installed.
QByteArray FailedItemProject()
{
    const QJsonObject tool{{"Index", 1},       {"SpindleNo", 1},         {"ToolNo", 3},
                           {"Type", 0},        {"Direction", 0},         {"Length", 120.0},
                           {"Diameter", 10.0}, {"HandleDiameter", 10.0}, {"BladeLength", 30.0},
                           {"Rpm", 16000.0},   {"Annonation", "finish"}};
    const QJsonObject item{
        {"itemName", "userCodeItem0"},
        {"type", 1001},
        {"checkState", true},
        {"sourceCodeName", "unreachable_arc"},
        {"sourceCodeString", "%\nG90 G17\nG0 X0 Y0 Z50\nG1 Z2 F1200\nG2 X100 Y0 R1\nM30\n"},
        {"userCoordinateSystemId", 0},
        {"tool", tool},
        {"itemRPM", 16000}};
    const QJsonObject project{
        {"version", "3.3.0.5"},
        {"StandardTurnavel_4S", QJsonObject{{"toolList", QJsonObject{{"tool0", tool}}}}},
        {"ProgramsTreeWidget",
         QJsonObject{{"class UserTopItemManager * __ptr64",
                      QJsonObject{{"G54", QJsonObject{{"G54", QJsonArray{item}}}}}}}}};
    return QJsonDocument(project).toJson(QJsonDocument::Compact);
}

} // namespace

// The machine's name changed in the editor, then the close button of its title bar: the editor
// asks Save, Discard or Cancel. Cancel keeps it open with the name typed; Discard closes it and
// writes nothing; the next editor, changed and closed the same way, saves on Save. An editor
// without changes closes without a question.
TEST_F(ByHandWindows, TheMachineEditorAsksBeforeItsCloseButtonLosesItsEdits)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const QString unsaved = QStringLiteral("The machine description");
    QJsonObject editor = OpenTheMachineEditor();
    ASSERT_FALSE(editor.isEmpty());
    const QString name = TextOf(NameField(editor));
    ASSERT_FALSE(name.isEmpty());

    // Unchanged: the close button closes it at once.
    Click(CloseButtonOf(editor));
    ASSERT_TRUE(Gone(editor)) << "the editor without changes did not close";

    editor = OpenTheMachineEditor();
    ASSERT_FALSE(editor.isEmpty());
    TypeInto(NameField(editor), QStringLiteral("renamed_by_hand"));
    ASSERT_TRUE(WaitUntil([&] { return TextOf(NameField(editor)) == "renamed_by_hand"; }));

    // Cancel: the editor stays, with what was typed.
    Click(CloseButtonOf(editor));
    const QJsonObject asked = WaitForBox(QStringLiteral("has changes that are not saved"));
    ASSERT_FALSE(asked.isEmpty()) << "closing the editor asked nothing";
    EXPECT_TRUE(LabelTexts(asked).contains(unsaved)) << LabelTexts(asked).toStdString();
    for (const char* button : {"Save", "Discard", "Cancel"})
        EXPECT_FALSE(
            WidgetOf(asked, QStringLiteral("QPushButton"), QLatin1String(button)).isEmpty())
            << button;
    ASSERT_TRUE(AnswerByClick(asked, QStringLiteral("Cancel")));
    ASSERT_TRUE(Settled(editor));
    EXPECT_EQ(TextOf(NameField(editor)), QStringLiteral("renamed_by_hand"));

    // Discard: the editor goes, nothing is written.
    Click(CloseButtonOf(editor));
    ASSERT_TRUE(AnswerInTurn(
        {{QStringLiteral("has changes that are not saved"), QStringLiteral("Discard"), {}}}));
    ASSERT_TRUE(Gone(editor));
    EXPECT_TRUE(SavedDescriptionsHolding(QStringLiteral("renamed_by_hand")).isEmpty());

    // Save: written as the editor's own save writes it, then the editor goes.
    editor = OpenTheMachineEditor();
    ASSERT_FALSE(editor.isEmpty());
    EXPECT_EQ(TextOf(NameField(editor)), name) << "a discarded name came back";
    TypeInto(NameField(editor), QStringLiteral("saved_by_hand"));
    ASSERT_TRUE(WaitUntil([&] { return TextOf(NameField(editor)) == "saved_by_hand"; }));
    Click(CloseButtonOf(editor));
    ASSERT_TRUE(AnswerInTurn(
        {{QStringLiteral("has changes that are not saved"), QStringLiteral("Save"), {}},
         {QStringLiteral("The machine description was saved."), QStringLiteral("OK"), {}}}));
    ASSERT_TRUE(Gone(editor));
    EXPECT_EQ(SavedDescriptionsHolding(QStringLiteral("<machineName>saved_by_hand<")).size(), 1);
    // The boxes answered left no X error in the log.
    EXPECT_FALSE(Log().contains(QStringLiteral("XCB error"))) << Log().toStdString();
}

// An item whose program could not be converted, its editor opened from its menu, Check travel
// limits: a box says there is nothing to check, over the editor (not at a corner of the screen),
// on top with the focus, and its OK answers it; the editor stays.
TEST_F(ByHandWindows, TheTravelLimitBoxOfAFailedItemComesUpOverItsEditorWithItsOk)
{
    const QString project = folder.Write(QStringLiteral("jobs/arc.vesk"), FailedItemProject());
    ASSERT_NO_FATAL_FAILURE(Start());
    // File > Open; the open asks about the project's tools and tells of the item that failed.
    ASSERT_TRUE(ChooseMenu(QStringLiteral("File"), QStringLiteral("Open")));
    const QJsonObject dialog = WaitForTitle(QStringLiteral("Open project"));
    ASSERT_FALSE(dialog.isEmpty());
    ASSERT_TRUE(ChooseFile(dialog, project));
    ASSERT_TRUE(AnswerInTurn(
        {{QStringLiteral("Update the project's tools"), QStringLiteral("No"), {}},
         {QStringLiteral("cannot make an arc through the two points"), QStringLiteral("OK"), {}}}));
    ASSERT_TRUE(WorkDone());
    const QJsonObject item =
        WaitForRow(main, QStringLiteral("ProgramsTreeWidget"), QString(), QStringLiteral("G54"));
    ASSERT_FALSE(item.isEmpty());
    ASSERT_TRUE(ChooseFromMenu(CenterOf(item), 3, QStringLiteral("Edit")));
    const QJsonObject editor = WaitForTitle(QStringLiteral("ISO item editor"));
    ASSERT_FALSE(editor.isEmpty());
    ASSERT_TRUE(AboveEverything(editor));

    Click(CenterOf(WidgetOf(Fresh(editor), QStringLiteral("QPushButton"),
                            QStringLiteral("Check travel limits"))));
    const QJsonObject box = WaitForBox(QStringLiteral("This item has no code to check"));
    ASSERT_FALSE(box.isEmpty());
    ASSERT_TRUE(AboveEverything(box));
    EXPECT_EQ(Fresh(box).value(QStringLiteral("title")).toString(),
              QStringLiteral("Travel-limit check"));
    // Over its editor: the box's middle lies within the editor.
    const QRect over = RectOf(Fresh(editor));
    EXPECT_TRUE(over.contains(RectOf(Fresh(box)).center()))
        << "box at " << RectOf(Fresh(box)).center().x() << "," << RectOf(Fresh(box)).center().y()
        << ", editor " << over.x() << "," << over.y() << " " << over.width() << "x"
        << over.height();
    ASSERT_TRUE(AnswerByClick(box, QStringLiteral("OK")));
    EXPECT_TRUE(Settled(editor));
    EXPECT_FALSE(Log().contains(QStringLiteral("XCB error"))) << Log().toStdString();
}
