/*
 * Builds closed triangle meshes from boxes and revolved profiles, places them in space and
 * serialises them as binary STL. The builders compute grid points and pass them through addQuad to
 * addTriangle, which drops collapsed faces, so poles and axis points need no special casing.
 * Vertex order carries the outward direction: SignedVolume and the normals in WriteBinaryStl are
 * both derived from it. A mesh is a plain triangle list with no shared vertices, so Append merely
 * concatenates and overlapping bodies stay separate.
 */
#include "Mesh.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace meshgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

void addTriangle(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c)
{
    // Faces that collapse at a pole or on the axis carry nothing.
    if (length(cross(b - a, c - a)) < 1e-9)
        return;
    mesh.push_back({a, b, c});
}

// Two triangles over the quad a-b-c-d (counter-clockwise seen from outside).
void addQuad(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d)
{
    addTriangle(mesh, a, b, c);
    addTriangle(mesh, a, c, d);
}

// Emits the low byte first by shifting, so the result does not depend on the host's byte order.
// For 1.0 the bits are 0x3f800000 and the bytes 00 00 80 3f.
void putFloat(std::vector<char>& out, double value)
{
    const float f = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
}

void putVec(std::vector<char>& out, Vec3 v)
{
    putFloat(out, v.x);
    putFloat(out, v.y);
    putFloat(out, v.z);
}

} // namespace

Vec3 operator+(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(Vec3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double length(Vec3 a)
{
    return std::sqrt(dot(a, a));
}

// Rotates first, then translates, so t is where the local origin lands.
Vec3 Frame::Apply(Vec3 p) const
{
    return {r[0][0] * p.x + r[0][1] * p.y + r[0][2] * p.z + t.x,
            r[1][0] * p.x + r[1][1] * p.y + r[1][2] * p.z + t.y,
            r[2][0] * p.x + r[2][1] * p.y + r[2][2] * p.z + t.z};
}

Frame Frame::Translation(Vec3 t)
{
    Frame f;
    f.t = t;
    return f;
}

namespace {

// Taking the array by reference keeps its full type, so sizeof rows covers all nine doubles; a
// pointer parameter would copy too little.
Frame rotated(const double (&rows)[3][3], Vec3 origin)
{
    Frame f;
    std::memcpy(f.r, rows, sizeof rows);
    f.t = origin;
    return f;
}

} // namespace

Frame Frame::AlongX(Vec3 origin)
{
    // local x -> world y, local y -> world z, local z -> world x (a proper rotation).
    static const double rows[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    return rotated(rows, origin);
}

Frame Frame::AlongY(Vec3 origin)
{
    // local x -> world z, local y -> world x, local z -> world y.
    static const double rows[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    return rotated(rows, origin);
}

// Each quarter has segments + 1 columns, so the quarter's end angle occurs twice, once on each
// neighbouring corner. With 8 segments, columns 8 and 9 both stand at 90 degrees but on different
// corners, and the quad between them is a flat side. Segments must be at least 1 because the
// angles divide by it.
Mesh RoundedBox(Vec3 lo, Vec3 hi, double radius, int segments)
{
    // The box is the inner box swept by a sphere: a sphere grid whose quadrants and hemispheres
    // sit on the corners of the inner box; the quads between them are the flat faces.
    const Vec3 inLo = lo + Vec3{radius, radius, radius};
    const Vec3 inHi = hi - Vec3{radius, radius, radius};
    const int perQuarter = segments + 1;
    const int columns = 4 * perQuarter;
    const int rows = 2 * perQuarter;
    auto point = [&](int row, int column) {
        const int quadrant = column / perQuarter;
        const int hemisphere = row / perQuarter;
        const double theta = (quadrant + double(column % perQuarter) / segments) * kPi / 2;
        // With 8 segments, row 0 is at -90 degrees, rows 8 and 9 are both at 0 but on the lower
        // and upper corners, and row 17 is at +90.
        const double phi = (-1.0 + hemisphere + double(row % perQuarter) / segments) * kPi / 2;
        const Vec3 corner{(quadrant == 0 || quadrant == 3) ? inHi.x : inLo.x,
                          quadrant < 2 ? inHi.y : inLo.y, hemisphere ? inHi.z : inLo.z};
        return corner + Vec3{std::cos(phi) * std::cos(theta), std::cos(phi) * std::sin(theta),
                             std::sin(phi)} *
                            radius;
    };
    Mesh mesh;
    for (int row = 0; row + 1 < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int next = (column + 1) % columns;
            addQuad(mesh, point(row, column), point(row, next), point(row + 1, next),
                    point(row + 1, column));
        }
    }
    // The flat bottom and top faces between the four pole points.
    const Vec3 b0 = point(0, 0), b1 = point(0, perQuarter), b2 = point(0, 2 * perQuarter),
               b3 = point(0, 3 * perQuarter);
    // The points run counter-clockwise seen from above, so the bottom takes them in reverse to
    // face down.
    addQuad(mesh, b0, b3, b2, b1);
    const Vec3 t0 = point(rows - 1, 0), t1 = point(rows - 1, perQuarter),
               t2 = point(rows - 1, 2 * perQuarter), t3 = point(rows - 1, 3 * perQuarter);
    addQuad(mesh, t0, t1, t2, t3);
    return mesh;
}

// Sweeps each profile edge into a ring of quads. Where an edge touches the axis, two quad corners
// coincide and one triangle drops out. Reversing the profile would turn the faces inwards.
Mesh Revolve(const std::vector<ProfilePoint>& profile, int segments)
{
    Mesh mesh;
    auto point = [&](const ProfilePoint& p, int step) {
        // The last step meets the first exactly, so the surface closes.
        const double angle = 2 * kPi * (step % segments) / segments;
        return Vec3{p.r * std::cos(angle), p.r * std::sin(angle), p.z};
    };
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        for (int step = 0; step < segments; ++step) {
            addQuad(mesh, point(profile[i], step), point(profile[i], step + 1),
                    point(profile[i + 1], step + 1), point(profile[i + 1], step));
        }
    }
    return mesh;
}

std::vector<ProfilePoint> RoundCorners(const std::vector<ProfilePoint>& profile, double radius,
                                       int segments)
{
    std::vector<ProfilePoint> out;
    if (profile.size() < 3)
        return profile;
    out.push_back(profile.front());
    for (size_t i = 1; i + 1 < profile.size(); ++i) {
        const ProfilePoint a = profile[i - 1], b = profile[i], c = profile[i + 1];
        double u1r = a.r - b.r, u1z = a.z - b.z, u2r = c.r - b.r, u2z = c.z - b.z;
        const double l1 = std::hypot(u1r, u1z), l2 = std::hypot(u2r, u2z);
        u1r /= l1;
        u1z /= l1;
        u2r /= l2;
        u2z /= l2;
        const double cosAngle = u1r * u2r + u1z * u2z;
        // The clamp keeps rounding errors from pushing the cosine outside the domain of acos.
        const double half = std::acos(std::max(-1.0, std::min(1.0, cosAngle))) / 2;
        // Distance from the corner to each tangent point. A right-angled corner with radius 10 has
        // half = 45 degrees, so cut is 10 and the centre lies about 14.14 along the bisector.
        const double cut = radius / std::tan(half);
        // Each corner may use at most half of its shorter edge, so arcs at both ends of one edge
        // cannot overlap.
        if (half < 1e-6 || std::abs(half - kPi / 2) < 1e-6 || cut > 0.5 * std::min(l1, l2)) {
            out.push_back(b); // straight on, or too short an edge for this radius
            continue;
        }
        const double br = u1r + u2r, bz = u1z + u2z, bl = std::hypot(br, bz);
        const double centreDistance = radius / std::sin(half);
        const ProfilePoint centre{b.r + br / bl * centreDistance, b.z + bz / bl * centreDistance};
        const ProfilePoint t1{b.r + u1r * cut, b.z + u1z * cut};
        const ProfilePoint t2{b.r + u2r * cut, b.z + u2z * cut};
        const double start = std::atan2(t1.z - centre.z, t1.r - centre.r);
        // The raw difference can go the long way round: from 170 to -170 degrees it is -340, which
        // the loops turn into 20. The sign lets convex and concave corners share this code.
        double sweep = std::atan2(t2.z - centre.z, t2.r - centre.r) - start;
        while (sweep > kPi)
            sweep -= 2 * kPi;
        while (sweep < -kPi)
            sweep += 2 * kPi;
        // Both tangent points are included, so one corner becomes segments + 1 points.
        for (int s = 0; s <= segments; ++s) {
            const double angle = start + sweep * s / segments;
            out.push_back(
                {centre.r + radius * std::cos(angle), centre.z + radius * std::sin(angle)});
        }
    }
    out.push_back(profile.back());
    return out;
}

// The two axis points are profile ends and stay as they are, so only the rims are rounded. A
// fillet above half the radius or half the height leaves both rims sharp.
Mesh Cylinder(double radius, double z0, double z1, double fillet, int segments)
{
    const std::vector<ProfilePoint> corners = {{0, z0}, {radius, z0}, {radius, z1}, {0, z1}};
    return Revolve(RoundCorners(corners, fillet, 6), segments);
}

Mesh Placed(const Mesh& mesh, const Frame& frame)
{
    Mesh out;
    out.reserve(mesh.size());
    for (const Triangle& t : mesh)
        out.push_back({frame.Apply(t.a), frame.Apply(t.b), frame.Apply(t.c)});
    return out;
}

void Append(Mesh& to, const Mesh& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

// Sums signed tetrahedra from the origin to each face. For a closed mesh the parts outside the
// solid cancel, so its position does not matter; overlapping bodies count twice.
double SignedVolume(const Mesh& mesh)
{
    double volume = 0;
    for (const Triangle& t : mesh)
        volume += dot(t.a, cross(t.b, t.c)) / 6;
    return volume;
}

bool WriteBinaryStl(const std::string& path, const std::string& header, const Mesh& mesh)
{
    // The header is padded with spaces or cut to exactly 80 bytes. With the 4-byte count and 50
    // bytes per triangle, 100 triangles give 5084 bytes.
    std::vector<char> out(80, ' ');
    std::memcpy(out.data(), header.data(), std::min<size_t>(header.size(), 80));
    const auto count = static_cast<std::uint32_t>(mesh.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((count >> (8 * i)) & 0xff));
    for (const Triangle& t : mesh) {
        Vec3 n = cross(t.b - t.a, t.c - t.a);
        // Needs a triangle with non-zero area, which addTriangle ensures for the builders here;
        // triangles added by hand must meet the same condition.
        n = n * (1.0 / length(n));
        putVec(out, n);
        putVec(out, t.a);
        putVec(out, t.b);
        putVec(out, t.c);
        // Two zero bytes fill the format's attribute count, completing the 50-byte record.
        out.push_back(0);
        out.push_back(0);
    }
    // The target folder must already exist, since opening the stream does not create it; a failed
    // open surfaces in the returned stream state.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

} // namespace meshgen
