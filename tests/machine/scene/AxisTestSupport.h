#pragma once
#include "Axes.h"
#include "MachineRecords.h"

// The record of a numerical axis with the fields the scene reads; homed at 0, limits +-1000.
inline numericalAxisStruct AxisRecord(const QString& name, const QString& type,
                                      const QString& direction, const QString& initialization,
                                      const QString& model)
{
    numericalAxisStruct record;
    record.name = name;
    record.type = type;
    record.direction = direction;
    record.initialization = initialization;
    record.color = QStringLiteral("0.2 0.4 0.6");
    record.homePosition = QStringLiteral("0");
    record.lower = QStringLiteral("-1000");
    record.upper = QStringLiteral("1000");
    record.modelPath = model;
    return record;
}

// A new (unreferenced) numerical axis built from a record.
inline numericalAxis* MakeAxis(const numericalAxisStruct& record)
{
    auto* axis = new numericalAxis;
    axis->set(record);
    return axis;
}

// The record of a machine part (non-numerical axis).
inline nonNumericalAxisStruct PartRecord(const QString& name, const QString& type,
                                         const QString& initialization, const QString& direction,
                                         const QString& color, const QString& model)
{
    nonNumericalAxisStruct record;
    record.name = name;
    record.type = type;
    record.initialization = initialization;
    record.direction = direction;
    record.color = color;
    record.modelPath = model;
    return record;
}
