// The editor window: its form, its texts, the keyboard, closing, the colour choice and the path
// toggle.
#include "EditorTestSupport.h"
#include "EditorValues.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

namespace {

// The form's widgets by class, as the sections name them.
const std::vector<std::pair<const char*, QStringList>> kWidgets = {
    {"QSplitter", {"splitter_2", "splitter"}},
    {"QWidget",
     {"paraWidget1", "paraWidget2", "paraWidget3", "buttonsWidget",
      "userDefinedCommandSetTabWidgetPage1", "tab", "tab_2"}},
    {"QCommandLinkButton", {"ConfigDirLinkButton"}},
    {"QGroupBox",
     {"machineParametersGroupBox", "numericalAxisParametersGroupBox", "non_numericalAxisGroupBox",
      "TCPDATAGroup", "userCoordinateSystemGroupBox", "interpolationParameters"}},
    {"QTabWidget", {"userDefinedCommandSetTabWidget"}},
    {"QTreeWidget", {"CollisionObjectsTreeWidget", "UserFixtureTreeWidget"}},
    {"QComboBox",
     {"systemVendorComboBox", "decimalsComboBox", "kinematicChainComboBox", "numericalAxisComboBox",
      "numericalAxisTypeComboBox", "non_numericalAxisComboBox", "non_numericalAxisTypeComboBox",
      "whichSpindleComboBox", "userCoordinateParentComboBox", "startListComboBox"}},
    {"QCheckBox", {"numericalAxisIsRtcpCheckBox", "spindleStartCCWCheckBox"}},
    {"QPlainTextEdit", {"spindleToolChangePlainTextEdit", "startPlainTextEdit"}},
    {"QPushButton",
     {"newPushButton",
      "cancelButton",
      "applyButton",
      "okButton",
      "addKinematicChainButton",
      "removeKinematicChainButton",
      "numericalAxisAddButton",
      "numericalAxisRemoveButton",
      "numericalAxisCalculateAccButton",
      "numericalAxisColorButton",
      "numericalAxisModelPathButton",
      "numericalPathConversionButton",
      "numericalAxisApplyBtn",
      "non_numericalAxisAddButton",
      "non_numericalAxisRemoveButton",
      "non_numericalAxisColorButton",
      "non_numericalAxisModelPathButton",
      "non_numericalPathConversionButton",
      "non_numericalAxisApplyButton",
      "spindleApplyButton",
      "addSpindleButton",
      "removeSpindleButton",
      "spindleColorButton",
      "addUserCoordinateSystemButton",
      "removeUserCoordinateSystemButton",
      "UpdateCollisionObjectListButton",
      "UpdateUserFixtureButton"}},
    {"QLineEdit",
     {"machineNameLineEdit",
      "machineTypeLineEdit",
      "machineSerialNumberLineEdit",
      "kinematicChainDefinedLineEdit",
      "numericalAxisNickNameLineEdit",
      "numericalAxisIdLineEdit",
      "numericalAxisMaxVelocityLineEdit",
      "numericalAxisHomePositionLineEdit",
      "numericalAxisAccelerationLineEdit",
      "numericalAxisInitializationLineEdit",
      "numericalAxisJerkLineEdit",
      "numericalAxisDirectionLineEdit",
      "numericalAxisColorLineEdit",
      "numericalAxisUpperLineEdit",
      "numericalAxisLowerLineEdit",
      "numericalAxisModelPathLineEdit",
      "non_numericalAxisParentAxisLineEdit",
      "non_numericalAxisLowerLineEdit",
      "non_numericalAxisUpperLineEdit",
      "non_numericalAxisInitializationCoordinateLineEdit",
      "non_numericalAxisDirectionLineEdit",
      "non_numericalAxisColorLineEdit",
      "non_numericalAxisModelPathLineEdit",
      "spindleInitializationLineEdit",
      "spindleDirectionLineEdit",
      "spindleParentLineEdit",
      "spindleColorLineEdit",
      "spindleStartCWLineEdit",
      "spindleStopLineEdit",
      "spindleCheckerLineEdit",
      "toolChangeRangeLineEdit",
      "spindleCoxialLineEdit",
      "userCoordinateSystemNameLineEdit",
      "userCoordinateSystemNickNameLineEdit",
      "userCoordinateLineEdit",
      "userCoordinateSystemKinematicChainLineEdit",
      "interpolationPeriodLineEdit",
      "minAccelerationLineEdit",
      "rapidThresholdLineEdit",
      "decelerationAngleLineEdit",
      "angleThresholdLineEdit",
      "angleMaxFeedrateLineEdit",
      "deltaG0LineEdit",
      "deltaG1LineEdit",
      "interpolateSmoothLineEdit",
      "delayLineEdit",
      "startChainLineEdit"}},
    {"QLabel",
     {"systemVendorLabel",
      "decimalsLabel",
      "machineNameLabel",
      "machineTypeLabel",
      "machineSerialNumberLabel",
      "kinematicChainLabel",
      "kinematicChainDefinedLabel",
      "numericalAxisNameLabel",
      "numericalAxisNickNameLabel",
      "numericalAxisIdLabel",
      "numericalAxisMaxVelocityLabel",
      "numericalAxisHomePositionLabel",
      "numericalAxisAccelerationLabel",
      "numericalAxisInitializationLabel",
      "numericalAxisJerkLabel",
      "numericalAxisDirectionLabel",
      "numericalAxisColorLabel",
      "numericalAxisUpperLabel",
      "numericalAxisTypeLabel",
      "numericalAxisLowerLabel",
      "non_numericalAxisParentLabel",
      "non_numericalAxisOperationLabel",
      "non_numericalAxisLowerLabel",
      "non_numericalAxisUpperLabel",
      "non_numericalAxisInitializationCoordinateLabel",
      "non_numericalAxisDirectionLabel",
      "non_numericalAxisColorLabel",
      "non_numericalAxisTypeLabel",
      "spindleInitializationLabel",
      "spindleDirectionLabel",
      "spindleParentLable",
      "spindleColorLabel",
      "spindleStartCWLabel",
      "spindleStopLabel",
      "spindleCheckerLabel",
      "spindleToolChangeLabel",
      "toolChangeRangeLabel",
      "spindleCoxialLabel",
      "userCoordinateParentLabel",
      "userCoordinateSystemNameLabel",
      "userCoordinateSystemNickNameLabel",
      "userCoordinateLabel",
      "kinematicChainForWcsLabel",
      "interpolationPeriodLabel",
      "minAccelerationLabel",
      "rapidThresholdLabel",
      "decelerationAngleLabel",
      "angleThresholdLabel",
      "angleMaxFeedrateLabel",
      "deltaG0Label",
      "deltaG1Label",
      "interpolateSmoothLabel",
      "label_15",
      "label_16",
      "label_17",
      "label_18",
      "label_19",
      "label_20",
      "label_21",
      "label_22",
      "label_23",
      "delayLabel",
      "startChainLabel"}},
};

// Labels whose built-in texts no language key replaces.
const QStringList kBuiltInLabels = {"deltaG0Label", "deltaG1Label", "label_15", "label_16",
                                    "label_17",     "label_18",     "label_19", "label_20",
                                    "label_21",     "label_22",     "label_23"};

// Reads one text per column, so the length of the list is the column count. A comparison with a
// literal list therefore fails on an added or lost column as well as on a changed or misplaced
// text.
QStringList headerLabels(const QTreeWidget* tree)
{
    QStringList labels;
    // The bound comes from the tree and not from the expected labels, because a language text can
    // raise the number of columns.
    for (int i = 0; i < tree->columnCount(); ++i)
        labels << tree->headerItem()->text(i);
    return labels;
}

} // namespace

// Walks the table above and looks each name up in a freshly built window. A widget renamed or
// given another class in the form has to be changed in the table too, or this test fails with the
// name of the widget.
TEST_F(EditorTest, EveryWidgetOfTheFormIsThereWithItsClass)
{
    machineConfig& w = Build();
    EXPECT_EQ(w.objectName(), QStringLiteral("ConfigEditor"));
    for (const auto& kind : kWidgets) {
        for (const QString& name : kind.second) {
            // The search goes by the base class QWidget, so a widget of the wrong class is still
            // found and fails on its class below, instead of being reported as missing. findChild
            // looks through the nested children too, so the table need not say where a widget
            // sits.
            const QWidget* widget = w.findChild<QWidget*>(name);
            // An assertion and not an expectation, because the next line dereferences the pointer.
            // The first missing name ends the test.
            ASSERT_NE(widget, nullptr) << name.toStdString();
            // The class name is compared exactly: a widget promoted to a subclass with its own
            // meta-object would report that subclass's name and fail, even though a cast to the
            // listed class would succeed.
            EXPECT_STREQ(widget->metaObject()->className(), kind.first) << name.toStdString();
        }
    }
    EXPECT_TRUE(w.isWindow());
    // The texts of the tabs are read by index 0 to 2 in the tests below, which relies on these
    // three pages. The window opens on the page tab_2.
    EXPECT_EQ(w.Form().userDefinedCommandSetTabWidget->count(), 3);
    EXPECT_EQ(w.Form().userDefinedCommandSetTabWidget->currentWidget(), w.Form().tab_2);
    // The four entry lists are typed into; the others are chosen from.
    for (const QComboBox* list :
         {w.Form().numericalAxisComboBox, w.Form().non_numericalAxisComboBox,
          w.Form().whichSpindleComboBox, w.Form().userCoordinateParentComboBox})
        EXPECT_TRUE(list->isEditable()) << list->objectName().toStdString();
    // These lists accept only their own entries, so a value typed by hand cannot get in through
    // them.
    for (const QComboBox* list : {w.Form().systemVendorComboBox, w.Form().decimalsComboBox,
                                  w.Form().kinematicChainComboBox, w.Form().startListComboBox})
        EXPECT_FALSE(list->isEditable()) << list->objectName().toStdString();
}

// Checks what the form holds before a machine description is loaded: the entries of the choice
// lists, a sample of the number fields and the few texts that come from the form itself.
TEST_F(EditorTest, TheFormStartsWithItsDefaults)
{
    const Ui_ConfigEditor& f = Build().Form();
    // Collects the entries in their order, so a reordered list fails as well as one with an entry
    // more or less.
    const auto items = [](const QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    EXPECT_EQ(items(f.systemVendorComboBox), QStringList({"OSAI", "SYNTEC", "WEIHONG"}));
    EXPECT_EQ(items(f.decimalsComboBox), QStringList({"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(items(f.numericalAxisTypeComboBox), QStringList({"LINEAR", "ROTATION"}));
    EXPECT_EQ(items(f.non_numericalAxisTypeComboBox), QStringList({"LINEAR", "ROTATION", "FIXED"}));
    // The fields hold text, and the number format is part of the default: "70000.0" and "3000" are
    // compared as written, not as numbers. The interpolation period is listed with an empty text
    // because it starts blank, unlike the others here.
    const std::pair<const QLineEdit*, const char*> fields[] = {
        {f.numericalAxisIdLineEdit, "-1"},
        {f.numericalAxisMaxVelocityLineEdit, "70000.0"},
        {f.numericalAxisAccelerationLineEdit, "3000"},
        {f.numericalAxisColorLineEdit, "0.21 0.21 0.21"},
        {f.non_numericalAxisUpperLineEdit, "1070.0"},
        {f.spindleDirectionLineEdit, "0 0 -1"},
        {f.interpolationPeriodLineEdit, ""},
    };
    // The object name is added to the message because a failure inside the loop would otherwise
    // not tell which field it was.
    for (const auto& field : fields)
        EXPECT_EQ(field.first->text(), QString::fromUtf8(field.second))
            << field.first->objectName().toStdString();
    EXPECT_EQ(f.startChainLineEdit->placeholderText(),
              QStringLiteral("只在程序第一次启动主轴时生效"));
    EXPECT_EQ(f.deltaG0Label->text(), QStringLiteral("G0 Max \u25b3F / tick"));
    // A null icon here would mean that the button's picture was not found when the form was set
    // up.
    EXPECT_FALSE(f.numericalAxisAddButton->icon().isNull());
}

// Takes one or two texts from each part of the form and compares them with the language file's own
// entries through English(key, group). Without a group the key lies at the top level. A changed
// wording in the file therefore needs no change here, except for the fixture header, whose labels
// are spelled out.
TEST_F(EditorTest, TheFormShowsTheTextsOfItsLanguage)
{
    machineConfig& w = Build(QStringLiteral("English"));
    const Ui_ConfigEditor& f = w.Form();
    EXPECT_EQ(w.windowTitle(), English("Title"));
    EXPECT_EQ(f.ConfigDirLinkButton->text(), English("ConfigDirLinkButton"));
    EXPECT_EQ(f.machineParametersGroupBox->title(), English("Title", "machineParametersGroupBox"));
    EXPECT_EQ(f.numericalAxisIsRtcpCheckBox->text(),
              English("IsRTCP", "numericalAxisParametersGroupBox"));
    EXPECT_EQ(f.spindleParentLable->text(), English("Parent", "TCPDATAGroup"));
    EXPECT_EQ(f.interpolateSmoothLabel->text(), English("Smooth", "interpolationParameters"));
    EXPECT_EQ(f.okButton->text(), English("AcceptButton", "ButtonGroupBox"));
    EXPECT_EQ(f.userDefinedCommandSetTabWidget->tabText(2),
              English("Tab3", "userDefinedCommandSetTabWidget"));
    // The top item of the collision tree is no widget of the form, so the window hands it out
    // through its own accessor. Its text lies in the group of the tab widget.
    EXPECT_EQ(w.CollisionTopItem()->text(0),
              English("CollisionObjectTopItem", "userDefinedCommandSetTabWidget"));
    // The five labels come from a single language text cut at its hyphens, as the test with the
    // odd language file shows. A label therefore cannot contain a hyphen itself.
    EXPECT_EQ(headerLabels(f.UserFixtureTreeWidget),
              QStringList({"Name", "Fixture file", "Number", "Distance", "Clear"}));
    EXPECT_EQ(f.label_16->text(), QStringLiteral("(ms)")); // no key: built in
}

// A language whose file cannot be read does not stop the window from being built. It logs the
// failure and then sets empty texts, so the built-in texts of the form do not show through, apart
// from the labels listed in kBuiltInLabels and the later header columns.
TEST_F(EditorTest, WithoutALanguageFileEveryTextWithAKeyIsEmpty)
{
    // The capture has to exist before Build, because the message is logged while the window is
    // being built.
    LogCapture log;
    machineConfig& w = Build(QStringLiteral("Klingon"));
    EXPECT_TRUE(log.Contains(QStringLiteral("Failed Read Translation File.Path:")));
    EXPECT_TRUE(w.windowTitle().isEmpty());
    for (const QLabel* label : w.findChildren<QLabel*>()) {
        const bool builtIn = kBuiltInLabels.contains(label->objectName());
        // The comparison works both ways: a label with a key must be empty and a built-in one must
        // not be. A new label without a language key therefore fails here until it is added to
        // kBuiltInLabels.
        EXPECT_EQ(label->text().isEmpty(), !builtIn) << label->objectName().toStdString();
    }
    for (const QGroupBox* group : w.findChildren<QGroupBox*>())
        EXPECT_TRUE(group->title().isEmpty()) << group->objectName().toStdString();
    // QAbstractButton is the common base of push buttons, check boxes and the command link button,
    // so one loop covers the three classes.
    for (const QAbstractButton* button : w.findChildren<QAbstractButton*>())
        EXPECT_TRUE(button->text().isEmpty()) << button->objectName().toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(w.Form().userDefinedCommandSetTabWidget->tabText(i).isEmpty());
    // The first header label is emptied, the others keep the built-in ones.
    EXPECT_EQ(headerLabels(w.Form().CollisionObjectsTreeWidget), QStringList({"", "State"}));
    // An empty text cut at hyphens is still one part, an empty one. It replaces label 0, and the
    // four labels after it stay as the form set them.
    EXPECT_EQ(headerLabels(w.Form().UserFixtureTreeWidget),
              QStringList({"", "Path", "Number", "Distance", "Clear"}));
    EXPECT_TRUE(w.CollisionTopItem()->text(0).isEmpty());
}

// Each entry of the file written here differs from a good one in one respect: the case of the key,
// the type of the value, the level it is found at, or the number of parts in a header text.
TEST_F(EditorTest, TextsAreFoundOnlyUnderTheirExactKeyAndLevel)
{
    // The file must be in the folder before Build, since the window reads its language while it is
    // being built. The text "  A - B--C " is trimmed as a whole and then cut at each hyphen, which
    // gives "A ", " B", "" and "C": the blanks inside stay, and two hyphens in a row make an empty
    // part.
    folder.Write("ConfigEditorLanguage/Odd.json", R"({"ConfigEditor": {
        "title": "lower-case key",
        "ConfigDirLinkButton": 42,
        "Smooth": "at the wrong level",
        "interpolationParameters": {"Period": "P", "Smooth": "S"},
        "userDefinedCommandSetTabWidget": {
            "CollisionObjectsTreeWidget": "  A - B--C ",
            "UserFixtureTreeWidget": "Axis-File"}
    }})");
    machineConfig& w = Build(QStringLiteral("Odd"));
    const Ui_ConfigEditor& f = w.Form();
    // The file has "title" where the window looks for "Title", so the lookup minds the case and
    // finds nothing.
    EXPECT_TRUE(w.windowTitle().isEmpty());
    EXPECT_TRUE(f.ConfigDirLinkButton->text().isEmpty()); // a number is no text
    EXPECT_EQ(f.interpolationPeriodLabel->text(), QStringLiteral("P"));
    // "Smooth" stands both at the top level and in its group. The label takes "S" from the group,
    // so the entry at the top level neither wins nor fills in.
    EXPECT_EQ(f.interpolateSmoothLabel->text(), QStringLiteral("S"));
    // Its group is there but lacks the key. That empties just this label, while its neighbours in
    // the group get their texts.
    EXPECT_TRUE(f.minAccelerationLabel->text().isEmpty());
    EXPECT_TRUE(f.machineParametersGroupBox->title().isEmpty()); // a missing group
    // More parts than columns add columns; fewer keep the later built-in labels.
    EXPECT_EQ(headerLabels(f.CollisionObjectsTreeWidget), QStringList({"A ", " B", "", "C"}));
    // "Axis-File" has two parts, so columns 0 and 1 are replaced and columns 2 to 4 keep what the
    // form gave them.
    EXPECT_EQ(headerLabels(f.UserFixtureTreeWidget),
              QStringList({"Axis", "File", "Number", "Distance", "Clear"}));
}

TEST(ColourText, DividesEachComponentBy255WithTwoDecimals)
{
    const std::pair<QColor, const char*> cases[] = {
        {QColor(54, 54, 54), "0.21 0.21 0.21"},  {QColor(128, 0, 255), "0.50 0.00 1.00"},
        {QColor(0, 1, 3), "0.00 0.00 0.01"},     {QColor(Qt::white), "1.00 1.00 1.00"},
        {QColor(254, 253, 2), "1.00 0.99 0.01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColourText(c.first), QString::fromLatin1(c.second)) << c.second;
}

// The three colour buttons share one handler, ChooseColor, which has to find the field that
// belongs to the button pressed. Each pair is tried first with a cancelled choice and then with a
// colour.
TEST_F(EditorTest, AColourGoesToTheFieldOfItsButtonAndACancelChangesNothing)
{
    const Ui_ConfigEditor& f = Build().Form();
    const std::pair<QPushButton*, QLineEdit*> pairs[] = {
        {f.numericalAxisColorButton, f.numericalAxisColorLineEdit},
        {f.non_numericalAxisColorButton, f.non_numericalAxisColorLineEdit},
        {f.spindleColorButton, f.spindleColorLineEdit},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.first->objectName().toStdString());
        const QString before = pair.second->text();
        // Emptying the record first makes the size checked below the number of prompts from this
        // one click, not from the rounds before.
        prompts->Clear();
        // No answer has been set up at this point, which the recorder treats as the user
        // cancelling the dialog.
        pair.first->click(); // cancelled
        EXPECT_EQ(pair.second->text(), before);
        ASSERT_EQ(prompts->Requests().size(), 1u);
        EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("color"));
        EXPECT_EQ(prompts->Requests()[0].title, QStringLiteral("Color Selector"));
        // The answer has to be set before the click, because the dialog is answered inside click()
        // and the field is already written when it returns.
        prompts->AnswerValue(QColor(54, 128, 255));
        pair.first->click();
        EXPECT_EQ(pair.second->text(), QStringLiteral("0.21 0.50 1.00"));
    }
    // Called by something that is no colour button: nothing is written.
    prompts->AnswerValue(QColor(0, 0, 0));
    // The slot is called directly here and not through a button's signal. Had it written black,
    // the field would read "0.00 0.00 0.00" instead of the text left by the loop.
    editor->ChooseColor();
    EXPECT_EQ(f.numericalAxisColorLineEdit->text(), QStringLiteral("0.21 0.50 1.00"));
}

// The conversion is tried first as a plain function on strings and then through both buttons, to
// show that each button works on the field of its own section.
TEST_F(EditorTest, ThePathToggleSwitchesBetweenAbsoluteAndRelativeToTheWorkingDirectory)
{
    const QString cwd = QDir::currentPath();
    // A relative path gets the working directory put in front as plain text, so ".." stays in the
    // result, and an empty path becomes the directory itself with no slash at the end. An absolute
    // path is made relative even when it lies outside the directory, which is where "../y.stl"
    // comes from.
    const std::pair<QString, QString> cases[] = {
        {cwd + "/machineSample/X.stl", "machineSample/X.stl"},
        {"machineSample/X.stl", cwd + "/machineSample/X.stl"},
        {"../shared/X.stl", cwd + "/../shared/X.stl"}, // not resolved
        {"", cwd},
        {QDir(cwd).absoluteFilePath("../y.stl"), "../y.stl"},
    };
    for (const auto& c : cases) {
        QString path = c.first;
        // The argument is changed in place, so the case is copied into a local string first and
        // the expected value stays untouched.
        machineConfig::ConvertModelPath(path);
        EXPECT_EQ(path, c.second) << c.first.toStdString();
    }
    const Ui_ConfigEditor& f = Build().Form();
    f.non_numericalAxisModelPathLineEdit->setText("m/Door.stl");
    // Two clicks bring this path back to where it began. That holds for a plain path below the
    // working directory; one with ".." in the middle need not return to the same spelling.
    f.non_numericalPathConversionButton->click();
    EXPECT_EQ(f.non_numericalAxisModelPathLineEdit->text(), cwd + "/m/Door.stl");
    f.non_numericalPathConversionButton->click();
    EXPECT_EQ(f.non_numericalAxisModelPathLineEdit->text(), QStringLiteral("m/Door.stl"));
    f.numericalAxisModelPathLineEdit->setText(cwd + "/X.stl");
    // This button starts from an absolute path, so the two buttons together cover both directions.
    f.numericalPathConversionButton->click();
    EXPECT_EQ(f.numericalAxisModelPathLineEdit->text(), QStringLiteral("X.stl"));
}

// A save attempt with nothing loaded is refused with a message, so counting that message tells
// whether the key reached the save, and no file is needed.
TEST_F(EditorTest, OnlyControlSSaves)
{
    machineConfig& w = Build(); // nothing loaded: every save attempt warns
    const QString refused = English("WriteXmlErrorMsg");
    // The modifiers must be exactly Control. Control with Shift, Alt or the keypad flag counts as
    // another key, so a test for the Control bit alone would let three of these rows save.
    const std::pair<Qt::KeyboardModifiers, int> keys[] = {
        {Qt::ControlModifier, 1},
        {Qt::ControlModifier | Qt::ShiftModifier, 0},
        {Qt::AltModifier, 0},
        {Qt::NoModifier, 0},
        {Qt::ControlModifier | Qt::KeypadModifier, 0},
        {Qt::ControlModifier | Qt::AltModifier, 0},
    };
    for (const auto& key : keys) {
        prompts->Clear();
        QTest::keyClick(&w, Qt::Key_S, key.first);
        // Asked counts the recorded prompts with this text, so the 1 in the first row also rules
        // out a key press that is handled twice.
        EXPECT_EQ(Asked(refused), key.second) << int(key.first);
    }
    prompts->Clear();
    QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
    // Another letter with Control must bring up no prompt at all, whatever its text, so the whole
    // record is checked.
    EXPECT_TRUE(prompts->Requests().empty());
}

// Without a changed description Escape puts its own question with Yes and No. The question about
// unsaved changes has other buttons and belongs to the tests further down.
TEST_F(EditorTest, EscapeAsksWhateverTheModifiersAndOnlyYesCloses)
{
    machineConfig& w = Build();
    // The window has to be shown first, or the later checks of isVisible would say nothing about
    // the answer given.
    w.show();
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier)}) {
        prompts->Clear();
        // No is set again in each round, before the key is pressed, because the question is
        // answered while keyClick runs.
        prompts->AnswerButton(QMessageBox::No);
        QTest::keyClick(&w, Qt::Key_Escape, modifiers);
        ASSERT_EQ(prompts->Requests().size(), 1u) << int(modifiers);
        EXPECT_EQ(prompts->Requests()[0].title, QStringLiteral("关闭窗口"));
        EXPECT_EQ(prompts->Requests()[0].text, QStringLiteral("是否要关闭窗口?"));
        EXPECT_EQ(prompts->Requests()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_TRUE(w.isVisible());
    }
    // One modifier is enough for Yes, as the loop has shown that the modifiers make no difference
    // to the question.
    prompts->AnswerButton(QMessageBox::Yes);
    QTest::keyClick(&w, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_FALSE(w.isVisible());
}

// Cancel on an unchanged form closes at once, unlike Escape. Closing must leave the object alive,
// since the fixture's unique_ptr owns it and would otherwise delete it a second time.
TEST_F(EditorTest, CancelClosesWithoutAskingAndClosingOnlyHides)
{
    QWidget parent;
    // Built directly instead of with Build, because this test needs to pass a parent.
    editor = std::make_unique<machineConfig>(QStringLiteral("English"), &parent);
    editor->show();
    editor->Form().cancelButton->click();
    EXPECT_TRUE(prompts->Requests().empty());
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(editor->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(editor->parent(), &parent);
    // The window has to go before this function ends. The parent is a local and deletes its
    // children when it is destroyed, which would leave the fixture's unique_ptr holding a deleted
    // window.
    editor.reset();
}

namespace {

// A file that cannot be opened gives empty bytes and no failure of its own, so a later check that
// looks for some text in it fails instead.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The question about unsaved changes among the prompts asked, or null.
const RecordingPrompts::Asked* unsavedQuestion(const RecordingPrompts& prompts)
{
    // The question is recognised by its exact set of buttons and not by its text, which depends on
    // the language. The Yes and No question of Escape therefore never matches. The pointer leads
    // into the recorder's list, so it is to be used before the next Clear or prompt.
    for (const RecordingPrompts::Asked& asked : prompts.Requests())
        if (asked.buttons == (QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel))
            return &asked;
    return nullptr;
}

} // namespace

// A changed form is not lost without a question: every way out of the window (its close button,
// which closes it as close() does, Cancel and Escape) asks Save, Discard or Cancel. Save writes
// the description as the editor's own save does and closes; Discard closes and writes nothing;
// Cancel keeps the window open with the change.
TEST_F(EditorTest, EveryWayOutOfAChangedFormAsksSaveDiscardOrCancel)
{
    struct Way
    {
        const char* name;
        std::function<void(machineConfig&)> leave;
    };
    // The three ways are crossed with the three answers, nine rounds in all, because each way
    // enters the closing code at a different place.
    const Way ways[] = {
        {"close button", [](machineConfig& w) { w.close(); }},
        {"Cancel", [](machineConfig& w) { w.Form().cancelButton->click(); }},
        {"Escape", [](machineConfig& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
    };
    const struct
    {
        QMessageBox::StandardButton answer;
        bool closes;
        bool saved;
    } answers[] = {
        {QMessageBox::Cancel, false, false},
        {QMessageBox::Discard, true, false},
        {QMessageBox::Save, true, true},
    };
    for (const Way& way : ways) {
        for (const auto& answer : answers) {
            SCOPED_TRACE(std::string(way.name) + " answered " + std::to_string(answer.answer));
            // Each round starts from a fresh copy of the sample. After a round answered with Save
            // the file already holds "renamed", and setting that name again would be no change.
            const QString path = folder.Write("edited.xml", fileBytes(Sample()));
            editor.reset();
            machineConfig& w = Loaded(path);
            w.show();
            // setText does not emit textEdited, so the change has to be noticed by what the form
            // holds, not by that signal.
            w.Form().machineNameLineEdit->setText(QStringLiteral("renamed"));
            // Drops whatever loading and showing recorded, so that the first prompt in the list
            // comes from leaving the window.
            prompts->Clear();
            prompts->AnswerButton(answer.answer);
            way.leave(w);
            const RecordingPrompts::Asked* asked = unsavedQuestion(*prompts);
            ASSERT_NE(asked, nullptr);
            // Asked once, and the first: Escape asks no question of its own besides.
            EXPECT_EQ(asked, &prompts->Requests().front());
            EXPECT_EQ(asked->title, English("UnsavedTitle"));
            // The message names only the file, "edited.xml", and not its full path.
            EXPECT_EQ(asked->text, English("UnsavedMsg").arg(QStringLiteral("edited.xml")));
            // Needed beside the comparison above: if the language text were missing on both sides,
            // two empty texts would be equal.
            EXPECT_FALSE(asked->text.isEmpty());
            EXPECT_EQ(w.isVisible(), !answer.closes);
            // The "<" after the name is the start of the end tag, so the whole value must be
            // "renamed". With Cancel and Discard the file must still lack it.
            EXPECT_EQ(fileBytes(path).contains("<machineName>renamed<"), answer.saved);
            if (!answer.closes) {
                EXPECT_EQ(w.Form().machineNameLineEdit->text(), QStringLiteral("renamed"));
            }
        }
    }
}

// Only what a save would write and no save or load has is asked about: an untouched form, one
// saved, one changed back; a field read straight into the file, or an entry's change applied, is
// asked about.
TEST_F(EditorTest, OnlyChangesNoSaveHasWrittenAreAskedAbout)
{
    struct Case
    {
        const char* name;
        std::function<void(const Ui_ConfigEditor&)> change;
        bool asks;
    };
    // Each case changes the form and says whether leaving should then ask. The state counts and
    // not the act of editing, which is why a change taken back does not ask.
    const Case cases[] = {
        {"nothing changed", [](const Ui_ConfigEditor&) {}, false},
        {"changed and saved with Apply",
         [](const Ui_ConfigEditor& f) {
             f.machineNameLineEdit->setText(QStringLiteral("renamed"));
             // Apply saves the file and leaves the window open, so the saved state becomes the one
             // that later changes are measured against.
             f.applyButton->click();
         },
         false},
        {"changed and changed back",
         [](const Ui_ConfigEditor& f) {
             const QString name = f.machineNameLineEdit->text();
             f.machineNameLineEdit->setText(QStringLiteral("renamed"));
             f.machineNameLineEdit->setText(name);
         },
         false},
        {"an interpolation parameter typed",
         [](const Ui_ConfigEditor& f) { f.interpolationPeriodLineEdit->setText("8"); }, true},
        {"an axis's limit applied",
         [](const Ui_ConfigEditor& f) {
             // An axis field goes into the axis's record only through the Apply button of its
             // section, so this case needs the click. The interpolation field above needs none.
             f.numericalAxisUpperLineEdit->setText(QStringLiteral("777"));
             f.numericalAxisApplyBtn->click();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Write("edited.xml", fileBytes(Sample()));
        editor.reset();
        machineConfig& w = Loaded(path);
        w.show();
        c.change(w.Form());
        // Asked before close, so that the answer to the question cannot influence it. The check
        // after close then shows that the question follows the same result.
        EXPECT_EQ(w.HasUnsavedChanges(), c.asks);
        prompts->Clear();
        // Discard is set up for the cases that should not ask as well: if one does ask, close
        // still succeeds and the failure shows in the last check.
        prompts->AnswerButton(QMessageBox::Discard);
        EXPECT_TRUE(w.close());
        EXPECT_EQ(unsavedQuestion(*prompts) != nullptr, c.asks);
    }
}

// Save in the question saves only a description the program can start with: a refused one is
// told, nothing is written and the window stays open with the change.
TEST_F(EditorTest, ARefusedSaveInTheQuestionKeepsTheWindowOpen)
{
    const QString path = folder.Write("edited.xml", fileBytes(Sample()));
    machineConfig& w = Loaded(path);
    w.show();
    // A period of 0 is a change and at the same time a value the save refuses, so the test passes
    // through the question and then through the refusal.
    w.Form().interpolationPeriodLineEdit->setText(QStringLiteral("0"));
    prompts->AnswerButton(QMessageBox::Save);
    // close() returns false when the window rejects the close event, which is how a caller learns
    // that the window is still there.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(unsavedQuestion(*prompts), nullptr);
    EXPECT_EQ(Asked(English("InterpolationPeriodErrorMsg").arg(QStringLiteral("0"))), 1);
    // The whole file is compared with the sample, so a partly written or emptied file would fail
    // too.
    EXPECT_EQ(fileBytes(path), fileBytes(Sample()));
}
