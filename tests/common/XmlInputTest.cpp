#include "XmlInput.h"

#include "NotARegularFile.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// depth elements nested inside one another, closed or left open (a truncated file).
QByteArray nested(int depth, bool closed = true)
{
    QByteArray xml;
    xml.reserve(depth * 7);
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    if (closed) {
        for (int i = 0; i < depth; ++i)
            xml += "</a>";
    }
    return xml;
}

// The text in UTF-16, little end first, with its byte order mark.
QByteArray utf16(const QByteArray& latin1)
{
    QByteArray bytes("\xff\xfe");
    for (char c : latin1)
        bytes.append(c).append('\0');
    return bytes;
}

} // namespace

// Qt's DOM parser recursed itself to death from about 25000 levels on: such documents must be
// refused before it sees them, whatever else is wrong with them.
TEST(XmlInput, DocumentsNestedBeyondTheLimitAreRefusedBeforeParsing)
{
    const int limit = XmlInput::kMaxElementDepth;
    const struct
    {
        const char* name;
        QByteArray content;
        bool accepted;
        bool deep;
    } cases[] = {
        {"at the limit", nested(limit), true, false},
        {"one level more", nested(limit + 1), false, true},
        {"10^5 levels", nested(100000), false, true},
        {"10^5 levels, never closed", nested(100000, false), false, true},
        {"10^5 levels, after a declaration",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + nested(100000), false, true},
        // Found by fuzzing: the stream reader gave up on a byte that is no UTF-8 at all, far
        // into the document, before reading one element, while the DOM parser read on.
        {"10^5 levels, a byte that is no UTF-8 far into it",
         nested(40000, false).insert(90000, "\xc1\xc3\x8e"), false, true},
        {"10^5 levels, in UTF-16", utf16(nested(100000)), false, true},
        {"10^5 levels, in UTF-16 with a broken character far into it",
         utf16(nested(40000, false)).insert(200000, "\x00\xdc"), false, true},
        {"10^5 levels inside a comment", "<a><!--" + nested(100000) + "--></a>", true, false},
        {"10^5 levels inside a CDATA section", "<a><![CDATA[" + nested(100000) + "]]></a>", true,
         false},
        {"markup in a DOCTYPE's internal subset and in quoted attributes",
         "<!DOCTYPE a [<!ENTITY e \"<b>x</b>\"> <!-- ]> -->]><a n='a>b' m=\"/>\"><b/></a>", true,
         false},
        {"a Latin-1 letter without a declaration",
         "<a>K\xe4"
         "fig</a>",
         true, false},
        {"malformed but shallow", "<root><a></root>", false, false},
        {"empty", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDomDocument document;
        document.setContent(QByteArray("<old/>"));
        XmlInput::Error error;
        EXPECT_EQ(XmlInput::Parse(c.content, document, &error), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("a"));
            continue;
        }
        EXPECT_TRUE(document.isNull()) << "nothing of a refused document may be used";
        EXPECT_FALSE(error.message.isEmpty());
        EXPECT_EQ(error.message.contains(QStringLiteral("nested deeper than 256")), c.deep);
        if (c.deep) {
            EXPECT_EQ(error.line, c.content.startsWith("<?xml") ? 2 : 1);
            EXPECT_GT(error.column, limit) << "where the limit was passed";
        }
    }
}

TEST(XmlInput, SiblingsAndTextDoNotCountAsDepth)
{
    QByteArray wide = "<root>";
    for (int i = 0; i < 10000; ++i)
        wide += "<item n=\"1\">text<!-- note --></item>";
    wide += "</root>";
    QDomDocument document;
    ASSERT_TRUE(XmlInput::Parse(wide, document));
    EXPECT_EQ(document.documentElement().childNodes().size(), 10000);
}

TEST(XmlInput, ReadsOnlyRegularFiles)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.xml");
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<config><clampNode/></config>");
    file.close();
    const QString deep = dir.filePath("deep.xml");
    QFile deepFile(deep);
    ASSERT_TRUE(deepFile.open(QIODevice::WriteOnly));
    deepFile.write(nested(50000));
    deepFile.close();
    // A pipe would block the reader until someone writes to it (here its own writer lets a
    // reader that opens it go, so that the test fails instead of waiting).
    const QString pipePath = dir.filePath("pipe.xml");
    PipeInPlaceOfAFile pipe(pipePath);
    ASSERT_TRUE(pipe.Made());

    const auto kind = BoundedFile::Kind::Fixture;
    QDomDocument document;
    EXPECT_TRUE(XmlInput::ReadFile(good, kind, document));
    EXPECT_EQ(document.documentElement().tagName(), QStringLiteral("config"));
    for (const QString& path : {pipePath, dir.filePath("missing.xml"), dir.path(), deep}) {
        SCOPED_TRACE(path.toStdString());
        XmlInput::Error error;
        EXPECT_FALSE(XmlInput::ReadFile(path, kind, document, &error));
        EXPECT_TRUE(document.isNull());
        EXPECT_FALSE(error.message.isEmpty());
    }
    EXPECT_EQ(pipe.Opened(), 0) << "the pipe was opened";
    // A file larger than its kind's bound is refused before it is read, with the reason.
    BoundedFile::SetLimitForTesting(kind, QFileInfo(good).size() - 1);
    XmlInput::Error error;
    EXPECT_FALSE(XmlInput::ReadFile(good, kind, document, &error));
    BoundedFile::SetLimitForTesting(kind, 0);
    EXPECT_TRUE(document.isNull());
    EXPECT_TRUE(error.message.contains(QStringLiteral("more than"))) << error.message.toStdString();
}

TEST(XmlInput, WritableTextLeavesOutWhatAFileCannotHold)
{
    struct Case
    {
        QString text, writable;
    };
    const QChar high(char16_t(0xD83D)), low(char16_t(0xDE00));
    const Case cases[] = {
        {"G54", "G54"},
        {"\tX\r\nY", "\tX\r\nY"},
        {QString("\x16\rG54\x01"), "\rG54"},
        {QString("a") + QChar(char16_t(0xFFFE)) + QChar(char16_t(0xFFFF)) + "b", "ab"},
        {QString("a") + high + low + "b", QString("a") + high + low + "b"}, // a pair stays
        {QString("a") + high + "b" + low, "ab"},                            // halves go
        {QString(low) + high, ""},
        {QString("\x7f\u00e9"), QString("\x7f\u00e9")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlInput::WritableText(c.text), c.writable) << c.text.toStdString();
}

TEST(XmlInput, UnwritableCharactersGoFromTextsAttributesAndComments)
{
    QDomDocument document;
    ASSERT_TRUE(XmlInput::Parse("<r a=\"1\x02\"><!--c\x03--><k>\x16\rZ</k><![CDATA[d\x04]]></r>",
                                document));
    XmlInput::DropUnwritableCharacters(document);
    const QDomElement root = document.documentElement();
    EXPECT_EQ(root.attribute("a"), "1");
    EXPECT_EQ(root.firstChild().toComment().data(), "c");
    EXPECT_EQ(root.firstChildElement("k").text(), "\rZ");
    EXPECT_EQ(root.lastChild().toCDATASection().data(), "d");
}
