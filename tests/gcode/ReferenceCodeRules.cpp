/*
 * Rewrites NC code with plain string and regular expression steps. Each rewriting rule takes the
 * whole program by reference, splits it at line feeds, changes the lines and joins them again;
 * empty or unusable arguments leave the code as it was. Three of the rules first or last run their
 * lines through the same collapsing of repeats, which spares axis lines because each stands for a
 * period. Word extraction is shared by the modal rule and the function that returns one line's
 * words, so both see the same words in the same order.
 */
#include "ReferenceCodeRules.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace ReferenceCodeRules {
namespace {

QString uniqueLetters(const QStringList& chainLetters)
{
    // Letters stand in order of first appearance, so chains "XY" and "XZ" give "XYZ". wordPatterns
    // takes its word order from this.
    QString letters;
    for (const QChar c : chainLetters.join(QString())) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z') && !letters.contains(c))
            letters.append(c);
    }
    return letters;
}

// Compiled once per pattern text: the fuzz target calls the reference thousands of times.
const QRegularExpression& expression(const QString& pattern)
{
    // The returned reference points into this hash, and inserting another pattern may move the
    // entries. Hold it only over calls that use patterns already compiled, or copy it as
    // wordPatterns does.
    static QHash<QString, QRegularExpression> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end())
        it = compiled.insert(pattern, QRegularExpression(pattern));
    return it.value();
}

// The letters A to Z of the chains' letters, repeats kept.
QString axisLetters(const QStringList& chainLetters)
{
    QString letters;
    for (const QChar c : chainLetters.join(QString())) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            letters.append(c);
    }
    return letters;
}

// Consecutive equal lines made one, except lines that hold an axis word: each is a period.
QStringList collapseRepeats(const QStringList& lines, const QStringList& chainLetters)
{
    const QString letters = axisLetters(chainLetters);
    const QRegularExpression& axisWord =
        expression(QStringLiteral("[%1](-?\\d+(\\.\\d+)?)").arg(letters));
    QStringList out;
    for (const QString& line : lines) {
        // With no letters the pattern has an unclosed character class and is invalid, so the
        // letters are tested before it is used.
        const bool moves = !letters.isEmpty() && line.contains(axisWord);
        // The comparison is with the last line kept: M5, M5 becomes one M5, while two equal lines
        // with X1 both stay.
        if (out.isEmpty() || out.last() != line || moves)
            out.append(line);
    }
    return out;
}

// A word and its place in the line, from start up to but not including end.
struct Match
{
    QString text;
    int start;
    int end;
};

// The G word comes first, then the axis letters, then F. SuppressModalWords compares words by
// index, so this order has to be the same for each line it looks at.
QList<QRegularExpression> wordPatterns(const QStringList& chainLetters)
{
    QList<QRegularExpression> patterns{expression(QStringLiteral("G\\d{1,3}"))};
    for (const QChar letter : uniqueLetters(chainLetters) + QLatin1Char('F'))
        patterns.append(expression(QString(letter) + QStringLiteral("(-?\\d+(\\.\\d+)?)")));
    return patterns;
}

// Takes at most one word per pattern, the first hit, in pattern order and not line order: with X
// and Y, "G1 Y2 X1" gives G1, X1, Y2. A missing word leaves no gap, so later words move down an
// index.
QList<Match> extract(const QList<QRegularExpression>& patterns, const QString& line)
{
    QList<Match> words;
    for (const QRegularExpression& pattern : patterns) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            words.append({match.captured(0), match.capturedStart(0), match.capturedEnd(0)});
    }
    return words;
}

QStringList texts(const QList<Match>& words)
{
    QStringList out;
    for (const Match& word : words)
        out.append(word.text);
    return out;
}

bool hasFeed(const QStringList& words)
{
    for (const QString& word : words) {
        if (word.startsWith(QLatin1Char('F')))
            return true;
    }
    return false;
}

// Nothing but the words and blanks after the first word.
bool isPureMotion(const QString& line, const QList<Match>& words)
{
    // Text before the first word is not judged, so "N10 G1 X1" passes; "G1 X1 M8" fails on the M8,
    // and so does a second G word, since only the first is extracted.
    if (words.isEmpty())
        return false;
    QVector<bool> covered(line.size(), false);
    int first = line.size();
    for (const Match& word : words) {
        first = std::min(first, word.start);
        for (int i = word.start; i < word.end; ++i)
            covered[i] = true;
    }
    for (int i = first; i < line.size(); ++i) {
        if (!covered[i] && !line[i].isSpace())
            return false;
    }
    return true;
}

} // namespace

// Writes the rapid line at the top, then a mode line wherever a feed calls for the other mode.
// With a threshold of 5000, the lines "X1 F5000", "X2 F100", "X3" become rapid, "X1 F5000",
// linear, "X2 F100", "X3". A line with no readable feed stays in the current mode.
void InsertRapidLinearLines(QString& code, const QString& rapid, const QString& linear,
                            double rapidThreshold, const QStringList& chainLetters)
{
    if (code.isEmpty() || rapid.isEmpty() || linear.isEmpty())
        return;
    static const QRegularExpression cut(QStringLiteral("[A-Z/s]"));
    QStringList out{rapid};
    QString mode = rapid;
    for (const QString& line : code.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The text between the first F and a second one, if there is one; the next capital letter
        // ends the number, so "F5000 X1" leaves "5000 " and needs the trim below.
        const QString feed = line.section(QLatin1Char('F'), 1, 1);
        const int end = feed.indexOf(cut);
        const QString text = end < 0 ? feed : feed.left(end);
        bool isNumber = false;
        const double value = text.trimmed().toDouble(&isNumber);
        if (!text.isEmpty() && isNumber) {
            if (std::abs(value - rapidThreshold) <= 0.1 && mode != rapid) {
                out.append(rapid);
                mode = rapid;
            }
            if (std::abs(value - rapidThreshold) > 0.1 && mode != linear) {
                out.append(linear);
                mode = linear;
            }
        }
        out.append(line);
    }
    // The mode lines written are no motion lines: they collapse with equal lines around them.
    code = collapseRepeats(out, chainLetters).join(QLatin1Char('\n'));
}

void PrependLinearMoves(QString& code, const QString& prepend)
{
    if (code.isEmpty() || prepend.isEmpty())
        return;
    QStringList lines = code.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines) {
        // Only the very start of the line counts: a blank or another word before G1 leaves the
        // line alone.
        if (line.startsWith(QLatin1String("G1")))
            line.prepend(prepend);
    }
    code = lines.join(QLatin1Char('\n'));
}

// Turns linear moves at the threshold feed into the rapid word and drops their feed. With word G0
// and threshold 5000, "G1 X1 F5000 G1 Y2 F100" is cut at 0 and 12; the first part becomes "G0 X1"
// with its blanks left standing, the second stays.
void ApplyRapidMovement(QString& code, const QString& word, double rapidThreshold)
{
    bool isInteger = false;
    // A word such as G1 or G01 is itself the linear move, so there is nothing to turn into a rapid
    // one.
    if (word.size() <= 1 || (word.mid(1).toInt(&isInteger) == 1 && isInteger))
        return;
    // Matches G1 and G01; the lookahead keeps G17 or G10 from being taken for a linear move.
    static const QRegularExpression linearWord(QStringLiteral("G0?1(?!\\d)"));
    static const QRegularExpression feedWord(QStringLiteral("F(\\d+(\\.\\d+)?)"));
    QStringList lines = code.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines) {
        // One part per linear move (a line merging several chains' lines has several), each
        // judged by its own first feed.
        QList<int> starts;
        for (auto it = linearWord.globalMatch(line); it.hasNext();) {
            const int at = it.next().capturedStart();
            // The first part begins at 0, not at its match, so that text before the first move is
            // not lost when the line is rebuilt.
            starts.append(starts.isEmpty() ? 0 : at);
        }
        if (starts.isEmpty())
            continue;
        starts.append(line.size());
        QString rebuilt;
        for (int p = 0; p + 1 < starts.size(); ++p) {
            QString part = line.mid(starts[p], starts[p + 1] - starts[p]);
            const QRegularExpressionMatch feed = feedWord.match(part);
            if (feed.hasMatch() && std::abs(feed.captured(1).toDouble() - rapidThreshold) < 0.1) {
                // The pattern has no groups, so Qt's replace writes every character of the
                // word as it stands: a backslash is no escape there.
                part.replace(linearWord, word);
                part.replace(feedWord, QString());
            }
            rebuilt += part;
        }
        line = rebuilt;
    }
    code = lines.join(QLatin1Char('\n'));
}

QStringList ExtractLineWords(const QStringList& chainLetters, const QString& line)
{
    return texts(extract(wordPatterns(chainLetters), line));
}

// Drops axis and feed words that repeat the reference, which is the full word list of the line
// before. G words stay unless G is itself a chain letter. A line that is no pure motion, or has
// another number of words, is not thinned out, and the line after it becomes the new reference,
// also left whole.
void SuppressModalWords(QString& code, const QStringList& chainLetters)
{
    if (code.isEmpty() || chainLetters.isEmpty())
        return;
    const QList<QRegularExpression> patterns = wordPatterns(chainLetters);
    const QString letters = uniqueLetters(chainLetters) + QLatin1Char('F');
    const auto isLetter = [&](const QString& word) {
        return !word.isEmpty() && letters.contains(word[0]);
    };
    QStringList lines = collapseRepeats(code.split(QLatin1Char('\n')), chainLetters);
    const int n = lines.size();

    QStringList reference;
    int start = 1;
    for (int k = 0; k < n; ++k) {
        const QStringList words = texts(extract(patterns, lines[k]));
        if (!words.isEmpty()) {
            reference = words;
            start = k + 1;
            break;
        }
    }
    // A feed left alone beside a G word is held back and written on a later motion line. "G1
    // F100", "G1 F200", "G1 X5" becomes "G1 F100", "G1", "G1 X5 F200". A line that brings its own
    // feed cancels the held one.
    bool pending = false;
    QString saved;
    bool fresh = false;
    for (int k = start; k < n; ++k) {
        // The line after an interruption is taken as the reference unchanged, and the loop moves
        // on to the one behind it.
        if (fresh) {
            reference = texts(extract(patterns, lines[k]));
            if (pending && hasFeed(reference))
                pending = false;
            fresh = false;
            if (++k >= n)
                break;
        }
        const QList<Match> matches = extract(patterns, lines[k]);
        const QStringList words = texts(matches);
        const QString trimmed = lines[k].trimmed();
        if (trimmed.startsWith(QLatin1Char('M')) || trimmed.startsWith(QLatin1Char(';')) ||
            trimmed.startsWith(QLatin1Char('('))) {
            lines[k] = trimmed;
            if (pending && hasFeed(words))
                pending = false;
            fresh = true;
            continue;
        }
        // Equal counts are also what makes indexing reference with the indices of words valid
        // below.
        if (words.size() != reference.size() || !isPureMotion(lines[k], matches)) {
            if (pending && hasFeed(words))
                pending = false;
            fresh = true;
            continue;
        }
        const auto isAxisWord = [&](const QString& word) {
            return isLetter(word) && !word.startsWith(QLatin1Char('F'));
        };
        // Without this word a line that repeats its position would lose all its axis words and no
        // longer count as a period: "G1 X1 Y2 F100" given twice leaves "G1 X1" for the second.
        int standing = -1; // the first axis word, when every axis word repeats the reference's
        for (int i = 0; i < words.size(); ++i) {
            if (!isAxisWord(words[i]))
                continue;
            if (reference[i] != words[i] || !isLetter(reference[i])) {
                standing = -1;
                break;
            }
            if (standing < 0)
                standing = i;
        }
        QStringList kept;
        for (int i = 0; i < words.size(); ++i) {
            if (!(isLetter(reference[i]) && isLetter(words[i]) && reference[i] == words[i]) ||
                i == standing)
                kept.append(words[i]);
        }
        if (pending) {
            pending = false;
            if (!hasFeed(words))
                kept.append(saved);
        }
        QString previousFeed;
        for (const QString& word : reference) {
            if (word.startsWith(QLatin1Char('F'))) {
                previousFeed = word;
                break;
            }
        }
        bool hold = false;
        if (kept.size() == 2 && kept[0].startsWith(QLatin1Char('G')) &&
            kept[1].startsWith(QLatin1Char('F'))) {
            saved = kept.takeLast();
            pending = hold = true;
        }
        // Text before the first word, such as a line number, is kept as it stands; the kept words
        // follow in pattern order with single blanks.
        int first = lines[k].size();
        for (const Match& match : matches)
            first = std::min(first, match.start);
        QString prefix = lines[k].left(first);
        // Happens when the words were only a repeated feed: "N1 F100", "N2 F100" leaves "N2" for
        // the second line.
        if (kept.isEmpty()) {
            while (!prefix.isEmpty() && prefix.back().isSpace())
                prefix.chop(1);
            lines[k] = prefix;
        } else {
            lines[k] = prefix + kept.join(QLatin1Char(' '));
        }
        // The full words, not the kept ones, because a dropped word is still in force for the next
        // line.
        reference = words;
        // A held feed has not been written yet, so the reference goes back to the earlier feed.
        // Otherwise a next line with the same new feed would drop it as a repeat, and it would
        // never appear.
        if (hold) {
            for (QString& word : reference) {
                if (word.startsWith(QLatin1Char('F'))) {
                    word = previousFeed;
                    break;
                }
            }
        }
    }
    // Removes lines emptied above as well as empty lines that came with the input.
    lines.removeAll(QString());
    code = lines.join(QLatin1Char('\n'));
}

// Within a run of consecutive axis lines the first keeps its feed and the others get a time word
// instead. With interpolationTime 2, "G1 X1 F100", "G1 X2 F100", "M5", "G1 X3 F100" changes only
// the second line, to "G1 X2 t0.002"; M5 ends the run, so X3 starts a new one.
void ApplyAccelerationScheme(QString& code, const QStringList& chainLetters,
                             unsigned interpolationTime)
{
    if (code.isEmpty() || chainLetters.isEmpty())
        return;
    const QString time = QLatin1Char('t') + QString::number(interpolationTime / 1000.0, 'f', 3);
    const QString letters = axisLetters(chainLetters);
    // collapseRepeats asks for this same pattern, so the call below inserts nothing and the
    // reference stays valid.
    const QRegularExpression& axisWord =
        expression(QStringLiteral("[%1](-?\\d+(\\.\\d+)?)").arg(letters));
    static const QRegularExpression feedWord(QStringLiteral("F(-?\\d+(\\.\\d+)?)"));
    QStringList lines =
        collapseRepeats(code.split(QLatin1Char('\n'), Qt::SkipEmptyParts), chainLetters);
    bool run = false;
    for (QString& line : lines) {
        if (letters.isEmpty() || !line.contains(axisWord)) {
            run = false;
            continue;
        }
        if (!run) {
            run = true;
            continue;
        }
        // The time takes the feed's place in the line; without a feed it is added at the end with
        // no blank, as in "G1 X2t0.002".
        const QRegularExpressionMatch feed = feedWord.match(line);
        if (feed.hasMatch())
            line.replace(feed.captured(0), time);
        else
            line.append(time);
    }
    code = lines.join(QLatin1Char('\n'));
}

} // namespace ReferenceCodeRules
