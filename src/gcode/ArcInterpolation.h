#pragma once
#include <Inventor/SbVec3f.h>

#include <QString>

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace HandleIsoCode {

// Why a conversion had to stop. Raised inside the converter only and caught by its doIt, which
// logs it, tells the user once and leaves every output text empty; it never reaches the caller.
class ConversionError : public std::runtime_error
{
public:
    enum class Kind {
        Arc,          // a radius arc whose chord is longer than its diameter
        TooManyPoints // a move or program that would make more points than the limits allow
    };

    ConversionError(Kind kind, const QString& message);

    Kind GetKind() const { return m_kind; }

    // The log text of an arc that cannot be built.
    static QString ArcMessage();

private:
    Kind m_kind;
};

// How far a chord may exceed the diameter and still count as a half circle: endpoints and radius
// written with three decimals put the chord up to about 0.0015 over 2R.
constexpr double kArcChordTolerance = 0.002;

// Points of a radius-form arc in the X-Y plane from start to end, Z moving linearly: one point
// per unit of arc length from the start point on, then the end point itself. The centre is the
// one that makes the sweep run clockwise or counter-clockwise as asked and shorter than a half
// circle for a positive radius. Throws ConversionError (Arc) when the chord is longer than the
// diameter by more than kArcChordTolerance, or the radius is negative or not a number; throws
// ConversionError (TooManyPoints) when the arc would make more than maxPoints points.
std::vector<SbVec3f> InterpolateArc(const SbVec3f& start, const SbVec3f& end, double radius,
                                    bool clockwise, std::size_t maxPoints);

} // namespace HandleIsoCode
