// The user coordinate systems section: each field is stored into the current entry when its
// editing finishes, the value only when it is three numbers; entries are added, removed and saved
// so that the machine model reads them.
#include "EditorTestSupport.h"

namespace {

// Each test gets its own copy of the gantry sample, loaded into the editor. The tests compare the
// record kept behind a list entry, read with At, with the text of the fields, so a value that is
// shown but not stored is noticed.
class CoordinateSystemTest : public EditorTest
{
protected:
    CoordinateSystemTest()
    {
        // QByteArray::replace changes each match and does nothing, without a word, when there is
        // none. The first test's check for two chains is what notices that the sample no longer
        // has this text.
        QByteArray content = folder.Read("machineSample/GantryAC5.xml");
        // The first system applies to two chains.
        content.replace("<kinematic>X->Y->Z->C->A</kinematic>\n            </kinematicChain>\n"
                        "        </userCoordinateSystem>",
                        "<kinematic>X->Y->Z->C->A</kinematic><kinematic> X->Y </kinematic>\n"
                        "            </kinematicChain>\n        </userCoordinateSystem>");
        path = folder.Write("systems.xml", content);
        Loaded(path);
        // What loading may have asked is dropped, so the tests count from zero.
        prompts->Clear();
    }

    QComboBox* List() const { return editor->Form().userCoordinateParentComboBox; }
    workCoordinateSystemStruct At(int index) const
    {
        return RecordAt<workCoordinateSystemStruct>(List(), index);
    }
    // QLineEdit emits editingFinished for Enter or a lost focus, not for setText, so the signal
    // that stores the value is sent by hand.
    static void Finish(QLineEdit* field, const QString& text)
    {
        field->setText(text);
        emit field->editingFinished();
    }

    QString path;
};

} // namespace

TEST_F(CoordinateSystemTest, TheFirstSystemIsShownWithItsFirstChain)
{
    const Ui_ConfigEditor& f = editor->Form();
    ASSERT_GE(List()->count(), 2);
    const workCoordinateSystemStruct first = At(0);
    // The file has blanks around the second chain, " X->Y ", and the record has none: a chain is
    // trimmed when it is loaded.
    EXPECT_EQ(first.kinematicChain, QStringList({"X->Y->Z->C->A", "X->Y"}));
    EXPECT_EQ(List()->currentText(), first.parent);
    EXPECT_EQ(f.userCoordinateSystemNameLineEdit->text(), first.name);
    EXPECT_EQ(f.userCoordinateSystemNickNameLineEdit->text(), first.nickName);
    EXPECT_EQ(f.userCoordinateLineEdit->text(), first.initialization);
    EXPECT_EQ(f.userCoordinateSystemKinematicChainLineEdit->text(),
              QStringLiteral("X->Y->Z->C->A"));
    // Passing through the chain field without a change keeps the chain it does not show.
    emit f.userCoordinateSystemKinematicChainLineEdit->editingFinished();
    EXPECT_EQ(At(0).kinematicChain, QStringList({"X->Y->Z->C->A", "X->Y"}));
}

TEST_F(CoordinateSystemTest, TheValueIsStoredAsTypedOnlyWhenItIsThreeNumbers)
{
    // The flag tells whether the text is stored. Blanks may be repeated or stand at the ends, but
    // a tab does not separate numbers, and inf is refused although it can be read as a floating
    // point value.
    const std::pair<const char*, bool> values[] = {
        {"100 -20.5 3e2", true}, {"1  2 3", true},   {" 1 2 3 ", true},  {"1\t2\t3", false},
        {"1,5 2 3", false},      {"1 2", false},     {"1 2 3 4", false}, {"", false},
        {"x y z", false},        {"inf 0 0", false},
    };
    for (const auto& value : values) {
        SCOPED_TRACE(value.first);
        const QString before = At(0).initialization;
        prompts->Clear();
        Finish(editor->Form().userCoordinateLineEdit, value.first);
        // Accepted text is kept to the letter, blanks included. After " 1 2 3 " the seven texts
        // that follow are refused, and the record holds " 1 2 3 " through all of them.
        EXPECT_EQ(At(0).initialization, value.second ? QString(value.first) : before);
        EXPECT_EQ(Asked(English("FormatErrorMsg", "userCoordinateSystemGroupBox")),
                  value.second ? 0 : 1);
        // A refused value stays in the field for mending.
        EXPECT_EQ(editor->Form().userCoordinateLineEdit->text(), QString(value.first));
        if (!value.second) {
            EXPECT_EQ(prompts->Requests().back().title,
                      English("Title", "userCoordinateSystemGroupBox"));
        }
    }
}

TEST_F(CoordinateSystemTest, ARefusedValueIsWarnedOnceThoughTheWarningTakesTheFocus)
{
    QLineEdit* value = editor->Form().userCoordinateLineEdit;
    // The prompts run this lambda while the warning is up, as a real dialog makes the field lose
    // the focus and finish its editing again. Without a guard against that, the refused text would
    // be warned about more than once.
    ScopedHandler<FocusTakingPrompts> focus([value] { emit value->editingFinished(); });
    Finish(value, "1 2");
    EXPECT_EQ(focus->Requests().size(), 1u);
}

TEST_F(CoordinateSystemTest, NameAliasParentAndChainAreStoredWhenTheirEditingFinishes)
{
    const Ui_ConfigEditor& f = editor->Form();
    Finish(f.userCoordinateSystemNameLineEdit, "G59");
    Finish(f.userCoordinateSystemNickNameLineEdit, " right table ");
    Finish(List()->lineEdit(), "Z");
    Finish(f.userCoordinateSystemKinematicChainLineEdit, "X->Y");
    const workCoordinateSystemStruct first = At(0);
    EXPECT_EQ(first.name, QStringLiteral("G59"));
    EXPECT_EQ(first.nickName, QStringLiteral(" right table "));
    EXPECT_EQ(first.parent, QStringLiteral("Z"));
    EXPECT_EQ(List()->itemText(0), QStringLiteral("Z"));
    EXPECT_EQ(first.kinematicChain, QStringList({"X->Y"}));
    // An emptied chain field gives one empty chain.
    Finish(f.userCoordinateSystemKinematicChainLineEdit, "");
    EXPECT_EQ(At(0).kinematicChain, QStringList({""}));

    ASSERT_TRUE(editor->SaveConfig());
    ConfigReader reader;
    reader.SetConfig(path);
    ASSERT_TRUE(reader.IsValid());
    const workCoordinateSystemStruct* read = reader.GetUserCoordinateSystems().first();
    EXPECT_EQ(read->name, QStringLiteral("G59"));
    EXPECT_EQ(read->parent, QStringLiteral("Z"));
    // One empty chain is a list with one empty string, not an empty list, and the saved file keeps
    // that difference.
    EXPECT_EQ(read->kinematicChain, QStringList({""}));
}

TEST_F(CoordinateSystemTest, AddKeepsTheShownSystemAndRemoveShowsTheNeighbour)
{
    const Ui_ConfigEditor& f = editor->Form();
    const int count = List()->count();
    const QString shownName = f.userCoordinateSystemNameLineEdit->text();
    editor->AddUserCoordinateSystem();
    EXPECT_EQ(List()->count(), count + 1);
    EXPECT_EQ(List()->itemText(count), QString());
    EXPECT_EQ(List()->currentIndex(), 0);
    EXPECT_EQ(f.userCoordinateSystemNameLineEdit->text(), shownName);
    EXPECT_EQ(At(count), workCoordinateSystemStruct());

    editor->RemoveUserCoordinateSystem();
    // At(0) is read after the removal, so it is the entry that has moved up into the place of the
    // removed one.
    EXPECT_EQ(f.userCoordinateSystemNameLineEdit->text(), At(0).name);
    // The loop ends only because each call takes one entry away.
    while (List()->count() > 0)
        editor->RemoveUserCoordinateSystem();
    EXPECT_TRUE(f.userCoordinateLineEdit->text().isEmpty());
    EXPECT_TRUE(f.userCoordinateSystemNameLineEdit->text().isEmpty());
    EXPECT_TRUE(f.userCoordinateSystemKinematicChainLineEdit->text().isEmpty());
    // Nothing to store into.
    Finish(f.userCoordinateSystemNameLineEdit, "G54");
    Finish(f.userCoordinateLineEdit, "0 0 0");
    editor->RemoveUserCoordinateSystem();
    EXPECT_EQ(List()->count(), 0);
}
