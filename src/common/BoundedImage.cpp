/*
 * Decodes pictures from memory or from a file only after the size they declare has passed a limit
 * on sides and total pixels. Both sources end in readBounded, and a null image stands for each
 * kind of failure.
 */
#include "BoundedImage.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>

namespace BoundedImage {

namespace {

QImage readBounded(QImageReader& reader, const QString& what)
{
    if (!reader.canRead())
        return QImage(); // not a picture: the caller reports it in its own words
    const QSize size = reader.size();
    // Without a declared size the memory needed for decoding cannot be bounded beforehand.
    if (!size.isValid()) {
        qWarning() << "picture refused: its size cannot be read before decoding it:" << what;
        return QImage();
    }
    if (!Fits(size)) {
        qWarning().noquote() << QStringLiteral("picture of %1 x %2 pixels refused (at most %3 "
                                               "pixels and %4 a side are read): %5")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(kMaxPixels)
                                    .arg(kMaxSide)
                                    .arg(what);
        return QImage();
    }
    return reader.read();
}

} // namespace

bool Fits(const QSize& size)
{
    // Multiplied in 64 bits: 50,000 x 50,000 is 2,500,000,000, more than an int holds.
    return size.isValid() && size.width() <= kMaxSide && size.height() <= kMaxSide &&
           qint64(size.width()) * size.height() <= kMaxPixels;
}

QImage FromData(const QByteArray& bytes, const QString& what)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    // The data must be set before opening, as QBuffer ignores setData while open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readBounded(reader, what);
}

QImage FromFile(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        // A missing file gives a null image without a log line.
        if (QFileInfo::exists(path))
            qWarning() << "picture refused: not a regular file:" << path;
        return QImage();
    }
    QImageReader reader(path);
    return readBounded(reader, path);
}

QImage IconFromFile(const QString& path, int side)
{
    const QImage image = FromFile(path);
    // Only shrinks: with side 64, 200 x 100 becomes 64 x 32, while 40 x 30 stays as it is.
    if (image.isNull() || (image.width() <= side && image.height() <= side))
        return image;
    return image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace BoundedImage
