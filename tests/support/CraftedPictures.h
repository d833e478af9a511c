#pragma once
// Pictures as a crafted file brings them: a one-bit PNG is a few kilobytes however many pixels
// it claims, so that a test can hand the program a picture that would cost gigabytes decoded.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace CraftedPictures {

inline QByteArray MonoPng(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace CraftedPictures
