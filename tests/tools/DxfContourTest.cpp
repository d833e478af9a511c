// Tool contours read from DXF drawings: layer choice, chaining within the tolerance, arcs, the
// exchange of y and z, drawings that do not close, and the shipped sample drawings.
#include "DxfContourReader.h"
#include "LongWork.h"
#include "TempProgramFolder.h"
#include "ToolContour.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dl_dxf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

#include <unistd.h>

namespace {

// A DXF drawing of lines and arcs as a CAD program writes its entity section.
class Drawing
{
public:
    Drawing& Line(double x1, double y1, double x2, double y2, const char* layer = "1")
    {
        m_text +=
            QStringLiteral("0\nLINE\n8\n%1\n10\n%2\n20\n%3\n30\n0.0\n11\n%4\n21\n%5\n31\n0.0\n")
                .arg(QString::fromLatin1(layer), number(x1), number(y1), number(x2), number(y2));
        return *this;
    }
    Drawing& Arc(double cx, double cy, double r, double a1, double a2, const char* layer = "1")
    {
        m_text += QStringLiteral("0\nARC\n8\n%1\n10\n%2\n20\n%3\n30\n0.0\n40\n%4\n50\n%5\n51\n%6\n")
                      .arg(QString::fromLatin1(layer), number(cx), number(cy), number(r),
                           number(a1), number(a2));
        return *this;
    }
    Drawing& Raw(const char* groups)
    {
        m_text += QString::fromLatin1(groups);
        return *this;
    }
    // The rectangle-like profile from the origin out to x width and down to y -50, closed at
    // the origin (or at x closeAtX), on the given layer.
    Drawing& Rectangle(const char* layer = "1", double closeAtX = 0, double width = 10)
    {
        return Line(0, 0, width, 0, layer)
            .Line(width, 0, width, -50, layer)
            .Line(width, -50, 0, -50, layer)
            .Line(0, -50, closeAtX, 0, layer);
    }
    QByteArray Bytes() const
    {
        return ("0\nSECTION\n2\nENTITIES\n" + m_text + "0\nENDSEC\n0\nEOF\n").toLatin1();
    }

private:
    static QString number(double value) { return QString::number(value, 'g', 17); }
    QString m_text;
};

class DxfContour : public ::testing::Test
{
protected:
    // Writes the drawing as a file and reads its contour.
    QVector<SbVec3d> Read(const Drawing& drawing)
    {
        const QString path = dir.filePath(QStringLiteral("drawing%1.dxf").arg(++m_files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(drawing.Bytes());
        file.close();
        const DxfContourResult result = ReadDxfContour(path);
        EXPECT_TRUE(result.opened);
        return result.contour;
    }

    QTemporaryDir dir;

private:
    int m_files = 0;
};

void ExpectPoints(const QVector<SbVec3d>& actual, const QVector<SbVec3d>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(actual[i][axis], expected[i][axis], 1e-9) << "point " << i;
    }
}

} // namespace

TEST_F(DxfContour, RectangleOnLayerOneGivesFivePointsWithYAndZExchanged)
{
    ExpectPoints(Read(Drawing().Rectangle()),
                 {SbVec3d(0, 0, 0), SbVec3d(10, 0, 0), SbVec3d(10, 0, -50), SbVec3d(0, 0, -50),
                  SbVec3d(0, 0, 0)});
}

TEST_F(DxfContour, OnlyLayersWhoseNameStartsWithTheNumberOneAreRead)
{
    struct Case
    {
        const char* layer;
        bool taken;
    } cases[] = {{"1", true},
                 {" 1", true},
                 {"1a", true},
                 {"01", true},
                 {"+1", true},
                 {"0", false},
                 {"Contour", false},
                 {"", false},
                 {"a1", false},
                 {"10", false},
                 {"-1", false},
                 {"4294967297", false}, // 2^32 + 1 wraps to 1 in a careless reader
                 {"99999999999999999999", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Read(Drawing().Rectangle(c.layer)).size(), c.taken ? 5 : 0) << c.layer;
}

TEST_F(DxfContour, LayerNumberTable)
{
    struct Case
    {
        const char* name;
        bool number;
        int value;
    } cases[] = {{"1", true, 1},
                 {"\t 7 tools", true, 7},
                 {"-3", true, -3},
                 {"2147483647", true, 2147483647},
                 {"-2147483648", true, -2147483647 - 1},
                 {"2147483648", false, 0},
                 {"x", false, 0},
                 {"- 1", false, 0},
                 {"", false, 0}};
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(LayerNumberOf(c.name, value), c.number) << c.name;
        if (c.number) {
            EXPECT_EQ(value, c.value) << c.name;
        }
    }
}

TEST_F(DxfContour, GapsAreClosedWithinATolerancePerCoordinate)
{
    struct Case
    {
        double closeAtX;
        bool closed;
    } cases[] = {{0, true}, {0.0005, true}, {0.001, true}, {0.002, false}, {-0.0009, true}};
    for (const Case& c : cases)
        EXPECT_EQ(Read(Drawing().Rectangle("1", c.closeAtX)).size(), c.closed ? 5 : 0)
            << c.closeAtX;
    // A gap between two entities within the tolerance joins them; both ends are kept.
    const QVector<SbVec3d> joined = Read(Drawing()
                                             .Line(0, 0, 10, 0)
                                             .Line(10.0004, 0, 10, -50)
                                             .Line(10, -50, 0, -50)
                                             .Line(0, -50, 0, 0));
    ASSERT_EQ(joined.size(), 6);
    EXPECT_DOUBLE_EQ(joined[2][0], 10.0004);
}

TEST_F(DxfContour, TheProfileMustLeaveTheOriginOutward)
{
    // The first line only reaches x 0.5: no start.
    EXPECT_TRUE(Read(Drawing().Rectangle("1", 0, 0.5)).isEmpty());
    // Drawn from the tip upward: the line leaving the origin goes along the axis.
    EXPECT_TRUE(Read(Drawing()
                         .Line(0, 0, 0, -50)
                         .Line(0, -50, 10, -50)
                         .Line(10, -50, 10, 0)
                         .Line(10, 0, 0, 0))
                    .isEmpty());
    // A profile that does not start at the origin.
    EXPECT_TRUE(Read(Drawing()
                         .Line(0, -5, 10, -5)
                         .Line(10, -5, 10, -50)
                         .Line(10, -50, 0, -50)
                         .Line(0, -50, 0, -5))
                    .isEmpty());
}

TEST_F(DxfContour, EntitiesInFileOrderAndAgainstTheDirectionOfTheProfile)
{
    // The start entity may come anywhere in the file.
    EXPECT_EQ(Read(Drawing()
                       .Line(10, -50, 0, -50)
                       .Line(0, -50, 0, 0)
                       .Line(10, 0, 10, -50)
                       .Line(0, 0, 10, 0))
                  .size(),
              5);
    // A line drawn backwards is not found: the chain stops open.
    EXPECT_TRUE(Read(Drawing()
                         .Line(0, 0, 10, 0)
                         .Line(10, -50, 10, 0)
                         .Line(10, -50, 0, -50)
                         .Line(0, -50, 0, 0))
                    .isEmpty());
    // Where two entities start at the same point, the earlier one continues the chain: here the
    // earlier branch runs to the tip at -30, the later one to -50.
    const QVector<SbVec3d> contour = Read(Drawing()
                                              .Line(0, 0, 10, 0)
                                              .Line(10, 0, 10, -30)
                                              .Line(10, 0, 10, -50)
                                              .Line(10, -30, 0, -30)
                                              .Line(10, -50, 0, -50)
                                              .Line(0, -30, 0, 0)
                                              .Line(0, -50, 0, 0));
    ASSERT_EQ(contour.size(), 5);
    EXPECT_DOUBLE_EQ(contour[2][2], -30);
}

TEST_F(DxfContour, AChainThatLoopsAwayFromTheOriginEndsOpen)
{
    // From the shank corner the chain enters a triangle that leads back to its own first side
    // and never to the origin.
    EXPECT_TRUE(Read(Drawing()
                         .Line(0, 0, 10, 0)
                         .Line(10, 0, 10, -20)
                         .Line(10, -20, 20, -20)
                         .Line(20, -20, 10, 0)
                         .Line(0, -50, 0, 0))
                    .isEmpty());
    // A loop closed by a short line back to the shank corner.
    EXPECT_TRUE(Read(Drawing()
                         .Line(0, 0, 10, 0)
                         .Line(10, 0, 10, -10)
                         .Line(10, -10, 0.5, 0)
                         .Line(0.5, 0, 10, 0))
                    .isEmpty());
}

TEST_F(DxfContour, ArcsAreSampledCounterClockwiseFromTheirStartAngle)
{
    // A cove of radius 5 between two flats: from (10, -10) at 90 degrees to (5, -15) at 180.
    const QVector<SbVec3d> contour = Read(Drawing()
                                              .Line(0, 0, 10, 0)
                                              .Line(10, 0, 10, -10)
                                              .Arc(10, -15, 5, 90, 180)
                                              .Line(5, -15, 5, -40)
                                              .Line(5, -40, 0, -40)
                                              .Line(0, -40, 0, 0));
    // Origin, shank corner, the arc's 20 points from (10, -10) on, then the flat, the tip and the
    // origin again; the joints where one entity ends and the next starts are one point each.
    ASSERT_EQ(contour.size(), 2 + 20 + 3);
    for (int i = 2; i <= 21; ++i) {
        const double r = std::hypot(contour[i][0] - 10, contour[i][2] + 15);
        EXPECT_NEAR(r, 5, 1e-9) << i;
        EXPECT_DOUBLE_EQ(contour[i][1], 0) << i;
    }
}

TEST(DxfArc, SamplingTable)
{
    struct Case
    {
        double a1, a2;
        int points;
    } cases[] = {
        {0, 90, 20},     // a quarter: 19 steps and the end point
        {350, 10, 1},    // through 0 degrees: only the end point
        {10, 10, 1},     // no span
        {0, 360, 74},    // a full turn
        {0, 1e300, 74},  // more than a turn: one turn at most, then the end point
        {1e20, 2e20, 1}, // angles so large that a step does not move them
        {0, std::nan(""), 1},
    };
    for (const Case& c : cases) {
        const QVector<SbVec3d> points =
            SampleArcPoints(DL_ArcData(1, 2, 3, 4, c.a1, c.a2), User_CreationAdapter::kArcStep);
        EXPECT_EQ(points.size(), c.points) << c.a1 << " " << c.a2;
    }
    const QVector<SbVec3d> quarter =
        SampleArcPoints(DL_ArcData(0, 0, 0, 10, 0, 90), User_CreationAdapter::kArcStep);
    const double lastGap =
        std::atan2(quarter[19][1], quarter[19][0]) - std::atan2(quarter[18][1], quarter[18][0]);
    EXPECT_LT(lastGap * 180 / M_PI, 0.001);
    EXPECT_GT(lastGap, 0);
    EXPECT_NEAR(quarter[0][0], 10, 1e-12);
    EXPECT_NEAR(quarter[19][1], 10, 1e-12);
    const QVector<SbVec3d> through =
        SampleArcPoints(DL_ArcData(0, 0, 0, 10, 350, 10), User_CreationAdapter::kArcStep);
    EXPECT_NEAR(through[0][0], 10 * std::cos(10 * M_PI / 180), 1e-12);
}

TEST_F(DxfContour, OtherEntitiesAreIgnored)
{
    Drawing drawing;
    drawing.Rectangle();
    // A circle, a polyline and a point on layer 1 around the profile.
    drawing.Raw("0\nCIRCLE\n8\n1\n10\n5\n20\n-20\n30\n0\n40\n2\n");
    drawing.Raw("0\nPOLYLINE\n8\n1\n66\n1\n0\nVERTEX\n8\n1\n10\n0\n20\n0\n0\nVERTEX\n8\n1\n10\n"
                "30\n20\n0\n0\nSEQEND\n");
    drawing.Raw("0\nPOINT\n8\n1\n10\n0\n20\n0\n30\n0\n");
    EXPECT_EQ(Read(drawing).size(), 5);
}

TEST_F(DxfContour, DrawingsThatAreNoDrawing)
{
    for (const char* text :
         {"", "garbage", "0\nSECTION\n", "0\nLINE\n8\n1\n10\nabc\n", "999\ncomment\n0\nEOF\n"}) {
        const QString path = dir.filePath(QStringLiteral("odd.dxf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        EXPECT_TRUE(ReadDxfContour(path).contour.isEmpty()) << text;
    }
    EXPECT_FALSE(ReadDxfContour(dir.filePath(QStringLiteral("missing.dxf"))).opened);
}

TEST_F(DxfContour, CoordinatesBeyondAnyToolAreRefused)
{
    EXPECT_TRUE(Read(Drawing().Rectangle("1", 0, 1e300)).isEmpty());
    EXPECT_EQ(Read(Drawing().Rectangle("1", 0, 1e6)).size(), 5);
}

// A closed profile that reaches beyond the tool axis or crosses itself gives no body when turned
// about the axis (a negative radius, or a surface through itself): refused with the reason.
TEST_F(DxfContour, ProfilesThatCrossTheAxisOrThemselvesAreRefused)
{
    const struct
    {
        const char* name;
        Drawing drawing;
        const char* problem; // null: a tool
    } cases[] = {
        {"beyond the axis",
         Drawing()
             .Line(0, 0, 10, 0)
             .Line(10, 0, 10, -50)
             .Line(10, -50, -5, -50)
             .Line(-5, -50, 0, 0),
         "beyond the tool axis"},
        {"crossing itself",
         Drawing()
             .Line(0, 0, 10, 0)
             .Line(10, 0, 3, -50)
             .Line(3, -50, 10, -50)
             .Line(10, -50, 0, -20)
             .Line(0, -20, 0, 0),
         "cross"},
        {"touching itself",
         Drawing()
             .Line(0, 0, 10, 0)
             .Line(10, 0, 10, -50)
             .Line(10, -50, 0, -50)
             .Line(0, -50, 10, -25)
             .Line(10, -25, 0, 0),
         "cross"},
        {"on the axis back to the origin", Drawing().Rectangle(), nullptr},
        {"within the tolerance of the axis", Drawing().Rectangle("1", -0.0005), nullptr},
    };
    for (const auto& c : cases) {
        std::istringstream stream(c.drawing.Bytes().toStdString());
        const DxfContourResult result = ReadDxfContour(stream);
        ASSERT_TRUE(result.opened) << c.name;
        if (c.problem) {
            EXPECT_TRUE(result.contour.isEmpty()) << c.name;
            EXPECT_TRUE(result.problem.contains(c.problem))
                << c.name << ": " << result.problem.toStdString();
        } else {
            EXPECT_FALSE(result.contour.isEmpty()) << c.name;
            EXPECT_TRUE(result.problem.isEmpty()) << c.name << ": " << result.problem.toStdString();
        }
    }
}

TEST_F(DxfContour, TooManyEntitiesAreNoToolProfile)
{
    Drawing drawing;
    drawing.Rectangle();
    std::ostringstream many;
    for (int i = 0; i < User_CreationAdapter::kMaxEntities; ++i)
        many << "0\nLINE\n8\n1\n10\n" << 100 + i << "\n20\n0\n11\n" << 101 + i << "\n21\n0\n";
    drawing.Raw(many.str().c_str());
    std::istringstream stream(drawing.Bytes().toStdString());
    EXPECT_TRUE(ReadDxfContour(stream).contour.isEmpty());
}

TEST_F(DxfContour, StreamAndFileGiveTheSameContour)
{
    const Drawing drawing = Drawing()
                                .Line(0, 0, 6, 0)
                                .Line(6, 0, 6, -20)
                                .Arc(6, -25, 5, 90, 180)
                                .Line(1, -25, 0, -25)
                                .Line(0, -25, 0, 0);
    std::istringstream stream(drawing.Bytes().toStdString());
    const DxfContourResult fromStream = ReadDxfContour(stream);
    EXPECT_TRUE(fromStream.opened);
    EXPECT_EQ(fromStream.contour, Read(drawing));
    EXPECT_FALSE(fromStream.contour.isEmpty());
}

// --- texts dxflib cannot come to the end of
// --------------------------------------------------------

namespace {

// Whether dxflib, reading the text group by group as its reader does, comes to the end within as
// many groups as the text has lines: a reader whose stream failed without reaching its end reads
// nothing more and never gets there.
bool DxflibComesToTheEnd(const std::string& text)
{
    std::istringstream stream(text);
    DL_Dxf dxf;
    DL_CreationAdapter adapter;
    const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
    for (long group = 0; group <= lines; ++group) {
        if (!dxf.readDxfGroups(stream, &adapter))
            return true;
    }
    return false;
}

// The drawing of Drawing().Rectangle() with a comment of the given length before its entities,
// its lines ended by lineEnd.
std::string RectangleWithComment(std::size_t length, const std::string& lineEnd = "\n")
{
    const std::string text = "999\n" + std::string(length, 'c') + "\n" +
                             Drawing().Rectangle().Bytes().toStdString();
    std::string ended;
    for (char c : text)
        ended += c == '\n' ? lineEnd : std::string(1, c);
    return ended;
}

} // namespace

// dxflib reads each line with getline into a buffer of its own: a longer line made its reading
// loop turn for ever on the window's thread (a NUL file of any size from 1,100 bytes, a text of
// 4,096 letters). Such a text is refused before dxflib sees it, with its line and the reason. Each
// reading runs in a child that an alarm ends after a minute, so that a reader that spins fails
// the test instead of hanging it.
TEST(DxfText, TextsDxflibCannotComeToTheEndOfAreRefusedWithTheirLine)
{
    // The profile beside the lines of its holder on layer 2, as a drawing of an old Mac ends its
    // lines: by CR alone, which makes the whole drawing one line.
    Drawing holder;
    holder.Rectangle();
    for (int i = 0; i < 30; ++i)
        holder.Line(20 + i, 0, 20 + i, -50, "2");
    std::string crOnly = holder.Bytes().toStdString();
    std::replace(crOnly.begin(), crOnly.end(), '\n', '\r');
    std::string nulInValue = Drawing().Rectangle().Bytes().toStdString();
    nulInValue[nulInValue.find("LINE") + 1] = '\0';
    const struct
    {
        const char* name;
        std::string text;
        bool dxflibEnds; // whether dxflib alone would come to the end
        qint64 line;
        const char* reason;
    } cases[] = {
        {"1,100 NUL bytes", std::string(1100, '\0'), false, 1, "NUL"},
        {"a NUL file of a megabyte", std::string(1 << 20, '\0'), false, 1, "NUL"},
        {"4,096 letters", std::string(4096, 'x'), false, 1, "4096 characters"},
        {"a drawing with a comment one longer than dxflib takes",
         RectangleWithComment(kLongestDxfLine + 1), false, 2, "1024 characters"},
        {"the same comment one shorter, but ended by CR LF",
         RectangleWithComment(kLongestDxfLine, "\r\n"), false, 2, "1024 characters"},
        {"a drawing of an old Mac, its lines ended by CR alone", crOnly, false, 1, "characters"},
        {"a NUL inside a line of a drawing", nulInValue, true, 6, "NUL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DxflibComesToTheEnd(c.text), c.dxflibEnds);
        const DxfTextProblem problem = CheckDxfText(c.text);
        EXPECT_EQ(problem.line, c.line);
        EXPECT_TRUE(problem.reason.contains(QLatin1String(c.reason)))
            << problem.reason.toStdString();
        EXPECT_EXIT(
            {
                alarm(60);
                std::istringstream stream(c.text);
                const DxfContourResult result = ReadDxfContour(stream);
                std::exit(result.opened && result.contour.isEmpty() &&
                                  result.textProblem.line == c.line
                              ? 0
                              : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The longest line dxflib reads is read, and its drawing gives its contour.
TEST(DxfText, ALineAsLongAsDxflibTakesIsRead)
{
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        const std::size_t length = kLongestDxfLine - (lineEnd.size() - 1);
        const std::string text = RectangleWithComment(length, lineEnd);
        EXPECT_TRUE(DxflibComesToTheEnd(text)) << lineEnd.size();
        EXPECT_EQ(CheckDxfText(text).line, 0) << lineEnd.size();
        std::istringstream stream(text);
        EXPECT_EQ(ReadDxfContour(stream).contour.size(), 5) << lineEnd.size();
    }
}

// Read as long work, a drawing reports how far it got and stops at the user's cancel.
TEST(DxfText, AReadingCancelledStopsBeforeTheEnd)
{
    // Cancels once the reading has reported a share.
    class CancellingView : public LongWork::View
    {
    public:
        void Show(const QString&, bool) override {}
        void Update(double share, const QString&) override
        {
            if (share > 0 && !LongWork::Cancelled())
                LongWork::Cancel();
        }
        void ShowCancelling() override {}
        void Hide() override {}
    };
    // Fifty thousand lines on another layer behind the profile: megabytes, a second or more to
    // read.
    Drawing drawing;
    drawing.Rectangle();
    std::ostringstream many;
    for (int i = 0; i < 50000; ++i)
        many << "0\nLINE\n8\n2\n10\n" << i << "\n20\n0\n30\n0\n11\n" << i + 1 << "\n21\n0\n31\n0\n";
    drawing.Raw(many.str().c_str());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.dxf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(drawing.Bytes());
    file.close();
    EXPECT_EQ(ReadDxfContour(path).contour.size(), 5);

    LongWork::SetShowAfterForTesting(0);
    auto before = LongWork::InstallView(std::make_unique<CancellingView>());
    DxfContourResult result;
    {
        const LongWork::Action action(QStringLiteral("DXF"));
        EXPECT_FALSE(
            LongWork::Run(QStringLiteral("read"), 1, [&] { result = ReadDxfContour(path); }));
    }
    LongWork::InstallView(std::move(before));
    LongWork::SetShowAfterForTesting(-1);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.contour.isEmpty());
}

// --- the shipped sample drawings
// -------------------------------------------------------------------

namespace {

QString shippedContour(const char* name)
{
    return TempProgramFolder::RepoProgramFolder() + QStringLiteral("/ToolContours/") +
           QLatin1String(name);
}

} // namespace

TEST(SampleToolContours, EachShippedDrawingGivesItsToolProfile)
{
    struct Case
    {
        const char* file;
        int minimumPoints;
        double tipZ;      // the tip before fitting
        double maxRadius; // widest point
    } cases[] = {{"Drill_D8_L100.dxf", 7, -100, 5},
                 {"ChamferMill_90deg_D20.dxf", 7, -59, 10},
                 {"FormTool_TwoCoves_D28.dxf", 40, -70, 14}};
    for (const Case& c : cases) {
        const DxfContourResult result = ReadDxfContour(shippedContour(c.file));
        ASSERT_TRUE(result.opened) << c.file;
        const QVector<SbVec3d>& points = result.contour;
        ASSERT_GE(points.size(), c.minimumPoints) << c.file;
        EXPECT_EQ(points.first(), SbVec3d(0, 0, 0)) << c.file;
        EXPECT_EQ(points.last(), SbVec3d(0, 0, 0)) << c.file;
        EXPECT_NEAR(points[points.size() - 2][2], c.tipZ, 1e-9) << c.file;
        double widest = 0;
        for (const SbVec3d& p : points) {
            widest = std::max(widest, p[0]);
            EXPECT_DOUBLE_EQ(p[1], 0) << c.file;
        }
        EXPECT_DOUBLE_EQ(widest, c.maxRadius) << c.file;
        // Fitted to a tool of length 120, the tip lands at -120.
        QVector<SbVec3d> fitted = points;
        ASSERT_TRUE(ToolContour::FitToLength(fitted, 120));
        EXPECT_NEAR(fitted[fitted.size() - 2][2], -120, 1e-9) << c.file;
    }
}

TEST(SampleToolContours, ShippedDrawingsAreWhatTheGeneratorWrites)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess generator;
    generator.start(QStringLiteral(GEN_TOOL_CONTOURS), {out.path()});
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    const QDir written(out.path());
    const QDir shipped(TempProgramFolder::RepoProgramFolder() + QStringLiteral("/ToolContours"));
    ASSERT_EQ(written.entryList({"*.dxf"}), shipped.entryList({"*.dxf"}));
    EXPECT_EQ(written.entryList({"*.dxf"}).size(), 3);
    for (const QString& name : written.entryList({"*.dxf"})) {
        QFile a(written.filePath(name)), b(shipped.filePath(name));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_TRUE(a.readAll() == b.readAll()) << name.toStdString();
    }
}
