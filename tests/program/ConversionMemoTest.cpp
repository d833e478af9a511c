// What the ISO items had made when a user's action began: a cancelled action puts the job back,
// and each item takes back the code it had instead of converting its program again.
#include "ConversionMemo.h"
#include "ItemSceneLinks.h"
#include "JobTreeTestSupport.h"
#include "LiveLongWork.h"
#include "LongWork.h"

#include <atomic>

namespace {

const char* const kProgram = "%\n"
                             "(ROUGH, T3 D10)\n"
                             "G90 G17\n"
                             "G0 X10 Y10 Z50 C0 A0\n"
                             "G1 Z2 F1200\n"
                             "G1 X40 Y10 Z1 F3000\n"
                             "G1 X40 Y30 A5\n"
                             "G0 Z50\n"
                             "M30\n";

class ConversionMemoTest : public JobTreeTest
{
protected:
    void TearDown() override
    {
        m_live.reset();
        JobTreeTest::TearDown();
    }

    void SetUp() override
    {
        JobTreeTest::SetUp();
        BuildTree(FiveAxisMachine());
        tool = Install(1, 3);
        top = Top();
        IsoCodeStringStruct piece;
        piece.FileName = QStringLiteral("rough");
        piece.IsoCode = QString::fromLatin1(kProgram);
        piece.UcsId = 0;
        piece.ToolText = tool->GetDescription();
        top->InsertIsoItems({piece});
        item = static_cast<VESK::IsoItem*>(top->child(top->childCount() - 1));
        ASSERT_FALSE(item->IsoCode.isEmpty());
        // Live actions: their pieces on a worker, the memo told when they start.
        m_live = std::make_unique<LiveLongWork>();
    }

    std::unique_ptr<LiveLongWork> m_live;

    ToolData* tool = nullptr;
    UserTopItem* top = nullptr;
    VESK::IsoItem* item = nullptr;
};

// The action moved the item and made new code; the cancel puts the item back where it was, and the
// item takes its very texts back: the same memory, not a conversion that happens to be equal.
TEST_F(ConversionMemoTest, AnItemPutBackAfterACancelTakesBackTheCodeItHad)
{
    const ConvertedCode before = item->MadeCode();
    const LongWork::Action action(QStringLiteral("Move"));
    item->Translation = SbVec3f(20, -5, 0);
    item->doIt();
    ASSERT_NE(item->IsoCode, before.isoCode);
    LongWork::Cancel();
    {
        const LongWork::Restoring restoring;
        item->Translation = SbVec3f(0, 0, 0);
        item->doIt();
    }
    EXPECT_EQ(item->IsoCode.constData(), before.isoCode.constData());
    EXPECT_EQ(item->WorkCode.constData(), before.workCode.constData());
    EXPECT_EQ(item->LeadIn, before.leadIn);
    EXPECT_EQ(item->LeadOut, before.leadOut);
}

// The item takes back the travel-limit verdict of the code it had too: its limit column shows it
// again without the code being read for it (a fifth of a second for a million-line program).
TEST_F(ConversionMemoTest, AnItemPutBackAfterACancelTakesBackItsVerdictWithoutReadingTheCode)
{
    const bool over = item->IsOverLimited();
    const QString column = item->text(VESK::LimitColumn);
    ASSERT_FALSE(column.isEmpty());
    std::atomic<int> read{0};
    ItemSceneLinks::SetTravelLimitReaderForTesting(
        [&read](QVector<AxisLimit>& ranges, QStringView piece) {
            ++read;
            return ScanTravelLimits(ranges, piece);
        });
    {
        const LongWork::Action action(QStringLiteral("Move"));
        item->Translation = SbVec3f(20, -5, 0);
        item->doIt();
        ASSERT_GT(read.load(), 0) << "the new code is checked";
        LongWork::Cancel();
        read = 0;
        const LongWork::Restoring restoring;
        item->Translation = SbVec3f(0, 0, 0);
        item->doIt();
        EXPECT_EQ(read.load(), 0);
        EXPECT_EQ(item->IsOverLimited(), over);
        EXPECT_EQ(read.load(), 0);
    }
    EXPECT_EQ(item->text(VESK::LimitColumn), column);
    ItemSceneLinks::SetTravelLimitReaderForTesting({});
}

// Only the code made from the same inputs is taken back: inputs that differ in any part give
// nothing, and outside an action nothing is kept.
TEST_F(ConversionMemoTest, OnlyCodeMadeFromTheSameInputsIsFound)
{
    ASSERT_NE(item->MadeFrom(), nullptr);
    const ConversionInputs made = *item->MadeFrom();
    EXPECT_EQ(ConversionMemo::Find(made), nullptr) << "no action runs";
    const LongWork::Action action(QStringLiteral("Move"));
    const ConvertedCode* found = ConversionMemo::Find(made);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->isoCode.constData(), item->IsoCode.constData());

    ConversionInputs copied = made;
    copied.source = QString::fromLatin1(kProgram); // equal text in another buffer
    EXPECT_NE(ConversionMemo::Find(copied), nullptr);
    const std::function<void(ConversionInputs&)> changes[] = {
        [](ConversionInputs& in) { in.source += QLatin1Char('\n'); },
        [](ConversionInputs& in) { in.translation[0] += 0.001f; },
        [](ConversionInputs& in) { in.offset[2] = 1; },
        [](ConversionInputs& in) { in.mirrorAngle = 180; },
        [](ConversionInputs& in) { in.axisShift = 360; },
        [](ConversionInputs& in) { in.referenceAngle += 1; },
        [](ConversionInputs& in) { in.tool.append(QVariant(1.0)); },
        [](ConversionInputs& in) { in.coordinateSystem = QStringLiteral("G55"); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        ConversionInputs changed = made;
        changes[i](changed);
        EXPECT_EQ(ConversionMemo::Find(changed), nullptr) << "change " << i;
    }
}

} // namespace
