#pragma once
#include "WaypointLayout.h"

#include <Eigen/Geometry>

#include <Inventor/SbVec3f.h>

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class ConfigReader;
class ToolData;

// Where the tool tip and the work piece stand in the machine for given axis values, worked out
// from the machine description as the machine scene builds it: the kinematic chains (each name
// hanging on the one before it, the first on the machine's root), each numerical axis placing
// what it carries at R(v)·p − 2·initialization (rotary) or p + v·direction − initialization
// (linear), machine parts at their lower value with their initialization unnegated, a work
// coordinate system on an axis shifting that axis by its initialization, and the tool hanging
// from its spindle by its length.
//
// The converter needs it where a rotary axis of the item's chain carries the work piece (a
// table-table machine, or a head turning over a rotary table): a turned table takes the
// programmed point with it, so the linear axes must follow the point, not add the head's pivot
// offset. For given rotary values the linear axes enter the tip-to-point distance affinely, so
// they are solved exactly from a 3 × 3 system. A plain value made per conversion.
class ChainKinematics
{
public:
    // The kinematics of the item's chain (its waypoint layout) for the tool and the work
    // coordinate system's user coordinate system (userVector: its origin). Null with a reason in
    // problem when the machine description does not give what the solution needs.
    static std::unique_ptr<ChainKinematics> Make(const ConfigReader& config,
                                                 const WaypointLayout& layout, const ToolData* tool,
                                                 const SbVec3f& pivot,
                                                 const QString& coordinateSystemName,
                                                 const SbVec3f& userVector, QString* problem);

    // Whether a rotary axis of the layout carries the work piece rather than the tool.
    static bool HasWorkSideRotary(const ConfigReader& config, const WaypointLayout& layout,
                                  const QString& coordinateSystemName);

    // Row (layout columns; the linear axes hold the programmed point in the user coordinate
    // system, the rotary axes their machine values) -> the linear axes' machine values that put
    // the tool tip on the point. False when the linear axes cannot reach it (they do not span
    // space at these rotary values).
    bool Solve(double* row) const;

    // The tool tip in the user coordinate system for a row of machine values.
    Eigen::Vector3d TipInWork(const double* row) const;

private:
    ChainKinematics() = default;
    // The machine's tree, the work coordinate system's frame and the layout's linear axes.
    static std::unique_ptr<ChainKinematics> BuildTree(const ConfigReader& config,
                                                      const WaypointLayout& layout,
                                                      const QString& coordinateSystemName,
                                                      const SbVec3f& userVector);

    struct Node
    {
        int parent = -1;
        int type = 0;      // 0 linear, 1 rotary, 2 fixed or other
        bool part = false; // a machine part: its initialization counts unnegated
        int column = -1;   // its layout column, -1 when the row does not hold its value
        double value = 0;  // its value when no column holds it
        Eigen::Vector3d direction{0, 0, 1};
        Eigen::Vector3d initialization{0, 0, 0};
        Eigen::Vector3d shift{0, 0, 0}; // work coordinate systems hung on it
    };

    Eigen::Isometry3d world(int node, const double* row) const;
    Eigen::Vector3d tipWorld(const double* row) const;
    Eigen::Vector3d pointWorld(const double* row, const Eigen::Vector3d& point) const;

    std::vector<Node> m_nodes;
    QHash<QString, int> m_names; // node name -> node, as the scene resolves names
    WaypointLayout m_layout;
    int m_spindleAxis = -1;         // node carrying the tool's spindle; -1 for the root
    Eigen::Vector3d m_tipOnAxis;    // the tool tip in the frame of that node
    int m_frameAxis = -1;           // node carrying the work coordinate system; -1 for root
    Eigen::Vector3d m_frameOffset;  // the user coordinate system's origin in that frame
    int m_linear[3] = {-1, -1, -1}; // the nodes of the layout's axes 1 to 3
};
