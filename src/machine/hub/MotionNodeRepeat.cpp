// Repeat nodes: copies of a sub-chain that stand offset from it and follow its motion (several
// identical heads on one carriage).
#include "MotionNodeManager.h"

#include "AxisBase.h"
#include "ParaReader.h"
#include "SpindleNode.h"

#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QDebug>

namespace {

// Releases copies that were made but never attached.
void discard(const QVector<QVector<AxisBase*>>& copies)
{
    for (const QVector<AxisBase*>& list : copies)
        for (AxisBase* copy : list) {
            // A new node starts with a reference count of zero, and unref deletes a node only when
            // it brings the count down to zero, so the count is raised first.
            copy->ref();
            copy->unref();
        }
}

// Ties a copy to its source for good: the field connection keeps the copy's motion matrix equal to
// the source's. Call it only for a copy that goes into the scene, as repeatNodes would otherwise
// keep a pointer to a discarded node.
void follow(AxisBase* copy, AxisBase* source)
{
    source->repeatNodes.append(copy);
    copy->motionTransform->matrix.connectFrom(&source->motionTransform->matrix);
}

} // namespace

void MotionNodeManager::InitialRepeatNode()
{
    const ParaReader settings;
    if (!ParaReader::IsTrue(settings.Text(QStringLiteral("MotionNode/IsRepeatNodesEnable"))))
        return;
    const QStringList transform =
        Settings::SplitBlanks(settings.Text(QStringLiteral("MotionNode/AxisNodeRepeatTransformations")));
    const QStringList countTexts =
        Settings::SplitBlanks(settings.Text(QStringLiteral("MotionNode/AxisNodeRepeatCount")));
    const QStringList names =
        Settings::SplitBlanks(settings.Text(QStringLiteral("MotionNode/AxisNodeRepeatNames")));
    if (countTexts.size() != names.size()) {
        qWarning() << "countList.size() != nameList.size() ";
        return;
    }
    if (names.isEmpty())
        return;
    if (transform.size() < 3) {
        qWarning() << "MotionNode/AxisNodeRepeatTransformations needs three numbers:"
                   << transform.join(QLatin1Char(' '));
        return;
    }
    QList<int> counts;
    // Text that is no number reads as 0 and a negative count becomes 0, so that name gets no
    // copies.
    for (const QString& text : countTexts)
        counts.append(qMax(0, text.toInt(nullptr, 10)));
    const SbVec3f offset(transform[0].toFloat(), transform[1].toFloat(), transform[2].toFloat());
    makeRepeatCopies(names, counts, offset);
}

// Works in two passes: every copy is made and checked before the first is attached, so a failure
// leaves the scene as it was. The names must not be empty and there must be a count for each. With
// two names, counts 2 and 2 and an offset of 100 in x, the first name's copies are shifted by 100
// and 200, and each carries one copy of the second name. Counts 2 and 3 are refused, as the third
// copy would have no parent.
bool MotionNodeManager::makeRepeatCopies(const QStringList& names, const QList<int>& counts,
                                         const SbVec3f& offset)
{
    QVector<QVector<AxisBase*>> copies;
    for (int i = 0; i < names.size(); ++i) {
        AxisBase* source = FindAxis(names[i]);
        // A copy hangs under the copy of the name before it with the same number.
        const bool placeable = i == 0 || counts[i] <= copies[i - 1].size();
        if ((counts[i] > 0 && !source) || !placeable) {
            qWarning() << "Failed Clone Node." << names[i] << Q_FUNC_INFO;
            discard(copies);
            return false;
        }
        QVector<AxisBase*> list;
        for (int k = 0; k < counts[i]; ++k) {
            AxisBase* copy = source->Clone();
            if (!copy) {
                qWarning() << "Failed Clone Node." << names[i] << Q_FUNC_INFO;
                // The list under way is not in copies yet, so it is added here for discard to
                // release its nodes too.
                copies.append(list);
                discard(copies);
                return false;
            }
            list.append(copy);
        }
        copies.append(list);
    }

    if (AxisBase* first = FindAxis(names[0])) {
        for (int j = 1; j <= copies[0].size(); ++j) {
            AxisBase* copy = copies[0][j - 1];
            SbMatrix shift;
            shift.setTranslate(offset * float(j));
            copy->ApplyTransform(shift);
            follow(copy, first);
            if (first->parentNode)
                first->parentNode->addChild(copy);
            else
                d->root->addChild(copy);
        }
    }
    for (int i = 1; i < names.size(); ++i) {
        AxisBase* source = FindAxis(names[i]);
        for (int k = 0; k < copies[i].size(); ++k) {
            AxisBase* copy = copies[i][k];
            // No shift is applied here: the copy is a child of an already shifted copy and takes
            // the offset from it.
            copies[i - 1][k]->addChild(copy);
            follow(copy, source);
        }
    }
    // Each spindle is cloned once for each copy of the last name, so 2 spindles and 3 such copies
    // make 6 clones.
    for (SpindleNode* spindle : qAsConst(d->spindles)) {
        for (AxisBase* carrier : qAsConst(copies.last())) {
            SpindleNode* copy = spindle->Clone();
            carrier->addChild(copy);
            spindle->followers.append(copy);
        }
    }
    return true;
}
