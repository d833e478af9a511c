#include "DensePaths.h"

#include "KmxTestSupport.h"

#include <algorithm>
#include <cmath>

namespace KmxTest {

const DenseFamily kDenseFamilies[5] = {DenseFamily::Raster, DenseFamily::Wavy, DenseFamily::Zigzag,
                                       DenseFamily::Walk, DenseFamily::Anisotropic};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rows of 0.25 mm steps along X, 100 mm long, 1 mm apart in Y, joined by short moves at the
// ends; Z follows a wavy surface, C and A tilt the head slowly.
KMX::Waypoints Raster(std::size_t count)
{
    KMX::Waypoints rows;
    rows.reserve(count);
    const double step = 0.25, lineLength = 100.0, stepOver = 1.0;
    const std::size_t perLine = std::size_t(lineLength / step);
    for (std::size_t line = 0; rows.size() < count; ++line) {
        const double y = double(line) * stepOver;
        for (std::size_t k = 0; k <= perLine && rows.size() < count; ++k) {
            const double along = double(k) * step;
            const double x = line % 2 == 0 ? along : lineLength - along;
            const double z = 5.0 * std::sin(x / 15.0) * std::cos(y / 20.0);
            const double c = 30.0 * std::sin(x / 40.0) + 0.5 * y;
            const double a = 20.0 * std::cos(y / 30.0) + 10.0 * std::sin(x / 25.0);
            rows.push_back({x, y, z, c, a});
        }
    }
    return rows;
}

// Rows along X over z = 2 sin(x / 2), steps of 0.5 to 2 mm, 1 mm apart in Y.
KMX::Waypoints Wavy(std::size_t count)
{
    KMX::Waypoints rows;
    rows.reserve(count);
    Random random(4711);
    const double lineLength = 100.0;
    for (std::size_t line = 0; rows.size() < count; ++line) {
        const double y = double(line);
        for (double along = 0.0; rows.size() < count; along += random.Uniform(0.5, 2.0)) {
            const double x = line % 2 == 0 ? along : lineLength - along;
            rows.push_back({x, y, 2.0 * std::sin(x / 2.0)});
            if (along >= lineLength)
                break;
        }
    }
    return rows;
}

// 0.5 mm along X and 2 mm across per point (turns of about 152 degrees), rows of 100 mm 5 mm
// apart; Z undulates, C turns steadily, A swings.
KMX::Waypoints Zigzag(std::size_t count)
{
    KMX::Waypoints rows;
    rows.reserve(count);
    const std::size_t perLine = 200;
    for (std::size_t k = 0; rows.size() < count; ++k) {
        const std::size_t line = k / perLine, at = k % perLine;
        const double along = 0.5 * double(at);
        const double x = line % 2 == 0 ? along : 100.0 - along;
        const double y = 5.0 * double(line) + (k % 2 == 0 ? 0.0 : 2.0);
        const double z = 0.5 * std::sin(double(k) / 37.0);
        const double c = 0.05 * double(k);
        const double a = 15.0 * std::sin(double(k) / 100.0);
        rows.push_back({x, y, z, c, a});
    }
    return rows;
}

// X, Y, Z, then A, B, C.
KMX::Waypoints Walk(std::size_t count)
{
    KMX::Waypoints rows;
    rows.reserve(count);
    Random random(20240917);
    std::vector<double> point{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double heading = 0.0;
    rows.push_back(point);
    while (rows.size() < count) {
        heading += random.Uniform(-0.25 * kPi, 0.25 * kPi);
        const double step = random.Uniform(0.2, 2.0);
        point[0] += step * std::cos(heading);
        point[1] += step * std::sin(heading);
        point[2] += step * random.Uniform(-0.1, 0.1);
        for (std::size_t axis = 3; axis < 6; ++axis)
            point[axis] += random.Uniform(-0.1, 0.1);
        rows.push_back(point);
    }
    return rows;
}

// The wavy raster on a rotary table: A rocks by 2 degrees twice along each row, C turns slowly
// across the rows and along them.
KMX::Waypoints TiltedWavy(std::size_t count)
{
    KMX::Waypoints rows = Wavy(count);
    for (std::vector<double>& row : rows) {
        const double x = row[0], y = row[1];
        row.push_back(0.5 * y + 5.0 * std::sin(x / 20.0));
        row.push_back(2.0 * std::sin(x / 8.0));
    }
    return rows;
}

} // namespace

const char* FamilyName(DenseFamily family)
{
    switch (family) {
    case DenseFamily::Raster:
        return "raster";
    case DenseFamily::Wavy:
        return "wavy";
    case DenseFamily::Zigzag:
        return "zigzag";
    case DenseFamily::Walk:
        return "walk";
    case DenseFamily::Anisotropic:
        return "anisotropic";
    }
    return "";
}

KMX::Waypoints DensePath(DenseFamily family, std::size_t rows)
{
    switch (family) {
    case DenseFamily::Raster:
        return Raster(rows);
    case DenseFamily::Wavy:
        return Wavy(rows);
    case DenseFamily::Zigzag:
        return Zigzag(rows);
    case DenseFamily::Walk:
        return Walk(rows);
    case DenseFamily::Anisotropic:
        return TiltedWavy(rows);
    }
    return {};
}

// The sample gantry's axes: X and Y 40000 mm/min and 3000 mm/s^2, Z 30000 mm/min and
// 2500 mm/s^2, rotary axes 9000 degrees/min and 720 degrees/s^2; the anisotropic family's own
// machine (see DensePaths.h).
std::vector<double> FamilyVelocities(DenseFamily family)
{
    if (family == DenseFamily::Anisotropic)
        return {1000.0, 700.0, 300.0, 180.0, 90.0};
    const std::vector<double> all{40000.0 / 60, 40000.0 / 60, 30000.0 / 60,
                                  9000.0 / 60,  9000.0 / 60,  9000.0 / 60};
    const std::size_t columns = DensePath(family, 1).front().size();
    return {all.begin(), all.begin() + std::ptrdiff_t(columns)};
}

std::vector<double> FamilyAccelerations(DenseFamily family)
{
    if (family == DenseFamily::Anisotropic)
        return {30000.0, 10000.0, 2000.0, 300.0, 60.0};
    const std::vector<double> all{3000.0, 3000.0, 2500.0, 720.0, 720.0, 720.0};
    const std::size_t columns = DensePath(family, 1).front().size();
    return {all.begin(), all.begin() + std::ptrdiff_t(columns)};
}

Request FamilyRequest(DenseFamily family, double feed)
{
    Request request;
    request.toleranceBlend = 0.5;
    request.toleranceColinear = 0.01;
    request.acceleration = FamilyAccelerations(family);
    request.velocity = FamilyVelocities(family);
    request.speed = feed / 60.0;
    for (double& velocity : request.velocity)
        velocity = std::min(velocity, request.speed);
    return request;
}

Request SpreadRequest(DenseFamily family, double feed, std::uint64_t seed)
{
    Request request = FamilyRequest(family, feed);
    Random random(seed);
    const std::vector<double> speeds = FamilyVelocities(family);
    for (std::size_t axis = 0; axis < request.velocity.size(); ++axis) {
        request.velocity[axis] =
            std::min(feed / 60.0, speeds[axis] * random.LogUniform(1.0 / 31.6, 31.6));
        request.acceleration[axis] *= random.LogUniform(1.0 / 31.6, 31.6);
    }
    return request;
}

} // namespace KmxTest
