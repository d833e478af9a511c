/*
 * Builds a tree of the machine's axes and parts from its configuration and uses it to find the
 * linear axis values that put the tool tip on a programmed point. Make has BuildTree link the
 * nodes by index, then adds the tool tip in the frame of the axis carrying the spindle. The
 * placement of a node is composed from that node up to the root, once for the tip and once for the
 * work point, and Solve closes the gap between the two. TipInWork runs the same placements
 * backwards. The rotary check needs the tree alone, without a tool.
 */
#include "ChainKinematics.h"

#include "ToolData.h"
#include "readConfig.h"

#include <Eigen/LU>

#include <QHash>
#include <QStringList>

#include <cmath>

namespace {

constexpr double kDegree = 3.141592653589793 / 180.0;

// Text that cannot be read as a vector counts as zero: such a direction gives a linear node no
// travel and a rotary node no turn, and such an initialization gives no offset.
Eigen::Vector3d vectorOf(const QString& text)
{
    SbVec3f vector(0, 0, 0);
    if (!ReadVectorText(text, vector))
        return Eigen::Vector3d::Zero();
    return Eigen::Vector3d(vector[0], vector[1], vector[2]);
}

// Gives 0 for a linear node, 1 for a rotary one and 2 for one that does not move, the cases world
// switches on. The comparison is case-sensitive, so "linear" gives 2.
int motionType(const QString& text)
{
    const QString type = text.trimmed();
    if (type == QLatin1String("LINEAR"))
        return 0;
    if (type == QLatin1String("ROTATION"))
        return 1;
    return 2;
}

// The nodes of the machine's tree by name, as the scene resolves names: the first numerical axis
// of that name, else the first machine part.
class NodeNames
{
public:
    NodeNames(const ConfigReader& config, QHash<QString, int>& index)
        : m_config(config), m_index(index)
    {
    }

    int Find(const QString& name) const { return m_index.value(name, -1); }

    // A node is made the first time its name is asked for and found in the index afterwards, so a
    // name repeated in several chains stays one node. Gives -1, and stores nothing, when neither
    // list has the name.
    template <typename MakeNode> int Resolve(const QString& name, MakeNode make)
    {
        const int known = Find(name);
        if (known >= 0)
            return known;
        for (const numericalAxisStruct* axis : m_config.GetNumericalAxes()) {
            if (axis && axis->name == name)
                return remember(name, make(axis, nullptr));
        }
        for (const nonNumericalAxisStruct* part : m_config.GetNonNumericalAxes()) {
            if (part && part->name == name)
                return remember(name, make(nullptr, part));
        }
        return -1;
    }

private:
    int remember(const QString& name, int index)
    {
        m_index.insert(name, index);
        return index;
    }

    const ConfigReader& m_config;
    QHash<QString, int>& m_index;
};

} // namespace

// The order matters: the chains set parents first, the parts' own parent entries fill the gaps,
// and the coordinate systems come last. Nodes are referred to by index because the node vector
// grows while names are resolved, which would invalidate pointers into it.
std::unique_ptr<ChainKinematics> ChainKinematics::BuildTree(const ConfigReader& config,
                                                            const WaypointLayout& layout,
                                                            const QString& coordinateSystemName,
                                                            const SbVec3f& userVector)
{
    std::unique_ptr<ChainKinematics> made(new ChainKinematics);
    ChainKinematics& k = *made;
    k.m_layout = layout;
    NodeNames names(config, k.m_names);
    const auto make = [&k, &layout](const numericalAxisStruct* axis,
                                    const nonNumericalAxisStruct* part) {
        Node node;
        if (axis) {
            node.type = motionType(axis->type);
            node.direction = vectorOf(axis->direction);
            node.initialization = vectorOf(axis->initialization);
            // The home position stands in for an axis that has no column in the rows; an axis
            // whose one-letter name matches a column takes its value from the row instead.
            node.value = axis->homePosition.toDouble();
            for (const WaypointLayout::Axis& column : layout.Axes()) {
                if (axis->name.size() == 1 && column.letter == axis->name.at(0))
                    node.column = layout.Column(column.id);
            }
            if (layout.AuxiliaryColumn() >= 0 && axis->id == 6 && axis->name.size() == 1 &&
                axis->name.at(0) == layout.AuxiliaryAxisLetter())
                node.column = layout.AuxiliaryColumn();
        } else {
            node.part = true;
            node.type = motionType(part->type);
            node.direction = vectorOf(part->direction);
            node.initialization = vectorOf(part->initialization);
            // Parts have no column, so they stay at their lower limit.
            node.value = part->lower.toDouble();
        }
        k.m_nodes.push_back(node);
        return int(k.m_nodes.size()) - 1;
    };

    // Each name of a chain hangs on the one before it; the first on the root.
    if (const machineParametersStruct* machine = config.GetMachineParameters()) {
        for (const QString& text : machine->kinematicChain) {
            // One text may hold several chains: "X->Y;Z->C" hangs Y on X and C on Z, and the
            // parent is reset at the semicolon so that Z does not hang on Y.
            for (const QString& segment : text.split(QLatin1Char(';'))) {
                int parent = -1;
                for (const QString& name : segment.split(QStringLiteral("->"))) {
                    const int node = names.Resolve(name, make);
                    // An unknown name is passed over without breaking the chain: in "X->Q->Y" with
                    // no Q, Y hangs on X.
                    if (node < 0)
                        continue;
                    // The first parent a node gets stays, whatever later chains say, and a name
                    // following itself does not become its own parent.
                    if (parent >= 0 && k.m_nodes[std::size_t(node)].parent < 0 && node != parent)
                        k.m_nodes[std::size_t(node)].parent = parent;
                    parent = node;
                }
            }
        }
    }
    for (const nonNumericalAxisStruct* part : config.GetNonNumericalAxes()) {
        if (!part)
            continue;
        const int node = names.Resolve(part->name, make);
        const int parent = names.Resolve(part->parent, make);
        if (node >= 0 && parent >= 0 && parent != node && k.m_nodes[std::size_t(node)].parent < 0)
            k.m_nodes[std::size_t(node)].parent = parent;
    }
    // A work coordinate system on an axis shifts that axis by its initialization.
    const workCoordinateSystemStruct* system = nullptr;
    for (const workCoordinateSystemStruct* record : config.GetUserCoordinateSystems()) {
        if (!record)
            continue;
        const int node = names.Resolve(record->parent, make);
        const SbVec3f shift = record->GetInitialization();
        // Every system with a resolved parent adds its shift, not just the selected one, and
        // several on one axis add up.
        if (node >= 0)
            k.m_nodes[std::size_t(node)].shift += Eigen::Vector3d(shift[0], shift[1], shift[2]);
        // Of several records with the requested name, the first counts.
        if (!system && record->name == coordinateSystemName)
            system = record;
    }
    const Eigen::Vector3d user(userVector[0], userVector[1], userVector[2]);
    k.m_frameAxis = system ? names.Find(system->parent) : -1;
    // The shift of an axis already contains the system's initialization, so adding it here would
    // count it twice. With initialization (10, 0, 0) and user vector (1, 2, 3) the offset is (1,
    // 2, 3) on an axis and (11, 2, 3) when the system hangs on none.
    if (k.m_frameAxis >= 0) {
        k.m_frameOffset = user;
    } else {
        const SbVec3f origin = system ? system->GetInitialization() : SbVec3f(0, 0, 0);
        k.m_frameOffset = user + Eigen::Vector3d(origin[0], origin[1], origin[2]);
    }

    return made;
}

// Returns null and writes the reason to problem when a linear axis or the spindle is missing;
// problem must point to a string, since it is written without a test.
std::unique_ptr<ChainKinematics> ChainKinematics::Make(const ConfigReader& config,
                                                       const WaypointLayout& layout,
                                                       const ToolData* tool, const SbVec3f& pivot,
                                                       const QString& coordinateSystemName,
                                                       const SbVec3f& userVector, QString* problem)
{
    std::unique_ptr<ChainKinematics> made =
        BuildTree(config, layout, coordinateSystemName, userVector);
    ChainKinematics& k = *made;
    const auto find = [&k](const QString& name) { return k.m_names.value(name, -1); };
    for (int id = 1; id <= 3; ++id) {
        if (!layout.Has(id)) {
            *problem = QStringLiteral("it has no axis of id %1").arg(id);
            return nullptr;
        }
        // An axis the scene does not place moves nothing: the tip could not follow the point.
        if (find(QString(layout.Axes()[layout.Column(id)].letter)) < 0) {
            *problem = QStringLiteral("its axis %1 is in no kinematic chain of the machine")
                           .arg(layout.Axes()[layout.Column(id)].letter);
            return nullptr;
        }
    }

    // The tool hangs from its spindle: a tool point q lands at R(q - (x, y, z)) in the frame of
    // the carrying axis, and the tip is the tool vector below the spindle: q = -tool vector.
    const spindleStruct* spindle = tool ? config.GetSpindle(tool->SpindleNo) : nullptr;
    if (!spindle) {
        *problem = QStringLiteral("the tool's spindle is not in the machine description");
        return nullptr;
    }
    // The spindle's parent may be a whole path; its last name is the axis that carries the
    // spindle. A single name works too, as the split then gives just that name.
    const QStringList path = spindle->parent.split(QStringLiteral("->"));
    k.m_spindleAxis = find(path.last());
    const std::array<float, 4> offset = config.GetSpindleInitialization(tool->SpindleNo);
    Eigen::Vector3d tip(-pivot[0], -pivot[1], -pivot[2]);
    // The fourth value is an angle in degrees about the carrying axis's direction. For a tool
    // vector (0, 0, 50) and 90 degrees about (1, 0, 0), the tip goes from (0, 0, -50) to (0, 50,
    // 0).
    if (k.m_spindleAxis >= 0 && offset[3] != 0.0f) {
        const Eigen::Vector3d direction = k.m_nodes[std::size_t(k.m_spindleAxis)].direction;
        if (direction.norm() > 0)
            tip = Eigen::AngleAxisd(offset[3] * kDegree, direction.normalized()) * tip;
    }
    k.m_tipOnAxis = tip;
    return made;
}

// True when the axis of id 4 or 5 lies on the way from the work frame's axis up to the root, so
// that turning it turns the workpiece. A frame that hangs on no axis gives false. The user vector
// does not affect the parent links, hence the zero passed to BuildTree.
bool ChainKinematics::HasWorkSideRotary(const ConfigReader& config, const WaypointLayout& layout,
                                        const QString& coordinateSystemName)
{
    if (!layout.Has(4) && !layout.Has(5))
        return false;
    const std::unique_ptr<ChainKinematics> tree =
        BuildTree(config, layout, coordinateSystemName, SbVec3f(0, 0, 0));
    for (int id = 4; id <= 5; ++id) {
        if (!layout.Has(id))
            continue;
        const int rotary =
            tree->m_names.value(QString(layout.Axes()[layout.Column(id)].letter), -1);
        for (int at = tree->m_frameAxis; rotary >= 0 && at >= 0;
             at = tree->m_nodes[std::size_t(at)].parent) {
            if (at == rotary)
                return true;
        }
    }
    return false;
}

// Walks from the node to the root and multiplies each parent's placement on the left, so the
// node's own motion applies first. A node of -1 gives the identity, which places a frame without
// an axis at the root.
Eigen::Isometry3d ChainKinematics::world(int node, const double* row) const
{
    Eigen::Isometry3d placed = Eigen::Isometry3d::Identity();
    for (int at = node; at >= 0; at = m_nodes[std::size_t(at)].parent) {
        const Node& n = m_nodes[std::size_t(at)];
        const double value = n.column >= 0 ? row[n.column] : n.value;
        // Initializations count negatively for axes and positively for parts: a linear node with
        // direction (0, 0, 1), value 5 and initialization (0, 0, 2) moves to z = 3 as an axis and
        // z = 7 as a part.
        const double sign = n.part ? 1.0 : -1.0;
        Eigen::Isometry3d local = Eigen::Isometry3d::Identity();
        switch (n.type) {
        case 0:
            local.translation() = value * n.direction + sign * n.initialization;
            break;
        case 1:
            // The rotation needs a unit axis, and a zero direction cannot be normalized into one,
            // so such a node does not turn.
            if (n.direction.norm() > 0)
                local.linear() =
                    Eigen::AngleAxisd(value * kDegree, n.direction.normalized()).toRotationMatrix();
            local.translation() = 2 * sign * n.initialization;
            break;
        default:
            local.translation() = sign * n.initialization;
            break;
        }
        // Added to the translation, the shift is not turned by the node's own rotation, only by
        // those of its parents.
        local.translation() += n.shift;
        placed = local * placed;
    }
    return placed;
}

Eigen::Vector3d ChainKinematics::tipWorld(const double* row) const
{
    return world(m_spindleAxis, row) * m_tipOnAxis;
}

Eigen::Vector3d ChainKinematics::pointWorld(const double* row, const Eigen::Vector3d& point) const
{
    return world(m_frameAxis, row) * (m_frameOffset + point);
}

// On entry the three linear columns hold the point in work coordinates and the rotary columns
// their final angles; on success the linear columns hold axis values instead. On failure the point
// is already overwritten, so a caller that still needs it must keep a copy.
bool ChainKinematics::Solve(double* row) const
{
    const int columns[3] = {m_layout.Column(1), m_layout.Column(2), m_layout.Column(3)};
    const Eigen::Vector3d point(row[columns[0]], row[columns[1]], row[columns[2]]);
    // The tip-to-point distance is affine in the linear axes: its value at 0 and one step along
    // each axis give the system.
    for (const int column : columns)
        row[column] = 0;
    // With unit axes that all carry the spindle, no rotation or offsets, a tool 50 long and the
    // point (10, 20, 30), base is (-10, -20, -80), steps is the identity and the result is (10,
    // 20, 80).
    const Eigen::Vector3d base = tipWorld(row) - pointWorld(row, point);
    Eigen::Matrix3d steps;
    for (int k = 0; k < 3; ++k) {
        row[columns[k]] = 1;
        steps.col(k) = tipWorld(row) - pointWorld(row, point) - base;
        row[columns[k]] = 0;
    }
    const Eigen::FullPivLU<Eigen::Matrix3d> lu(steps);
    // Not invertible when the three axes cannot move the tip independently relative to the work,
    // for example when two are parallel or one moves neither side.
    if (!lu.isInvertible())
        return false;
    const Eigen::Vector3d values = lu.solve(-base);
    for (int k = 0; k < 3; ++k)
        row[columns[k]] = values[k];
    return values.allFinite();
}

// The inverse of pointWorld applied to the tip: for a row that Solve has completed it gives back
// the programmed point, up to rounding.
Eigen::Vector3d ChainKinematics::TipInWork(const double* row) const
{
    return world(m_frameAxis, row).inverse() * tipWorld(row) - m_frameOffset;
}
