#pragma once
#include "SharedGeometry.h"
#include "SpindleSpeed.h"

#include <QList>
#include <QString>

class QWidget;

// G-code text helpers shared by several subsystems, beside the shared geometry and the spindle
// speed check. They read the machine description (axis maps), so they live above it.
namespace SharedMethods {

// For each axis id (letters of the chain's axis map): when both texts hold a word of that axis,
// every whole word equal to target's first such word is replaced in target by source's first
// such word (X1 -> X5 leaves X10 alone). Failures are logged; target then keeps that axis.
void ReplaceSpecifyAxis(const QString& source, QString& target, const QString& chain,
                        const QList<int>& axisIds);

// text, then one line per group: text's last line with the axes of that group and of all groups
// before it moved to source's values. With one group or none: text, a line feed, source.
QString AppendStagedAxisMoves(const QString& text, const QString& source, const QString& chain,
                              const QList<QList<int>>& groups);

} // namespace SharedMethods

// Rewrites the words of each axis of the chain written with the axis's nickname to its letter
// (U10.5 Y3 -> X10.5Y3 for the nickname U of X; the one blank after the number goes too). Empty
// lines are dropped; the lines are joined with line feeds.
void ReplaceAxisNickNames(QString& program, const QString& chain);
