// The bound on the lines of time-optimal code one program may make, and the converter as a piece
// of long work: a program over the bound is refused as it is read, at the line that passes it,
// before anything is resampled; code made over the bound is refused too; the user's cancel stops
// a conversion without code and without a message.
#include "ConverterTestSupport.h"
#include "QtPrinters.h"

#include "LongWork.h"

using HandleIsoCode::ConversionLimits;
using HandleIsoCode::GCodeConverter;

namespace {

class ConverterBounds : public ConverterFixture
{
protected:
    GCodeConverter& Convert(const QString& program, double lineBound = 0)
    {
        converter = MakeConverter(Chains::Five);
        if (lineBound > 0) {
            ConversionLimits limits;
            limits.optimizedLines = lineBound;
            converter->SetLimits(limits);
        }
        converter->doIt(program);
        return *converter;
    }

    std::unique_ptr<GCodeConverter> converter;
};

TEST_F(ConverterBounds, AProgramOverTheBoundIsRefusedAtTheLineThatPassesItBeforeResampling)
{
    // The test machine interpolates every 2 ms: 8,000,000 lines are 16,000 s of machining.
    struct
    {
        const char* program;
        const char* line;
    } cases[] = {
        // A rotary turn of 200 revolutions at 240 degrees a minute: 9 million lines.
        {"O1000 (ROTARY)\nG90 G54 G17\nT1 M6\nS8000 M3\nG0 X100 Y100 Z50 A0 C0\nG1 Z0 F2000\n"
         "G1 C72000 F240\nG0 Z50\nM30\n",
         "Line 7: G1 C72000 F240"},
        // 10 m at 1 mm/min.
        {"G0 X0\nG1 X1 F100\nG1 X10001 F1\nG1 X0 F100\n", "Line 3: G1 X10001 F1"},
        // An arc of 3 m at 1 mm/min, after moves well within the bound.
        {"G0 X0 Y0 Z5\nG1 Z0 F300\nG1 X10 Y0\nG1 F1\nG2 X2010 Y0 R1000\nG0 Z50\n",
         "Line 5: G2 X2010 Y0 R1000"},
    };
    for (const auto& c : cases) {
        prompts->Clear();
        runs.clear();
        Convert(QString::fromLatin1(c.program));
        EXPECT_TRUE(converter->GetWorkCode().isEmpty()) << c.program;
        EXPECT_TRUE(converter->GetIsoCode().isEmpty());
        EXPECT_TRUE(runs.empty()) << "resampled before it was refused: " << c.program;
        ASSERT_EQ(Shown().size(), 1) << c.program;
        EXPECT_TRUE(Shown().first().contains("more than 8000000 lines of time-optimal code"))
            << qPrintable(Shown().first());
        EXPECT_TRUE(Shown().first().contains("4.4 hours")) << qPrintable(Shown().first());
        EXPECT_TRUE(Shown().first().contains(QLatin1String(c.line))) << qPrintable(Shown().first());
    }
}

TEST_F(ConverterBounds, AProgramUpToTheBoundIsConverted)
{
    // 1 mm at 30 mm/min lasts 2 s: 1000 periods of 2 ms.
    struct
    {
        const char* move;
        bool converted;
    } cases[] = {{"G1 X1 F30", true}, {"G1 X1.1 F30", false}, {"G1 C1 F30", true}};
    for (const auto& c : cases) {
        prompts->Clear();
        Convert(QStringLiteral("G0 X0 Y0 Z0\n") + QLatin1String(c.move) + "\n", 1000);
        EXPECT_EQ(!converter->GetIsoCode().isEmpty(), c.converted) << c.move;
        EXPECT_EQ(Shown().isEmpty(), c.converted) << c.move;
    }
}

TEST_F(ConverterBounds, CodeMadeOverTheBoundIsRefusedThoughItsMovesPromisedLess)
{
    // Thirty short quick moves promise next to no lines; the recording resampler writes a line
    // per row, more than the bound of 20.
    QString program = QStringLiteral("G0 X0 Y0 Z0\nG1 F6000\n");
    for (int i = 1; i <= 30; ++i)
        program += QStringLiteral("X%1\n").arg(i * 0.01);
    Convert(program, 20);
    EXPECT_FALSE(runs.empty());
    EXPECT_TRUE(converter->GetIsoCode().isEmpty());
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown().first().contains("more than 20 lines of time-optimal code"))
        << qPrintable(Shown().first());
}

TEST_F(ConverterBounds, TheUsersCancelStopsAConversionWithoutCodeOrMessage)
{
    converter = MakeConverter(Chains::Five);
    int resampled = 0;
    // Each feed change starts a run; the user cancels while the first is resampled.
    converter->SetSegmentResampler(
        [&](const WaypointList& rows, const HandleIsoCode::AxisLimits&, double speed,
            const QVector<QChar>& letters) {
            ++resampled;
            LongWork::Cancel();
            return RunText(rows, speed, letters, resampled);
        },
        false);
    const LongWork::Action action(QStringLiteral("Open"));
    bool completed = true;
    LongWork::Run(QStringLiteral("convert"), 1, [&] {
        converter->doIt("G0 X0 Y0 Z5\nG1 Z0 F300\nG1 X10 F600\nG1 Y10 F900\nG1 X0 F1200\nG0 Z50\n");
        completed = !converter->WasStopped();
    });
    EXPECT_FALSE(completed);
    EXPECT_EQ(resampled, 1);
    EXPECT_TRUE(converter->GetWorkCode().isEmpty());
    EXPECT_TRUE(converter->GetIsoCode().isEmpty());
    EXPECT_TRUE(converter->GetLeadIn().isEmpty());
    EXPECT_TRUE(Shown().isEmpty());
}

} // namespace
