// The seeds of the DXF contour fuzz target, each given to the target as a fuzz run gives it: every
// one must come to an end (the test's time limit catches one that spins) without a check of the
// target failing (which aborts).
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(DxfContourSeeds, EverySeedIsReadToItsEnd)
{
    const QDir seeds(QStringLiteral(CORVANTA_DXF_SEEDS));
    const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
    // The drawings of tools, and the texts that once made dxflib spin.
    ASSERT_GE(names.size(), 10);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                         std::size_t(bytes.size())),
                  0);
    }
}
