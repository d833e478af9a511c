// The simple sections of the form: machine parameters with the kinematic chains, user commands
// and interpolation parameters, each loaded from an element, edited and written back.
#include "EditorTestSupport.h"

#include <QDomDocument>
#include <QPlainTextEdit>

namespace {

// Base class construction comes first, so the working directory is already the temporary program
// folder and the language objects are already dropped when Build() creates the window here. Each
// test therefore starts with a fresh English window. The tests feed it small XML elements, drive
// the widgets of its form and compare them with what the Write methods put into a
// MachineDescription.
class EditorSectionTest : public EditorTest
{
protected:
    EditorSectionTest() { Build(); }

    // The root element of a small document (kept alive by the test).
    QDomElement Element(const QString& xml)
    {
        // Each call replaces the content of the one shared document, so use the returned element
        // before asking for the next one.
        document.setContent(xml);
        return document.documentElement();
    }

    // Reads the chains from the item data, because every entry shows the same word and the item
    // text cannot tell them apart. The check on that word is non-fatal, so the whole list is still
    // returned when it fails.
    QStringList Chains() const
    {
        QStringList chains;
        const QComboBox* list = editor->Form().kinematicChainComboBox;
        for (int i = 0; i < list->count(); ++i) {
            EXPECT_EQ(list->itemText(i), QStringLiteral("kinematic"));
            chains << list->itemData(i).toString();
        }
        return chains;
    }

    // As a member of the derived class it is destroyed before the base destructor releases the
    // window.
    QDomDocument document;
};

} // namespace

TEST_F(EditorSectionTest, MachineParametersLoadExactlyAndWriteBack)
{
    LogCapture log;
    // The chain list takes its entries from the child elements whatever their tag, here kinematic
    // and chain, and skips the XML comment between them. Blanks around a chain are trimmed on
    // loading, while those of machineType stay. A return of 0 means loaded.
    ASSERT_EQ(editor->LoadMachineParameters(Element(R"(<machineParameters>
        <systemVendor>SYNTEC</systemVendor><decimal>4</decimal>
        <kinematicChain><kinematic>  X->Y->Z </kinematic><!-- old --><chain>X->W</chain>
        </kinematicChain>
        <machineType> 5 axes </machineType><machineName>Gantry.v2</machineName>
        <serialNumber>SN 1</serialNumber></machineParameters>)")),
              0);
    const Ui_ConfigEditor& f = editor->Form();
    EXPECT_EQ(f.systemVendorComboBox->currentText(), QStringLiteral("SYNTEC"));
    EXPECT_EQ(f.decimalsComboBox->currentText(), QStringLiteral("4"));
    EXPECT_EQ(Chains(), QStringList({"X->Y->Z", "X->W"}));
    // Loading leaves the first chain selected, so its definition is the one in the edit field.
    EXPECT_EQ(f.kinematicChainDefinedLineEdit->text(), QStringLiteral("X->Y->Z"));
    EXPECT_EQ(f.machineTypeLineEdit->text(), QStringLiteral(" 5 axes "));
    // The fragment means "does not exist" and is part of the message logged for a value missing
    // from a combo box; both values here are found.
    EXPECT_FALSE(log.Contains(QStringLiteral("不存在")));

    MachineDescription written;
    editor->WriteMachineParameters(written);
    EXPECT_EQ(written.machineParameters.systemVendor, QStringLiteral("SYNTEC"));
    EXPECT_EQ(written.machineParameters.decimal, QStringLiteral("4"));
    EXPECT_EQ(written.machineParameters.kinematicChain, QStringList({"X->Y->Z", "X->W"}));
    EXPECT_EQ(written.machineParameters.machineType, QStringLiteral(" 5 axes "));
    EXPECT_EQ(written.machineParameters.machineName, QStringLiteral("Gantry.v2"));
    EXPECT_EQ(written.machineParameters.serialNumber, QStringLiteral("SN 1"));

    // A null element returns -1 and leaves the form as it was, so the two chains loaded above must
    // still be there.
    EXPECT_EQ(editor->LoadMachineParameters(QDomElement()), -1);
    EXPECT_EQ(Chains(), QStringList({"X->Y->Z", "X->W"}));
}

TEST_F(EditorSectionTest, AnUnknownVendorKeepsTheChoiceAndUnknownDecimalsBecome3)
{
    // Both boxes are moved first, so that keeping a choice can be told from setting one: the
    // vendor must stay at this entry, WEIHONG, while the decimals must change to 3.
    editor->Form().systemVendorComboBox->setCurrentIndex(2);
    editor->Form().decimalsComboBox->setCurrentIndex(5);
    LogCapture log;
    // The decimals are looked up as text: "2.0" is not read as the number 2, so it is reported as
    // unknown and 3 is chosen.
    editor->LoadMachineParameters(
        Element("<machineParameters><systemVendor>osai</systemVendor><decimal>2.0</decimal>"
                "</machineParameters>"));
    EXPECT_EQ(editor->Form().systemVendorComboBox->currentText(), QStringLiteral("WEIHONG"));
    EXPECT_EQ(editor->Form().decimalsComboBox->currentText(), QStringLiteral("3"));
    EXPECT_TRUE(log.Contains(QStringLiteral("系统厂商:osai 不存在")));
    EXPECT_TRUE(log.Contains(QStringLiteral("小数位数:2.0 不存在")));
    // Without a kinematicChain element the list ends up empty, and so does the edit field.
    EXPECT_TRUE(Chains().isEmpty());
    EXPECT_TRUE(editor->Form().kinematicChainDefinedLineEdit->text().isEmpty());
}

TEST_F(EditorSectionTest, ChainsAreAddedAppliedRemovedAndMatchedExactly)
{
    editor->LoadMachineParameters(
        Element("<machineParameters><kinematicChain><kinematic>X->Y->Z</kinematic></kinematicChain>"
                "</machineParameters>"));
    const Ui_ConfigEditor& f = editor->Form();
    // Adding appends an entry without a definition and selects it, which is why the field is empty
    // and the next edit goes to index 1.
    f.addKinematicChainButton->click();
    EXPECT_EQ(f.kinematicChainComboBox->currentIndex(), 1);
    EXPECT_TRUE(f.kinematicChainDefinedLineEdit->text().isEmpty());
    f.kinematicChainDefinedLineEdit->setText("X->Y->W ");
    // QLineEdit::setText does not emit editingFinished, so the test emits it to have the text
    // stored in the selected entry.
    emit f.kinematicChainDefinedLineEdit->editingFinished();
    EXPECT_EQ(Chains(), QStringList({"X->Y->Z", "X->Y->W "})); // as typed

    EXPECT_TRUE(editor->IsChainDefined("X->Y->W "));
    // None of these equals a whole stored chain: one lacks the trailing blank, one differs in
    // case, one joins two chains, one has a leading blank and one is empty. A substring or trimmed
    // comparison would wrongly accept some of them.
    for (const char* other : {"X->Y->W", "x->y->z", "X->Y->Z;X->Y->W", " X->Y->Z", ""})
        EXPECT_FALSE(editor->IsChainDefined(other)) << other;

    f.kinematicChainComboBox->setCurrentIndex(0);
    EXPECT_EQ(f.kinematicChainDefinedLineEdit->text(), QStringLiteral("X->Y->Z"));
    // Removing entry 0 moves the second chain to its place, and the field must follow to show it.
    f.removeKinematicChainButton->click();
    EXPECT_EQ(Chains(), QStringList({"X->Y->W "}));
    EXPECT_EQ(f.kinematicChainDefinedLineEdit->text(), QStringLiteral("X->Y->W "));
    f.removeKinematicChainButton->click();
    f.removeKinematicChainButton->click(); // nothing left: nothing happens
    EXPECT_TRUE(Chains().isEmpty());
    EXPECT_TRUE(f.kinematicChainDefinedLineEdit->text().isEmpty());
    emit f.kinematicChainDefinedLineEdit->editingFinished(); // no entry to store into
    EXPECT_TRUE(Chains().isEmpty());
}

TEST_F(EditorSectionTest, StartCommandsLoadInOrderWithTheirChains)
{
    editor->LoadMachineParameters(
        Element("<machineParameters><kinematicChain><kinematic>X->Y->Z</kinematic>"
                "<kinematic>X->Y->W</kinematic></kinematicChain></machineParameters>"));
    // The line break inside the first string is part of the command. The second entry has another
    // tag and its children in reverse order, yet it must load like the others and keep its
    // position.
    ASSERT_EQ(editor->LoadUserCommand(Element(R"(<userCommand><startList>
        <start><string>G90 G17
G40</string><kinematicChain>X->Y->Z</kinematicChain></start>
        <first><kinematicChain>X->Y->W</kinematicChain><string>M8</string></first>
        <start><string>M9</string><kinematicChain>X->Y->Z</kinematicChain></start>
        </startList><delay> G4 P2 </delay></userCommand>)")),
              0);
    const Ui_ConfigEditor& f = editor->Form();
    // Fatal, because the lines below index into the entries.
    ASSERT_EQ(f.startListComboBox->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.startListComboBox->itemText(i), QStringLiteral("start"));
    EXPECT_EQ(f.startListComboBox->currentIndex(), 0);
    EXPECT_EQ(f.startPlainTextEdit->toPlainText(), QStringLiteral("G90 G17\nG40"));
    EXPECT_EQ(f.delayLineEdit->text(), QStringLiteral(" G4 P2 "));

    MachineDescription written;
    editor->WriteUserCommand(written);
    ASSERT_EQ(written.startList.size(), 3);
    EXPECT_EQ(written.startList[1].string, QStringLiteral("M8"));
    EXPECT_EQ(written.startList[1].kinematicChain, QStringLiteral("X->Y->W"));
    // Two commands of one chain are both kept.
    EXPECT_EQ(written.startList[2].kinematicChain, QStringLiteral("X->Y->Z"));
    EXPECT_EQ(written.delay, QStringLiteral(" G4 P2 "));

    // Without startList: no entries, fields empty.
    editor->LoadUserCommand(Element("<userCommand><delay>0</delay></userCommand>"));
    EXPECT_EQ(f.startListComboBox->count(), 0);
    // Index 0 is now past the end of the list; showing it must clear both fields.
    editor->ShowStartCommand(0);
    EXPECT_TRUE(f.startPlainTextEdit->toPlainText().isEmpty());
    EXPECT_TRUE(f.startChainLineEdit->text().isEmpty());
}

TEST_F(EditorSectionTest, AStartCommandIsStoredOnlyForADefinedChain)
{
    const QString path = folder.Write("m.xml", R"(<root><version>3.3.0.1</version>
        <machineParameters><kinematicChain><kinematic>X->Y->Z</kinematic>
        <kinematic>X->Y->W</kinematic></kinematicChain></machineParameters>
        <userCommand><startList>
        <start><string>G90</string><kinematicChain>X->Y->Z</kinematicChain></start>
        <start><string>M8</string><kinematicChain>undefined</kinematicChain></start>
        </startList><delay/></userCommand></root>)");
    editor->LoadConfig(path);
    const Ui_ConfigEditor& f = editor->Form();
    const QString illegal = English("ChainIsIllegal");
    // An entry's data is a list of two texts, the command followed by its chain.
    const auto command = [&f](int i) { return f.startListComboBox->itemData(i).toStringList(); };

    // Drops whatever was asked during loading, so the counts below start at zero.
    prompts->Clear();
    // Setting the plain text emits a change signal and stores at once, unlike the chain field,
    // whose editingFinished has to be emitted by hand.
    f.startPlainTextEdit->setPlainText("G17 G90");
    EXPECT_EQ(command(0), QStringList({"G17 G90", "X->Y->Z"}));
    f.startChainLineEdit->setText("X->Y->W");
    emit f.startChainLineEdit->editingFinished();
    EXPECT_EQ(command(0), QStringList({"G17 G90", "X->Y->W"}));
    EXPECT_EQ(Asked(illegal), 0);

    // A trailing blank is another chain: refused, nothing stored, the fields keep the text.
    f.startChainLineEdit->setText("X->Y->W ");
    emit f.startChainLineEdit->editingFinished();
    EXPECT_EQ(Asked(illegal), 1);
    EXPECT_EQ(prompts->Requests().back().title, English("Title"));
    // The chain field still holds the refused text, so this change is refused as well: the entry
    // keeps "G17 G90" although the editor now shows "G17 G90 M3".
    f.startPlainTextEdit->setPlainText("G17 G90 M3");
    EXPECT_EQ(Asked(illegal), 2); // every change of the text asks again
    EXPECT_EQ(command(0), QStringList({"G17 G90", "X->Y->W"}));
    EXPECT_EQ(f.startChainLineEdit->text(), QStringLiteral("X->Y->W "));

    // An entry loaded with an undefined chain is shown and kept until it is edited.
    f.startListComboBox->setCurrentIndex(1);
    EXPECT_EQ(f.startPlainTextEdit->toPlainText(), QStringLiteral("M8"));
    EXPECT_EQ(f.startChainLineEdit->text(), QStringLiteral("undefined"));
    EXPECT_EQ(Asked(illegal), 2); // showing stores nothing and asks nothing
    MachineDescription written;
    // Writing does not check the chains, so the undefined one goes out as it was loaded.
    editor->WriteUserCommand(written);
    EXPECT_EQ(written.startList[1].kinematicChain, QStringLiteral("undefined"));
}

TEST_F(EditorSectionTest, InterpolationTextsGoBothWaysUntouched)
{
    // The values stay text throughout: the comma in "120,5", the exponent in "1e5" and the blanks
    // around 4 would be lost if they were converted to numbers.
    ASSERT_EQ(editor->LoadInterpolationParameters(Element(R"(<interpolationParameters>
        <interpolationTime> 4 </interpolationTime><minAcceleration>120,5</minAcceleration>
        <rapidThreshold>1e5</rapidThreshold><decelerationAngle>10.0</decelerationAngle>
        <angleThreshold>85</angleThreshold><angleMaxFeedrate>1200</angleMaxFeedrate>
        <deltaG0>100</deltaG0><interpolationSmooth>0.0</interpolationSmooth>
        </interpolationParameters>)")),
              0);
    const Ui_ConfigEditor& f = editor->Form();
    EXPECT_EQ(f.interpolationPeriodLineEdit->text(), QStringLiteral(" 4 "));
    EXPECT_EQ(f.minAccelerationLineEdit->text(), QStringLiteral("120,5"));
    EXPECT_TRUE(f.deltaG1LineEdit->text().isEmpty()); // missing child
    MachineDescription written;
    editor->WriteInterpolationParameters(written);
    const MachineDescription::InterpolationParameters& p = written.interpolationParameters;
    EXPECT_EQ(p.interpolationTime, QStringLiteral(" 4 "));
    EXPECT_EQ(p.rapidThreshold, QStringLiteral("1e5"));
    EXPECT_EQ(p.deltaG0, QStringLiteral("100"));
    // A null QString compares equal to an empty one, so this holds for either.
    EXPECT_EQ(p.deltaG1, QString());
    EXPECT_EQ(p.interpolationSmooth, QStringLiteral("0.0"));
    // As with the machine parameters, a null element is refused with -1 and the fields keep their
    // texts.
    EXPECT_EQ(editor->LoadInterpolationParameters(QDomElement()), -1);
    EXPECT_EQ(f.interpolationPeriodLineEdit->text(), QStringLiteral(" 4 "));
}
