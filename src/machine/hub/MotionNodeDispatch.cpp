// The NC line entry of the machine scene hub and its collision check.
//
// A line costs, in the common case: one trim and comparison, one scan for its words, one command
// map look-up and one matrix per word, one refresh of the bodies of each moved chain, and a walk
// over the pre-built pair list in which pairs whose world boxes are apart cost a box test only.
#include "MotionNodeManager.h"

#include "AxisBase.h"
#include "CollisionObjectBuilder.h"
#include "CommandProcessor.h"
#include "NcWords.h"
#include "SpindleNode.h"
#include "UserFixtureBlock.h"
#include "UserModelNode.h"
#include "WorkCoordinateSystem.h"
#include "myTimer.h"

#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoSwitch.h>


#include <QDebug>
#include <QFileInfo>

#include <algorithm>

void MotionNodeManager::reciveAdjustmentString(QString codeStr)
{
    const QString code = codeStr.trimmed();
    if (code == d->lastCommand)
        return;
    d->lastCommand = code;
    if (code.contains(QLatin1Char('M'))) {
        // Spindle commands and tool changes: the whole line, no motion, no check.
        commandProcessor->reciveAdjustmentString(code);
    } else {
        applyWords(code);
        if (d->collisionEnabled)
            CheckCollision();
    }
    emit showCommandString(code);
}

void MotionNodeManager::applyWords(const QString& code)
{
    d->collectingMoves = true;
    d->movedAxes.clear();
    int start = 0;
    int length = 0;
    for (int from = 0; NcWords::Next(code, from, start, length); from = start + length) {
        d->word.resize(0);
        d->word.append(code.constData() + start, length);
        commandProcessor->reciveAdjustmentString(d->word);
    }
    d->collectingMoves = false;
    refreshMovedAxes();
}

bool MotionNodeManager::DeferAxisRefresh(AxisBase* axis)
{
    if (!d->collectingMoves)
        return false;
    if (std::find(d->movedAxes.begin(), d->movedAxes.end(), axis) == d->movedAxes.end())
        d->movedAxes.push_back(axis);
    return true;
}

// The bodies below a moved axis follow it when the axis refreshes; an axis below another moved
// one is refreshed with it, so every body is placed once per line. A move changes where the
// bodies are, never which bodies a chain has, so the collision entries keep their objects.
void MotionNodeManager::refreshMovedAxes()
{
    for (AxisBase* axis : d->movedAxes) {
        bool carriedByMovedAxis = false;
        for (AxisBase* up = axis->parentNode; up && !carriedByMovedAxis; up = up->parentNode)
            carriedByMovedAxis =
                std::find(d->movedAxes.begin(), d->movedAxes.end(), up) != d->movedAxes.end();
        if (!carriedByMovedAxis)
            axis->UpdateCollisionTransforms();
    }
    d->movedAxes.clear();
}

bool MotionNodeManager::replaceEntry(const QString& key,
                                     const QVector<fcl::CollisionObjectf*>& objects)
{
    QVector<fcl::CollisionObjectf*>& entry = d->collisionMap[key];
    if (entry == objects)
        return false;
    entry = objects;
    d->pairsStale = true;
    return true;
}

void MotionNodeManager::UpdateCollisionObject(const QStringList& path)
{
    if (path.isEmpty()) {
        const QStringList keys = d->collisionMap.keys();
        for (const QString& key : keys) {
            SoNode* node = FindNode(key, QString());
            if (auto* axis = dynamic_cast<AxisBase*>(node))
                replaceEntry(key, axis->GetCollisionObjects());
            else if (auto* system = dynamic_cast<WorkCoordinateSystem*>(node))
                replaceEntry(key, system->getWorkPieceCollisionObjects());
        }
        return;
    }
    const QString& first = path.first();
    if (!d->collisionMap.contains(first))
        return;
    if (AxisBase* axis = FindAxis(first))
        replaceEntry(first, axis->GetCollisionObjects());
    else if (WorkCoordinateSystem* system = FindWorkCoordinateSystem(first))
        replaceEntry(first, system->getWorkPieceCollisionObjects());
}

void MotionNodeManager::CheckCollision()
{
    ResetCollided();
    if (d->pairsStale) {
        d->pairs.Build(d->collisionMap, d->toolSideRoots);
        d->pairsStale = false;
    }
    d->pairs.FirstContact([this](fcl::CollisionObjectf* a, fcl::CollisionObjectf* b) {
        return CollideObjects(a, b);
    });
}

bool MotionNodeManager::CollideObjects(fcl::CollisionObjectf* a, fcl::CollisionObjectf* b)
{
    if (!a || !b)
        return false;
    d->result.clear();
    if (!CollisionObjectBuilder::Collide(a, b, d->request, d->result))
        return false;
    MarkCollided(CollisionObjectBuilder::NamePath(a));
    MarkCollided(CollisionObjectBuilder::NamePath(b));
    StopPlayerWhenAsked();
    return true;
}

void MotionNodeManager::MarkCollided(const QStringList& path)
{
    SoNode* node = FindNodeByPath(path);
    if (!node)
        return;
    if (auto* axis = dynamic_cast<AxisBase*>(node)) {
        axis->SetCollided(true);
    } else if (auto* block = dynamic_cast<UserFixtureBlock*>(node)) {
        block->setCollided(true);
    } else if (auto* spindle = dynamic_cast<SpindleNode*>(node)) {
        spindle->Material()->diffuseColor.setValue(SbVec3f(1, 0, 0));
        for (AxisBase* up = spindle->parentAxis; up; up = up->parentNode)
            up->SetCollided(true);
    } else if (auto* model = dynamic_cast<UserModelNode*>(node)) {
        if (model->modelSwitch && model->modelSwitch->whichChild.getValue() != SO_SWITCH_NONE)
            model->material->diffuseColor.setValue(model->collidedColor);
    } else {
        return;
    }
    d->collidedNodes.append(node);
}

void MotionNodeManager::ResetCollided()
{
    if (d->collidedNodes.isEmpty())
        return;
    for (SoNode* node : qAsConst(d->collidedNodes)) {
        if (auto* axis = dynamic_cast<AxisBase*>(node)) {
            axis->SetCollided(false);
        } else if (auto* spindle = dynamic_cast<SpindleNode*>(node)) {
            spindle->Material()->diffuseColor.setValue(spindle->Color());
            for (AxisBase* up = spindle->parentAxis; up; up = up->parentNode)
                up->SetCollided(false);
        } else if (auto* model = dynamic_cast<UserModelNode*>(node)) {
            if (model->modelSwitch && model->modelSwitch->whichChild.getValue() != SO_SWITCH_NONE)
                model->material->diffuseColor.setValue(model->color);
        } else if (auto* block = dynamic_cast<UserFixtureBlock*>(node)) {
            block->setCollided(false);
        } else {
            qDebug().noquote() << QStringLiteral("文件:%1 行号:%2 未知的碰撞节点类型....")
                                      .arg(QFileInfo(QStringLiteral(__FILE__)).fileName())
                                      .arg(__LINE__);
        }
    }
    d->collidedNodes.clear();
}

void MotionNodeManager::SetCollisionEnabled(bool enabled)
{
    d->collisionEnabled = enabled;
    ResetCollided();
}

void MotionNodeManager::StopPlayerWhenAsked()
{
    if (VESK::myTimer* player = VESK::myTimer::existingInstance())
        player->StopWhenAsked();
}
