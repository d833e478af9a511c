/*
 * Checks the tool record: its defaults and table row, reset and copying, the two JSON forms it is
 * read from, the chain-saw library file and the Coin nodes built from it. Copy and round-trip
 * tests fill a source tool with sample values, run one operation and compare the result through a
 * single table of field comparisons. The record's fields are plain data, and the row texts follow
 * them only when an operation refreshes the row, so many tests check both. Files are read from the
 * fixture's folder, and spindle colours come from the ConfigReader singleton, which has to be
 * loaded before a material is built and reset afterwards.
 */
#include "ToolData.h"

#include "LogCapture.h"
#include "ProgramFolder.h"
#include "TestMachineXml.h"
#include "ToolTestSupport.h"

#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QJsonDocument>
#include <QVariant>

#include <functional>

#include <sys/stat.h>

namespace {

using ToolTest = ToolFolderTest;

// One field of the record, compared between two tools.
struct Field
{
    // Serves both as the label in failure messages and as the key that the exception lists are
    // matched against, so the spelling in those lists must be exactly this one.
    const char* name;
    std::function<bool(const ToolData&, const ToolData&)> same;
};

// The table is built once and shared by the copy, round-trip and meta type tests. A field added to
// ToolData has to be added here too, or those tests pass without looking at it. Pictures go
// through SamePicture because QPixmap has no equality operator.
const std::vector<Field>& allFields()
{
    static const std::vector<Field> fields = {
        {"Index", [](auto& a, auto& b) { return a.Index == b.Index; }},
        {"SpindleNo", [](auto& a, auto& b) { return a.SpindleNo == b.SpindleNo; }},
        {"ToolNo", [](auto& a, auto& b) { return a.ToolNo == b.ToolNo; }},
        {"Length", [](auto& a, auto& b) { return a.Length == b.Length; }},
        {"BladeLength", [](auto& a, auto& b) { return a.BladeLength == b.BladeLength; }},
        {"Diameter", [](auto& a, auto& b) { return a.Diameter == b.Diameter; }},
        {"HandleDiameter", [](auto& a, auto& b) { return a.HandleDiameter == b.HandleDiameter; }},
        {"Rpm", [](auto& a, auto& b) { return a.Rpm == b.Rpm; }},
        {"Transform", [](auto& a, auto& b) { return a.Transform == b.Transform; }},
        {"Annonation", [](auto& a, auto& b) { return a.Annonation == b.Annonation; }},
        {"InstallationName",
         [](auto& a, auto& b) { return a.InstallationName == b.InstallationName; }},
        {"SpName", [](auto& a, auto& b) { return a.SpName == b.SpName; }},
        {"ChainSaw", [](auto& a, auto& b) { return a.ChainSaw == b.ChainSaw; }},
        {"ChainSawPath", [](auto& a, auto& b) { return a.ChainSawPath == b.ChainSawPath; }},
        {"Image", [](auto& a, auto& b) { return SamePicture(a.Image, b.Image); }},
        {"Direction", [](auto& a, auto& b) { return a.Direction == b.Direction; }},
        {"Type", [](auto& a, auto& b) { return a.Type == b.Type; }},
        {"ContourPoints", [](auto& a, auto& b) { return a.ContourPoints == b.ContourPoints; }},
        {"ToolTip", [](auto& a, auto& b) { return a.ToolTip == b.ToolTip; }},
        {"Ax4Compensation",
         [](auto& a, auto& b) { return a.Ax4Compensation == b.Ax4Compensation; }},
        {"Ax5Compensation",
         [](auto& a, auto& b) { return a.Ax5Compensation == b.Ax5Compensation; }},
        {"ChainSawLibraryPath",
         [](auto& a, auto& b) { return a.ChainSawLibraryPath == b.ChainSawLibraryPath; }},
    };
    return fields;
}

// Every field of result equals source's, except the named ones, which equal untouched's, and
// those the caller checks itself.
void expectTakenExcept(const ToolData& result, const ToolData& source, const ToolData& untouched,
                       const QStringList& notTaken, const char* operation,
                       const QStringList& checkedElsewhere = {})
{
    for (const Field& field : allFields()) {
        // For fields that an operation changes slightly, such as a rounded tip point, where
        // neither comparison below would hold.
        if (checkedElsewhere.contains(QLatin1String(field.name)))
            continue;
        // A field proves something only if source and untouched differ in it; with equal values
        // both branches would pass. A misspelt name in notTaken makes its field count as taken.
        const bool taken = !notTaken.contains(QLatin1String(field.name));
        if (taken)
            EXPECT_TRUE(field.same(result, source)) << operation << " should take " << field.name;
        else
            EXPECT_TRUE(field.same(result, untouched))
                << operation << " should not take " << field.name;
    }
}

} // namespace

TEST_F(ToolTest, DefaultsFollowTheRecordTable)
{
    const ToolData tool;
    // The item type set by the constructor is what tells a tool's row from other tree items.
    EXPECT_EQ(tool.type(), kToolItemType);
    EXPECT_EQ(tool.Index, -1);
    EXPECT_EQ(tool.SpindleNo, 1);
    EXPECT_EQ(tool.ToolNo, 0);
    EXPECT_FLOAT_EQ(tool.Length, 100);
    EXPECT_FLOAT_EQ(tool.BladeLength, 30);
    EXPECT_FLOAT_EQ(tool.Diameter, 20);
    EXPECT_FLOAT_EQ(tool.HandleDiameter, 20);
    EXPECT_FLOAT_EQ(tool.Rpm, 10000);
    EXPECT_EQ(tool.Transform, QVector<float>(6, 0.0f));
    EXPECT_EQ(tool.Annonation, QStringLiteral("it's tool"));
    EXPECT_EQ(tool.InstallationName, QStringLiteral("A"));
    EXPECT_EQ(tool.SpName, QStringLiteral("T1"));
    EXPECT_TRUE(tool.ChainSaw.isEmpty());
    EXPECT_TRUE(tool.ChainSawPath.isEmpty());
    EXPECT_TRUE(tool.Image.isNull());
    EXPECT_EQ(tool.Direction, 0);
    EXPECT_EQ(tool.Type, 0);
    EXPECT_TRUE(tool.ContourPoints.isEmpty());
    EXPECT_EQ(tool.ToolTip, SbVec3f(0, 0, 0));
    EXPECT_EQ(tool.Ax4Compensation, 0.0f);
    EXPECT_EQ(tool.Ax5Compensation, 0.0f);
    // The library path is worked out when the tool is constructed, and it points into the
    // fixture's folder.
    EXPECT_EQ(tool.ChainSawLibraryPath, folder.FilePath("ChainSawLib/ChainSawLibrary.ini"));
    // The description joins spindle name, tool number, length and diameter; blade length and speed
    // do not appear, so tools differing only in those share one description.
    EXPECT_EQ(tool.GetDescription(), QStringLiteral("T1 No:0 Len:100 Dia:20"));
    EXPECT_TRUE(tool.text(0).isEmpty()) << "the default constructor leaves the row empty";
}

TEST_F(ToolTest, TypeNamesComeFromTheLanguageFile)
{
    const struct
    {
        // Types 0 to 3 have names; a number on either side of that range gives an empty text
        // instead of failing.
        int type;
        const char* name;
    } cases[] = {{0, "End mill / saw blade"},
                 {1, "Ball end mill"},
                 {2, "User tool"},
                 {3, "Chain saw"},
                 {4, ""},
                 {-1, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ToolData::GetTypeName(c.type), QString::fromUtf8(c.name)) << c.type;
}

TEST_F(ToolTest, RowShowsTheThirteenColumns)
{
    ToolData tool;
    FillSample(tool);
    tool.Length = 1234567.0f; // more than six significant digits
    tool.UpdateItemText();
    // Twelve texts for columns 0 to 11; column 12 carries only the picture as an icon and is
    // checked after the loop. The length in column 4 changes to exponent form because six digits
    // cannot hold 1234567.
    const QStringList expected = {"7",           "2",         "5",     "12.5",
                                  "1.23457e+06", "16",        "41.25", "-18000",
                                  "Y2",          "User tool", "CCW",   "1.5 -2 3 10 20 -30"};
    for (int column = 0; column < expected.size(); ++column) {
        EXPECT_EQ(tool.text(column), expected[column]) << column;
        // QTreeWidgetItem returns the alignment as a plain int, hence the cast.
        EXPECT_EQ(tool.textAlignment(column), int(Qt::AlignCenter)) << column;
    }
    EXPECT_TRUE(tool.text(12).isEmpty());
    EXPECT_FALSE(tool.icon(12).isNull());
    tool.Direction = 0;
    // Setting a field does not touch the row; the text changes from CCW to CW only through this
    // call.
    tool.UpdateItemText();
    EXPECT_EQ(tool.text(10), QStringLiteral("CW"));
}

TEST_F(ToolTest, ResetIsTheEmptySpindleAndKeepsIdentity)
{
    ToolData tool;
    // Filling the tool first makes the two groups below distinguishable: reset fields lose their
    // sample value, kept ones still show it.
    FillSample(tool);
    tool.Reset();
    // A spindle and tool number of -1 mark the empty spindle. The sizes are small but positive,
    // not zero, and the values differ from those of a newly constructed tool, which has spindle 1
    // and length 100.
    EXPECT_EQ(tool.SpindleNo, -1);
    EXPECT_EQ(tool.ToolNo, -1);
    EXPECT_FLOAT_EQ(tool.Length, 1);
    EXPECT_FLOAT_EQ(tool.BladeLength, 0.5f);
    EXPECT_FLOAT_EQ(tool.Diameter, 1);
    EXPECT_FLOAT_EQ(tool.HandleDiameter, 1);
    EXPECT_FLOAT_EQ(tool.Rpm, 250);
    EXPECT_EQ(tool.Annonation, QStringLiteral("这是一把刀具"));
    EXPECT_TRUE(tool.Image.isNull());
    EXPECT_EQ(tool.Type, 0);
    EXPECT_TRUE(tool.ContourPoints.isEmpty());
    EXPECT_EQ(tool.Transform, QVector<float>(6, 0.0f));
    // From here on the sample values must survive: index, direction, spindle name, tip point and
    // compensation are not part of a reset.
    EXPECT_EQ(tool.Index, 7);
    EXPECT_EQ(tool.Direction, 1);
    EXPECT_EQ(tool.SpName, QStringLiteral("T2"));
    EXPECT_EQ(tool.ToolTip, SbVec3f(0.5f, -1.25f, 99));
    EXPECT_FLOAT_EQ(tool.Ax4Compensation, 1.5f);
    // The row is refreshed explicitly, so the texts checked next follow from the reset fields
    // whether or not Reset updates the row itself.
    tool.UpdateItemText();
    EXPECT_EQ(tool.text(1), QStringLiteral("-1"));
    EXPECT_EQ(tool.text(2), QStringLiteral("-1"));
    EXPECT_EQ(tool.text(7), QStringLiteral("250"));
}

TEST_F(ToolTest, EachCopyOperationTakesItsOwnSetOfFields)
{
    ToolData source;
    FillSample(source);
    // Gives the source filled columns, so that the copy constructor has row texts to carry over.
    source.UpdateItemText();
    // A default tool is the baseline: a field that an operation leaves out must still equal the
    // value found here.
    const ToolData untouched;

    // The constructor taking a pointer is a separate operation from the copy constructor. It
    // leaves out the compensations and the library path, but gives the new item the tool type and
    // a filled row.
    const ToolData fromSource(&source);
    expectTakenExcept(fromSource, source, untouched,
                      {"Ax4Compensation", "Ax5Compensation", "ChainSawLibraryPath"},
                      "constructor from a source tool");
    EXPECT_EQ(fromSource.type(), kToolItemType);
    EXPECT_EQ(fromSource.text(0), QStringLiteral("7")) << "the row is refreshed";

    // The only one of the four operations that takes every field. Row texts come along through the
    // item base class, which does not copy the item type, so type() is 0 and code that selects
    // tools by type would pass over such a copy.
    const ToolData copy(source);
    expectTakenExcept(copy, source, untouched, {}, "copy constructor");
    EXPECT_EQ(copy.text(4), source.text(4));
    EXPECT_EQ(copy.type(), 0) << "like Qt's own item copy";

    // Declared first and assigned on the next line on purpose: with an initializer the copy
    // constructor would run instead of operator=.
    ToolData assigned;
    assigned = source;
    expectTakenExcept(assigned, source, untouched,
                      {"ToolTip", "Ax4Compensation", "Ax5Compensation", "ChainSawLibraryPath"},
                      "operator=");
    EXPECT_TRUE(assigned.text(0).isEmpty()) << "assignment does not refresh the row";

    // UpdateFrom is the narrowest operation: the target keeps its own index and chain-saw data as
    // well as the tip point, and unlike operator= it refreshes the row.
    ToolData updated;
    updated.UpdateFrom(source);
    expectTakenExcept(updated, source, untouched,
                      {"Index", "ToolTip", "ChainSaw", "ChainSawPath", "Ax4Compensation",
                       "Ax5Compensation", "ChainSawLibraryPath"},
                      "UpdateFrom");
    EXPECT_EQ(updated.text(4), QStringLiteral("123.5")) << "the row is refreshed";
}

TEST_F(ToolTest, AssigningAToolToItselfChangesNothing)
{
    ToolData tool;
    FillSample(tool);
    ToolData& alias = tool;
    tool = alias;
    const ToolData reference(tool);
    for (const Field& field : allFields())
        EXPECT_TRUE(field.same(tool, reference)) << field.name;
}

TEST_F(ToolTest, ObjectFormRoundTripKeepsEveryWrittenField)
{
    // Type 3 is left out because a chain saw read from an object takes part of its data from the
    // library file, so it would not equal its source.
    for (int type : {0, 1, 2}) {
        ToolData source;
        FillSample(source);
        source.Type = type;
        // The tip point is stored as text with six significant digits: 1.2345678 comes back as
        // 1.23457, while -0.000125 has only three and survives unchanged.
        source.ToolTip = SbVec3f(1.2345678f, -0.000125f, 350);
        const QJsonObject object = source.ToJsonObject();
        ToolData read;
        read.FromJsonObject(object);
        // The compensations and the library path are not written to the object, so the read tool
        // keeps its defaults for them. The tip point is excluded here and compared with its
        // rounded value below.
        expectTakenExcept(read, source, ToolData(),
                          {"Ax4Compensation", "Ax5Compensation", "ChainSawLibraryPath"},
                          "object form", {"ToolTip"});
        EXPECT_EQ(read.ToolTip, SbVec3f(1.23457f, -0.000125f, 350)) << "six significant digits";
        EXPECT_EQ(read.text(0), QStringLiteral("7")) << "the row is refreshed";
    }
}

TEST_F(ToolTest, ObjectFormWritesTheKeysAndTypesOfTheFile)
{
    ToolData tool;
    FillSample(tool);
    const QJsonObject object = tool.ToJsonObject();
    // JSON has a single number type, so integer fields such as Index also have to report isDouble.
    for (const char* key : {"Index", "SpindleNo", "ToolNo", "Type", "Direction", "Length",
                            "BladeLength", "Diameter", "HandleDiameter", "Rpm"})
        EXPECT_TRUE(object.value(key).isDouble()) << key;
    for (const char* key : {"Annonation", "InstallationName", "SpName", "ChainSaw", "ChainSawPath",
                            "ToolTip", "Image"})
        EXPECT_TRUE(object.value(key).isString()) << key;
    EXPECT_EQ(object.value("ToolTip").toString(), QStringLiteral("0.5 -1.25 99"));
    EXPECT_EQ(object.value("Transform").toArray().size(), 6);
    // Each contour point is a nested array of x, y and z. The extra parentheses keep the macro
    // from splitting the expected value at its commas.
    EXPECT_EQ(object.value("ContourPoints").toArray().at(1).toArray(),
              (QJsonArray{6.25, 0.0, 0.0}));
    EXPECT_FALSE(object.contains("Ax4Compensation"));
    EXPECT_FALSE(object.contains("ChainSawLibraryPath"));
    // The picture is stored as base64 of a PNG file, recognised by the signature at its start. The
    // escape ends before the P because P is not a hexadecimal digit.
    EXPECT_TRUE(
        QByteArray::fromBase64(object.value("Image").toString().toLatin1()).startsWith("\x89PNG"));
    // A tool without a picture still writes the key, with an empty text.
    EXPECT_EQ(ToolData().ToJsonObject().value("Image").toString(), QString());
}

TEST_F(ToolTest, ObjectFormReadsMissingKeysAsZeroAndKeepsAbsentChainSawNames)
{
    ToolData tool;
    // Preset values show which fields an absent key leaves alone and which it overwrites.
    tool.ChainSaw = QStringLiteral("kept");
    tool.ChainSawPath = QStringLiteral("kept.stl");
    tool.ToolTip = SbVec3f(1, 2, 3);
    tool.FromJsonObject(QJsonObject{});
    // Missing numbers become 0, not the constructor's defaults: the index is 0 instead of -1 and
    // the length 0 instead of 100. An incomplete object therefore does not give a default tool.
    EXPECT_EQ(tool.Index, 0);
    EXPECT_EQ(tool.SpindleNo, 0);
    EXPECT_FLOAT_EQ(tool.Length, 0);
    EXPECT_FLOAT_EQ(tool.Rpm, 0);
    EXPECT_TRUE(tool.Annonation.isEmpty());
    EXPECT_TRUE(tool.InstallationName.isEmpty());
    EXPECT_TRUE(tool.SpName.isEmpty());
    EXPECT_EQ(tool.ChainSaw, QStringLiteral("kept"));
    EXPECT_EQ(tool.ChainSawPath, QStringLiteral("kept.stl"));
    // An absent tip point is no text of three numbers, so the old point stays; the transform, in
    // contrast, falls back to six zeros.
    EXPECT_EQ(tool.ToolTip, SbVec3f(1, 2, 3));
    EXPECT_TRUE(tool.Image.isNull());
    EXPECT_EQ(tool.Transform, QVector<float>(6, 0.0f));
}

TEST_F(ToolTest, ObjectFormTransformNeedsExactlySixNumbers)
{
    // One number too few, one too many, and six elements of which the last is a string: no element
    // is converted, and a wrong one rejects the whole list.
    const QJsonArray transforms[] = {QJsonArray{1, 2, 3, 4, 5}, QJsonArray{1, 2, 3, 4, 5, 6, 7},
                                     QJsonArray{1, 2, 3, 4, 5, "6"}};
    for (const QJsonArray& transform : transforms) {
        ToolData tool;
        // Nines rather than the default zeros, so that the fallback to zeros is visible as a
        // change.
        tool.Transform = {9, 9, 9, 9, 9, 9};
        tool.FromJsonObject(QJsonObject{{"Index", 4}, {"Diameter", 8}, {"Transform", transform}});
        EXPECT_EQ(tool.Transform, QVector<float>(6, 0.0f));
        EXPECT_FLOAT_EQ(tool.Diameter, 8) << "the other keys are read all the same";
        EXPECT_EQ(tool.text(0), QStringLiteral("4")) << "and the row is filled";
    }
}

TEST_F(ToolTest, ObjectFormTipPointNeedsExactlyThreeNumbers)
{
    const struct
    {
        // Repeated, leading and trailing spaces are ignored; after that exactly three numbers must
        // remain, otherwise the earlier point is kept.
        const char* text;
        SbVec3f expected;
    } cases[] = {{"1 2", SbVec3f(5, 5, 5)},
                 {"1 2 3 4", SbVec3f(5, 5, 5)},
                 {"  1   2 3 ", SbVec3f(1, 2, 3)},
                 {"", SbVec3f(5, 5, 5)}};
    for (const auto& c : cases) {
        ToolData tool;
        tool.ToolTip = SbVec3f(5, 5, 5);
        tool.FromJsonObject(QJsonObject{{"ToolTip", c.text}});
        EXPECT_EQ(tool.ToolTip, c.expected) << c.text;
    }
}

TEST_F(ToolTest, UnreadablePictureTextGivesANullPicture)
{
    ToolData tool;
    // The earlier picture shows that a text which cannot be loaded clears the field instead of
    // leaving the old picture in place.
    tool.Image = MakePicture(4, 4, Qt::blue);
    tool.FromJsonObject(QJsonObject{{"Image", "bm90IGEgcGljdHVyZQ=="}});
    EXPECT_TRUE(tool.Image.isNull());
}

// A few kilobytes of PNG claiming 6000 x 6000 pixels cost 144 megabytes once shown, and
// a project or library holds many tools: such pictures are refused in every form a tool is read
// from, with a log line, and the rest of the tool is read as usual.
TEST_F(ToolTest, OversizedPicturesAreRefusedInEveryFormWithALogLine)
{
    // Encodes a picture the way the tool forms store it, so that the test controls its pixel size.
    const auto base64 = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return QString::fromLatin1(bytes.toBase64());
    };
    // One bit per pixel keeps the test image itself small: 36 million pixels take about 4.5
    // megabytes here, but 144 at four bytes each.
    QImage huge(6000, 6000, QImage::Format_Mono);
    // QImage leaves new pixels uninitialized; filling them also lets the PNG compress to very
    // little.
    huge.fill(0);
    const QString oversized = base64(huge);
    const QString small = base64(MakePicture(8, 6, Qt::red).toImage());
    const std::function<void(ToolData&, const QString&)> forms[] = {
        [](ToolData& tool, const QString& picture) {
            tool.FromJsonObject(QJsonObject{{"Image", picture}, {"Diameter", 7}});
        },
        [](ToolData& tool, const QString& picture) {
            // In the array form the picture is element 8 and the diameter element 5.
            tool.FromJsonArray(QJsonArray{1, 1, 0, 100, 30, 7, 1000, "", picture, 8, QJsonArray{}});
        },
    };
    for (const auto& read : forms) {
        // A new capture for each form, so that a line logged by the first cannot satisfy the check
        // for the second.
        LogCapture log;
        ToolData tool;
        read(tool, oversized);
        EXPECT_TRUE(tool.Image.isNull());
        EXPECT_FLOAT_EQ(tool.Diameter, 7);
        EXPECT_TRUE(log.Contains("picture of 6000 x 6000 pixels refused"));
        // Reading a small picture into the same tool shows that the refusal depends on the size
        // and leaves no lasting state.
        read(tool, small);
        EXPECT_EQ(tool.Image.size(), QSize(8, 6));
    }
}

TEST_F(ToolTest, ArrayFormReadsItsElementsByPosition)
{
    ToolData sample;
    FillSample(sample);
    // Both forms write contour points in the same layout, so the object form can supply the
    // array's last required element.
    const QJsonArray contour = sample.ToJsonObject().value("ContourPoints").toArray();
    const QString picture = PixmapToBase64(sample.Image);
    // The order is the format: index, spindle number, tool number, length, blade length, diameter,
    // speed, annotation, picture, shank diameter, contour. Inserting an element would shift the
    // meaning of all that follow.
    const QJsonArray eleven = {3, 2, 4, 80.5, 25, 10, 12000, "array tool", picture, 12, contour};

    struct Case
    {
        QJsonArray array;
        QString installation;
        QString spindleName;
        int type;
        int direction;
    };
    // Builds the longer variants: optional elements follow the eleven in fixed order, namely
    // installation name, spindle name, type and direction, so a later one cannot be given without
    // those before it.
    auto extended = [&](QJsonArray extra) {
        QJsonArray array = eleven;
        for (const QJsonValue& value : extra)
            array.append(value);
        return array;
    };
    // Without a spindle name the tool is called "T" plus its spindle number, so 2 gives T2; an
    // explicit name such as Spindle7 wins over that. The other missing elements give installation
    // A, type 0 and direction 0.
    const Case cases[] = {
        {eleven, "A", "T2", 0, 0},
        {extended({"Z"}), "Z", "T2", 0, 0},
        {extended({"Z", "Spindle7"}), "Z", "Spindle7", 0, 0},
        {extended({"Z", "T9", 1}), "Z", "T9", 1, 0},
        {extended({"Z", "T9", 1, 1}), "Z", "T9", 1, 1},
    };
    for (const Case& c : cases) {
        ToolData tool;
        // Set beforehand to values other than the defaults, since the array form must leave them
        // alone rather than clear them.
        tool.Transform = {1, 2, 3, 4, 5, 6};
        tool.ToolTip = SbVec3f(7, 8, 9);
        tool.ChainSaw = QStringLiteral("bar");
        tool.FromJsonArray(c.array);
        EXPECT_EQ(tool.Index, 3);
        EXPECT_EQ(tool.SpindleNo, 2);
        EXPECT_EQ(tool.ToolNo, 4);
        EXPECT_FLOAT_EQ(tool.Length, 80.5f);
        EXPECT_FLOAT_EQ(tool.BladeLength, 25);
        EXPECT_FLOAT_EQ(tool.Diameter, 10);
        EXPECT_FLOAT_EQ(tool.Rpm, 12000);
        EXPECT_EQ(tool.Annonation, QStringLiteral("array tool"));
        EXPECT_TRUE(SamePicture(tool.Image, sample.Image));
        EXPECT_FLOAT_EQ(tool.HandleDiameter, 12);
        EXPECT_EQ(tool.ContourPoints, sample.ContourPoints);
        EXPECT_EQ(tool.InstallationName, c.installation) << c.array.size();
        EXPECT_EQ(tool.SpName, c.spindleName) << c.array.size();
        EXPECT_EQ(tool.Type, c.type) << c.array.size();
        EXPECT_EQ(tool.Direction, c.direction) << c.array.size();
        // the array form has no transform, tip point or chain-saw names
        EXPECT_EQ(tool.Transform, (QVector<float>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(tool.ToolTip, SbVec3f(7, 8, 9));
        EXPECT_EQ(tool.ChainSaw, QStringLiteral("bar"));
        EXPECT_EQ(tool.text(0), QStringLiteral("3"));
    }
}

TEST_F(ToolTest, ShortArrayReadsMissingElementsAsZero)
{
    ToolData tool;
    // Only index and spindle number are given. Required elements that are missing read as 0 or
    // empty, so the length is 0 and not 100, but the optional names still get their fallbacks:
    // spindle 3 gives T3.
    tool.FromJsonArray(QJsonArray{5, 3});
    EXPECT_EQ(tool.Index, 5);
    EXPECT_EQ(tool.SpindleNo, 3);
    EXPECT_EQ(tool.ToolNo, 0);
    EXPECT_FLOAT_EQ(tool.Length, 0);
    EXPECT_TRUE(tool.Annonation.isEmpty());
    EXPECT_TRUE(tool.ContourPoints.isEmpty());
    EXPECT_EQ(tool.SpName, QStringLiteral("T3"));
    EXPECT_EQ(tool.InstallationName, QStringLiteral("A"));
}

TEST_F(ToolTest, ArrayWithChainSawTypeDoesNotReadTheChainSawFile)
{
    // The type is element 13. The array has no place for a chain-saw name, so there is no group to
    // look up, and the annotation given here must survive, unlike in the object form.
    QJsonArray array = {1, 1, 1, 10, 5, 5, 100, "from array", "", 5, QJsonArray{}, "A", "T1", 3};
    ToolData tool;
    tool.FromJsonArray(array);
    EXPECT_EQ(tool.Type, 3);
    EXPECT_EQ(tool.Annonation, QStringLiteral("from array"));
    EXPECT_TRUE(tool.ChainSawPath.isEmpty());
}

// --- chain-saw library file
// ------------------------------------------------------------------------

class ChainSawFile : public ToolFolderTest
{
protected:
    // Replaces the library in the fixture's folder, at the path a new tool takes as its default,
    // so LoadChainSawData finds the text without further setup.
    void WriteLibrary(const QByteArray& ini)
    {
        folder.Write("ChainSawLib/ChainSawLibrary.ini", ini);
    }

    // A tool with identity, sizes and names set, to see what the chain-saw data leaves alone.
    static void FillIdentity(ToolData& tool)
    {
        // The values differ from the constructor's defaults, so a field that gets cleared or reset
        // cannot pass as one left alone.
        tool.Index = 12;
        tool.Length = 55;
        tool.Diameter = 3;
        tool.SpName = QStringLiteral("T4");
        tool.InstallationName = QStringLiteral("B");
        tool.Direction = 1;
        tool.ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0)};
        tool.Transform = {1, 1, 1, 1, 1, 1};
        tool.ToolTip = SbVec3f(4, 4, 4);
    }
};

TEST_F(ChainSawFile, GroupFillsTheChainSawFields)
{
    // Saving a picture creates no folders, so an empty file is written first to bring the pictures
    // folder into being.
    folder.Write("ChainSawLib/pictures/wide.png", QByteArray());
    MakePicture(1200, 300, Qt::green).save(folder.FilePath("ChainSawLib/pictures/wide.png"));
    // The tool number's key is ToolNumber, not the field's name ToolNo. The annotation contains a
    // comma, at which QSettings splits an unquoted value into a list, so the reader has to put the
    // text together again.
    WriteLibrary("[Bar1]\nToolTip=1.5 2 -300 8\nMatrix=0 1 2 0 90 0\nDir=models/bar1.stl\n"
                 "Image=pictures/wide.png\nAnnonation=Long bar, hard wood\nSpindleNo=3\n"
                 "ToolNumber=6\nRpm=2800.5\nAx4Compensation=0.25\nAx5Compensation=-90\n");
    ToolData tool;
    FillIdentity(tool);
    tool.LoadChainSawData(QStringLiteral("Bar1"));
    EXPECT_EQ(tool.ChainSaw, QStringLiteral("Bar1"));
    EXPECT_EQ(tool.Type, 3);
    EXPECT_EQ(tool.ToolTip, SbVec3f(1.5f, 2, -300)) << "the first three of four numbers";
    EXPECT_EQ(tool.Transform, (QVector<float>{0, 1, 2, 0, 90, 0}));
    EXPECT_EQ(tool.ChainSawPath, QStringLiteral("models/bar1.stl")) << "as written";
    // Shrunk by half with its proportions kept: 1200 x 300 becomes 600 x 150.
    EXPECT_EQ(tool.Image.size(), QSize(600, 150)) << "scaled to fit 600 x 600";
    EXPECT_EQ(tool.Annonation, QStringLiteral("Long bar, hard wood"));
    EXPECT_EQ(tool.SpindleNo, 3);
    EXPECT_EQ(tool.ToolNo, 6);
    EXPECT_FLOAT_EQ(tool.Rpm, 2800.5f);
    EXPECT_FLOAT_EQ(tool.Ax4Compensation, 0.25f);
    EXPECT_FLOAT_EQ(tool.Ax5Compensation, -90);
    // untouched by the chain-saw data
    EXPECT_EQ(tool.Index, 12);
    EXPECT_FLOAT_EQ(tool.Length, 55);
    EXPECT_FLOAT_EQ(tool.Diameter, 3);
    EXPECT_EQ(tool.SpName, QStringLiteral("T4"));
    EXPECT_EQ(tool.InstallationName, QStringLiteral("B"));
    EXPECT_EQ(tool.Direction, 1);
    EXPECT_EQ(tool.ContourPoints.size(), 2);
    EXPECT_EQ(tool.text(9), QStringLiteral("Chain saw")) << "the row is refreshed";
}

TEST_F(ChainSawFile, MissingGroupGivesZerosAndEmptyTextsAndIsLogged)
{
    WriteLibrary("[Other]\nSpindleNo=3\n");
    LogCapture log;
    ToolData tool;
    FillIdentity(tool);
    // A picture set beforehand must disappear, since one left from an earlier chain saw would not
    // belong to this one.
    tool.Image = MakePicture(4, 4, Qt::red);
    tool.LoadChainSawData(QStringLiteral("Absent"));
    // The tool becomes a chain saw even though its group is missing; callers learn of the failure
    // from the log and the emptied fields, not from the type.
    EXPECT_EQ(tool.Type, 3);
    EXPECT_EQ(tool.SpindleNo, 0);
    EXPECT_EQ(tool.ToolNo, 0);
    EXPECT_FLOAT_EQ(tool.Rpm, 0);
    EXPECT_TRUE(tool.Annonation.isEmpty());
    EXPECT_TRUE(tool.ChainSawPath.isEmpty());
    EXPECT_TRUE(tool.Image.isNull());
    EXPECT_EQ(tool.Transform, QVector<float>(6, 1.0f)) << "kept when the file gives none";
    EXPECT_EQ(tool.ToolTip, SbVec3f(4, 4, 4));
    EXPECT_TRUE(log.Contains("Absent"));
}

TEST_F(ChainSawFile, MalformedEntriesKeepWhatTheyCannotGive)
{
    // Each entry fails in its own way: too few numbers for tip point and placement, words where
    // numbers belong, and a picture that does not exist. The absolute model path is valid and is
    // taken as it stands.
    WriteLibrary("[Bad]\nToolTip=1 2\nMatrix=1 2 3 4 5\nSpindleNo=two\nRpm=fast\n"
                 "Image=missing.png\nDir=/abs/bar.stl\n");
    LogCapture log;
    ToolData tool;
    FillIdentity(tool);
    tool.LoadChainSawData(QStringLiteral("Bad"));
    EXPECT_EQ(tool.ToolTip, SbVec3f(4, 4, 4)) << "fewer than three numbers";
    EXPECT_EQ(tool.Transform, QVector<float>(6, 1.0f)) << "five numbers are not a placement";
    // Scalars read as 0 when their text is no number, whereas the tip point and the placement keep
    // their old values.
    EXPECT_EQ(tool.SpindleNo, 0);
    EXPECT_FLOAT_EQ(tool.Rpm, 0);
    EXPECT_TRUE(tool.Image.isNull());
    EXPECT_TRUE(log.Contains("\t load Image failed.ImagePath:"));
    EXPECT_TRUE(log.Contains("missing.png"));
    EXPECT_EQ(tool.ChainSawPath, QStringLiteral("/abs/bar.stl"));
}

TEST_F(ChainSawFile, PicturesTooLargeOrNotRegularFilesAreRefused)
{
    QImage huge(6000, 6000, QImage::Format_Mono);
    huge.fill(0);
    // Write returns the full path of the empty file it creates, which the picture then overwrites.
    ASSERT_TRUE(huge.save(folder.Write("ChainSawLib/huge.png", QByteArray()), "PNG"));
    // Opening a pipe for reading blocks until something writes to it, so the loader has to check
    // the file's kind before opening it; otherwise this test would hang instead of failing.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder.FilePath("ChainSawLib/pipe.png")).constData(), 0600),
              0);
    WriteLibrary("[Huge]\nImage=huge.png\nRpm=100\n[Pipe]\nImage=pipe.png\nRpm=200\n");
    for (const char* name : {"Huge", "Pipe"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        ToolData tool;
        tool.Image = MakePicture(4, 4, Qt::red);
        tool.LoadChainSawData(QString::fromLatin1(name));
        EXPECT_TRUE(tool.Image.isNull());
        // Two lines are expected: the reason for the refusal, and the general message that a
        // missing picture also gives.
        EXPECT_TRUE(log.Contains("refused"));
        EXPECT_TRUE(log.Contains("\t load Image failed.ImagePath:"));
        EXPECT_GT(tool.Rpm, 0) << "the rest of the group is read";
    }
}

// A library holding a value Qt's reader would take for a serialized object (found by fuzzing
// the settings file, which is read the same way) is not read at all, and never rewritten.
TEST_F(ChainSawFile, ALibraryWithAValueStoredAsASerializedObjectIsNotRead)
{
    // QSettings takes a value starting with @Variant( as a serialized QVariant and would rebuild
    // the object while reading. The group also holds a valid Rpm, which shows below whether the
    // rest of the file is used.
    const QByteArray hostile = "[Bar]\nRpm=100\nx=@Variant(\\0\\0\\0\xa8x7f)\n";
    WriteLibrary(hostile);
    LogCapture log;
    EXPECT_TRUE(ChainSawNames(folder.FilePath("ChainSawLib/ChainSawLibrary.ini")).isEmpty());
    ToolData tool;
    tool.LoadChainSawData(QStringLiteral("Bar"));
    // 0 and not 100: one such value rejects the whole library, not just its own entry.
    EXPECT_FLOAT_EQ(tool.Rpm, 0);
    EXPECT_TRUE(log.Contains("serialized objects"));
    // The file must keep its bytes, because a QSettings object with pending changes writes them
    // back to disk.
    EXPECT_EQ(folder.Read("ChainSawLib/ChainSawLibrary.ini"), hostile);
    EXPECT_EQ(ChainSawNames(DefaultChainSawLibraryPath()).size(), 0);
    // With ordinary content the same path is read again, so a refusal is not remembered. The
    // second group shows that each group name is listed as one chain saw.
    WriteLibrary("[Bar]\nRpm=100\n[Other]\nRpm=200\n");
    EXPECT_EQ(ChainSawNames(DefaultChainSawLibraryPath()), (QStringList{"Bar", "Other"}));
}

TEST_F(ChainSawFile, PlacementOfSixNumbersReplacesATransformOfAnyLength)
{
    WriteLibrary("[Bar]\nMatrix=1 2 3 4 5 6\n");
    ToolData tool;
    // Two elements instead of six: the placement has to replace the list, as writing into it by
    // index would run past its end.
    tool.Transform = {9, 9};
    tool.LoadChainSawData(QStringLiteral("Bar"));
    EXPECT_EQ(tool.Transform, (QVector<float>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ChainSawFile, MissingLibraryFileGivesAnEmptyChainSaw)
{
    // The fixture starts with a library in place, so it has to be removed; the result is then the
    // same as for a missing group.
    QFile::remove(folder.FilePath("ChainSawLib/ChainSawLibrary.ini"));
    ToolData tool;
    tool.LoadChainSawData(QStringLiteral("ChainSaw400"));
    EXPECT_EQ(tool.Type, 3);
    EXPECT_EQ(tool.SpindleNo, 0);
    EXPECT_TRUE(tool.ChainSawPath.isEmpty());
}

TEST_F(ChainSawFile, ObjectOfTypeChainSawTakesItsDataFromTheFile)
{
    ToolData source;
    FillSample(source);
    source.Type = 3;
    // The object carries only the group's name as a reference; ChainSaw400 is a group of the
    // library that the fixture provides.
    source.ChainSaw = QStringLiteral("ChainSaw400");
    ToolData tool;
    tool.FromJsonObject(source.ToJsonObject());
    // Numbers, annotation, model path, tip point and placement now come from the library and
    // replace the sample values written to the object, so editing the library changes tools that
    // were saved earlier.
    EXPECT_EQ(tool.SpindleNo, 1);
    EXPECT_EQ(tool.ToolNo, 1);
    EXPECT_FLOAT_EQ(tool.Rpm, 3000);
    EXPECT_EQ(tool.Annonation, QStringLiteral("Sample chain saw, 360 mm guide bar"));
    EXPECT_EQ(tool.ChainSawPath, QStringLiteral("ChainSaw400.stl"));
    EXPECT_EQ(tool.ToolTip, SbVec3f(0, 0, -360));
    EXPECT_EQ(tool.Transform, QVector<float>(6, 0.0f));
    EXPECT_FALSE(tool.Image.isNull());
    EXPECT_EQ(tool.Index, 7) << "identity stays the object's";
    EXPECT_FLOAT_EQ(tool.Diameter, 12.5f);

    // For an unknown name the object's own values are not used as a substitute: spindle number and
    // speed become 0, although the source object contains both.
    source.ChainSaw = QStringLiteral("NoSuchSaw");
    ToolData unknown;
    unknown.FromJsonObject(source.ToJsonObject());
    EXPECT_EQ(unknown.SpindleNo, 0);
    EXPECT_FLOAT_EQ(unknown.Rpm, 0);
    EXPECT_TRUE(unknown.Annonation.isEmpty());
    EXPECT_TRUE(unknown.ChainSawPath.isEmpty());
}

// --- scene nodes
// -----------------------------------------------------------------------------------

class ToolScene : public ToolFolderTest
{
protected:
    // Coin has to be initialized before the first node is created, or its node types are not
    // registered.
    void SetUp() override { SoDB::init(); }

    // Takes a new node, checks it came unreferenced, and releases it at the end of the test.
    template <typename Node> Node* Keep(Node* node)
    {
        // A null node passes through unchanged, so the tests can still assert on it themselves.
        if (node) {
            EXPECT_EQ(node->getRefCount(), 0) << "handed over unreferenced";
            // Raises the count from 0 to 1, so the node survives a later ref and unref pair, which
            // would otherwise delete it.
            node->ref();
            m_nodes.push_back(node);
        }
        return node;
    }
    // Gives back the one reference that Keep took on each node; a node with no other owner is
    // deleted here.
    void TearDown() override
    {
        for (SoNode* node : m_nodes)
            node->unref();
    }

    // Sets the model path directly instead of loading a library group, so a test can point it at
    // any file.
    static ToolData ChainSaw(const QString& path)
    {
        ToolData tool;
        tool.Index = 4;
        tool.Type = 3;
        tool.ChainSawPath = path;
        return tool;
    }

private:
    // The fixture holds one reference to each node in this list.
    std::vector<SoNode*> m_nodes;
};

TEST_F(ToolScene, TransformMatrixIsTranslationThenRotationInRowVectorConvention)
{
    const struct
    {
        // Three translations followed by the rotations about x, y and z in degrees. The first case
        // shows the order: the origin moves to (10, 0, 0) and then turns by 90 degrees about z to
        // (0, 10, 0); rotating first would leave it at (10, 0, 0).
        QVector<float> transform;
        SbVec3f point;
        SbVec3f expected;
    } cases[] = {
        {{10, 0, 0, 0, 0, 90}, SbVec3f(0, 0, 0), SbVec3f(0, 10, 0)},
        {{0, 0, 0, 90, 0, 0}, SbVec3f(0, 1, 0), SbVec3f(0, 0, 1)},
        {{0, 0, 0, 0, 90, 0}, SbVec3f(0, 0, 1), SbVec3f(1, 0, 0)},
        {{1, 2, 3, 0, 0, 0}, SbVec3f(1, 1, 1), SbVec3f(2, 3, 4)},
        {{0, 0, 5, 0, 0, 180}, SbVec3f(1, 0, 0), SbVec3f(-1, 0, 5)},
    };
    for (const auto& c : cases) {
        ToolData tool;
        tool.Transform = c.transform;
        SbVec3f moved;
        // multVecMatrix multiplies the point as a row vector from the left, so the factor written
        // first in the matrix product acts first.
        tool.GetTransformMatrix().multVecMatrix(c.point, moved);
        EXPECT_TRUE(moved.equals(c.expected, 1e-4f))
            << moved[0] << " " << moved[1] << " " << moved[2];
    }
}

TEST_F(ToolScene, TransformAndShapeNodesAreNamedAfterTheIndex)
{
    ToolData tool;
    tool.Index = 7;
    tool.Transform = {10, 0, 0, 0, 0, 90};
    tool.ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(5, 0, 0), SbVec3f(5, 0, -50),
                          SbVec3f(0, 0, -50)};
    auto* transform = Keep(static_cast<SoMatrixTransform*>(tool.GetTransformNode()));
    // The cast above is unchecked, so the node's real type has to be confirmed before its fields
    // are read.
    ASSERT_TRUE(transform->isOfType(SoMatrixTransform::getClassTypeId()));
    EXPECT_STREQ(transform->getName().getString(), "Tool7");
    EXPECT_EQ(transform->matrix.getValue(), tool.GetTransformMatrix());

    auto* shape = Keep(static_cast<SoIndexedFaceSet*>(tool.GetShapeNode()));
    ASSERT_TRUE(shape->isOfType(SoIndexedFaceSet::getClassTypeId()));
    EXPECT_STREQ(shape->getName().getString(), "Tool7");
    auto* vertices = static_cast<SoVertexProperty*>(shape->vertexProperty.getValue());
    ASSERT_NE(vertices, nullptr);
    // The four contour points are repeated at 19 angular positions, that is 18 steps around the
    // axis, giving 76 vertices.
    EXPECT_EQ(vertices->vertex.getNum(), 4 * 19);
    // Three contour segments by 18 steps give 54 quads, each split into two triangles of three
    // indices and an end marker: 54 * 2 * 4 = 432.
    EXPECT_EQ(shape->coordIndex.getNum(), 3 * 18 * 2 * 4);

    tool.Type = 3;
    EXPECT_EQ(tool.GetShapeNode(), nullptr) << "a chain saw has no revolved shape";
}

TEST_F(ToolScene, SeparatorOfARevolvedToolHoldsMaterialTransformAndShape)
{
    ToolData tool;
    tool.Index = 2;
    tool.ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(3, 0, 0), SbVec3f(0, 0, -20)};
    SoSeparator* separator = Keep(tool.GetSeparator());
    ASSERT_NE(separator, nullptr);
    EXPECT_STREQ(separator->getName().getString(), "Tool2");
    // The order matters: Coin traverses children from first to last, so material and transform
    // affect only what follows them and have to precede the shape.
    ASSERT_EQ(separator->getNumChildren(), 3);
    EXPECT_TRUE(separator->getChild(0)->isOfType(SoMaterial::getClassTypeId()));
    EXPECT_TRUE(separator->getChild(1)->isOfType(SoMatrixTransform::getClassTypeId()));
    EXPECT_TRUE(separator->getChild(2)->isOfType(SoIndexedFaceSet::getClassTypeId()));
}

TEST_F(ToolScene, MaterialTakesTheColourOfTheToolsSpindle)
{
    struct
    {
        const char* colour; // the colour text of spindle T1
        int spindleNo;      // the tool's spindle
        // A colour needs exactly three numbers, with repeated spaces allowed. In all other cases,
        // including a spindle that is not configured, the material keeps Coin's default grey and
        // the node is still built.
        SbColor expected;
    } cases[] = {{"0.2 0.4 0.6", 1, SbColor(0.2f, 0.4f, 0.6f)},
                 {"0.2  0.4   0.6", 1, SbColor(0.2f, 0.4f, 0.6f)},
                 {"0.2 0.4 0.6", 7, SbColor(0.8f, 0.8f, 0.8f)}, // no such spindle: Coin's default
                 {"0.2 0.4", 1, SbColor(0.8f, 0.8f, 0.8f)},
                 {"0.2 0.4 0.6 1", 1, SbColor(0.8f, 0.8f, 0.8f)},
                 {"red green blue", 1, SbColor(0.8f, 0.8f, 0.8f)}};
    for (const auto& c : cases) {
        // Hides the fixture's folder for the length of one case, so each colour is read from its
        // own set of configuration files.
        ConfigTestFolder folder;
        const QString spindle =
            QStringLiteral("<spindle><T1><name>T1</name><initialization>0 0 0 0</initialization>"
                           "<startString>M3</startString><stopString>M5</stopString><range>24"
                           "</range><parent>X->Y->Z->C->A</parent><color>%1</color>"
                           "<direction>0 0 -1</direction></T1></spindle>")
                .arg(QString::fromLatin1(c.colour));
        // The tool looks its spindle up in the ConfigReader singleton, so the machine has to be
        // loaded before GetSeparator is called.
        folder.Load(*ConfigReader::getInstance(), TestMachineXml().Set("spindle", spindle).Bytes());
        ASSERT_TRUE(ConfigReader::getInstance()->IsValid());
        ToolData tool;
        tool.SpindleNo = c.spindleNo;
        tool.ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(3, 0, 0), SbVec3f(0, 0, -20)};
        SoSeparator* separator = Keep(tool.GetSeparator());
        auto* material = static_cast<SoMaterial*>(separator->getChild(0));
        EXPECT_TRUE(material->diffuseColor[0].equals(c.expected, 1e-6f)) << c.colour;
        // Drops the loaded machine, so that neither the next case nor a later test sees this
        // colour.
        ConfigReader::ResetForTesting();
    }
}

TEST_F(ToolScene, ShippedChainSawModelIsReadAndItsPathMadeAbsolute)
{
    ToolData tool;
    tool.Index = 4;
    tool.LoadChainSawData(QStringLiteral("ChainSaw400"));
    ASSERT_EQ(tool.ChainSawPath, QStringLiteral("ChainSaw400.stl"));
    // Besides building the nodes, this call changes the tool: the relative path from the library
    // is replaced by the absolute one, as checked below.
    SoSeparator* separator = Keep(tool.GetSeparator());
    ASSERT_NE(separator, nullptr);
    EXPECT_STREQ(separator->getName().getString(), "Tool4");
    // Only transform and model: unlike a revolved tool, a chain saw gets no material node of its
    // own.
    ASSERT_EQ(separator->getNumChildren(), 2);
    EXPECT_TRUE(separator->getChild(0)->isOfType(SoMatrixTransform::getClassTypeId()));
    const QString absolute = folder.FilePath("ChainSawLib/ChainSaw400.stl");
    // Canonical paths are compared because the test folder may be reached through a symbolic link,
    // which would make equal files look different.
    EXPECT_EQ(QFileInfo(tool.ChainSawPath).canonicalFilePath(),
              QFileInfo(absolute).canonicalFilePath());
    // After the model has been read, the object form therefore stores the absolute path and no
    // longer the one written in the library.
    EXPECT_EQ(tool.ToJsonObject().value("ChainSawPath").toString(), tool.ChainSawPath);
}

TEST_F(ToolScene, UnreadableChainSawModelGivesNullAndALogLine)
{
    folder.Write("ChainSawLib/garbage.iv", "this is no scene at all {{{");
    folder.Write("ChainSawLib/empty.iv", "");
    // A pipe would keep the reader waiting for ever; a folder is no model either.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder.FilePath("ChainSawLib/pipe.iv")).constData(), 0600),
              0);
    QDir().mkpath(folder.FilePath("ChainSawLib/folder.iv"));
    const struct
    {
        QString path;
        // The two messages separate files that are missing or not regular from regular files whose
        // content gives no model; an empty file belongs to the second kind.
        const char* logged;
    } cases[] = {{"nowhere.stl", "\t open file failed.FilePath:"},
                 {"garbage.iv", "\t read model failed.FilePath:"},
                 {"empty.iv", "\t read model failed.FilePath:"},
                 {"pipe.iv", "\t open file failed.FilePath:"},
                 {"folder.iv", "\t open file failed.FilePath:"}};
    for (const auto& c : cases) {
        LogCapture log;
        ToolData tool = ChainSaw(c.path);
        EXPECT_EQ(tool.GetSeparator(), nullptr) << c.path.toStdString();
        EXPECT_TRUE(log.Contains(c.logged)) << c.path.toStdString();
    }
    // An empty path, as left by a missing library group, also gives null, so callers have to check
    // the result before adding it to a scene.
    ToolData none = ChainSaw(QString());
    EXPECT_EQ(none.GetSeparator(), nullptr);
}

TEST_F(ToolTest, RegisteredMetaTypeCarriesAFullCopy)
{
    const int id = qRegisterMetaType<ToolData>("ToolData");
    EXPECT_EQ(QMetaType::type("ToolData"), id);
    ToolData tool;
    FillSample(tool);
    // QVariant stores its own copy, made through the registered type's copy constructor. That is
    // why every field has to arrive, including the compensations, which operator= leaves out.
    const QVariant variant = QVariant::fromValue(tool);
    const ToolData copy = variant.value<ToolData>();
    for (const Field& field : allFields())
        EXPECT_TRUE(field.same(copy, tool)) << field.name;
}
