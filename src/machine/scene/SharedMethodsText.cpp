#include "SharedMethods.h"

#include "MachineRecords.h"
#include "readConfig.h"

#include <QDebug>
#include <QRegularExpression>

#include <map>

namespace {

// An axis word: the letter or nickname, then a signed decimal number.
QRegularExpression axisWord(const QString& letter)
{
    return QRegularExpression(QRegularExpression::escape(letter) +
                              QStringLiteral("(-?\\d+(\\.\\d+)?)"));
}

// The word as a whole word: not the tail of a longer name before it (BOX1 holds no X1), nor the
// head of a longer number after it (X10 holds no X1). G-code may glue words: G0X1 holds X1.
QRegularExpression wholeWord(const QString& word)
{
    return QRegularExpression(QStringLiteral("(?<![A-Za-z_])") +
                              QRegularExpression::escape(word) + QStringLiteral("(?![0-9.])"));
}

} // namespace

namespace SharedMethods {

void ReplaceSpecifyAxis(const QString& source, QString& target, const QString& chain,
                        const QList<int>& axisIds)
{
    if (source.isEmpty() || target.isEmpty() || chain.isEmpty() || axisIds.isEmpty()) {
        qWarning() << "Failed: source, target, chain, or axisIdList is empty.";
        return;
    }
    const QMap<int, QChar> axes = ConfigReader::getInstance()->GetAxisMap(chain, false);
    for (int id : axisIds) {
        const auto letter = axes.find(id);
        if (letter == axes.end()) {
            qWarning() << "Replace failed. Axis ID:" << id;
            continue;
        }
        const QRegularExpression word = axisWord(QString(*letter));
        const QRegularExpressionMatch from = word.match(source);
        const QRegularExpressionMatch to = word.match(target);
        if (!from.hasMatch() || !to.hasMatch()) {
            qWarning() << "Replace failed. Axis ID:" << id;
            continue;
        }
        target.replace(wholeWord(to.captured(0)), from.captured(0));
    }
}

QString AppendStagedAxisMoves(const QString& text, const QString& source, const QString& chain,
                              const QList<QList<int>>& groups)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (groups.size() <= 1 || lines.isEmpty())
        return text + QLatin1Char('\n') + source;
    QString result = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    QList<int> ids;
    for (const QList<int>& group : groups) {
        ids += group;
        QString line = lines.last();
        ReplaceSpecifyAxis(source, line, chain, ids);
        result += line + QLatin1Char('\n');
    }
    return result;
}

} // namespace SharedMethods

void ReplaceAxisNickNames(QString& program, const QString& chain)
{
    const ConfigReader* config = ConfigReader::getInstance();
    // Keyed by axis name, so the axes are rewritten in ascending order of their names.
    std::map<QString, QRegularExpression> nickNames;
    const QMap<int, QChar> axes = config->GetAxisMap(chain, false);
    for (const QChar letter : axes) {
        const numericalAxisStruct* axis = config->GetNumericalAxis(letter);
        // An empty nickname would turn every number of the line into a word of this axis.
        if (!axis || axis->nickName.isEmpty())
            continue;
        nickNames.emplace(axis->name,
                          QRegularExpression(QRegularExpression::escape(axis->nickName) +
                                             QStringLiteral("(-?\\d+(\\.\\d+)?)\\s?")));
    }
    QStringList lines = program.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines) {
        for (const auto& [name, pattern] : nickNames) {
            QString rewritten;
            int from = 0;
            for (auto it = pattern.globalMatch(line); it.hasNext();) {
                const QRegularExpressionMatch match = it.next();
                rewritten += line.midRef(from, match.capturedStart() - from) + name +
                             match.captured(1);
                from = match.capturedEnd();
            }
            line = rewritten + line.midRef(from);
        }
    }
    program = lines.join(QLatin1Char('\n'));
}
