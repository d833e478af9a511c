#include "BoundedImage.h"

#include "CraftedPictures.h"
#include "LogCapture.h"
#include "NotARegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using CraftedPictures::MonoPng;

// Decoded and shown, a 6000 x 6000 picture costs 144 megabytes whatever its file size; the one
// that exhausted memory claimed 23000 x 23000 in 64 KB.
TEST(BoundedImage, PicturesAboveTheBoundAreRefusedBeforeDecodingWithALogLine)
{
    const struct
    {
        int width;
        int height;
        bool read;
    } cases[] = {
        {8, 6, true},
        {5000, 5000, true},
        {5001, 5000, false},
        {6000, 6000, false},
        {1000, 25001, false}, // a strip: the pixels count
        {20001, 1, false},    // and the sides
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.width).arg(c.height).toStdString());
        const QByteArray png = MonoPng(c.width, c.height);
        ASSERT_FALSE(png.isEmpty());
        EXPECT_LT(png.size(), 1 << 20) << "small on disk";
        LogCapture log;
        const QImage image = BoundedImage::FromData(png, QStringLiteral("tool picture"));
        EXPECT_EQ(!image.isNull(), c.read);
        if (c.read) {
            EXPECT_EQ(image.size(), QSize(c.width, c.height));
            EXPECT_TRUE(log.Messages().isEmpty());
        } else {
            EXPECT_TRUE(log.Contains(
                QStringLiteral("picture of %1 x %2 pixels refused").arg(c.width).arg(c.height)));
            EXPECT_TRUE(log.Contains("tool picture"));
        }
    }
}

TEST(BoundedImage, BytesThatAreNoPictureGiveANullImage)
{
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("not a picture at all"), MonoPng(10, 10).left(20)}) {
        EXPECT_TRUE(BoundedImage::FromData(bytes, QStringLiteral("x")).isNull());
    }
}

TEST(BoundedImage, FilesAreReadOnlyWhenRegularAndSmallEnough)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString small = write("small.png", MonoPng(20, 10));
    const QString large = write("large.png", MonoPng(6000, 6000));
    // A pipe would block the reader until someone writes to it (here its own writer lets a
    // reader that opens it go, so that the test fails instead of waiting).
    const QString pipePath = dir.filePath("pipe.png");
    PipeInPlaceOfAFile pipe(pipePath);
    ASSERT_TRUE(pipe.Made());

    EXPECT_EQ(BoundedImage::FromFile(small).size(), QSize(20, 10));
    LogCapture log;
    EXPECT_TRUE(BoundedImage::FromFile(large).isNull());
    EXPECT_TRUE(log.Contains("large.png"));
    EXPECT_TRUE(BoundedImage::FromFile(pipePath).isNull());
    EXPECT_TRUE(log.Contains("not a regular file"));
    EXPECT_EQ(pipe.Opened(), 0) << "the pipe was opened";
    EXPECT_TRUE(BoundedImage::FromFile(dir.filePath("missing.png")).isNull());
}
