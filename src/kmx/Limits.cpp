/*
 * Converts axis and path limits into bounds along the path, for a curved stretch or a straight
 * line. An axis moves at its tangent component times the path speed, so each limit is divided by
 * that component and the smallest quotient wins. The speed caps are squared speeds, the rate is a
 * plain acceleration.
 */
#include "Limits.h"

#include <algorithm>
#include <cmath>

namespace KMX {

double StretchSpeedCap(const Settings& settings, const double* maxTangent, double maxSpeedFactor,
                       std::size_t columns)
{
    double cap = kUnbounded;
    for (std::size_t i = 0; i < columns; ++i) {
        // An axis that does not move sets no bound. A limit of 100 with component 0.5 allows speed
        // 200, a cap of 40000.
        if (maxTangent[i] == 0.0)
            continue;
        const double speed = settings.axisVelocity[i] / maxTangent[i];
        cap = std::min(cap, speed * speed);
    }
    if (maxSpeedFactor > 0.0) {
        const double speed = settings.pathSpeed / maxSpeedFactor;
        cap = std::min(cap, speed * speed);
    }
    return cap;
}

double LineSpeedCap(const Settings& settings, const double* direction, std::size_t columns)
{
    double cap = kUnbounded;
    for (std::size_t i = 0; i < columns; ++i) {
        if (direction[i] == 0.0)
            continue;
        const double speed = settings.axisVelocity[i] / std::fabs(direction[i]);
        cap = std::min(cap, speed * speed);
    }
    // No speed factor here: a unit direction makes it 1.
    return std::min(cap, settings.pathSpeed * settings.pathSpeed);
}

double LineRate(const Settings& settings, const double* direction, std::size_t columns)
{
    double rate = std::min(kUnbounded, settings.pathAcceleration);
    for (std::size_t i = 0; i < columns; ++i)
        if (direction[i] != 0.0)
            rate = std::min(rate, settings.axisAcceleration[i] / std::fabs(direction[i]));
    return rate;
}

} // namespace KMX
