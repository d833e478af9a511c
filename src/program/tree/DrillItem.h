#pragma once
#include "CodeManagerItem.h"

namespace VESK {

// The NC item of one hole made from a handful of parameters: a pecked hole, a hole milled on a
// helix with a tool smaller than the hole, or a counterbored hole whose head is milled first. The
// hole stands at Translation in its user coordinate system, shifted by Offset in the plane that
// FourthAngle and FifthAngle tilt. Owned like every item (CodeManagerItem).
class DrillItem : public CodeManagerItem
{
public:
    enum DrillType { Hole = 0, Mill = 1, SinkingHole = 2 };

    // The most pecks or turns a hole is read with: far above real holes, low enough that the
    // path stays a few hundred thousand points.
    static constexpr int kMaxNumber = 10000;

    explicit DrillItem(QTreeWidgetItem* parent = nullptr);

    QTreeWidgetItem* clone() const override;
    void Set(const QJsonObject& object) override;
    void OnParentChanged() override;
    QJsonObject ToJsonObject() const override;
    void doIt() override;
    void OpenEditor() override;

    DrillShape GetDrillShape() const override;

    // The interface text of a kind of hole ("DrillItem" texts "Hole", "Mill", "SinkingHole");
    // empty for other values.
    static QString GetDrillTypeName(int type);

    // The hole's points, placed in the user coordinate system; empty for a kind the item does not
    // know or a pecked hole without pecks.
    QVector<SbVec3f> PathPoints() const;

    // A count read from outside (project, clipboard) brought into 1 .. kMaxNumber, with a
    // warning when it was outside.
    static int BoundedNumber(qint64 number);

    double diameter = 10.0;
    double depth = 10.0;
    double sinkingHeadDiameter = 20.0;
    double sinkingHeadDepth = 5.0;
    int number = 1;
    int drillType = Hole;
};

} // namespace VESK
