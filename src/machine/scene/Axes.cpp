/*
 * Turns the text records of the machine description into scene nodes that can move. Each set reads
 * its record into the base fields and then builds from them, so the fields must be complete before
 * BuildScene runs. A numerical axis starts at its home position and cannot load without its model
 * file; a non-numerical part starts at its lower limit and can. Clones are built the same way from
 * copied fields.
 */
#include "Axes.h"

#include "MachineRecords.h"

#include <QDebug>

bool ParseVector3(const QString& text, SbVec3f& vector)
{
    return ReadVectorText(text, vector);
}

// ---- numerical axis ---------------------------------------------------------------------------

numericalAxis::numericalAxis()
{
    kind = 0;
}

int numericalAxis::set(const numericalAxisStruct& record)
{
    name = record.name;
    kind = 0;
    motionType = ParseMotionType(record.type);
    id = record.id;

    SbVec3f vector;
    if (!ParseVector3(record.initialization, vector))
        qFatal("%s", qUtf8Printable(QStringLiteral("Initialization size is not 3") +
                                    QStringLiteral("\tName:") + name +
                                    QStringLiteral("\tText:\"%1\"").arg(record.initialization)));
    // The initialization point is kept negated here, 10 0 0 as -10 0 0, while a non-numerical part
    // keeps it as written; BuildScene puts either into the initial transform.
    rotationCentre = -vector;
    if (!ParseVector3(record.direction, vector))
        qFatal("%s", qUtf8Printable(QStringLiteral("Direction size is not 3") +
                                    QStringLiteral("\tName:") + name +
                                    QStringLiteral("\tText:\"%1\"").arg(record.direction)));
    direction = vector;
    // A bad colour is only logged, and the axis keeps the colour it had.
    if (ParseVector3(record.color, vector))
        color = vector;
    else
        qDebug() << name << ":color.size() != 3";

    homePosition = record.homePosition.toDouble();
    lower = record.lower.toDouble();
    upper = record.upper.toDouble();
    maxVelocity = record.maxVelocity.toDouble();
    acceleration = record.acceleration.toDouble();
    jerk = record.jerk.toDouble();
    modelPath = record.modelPath;
    Setup();
    return 0;
}

void numericalAxis::Setup()
{
    BuildScene(float(homePosition), true);
}

AxisBase* numericalAxis::Clone()
{
    auto* copy = new numericalAxis;
    // CopyInto leaves out the id, the home position and the motion values below, so they follow
    // here, before Setup starts the copy at its home position.
    CopyInto(copy);
    copy->id = id;
    copy->homePosition = homePosition;
    copy->maxVelocity = maxVelocity;
    copy->acceleration = acceleration;
    copy->jerk = jerk;
    copy->Setup();
    return copy;
}

void numericalAxis::SetValue(const QString& word)
{
    SetValueFromWord(word);
}

QString numericalAxis::GetAxisInfo()
{
    static const QString rule = QString(38, QLatin1Char('-')) + QLatin1Char('\n');
    QString text = AxisBase::GetAxisInfo();
    text += QStringLiteral("MaxVelocity: ") + QString::number(maxVelocity, 'g', 6) + '\n';
    text += QStringLiteral("Acceleration: ") + QString::number(acceleration, 'g', 6) + '\n';
    text += QStringLiteral("Jerk: ") + QString::number(jerk, 'g', 6) + '\n';
    text += rule;
    for (AxisBase* copy : repeatNodes)
        text += QStringLiteral("RepeatNode:") + copy->GetAxisInfo();
    text += rule;
    return text;
}

// ---- non-numerical axis -----------------------------------------------------------------------

NonNumericalAxis::NonNumericalAxis()
{
    kind = 1;
}

int NonNumericalAxis::set(const nonNumericalAxisStruct& record)
{
    name = record.name;
    kind = 1;
    motionType = ParseMotionType(record.type);
    // Reading stops at the first bad vector and initAxis is not reached, so the node has no
    // transforms that SetPosition could write to.
    if (!ParseVector3(record.initialization, rotationCentre) ||
        !ParseVector3(record.direction, direction) || !ParseVector3(record.color, color))
        return -1;
    upper = record.upper.toDouble();
    lower = record.lower.toDouble();
    modelPath = record.modelPath;
    parentName = record.parent;
    initAxis();
    return 0;
}

NonNumericalAxis* NonNumericalAxis::Create(const nonNumericalAxisStruct& record)
{
    auto* node = new NonNumericalAxis;
    // The node holds one reference during set-up, so unref deletes it on failure; on success
    // unrefNoDelete returns it with a count of zero, and the group it is added to takes ownership.
    node->ref();
    if (node->set(record) != 0) {
        qWarning() << "The machine part" << record.name
                   << "is left out: its initialization, direction or colour is not three numbers";
        node->unref();
        return nullptr;
    }
    node->unrefNoDelete();
    return node;
}

void NonNumericalAxis::initAxis()
{
    BuildScene(float(lower), false);
}

AxisBase* NonNumericalAxis::Clone()
{
    auto* copy = new NonNumericalAxis;
    CopyInto(copy);
    copy->initAxis();
    return copy;
}

void NonNumericalAxis::SetValue(const QString& word)
{
    SetValueFromWord(word);
}
