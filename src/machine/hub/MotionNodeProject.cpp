// The machine section of the project file and the machine reset.
#include "MotionNodeManager.h"

#include "Axes.h"
#include "AxisBase.h"
#include "WorkCoordinateSystem.h"

#include <QJsonArray>

QJsonObject MotionNodeManager::SaveToJson()
{
    QJsonObject section;
    for (AxisBase* axis : qAsConst(d->axes))
        section.insert(axis->GetNodeNamePath().join(QStringLiteral("->")), axis->WriteTo());
    for (WorkCoordinateSystem* system : qAsConst(d->workCoordinateSystems))
        section.insert(QString::fromUtf8(system->getName().getString()), system->toJson());
    return section;
}

void MotionNodeManager::LoadFromJson(const QJsonObject& section, bool older)
{
    ResetMachine(true, false);
    if (older) {
        // The older layout kept the user coordinate systems of G54 under "Y" and of G55 under
        // "V"; nothing else of it is read.
        const struct
        {
            const char* key;
            const char* system;
        } olderSystems[] = {{"Y", "G54"}, {"V", "G55"}};
        for (const auto& older : olderSystems) {
            const QJsonObject entry = section.value(QLatin1String(older.key)).toObject();
            if (entry.isEmpty())
                continue;
            if (WorkCoordinateSystem* system =
                    FindWorkCoordinateSystem(QLatin1String(older.system)))
                system->fromOldJson(entry.value(QStringLiteral("coordinate")).toArray());
        }
    } else {
        for (auto it = section.begin(); it != section.end(); ++it) {
            const QStringList path = it.key().split(QStringLiteral("->"), Qt::KeepEmptyParts);
            SoNode* node = FindNodeByPath(path);
            if (auto* axis = dynamic_cast<AxisBase*>(node))
                axis->ReadFrom(it.value().toObject());
            else if (auto* system = dynamic_cast<WorkCoordinateSystem*>(node))
                system->fromJson(it.value().toObject());
        }
    }
    UpdateCollisionObject(QStringList());
}

void MotionNodeManager::ResetMachine(bool full, bool reloadFixtures)
{
    // After a reset the machine stands elsewhere, so the next line is applied even when it
    // equals the one applied before the reset.
    d->lastCommand.clear();

    if (!full) {
        for (AxisBase* axis : qAsConst(d->axes)) {
            if (!dynamic_cast<numericalAxis*>(axis))
                continue;
            axis->ResetColour();
            axis->SetPosition(float(axis->id == 6 ? axis->lower : axis->homePosition));
        }
        return;
    }

    for (AxisBase* axis : qAsConst(d->axes)) {
        axis->ResetColour();
        if (dynamic_cast<numericalAxis*>(axis))
            axis->SetPosition(float(axis->id == 6 ? axis->lower : axis->homePosition));
        else
            axis->SetPosition(float(axis->lower));
        axis->RemoveAllFixtures();
    }
    for (WorkCoordinateSystem* system : qAsConst(d->workCoordinateSystems)) {
        system->RemoveAllUserCoordinateSystems();
        system->AddUserCoordinateSystem();
    }
    UpdateCollisionObject(QStringList());
    if (reloadFixtures)
        InitialFixtures();
}
