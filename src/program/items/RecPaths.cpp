/*
 * Builds the tool's points for tenons and slots and turns points into code text. Each path
 * function makes its points in the item's own frame and calls FrameAndPlace last, which adds the
 * safe points and moves everything into the user coordinate system. Only the tenon path adds lead
 * arcs in between. WorkCodeLines writes one line per point; PatchRapidFeed then edits that text
 * and relies on its first and last F words belonging to the safe points.
 */
#include "RecPaths.h"

#include "ItemPlacement.h"
#include "RoundedRectangle.h"

#include <GCPnts_UniformAbscissa.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include <QDebug>
#include <QRegularExpression>

#include <cmath>

namespace RecPaths {

namespace {

constexpr int kArcSamples = 11;   // every 9 degrees of the quarter circle, both ends included
constexpr int kArcPointsUsed = 9; // from P to the 72 degree point

gp_Pnt pnt(const SbVec3f& p)
{
    return gp_Pnt(double(p[0]), double(p[1]), double(p[2]));
}

} // namespace

QVector<SbVec3f> SampleLeadArc(const QVector<SbVec3f>& path, double radius, Lead lead, bool left)
{
    QVector<SbVec3f> arc;
    if (path.size() < 2)
        return arc;
    const SbVec3f end = lead == Lead::In ? path.at(0) : path.last();
    const SbVec3f before = lead == Lead::In ? path.at(1) : path.at(path.size() - 2);
    // u points out of the path at either end: along the travel for a lead-out, against it for a
    // lead-in. The lead-in arc is therefore sampled backwards, from the path's start outwards.
    gp_Vec u(pnt(before), pnt(end));
    // This check must come before Normalize, which raises an exception for a vector without
    // length.
    if (u.Magnitude() <= 1e-9)
        return arc;
    u.Normalize();
    // v: u turned a quarter about Z (its Z part stays), to the left or to the right.
    gp_Trsf turn;
    turn.SetRotation(gp_Ax1(gp::Origin(), gp::DZ()), left ? M_PI / 2 : -M_PI / 2);
    const gp_Vec v = u.Transformed(turn);
    const gp_Pnt p = pnt(end);
    // With P = (0, 0), u = (1, 0), a left turn and radius 5, the centre is (0, 5) and the arc ends
    // at (5, 5). The last point returned, at 72 degrees, is about (4.76, 3.45).
    const gp_Pnt centre = p.Translated(v * radius);
    const gp_Pnt e = centre.Translated(u * radius);
    // The axis flips with the side so that running from p to e in the circle's own sense covers
    // the quarter; with the other axis it would cover the remaining three quarters.
    const gp_Circ circle(gp_Ax2(centre, left ? gp::DZ() : -gp::DZ()), radius);
    const GC_MakeArcOfCircle making(circle, p, e, Standard_True);
    if (!making.IsDone())
        return arc;
    const GeomAdaptor_Curve curve(making.Value());
    const GCPnts_UniformAbscissa sampling(curve, kArcSamples);
    // Parameter counts from 1 and must not be asked beyond NbPoints, so a shorter sampling gives
    // no arc at all.
    if (!sampling.IsDone() || sampling.NbPoints() < kArcPointsUsed)
        return arc;
    for (int i = 1; i <= kArcPointsUsed; ++i) {
        const gp_Pnt point = curve.Value(sampling.Parameter(i));
        arc.append(SbVec3f(float(point.X()), float(point.Y()), float(point.Z())));
    }
    return arc;
}

// Travelling clockwise, the outside of the tenon is on the left; looking back from the start, as
// the lead-in is sampled, it is on the right. That is why the two ends take opposite sides.
void AddLeadArc(QVector<SbVec3f>& path, double radius, Lead lead, bool clockwise)
{
    // Both arcs outside the tenon: a clockwise path enters turning right and leaves turning left.
    const bool left = lead == Lead::In ? !clockwise : clockwise;
    const QVector<SbVec3f> arc = SampleLeadArc(path, radius, lead, left);
    if (arc.isEmpty()) {
        qWarning() << "The path has no direction at its" << (lead == Lead::In ? "start" : "end")
                   << "(its two end points coincide): no lead arc there.";
        return;
    }
    if (lead == Lead::In) {
        QVector<SbVec3f> joined;
        joined.reserve(arc.size() + path.size());
        // Reversed, the arc runs towards P. The arc and the path both contain P, so it stands
        // twice in a row, as it does at a lead-out.
        for (auto it = arc.crbegin(); it != arc.crend(); ++it)
            joined.append(*it);
        joined += path;
        path.swap(joined);
    } else {
        path += arc;
    }
}

void FrameAndPlace(QVector<SbVec3f>& points, float safeZ, const SbMatrix& rotation,
                   const SbVec3f& translation, const SbVec3f& offset)
{
    if (points.isEmpty())
        return;
    // Copies, not references: prepend can move the elements in memory.
    const SbVec3f first = points.first();
    const SbVec3f last = points.last();
    points.prepend(SbVec3f(first[0], first[1], safeZ));
    points.append(SbVec3f(last[0], last[1], safeZ));
    // Placing comes after the safe points because safeZ is a height in the item's own frame. On a
    // turned plane the tool thus retracts along that plane's normal, not along Z of the coordinate
    // system.
    ItemPlacement::Place(points, rotation, translation, offset);
}

QVector<SbVec3f> GetTenonPathPoints(const Tenon& tenon, const Placement& placement)
{
    const double d = tenon.toolDiameter;
    // A 30 x 10 tenon with corner 5 and a tool of diameter 10 gives a 40 x 20 outline with corner
    // 10.
    const float length = float(tenon.length + d);
    const float width = float(tenon.width + d);
    const double corner = tenon.corner + d / 2;
    // With the clockwise spiral's negated angles this starts at the polar angle asked for.
    double start = tenon.startAngle;
    // A clockwise start of 90 becomes 270, which negated is the same direction as 90. Angles up to
    // 0.1 stay as they are, so 0 does not become 360.
    if (tenon.clockwise && tenon.startAngle > 0.1)
        start = 360 - tenon.startAngle;
    QVector<SbVec3f> points =
        RoundedRectangle::SpiralPoints(float(tenon.depth), length, width, float(corner),
                                       float(start), tenon.turns, tenon.clockwise);
    // Lead arcs must go on before the safe points; afterwards the end directions would be those of
    // the vertical moves.
    if (tenon.entryRadius > 0.5) {
        AddLeadArc(points, tenon.entryRadius, Lead::In, tenon.clockwise);
        AddLeadArc(points, tenon.entryRadius, Lead::Out, tenon.clockwise);
    }
    FrameAndPlace(points, float(tenon.safeZ), placement.rotation, placement.translation,
                  placement.offset);
    return points;
}

QVector<SbVec3f> GetSlotPathPoints(float depth, float length, float width, double corner,
                                   float safeZ, float startAngle, int turns,
                                   const Placement& placement)
{
    // The sizes are used as given: the caller has already taken the tool off them.
    QVector<SbVec3f> points = RoundedRectangle::SpiralPoints(depth, length, width, float(corner),
                                                             startAngle, turns, false);
    FrameAndPlace(points, safeZ, placement.rotation, placement.translation, placement.offset);
    return points;
}

QVector<SbVec3f> GetSlotZigzagPoints(float length, float depth, int turns, float safeZ,
                                     const Placement& placement)
{
    QVector<SbVec3f> points;
    points.append(SbVec3f(0, 0, 0));
    // With turns 2, length 20 and depth 8 there are 4 passes: x goes 10, -10, 10, -10 while z goes
    // -2, -4, -6, -8. Zero or negative turns skip the loop, and with it the division by passes.
    const int passes = 2 * std::max(turns, 0);
    for (int i = 1; i <= passes; ++i) {
        const float side = i % 2 == 1 ? length / 2 : -length / 2;
        points.append(SbVec3f(side, 0, -float(i) * depth / float(passes)));
    }
    // After the ramp this is a level pass at full depth, which removes the slope the last pass
    // left.
    points.append(SbVec3f(length / 2, 0, -depth));
    FrameAndPlace(points, safeZ, placement.rotation, placement.translation, placement.offset);
    return points;
}

// Element 0 of letters is not read; ids 1 to 5 are the indexes. The angles and the feed are the
// same for every point, so their words are made once.
QString WorkCodeLines(const QVector<SbVec3f>& points, const QChar letters[6], int decimals,
                      float fourthAngle, float fifthAngle, float feedRate)
{
    const auto word = [](QChar letter, const QString& value) {
        return letter.isNull() ? QString() : QString(letter) + value;
    };
    const QString fourth = word(letters[4], QString::number(double(fourthAngle), 'g', 6));
    const QString fifth = word(letters[5], QString::number(double(fifthAngle), 'g', 6));
    const QString feed = QStringLiteral(" F%1\n").arg(double(feedRate), 0, 'f', 0);
    QString code;
    code.reserve(points.size() * 100);
    for (const SbVec3f& p : points) {
        QStringList words;
        for (int axis = 0; axis < 3; ++axis)
            words << word(letters[axis + 1], QString::number(double(p[axis]), 'f', decimals));
        words << fourth << fifth;
        // A missing axis gives a null letter and so an empty word; left in, it would add a stray
        // blank to the line.
        words.removeAll(QString());
        code += words.join(QLatin1Char(' '));
        code += QLatin1Char(' ');
        code += feed;
    }
    return code;
}

void PatchRapidFeed(QString& code, double rapidFeed)
{
    static const QRegularExpression feedWord(QStringLiteral("F(-?\\d+(\\.\\d+)?)\\b"));
    const QString rapid = QStringLiteral("F%1").arg(rapidFeed, 0, 'f', 0);
    const QRegularExpressionMatch first = feedWord.match(code);
    if (!first.hasMatch())
        return;
    // The last F word, found before the first one changes the text's length.
    QRegularExpressionMatch last;
    for (QRegularExpressionMatchIterator it = feedWord.globalMatch(code); it.hasNext();)
        last = it.next();
    // The last word is replaced first: changing F800 to F12000 at the front would shift every
    // later position by two. Equal positions mean a single F word, left to the final replacement.
    if (last.capturedStart() != first.capturedStart())
        code.replace(last.capturedStart(), last.capturedLength(), rapid);
    code.replace(first.capturedStart(), first.capturedLength(), rapid);
}

} // namespace RecPaths
