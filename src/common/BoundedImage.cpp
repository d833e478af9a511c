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
    if (!size.isValid()) {
        qWarning() << "picture refused: its size cannot be read before decoding it:" << what;
        return QImage();
    }
    const qint64 pixels = qint64(size.width()) * size.height();
    if (pixels > kMaxPixels) {
        qWarning().noquote() << QStringLiteral("picture of %1 x %2 pixels refused (at most %3 "
                                               "pixels are read): %4")
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(kMaxPixels)
                                    .arg(what);
        return QImage();
    }
    return reader.read();
}

} // namespace

QImage FromData(const QByteArray& bytes, const QString& what)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return readBounded(reader, what);
}

QImage FromFile(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        if (QFileInfo::exists(path))
            qWarning() << "picture refused: not a regular file:" << path;
        return QImage();
    }
    QImageReader reader(path);
    return readBounded(reader, path);
}

} // namespace BoundedImage
