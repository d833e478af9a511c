// gen_tool_contours: writes the sample tool contours shipped in programfolder/ToolContours, DXF
// drawings a user can import into a user tool at once.
//
// Usage: gen_tool_contours <ToolContours folder>
//
// Each drawing is the half profile of one tool on layer "1", drawn the way the tool editor reads
// it: x is the distance from the tool axis, y runs along the axis, the profile starts at the
// origin (the holder), goes out to the shank radius, down to the tip (negative y) and back up the
// axis to the origin. DXF arcs always run counter-clockwise, and the profile runs clockwise, so
// arcs in these drawings are coves (concave flanks). A second, unrelated shape on layer "0"
// (dimension-like helper lines) shows that only layer 1 is read.
#include <dl_attributes.h>
#include <dl_codes.h>
#include <dl_dxf.h>
#include <dl_entities.h>
#include <dl_writer_ascii.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

struct Line
{
    double x1, y1, x2, y2;
};

struct Arc
{
    double cx, cy, radius, startDegrees, endDegrees;
};

using Entity = std::variant<Line, Arc>;

struct Drawing
{
    std::string file;
    std::vector<Entity> profile; // on layer "1"
    std::vector<Line> helpers;   // on layer "0"
};

// A twist drill of diameter 8 on a shank of diameter 10, 100 long, 118 degree point.
Drawing drill()
{
    const double bodyRadius = 4;
    const double pointHeight = bodyRadius / std::tan(59.0 / 180 * 3.141592653589793);
    return {"Drill_D8_L100.dxf",
            {Line{0, 0, 5, 0}, Line{5, 0, 5, -40}, Line{5, -40, bodyRadius, -40},
             Line{bodyRadius, -40, bodyRadius, -100 + pointHeight},
             Line{bodyRadius, -100 + pointHeight, 0, -100}, Line{0, -100, 0, 0}},
            {Line{-10, 0, -10, -100}, Line{-12, -100, 12, -100}}};
}

// A 90 degree chamfer mill: shank diameter 10, chamfer from diameter 20 down to a flat tip of
// diameter 2, 59 long.
Drawing chamferMill()
{
    return {"ChamferMill_90deg_D20.dxf",
            {Line{0, 0, 5, 0}, Line{5, 0, 5, -50}, Line{5, -50, 10, -50}, Line{10, -50, 1, -59},
             Line{1, -59, 0, -59}, Line{0, -59, 0, 0}},
            {Line{-10, 0, -10, -59}}};
}

// A form tool with two coves of radius 6 between flats of diameter 28 and a waist of diameter 16,
// on a shank of diameter 12, 70 long, with a chamfered tip.
Drawing formTool()
{
    return {"FormTool_TwoCoves_D28.dxf",
            {Line{0, 0, 6, 0}, Line{6, 0, 6, -40}, Line{6, -40, 14, -40}, Line{14, -40, 14, -44},
             Arc{14, -50, 6, 90, 180}, Line{8, -50, 8, -56}, Arc{14, -56, 6, 180, 270},
             Line{14, -62, 14, -66}, Line{14, -66, 3, -70}, Line{3, -70, 0, -70},
             Line{0, -70, 0, 0}},
            {Line{-10, 0, -10, -70}, Line{20, -44, 20, -62}}};
}

void writeTables(DL_Dxf& dxf, DL_WriterA& dw)
{
    dxf.writeHeader(dw);
    dw.sectionEnd();
    dw.sectionTables();
    dxf.writeVPort(dw);
    dw.tableLinetypes(3);
    dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
    dw.tableEnd();
    dw.tableLayers(2);
    dxf.writeLayer(dw, DL_LayerData("0", 0), DL_Attributes("", 7, -1, 25, "CONTINUOUS"));
    dxf.writeLayer(dw, DL_LayerData("1", 0), DL_Attributes("", 1, -1, 35, "CONTINUOUS"));
    dw.tableEnd();
    dw.tableStyle(1);
    DL_StyleData style("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", "");
    style.bold = false;
    style.italic = false;
    dxf.writeStyle(dw, style);
    dw.tableEnd();
    dxf.writeView(dw);
    dxf.writeUcs(dw);
    dw.tableAppid(1);
    dxf.writeAppid(dw, "ACAD");
    dw.tableEnd();
    dxf.writeDimStyle(dw, 2.5, 0.625, 0.625, 0.625, 2.5);
    dxf.writeBlockRecord(dw);
    dw.tableEnd();
    dw.sectionEnd();
    dw.sectionBlocks();
    for (const char* block : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
        dxf.writeBlock(dw, DL_BlockData(block, 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(dw, block);
    }
    dw.sectionEnd();
}

void writeEntity(DL_Dxf& dxf, DL_WriterA& dw, const Entity& entity, const DL_Attributes& attributes)
{
    if (const Line* line = std::get_if<Line>(&entity)) {
        dxf.writeLine(dw, DL_LineData(line->x1, line->y1, 0, line->x2, line->y2, 0), attributes);
    } else {
        const Arc& arc = std::get<Arc>(entity);
        dxf.writeArc(dw,
                     DL_ArcData(arc.cx, arc.cy, 0, arc.radius, arc.startDegrees, arc.endDegrees),
                     attributes);
    }
}

bool write(const std::string& folder, const Drawing& drawing)
{
    const std::string path = folder + "/" + drawing.file;
    DL_Dxf dxf;
    std::unique_ptr<DL_WriterA> dw(dxf.out(path.c_str(), DL_Codes::AC1015));
    if (!dw) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    writeTables(dxf, *dw);
    dw->sectionEntities();
    const DL_Attributes contour("1", 256, -1, -1, "BYLAYER");
    for (const Entity& entity : drawing.profile)
        writeEntity(dxf, *dw, entity, contour);
    const DL_Attributes helper("0", 256, -1, -1, "BYLAYER");
    for (const Line& line : drawing.helpers)
        writeEntity(dxf, *dw, line, helper);
    dw->sectionEnd();
    dxf.writeObjects(*dw);
    dxf.writeObjectsEnd(*dw);
    dw->dxfEOF();
    dw->close();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_tool_contours <ToolContours folder>\n");
        return 2;
    }
    bool ok = true;
    for (const Drawing& drawing : {drill(), chamferMill(), formTool()})
        ok = write(argv[1], drawing) && ok;
    return ok ? 0 : 1;
}
