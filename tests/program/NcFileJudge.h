#pragma once
// An NC file judged as the machinist who loads it would, from the file and the machine description
// alone (none of the program's own readers): every sampled line within the axes' limits and
// speeds, the spindle started before and stopped after every cut with no doubled or missing M
// word, no negative speed, every way to and from a tool change up first and down last (by each
// axis that lifts a tool away from the work: the head's Z, a drilling unit's own depth axis), and
// the time the file takes, line by line.
#include "readConfig.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

class NcFileJudge
{
public:
    struct Verdict
    {
        QStringList findings; // one line per fault, with its line number
        double seconds = 0;   // the file's time, line by line
        int toolChanges = 0;
        double slowestLine = 0; // the largest share of an axis's speed limit on one line
    };

    // vertical: the letters that lift a tool away from the work, larger values up (Z, and W where
    // a drilling unit has its own); empty to skip the checks of the ways to and from tool changes
    // (chains side by side). None of them counts as a sideways move.
    explicit NcFileJudge(const ConfigReader& config, const QString& vertical = QStringLiteral("Z"))
        : m_vertical(vertical)
    {
        for (const numericalAxisStruct* axis : config.GetNumericalAxes()) {
            if (axis->name.size() != 1)
                continue;
            Axis limits;
            limits.lower = axis->lower.toDouble();
            limits.upper = axis->upper.toDouble();
            limits.perSecond = axis->maxVelocity.toDouble() / 60.0;
            m_axes.insert(axis->name.at(0), limits);
        }
        if (const interpolationParametersStruct* interpolation =
                config.GetInterpolationParameters())
            m_period = interpolation->interpolationTime / 1000.0;
        const QRegularExpression mWord(QStringLiteral("M\\d+"));
        for (const spindleStruct* spindle : config.GetSpindles()) {
            const QString start = mWord.match(spindle->startString).captured(0);
            m_starts.insert(start, spindle->name);
            if (start == QLatin1String("M3"))
                m_starts.insert(QStringLiteral("M4"), spindle->name);
            m_stops.insert(spindle->stopString.trimmed(), spindle->name);
            const QString change = mWord.match(spindle->toolChangeString).captured(0);
            if (!change.isEmpty())
                m_toolChanges.insert(change, spindle->name);
        }
        // A dwell line: the dwell command with another number at its end.
        const QString dwell =
            config.GetUserCommand() ? config.GetUserCommand()->delay.trimmed() : QString();
        const QRegularExpressionMatch time =
            QRegularExpression(QStringLiteral("(\\d+(\\.\\d+)?)\\)?$")).match(dwell);
        if (time.hasMatch())
            m_dwellPrefix = dwell.left(time.capturedStart());
    }

    Verdict Judge(const QString& file) const
    {
        Verdict verdict;
        const QStringList lines = file.split(QLatin1Char('\n'));
        QMap<QChar, double> position;
        QMap<QString, QString> running; // spindle -> its start line
        bool feedMode = false;
        std::vector<Row> way;  // the motion since the last M word
        bool arriving = false; // on the way in from a tool change
        // The heights at that tool change (none at the start of a file: the first line's).
        QMap<QChar, double> arrivingFrom;
        for (int index = 0; index < lines.size(); ++index) {
            const QString line = lines[index].trimmed();
            const int number = index + 1;
            if (line.contains(QLatin1String("S-")))
                verdict.findings
                    << QStringLiteral("line %1: negative speed: %2").arg(number).arg(line);
            const QMultiMap<QChar, QString> lineWords = words(line);
            const QStringList mWords = lineWords.values(QLatin1Char('M'));
            if (!mWords.isEmpty()) {
                for (const QString& m : mWords)
                    spindleCommand(m, line, number, running, verdict);
                const bool change =
                    std::any_of(mWords.begin(), mWords.end(),
                                [this](const QString& m) { return m_toolChanges.contains(m); });
                const bool end =
                    mWords.contains(QLatin1String("M30")) || mWords.contains(QLatin1String("M2"));
                if (change || end) {
                    if (!m_vertical.isEmpty())
                        judgeWayOut(way, number, verdict);
                    if (change) {
                        ++verdict.toolChanges;
                        // At the start of a file the heights are the first line's.
                        arriving = true;
                        arrivingFrom.clear();
                        for (const QChar z : m_vertical)
                            if (position.contains(z))
                                arrivingFrom.insert(z, position.value(z));
                    }
                    if (end && !running.isEmpty())
                        verdict.findings
                            << QStringLiteral("line %1: the program ends with a spindle turning")
                                   .arg(number);
                }
                way.clear();
                continue;
            }
            // A dwell waits its time; side by side the other chain's move on its line runs too.
            if (const std::optional<double> dwell = dwellSeconds(line))
                verdict.seconds += *dwell;
            const QStringList gWords = lineWords.values(QLatin1Char('G'));
            if (gWords.contains(QLatin1String("G1")) || gWords.contains(QLatin1String("G01")))
                feedMode = true;
            else if (gWords.contains(QLatin1String("G0")) || gWords.contains(QLatin1String("G00")))
                feedMode = false;
            QMap<QChar, double> moved = position;
            bool motion = false;
            for (auto axis = m_axes.begin(); axis != m_axes.end(); ++axis) {
                const QStringList found = lineWords.values(axis.key());
                if (found.isEmpty())
                    continue;
                motion = true;
                const double value = found.last().mid(1).toDouble(); // the line's first word
                moved.insert(axis.key(), value);
                if (value < axis->lower - 1e-6 || value > axis->upper + 1e-6)
                    verdict.findings << QStringLiteral("line %1: %2 %3 outside %4..%5")
                                            .arg(number)
                                            .arg(axis.key())
                                            .arg(value)
                                            .arg(axis->lower)
                                            .arg(axis->upper);
            }
            if (!motion)
                continue;
            double lineSeconds = m_period;
            for (auto axis = m_axes.begin(); axis != m_axes.end(); ++axis) {
                if (!position.contains(axis.key()) || axis->perSecond <= 0)
                    continue;
                const double step = std::fabs(moved.value(axis.key()) - position.value(axis.key()));
                lineSeconds = std::max(lineSeconds, step / axis->perSecond);
                const double share = step / (axis->perSecond * m_period);
                verdict.slowestLine = std::max(verdict.slowestLine, share);
                if (step > axis->perSecond * m_period * 1.01 + 0.002)
                    verdict.findings
                        << QStringLiteral("line %1: %2 moves %3 in one period, %4 times its limit")
                               .arg(number)
                               .arg(axis.key())
                               .arg(step)
                               .arg(share, 0, 'f', 1);
            }
            verdict.seconds += lineSeconds;
            if (feedMode && running.isEmpty())
                verdict.findings
                    << QStringLiteral("line %1: cuts with no spindle turning").arg(number);
            way.push_back({number, position, moved, feedMode});
            if (arriving && !m_vertical.isEmpty() && feedMode) {
                for (const QChar z : m_vertical)
                    judgeWayIn(way, z, arrivingFrom.value(z, std::nan("")), verdict);
                arriving = false;
            }
            position = moved;
        }
        return verdict;
    }

private:
    struct Axis
    {
        double lower = 0;
        double upper = 0;
        double perSecond = 0;
    };
    struct Row
    {
        int number;
        QMap<QChar, double> from;
        QMap<QChar, double> to;
        bool feed;
    };

    static constexpr double kCorner = 2.0; // mm: a corner rounded by the resampling's blend
    static constexpr double kStill = 0.01; // mm a line: the end of a move, within its rounding

    // The words of a line by letter (a letter that ends a longer name is no word).
    static QMultiMap<QChar, QString> words(const QString& line)
    {
        static const QRegularExpression word(
            QStringLiteral("(?<![A-Za-z])([A-Z])-?\\d+(\\.\\d+)?"));
        QMultiMap<QChar, QString> found;
        for (auto it = word.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            found.insert(match.captured(1).at(0), match.captured(0));
        }
        return found;
    }

    std::optional<double> dwellSeconds(const QString& line) const
    {
        static const QRegularExpression number(QStringLiteral("^\\d+(\\.\\d+)?"));
        if (m_dwellPrefix.isEmpty() || !line.startsWith(m_dwellPrefix))
            return std::nullopt;
        const QRegularExpressionMatch time = number.match(line.mid(m_dwellPrefix.size()));
        if (!time.hasMatch())
            return std::nullopt;
        return time.captured(0).toDouble();
    }

    // A start while the spindle turns as the line asks, or a stop while it stands, is a doubled
    // M word.
    void spindleCommand(const QString& m, const QString& line, int number,
                        QMap<QString, QString>& running, Verdict& verdict) const
    {
        if (m_starts.contains(m)) {
            const QString spindle = m_starts.value(m);
            if (running.value(spindle) == line)
                verdict.findings
                    << QStringLiteral("line %1: %2 started again").arg(number).arg(spindle);
            running.insert(spindle, line);
        } else if (m_stops.contains(m)) {
            const QString spindle = m_stops.value(m);
            if (running.remove(spindle) == 0)
                verdict.findings << QStringLiteral("line %1: %2 stopped but not turning")
                                        .arg(number)
                                        .arg(spindle);
        } else if (m_toolChanges.contains(m)) {
            for (const QString& spindle : m_toolChanges.values(m))
                if (running.contains(spindle))
                    verdict.findings << QStringLiteral("line %1: tool changed while %2 turns")
                                            .arg(number)
                                            .arg(spindle);
        }
    }

    double horizontal(const QMap<QChar, double>& a, const QMap<QChar, double>& b) const
    {
        double sum = 0;
        for (auto axis = m_axes.begin(); axis != m_axes.end(); ++axis)
            if (!m_vertical.contains(axis.key()) && a.contains(axis.key()))
                sum += std::fabs(b.value(axis.key()) - a.value(axis.key()));
        return sum;
    }

    void judgeWayOut(const std::vector<Row>& way, int number, Verdict& verdict) const
    {
        for (const QChar z : m_vertical)
            judgeWayOut(way, z, number, verdict);
    }

    // Up first: until the tool stands at the height it leaves at, nothing else moves.
    void judgeWayOut(const std::vector<Row>& way, QChar z, int number, Verdict& verdict) const
    {
        if (way.empty())
            return;
        double top = way.front().from.value(z);
        for (const Row& row : way)
            top = std::max(top, row.to.value(z));
        for (const Row& row : way) {
            if (row.to.value(z) >= top - kCorner)
                break;
            if (horizontal(way.front().from, row.to) > kCorner) {
                verdict.findings << QStringLiteral(
                                        "line %1: leaving for line %2 sideways at %3 %4, "
                                        "below the height %5")
                                        .arg(row.number)
                                        .arg(number)
                                        .arg(z)
                                        .arg(row.to.value(z))
                                        .arg(top);
                return;
            }
        }
    }

    // Down last: once the tool leaves the tool-change height it only goes down, until it stops.
    void judgeWayIn(const std::vector<Row>& way, QChar z, double top, Verdict& verdict) const
    {
        if (std::isnan(top) && !way.empty())
            top = way.front().to.value(z);
        const Row* start = nullptr;
        double lowest = top;
        for (const Row& row : way) {
            const double height = row.to.value(z);
            if (!start) {
                if (height < top - kCorner)
                    start = &row;
                continue;
            }
            if (height > lowest - kStill)
                return; // the descent has ended
            lowest = height;
            if (horizontal(start->from, row.to) > kCorner) {
                verdict.findings << QStringLiteral("line %1: arriving sideways at %2 %3 from the "
                                                   "tool change at %4")
                                        .arg(row.number)
                                        .arg(z)
                                        .arg(height)
                                        .arg(top);
                return;
            }
        }
    }

    QString m_vertical;
    QMap<QChar, Axis> m_axes;
    double m_period = 0;
    QMap<QString, QString> m_starts;           // start M word -> spindle
    QMap<QString, QString> m_stops;            // stop command -> spindle
    QMultiMap<QString, QString> m_toolChanges; // tool-change M word -> its spindles
    QString m_dwellPrefix;                     // the dwell command up to its time ("G4 P")
};
