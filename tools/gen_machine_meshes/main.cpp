// gen_machine_meshes: writes the STL models of the sample machines shipped in
// programfolder/machineSample (GantryAC5 and TwinSpindle).
//
// Usage: gen_machine_meshes <machineSample folder>
//
// How the models fit the machine descriptions. The scene places a part's model by the axis
// that carries it:
//   - a linear axis shows its model moved by direction * value - initialization;
//   - a rotary axis (initialization 0 0 0) rotates its model about the axis line through its
//     frame's origin;
//   - a fixed part shows its model moved by its initialization and by the offset of every
//     coordinate system hung on it.
// The world frame of the drawings below has its origin at the G54 zero on the table top. With
// the linear initializations I_X, I_Y, I_Z the C/A pivot (where both rotary axes cross) stands at
// machine position M in world P(M) = M - (I_X + I_Y + I_Z), so machine coordinates are pivot
// coordinates, as the transformation of tool positions expects. Each moving model is therefore
// drawn at machine zero and shifted by the initializations of the axes it hangs under; the C and
// A models are drawn about the pivot itself, so that a rotation swings the head about its real
// axes. The machine base carries G55 and is drawn shifted back by G55's offset.
#include "Mesh.h"

#include <cstdio>
#include <string>

using namespace meshgen;

namespace {

constexpr int kBoxSegments = 8;
constexpr int kRoundSegments = 72;

struct MachineSpec
{
    std::string name;
    double xTravel, yTravel, zTravel; // X 0..xTravel, Y 0..yTravel, Z -zTravel..0
    double initX, initY, initZ;       // the linear axes' initializations (along their axis)
    double tableX0, tableX1, tableY0, tableY1;
    Vec3 g55;           // offset of the coordinate system hung on the machine base
    double saddleYPlus; // saddle reach beyond the ram in +Y (room for a drilling unit)
    bool drillingUnit;  // W axis beside the ram
    double drillY;      // the drilling spindle's Y offset from the pivot
    double drillNoseZ;  // world height of the drilling spindle's nose at W = 0
};

struct Layout
{
    Vec3 pivot0; // the pivot at machine zero (world)
    double uprightLeft0, uprightLeft1, uprightRight0, uprightRight1; // world Y
};

Layout layoutOf(const MachineSpec& m)
{
    Layout l;
    l.pivot0 = Vec3{-m.initX, -m.initY, -m.initZ};
    l.uprightLeft1 = l.pivot0.y - 300 - 70;
    l.uprightLeft0 = l.uprightLeft1 - 260;
    l.uprightRight0 = l.pivot0.y + m.yTravel + m.saddleYPlus + 70;
    l.uprightRight1 = l.uprightRight0 + 260;
    return l;
}

constexpr double kRailTop = 230;

Mesh box(Vec3 lo, Vec3 hi, double radius, int segments = kBoxSegments)
{
    return RoundedBox(lo, hi, radius, segments);
}

Mesh machineBase(const MachineSpec& m, const Layout& l)
{
    const double beamX0 = l.pivot0.x + 155;
    const double beamX1 = l.pivot0.x + m.xTravel + 855;
    const double x0 = std::min(beamX0, m.tableX0 - 100);
    const double x1 = std::max(beamX1, m.tableX1 + 100);
    Mesh mesh;
    Append(mesh, box({x0, l.uprightLeft0 - 20, -1000}, {x1, l.uprightRight1 + 20, -900}, 20));
    Append(mesh, box({m.tableX0 - 100, m.tableY0 - 100, -905},
                     {m.tableX1 + 100, m.tableY1 + 100, -180}, 40));
    for (const double y0 : {l.uprightLeft0, l.uprightRight0}) {
        Append(mesh, box({beamX0, y0 - 20, -905}, {beamX1, y0 + 280, 180}, 40));
        Append(mesh, box({beamX0 + 20, y0 + 90, 175}, {beamX1 - 20, y0 + 170, kRailTop}, 10));
    }
    // Drawn relative to G55's zero: hanging G55 on the base moves the base by that offset.
    return Placed(mesh, Frame::Translation(Vec3{} - m.g55));
}

Mesh table(const MachineSpec& m)
{
    Mesh mesh;
    Append(mesh, box({m.tableX0, m.tableY0, -180}, {m.tableX1, m.tableY1, -25}, 20));
    // T-slot strips: 150 wide on a 200 pitch, 50-wide slots between them.
    for (double y = m.tableY0 + 25; y + 150 <= m.tableY1 - 20; y += 200)
        Append(mesh, box({m.tableX0 + 10, y, -30}, {m.tableX1 - 10, y + 150, 0}, 6, 6));
    return mesh;
}

// Moving parts are drawn about the pivot at machine zero (coordinates R = world - pivot0) and
// shifted by the initializations of the axes above them.
Mesh gantry(const MachineSpec& m, const Layout& l)
{
    const double top = l.pivot0.z;
    const double railGap = kRailTop + 15 - top; // upright feet just clear the rails
    Mesh mesh;
    const double yl0 = l.uprightLeft0 - l.pivot0.y, yl1 = l.uprightLeft1 - l.pivot0.y;
    const double yr0 = l.uprightRight0 - l.pivot0.y, yr1 = l.uprightRight1 - l.pivot0.y;
    Append(mesh, box({305, yl0, 300}, {705, yr1, 800}, 30));
    for (const auto& y : {std::make_pair(yl0, yl1), std::make_pair(yr0, yr1)}) {
        Append(mesh, box({255, y.first, railGap + 90}, {755, y.second, 305}, 30));
        Append(mesh, box({205, y.first - 10, railGap}, {805, y.second + 10, railGap + 100}, 15));
    }
    return Placed(mesh, Frame::Translation(l.pivot0 + Vec3{m.initX, 0, 0}));
}

Mesh saddle(const MachineSpec& m, const Layout& l)
{
    Mesh mesh;
    Append(mesh, box({-230, -300, 270}, {300, 300, 830}, 25));
    // Guide shoes on the cross beam.
    for (const double y : {-280.0, 180.0})
        for (const double z : {300.0, 700.0})
            Append(mesh, box({250, y, z}, {302, y + 100, z + 100}, 8, 6));
    if (m.drillingUnit) {
        // Side plate carrying the drilling unit's slide, down to just above its stroke.
        const double bottom = m.drillNoseZ - 30 - l.pivot0.z;
        Append(mesh, box({60, 300, bottom}, {300, m.drillY + 110, 830}, 20));
    }
    return Placed(mesh, Frame::Translation(l.pivot0 + Vec3{m.initX, m.initY, 0}));
}

Mesh ram()
{
    Mesh mesh;
    Append(mesh, box({-150, -150, 240}, {150, 150, 1740}, 20));
    Append(mesh, Cylinder(100, 1740, 1900, 12, kRoundSegments));
    return mesh;
}

// C: the head housing and the fork, about the vertical C axis through the pivot.
Mesh headC()
{
    Mesh mesh;
    Append(mesh, Cylinder(170, 110, 240, 15, kRoundSegments));
    for (const double x : {140.0, -200.0}) {
        Append(mesh, box({x, -120, 0}, {x + 60, 120, 125}, 10));
        Append(mesh, Placed(Cylinder(120, x, x + 60, 8, kRoundSegments), Frame::AlongX({})));
    }
    return mesh;
}

// A: trunnion and spindle housing, about the horizontal A axis (X) through the pivot. The
// spindle nose (the tool's gauge plane) is 250 below the pivot.
Mesh headA()
{
    Mesh mesh;
    Append(mesh, Placed(Cylinder(100, -135, 135, 10, kRoundSegments), Frame::AlongX({})));
    Append(mesh, Cylinder(95, -200, 0, 10, kRoundSegments));
    const std::vector<ProfilePoint> nose = {
        {0, -250}, {55, -250}, {70, -235}, {70, -200}, {0, -200}};
    Append(mesh, Revolve(RoundCorners(nose, 4, 4), kRoundSegments));
    return mesh;
}

// W: the drilling unit, moving vertically on the saddle's side plate. Drawn in the saddle's
// frame at W = 0.
Mesh drillingUnit(const MachineSpec& m)
{
    const Frame onAxis = Frame::Translation({0, m.drillY, 0});
    const double nose = m.drillNoseZ;
    Mesh mesh;
    Append(mesh, Placed(Cylinder(55, nose + 20, nose + 450, 8, kRoundSegments), onAxis));
    Append(mesh, Placed(Cylinder(30, nose, nose + 20, 3, kRoundSegments), onAxis));
    Append(mesh, Placed(Cylinder(45, nose + 450, nose + 530, 6, kRoundSegments), onAxis));
    Append(mesh, box({30, m.drillY - 60, nose + 70}, {58, m.drillY + 60, nose + 430}, 6));
    return mesh;
}

bool write(const std::string& folder, const MachineSpec& m, const std::string& part,
           const Mesh& mesh)
{
    const std::string path = folder + "/" + m.name + "/" + part + ".stl";
    if (SignedVolume(mesh) <= 0) {
        std::fprintf(stderr, "%s: faces point inwards\n", path.c_str());
        return false;
    }
    if (!WriteBinaryStl(path, "Corvanta sample machine " + m.name + " " + part, mesh)) {
        std::fprintf(stderr, "%s: cannot write\n", path.c_str());
        return false;
    }
    std::printf("%s: %zu triangles\n", path.c_str(), mesh.size());
    return true;
}

bool writeMachine(const std::string& folder, const MachineSpec& m)
{
    const Layout l = layoutOf(m);
    bool ok = write(folder, m, "MachineBase", machineBase(m, l));
    ok = write(folder, m, "Table", table(m)) && ok;
    ok = write(folder, m, "X", gantry(m, l)) && ok;
    ok = write(folder, m, "Y", saddle(m, l)) && ok;
    ok = write(folder, m, "Z", ram()) && ok;
    ok = write(folder, m, "C", headC()) && ok;
    ok = write(folder, m, "A", headA()) && ok;
    if (m.drillingUnit)
        ok = write(folder, m, "W", drillingUnit(m)) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <machineSample folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const MachineSpec gantryAC5{"GantryAC5", 3000, 2000, 850,          250, 350,   -1150, -300,
                                2800,        -250, 1550, {1600, 0, 0}, 300, false, 0,     0};
    const MachineSpec twinSpindle{"TwinSpindle", 2500, 1600, 700,          200, 300,  -1000, -250,
                                  2300,          -200, 1400, {1300, 0, 0}, 560, true, 450,   450};
    const bool ok = writeMachine(folder, gantryAC5) && writeMachine(folder, twinSpindle);
    return ok ? 0 : 1;
}
