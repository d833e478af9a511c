// The operation wizard: its defaults, the work coordinate system chosen by name, the kinds it
// offers, and its keys.
#include "JobTreeTestSupport.h"

#include "OperationWizard.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives the operation wizard through its buttons and keys and checks what it sends. The fixture
// builds a machine with two coordinate systems, and the wizards list them without being handed the
// machine. A test clicks in the kind and system groups, then accepts; a spy set up before the
// clicks records the sendType signals, which Sent reduces to kind and name pairs for comparison.
// The last test connects that signal to the job tree and checks the item it makes there.
class Wizard : public JobTreeTest
{
protected:
    void SetUp() override
    {
        JobTreeTest::SetUp();
        // Coordinate systems whose shown names differ from their names.
        const QString chain = QStringLiteral("X->Y->Z->C->A");
        // The placeholders are filled by number, not by position: %1 is the name although it
        // stands after %2, the shown name. All three are replaced in one call, so inserted text is
        // not searched for placeholders again.
        const auto system = [&chain](const char* name, const char* nickName) {
            return QStringLiteral("<userCoordinateSystem><parent></parent><nickName>%2</nickName>"
                                  "<initialization>0 0 0</initialization><name>%1</name>"
                                  "<kinematicChain><kinematic>%3</kinematic></kinematicChain>"
                                  "</userCoordinateSystem>")
                .arg(QLatin1String(name), QLatin1String(nickName), chain);
        };
        BuildTree(FiveAxisMachine().Set(
            "userCoordinateSystem", "<userCoordinateSystem>" + system("G54", "Left table") +
                                        system("G55", "Right table") + "</userCoordinateSystem>"));
    }

    // What the wizard sent: kind and name of each sendType.
    static QList<QPair<int, QString>> Sent(const QSignalSpy& spy)
    {
        // One pair for each emission, in the order sent, so comparing whole lists also catches a
        // signal sent twice or not at all.
        QList<QPair<int, QString>> sent;
        for (const QList<QVariant>& arguments : spy)
            sent.append({arguments.at(0).toInt(), arguments.at(1).toString()});
        return sent;
    }
};

using Choice = QPair<int, QString>;

TEST_F(Wizard, AcceptWithoutAChangeSendsTheIsoImportAndTheFirstSystemsName)
{
    // Braces are needed: with parentheses around QString() this line would declare a function
    // instead of making a wizard.
    OperationWizard wizard{QString()};
    wizard.show();
    QList<QAbstractButton*> systems = wizard.WorkCoordinateSystemGroup()->buttons();
    ASSERT_EQ(systems.size(), 2);
    // The button shows the nickname "Left table", while accepting sends the name "G54".
    EXPECT_EQ(systems[0]->text(), "Left table");
    EXPECT_TRUE(systems[0]->isChecked());
    EXPECT_TRUE(wizard.KindGroup()->button(0)->isChecked());
    EXPECT_EQ(wizard.windowTitle(), VESK::Tr("OperationWizard", "Title"));
    QSignalSpy sent(&wizard, &OperationWizard::sendType);
    wizard.AcceptButton()->click();
    EXPECT_EQ(Sent(sent), QList<Choice>{Choice(0, "G54")});
    EXPECT_FALSE(wizard.isVisible());
}

TEST_F(Wizard, ASystemIsChosenByItsName)
{
    OperationWizard named(QStringLiteral("G55"));
    // Button ids follow the order of the systems in the machine: G54 is 0, G55 is 1.
    EXPECT_TRUE(named.WorkCoordinateSystemGroup()->button(1)->isChecked());
    EXPECT_EQ(named.SelectedWorkCoordinateSystem(), "G55");

    // A name no system has: the first box is shown checked, but no system is chosen until one
    // is clicked.
    OperationWizard unknown(QStringLiteral("G99"));
    EXPECT_TRUE(unknown.WorkCoordinateSystemGroup()->button(0)->isChecked());
    QSignalSpy sent(&unknown, &OperationWizard::sendType);
    unknown.AcceptButton()->click();
    unknown.WorkCoordinateSystemGroup()->button(1)->click();
    unknown.AcceptButton()->click();
    // The first accept sends an empty name although box 0 looks checked; the click on button 1
    // makes the second send "G55". The outer parentheses keep the macro from splitting its
    // arguments at the comma between the braces.
    EXPECT_EQ(Sent(sent), (QList<Choice>{Choice(0, ""), Choice(0, "G55")}));
}

TEST_F(Wizard, OnlyKindsTheProgramCanMakeAreOffered)
{
    {
        // The program makes drill and spiral items: every kind is offered.
        OperationWizard wizard{QString()};
        for (int kind = 0; kind < 3; ++kind)
            EXPECT_TRUE(wizard.KindGroup()->button(kind)->isEnabled()) << kind;
    }
    RegisterFakeKinds({VESK::DrillItemType, VESK::RecItemType});
    OperationWizard wizard{QString()};
    wizard.show();
    QSignalSpy sent(&wizard, &OperationWizard::sendType);
    // Clicking the kind already chosen keeps it.
    wizard.KindGroup()->button(0)->click();
    EXPECT_EQ(wizard.SelectedKind(), 0);
    wizard.KindGroup()->button(2)->click();
    EXPECT_TRUE(wizard.KindGroup()->button(2)->isChecked());
    EXPECT_FALSE(wizard.KindGroup()->button(0)->isChecked());
    wizard.WorkCoordinateSystemGroup()->button(1)->click();
    wizard.AcceptButton()->click();
    EXPECT_EQ(Sent(sent), QList<Choice>{Choice(2, "G55")});
}

TEST_F(Wizard, TheKeypadsEnterAcceptsEscapeClosesAndReturnDoesNothing)
{
    OperationWizard wizard{QString()};
    wizard.show();
    QSignalSpy sent(&wizard, &OperationWizard::sendType);
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so the wizard can
    // treat them differently.
    QTest::keyClick(&wizard, Qt::Key_Return);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(wizard.isVisible());
    QTest::keyClick(&wizard, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Sent(sent), QList<Choice>{Choice(0, "G54")});
    EXPECT_FALSE(wizard.isVisible());

    wizard.show();
    QTest::keyClick(&wizard, Qt::Key_Escape);
    EXPECT_FALSE(wizard.isVisible());
    // The spy still holds the keypad's accept from before the second show, so a count of 1 means
    // Escape sent nothing.
    EXPECT_EQ(sent.size(), 1);
}

TEST_F(Wizard, TheChoiceMakesItsKindInTheNamedTopItem)
{
    RegisterFakeKinds({VESK::DrillItemType});
    Install(1, 3);
    OperationWizard wizard(QString(), tree.get());
    // The tree is the connection's context object, so the connection ends if the tree is
    // destroyed. The slot runs within the click on accept, which is why the new item can be
    // checked right after it.
    QObject::connect(
        &wizard, &OperationWizard::sendType, tree.get(),
        [this](int kind, const QString& name) { tree->OperationWizardSlot(kind, name); });
    wizard.KindGroup()->button(1)->click();
    wizard.WorkCoordinateSystemGroup()->button(1)->click();
    wizard.AcceptButton()->click();
    // Stops the test when no item was made, since the next line uses child 0.
    ASSERT_EQ(Top("G55")->childCount(), 1);
    EXPECT_EQ(Top("G55")->child(0)->type(), int(VESK::DrillItemType));
    EXPECT_EQ(Top("G54")->childCount(), 0);
}

} // namespace
