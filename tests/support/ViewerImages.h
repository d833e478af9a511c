#pragma once
// Measures on pictures of the 3D viewer, for the tests that look at what it draws.
#include <QImage>
#include <QRgb>

#include <cstdlib>

namespace ViewerImages {

inline bool Near(QRgb a, QRgb b, int tolerance = 6)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Share of the pixels that differ from the background.
inline double DrawnShare(const QImage& image, QRgb background)
{
    qint64 drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += Near(image.pixel(x, y), background) ? 0 : 1;
    return double(drawn) / (qint64(image.width()) * image.height());
}

// Share of the pixels where two pictures of one size differ.
inline double ChangedShare(const QImage& a, const QImage& b)
{
    qint64 changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            changed += a.pixel(x, y) == b.pixel(x, y) ? 0 : 1;
    return double(changed) / (qint64(a.width()) * a.height());
}

// Pixels of the rows and columns `margin` in from the edge that are not background: something
// reaches the edge of the view there and may be cut off.
inline int DrawnOnTheEdge(const QImage& image, QRgb background, int margin = 1)
{
    int drawn = 0;
    for (int x = 0; x < image.width(); ++x)
        for (int y : {margin, image.height() - 1 - margin})
            drawn += Near(image.pixel(x, y), background) ? 0 : 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x : {margin, image.width() - 1 - margin})
            drawn += Near(image.pixel(x, y), background) ? 0 : 1;
    return drawn;
}

} // namespace ViewerImages
