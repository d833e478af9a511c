#pragma once
// The long program of the long-work tests and benchmarks: a five-axis finishing program as CAM
// systems write it (tools/ncgen) of 0.5 mm steps at 8 m/min, 300 to a row. Needs corvanta_ncgen.
#include "FiveAxisProgram.h"

#include <QString>

namespace LongJobProject {

inline QString FinishingProgram(int lines)
{
    NcPrograms::FiveAxisFinish shape;
    shape.lines = lines;
    shape.step = 0.5;
    shape.stepsPerRow = 300;
    shape.feed = 8000;
    return NcPrograms::FiveAxisFinishing(shape);
}

} // namespace LongJobProject
