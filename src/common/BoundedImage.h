#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures that come from outside (tool pictures in projects and the tool library, chain-saw
// pictures) are decoded through here. A few kilobytes of PNG can claim tens of thousands of
// pixels a side and cost gigabytes once decoded, so the size a picture's header claims is read
// first, and a picture larger than any tool picture needs is refused with a log line.
namespace BoundedImage {

// The largest outside picture read: 25 million pixels (more than a photograph from a phone
// has), at most 20000 a side. The tool editor takes no larger picture either, so every picture
// it stores reads back.
constexpr qint64 kMaxPixels = 25'000'000;
constexpr int kMaxSide = 20000;

// Whether a picture of this size (as its header claims it) is read.
bool Fits(const QSize& size);

// Decodes a picture from bytes in any format the image readers know. Returns a null image, with
// a log line naming what, when the picture does not fit the bounds above or its size cannot be read
// before decoding; a null image without a line when the bytes are not a picture at all.
QImage FromData(const QByteArray& bytes, const QString& what);

// The same for the picture in a regular file (a pipe or a device is refused with a log line).
QImage FromFile(const QString& path);

// FromFile made at most side pixels a side (its proportions kept), for an icon: the decoded
// picture goes at once, so that a large one holds no memory while the icon lives.
QImage IconFromFile(const QString& path, int side);

} // namespace BoundedImage
