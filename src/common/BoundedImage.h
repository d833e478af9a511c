#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures that come from outside (tool pictures in projects and the tool library, chain-saw
// pictures) are decoded through here. A few kilobytes of PNG can claim tens of thousands of
// pixels a side and cost gigabytes once decoded, so the size a picture's header claims is read
// first, and a picture larger than any tool picture needs is refused with a log line.
namespace BoundedImage {

// Most pixels an outside picture may have: 4096 x 4096, more than a photograph from a phone.
constexpr qint64 kMaxPixels = qint64(4096) * 4096;

// Decodes a picture from bytes in any format the image readers know. Returns a null image, with
// a log line naming what, when the picture is larger than kMaxPixels or its size cannot be read
// before decoding; a null image without a line when the bytes are not a picture at all.
QImage FromData(const QByteArray& bytes, const QString& what);

// The same for the picture in a regular file (a pipe or a device is refused with a log line).
QImage FromFile(const QString& path);

} // namespace BoundedImage
