#pragma once
#include <Inventor/SbVec3d.h>

#include <dl_codes.h>
#include <dl_creationadapter.h>
#include <dl_entities.h>

#include <QString>
#include <QVector>

#include <cstddef>
#include <iosfwd>
#include <string>
#include <variant>

// The points of an arc from its start angle up to its end angle in steps of step radians, then its
// end point. An arc whose end angle is not above its start angle (one through 0 degrees) gives only
// its end point; an arc of more than a full turn is walked one turn at most.
QVector<SbVec3d> SampleArcPoints(const DL_ArcData& arc, double step);

// Collects the lines and arcs of one layer while dxflib reads a drawing, then chains them into the
// closed half profile of a tool: from the origin outward, entity by entity (each starting where the
// one before ends, within Tolerance per coordinate), back to the origin. The drawing is in the XY
// plane with x the distance from the tool axis and y along it; the contour comes out with y and z
// exchanged, in the tool's own frame. Every other kind of entity is ignored.
//
// Made for one reading: the tool editor creates one, lets dxflib read a file into it, asks for the
// contour and drops it.
class User_CreationAdapter : public DL_CreationAdapter
{
public:
    enum EntityKind { LineEntity = 0, ArcEntity = 1 };
    struct Entity
    {
        EntityKind kind;
        std::variant<DL_LineData, DL_ArcData> data;
    };

    // A drawing with more lines and arcs on the layer than this is no tool profile: the chaining
    // would walk the list once per entity, so it is refused rather than read on.
    static constexpr int kMaxEntities = 20000;
    // Arcs are sampled at just under 5 degrees.
    static constexpr double kArcStep = 0.087266;

    void addLine(const DL_LineData& data) override;
    void addArc(const DL_ArcData& data) override;

    // The closed contour, or an empty list (not closed, not starting at the origin going outward,
    // a chain that comes back to an entity it already used, or too many entities). A closed
    // profile that reaches beyond the tool axis or whose edges cross or touch is no tool either
    // (turned about the axis it is no body): it too gives an empty list, with the reason in
    // problem (when given) and a warning in the log.
    QVector<SbVec3d> GetContour(QString* problem = nullptr) const;
    // The most points a closed profile may have: tool profiles have tens of entities, arcs a few
    // dozen points each.
    static constexpr int kMaxContourPoints = 10000;

    // An entity's points: a line's start and end, an arc's samples.
    QVector<SbVec3d> GetEntityPoints(const Entity& entity) const;
    // The first entity starting at the origin whose end lies more than 1 out from the axis, or -1.
    int FindStartEntity() const;
    // The first entity other than current that starts where current ends, or -1.
    int FindNextEntity(int current) const;

    const QVector<Entity>& GetEntities() const { return Entities; }
    bool TooManyEntities() const { return m_tooMany; }

    int LayerNumber = 1;
    double Tolerance = 0.001;

private:
    struct Ends
    {
        SbVec3d start, end;
    };
    bool onLayer() const;
    void keep(Entity entity);
    bool meet(const SbVec3d& a, const SbVec3d& b) const;
    QVector<Ends> entityEnds() const;
    int findStart(const QVector<Ends>& ends) const;
    int findNext(const QVector<Ends>& ends, int current) const;
    bool chain(QVector<SbVec3d>& points) const;
    QString profileProblem(const QVector<SbVec3d>& points) const;

    QVector<Entity> Entities;
    bool m_tooMany = false;
};

// The number a layer name starts with (leading blanks skipped, anything after the digits
// ignored); false for a name that does not start with a number or whose number is no int.
bool LayerNumberOf(const std::string& layerName, int& number);

// The longest line dxflib reads. It reads each line with the standard getline into a buffer of
// DL_DXF_MAXLINE characters: a longer line leaves the stream failed but not at its end, and its
// reading loop, which stops only at the end, then turns for ever without reading on.
constexpr std::size_t kLongestDxfLine = DL_DXF_MAXLINE - 1;

// Why a text cannot be handed to dxflib: its first line (counted from 1) longer than
// kLongestDxfLine characters (line ends not counted, a carriage return is), or holding a NUL byte
// (a DXF drawing is text; dxflib would cut the line there and read something the file does not
// say). line is 0 when the text can be read.
struct DxfTextProblem
{
    qint64 line = 0;
    QString reason;
};
DxfTextProblem CheckDxfText(const std::string& text);

// Reads a DXF drawing into an adapter and returns its contour. opened is false when the file
// cannot be read at all: a file is read as every outside file is (BoundedFile, kind Drawing), so
// one that is missing, unreadable or no regular file is not opened, and one larger than a drawing
// of a tool can be is not read either (tooLarge). A text dxflib cannot come to the end of is not
// given to it (textProblem). Read as a piece of long work it reports its share and stops when the
// user cancels (cancelled; the contour is then empty).
struct DxfContourResult
{
    bool opened = false;
    bool tooLarge = false;
    bool cancelled = false;
    DxfTextProblem textProblem;
    QVector<SbVec3d> contour;
    QString problem; // why a closed profile is no tool (see GetContour); empty otherwise
};
DxfContourResult ReadDxfContour(const QString& path);
DxfContourResult ReadDxfContour(std::istream& stream);
