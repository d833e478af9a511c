#pragma once
#include "AxisBase.h"

struct numericalAxisStruct;
struct nonNumericalAxisStruct;

// An NC axis of the machine description: moved by NC words bearing its letter, starting at its
// home position. Owned like every tree node (Coin reference count).
class numericalAxis : public AxisBase
{
public:
    numericalAxis();

    // Fills the node from its record and builds it. A malformed initialization or direction, or
    // a missing model file, ends the program (fatal log message). Returns 0.
    int set(const numericalAxisStruct& record);
    void Setup();

    AxisBase* Clone() override;
    void SetValue(const QString& word) override;
    QString GetAxisInfo() override;

    double maxVelocity = 0;
    double acceleration = 0;
    double jerk = 0;

protected:
    ~numericalAxis() override = default;
};

// A machine part without NC letter (a door, a cover, a fixed frame): hangs under the node its
// record names and starts at its lower limit.
class NonNumericalAxis : public AxisBase
{
public:
    NonNumericalAxis();

    // Fills the node from its record and builds it; -1 (nothing built) when the initialization,
    // direction or colour text is not three numbers. Such a node must be discarded, never moved
    // or shown.
    int set(const nonNumericalAxisStruct& record);
    void initAxis();

    // A built node for the record, or null when its set-up failed (the half-built node is
    // released at once, never kept).
    static NonNumericalAxis* Create(const nonNumericalAxisStruct& record);

    AxisBase* Clone() override;
    void SetValue(const QString& word) override;

    QString parentName;

protected:
    ~NonNumericalAxis() override = default;
};

// A configuration vector "x y z": trimmed, split at blanks, empty parts skipped; true when that
// gives exactly three finite numbers (ReadVectorText of the machine records).
bool ParseVector3(const QString& text, SbVec3f& vector);
