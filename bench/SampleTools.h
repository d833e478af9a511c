#pragma once
// Tools as the benchmarks of tool lists install them.
#include "ToolData.h"

#include <memory>

namespace SampleTools {

// A tool as the tool editor makes them: a flat or ball end mill on the spindle of the sample
// machine.
inline std::unique_ptr<ToolData> MakeTool(int index)
{
    auto tool = std::make_unique<ToolData>();
    tool->Index = index;
    tool->SpindleNo = 1;
    tool->SpName = QStringLiteral("T%1").arg(tool->SpindleNo);
    tool->ToolNo = 1 + index % 24;
    tool->Diameter = float(4 + index % 20);
    tool->HandleDiameter = tool->Diameter;
    tool->Length = float(80 + index % 60);
    tool->BladeLength = tool->Length / 3;
    tool->Type = index % 3 == 0 ? 1 : 0;
    tool->Transform = {0, 0, float(index % 7), 0, 0, 0};
    const float radius = tool->Diameter / 2;
    tool->ContourPoints = {SbVec3f(0, 0, 0), SbVec3f(radius, 0, 0),
                           SbVec3f(radius, 0, -tool->Length), SbVec3f(0, 0, -tool->Length)};
    tool->Annonation = QStringLiteral("end mill %1").arg(index);
    return tool;
}

} // namespace SampleTools
