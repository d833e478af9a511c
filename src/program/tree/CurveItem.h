#pragma once
#include "CodeManagerItem.h"

namespace VESK {

// The NC item that joins two items of one chain: a free move from the end of the item before it
// to the start of the item after it, along a Catmull-Rom spline through a short list of through
// points (in user coordinates, one value per axis place: X, Y, Z, then the fourth and fifth axes
// in degrees), sampled into linear moves at the machine's rapid feed. It re-anchors its ends when
// a neighbour's code changes; the user moves its inner points in its editor or drags them in the
// 3D view. Owned like every item (CodeManagerItem); it never moves to another top item.
class CurveItem : public CodeManagerItem
{
public:
    using Point = QVector<double>;

    explicit CurveItem(QTreeWidgetItem* parent = nullptr);

    void Set(const QJsonObject& object) override;
    void OnParentChanged() override {}
    QJsonObject ToJsonObject() const override;
    // The time of the code once it is time-optimised (the curve's own code is not).
    void UpdateTime() override;
    void doIt() override;
    void OpenEditor() override;

    // Lays the first four through points between the neighbours (the inner two raised by 100
    // along the tool axis) and makes the code; false, and nothing done, without a top item.
    bool BuildCurve() override;
    // A neighbour's ends changed: the curve re-anchors on them (updateHeaderTailIsoCode).
    void NeighbourEndsChanged() override { updateHeaderTailIsoCode(); }
    void updateHeaderTailIsoCode();

    // Replaces x, y, z of one inner or end point and makes the code again; nothing while the last
    // generation failed or for an index outside the list.
    void SetThroughPoint(int index, const SbVec3f& position);
    // Replaces all through points and makes the code again.
    void SetThroughPoints(const QVector<Point>& points);
    // Takes the viewer's point dragger off the item's path display.
    void ClearPointDragger();

    QVector<SbVec3f> GetThroughPointPositions() const override;
    void MoveThroughPoint(int index, const SbVec3f& position) override
    {
        SetThroughPoint(index, position);
    }

    // The sample count the curve is made with: "StatusPreProcessing/CurveSampleCount" (20 when
    // empty), brought into 10 .. 100000 with a warning when it was outside.
    static qint64 SampleCount();

    QString headerLine;
    QString tailLine;
    QVector<Point> throughPoints;
    bool codeReady = false;
    int method = 0;

private:
    // Rows read for the chain put in their axis places (the value of axis id k at place k - 1).
    QVector<Point> placedRows(const QString& code) const;
    void takeNeighbourTool(const CodeManagerItem& neighbour);
    // The start and end lines turned back into user coordinates.
    QString userCoordinateEnds();
};

} // namespace VESK
