#pragma once
#include "CodeManagerItem.h"

namespace VESK {

// The NC item that mills a rectangular tenon or slot with rounded corners. The tool centre
// follows the rounded rectangle grown by the tool (tenon) or shrunk by it (slot), ramping down
// along it over Number turns from the start angle, one closed loop at full depth, then out; a
// tenon has tangential lead arcs and a direction, a slot as wide as the tool is cut as a straight
// zigzag. Owned like every item (CodeManagerItem).
class RecItem : public CodeManagerItem
{
public:
    enum Kind { Tenon = 0, Slot = 1 };

    // The most ramp turns an item is read with: the editor's bound.
    static constexpr int kMaxNumber = 100;

    explicit RecItem(QTreeWidgetItem* parent = nullptr);

    QTreeWidgetItem* clone() const override;
    void Set(const QJsonObject& object) override;
    void OnParentChanged() override;
    QJsonObject ToJsonObject() const override;
    // A turn about the item's own Z axis by Rotation, then the tilt of the fourth and fifth axes.
    SbMatrix GetRotationMatrix() const override;
    void doIt() override;
    void OpenEditor() override;

    RecShape GetRecShape() const override;

    // The counter-clockwise spiral along the rounded rectangle (see RoundedRectangle).
    static QVector<SbVec3f> GetSpiralPoints(float depth, float length, float width, float radius,
                                            float startAngle, int turns);

    // The work code of the item as a tenon or as a slot; empty (with the slot's warning) when
    // the item cannot be cut.
    QString GenerateTenonCode() const;
    QString GenerateSlotCode() const;

    // The placed path of the item as it is now (empty when it cannot be cut).
    QVector<SbVec3f> PathPoints(bool warn) const;

    // A count read from outside brought into 0 .. kMaxNumber, with a warning when it was outside.
    static int BoundedNumber(qint64 number);

    float Length = 30;
    float Width = 10;
    float Depth = 25;
    float Conner = 5;
    float StartAngle = 90;
    float EntryRadius = 5;
    float Rotation = 0;
    int Number = 0;
    int Type = Tenon;
    int PathDirection = 0; // 0 clockwise, 1 counter-clockwise, seen from +Z (tenons only)

private:
    QString workCodeOf(const QVector<SbVec3f>& points) const;
    // Tells why the path cannot be made, and keeps it as the reason of the item's failure.
    void warn(const char* key) const;
    mutable QString m_pathProblem;
};

} // namespace VESK
