// Whatever file the setting names, reading it ends with a verdict: never a crash or a hang.
#include "TestMachineXml.h"

#include "LogCapture.h"

#include <QDir>

#include <gtest/gtest.h>

#include <random>

namespace {

// Each test feeds one bad input through SetConfig or m_folder.Load and then asks the reader and
// the captured log for the verdict. The members are built in declaration order, so m_log starts
// last and sees what the load writes, not what was written while the reader was constructed.
class ConfigRejectionTest : public ::testing::Test
{
protected:
    void ExpectRejected()
    {
        EXPECT_FALSE(m_reader.IsValid());
        EXPECT_FALSE(m_log.Messages().isEmpty());
        EXPECT_EQ(m_reader.GetMachineParameters(), nullptr);
        EXPECT_TRUE(m_reader.GetNumericalAxes().isEmpty());
    }

    // Compares only the part of the configured text before its "%1" placeholder, since the rest
    // varies with the error. The count must be exactly 1, so a second report of the same failure
    // breaks the test too.
    void ExpectParseError()
    {
        ExpectRejected();
        const QString text = ConfigText("ParseErrorMsg");
        EXPECT_EQ(m_log.Count(text.left(text.indexOf("%1"))), 1)
            << m_log.Messages().join('\n').toStdString();
    }

    ConfigTestFolder m_folder;
    ConfigReader m_reader;
    LogCapture m_log;
};

// The standard fixes the output of mt19937 for a given seed, so masking its raw numbers gives the
// same bytes on each platform and a failure can be repeated.
QByteArray randomBytes(int size, unsigned seed)
{
    std::mt19937 generator(seed);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator() & 0xff);
    return bytes;
}

} // namespace

TEST_F(ConfigRejectionTest, MalformedXml)
{
    m_folder.Load(m_reader, "<root><machineParameters><decimal>3</machineParameters></root>");
    ExpectParseError();
}

TEST_F(ConfigRejectionTest, EmptyFile)
{
    m_folder.Load(m_reader, QByteArray());
    ExpectParseError();
}

// Sixteen rounds of the values 0 to 255, so the very first byte is a NUL.
TEST_F(ConfigRejectionTest, BinaryFile)
{
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i)
        bytes.append(static_cast<char>(i % 256));
    m_folder.Load(m_reader, bytes);
    ExpectParseError();
}

// A megabyte shows what fifty did: the reader gives up at the first bytes that are no XML,
// whatever follows them.
TEST_F(ConfigRejectionTest, AMegabyteOfRandomBytes)
{
    m_folder.Load(m_reader, randomBytes(1024 * 1024, 20240611));
    ExpectParseError();
}

// The valid part in front must leave no trace: ExpectRejected still wants no machine parameters
// and no axes.
TEST_F(ConfigRejectionTest, ValidDescriptionFollowedByGarbage)
{
    m_folder.Load(m_reader, TestMachineXml().Bytes() + randomBytes(1024, 7));
    ExpectParseError();
}

// The tags are balanced, so depth alone is the reason for the rejection.
TEST_F(ConfigRejectionTest, DeeplyNestedElements)
{
    // Deep enough to exhaust the stack of a recursive tree walk.
    const int depth = 200000;
    QByteArray xml = "<root><machineParameters><type>";
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    xml += "</type></machineParameters></root>";
    m_folder.Load(m_reader, xml);
    ExpectParseError();
    EXPECT_TRUE(m_log.Contains("nested deeper than"));
}

// root, machineParameters and type already take three levels, so the inner elements bring the
// nesting to kMaxElementDepth - 1. The text at the bottom must still arrive as the type.
TEST_F(ConfigRejectionTest, NestingUpToTheLimitIsRead)
{
    QByteArray inner;
    for (int i = 0; i < ConfigReader::kMaxElementDepth - 4; ++i)
        inner += "<a>";
    inner += "T";
    for (int i = 0; i < ConfigReader::kMaxElementDepth - 4; ++i)
        inner += "</a>";
    m_folder.Load(m_reader, TestMachineXml()
                                .Set("machineParameters", "<machineParameters><type>" +
                                                              QString::fromLatin1(inner) +
                                                              "</type></machineParameters>")
                                .Bytes());
    EXPECT_TRUE(m_reader.IsValid());
    EXPECT_EQ(m_reader.GetMachineParameters()->type, "T");
}

// The entity a holds 10 characters and each of the eight later ones repeats its predecessor ten
// times: b is 100 characters, c is 1000, and i would be 1,000,000,000.
TEST_F(ConfigRejectionTest, EntityExpansionBomb)
{
    QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\">";
    QByteArray previous = "a";
    for (const char* name : {"b", "c", "d", "e", "f", "g", "h", "i"}) {
        xml += QByteArray("<!ENTITY ") + name + " \"";
        for (int i = 0; i < 10; ++i)
            xml += "&" + previous + ";";
        xml += "\">";
        previous = name;
    }
    xml += "]><root><machineParameters><type>&i;</type></machineParameters></root>";
    m_folder.Load(m_reader, xml);
    ExpectParseError();
}

TEST_F(ConfigRejectionTest, FolderInsteadOfAFile)
{
    QDir(m_folder.FilePath("")).mkpath("folder.xml");
    m_reader.SetConfig(m_folder.FilePath("folder.xml"));
    ExpectRejected();
    EXPECT_TRUE(m_log.Contains(ConfigText("InvalidErrorMsg")));
}

// Reading this device to its end would not return, so the reader has to refuse it before that.
TEST_F(ConfigRejectionTest, DeviceThatNeverEnds)
{
    m_reader.SetConfig("/dev/zero");
    ExpectRejected();
    EXPECT_TRUE(m_log.Contains(ConfigText("InvalidErrorMsg") + "\tFile:/dev/zero"));
}

TEST_F(ConfigRejectionTest, TextThatIsNotXml)
{
    m_folder.Load(m_reader, "[Config]\nUsedConfig=machineSample/GantryAC5.xml\n");
    ExpectParseError();
}
