// The ISO item: its code from the real G-code converter, its project object, its clone and its
// failure states.
#include "JobTreeTestSupport.h"

#include "TempProgramFolder.h"
#include "UserPostProcessor.h"

#include <QBrush>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QLineEdit>

namespace {

// A program as a CAM system writes it: a tape mark, a header comment, modal words, an inline
// comment, an arc and a feed change.
const char* const kProgram = "%\n"
                             "(FINISH POCKET, T3 D10)\n"
                             "G90 G17 G40\n"
                             "G0 X10 Y10 Z50 C0 A0\n"
                             "G1 Z2 F1200\n"
                             "G1 X40 Y10 Z1 F3000 (cut)\n"
                             "G3 X50 Y20 R10\n"
                             "G1 X50 Y40 A5\n"
                             "G1 X20 Y40 C10 F2400\n"
                             "G0 Z50\n"
                             "M30\n";

class IsoItems : public JobTreeTest
{
protected:
    void SetUp() override
    {
        JobTreeTest::SetUp();
        BuildTree(FiveAxisMachine());
        tool = Install(1, 3);
        top = Top();
    }

    VESK::IsoItem* AddIso(const QString& program = QString::fromLatin1(kProgram))
    {
        IsoCodeStringStruct piece;
        piece.FileName = QStringLiteral("pocket");
        piece.FilePath = QStringLiteral("/cam/pocket.nc");
        piece.IsoCode = program;
        piece.UcsId = 0;
        piece.ToolText = tool->GetDescription();
        top->InsertIsoItems({piece});
        return static_cast<VESK::IsoItem*>(top->child(top->childCount() - 1));
    }

    ToolData* tool = nullptr;
    UserTopItem* top = nullptr;
};

TEST_F(IsoItems, AnImportedProgramGetsAllFourCodeTexts)
{
    VESK::IsoItem* item = AddIso();
    EXPECT_FALSE(item->LeadIn.isEmpty());
    EXPECT_FALSE(item->LeadOut.isEmpty());
    EXPECT_FALSE(item->WorkCode.isEmpty());
    EXPECT_FALSE(item->IsoCode.isEmpty());
    EXPECT_TRUE(item->IsChecked());
    EXPECT_EQ(item->Chain, "X->Y->Z->C->A");
    EXPECT_EQ(item->Tool, tool);
    EXPECT_EQ(item->Name, "IsoItem_0");
    // Column 2 shows the source file's name, not "Iso".
    EXPECT_EQ(item->text(VESK::NameColumn), "pocket");
    EXPECT_EQ(item->text(VESK::ToolColumn), tool->GetDescription());
    EXPECT_EQ(item->background(VESK::NameColumn).color(), QColor(255, 255, 255));
    // The playing time follows the lines of the code at the 2 ms period.
    const qsizetype lines = item->LeadIn.count('\n') + item->IsoCode.count('\n') +
                            item->LeadOut.count('\n') + 2;
    EXPECT_FLOAT_EQ(float(item->Time), 0.002f * float(lines + 1));
}

TEST_F(IsoItems, AProgramTheConverterRefusesLeavesTheItemFailedRedAndUnchecked)
{
    // An arc of radius 5 between points 100 apart cannot be made.
    VESK::IsoItem* item = AddIso(QStringLiteral("G0 X0 Y0 Z10\nG2 X100 Y0 R5 F1000\n"));
    EXPECT_TRUE(item->IsoCode.isEmpty());
    EXPECT_FALSE(item->IsChecked());
    EXPECT_EQ(item->background(VESK::NameColumn).color(), QColor(255, 0, 0));
    // An unchecked row counts as within the limits.
    EXPECT_FALSE(item->IsOverLimited());
}

// A program from another controller that the converter cannot read right is refused: the item
// fails, red and unchecked, with a message naming the line, and stays out of the NC output.
TEST_F(IsoItems, AProgramWithASecondToolFailsItsItemWithTheMessage)
{
    QFile file(TempProgramFolder::RepoRoot() + "/tests/data/camprograms/two_tools.nc");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    prompts->Clear();
    VESK::IsoItem* item = AddIso(QString::fromUtf8(file.readAll()));
    EXPECT_TRUE(item->IsoCode.isEmpty());
    EXPECT_TRUE(item->WorkCode.isEmpty());
    EXPECT_FALSE(item->IsChecked());
    EXPECT_EQ(item->background(VESK::NameColumn).color(), QColor(255, 0, 0));
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().messageKind, Prompts::MessageKind::Critical);
    EXPECT_TRUE(prompts->Requests().front().text.contains(
        "The program changes to a second tool (T18)"));
    EXPECT_TRUE(prompts->Requests().front().text.contains("Line 12: N80 T18 M6"));
}

// An inch program gives the NC file of the same part drawn in millimetres: every length and
// feed times 25.4, the rotary words as they are.
TEST_F(IsoItems, AnInchProgramGivesTheNcFileOfItsPartInMillimetres)
{
    // Lines of words; a number is in inches where the program says G20.
    const QList<QStringList> lines = {
        {"G0", "X0.5", "Y0.5", "Z1.", "C15.", "A10."},
        {"G1", "Z-0.1", "F20."},
        {"X2.5", "F40."},
        {"G3", "X3.", "Y1.", "R0.5"},
        {"G0", "Z1."},
        {"G81", "G98", "X1.", "Y2.", "Z-0.5", "R0.1", "F10."},
        {"X2."},
        {"G80"},
        {"G0", "X3.", "Y1."},
        {"M30"},
    };
    const auto program = [&lines](bool inches) {
        QString text = inches ? "%\n(INCH PART)\nG20 G90 G17\n" : "%\n(MM PART)\nG21 G90 G17\n";
        for (const QStringList& words : lines) {
            QStringList written;
            for (const QString& word : words) {
                const QChar letter = word.front();
                const bool length = QStringLiteral("XYZRF").contains(letter);
                const double value = word.mid(1).toDouble();
                written << (inches || !length || letter == 'G' ? word
                                                               : letter + QString::number(
                                                                              value * 25.4, 'g', 17));
            }
            text += written.join(' ') + '\n';
        }
        return text;
    };
    VESK::UserPostProcessor::getInstance()->SetCurrentTemplate("Plain");
    QString files[2];
    QString work[2];
    for (const bool inches : {true, false}) {
        while (top->childCount() > 0)
            delete top->takeChild(0);
        prompts->Clear();
        VESK::IsoItem* item = AddIso(program(inches));
        ASSERT_FALSE(item->IsoCode.isEmpty());
        EXPECT_TRUE(prompts->Requests().empty());
        work[inches] = item->WorkCode;
        QLineEdit time;
        files[inches] = tree->GenerateIsoCode(QStringLiteral("/jobs/part.vesk"), &time);
    }
    ASSERT_FALSE(files[0].isEmpty());
    EXPECT_EQ(files[1], files[0]);
    // The part is where the millimetres put it: the arc ends at X76.2 Y25.4.
    EXPECT_TRUE(work[1].contains("G1 X76.200 Y25.400 Z-2.540 C15.000 A10.000 F1016\n"));
    EXPECT_EQ(work[1], work[0]);
}

// The items of a kind share one picture, read once: read from its file for each item, it cost
// a long job more than the rest of making the item.
TEST_F(IsoItems, ItemsOfAKindShareOnePicture)
{
    const VESK::IsoItem* first = AddIso();
    const VESK::IsoItem* second = AddIso();
    const QIcon picture = first->icon(VESK::IconColumn);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(second->icon(VESK::IconColumn).cacheKey(), picture.cacheKey());
}

TEST_F(IsoItems, ProjectObjectRoundTrip)
{
    VESK::IsoItem* item = AddIso();
    item->mirrorAngle = 180;
    item->axisShift = 2.5;
    item->Translation = SbVec3f(1, 2, 3);
    item->Offset = SbVec3f(0.5f, -1, 1e-7f);
    item->Annotation = QStringLiteral("Schlichten, 四刃");
    item->t = 0.3;
    item->ItemRpm = 14000;
    const QJsonObject object = item->ToJsonObject();
    EXPECT_EQ(object.value("type").toInt(), 1001);
    EXPECT_EQ(object.value("offsetInWorkPlane").toString(), "0.5 -1 1e-07");
    EXPECT_EQ(object.value("sourceCodePath").toString(), "/cam/pocket.nc");

    auto* copy = new VESK::IsoItem(top);
    copy->Set(object);
    EXPECT_EQ(copy->Name, item->Name);
    EXPECT_EQ(copy->data(VESK::CheckColumn, Qt::UserRole).toString(), item->Name);
    EXPECT_EQ(copy->mirrorAngle, 180);
    EXPECT_EQ(copy->axisShift, 2.5);
    EXPECT_EQ(copy->Translation, SbVec3f(1, 2, 3));
    EXPECT_EQ(copy->Offset, item->Offset);
    EXPECT_EQ(copy->Annotation, item->Annotation);
    EXPECT_DOUBLE_EQ(copy->t, 0.3);
    EXPECT_EQ(copy->ItemRpm, 14000);
    EXPECT_EQ(copy->Tool->GetDescription(), tool->GetDescription());
    EXPECT_EQ(copy->sourceCodeString, item->sourceCodeString);
    // The source path is read back as it was written, so that saving again keeps it.
    EXPECT_EQ(copy->sourceCodePath, "/cam/pocket.nc");
    EXPECT_EQ(copy->ToJsonObject().value("sourceCodePath").toString(), "/cam/pocket.nc");
}

TEST_F(IsoItems, ReadingKeepsAShareOutsideZeroToOne)
{
    for (double share : {0.0, -0.5, 1.5}) {
        auto* item = new VESK::IsoItem(top);
        item->Set(QJsonObject{{"itemName", "userCodeItem3"}, {"t", share}});
        EXPECT_DOUBLE_EQ(item->t, 1.0) << share;
    }
}

TEST_F(IsoItems, TheOlderToolArrayIsRead)
{
    // Index, spindle, pocket, length, blade, diameter, speed, note, picture, handle, contour.
    QJsonArray older;
    older << 4 << 1 << 7 << 88.0 << 30.0 << 12.0 << 9000.0 << "old" << "" << 12.0
          << QJsonArray();
    auto* item = new VESK::IsoItem(top);
    item->Set(QJsonObject{{"itemName", "userCodeItem1"}, {"tool", older}});
    EXPECT_EQ(item->Tool, item->OwnTool());
    EXPECT_EQ(item->Tool->Index, 4);
    EXPECT_EQ(item->Tool->ToolNo, 7);
    EXPECT_FLOAT_EQ(item->Tool->Length, 88);
    EXPECT_EQ(item->ItemRpm, 0); // "itemRPM" is missing: it reads as 0
    EXPECT_EQ(item->Chain, top->GetChain());
}

TEST_F(IsoItems, OffsetTextsOfEveryShape)
{
    const struct
    {
        const char* text;
        SbVec3f offset;
    } cases[] = {{"1 2 3", {1, 2, 3}},
                 {"1  3", {1, 0, 3}}, // two blanks: an empty part reads as 0
                 {"4.5", {4.5f, 0, 0}},
                 {"1 2", {1, 2, 0}},
                 {"a b c", {0, 0, 0}},
                 {"7 8 9 10", {7, 8, 9}}};
    for (const auto& c : cases)
        EXPECT_EQ(VESK::OffsetFromText(QLatin1String(c.text)), c.offset) << c.text;
    EXPECT_TRUE(log.Contains("offsetInWorkPlane has fewer than three values"));
}

TEST_F(IsoItems, ACloneTakesTheFirstIdOfItsListAndNothingOfItsPlace)
{
    VESK::IsoItem* item = AddIso();
    item->UserCoordiSystemIds = {4, 2};
    item->UserCoordiSystemId = 2;
    std::unique_ptr<VESK::IsoItem> copy(static_cast<VESK::IsoItem*>(item->clone()));
    EXPECT_EQ(copy->UserCoordiSystemId, 4);
    EXPECT_EQ(copy->Tool, tool);
    EXPECT_TRUE(copy->Name.isEmpty());
    EXPECT_TRUE(copy->IsoCode.isEmpty());
    EXPECT_EQ(copy->sourceCodeString, item->sourceCodeString);

    // An empty id list: the clone keeps the id instead of reading past the list.
    item->UserCoordiSystemIds.clear();
    std::unique_ptr<VESK::IsoItem> second(static_cast<VESK::IsoItem*>(item->clone()));
    EXPECT_EQ(second->UserCoordiSystemId, 2);
}

TEST_F(IsoItems, ACloneOfAnItemWithItsOwnToolRecordOutlivesTheItem)
{
    auto* item = new VESK::IsoItem(top);
    item->Set(QJsonObject{{"itemName", "userCodeItem0"},
                          {"tool", QJsonObject{{"Index", 9}, {"ToolNo", 9}, {"Length", 77.0}}}});
    ASSERT_EQ(item->Tool, item->OwnTool());
    std::unique_ptr<VESK::IsoItem> copy(static_cast<VESK::IsoItem*>(item->clone()));
    delete item;
    EXPECT_FLOAT_EQ(copy->Tool->Length, 77);
}

TEST_F(IsoItems, CompareFilesHoldTheWorkCodeAndTheCodeTurnedBackIntoToolTipCoordinates)
{
    VESK::IsoItem* item = AddIso();
    QTemporaryDir working;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(working.path());
    item->WriteCompareFiles();
    QDir::setCurrent(previous);
    QFile input(working.filePath("input_file.txt"));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(input.readAll()), item->WorkCode);
    QFile output(working.filePath("output_file.txt"));
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(output.readAll()).split('\n');
    EXPECT_EQ(lines.size(), item->IsoCode.split('\n', Qt::SkipEmptyParts).size());
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests().front().title, QStringLiteral("提示"));
}

TEST_F(IsoItems, MovingToAnotherTopItemRenamesAndRegenerates)
{
    VESK::IsoItem* first = AddIso();
    AddIso();
    UserTopItem* other = Top("G55");
    AddFake(other);
    AddFake(other);
    delete other->takeChild(1);
    top->removeChild(first);
    other->addChild(first);
    first->LeadIn.clear();
    first->OnParentChanged();
    EXPECT_EQ(first->WCSName, "G55");
    EXPECT_EQ(first->Name, "IsoItem_1");
    EXPECT_FALSE(first->LeadIn.isEmpty());
}

} // namespace
