// gen_fixture_samples: writes the STL models of the sample fixtures shipped in
// programfolder/automaticFixtures (a machine vice and a two-clamp plate) and of the default
// auto clamp of programfolder/machineSample/defaultLoadingAutoClamp.xml, and a picture of each
// listed fixture (the fixture list shows it as the fixture's icon).
//
// Usage: gen_fixture_samples <programfolder>
//
// The models are drawn in the fixture's own frame, as its file places them: millimetres, Z up,
// the fixture standing on the plane z = 0. Each block's model is drawn where the block stands at
// position 0; a moving block then moves along its direction from there. The fixture files name
// the blocks, chains, motions and limits that fit these drawings:
//   MachineVice: base 320 x 200 x 60; fixed jaw along the front (y 0..40, up to z 120); sliding
//     jaw at the back (y 160..200) with its spindle and handle, closing in -Y up to 110; an
//     adjustable stop post at the left end in front of the fixed jaw (x 0..20, y 40..80) against
//     which the work piece is pushed in -X.
//   ClampPlate: plate 400 x 250 x 30; two clamps (x 20..60 and 340..380, y 85..165) closing
//     towards each other in X up to 140; a locating pin at (200, 50) against which the work
//     piece is pushed in -Y.
//   AutoClamp: a round self-centring chuck (radius 100, height 50) with two jaws closing in X.
#include "Mesh.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace meshgen;

namespace {

constexpr int kBox = 6;
constexpr int kRound = 48;

Mesh box(Vec3 lo, Vec3 hi, double radius)
{
    return RoundedBox(lo, hi, radius, kBox);
}

// A cylinder of the given radius along world X, Y or Z from a point over a length.
Mesh rod(char axis, Vec3 from, double radius, double length)
{
    const Mesh shape = Cylinder(radius, 0, length, std::min(2.0, radius / 3), kRound);
    if (axis == 'x')
        return Placed(shape, Frame::AlongX(from));
    if (axis == 'y')
        return Placed(shape, Frame::AlongY(from));
    return Placed(shape, Frame::Translation(from));
}

struct Part
{
    std::string name;
    Mesh mesh;
    double r, g, b; // the colour of the picture (the fixture file carries the scene's colour)
};

std::vector<Part> machineVice()
{
    Mesh base = box({0, 0, 0}, {320, 200, 60}, 4);
    Append(base, box({-30, 60, 0}, {4, 140, 20}, 3));
    Append(base, box({316, 60, 0}, {350, 140, 20}, 3));
    Mesh fixedJaw = box({20, 0, 60}, {300, 40, 120}, 3);
    Mesh slidingJaw = box({20, 160, 60}, {300, 200, 120}, 3);
    Append(slidingJaw, rod('y', {160, 200, 90}, 14, 90));
    Append(slidingJaw, rod('x', {100, 290, 90}, 8, 120));
    Mesh stop = box({0, 40, 60}, {20, 80, 130}, 2);
    return {{"ViceBase", base, 0.30, 0.36, 0.45},
            {"FixedJaw", fixedJaw, 0.62, 0.66, 0.70},
            {"SlidingJaw", slidingJaw, 0.62, 0.66, 0.70},
            {"Stop", stop, 0.90, 0.55, 0.15}};
}

std::vector<Part> clampPlate()
{
    Mesh plate = box({0, 0, 0}, {400, 250, 30}, 3);
    for (const double y : {40.0, 115.0, 190.0})
        Append(plate, box({-25, y, 0}, {3, y + 20, 15}, 2));
    Mesh left = box({20, 85, 30}, {60, 165, 80}, 3);
    Append(left, rod('x', {-40, 125, 55}, 10, 62));
    Mesh right = box({340, 85, 30}, {380, 165, 80}, 3);
    Append(right, rod('x', {378, 125, 55}, 10, 62));
    Mesh pin = rod('z', {200, 50, 30}, 10, 40);
    return {{"Plate", plate, 0.35, 0.38, 0.42},
            {"LeftClamp", left, 0.15, 0.45, 0.75},
            {"RightClamp", right, 0.15, 0.45, 0.75},
            {"Pin", pin, 0.90, 0.55, 0.15}};
}

std::vector<Part> autoClamp()
{
    Mesh body = rod('z', {0, 0, 0}, 100, 50);
    Mesh jawA = box({-90, -20, 50}, {-60, 20, 90}, 3);
    Mesh jawB = box({60, -20, 50}, {90, 20, 90}, 3);
    return {{"Body", body, 0.40, 0.42, 0.45},
            {"JawA", jawA, 0.62, 0.66, 0.70},
            {"JawB", jawB, 0.62, 0.66, 0.70}};
}

// ---- picture: a flat-shaded view from the front right, above -------------------------------

Vec3 normalised(Vec3 v)
{
    return v * (1.0 / length(v));
}

bool writePicture(const std::string& path, const std::vector<Part>& parts)
{
    constexpr int kSize = 240;
    constexpr int kScale = 3; // rendered larger, then averaged down: smooth edges
    constexpr int kBig = kSize * kScale;
    const Vec3 eye = normalised({0.55, -1.0, 0.75});
    const Vec3 right = normalised(cross({0, 0, 1}, eye));
    const Vec3 up = cross(eye, right);
    const Vec3 light = normalised(eye + Vec3{0.4, 0.3, 0.6});

    double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
    for (const Part& part : parts)
        for (const Triangle& t : part.mesh)
            for (const Vec3& p : {t.a, t.b, t.c}) {
                x0 = std::min(x0, dot(p, right));
                x1 = std::max(x1, dot(p, right));
                y0 = std::min(y0, dot(p, up));
                y1 = std::max(y1, dot(p, up));
            }
    const double margin = 10.0 * kScale;
    const double scale = std::min((kBig - 2 * margin) / (x1 - x0), (kBig - 2 * margin) / (y1 - y0));
    const double offsetX = (kBig - (x1 - x0) * scale) / 2;
    const double offsetY = (kBig - (y1 - y0) * scale) / 2;
    auto project = [&](const Vec3& p) {
        return Vec3{offsetX + (dot(p, right) - x0) * scale,
                    kBig - (offsetY + (dot(p, up) - y0) * scale), dot(p, eye)};
    };

    std::vector<double> depth(size_t(kBig) * kBig, -std::numeric_limits<double>::infinity());
    std::vector<QRgb> colour(size_t(kBig) * kBig, qRgba(0, 0, 0, 0));
    for (const Part& part : parts) {
        for (const Triangle& t : part.mesh) {
            const Vec3 normal = cross(t.b - t.a, t.c - t.a);
            if (length(normal) <= 0 || dot(normal, eye) <= 0)
                continue; // seen from behind: the closed solid hides it
            const double shade = 0.35 + 0.65 * std::max(0.0, dot(normalised(normal), light));
            const QRgb rgb = qRgba(int(std::min(1.0, part.r * shade) * 255),
                                   int(std::min(1.0, part.g * shade) * 255),
                                   int(std::min(1.0, part.b * shade) * 255), 255);
            const Vec3 a = project(t.a), b = project(t.b), c = project(t.c);
            const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
            if (std::fabs(area) < 1e-12)
                continue;
            const int px0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
            const int px1 = std::min(kBig - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
            const int py0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
            const int py1 = std::min(kBig - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
            for (int y = py0; y <= py1; ++y) {
                for (int x = px0; x <= px1; ++x) {
                    const double sx = x + 0.5, sy = y + 0.5;
                    const double wa = ((b.x - sx) * (c.y - sy) - (c.x - sx) * (b.y - sy)) / area;
                    const double wb = ((c.x - sx) * (a.y - sy) - (a.x - sx) * (c.y - sy)) / area;
                    const double wc = 1 - wa - wb;
                    if (wa < 0 || wb < 0 || wc < 0)
                        continue;
                    const double z = wa * a.z + wb * b.z + wc * c.z;
                    const size_t at = size_t(y) * kBig + size_t(x);
                    if (z > depth[at]) {
                        depth[at] = z;
                        colour[at] = rgb;
                    }
                }
            }
        }
    }

    QImage image(kSize, kSize, QImage::Format_ARGB32);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            int r = 0, g = 0, b = 0, alpha = 0;
            for (int dy = 0; dy < kScale; ++dy)
                for (int dx = 0; dx < kScale; ++dx) {
                    const QRgb c = colour[size_t(y * kScale + dy) * kBig + size_t(x * kScale + dx)];
                    r += qRed(c) * qAlpha(c) / 255;
                    g += qGreen(c) * qAlpha(c) / 255;
                    b += qBlue(c) * qAlpha(c) / 255;
                    alpha += qAlpha(c);
                }
            const int n = kScale * kScale;
            const int a = alpha / n;
            // Stored unpremultiplied: the averaged colour of the covered samples.
            image.setPixel(x, y,
                           a == 0 ? qRgba(0, 0, 0, 0)
                                  : qRgba(r * 255 / alpha, g * 255 / alpha, b * 255 / alpha, a));
        }
    }
    return image.save(QString::fromStdString(path), "PNG");
}

bool writeFixture(const std::string& folder, const std::string& name,
                  const std::vector<Part>& parts, bool picture)
{
    bool ok = true;
    for (const Part& part : parts) {
        const std::string path = folder + "/" + name + "/" + part.name + ".stl";
        if (SignedVolume(part.mesh) <= 0) {
            std::fprintf(stderr, "%s: faces point inwards\n", path.c_str());
            ok = false;
            continue;
        }
        if (!WriteBinaryStl(path, "Corvanta sample fixture " + name + " " + part.name, part.mesh)) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            ok = false;
            continue;
        }
        std::printf("%s: %zu triangles\n", path.c_str(), part.mesh.size());
    }
    if (picture && !writePicture(folder + "/" + name + ".png", parts)) {
        std::fprintf(stderr, "%s/%s.png: cannot write\n", folder.c_str(), name.c_str());
        ok = false;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <programfolder>\n", argv[0]);
        return 2;
    }
    const std::string fixtures = std::string(argv[1]) + "/automaticFixtures";
    bool ok = writeFixture(fixtures, "MachineVice", machineVice(), true);
    ok = writeFixture(fixtures, "ClampPlate", clampPlate(), true) && ok;
    ok = writeFixture(fixtures, "AutoClamp", autoClamp(), false) && ok;
    return ok ? 0 : 1;
}
