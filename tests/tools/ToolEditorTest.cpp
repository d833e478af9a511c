// The tool editor: loading a tool into the form, the spindle, type and direction rules, index
// checks, contours, DXF and picture import, accepting, keys, and how it follows the library window.
#include "ToolEditor.h"

#include "BoundedFile.h"
#include "DxfContourReader.h"
#include "LogCapture.h"
#include "NotARegularFile.h"
#include "TestMachineXml.h"
#include "ToolContour.h"
#include "ToolPreviewer.h"
#include "ToolTestSupport.h"

#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// The markers in the text are filled by one arg() call with four strings, so they follow the
// argument order and not their place in the text: %3, the reverse setting, appears before %2, the
// range. One call also keeps a value that contained a percent marker from being filled a second
// time.
QString spindle(const char* name, const char* range, const char* reverse, const char* parent)
{
    return QStringLiteral("<spindle><name>%1</name><initialization>0 0 0 0</initialization>"
                          "<startString>M3 S#</startString><reverseString>%3</reverseString>"
                          "<stopString>M5</stopString><toolChangeString>M6 T#</toolChangeString>"
                          "<range>%2</range><parent>%4</parent><color>1 0 0</color>"
                          "<direction>0 0 -1</direction></spindle>")
        .arg(QLatin1String(name), QLatin1String(range), QLatin1String(reverse),
             QLatin1String(parent));
}

// Spindles with the ranges and reverse settings the rules tell apart.
QByteArray machine()
{
    // The order here is the order of the Spindle combo box, so entry 0 is T1 and entry 4 is T5,
    // while the spindle number in a tool counts from 1. T2, T3 and T4 offer a single pocket for
    // three different range texts (0, empty, 1) and may not reverse for three different settings
    // (false, empty, TRUE).
    const QString spindles = QStringLiteral("<spindle>") + spindle("T1", "12", "true", "Y") +
                             spindle("T2", "0", "false", "Z") + spindle("T3", "", "", "Z") +
                             spindle("T4", "1", "TRUE", "Z") +
                             spindle("T5", "2000000000", "true", "Z") +
                             QStringLiteral("</spindle>");
    return TestMachineXml().Set("spindle", spindles).Bytes();
}

// A BMP header that claims a picture of width x height with no pixels behind it.
QByteArray bmpHeader(qint32 width, qint32 height)
{
    // Builds the 14 byte file header and the 40 byte info header field by field, which is why the
    // pixels start at byte 54. The byte order has to be switched because QDataStream writes
    // big-endian by default and BMP fields are little-endian.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Raw writes put out just the two letters. Streaming the literal with << would add a length
    // before it and a terminating zero after it, and the file would no longer start with BM.
    out.writeRawData("BM", 2);
    out << quint32(54 + 16) << quint16(0) << quint16(0) << quint32(54);
    out << quint32(40) << width << height << quint16(1) << quint16(24) << quint32(0) << quint32(0)
        << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    // Sixteen bytes are what a 2 x 2 picture needs at 24 bits: two rows of 6 bytes, each padded to
    // 8. So bmpHeader(2, 2) is a complete picture that loads, while larger sizes have a header
    // that promises more than follows. The count must be given since the literal consists of
    // zeros.
    out.writeRawData("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    return bytes;
}

// Writes one chunk as length, type, data and checksum, big-endian as the stream does by default.
// The type must have at least four characters, since four are read from it whatever its length.
void appendPngChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    // The checksum covers type and data but not the length, so the two are joined first. For the
    // empty IEND chunk the loop gives ae426082, the four bytes a PNG file ends with.
    const QByteArray typed = QByteArray(type, 4) + data;
    quint32 crc = 0xffffffffu;
    for (const char byte : typed) {
        // The cast to an unsigned byte matters where char is signed: a byte from 0x80 up would
        // otherwise be widened with ones and disturb the upper 24 bits of the checksum.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    // Append keeps what png already holds. A stream opened for plain writing would start at the
    // first byte and overwrite the signature and the earlier chunks.
    QDataStream out(&png, QIODevice::Append);
    // The length counts the data alone, without the four letters of the type, so an empty IDAT
    // chunk is written with length 0.
    out << quint32(data.size());
    out.writeRawData(typed.constData(), typed.size());
    out << (crc ^ 0xffffffffu);
}

// A PNG claiming a picture of width x height whose pixel data is a single empty chunk: a reader
// learns the size from the header, and decoding it would fail.
QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    // After the size come bit depth 8, colour type 2 (RGB) and zeros for compression, filter and
    // interlacing. These are valid values, so a reader accepts the header and gets as far as the
    // size.
    out << width << height << quint8(8) << quint8(2) << quint8(0) << quint8(0) << quint8(0);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendPngChunk(png, "IHDR", header);
    appendPngChunk(png, "IDAT", QByteArray());
    appendPngChunk(png, "IEND", QByteArray());
    return png;
}

// Fixture for the tests below. The configuration reader and the editor are single instances shared
// by the whole process, so each test starts with a reset editor and the five spindles of
// machine(), and leaves both reset. Tests fill widgets by object name, trigger a button, key or
// SetupTool(), and then look at the tool, the recorded prompts and the log.
class ToolEditorTest : public ToolFolderTest
{
protected:
    // The machine is set before the editor is reset, so the instance a test first asks for finds
    // the five spindles. The validity check is an EXPECT because the ASSERT macros return from the
    // function and cannot be used in a constructor.
    ToolEditorTest()
    {
        ConfigReader::getInstance()->SetConfigContent(machine(), QStringLiteral("machine.xml"));
        EXPECT_TRUE(ConfigReader::getInstance()->IsValid());
        ToolEditor::ResetForTesting();
    }
    ~ToolEditorTest() override
    {
        // The editor goes before the configuration it was filled from. Tools that a test body
        // keeps on the stack are already destroyed by the time this runs.
        ToolEditor::ResetForTesting();
        ConfigReader::ResetForTesting();
    }

    ToolEditor* Editor() { return ToolEditor::getInstance(); }
    template <typename Widget> Widget* Field(const char* name)
    {
        // The lookup goes by object name and type. A missing widget is reported with its name, but
        // the function still returns null, because an ASSERT cannot be used where a value is
        // returned; callers that use the result at once need a name that exists.
        auto* widget = Editor()->findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QComboBox* Combo(const char* name) { return Field<QComboBox>(name); }
    QLineEdit* Edit(const char* name) { return Field<QLineEdit>(name); }
    QPlainTextEdit* ContourText() { return Field<QPlainTextEdit>("ContourPoint"); }

    // A tool with a pocket its spindle offers, loaded without the pocket warning.
    ToolData* Loaded(ToolData& tool)
    {
        // Pocket lists start at 1, so pocket 0 is in none of them and loading it would raise the
        // warning. Pocket 1 is offered by each of the five spindles. The change is made in the
        // caller's tool and stays there.
        if (tool.ToolNo == 0)
            tool.ToolNo = 1;
        Editor()->LoadTool(&tool);
        // Clearing after the load lets a test that expects exactly one request count from its own
        // action onwards. A test about the prompts of loading itself has to call LoadTool
        // directly.
        prompts->Clear();
        return &tool;
    }

    static QStringList Items(const QComboBox* combo)
    {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    // A user tool with a contour of its own, which a refused drawing must leave as it is.
    static ToolData SmallCutter()
    {
        // X is the distance from the tool's axis and Z the height, with the tip towards negative
        // Z. Four corners make five points, because the last repeats the first to close the
        // outline; tests that expect the contour to survive compare with that count.
        ToolData tool;
        tool.Type = 2;
        tool.ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(3, 0, 0), SbVec3f(3, 0, -9),
                              SbVec3f(0, 0, -9), SbVec3f(0, 0, 0)};
        return tool;
    }

    bool Asked(const char* key)
    {
        // Looks through all requests since the last Clear(), so loops over cases have to clear
        // between them. The text is compared from its start as it stands in the language file;
        // messages with a filled-in number, such as DxfTooLargeErrorMsg, are therefore compared by
        // their tests after arg().
        for (const RecordingPrompts::Asked& asked : prompts->Requests()) {
            // The text, then the file it is about where there is one.
            if (asked.text.startsWith(VESK::Tr("ToolEditor", key)))
                return true;
        }
        return false;
    }

    QString WriteDrawing(const QString& name, const QByteArray& entities)
    {
        // DXF is made of pairs of lines, a group code and then its value. The entities passed in
        // must end with a line break, or the 0 that follows would join the last value and shift
        // every pair after it.
        return folder.Write(name, "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n");
    }
    static QByteArray DxfLine(double x1, double y1, double x2, double y2)
    {
        // Group 8 is the layer, and these lines are put on layer 1, where the editor looks for the
        // contour. Groups 10 and 20 are the start point, 11 and 21 the end point. Chained arg()
        // calls each fill the lowest marker left, which works because numbers hold no percent
        // sign.
        return QStringLiteral("0\nLINE\n8\n1\n10\n%1\n20\n%2\n11\n%3\n21\n%4\n")
            .arg(x1)
            .arg(y1)
            .arg(x2)
            .arg(y2)
            .toLatin1();
    }
};

} // namespace

// Looks widgets up directly and not through the fixture's helpers, so that one missing row is
// reported and the rest are still checked.
TEST_F(ToolEditorTest, FormHasEveryRowWithItsLanguageText)
{
    const char* combos[] = {"Spindle", "ToolNo", "Type", "ChainSawType", "Direction"};
    for (const char* name : combos)
        EXPECT_NE(Editor()->findChild<QComboBox*>(name), nullptr) << name;
    const char* edits[] = {"Index", "Diameter", "HandleDia", "Length", "BladeLen", "X",         "Y",
                           "Z",     "Rx",       "Ry",        "Rz",     "Rpm",      "Annotation"};
    for (const char* name : edits)
        EXPECT_NE(Editor()->findChild<QLineEdit*>(name), nullptr) << name;
    // A button's object name is also the key of its language text, so the spelling
    // ImortPixmapButton has to be the same in the editor, in the language text and in the tests.
    const char* buttons[] = {"ImportDxfButton", "UpdateContourButton", "ImortPixmapButton",
                             "RemovePixmapButton", "AcceptButton"};
    for (const char* name : buttons) {
        auto* button = Editor()->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), VESK::Tr("ToolEditor", name)) << name;
        EXPECT_FALSE(button->text().isEmpty()) << name;
    }
    EXPECT_EQ(Items(Combo("Spindle")), QStringList({"T1", "T2", "T3", "T4", "T5"}));
    // The entry's data is the spindle number that goes into the tool. It counts from 1, so the
    // second entry, T2, carries 2.
    EXPECT_EQ(Combo("Spindle")->itemData(1).toInt(), 2);
    EXPECT_EQ(Items(Combo("Direction")), QStringList({"CW", "CCW"}));
    EXPECT_EQ(Combo("Type")->count(), 4);
    EXPECT_EQ(Combo("Type")->itemText(1), ToolData::GetTypeName(1));
    EXPECT_EQ(Items(Combo("ChainSawType")), QStringList({"ChainSaw400"}));
    // The chain saw list opens up when type 3 is chosen; a freshly built form shows another type.
    EXPECT_FALSE(Combo("ChainSawType")->isEnabled());
    EXPECT_TRUE(Editor()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Editor()->size(), QSize(800, 600));
}

// Uses LoadTool directly, because Loaded() would give the tool a pocket and drop the warning that
// is checked here.
TEST_F(ToolEditorTest, LoadingANewToolWarnsOfItsPocketAndShowsItsEndMillContour)
{
    ToolData tool;
    tool.Index = 3;
    Editor()->LoadTool(&tool);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].text, VESK::Tr("ToolEditor", "FoundToolNoErrorMsg"));
    EXPECT_EQ(prompts->Requests()[0].title, VESK::Tr("ToolEditor", "Title"));
    EXPECT_EQ(Combo("ToolNo")->currentText(), QStringLiteral("1"));
    EXPECT_EQ(Edit("Index")->text(), QStringLiteral("3"));
    EXPECT_EQ(Edit("Diameter")->text(), QStringLiteral("20"));
    EXPECT_EQ(Edit("Length")->text(), QStringLiteral("100"));
    EXPECT_EQ(Edit("Rpm")->text(), QStringLiteral("10000"));
    EXPECT_EQ(Edit("Annotation")->text(), QStringLiteral("it's tool"));
    const QStringList lines = ContourText()->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7);
    // The third point is the lower end of the shank: radius 20 / 2 = 10, at a depth of length 100
    // minus blade length 30, which is 70. The text shows coordinates with two decimals.
    EXPECT_EQ(lines[2], QStringLiteral("10.00 0.00 -70.00"));
    // Loading an end mill already writes its generated contour into the tool.
    EXPECT_EQ(tool.ContourPoints, ToolContour::EndMill(100, 30, 20, 20));
}

TEST_F(ToolEditorTest, LoadingShowsTheToolsOwnValues)
{
    ToolData tool;
    FillSample(tool);
    // The sample tool sits in pocket 5, so it needs a spindle with at least five pockets. T1
    // offers 12, which is also why loading raises no prompt at the end of the test.
    tool.SpindleNo = 1;
    tool.Direction = 5; // any code but 0 is counter-clockwise
    Editor()->LoadTool(&tool);
    EXPECT_EQ(Combo("Spindle")->currentText(), QStringLiteral("T1"));
    EXPECT_EQ(Combo("ToolNo")->currentText(), QStringLiteral("5"));
    EXPECT_EQ(Combo("Type")->currentData().toInt(), 2);
    EXPECT_EQ(Combo("Direction")->currentText(), QStringLiteral("CCW"));
    EXPECT_EQ(Edit("Rpm")->text(), QStringLiteral("-18000"));
    EXPECT_EQ(Edit("BladeLen")->text(), QStringLiteral("41.25"));
    EXPECT_EQ(Edit("Rz")->text(), QStringLiteral("-30"));
    EXPECT_EQ(Edit("X")->text(), QStringLiteral("1.5"));
    EXPECT_EQ(ContourText()->toPlainText().split('\n', Qt::SkipEmptyParts).size(), 4);
    // The picture shown is compared by content with the tool's own, since loading has to show it
    // without any import.
    EXPECT_TRUE(SamePicture(Editor()->ShownPicture(), tool.Image));
    EXPECT_TRUE(Field<QPushButton>("ImportDxfButton")->isEnabled());
    EXPECT_TRUE(prompts->Requests().empty());
}

// Choosing a spindle refills the pocket list from its range and selects the first entry. The list
// never comes out empty: 0, an empty range, a negative number and a word each give the single
// pocket 1.
TEST_F(ToolEditorTest, SpindleRangeGivesThePocketsOffered)
{
    struct Case
    {
        // T5 has the range 2000000000, which still fits a 32-bit int. Its case therefore meets the
        // upper bound kMaxPockets and not the fallback for text that cannot be read.
        int spindleEntry;
        int pockets;
    } cases[] = {{0, 12}, {1, 1}, {2, 1}, {3, 1}, {4, ToolEditor::kMaxPockets}};
    ToolData tool;
    Loaded(tool);
    for (const Case& c : cases) {
        Combo("Spindle")->setCurrentIndex(c.spindleEntry);
        const QStringList pockets = Items(Combo("ToolNo"));
        // This has to be an ASSERT, since first() and last() below need a list that is not empty.
        ASSERT_EQ(pockets.size(), c.pockets) << c.spindleEntry;
        EXPECT_EQ(pockets.first(), QStringLiteral("1"));
        EXPECT_EQ(pockets.last(), QString::number(c.pockets));
        EXPECT_EQ(Combo("ToolNo")->currentIndex(), 0);
    }
    EXPECT_EQ(ToolEditor::PocketNumbers(QStringLiteral("-3")), QStringList({"1"}));
    EXPECT_EQ(ToolEditor::PocketNumbers(QStringLiteral("twelve")), QStringList({"1"}));
    EXPECT_EQ(ToolEditor::PocketNumbers(QStringLiteral("3")), QStringList({"1", "2", "3"}));
}

// Moving to a spindle without reverse does three things at once: it sets the direction to CW,
// locks the combo box and takes the minus sign off the speed while keeping its amount.
TEST_F(ToolEditorTest, ASpindleThatMayNotReverseForcesClockwise)
{
    ToolData tool;
    tool.Direction = 1;
    tool.Rpm = -500;
    Loaded(tool);
    EXPECT_TRUE(Combo("Direction")->isEnabled());
    EXPECT_EQ(Combo("Direction")->currentIndex(), 1);
    // T2, T3 and T4 ("TRUE" is not "true") may not reverse.
    for (int entry : {1, 2, 3}) {
        // Each round goes back to T1 first, because the previous one left the direction locked at
        // CW. The speed is typed after the direction, as a change of direction may rewrite its
        // sign.
        Combo("Spindle")->setCurrentIndex(0);
        Combo("Direction")->setCurrentIndex(1);
        Edit("Rpm")->setText(QStringLiteral("-500"));
        Combo("Spindle")->setCurrentIndex(entry);
        EXPECT_EQ(Combo("Direction")->currentIndex(), 0) << entry;
        EXPECT_FALSE(Combo("Direction")->isEnabled()) << entry;
        EXPECT_EQ(Edit("Rpm")->text(), QStringLiteral("500")) << entry;
    }
}

// CCW stands for a negative speed and CW for a positive one, and switching changes the sign in the
// text field straight away, without accepting. 1234.5 becomes -1234.5 and comes back with its
// decimals intact.
TEST_F(ToolEditorTest, DirectionSignsTheSpeed)
{
    ToolData tool;
    Loaded(tool);
    Edit("Rpm")->setText(QStringLiteral("1234.5"));
    Combo("Direction")->setCurrentIndex(1);
    EXPECT_EQ(Edit("Rpm")->text(), QStringLiteral("-1234.5"));
    Combo("Direction")->setCurrentIndex(0);
    EXPECT_EQ(Edit("Rpm")->text(), QStringLiteral("1234.5"));
    // The direction is at CW at this point, so the switch that follows is a real change and the
    // sign rule runs. Setting an index that is already current would emit no signal and show
    // nothing about text that is not a number.
    Edit("Rpm")->setText(QStringLiteral("fast"));
    Combo("Direction")->setCurrentIndex(1);
    EXPECT_EQ(Edit("Rpm")->text(), QStringLiteral("fast"));
}

TEST_F(ToolEditorTest, AcceptingANegativeSpeedOnASpindleThatMayNotReverseMakesItPositive)
{
    ToolData tool;
    Loaded(tool);
    Combo("Spindle")->setCurrentIndex(1); // T2
    // The speed is typed after the spindle is chosen, since choosing T2 would take the sign off at
    // once. Typing alone is not checked, so -800 stands until SetupTool() turns it into 800 and
    // warns.
    Edit("Rpm")->setText(QStringLiteral("-800"));
    Editor()->SetupTool();
    EXPECT_EQ(tool.Rpm, 800);
    EXPECT_TRUE(Asked("ReverseErrorMsg"));
    // Not a number: the speed stays.
    Edit("Rpm")->setText(QStringLiteral("x"));
    Editor()->SetupTool();
    EXPECT_EQ(tool.Rpm, 800);
}

TEST_F(ToolEditorTest, TypeDecidesWhichFieldsCanBeChanged)
{
    ToolData tool;
    Loaded(tool);
    // The result is true when all five widgets are enabled, so an expected false says just that at
    // least one of them is locked. The five stand for the group that is switched together.
    const auto fieldGroupEnabled = [this] {
        return Combo("Spindle")->isEnabled() && Combo("ToolNo")->isEnabled() &&
               Field<QPushButton>("ImortPixmapButton")->isEnabled() &&
               Edit("Annotation")->isEnabled() && Edit("Rz")->isEnabled();
    };
    // The order makes each case a change from the one before, starting from an end mill, type 0.
    // The chain saw comes second so that the two cases after it also show the locked fields
    // opening again.
    struct Case
    {
        int type;
        bool dxf, chainSaw, fields;
    } cases[] = {{2, true, false, true},
                 {3, false, true, false},
                 {1, false, false, true},
                 {0, false, false, true}};
    for (const Case& c : cases) {
        // A nonzero value has to be there each time, or the reset of the placement to 0.0 could
        // not be told from a field that was never touched. Setting text from code works on a
        // locked field too.
        Edit("X")->setText(QStringLiteral("5"));
        Combo("Type")->setCurrentIndex(c.type);
        EXPECT_EQ(Field<QPushButton>("ImportDxfButton")->isEnabled(), c.dxf) << c.type;
        EXPECT_EQ(Combo("ChainSawType")->isEnabled(), c.chainSaw) << c.type;
        EXPECT_EQ(fieldGroupEnabled(), c.fields) << c.type;
        EXPECT_EQ(Edit("X")->text(), QStringLiteral("0.0")) << c.type;
    }
}

TEST_F(ToolEditorTest, ContourFromSizesFollowsTheFormsTypeAndSizes)
{
    ToolData tool;
    tool.Type = 1;
    Loaded(tool);
    EXPECT_EQ(tool.ContourPoints.size(), 24);
    // GetBallEndContour works from the sizes in the form, which after loading are the tool's own:
    // length 100, blade length 30, diameter 20, shank diameter 20.
    EXPECT_EQ(Editor()->GetBallEndContour(), ToolContour::BallEnd(100, 30, 20, 20));
    // The contour shows the length typed, before it is accepted.
    Edit("Length")->setText(QStringLiteral("50"));
    Field<QPushButton>("UpdateContourButton")->click();
    // The last of the 24 points repeats the first, so number 22 is the one before the closing
    // point: the tip, at minus the length typed. The button has already written it into the tool,
    // although the length itself has not been accepted.
    EXPECT_NEAR(tool.ContourPoints[22][2], -50, 1e-4);
    // A user tool's contour is not generated.
    ToolData user;
    user.Type = 2;
    user.ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(3, 0, 0), SbVec3f(3, 0, -9), SbVec3f(0, 0, -9),
                          SbVec3f(0, 0, 0)};
    Loaded(user);
    Field<QPushButton>("UpdateContourButton")->click();
    // The button leaves type 2 alone, because its outline comes from a drawing or from typed text
    // and cannot be rebuilt from the sizes.
    EXPECT_EQ(user.ContourPoints.size(), 5);
}

TEST_F(ToolEditorTest, AcceptWritesTheFormIntoTheToolAndClosesTheEditor)
{
    ToolData tool;
    tool.Index = 2;
    Loaded(tool);
    // The window is shown first, as the later check that it is no longer visible would otherwise
    // hold without anything being closed.
    Editor()->show();
    QSignalSpy notified(Editor(), &ToolEditor::NotifyObserver);
    // The spindle has to be set before the pocket, because choosing a spindle refills the pocket
    // list and goes back to its first entry. Entry 6 is pocket 7.
    Combo("Spindle")->setCurrentIndex(0);
    Combo("ToolNo")->setCurrentIndex(6);
    Combo("Direction")->setCurrentIndex(1);
    Edit("Index")->setText(QStringLiteral("9"));
    Edit("Diameter")->setText(QStringLiteral("12"));
    Edit("HandleDia")->setText(QStringLiteral("10"));
    Edit("Length")->setText(QStringLiteral("80"));
    Edit("BladeLen")->setText(QStringLiteral("twenty")); // not a number: 0
    const char* placement[] = {"X", "Y", "Z", "Rx", "Ry", "Rz"};
    for (int i = 0; i < 6; ++i)
        Edit(placement[i])->setText(QString::number(i + 1));
    // Set after the direction, and with the sign that CCW calls for, so that accepting has nothing
    // to correct.
    Edit("Rpm")->setText(QStringLiteral("-6000"));
    Edit("Annotation")->setText(QStringLiteral("Schaftfräser"));
    Field<QPushButton>("AcceptButton")->click();

    EXPECT_EQ(notified.count(), 1);
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_EQ(tool.SpindleNo, 1);
    EXPECT_EQ(tool.SpName, QStringLiteral("T1"));
    // The installation place is not a field of the form. It is taken from the parent of the chosen
    // spindle, which is Y for T1.
    EXPECT_EQ(tool.InstallationName, QStringLiteral("Y"));
    EXPECT_EQ(tool.ToolNo, 7);
    EXPECT_EQ(tool.Index, 9);
    EXPECT_EQ(tool.Direction, 1);
    EXPECT_EQ(tool.Diameter, 12);
    EXPECT_EQ(tool.HandleDiameter, 10);
    EXPECT_EQ(tool.Length, 80);
    EXPECT_EQ(tool.BladeLength, 0);
    EXPECT_EQ(tool.Transform, QVector<float>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(tool.Rpm, -6000);
    EXPECT_EQ(tool.Annonation, QStringLiteral("Schaftfräser"));
    // The end mill's contour comes from the sizes just taken, read back with two decimals.
    ASSERT_EQ(tool.ContourPoints.size(), 7);
    // Radius 6 is half the diameter of 12, and the 5 below is half the shank diameter of 10. Both
    // points lie at -80 because the blade length was read as 0, so the shank reaches down to 80 -
    // 0.
    EXPECT_EQ(tool.ContourPoints[4], SbVec3f(6, 0, -80));
    EXPECT_EQ(tool.ContourPoints[2], SbVec3f(5, 0, -80));
    // The tool is itself a row of the library tree, so accepting has to refresh its columns too:
    // column 2 shows the pocket and column 3 the diameter.
    EXPECT_EQ(tool.text(3), QStringLiteral("12"));
    EXPECT_EQ(tool.text(2), QStringLiteral("7"));
}

// The library refuses at start a tool with values no tool can have, or a second tool in a pocket:
// the editor does not make one. Accepting such a form warns with the value and leaves the tool as
// it was and the editor open.
TEST_F(ToolEditorTest, AcceptRefusesValuesTheLibraryWouldNotReadBack)
{
    // An empty length reads as 0, which is refused like a negative one. 1e39 is beyond the largest
    // float, about 3.4e38, and becomes infinite. Transform elements count from 0 in the order X,
    // Y, Z, Rx, Ry, Rz, so Z is element 2. In the last case pocket 4 is already taken by the other
    // tool on T1.
    const struct
    {
        const char* field; // a line edit, or "ToolNo" for the pocket combo box
        const char* text;
        const char* problem;
    } cases[] = {
        {"Length", "", "\"Length\" is 0"},
        {"Length", "-80", "\"Length\" is -80"},
        {"Diameter", "1e39", "\"Diameter\" is inf"},
        {"HandleDia", "-1", "\"HandleDiameter\" is -1"},
        {"Z", "1e39", "\"Transform\" element 2 is inf"},
        {"ToolNo", "4", "pocket 4 of spindle T1 holds the tool of Index 5 already"},
    };
    // A plain tree item serves as the tool list. It owns its children and deletes them at the end
    // of the test, so the other tool is not deleted by hand.
    QTreeWidgetItem library;
    auto* other = new ToolData;
    other->Index = 5;
    other->ToolNo = 4;
    library.addChild(other);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        auto* tool = new ToolData;
        tool->Index = 2;
        // Pocket 3 is free, so in the first five cases the one thing wrong is the value typed; the
        // pocket clashes just where the last case picks 4.
        tool->ToolNo = 3;
        library.addChild(tool);
        // Copied before loading, so that the later comparison is with values the editor has not
        // touched.
        const ToolData before(*tool);
        Loaded(*tool);
        Editor()->show();
        if (QLatin1String(c.field) == QLatin1String("ToolNo"))
            Combo("ToolNo")->setCurrentText(QLatin1String(c.text));
        else
            Edit(c.field)->setText(QLatin1String(c.text));
        QSignalSpy notified(Editor(), &ToolEditor::NotifyObserver);
        Field<QPushButton>("AcceptButton")->click();
        EXPECT_EQ(notified.count(), 0);
        EXPECT_TRUE(Editor()->isVisible());
        ASSERT_EQ(prompts->Requests().size(), 1u);
        EXPECT_TRUE(Asked("RefusedValuesErrorMsg"));
        EXPECT_TRUE(prompts->Requests()[0].text.contains(QLatin1String(c.problem)))
            << prompts->Requests()[0].text.toStdString();
        EXPECT_EQ(tool->Length, before.Length);
        EXPECT_EQ(tool->ToolNo, before.ToolNo);
        EXPECT_EQ(tool->Transform, before.Transform);
        // The order matters: the editor is given null in place of the tool while the tool still
        // exists, and then the tool is deleted. Deleting a tree item also takes it out of its
        // parent, so the next round starts with the other tool alone in the list.
        Editor()->close();
        Editor()->LoadTool(nullptr);
        delete tool;
    }
}

TEST_F(ToolEditorTest, AnInvalidContourTextLeavesAUserToolWithoutContour)
{
    // The first outline returns to its start but has just four points. The second has five but
    // ends at 0 0 1 and not at 0 0 0. Either is refused, and the end mill contour given to the
    // tool beforehand shows that the old outline is cleared and not kept.
    const char* texts[] = {"0 0 0\n10 0 0\n10 0 -50\n0 0 0\n",
                           "0 0 0\n10 0 0\n10 0 -50\n0 0 -50\n0 0 1\n"};
    for (const char* text : texts) {
        ToolData tool;
        tool.Type = 2;
        tool.ContourPoints = ToolContour::EndMill(100, 30, 20, 20);
        Loaded(tool);
        ContourText()->setPlainText(QString::fromLatin1(text));
        Editor()->SetupTool();
        EXPECT_TRUE(tool.ContourPoints.isEmpty()) << text;
    }
}

// For type 3 accepting takes the group and its path and leaves the rest of the tool alone. The 77
// and the 1 typed below must not arrive: index 4 and diameter 20 stay.
TEST_F(ToolEditorTest, AcceptingAChainSawTakesItsLibraryGroupAndIgnoresTheForm)
{
    ToolData tool;
    tool.Index = 4;
    Loaded(tool);
    Combo("Type")->setCurrentIndex(3);
    Combo("ChainSawType")->setCurrentIndex(0);
    Edit("Index")->setText(QStringLiteral("77"));
    Edit("Diameter")->setText(QStringLiteral("1"));
    Editor()->SetupTool();
    EXPECT_EQ(tool.Type, 3);
    EXPECT_EQ(tool.ChainSaw, QStringLiteral("ChainSaw400"));
    EXPECT_EQ(tool.Index, 4);
    EXPECT_EQ(tool.Diameter, 20);
    EXPECT_FALSE(tool.ChainSawPath.isEmpty());
    // Loaded again, the chain saw shows its group.
    Editor()->LoadTool(&tool);
    EXPECT_EQ(Combo("Type")->currentIndex(), 3);
    EXPECT_EQ(Combo("ChainSawType")->currentText(), QStringLiteral("ChainSaw400"));
}

// Qt tells the two keys apart: Key_Return is on the main block, Key_Enter on the keypad. The keys
// are sent to a line edit, as a user would press them, and have to reach the editor from there.
TEST_F(ToolEditorTest, KeypadEnterAcceptsReturnDoesNothingEscapeCloses)
{
    ToolData tool;
    Loaded(tool);
    QSignalSpy notified(Editor(), &ToolEditor::NotifyObserver);
    Editor()->show();
    // The pointer stays good for the whole test, because Escape closes the window without
    // destroying it and the same form is shown again.
    QLineEdit* diameter = Edit("Diameter");
    diameter->setText(QStringLiteral("33"));

    QTest::keyClick(diameter, Qt::Key_Return);
    EXPECT_TRUE(Editor()->isVisible());
    EXPECT_EQ(notified.count(), 0);
    EXPECT_EQ(tool.Diameter, 20);

    QTest::keyClick(diameter, Qt::Key_Escape);
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_EQ(notified.count(), 0);
    EXPECT_EQ(tool.Diameter, 20);

    // Loading again puts the tool's own 20 back into the field, so the 33 accepted at the end is
    // the one typed after this and not a leftover from before Escape.
    Editor()->LoadTool(&tool);
    Editor()->show();
    diameter->setText(QStringLiteral("33"));
    QTest::keyClick(diameter, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(tool.Diameter, 33);
}

// The tool holds index 4 and its neighbour 6, and the tool keeps 4 throughout because nothing is
// accepted. So 6 falls back to 4 silently, -2 falls back with a message, and abc, which reads as
// 0, stays in the field as long as 0 is free.
TEST_F(ToolEditorTest, IndexMustBeNonNegativeAndFreeInItsList)
{
    // The top item owns both tools and deletes them with itself, so neither is deleted here.
    auto top = std::make_unique<QTreeWidgetItem>();
    auto* tool = new ToolData;
    tool->Index = 4;
    auto* other = new ToolData;
    other->Index = 6;
    top->addChild(tool);
    top->addChild(other);
    Loaded(*tool);
    struct Case
    {
        const char* typed;
        const char* shown;
        bool informed;
    } cases[] = {{"7", "7", false}, {"6", "4", false}, {"4", "4", false},
                 {"-2", "4", true}, {"0", "0", false}, {"abc", "abc", false}};
    for (const Case& c : cases) {
        prompts->Clear();
        Edit("Index")->setText(QLatin1String(c.typed));
        // setText() does not emit editingFinished, which Qt sends when a user leaves the field or
        // presses Enter. The signal is emitted by hand to run the index check.
        emit Edit("Index")->editingFinished();
        EXPECT_EQ(Edit("Index")->text(), QLatin1String(c.shown)) << c.typed;
        EXPECT_EQ(Asked("IndexErrorMsg"), c.informed) << c.typed;
    }
    // 0 in use: text that reads as 0 goes back to the tool's own index.
    other->Index = 0;
    Edit("Index")->setText(QStringLiteral("abc"));
    emit Edit("Index")->editingFinished();
    EXPECT_EQ(Edit("Index")->text(), QStringLiteral("4"));
    // A negative index also goes back when 0 is free.
    other->Index = 6;
    Edit("Index")->setText(QStringLiteral("-1"));
    emit Edit("Index")->editingFinished();
    EXPECT_EQ(Edit("Index")->text(), QStringLiteral("4"));
}

TEST_F(ToolEditorTest, DxfImportFitsTheDrawingToTheToolLength)
{
    ToolData tool;
    tool.Type = 2;
    Loaded(tool);
    // Shank to y -30, blade of radius 4 down to the tip at y -80: a drawing 80 long.
    const QString path = WriteDrawing(
        "drill.dxf", DxfLine(0, 0, 5, 0) + DxfLine(5, 0, 5, -30) + DxfLine(5, -30, 4, -30) +
                         DxfLine(4, -30, 4, -80) + DxfLine(4, -80, 0, -80) + DxfLine(0, -80, 0, 0));
    // The answer has to be in place before the click, because the click opens the file prompt and
    // the recorder replies with this path.
    prompts->AnswerText(path);
    Field<QPushButton>("ImportDxfButton")->click();
    ASSERT_FALSE(prompts->Requests().empty());
    EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("open"));
    // Six lines have six corners, and the first is repeated at the end. The drawing's y becomes
    // the tool's z. The length is 100 and the drawing 80 long, so the difference of 20 goes into
    // the shank: its corner moves from -30 to -50 and the tip from -80 to -100, while the blade
    // keeps its length of 50.
    ASSERT_EQ(tool.ContourPoints.size(), 7);
    EXPECT_EQ(tool.ContourPoints[1], SbVec3f(5, 0, 0));
    EXPECT_EQ(tool.ContourPoints[2], SbVec3f(5, 0, -50));  // shank corner down by 20
    EXPECT_EQ(tool.ContourPoints[5], SbVec3f(0, 0, -100)); // the tip at -Length
    EXPECT_EQ(tool.ContourPoints[6], SbVec3f(0, 0, 0));
    const QStringList lines = ContourText()->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[5], QStringLiteral("0.00 0.00 -100.00"));
    // Accepted, the text gives the same contour.
    Editor()->SetupTool();
    EXPECT_EQ(tool.ContourPoints[5], SbVec3f(0, 0, -100));
}

TEST_F(ToolEditorTest, ADrawingWithoutClosedContourChangesNeitherTextNorTool)
{
    ToolData tool = SmallCutter();
    Loaded(tool);
    const QString textBefore = ContourText()->toPlainText();
    const QVector<SbVec3f> contourBefore = tool.ContourPoints;
    // Kept for the whole loop, because the counts at the end add up all six refusals: three of
    // each kind, each logged as well as shown.
    LogCapture log;
    // Two lines that meet at one corner but never come back to the start. The next file fails for
    // its layer, 0 in place of 1, and the one after it is plain text without any DXF structure.
    const QString open = WriteDrawing("open.dxf", DxfLine(0, 0, 5, 0) + DxfLine(5, 0, 5, -30));
    const QString wrongLayer = folder.Write(
        "layer0.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n9\n21\n0\n"
                      "0\nENDSEC\n0\nEOF\n");
    const QString notADrawing = folder.Write("notes.dxf", "Fräser D10, Schaft 40\n");
    const QString pipePath = folder.FilePath("pipe.dxf");
    PipeInPlaceOfAFile pipe(pipePath);
    // Without the pipe in place the path would simply be a missing file, and the case would pass
    // for the wrong reason. The same holds for the endless device below.
    ASSERT_TRUE(pipe.Made());
    const QString zero = folder.FilePath("zero.dxf");
    ASSERT_TRUE(LinkToEndlessDevice(zero));
    // Read, but with no closed contour on layer 1: the drawing is said to hold none. Not read at
    // all (missing, a pipe nobody writes to, a link to a device without end): it is said to be
    // unreadable, and nothing waits or spins.
    const struct
    {
        QString path;
        const char* message;
    } cases[] = {
        {open, "ImportDxfErrorMsg"},        {wrongLayer, "ImportDxfErrorMsg"},
        {notADrawing, "ImportDxfErrorMsg"}, {folder.FilePath("missing.dxf"), "ReadDxfErrorMsg"},
        {pipePath, "ReadDxfErrorMsg"},      {zero, "ReadDxfErrorMsg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        prompts->Clear();
        EXPECT_FALSE(Editor()->ImportDxfFile(c.path));
        EXPECT_EQ(ContourText()->toPlainText(), textBefore);
        EXPECT_EQ(tool.ContourPoints, contourBefore);
        ASSERT_EQ(prompts->Requests().size(), 1u);
        EXPECT_TRUE(Asked(c.message)) << prompts->Requests().front().text.toStdString();
        EXPECT_TRUE(prompts->Requests().front().text.endsWith(QDir::toNativeSeparators(c.path)));
    }
    // Opening a pipe that nobody writes to is what would block, so it is not enough that the
    // import fails: the file must be turned down before it is opened.
    EXPECT_EQ(pipe.Opened(), 0);
    EXPECT_EQ(log.Count(VESK::Tr("ToolEditor", "ImportDxfErrorMsg")), 3);
    EXPECT_EQ(log.Count(VESK::Tr("ToolEditor", "ReadDxfErrorMsg")), 3);
}

// A drawing larger than a tool's can be is not read (the bound made small here): it is said to
// be too large, not to hold no contour.
TEST_F(ToolEditorTest, ADrawingLargerThanAToolsCanBeIsNotRead)
{
    ToolData tool = SmallCutter();
    Loaded(tool);
    const QString textBefore = ContourText()->toPlainText();
    const QString path =
        WriteDrawing("cutter.dxf", DxfLine(0, 0, 5, 0) + DxfLine(5, 0, 5, -30) +
                                       DxfLine(5, -30, 0, -40) + DxfLine(0, -40, 0, 0));
    // The bound is one byte less than this very file, so the refusal comes from the size alone;
    // the outline itself is closed and imports at the end of the test.
    const qint64 size = QFileInfo(path).size();
    BoundedFile::SetLimitForTesting(BoundedFile::Kind::Drawing, size - 1);
    EXPECT_FALSE(Editor()->ImportDxfFile(path));
    // Zero ends the reduced bound. It is set right after the call, ahead of the ASSERT below,
    // because the bound is shared by the process and leaving the test early would hand the small
    // value on to later tests.
    BoundedFile::SetLimitForTesting(BoundedFile::Kind::Drawing, 0);
    EXPECT_EQ(ContourText()->toPlainText(), textBefore);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    // The number in the message is the bound that applies, not the size of the file.
    EXPECT_TRUE(prompts->Requests().front().text.startsWith(
        VESK::Tr("ToolEditor", "DxfTooLargeErrorMsg").arg(size - 1)))
        << prompts->Requests().front().text.toStdString();
    // The same file within the bound gives its contour.
    prompts->Clear();
    EXPECT_TRUE(Editor()->ImportDxfFile(path));
    EXPECT_NE(ContourText()->toPlainText(), textBefore);
}

// A drawing with a line longer than dxflib reads (here a title block's note pasted as one line of
// 4,096 characters) made the editor spin for good: it is refused with the line and the reason,
// and the contour stays.
TEST_F(ToolEditorTest, ADrawingWithALineDxflibCannotReadIsRefusedWithTheLine)
{
    ToolData tool = SmallCutter();
    Loaded(tool);
    const QString textBefore = ContourText()->toPlainText();
    const QVector<SbVec3f> contourBefore = tool.ContourPoints;
    const QByteArray text = "999\n" + QByteArray(4096, 'n') + "\n0\nSECTION\n2\nENTITIES\n" +
                            DxfLine(0, 0, 5, 0) + DxfLine(5, 0, 5, -30) + DxfLine(5, -30, 0, -40) +
                            DxfLine(0, -40, 0, 0) + "0\nENDSEC\n0\nEOF\n";
    const QString path = folder.Write("noted.dxf", text);
    EXPECT_FALSE(Editor()->ImportDxfFile(path));
    EXPECT_EQ(ContourText()->toPlainText(), textBefore);
    EXPECT_EQ(tool.ContourPoints, contourBefore);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    const QString said = prompts->Requests().front().text;
    // The expected reason comes from the same check the reader offers, so the wording may change
    // without breaking this test. That it names the length, 4096, is checked separately below.
    EXPECT_TRUE(said.startsWith(VESK::Tr("ToolEditor", "DxfLineErrorMsg")
                                    .arg(2)
                                    .arg(CheckDxfText(text.toStdString()).reason)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QLatin1String("4096"))) << said.toStdString();
    EXPECT_TRUE(said.endsWith(QDir::toNativeSeparators(path))) << said.toStdString();
}

// A closed profile that crosses itself makes no tool when turned about its axis: the editor names
// the reason, and keeps its contour.
TEST_F(ToolEditorTest, ADrawingWhoseContourCrossesItselfIsRefusedWithTheReason)
{
    // The outline is closed, but the edge from (10, 0) to (3, -50) meets the one from (10, -50) to
    // (0, -20) near (5.1, -35.2). Since a contour was found, the message that the drawing holds
    // none must not appear.
    ToolData tool = SmallCutter();
    Loaded(tool);
    const QString textBefore = ContourText()->toPlainText();
    const QString crossing = WriteDrawing(
        "crossing.dxf", DxfLine(0, 0, 10, 0) + DxfLine(10, 0, 3, -50) + DxfLine(3, -50, 10, -50) +
                            DxfLine(10, -50, 0, -20) + DxfLine(0, -20, 0, 0));
    EXPECT_FALSE(Editor()->ImportDxfFile(crossing));
    EXPECT_EQ(ContourText()->toPlainText(), textBefore);
    EXPECT_EQ(tool.ContourPoints.size(), 5);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_TRUE(prompts->Requests().front().text.contains("cross"))
        << prompts->Requests().front().text.toStdString();
    EXPECT_FALSE(Asked("ImportDxfErrorMsg"));
}

// One tool takes the three drawings in turn, so each import has to replace the contour of the one
// before.
TEST_F(ToolEditorTest, TheShippedSampleContoursImport)
{
    ToolData tool;
    tool.Type = 2;
    tool.Length = 150;
    Loaded(tool);
    for (const char* name :
         {"Drill_D8_L100.dxf", "ChamferMill_90deg_D20.dxf", "FormTool_TwoCoves_D28.dxf"}) {
        ASSERT_TRUE(Editor()->ImportDxfFile(TempProgramFolder::RepoProgramFolder() +
                                            QStringLiteral("/ToolContours/") + name))
            << name;
        // The last point closes the outline, so the one before it is the tip, which has to lie at
        // minus the tool's length of 150 for each drawing.
        EXPECT_EQ(tool.ContourPoints[tool.ContourPoints.size() - 2], SbVec3f(0, 0, -150)) << name;
        // Accepting reads the contour back from the text, which has two decimals. A contour that
        // no longer closed after that rounding would be dropped and leave the tool empty.
        Editor()->SetupTool();
        EXPECT_FALSE(tool.ContourPoints.isEmpty()) << name;
    }
}

TEST_F(ToolEditorTest, PictureIsTakenOnlyOnAcceptAndCanBeRemoved)
{
    ToolData tool;
    Loaded(tool);
    const QString path = folder.FilePath("tool.png");
    ASSERT_TRUE(MakePicture(40, 20, Qt::green).save(path));
    prompts->AnswerText(path);
    Field<QPushButton>("ImortPixmapButton")->click();
    EXPECT_FALSE(Editor()->ShownPicture().isNull());
    // Import changes the form alone. The tool gets its picture, or loses it, when SetupTool()
    // runs, so closing the editor keeps the old one.
    EXPECT_TRUE(tool.Image.isNull());
    // Scaled into the picture area, keeping its proportions.
    const QSize shown = Editor()->ShownPicture().size();
    const QSize area = Field<QLabel>("Pixmap")->size();
    // Scaling stops as soon as one side fills the label, so one of the two must match exactly. The
    // 40 x 20 picture keeps its ratio of 2 within a small tolerance, because sizes are whole
    // pixels.
    EXPECT_TRUE(shown.width() == area.width() || shown.height() == area.height());
    EXPECT_NEAR(double(shown.width()) / shown.height(), 2.0, 0.1);
    Editor()->SetupTool();
    EXPECT_FALSE(tool.Image.isNull());
    Field<QPushButton>("RemovePixmapButton")->click();
    Editor()->SetupTool();
    EXPECT_TRUE(tool.Image.isNull());
}

TEST_F(ToolEditorTest, PicturesTooLargeOrUnreadableAreRefusedBeforeDecoding)
{
    ToolData tool;
    // The tool has a picture from the start, so a refused import can be shown to leave that one on
    // display and not an empty area.
    tool.Image = MakePicture(4, 4, Qt::red);
    Loaded(tool);
    struct Case
    {
        // The cases meet different limits. 20001 x 10 is few pixels but one more than the longest
        // side allowed. 6000 x 6000 is well within the side limit and is refused for its 36
        // million pixels. The text file has no size to read, so its log line names none.
        const char* name;
        QByteArray bytes;
        const char* logged; // the size read from the header, as the log shows it
    } cases[] = {{"huge.png", pngHeader(30000, 30000), "30000 x 30000 pixels refused"},
                 {"square.png", pngHeader(6000, 6000), "6000 x 6000 pixels refused"},
                 {"wide.bmp", bmpHeader(ToolEditor::kMaxPictureSide + 1, 10),
                  "20001 x 10 pixels refused"},
                 {"notapicture.png", QByteArray("this is text"), "tool picture not taken"}};
    for (const Case& c : cases) {
        prompts->Clear();
        // A new capture for each case keeps the log line of an earlier picture from satisfying a
        // later one.
        LogCapture log;
        EXPECT_FALSE(Editor()->ImportPixmapFile(folder.Write(c.name, c.bytes))) << c.name;
        EXPECT_TRUE(Asked("PixmapErrorMsg")) << c.name;
        EXPECT_TRUE(log.Contains(QLatin1String(c.logged))) << c.name;
        EXPECT_TRUE(SamePicture(Editor()->ShownPicture(), tool.Image)) << c.name;
    }
    // A pipe nobody writes to kept the reader waiting for ever; it is never opened.
    const QString pipePath = folder.FilePath("pipe.png");
    PipeInPlaceOfAFile pipe(pipePath);
    ASSERT_TRUE(pipe.Made());
    prompts->Clear();
    EXPECT_FALSE(Editor()->ImportPixmapFile(pipePath));
    EXPECT_TRUE(Asked("PixmapErrorMsg"));
    EXPECT_EQ(pipe.Opened(), 0);
    // Within the bounds the size check lets a picture through.
    EXPECT_TRUE(Editor()->ImportPixmapFile(folder.Write("small.bmp", bmpHeader(2, 2))));
}

// --- with the library window -------------------------------------------------------------------

TEST_F(ToolEditorTest, AcceptTellsTheLibrarysObserversAndRestoresAMinimisedLibrary)
{
    VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
    RecordingObserver observer;
    library->RegisterObserver(&observer, "RecordingObserver");
    ToolData* tool = library->InsertTool(library->NewTool(), library->GetInstalledTopItem());
    // Counted after the tool is inserted, so updates caused by the insertion do not mix with the
    // single one expected from accepting.
    const int updatesBefore = observer.updates;
    Loaded(*tool);
    library->showMinimized();
    Editor()->show();
    Field<QPushButton>("AcceptButton")->click();
    EXPECT_EQ(observer.updates, updatesBefore + 1);
    EXPECT_FALSE(library->isMinimized());
    // The observer lives on the stack while the library is a shared instance that outlasts the
    // test, so it has to be taken off the list before it is destroyed.
    library->RemoveObserver(&observer);
}

// The editor and the preview are separate windows that follow the library: minimising and
// restoring it carries the editor along, and closing it hides both.
TEST_F(ToolEditorTest, TheEditorFollowsTheLibraryWindowAndClosesWithIt)
{
    VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
    library->show();
    ToolData tool;
    Loaded(tool);
    Editor()->show();
    VESK::ToolPreviewer* preview = VESK::ToolPreviewer::getInstance();
    preview->show();
    library->showMinimized();
    EXPECT_TRUE(Editor()->isMinimized());
    library->showNormal();
    EXPECT_FALSE(Editor()->isMinimized());
    EXPECT_TRUE(Editor()->isVisible());
    library->close();
    EXPECT_FALSE(Editor()->isVisible());
    EXPECT_FALSE(preview->isVisible());
}

// ---- the form, not the sizes last accepted
// --------------------------------------------------------

TEST_F(ToolEditorTest, ContourFromSizesShowsTheTypeAndSizesTyped)
{
    ToolData tool;
    tool.Type = 0;
    tool.Length = 100;
    tool.BladeLength = 30;
    tool.Diameter = 20;
    tool.HandleDiameter = 20;
    Loaded(tool);
    Edit("Diameter")->setText("16");
    Edit("Length")->setText("80");
    Field<QPushButton>("UpdateContourButton")->click();
    // The typed 80 and 16 replace the tool's length and diameter, while 30 and 20 are the
    // untouched blade length and shank diameter. Comparing as text applies the same two decimals
    // to both sides.
    EXPECT_EQ(ContourText()->toPlainText(),
              ToolContour::ToText(ToolContour::EndMill(80, 30, 16, 20)));

    // The type chosen in the form, with the sizes typed.
    Combo("Type")->setCurrentIndex(Combo("Type")->findData(1));
    // No click is needed here: choosing the type redraws the contour by itself, and the sizes
    // typed before the change are kept.
    EXPECT_EQ(ContourText()->toPlainText(),
              ToolContour::ToText(ToolContour::BallEnd(80, 30, 16, 20)));

    // Accepted, the tool has those sizes and that contour.
    Editor()->SetupTool();
    EXPECT_EQ(tool.Diameter, 16.0f);
    // The expected contour goes through text and back, because accepting reads the points from the
    // form. Points on the ball's arc lose digits in the two decimals and would not equal the
    // freshly computed ones.
    EXPECT_EQ(tool.ContourPoints,
              ToolContour::FromText(ToolContour::ToText(ToolContour::BallEnd(80, 30, 16, 20))));
}

TEST_F(ToolEditorTest, ADxfImportShowsTheDrawingsDiameterAndFitsTheLengthTyped)
{
    ToolData tool;
    tool.Type = 2;
    tool.Length = 150;
    tool.Diameter = 50;
    Loaded(tool);
    // Typed but not accepted, so the tool still says 150. The tip at -120 below shows that the
    // import fits the drawing to the form and not to the tool.
    Edit("Length")->setText("120");
    const struct
    {
        const char* drawing;
        const char* diameter;
    } cases[] = {{"Drill_D8_L100.dxf", "8"},
                 {"ChamferMill_90deg_D20.dxf", "20"},
                 {"FormTool_TwoCoves_D28.dxf", "28"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawing);
        ASSERT_TRUE(Editor()->ImportDxfFile(TempProgramFolder::RepoProgramFolder() +
                                            QStringLiteral("/ToolContours/") + c.drawing));
        // The tool starts with a diameter of 50, which none of the drawings has, so the value
        // shown must have come from the import.
        EXPECT_EQ(Edit("Diameter")->text(), QLatin1String(c.diameter));
        EXPECT_EQ(tool.ContourPoints[tool.ContourPoints.size() - 2], SbVec3f(0, 0, -120));
    }
}
