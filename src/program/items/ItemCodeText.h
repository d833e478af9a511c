#pragma once
#include "PostProcessorConfigulation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class AuxiliaryAxis;

// Small text helpers of the job tree's code pieces.
namespace ItemCodeText {

// The lines of a text split at line feeds, empty lines dropped.
QStringList NonEmptyLines(const QString& text);
// The first (last) non-empty line of a text; empty for a text without one.
QString FirstLine(const QString& text);
QString LastLine(const QString& text);

// The number of line feeds in a text.
qsizetype CountLineFeeds(const QString& text);

// A motion piece resampled time-optimally for the chain (feed scale 1.0).
QString Resampled(const QString& text, const QString& chain,
                  const std::shared_ptr<AuxiliaryAxis>& auxiliaryAxis, bool smoothing = false);

// The entry or exit axis stages of the configuration as the staged-move helpers take them.
QList<QList<int>> StagesOf(const VESK::AxisStages& stages);

// A file name made from outside texts (the machine description, the post-processor) stays in the
// folder it is meant for: no path separator and no "..".
bool IsPlainFileName(const QString& name);

} // namespace ItemCodeText
