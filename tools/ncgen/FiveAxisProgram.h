#pragma once
#include <QString>

// Five-axis NC programs as a CAM system writes them, for benchmarks, end-to-end tests and the
// screenshot of a tool path: a header with comments and modal words, then finishing patches,
// each a rapid approach, a plunge and zig-zag rows of short G1 moves over a curved surface with
// the head tilting (A) and turning (C) slowly, a radius arc (G2/G3 R) at the end of every row, a
// feed change now and then, and a retract; M30 at the end.
namespace NcPrograms {

struct FiveAxisFinish
{
    int lines = 100000;       // the program's length in lines (the last patch may end early)
    double originX = 300;     // the patches tile the area from here (user coordinates)
    double originY = 200;
    double width = 1500;      // the area the patches cover
    double depth = 900;
    double surfaceZ = 250;    // the surface's mean height
    double step = 1.5;        // length of one G1 move along a row
    double rowSpacing = 3;    // distance between rows (the arcs' diameter)
    int stepsPerRow = 100;
    int rowsPerPatch = 40;
    double feed = 12000;      // the rows' feed; every third row runs at 80 % of it
    double tilt = 25;         // the A axis swings within +-tilt degrees
    double turn = 60;         // the C axis swings within +-turn degrees
};

// The program text, lines joined by line feeds.
QString FiveAxisFinishing(const FiveAxisFinish& shape);

} // namespace NcPrograms
