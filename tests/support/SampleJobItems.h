#pragma once
// Items of a job under G54 on the sample gantry as the program writes them into a project, for
// the tests that open such jobs in the window: one tool, a pocket, holes, a curve and a tenon.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace SampleJobItems {

// An end mill of 10 mm on spindle 1.
inline QJsonObject Tool()
{
    return QJsonObject{{"Index", 1},       {"ToolNo", 3},    {"Length", 120.0},
                       {"Diameter", 10.0}, {"SpindleNo", 1}, {"InstallationName", "A"}};
}

// An ISO item: a pocket as a CAM system writes it, with header, tool comment and modal words,
// two levels of a rectangle stepping inwards, a retract.
inline QJsonObject Pocket(const char* name)
{
    QString iso = QStringLiteral("%\nO1000 (POCKET)\n(TD=10 SpindleNo=1 ToolNumber=3)\n"
                                 "G90 G54\nG0 X0 Y0 Z100 C0 A0\n");
    for (int level = 0; level < 2; ++level) {
        iso += QStringLiteral("G1 Z%1 F3000\n").arg(60 - 10 * level);
        for (int ring = 0; ring < 4; ++ring) {
            const int a = 15 * ring;
            iso += QStringLiteral("G1 X%1 Y%2 F6000\nG1 X%3 Y%2\nG1 X%3 Y%4\nG1 X%1 Y%4\n"
                                  "G1 X%1 Y%2\n")
                       .arg(a)
                       .arg(a)
                       .arg(300 - a)
                       .arg(200 - a);
        }
    }
    iso += QStringLiteral("G0 Z100\nM30\n");
    return QJsonObject{{"itemName", name},        {"type", 1001},
                       {"checkState", true},      {"sourceCodeName", "pocket"},
                       {"sourceCodeString", iso}, {"userCoordinateSystemId", 0},
                       {"tool", Tool()}};
}

// A hole of the given kind (0 drilled, 1 milled on a helix, 2 counterbored) at (x, 0, 45).
inline QJsonObject Drill(const char* name, int type, double x, double diameter)
{
    return QJsonObject{{"itemName", name},
                       {"type", 1003},
                       {"checkState", true},
                       {"drillType", type},
                       {"itemRpm", 9000},
                       {"tool", Tool()},
                       {"translation", QJsonObject{{"X", x}, {"Y", 0}, {"Z", 45}}},
                       {"offset", QJsonObject{{"U", 0}, {"V", 0}, {"W", 0}}},
                       {"parameters", QJsonObject{{"diameter", diameter},
                                                  {"depth", 30},
                                                  {"feedRate", 2000},
                                                  {"safeZ", 50},
                                                  {"sinkingHeadDiameter", 36},
                                                  {"sinkingHeadDepth", 10},
                                                  {"number", 3}}},
                       {"rotateMatrix", QJsonObject{{"Fourth", 0}, {"Fifth", 0}}}};
}

// A curve of four through points from (0, 0, 95) over to (250, 0, 95).
inline QJsonObject Curve(const char* name)
{
    return QJsonObject{{"itemName", name},
                       {"type", 1002},
                       {"checkState", true},
                       {"tool", Tool()},
                       {"chain", "X->Y->Z->C->A"},
                       {"throughPoints", "G1 X0.000Y0.000Z95.000C0.000A0.000F8000\n"
                                         "G1 X60.000Y-20.000Z190.000C0.000A0.000F8000\n"
                                         "G1 X190.000Y-20.000Z190.000C0.000A0.000F8000\n"
                                         "G1 X250.000Y0.000Z95.000C0.000A0.000F8000\n"}};
}

// A tenon of 120 x 60, two ramp turns, at (125, 130, 35).
inline QJsonObject Tenon(const char* name)
{
    return QJsonObject{{"itemName", name},
                       {"type", 1004},
                       {"checkState", true},
                       {"Translation", QJsonObject{{"X", 125}, {"Y", 130}, {"Z", 35}}},
                       {"TenonSlotInput", QJsonObject{{"Length", 120},
                                                      {"Width", 60},
                                                      {"Depth", 25},
                                                      {"Conner", 10},
                                                      {"EntryRadius", 5},
                                                      {"Feedrate", 3000},
                                                      {"ItemSpindleRPM", 12000},
                                                      {"Safty", 40},
                                                      {"StartAngle", 90},
                                                      {"Type", 0},
                                                      {"Number", 2},
                                                      {"Tool", Tool()}}}};
}

// The project of a job of these items under G54.
inline QJsonObject Project(const QJsonArray& items)
{
    return QJsonObject{
        {"version", "3.3.0.5"},
        {"ProgramsTreeWidget", QJsonObject{{"class UserTopItemManager * __ptr64",
                                            QJsonObject{{"G54", QJsonObject{{"G54", items}}}}}}}};
}

} // namespace SampleJobItems
