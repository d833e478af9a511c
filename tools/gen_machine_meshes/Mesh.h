#pragma once
// Small solid-modelling kit for the sample machines: rounded boxes and solids of revolution
// (cylinders, housings, fillets), placed by rigid frames and written as binary STL. Plain C++,
// deterministic output.
#include <string>
#include <vector>

namespace meshgen {

struct Vec3
{
    double x = 0, y = 0, z = 0;
};

Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, double s);
Vec3 cross(Vec3 a, Vec3 b);
double dot(Vec3 a, Vec3 b);
double length(Vec3 a);

struct Triangle
{
    Vec3 a, b, c;
};

using Mesh = std::vector<Triangle>;

// A rigid placement: rotation (rows of a 3x3 matrix acting on column vectors) and translation.
struct Frame
{
    double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 t;

    Vec3 Apply(Vec3 p) const;
    static Frame Translation(Vec3 t);
    // Maps the local Z axis onto the world X (or Y) axis, local X onto world Y (or Z).
    static Frame AlongX(Vec3 origin);
    static Frame AlongY(Vec3 origin);
};

// A point of a profile in the (radius, height) half plane.
struct ProfilePoint
{
    double r = 0, z = 0;
};

// Axis-aligned box [lo, hi] with every edge and corner rounded by radius (0 < radius <= half the
// smallest side); segments per quarter circle.
Mesh RoundedBox(Vec3 lo, Vec3 hi, double radius, int segments);

// Solid of revolution about the local Z axis. The profile runs from a point on the axis at the
// bottom, outwards and up, to a point on the axis at the top.
Mesh Revolve(const std::vector<ProfilePoint>& profile, int segments);

// Replaces every inner corner of a profile polyline by an arc of the given radius.
std::vector<ProfilePoint> RoundCorners(const std::vector<ProfilePoint>& profile, double radius,
                                       int segments);

// Cylinder about local Z from z0 to z1 with both rims rounded by fillet.
Mesh Cylinder(double radius, double z0, double z1, double fillet, int segments);

Mesh Placed(const Mesh& mesh, const Frame& frame);
void Append(Mesh& to, const Mesh& from);

// Signed volume (positive when every face points outwards).
double SignedVolume(const Mesh& mesh);

// Writes little-endian binary STL; returns false when the file cannot be written.
bool WriteBinaryStl(const std::string& path, const std::string& header, const Mesh& mesh);

} // namespace meshgen
