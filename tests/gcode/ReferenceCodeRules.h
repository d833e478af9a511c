#pragma once
#include <QString>
#include <QStringList>

// A second, deliberately plain implementation of the post-processor's code rules: lists of lines
// and Qt regular expressions, written step by step from the rules' description (with the same
// mends as the real rules). The tests and the fuzz target compare the fast rules against it.
namespace ReferenceCodeRules {

void InsertRapidLinearLines(QString& code, const QString& rapid, const QString& linear,
                            double rapidThreshold, const QStringList& chainLetters);
void PrependLinearMoves(QString& code, const QString& prepend);
void ApplyRapidMovement(QString& code, const QString& word, double rapidThreshold);
void SuppressModalWords(QString& code, const QStringList& chainLetters);
void ApplyAccelerationScheme(QString& code, const QStringList& chainLetters,
                             unsigned interpolationTime);

// The words of a line as the regular expressions of the modal-word suppression find them.
QStringList ExtractLineWords(const QStringList& chainLetters, const QString& line);

} // namespace ReferenceCodeRules
