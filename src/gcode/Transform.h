#pragma once
#include "WaypointList.h"

#include <Inventor/SbVec3f.h>

#include <QString>

#include <memory>

class ConfigReader;
class ToolData;
class WaypointTable;

// Moves positions between tool-tip coordinates and machine-axis coordinates for one chain: for
// given values of the fourth and fifth (rotary) axes it turns the tool and pivot offsets (tool
// length or chain-saw tip, spindle offset, fifth-axis pivot) and adds them to X, Y, Z (forward,
// mode 0) or takes them away (inverse, mode 1), and corrects the rotary words by the tool's
// angle compensations. Works on G-code text and on waypoint rows.
//
// Made only through Create and held by a shared pointer. It copies what it needs of the tool
// when it is made, so the tool need not outlive it. It remembers the last rotary values it read
// from text, so one operator serves one text (or a sequence of texts meant to be read as one) at
// a time. Chains without both rotary axes get no rotation: only the fixed offsets apply.
class TransformationOperator
{
public:
    enum Mode { Forward = 0, Inverse = 1 };

    // tool may be null (no tool offset). lengthShift is added to the tool length; userVector to
    // the origin of the named coordinate system of the machine. Runs Setup(chain).
    static std::shared_ptr<TransformationOperator>
    Create(const ToolData* tool, double lengthShift, const SbVec3f& userVector,
           const QString& chain, const QString& coordinateSystemName, int mode);
    static std::shared_ptr<TransformationOperator>
    Create(const ConfigReader& config, const ToolData* tool, double lengthShift,
           const SbVec3f& userVector, const QString& chain, const QString& coordinateSystemName,
           int mode);

    ~TransformationOperator();
    TransformationOperator(const TransformationOperator&) = delete;
    TransformationOperator& operator=(const TransformationOperator&) = delete;

    // Reads the chain's rotary axes, the tool's spindle offset and the origin. A direction or
    // initialization text of the machine that is not three numbers is a configuration error and
    // ends the program (fatal log message).
    void Setup(const QString& chain);

    // The text transformed line by line (empty lines dropped, white space simplified, lines
    // joined by "\n" without a final one): the line's rotary words set the rotation (kept for the
    // following lines and calls), X, Y, Z are corrected by the turned offsets, the rotary words
    // by the compensations and the word of the tool's installation letter by the spindle's angle
    // correction. Other words stay as they are.
    QString TransformIsoCode(const QString& text);

    // The same on rows in the chain's column layout (see WaypointLayout): X, Y, Z corrected,
    // the fifth axis by the spindle's angle correction. Rows keep their count and width.
    void TransformWaypoints(WaypointList& list);
    void TransformWaypoints(WaypointTable& table);

    // One row in the chain's column layout, as TransformWaypoints does it.
    void TransformRow(double* row) { transformRow(row); }
    // The tool tip of a row of machine values made by the forward transform: X, Y, Z less the
    // offset of the row's rotary values (the fifth axis taken back by the spindle's angle
    // correction first).
    SbVec3f TipOfMachineRow(const double* row);

    int mode = Forward;
    SbVec3f P{0, 0, 0}; // the pivot vector: tool vector on its spindle plus the spindle offset

private:
    struct Private;
    TransformationOperator(const ConfigReader& config, const ToolData* tool, double lengthShift,
                           const SbVec3f& userVector, const QString& coordinateSystemName,
                           int mode);
    SbVec3f offsetFor(float axis4, float axis5);
    void transformRow(double* row);
    QString transformLine(QString line);

    std::unique_ptr<Private> d;
};
