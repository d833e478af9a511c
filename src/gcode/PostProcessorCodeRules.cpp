#include "PostProcessorCodeRules.h"

#include "LongWork.h"
#include "MemoryReuse.h"
#include "PostProcessorConfigulation.h"

#include <QVarLengthArray>

#include <functional>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace VESK {
namespace {

// Rapid feeds are recognised with this tolerance in the unit of the F words.
constexpr double RapidTolerance = 0.1;

inline bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

inline bool isUpperLetter(QChar c)
{
    return c.unicode() >= u'A' && c.unicode() <= u'Z';
}

// QChar::isSpace with the common printable ASCII characters decided inline.
inline bool isBlank(char16_t c)
{
    return !(c > u' ' && c < 0x80) && QChar::isSpace(c);
}

// Lines and words are short and differ early; a plain loop beats a call to memcmp.
inline bool sameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const char16_t* p = a.utf16();
    const char16_t* q = b.utf16();
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (p[i] != q[i])
            return false;
    }
    return true;
}

inline bool startsWithChar(QStringView text, char16_t c)
{
    return !text.isEmpty() && text.front().unicode() == c;
}

// Length of the match of "\d+(\.\d+)?" at position i (0 when it does not match there).
int unsignedNumberLength(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    qsizetype j = i;
    while (j < n && isDigit(s[j]))
        ++j;
    if (j == i)
        return 0;
    if (j + 1 < n && s[j].unicode() == u'.' && isDigit(s[j + 1])) {
        j += 2;
        while (j < n && isDigit(s[j]))
            ++j;
    }
    return int(j - i);
}

// Length of the match of "-?\d+(\.\d+)?" at position i (0 when it does not match there).
int signedNumberLength(QStringView s, qsizetype i)
{
    if (i < s.size() && s[i].unicode() == u'-') {
        const int digits = unsignedNumberLength(s, i + 1);
        return digits > 0 ? digits + 1 : 0;
    }
    return unsignedNumberLength(s, i);
}

// Length of "<letter>(-?\d+(\.\d+)?)" at position i, whose character is the letter.
int axisWordLength(QStringView s, qsizetype i)
{
    const int number = signedNumberLength(s, i + 1);
    return number > 0 ? number + 1 : 0;
}

// Length of "G\d{1,3}" at position i, whose character is "G".
int gWordLength(QStringView s, qsizetype i)
{
    qsizetype j = i + 1;
    while (j < s.size() && j <= i + 3 && isDigit(s[j]))
        ++j;
    return j > i + 1 ? int(j - i) : 0;
}

// Length of "G0?1" at position i when no digit follows it (0 otherwise). The word alone: G10,
// G17 or G100 are other G codes and must not be taken for a linear move.
int linearGWordLength(QStringView s, qsizetype i)
{
    if (s[i].unicode() != u'G')
        return 0;
    qsizetype j = i + 1;
    if (j + 1 < s.size() && s[j].unicode() == u'0' && s[j + 1].unicode() == u'1')
        j += 2;
    else if (j < s.size() && s[j].unicode() == u'1')
        j += 1;
    else
        return 0;
    if (j < s.size() && isDigit(s[j]))
        return 0;
    return int(j - i);
}

// The number a text reads as, with the rules of QString::toDouble. Plain decimal texts, nearly all
// the feeds of generated code, go through std::from_chars (correctly rounded like Qt, without an
// allocation); anything else is left to Qt.
double readNumber(QStringView text, bool* ok)
{
    const qsizetype n = text.size();
    if (n > 0 && n < 64) {
        char buffer[64];
        bool plain = true;
        for (qsizetype i = 0; i < n && plain; ++i) {
            const char16_t u = text[i].unicode();
            plain = (u >= u'0' && u <= u'9') || u == u'.' || u == u'-';
            buffer[i] = char(u);
        }
        double value = 0;
        if (plain) {
            const std::from_chars_result r = std::from_chars(buffer, buffer + n, value);
            if (r.ec == std::errc() && r.ptr == buffer + n) {
                *ok = true;
                return value;
            }
        }
    }
    return QString::fromRawData(text.data(), int(n)).toDouble(ok);
}

// readNumber for runs of lines that repeat the same feed text: the text is compared with the
// one read last (both stay valid: they are views into the rule's input) before it is parsed.
class NumberCache
{
public:
    double Read(QStringView text, bool* ok)
    {
        if (!m_valid || !sameText(text, m_text)) {
            m_value = readNumber(text, &m_ok);
            m_text = text;
            m_valid = true;
        }
        *ok = m_ok;
        return m_value;
    }

private:
    QStringView m_text;
    double m_value = 0;
    bool m_ok = false;
    bool m_valid = false;
};

// Walks a text line by line as QString::split at line feeds does (a text ending in a line feed
// has an empty last line), without copying.
class LineReader
{
public:
    explicit LineReader(const QString& text) : m_text(text) {}

    bool Next(QStringView& line)
    {
        if (m_done)
            return false;
        // As a piece of long work a rule reports how far it read, and ends early once the user
        // cancelled (its program is not used then).
        if (++m_lines % kCheckEvery == 0) {
            LongWork::Report(double(m_pos) / double(m_text.size()));
            if (LongWork::StopRequested())
                return false;
        }
        // Qt's character search is vectorised; the rules spend much of their time finding ends.
        const qsizetype feed = m_text.indexOf(QLatin1Char('\n'), m_pos);
        const qsizetype end = feed < 0 ? m_text.size() : feed;
        line = m_text.mid(m_pos, end - m_pos);
        if (feed < 0)
            m_done = true;
        else
            m_pos = feed + 1;
        return true;
    }

private:
    static constexpr std::size_t kCheckEvery = 65536;
    QStringView m_text;
    qsizetype m_pos = 0;
    std::size_t m_lines = 0;
    bool m_done = false;
};

// Builds a text of lines joined by line feeds (no final line feed), one line at a time, in a
// buffer it sizes itself: the rules write hundreds of megabytes, and QString::append's checks
// per word cost more than the copying. The buffer's earlier allocation is reused when it is big
// enough, so a chain of rules does not fault in fresh memory for every rule.
class LineWriter
{
public:
    // reserve: the expected size; a bigger allocation the buffer has already is used whole.
    LineWriter(QString& buffer, qsizetype reserve) : m_out(buffer)
    {
        Grow(std::max<qsizetype>(reserve, buffer.capacity()));
    }

    void Add(QStringView line)
    {
        BeginLine();
        Append(line);
    }

    // Adds a line unless it equals the line written last.
    void AddUnique(QStringView line)
    {
        if (m_lines > 0 && sameText(Last(), line))
            return;
        Add(line);
    }

    void BeginLine()
    {
        m_separatorAt = m_size;
        if (m_lines++ > 0)
            Append(QLatin1Char('\n'));
        m_lastStart = m_size;
    }

    void Append(QStringView part)
    {
        const qsizetype n = part.size();
        if (m_size + n > m_capacity)
            Grow(m_size + n);
        const char16_t* from = part.utf16();
        char16_t* to = m_data + m_size;
        if (n > 12) {
            std::memcpy(to, from, size_t(n) * sizeof(char16_t));
        } else {
            for (qsizetype i = 0; i < n; ++i)
                to[i] = from[i];
        }
        m_size += n;
    }

    void Append(QChar c)
    {
        if (m_size == m_capacity)
            Grow(m_size + 1);
        m_data[m_size++] = c.unicode();
    }

    // Takes back the line begun last when nothing was written on it.
    void DropLineIfEmpty()
    {
        if (m_size == m_lastStart) {
            m_size = m_separatorAt;
            --m_lines;
        }
    }

    QStringView Last() const { return QStringView(m_data + m_lastStart, m_size - m_lastStart); }

    // Cuts the buffer to what was written.
    void Finish() { m_out.resize(int(m_size)); }

private:
    void Grow(qsizetype needed)
    {
        // The largest text a QString holds; beyond it Qt itself reports an allocation failure.
        constexpr qsizetype MaxSize = std::numeric_limits<int>::max() / 2 - 64;
        if (needed > MaxSize)
            throw std::bad_alloc();
        const qsizetype capacity =
            m_capacity == 0 ? needed : std::max<qsizetype>(needed, m_capacity + m_capacity / 4);
        // A buffer shared with the text a rule reads is given up, not copied: it is written anew.
        if (!m_out.isDetached() && m_size == 0)
            m_out = QString();
        m_out.resize(int(std::min(capacity, MaxSize)));
        m_data = reinterpret_cast<char16_t*>(m_out.data());
        MemoryReuse::PreferHugePages(m_data + m_size, (m_out.size() - m_size) * 2);
        m_capacity = m_out.size();
    }

    QString& m_out;
    char16_t* m_data = nullptr;
    qsizetype m_capacity = 0;
    qsizetype m_size = 0;
    int m_lines = 0;
    qsizetype m_lastStart = 0;
    qsizetype m_separatorAt = 0;
};

// The text of a line after its first "F", up to the first upper-case letter, slash or "s".
QStringView feedText(QStringView line)
{
    qsizetype i = line.indexOf(QLatin1Char('F'));
    if (i < 0)
        return QStringView();
    const qsizetype begin = ++i;
    for (; i < line.size(); ++i) {
        const QChar c = line[i];
        if (isUpperLetter(c) || c.unicode() == u'/' || c.unicode() == u's')
            break;
    }
    return line.mid(begin, i - begin);
}

// Position of the first "F(\d+(\.\d+)?)" match of a line (length in *length), or -1.
qsizetype findUnsignedFeed(QStringView line, int* length)
{
    for (qsizetype i = line.indexOf(QLatin1Char('F')); i >= 0;
         i = line.indexOf(QLatin1Char('F'), i + 1)) {
        const int number = unsignedNumberLength(line, i + 1);
        if (number > 0) {
            *length = number + 1;
            return i;
        }
    }
    return -1;
}

// Copies text to out with every "G0?1" word replaced by word.
void replaceLinearGWords(QStringView text, const QString& word, QString& out)
{
    qsizetype copied = 0;
    for (qsizetype i = text.indexOf(QLatin1Char('G')); i >= 0;
         i = text.indexOf(QLatin1Char('G'), i)) {
        const int length = linearGWordLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        out.append(text.data() + copied, int(i - copied));
        out.append(word);
        i += length;
        copied = i;
    }
    out.append(text.data() + copied, int(text.size() - copied));
}

// Copies text to writer's current line with every "F(\d+(\.\d+)?)" match left out.
void appendWithoutFeeds(QStringView text, LineWriter& writer)
{
    qsizetype copied = 0;
    for (qsizetype i = text.indexOf(QLatin1Char('F')); i >= 0;
         i = text.indexOf(QLatin1Char('F'), i)) {
        const int length = unsignedNumberLength(text, i + 1);
        if (length == 0) {
            ++i;
            continue;
        }
        writer.Append(text.mid(copied, i - copied));
        i += length + 1;
        copied = i;
    }
    writer.Append(text.mid(copied));
}

// A set of axis letters (A to Z) for the time-word rule.
class LetterSet
{
public:
    explicit LetterSet(const QStringList& chainLetters)
    {
        for (const QString& letters : chainLetters) {
            for (const QChar c : letters) {
                if (isUpperLetter(c))
                    m_has[c.unicode() - u'A'] = true;
            }
        }
    }
    bool Contains(QChar c) const { return isUpperLetter(c) && m_has[c.unicode() - u'A']; }

private:
    std::array<bool, 26> m_has{};
};

// True when a line holds a match of "[letters](-?\d+(\.\d+)?)".
bool hasAxisWord(QStringView line, const LetterSet& letters)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (letters.Contains(line[i]) && axisWordLength(line, i) > 0)
            return true;
    }
    return false;
}

// The first "F(-?\d+(\.\d+)?)" match of a line, or an empty view.
QStringView findSignedFeed(QStringView line)
{
    for (qsizetype i = line.indexOf(QLatin1Char('F')); i >= 0;
         i = line.indexOf(QLatin1Char('F'), i + 1)) {
        const int length = axisWordLength(line, i);
        if (length > 0)
            return line.mid(i, length);
    }
    return QStringView();
}

// Writes line with every occurrence of word replaced by replacement (left to right, without
// overlaps, like QString::replace).
void appendReplaced(QStringView line, QStringView word, QStringView replacement, LineWriter& out)
{
    qsizetype copied = 0;
    for (qsizetype i = 0; i + word.size() <= line.size();) {
        if (line[i] != word.front() || !sameText(line.mid(i, word.size()), word)) {
            ++i;
            continue;
        }
        out.Append(line.mid(copied, i - copied));
        out.Append(replacement);
        i += word.size();
        copied = i;
    }
    out.Append(line.mid(copied));
}

// The modal-word suppression, one line at a time.
class ModalWordFilter
{
public:
    // anyWords: whether any line of the code yields a word. When none does, the reference is
    // empty from the first line on, and rewriting starts at the second line.
    ModalWordFilter(const WordPatterns& patterns, LineWriter& out, bool anyWords)
        : m_patterns(patterns), m_out(out), m_anyWords(anyWords)
    {
    }

    void Process(QStringView line)
    {
        if (!m_haveReference) {
            // Lines before the first one with a word are left as they are; that line is the
            // first reference.
            const LineWords words = Extract(line);
            if (!words.words.isEmpty() || !m_anyWords) {
                m_reference = words.words;
                m_haveReference = true;
            }
            Write(line);
            return;
        }
        if (m_freshReference) {
            m_freshReference = false;
            const LineWords words = Extract(line);
            m_reference = words.words;
            WriteWhole(line, words);
            return;
        }
        const char16_t first = FirstSolidChar(line);
        if (first == u'M' || first == u';' || first == u'(') {
            WriteWhole(line.trimmed(), Extract(line));
            m_freshReference = true;
            return;
        }
        const LineWords words = Extract(line);
        if (words.words.size() != m_reference.size() || !IsPureMotion(words)) {
            WriteWhole(line, words);
            m_freshReference = true;
            return;
        }
        Compare(line, words);
    }

private:
    using Words = QVarLengthArray<QStringView, WordPatterns::MaxPatterns + 1>;

    struct LineWords
    {
        Words words;         // in pattern order
        int firstStart = -1; // where the first word starts
        int stray = 0;       // non-blank characters after the first word that are in no word
    };

    LineWords Extract(QStringView line) const
    {
        WordPatterns::Span spans[WordPatterns::MaxPatterns];
        LineWords result;
        m_patterns.Scan(line, spans, &result.stray);
        for (int i = 0; i < m_patterns.Count(); ++i) {
            const WordPatterns::Span span = spans[i];
            if (span.start < 0)
                continue;
            result.words.append(line.mid(span.start, span.length));
            if (result.firstStart < 0 || span.start < result.firstStart)
                result.firstStart = span.start;
        }
        return result;
    }

    static char16_t FirstSolidChar(QStringView line)
    {
        for (const QChar c : line) {
            if (!c.isSpace())
                return c.unicode();
        }
        return 0;
    }

    static bool HasFeed(const Words& words)
    {
        for (const QStringView& word : words) {
            if (startsWithChar(word, u'F'))
                return true;
        }
        return false;
    }

    // Only lines made of the recognised words after an arbitrary prefix (a line number, the
    // prepend text) are rewritten; anything else on a line would be lost by the rewrite.
    static bool IsPureMotion(const LineWords& words)
    {
        return words.firstStart >= 0 && words.stray == 0;
    }

    // A line written as it stands gives the controller its own feed: a pending one is obsolete.
    void WriteWhole(QStringView line, const LineWords& words)
    {
        if (m_pendingFeed && HasFeed(words.words))
            m_pendingFeed = false;
        Write(line);
    }

    void Write(QStringView line)
    {
        if (!line.isEmpty())
            m_out.Add(line);
    }

    void Compare(QStringView line, const LineWords& words)
    {
        Words kept;
        for (int i = 0; i < words.words.size(); ++i) {
            const QStringView word = words.words[i];
            const QStringView reference = m_reference[i];
            const bool repeated =
                !word.isEmpty() && !reference.isEmpty() && m_patterns.IsLetter(word.front()) &&
                m_patterns.IsLetter(reference.front()) && sameText(word, reference);
            if (!repeated)
                kept.append(word);
        }
        // A feed held back from the line before goes out now, unless this line brings its own.
        if (m_pendingFeed) {
            m_pendingFeed = false;
            if (!HasFeed(words.words))
                kept.append(m_savedFeed);
        }
        const QStringView previousFeed = FirstFeed(m_reference);
        bool holdFeed = false;
        if (kept.size() == 2 && startsWithChar(kept[0], u'G') && startsWithChar(kept[1], u'F')) {
            // The line moves no axis and only changes the feed: the feed goes with the next line.
            m_savedFeed = kept[1];
            kept.removeLast();
            m_pendingFeed = holdFeed = true;
        }
        WriteRebuilt(line.left(words.firstStart), kept);
        m_reference = words.words;
        if (holdFeed)
            SetFirstFeed(m_reference, previousFeed);
    }

    void WriteRebuilt(QStringView prefix, const Words& kept)
    {
        m_out.BeginLine();
        if (kept.isEmpty()) {
            m_out.Append(TrimmedRight(prefix));
        } else {
            m_out.Append(prefix);
            for (int i = 0; i < kept.size(); ++i) {
                if (i > 0)
                    m_out.Append(QLatin1Char(' '));
                m_out.Append(kept[i]);
            }
        }
        m_out.DropLineIfEmpty();
    }

    static QStringView TrimmedRight(QStringView text)
    {
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        return text;
    }

    static QStringView FirstFeed(const Words& words)
    {
        for (const QStringView& word : words) {
            if (startsWithChar(word, u'F'))
                return word;
        }
        return QStringView();
    }

    // The reference keeps the feed the controller really has; an empty word stands for a feed
    // it never received, which no word equals.
    static void SetFirstFeed(Words& words, QStringView feed)
    {
        for (QStringView& word : words) {
            if (startsWithChar(word, u'F')) {
                word = feed;
                return;
            }
        }
    }

    const WordPatterns& m_patterns;
    LineWriter& m_out;
    Words m_reference;
    const bool m_anyWords;
    bool m_haveReference = false;
    bool m_freshReference = false;
    bool m_pendingFeed = false;
    QStringView m_savedFeed;
};

bool anyLineHasWord(const QString& code, const WordPatterns& patterns)
{
    WordPatterns::Span spans[WordPatterns::MaxPatterns];
    LineReader lines(code);
    QStringView line;
    while (lines.Next(line)) {
        if (patterns.Scan(line, spans) > 0)
            return true;
    }
    return false;
}

} // namespace

WordPatterns::WordPatterns(const QStringList& chainLetters)
{
    for (const QString& letters : chainLetters) {
        for (const QChar c : letters) {
            if (isUpperLetter(c) && !m_letters.contains(c))
                m_letters.append(c);
        }
    }
    m_letters.append(QLatin1Char('F'));
    m_patternsOfChar[u'G'] |= 1u;
    for (int i = 0; i < m_letters.size(); ++i)
        m_patternsOfChar[m_letters[i].unicode()] |= 1u << (i + 1);
}

int WordPatterns::Scan(QStringView line, Span* spans, int* stray) const
{
    const int count = Count();
    std::fill(spans, spans + count, Span());
    const quint32 all = count >= 32 ? ~0u : (1u << count) - 1u;
    quint32 found = 0;
    int strayCount = 0;
    const char16_t* text = line.utf16();
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && found != all) {
        const char16_t u = text[i];
        quint32 candidates = u < 128 ? m_patternsOfChar[u] & ~found : 0;
        int longest = 0;
        while (candidates != 0) {
            const int pattern = __builtin_ctz(candidates);
            candidates &= candidates - 1;
            const int length = pattern == 0 ? gWordLength(line, i) : axisWordLength(line, i);
            if (length > 0) {
                spans[pattern] = Span{int(i), length};
                found |= 1u << pattern;
                longest = std::max(longest, length);
            }
        }
        if (longest > 0) {
            // A word holds no letter after its first character: no other word starts inside it.
            i += longest;
            continue;
        }
        if (found != 0 && !isBlank(u))
            ++strayCount;
        ++i;
    }
    if (stray) {
        // Once every pattern has matched, nothing further is a word.
        for (; i < n; ++i)
            strayCount += isBlank(text[i]) ? 0 : 1;
        *stray = strayCount;
    }
    return __builtin_popcount(found);
}

QStringList ExtractLineWords(const WordPatterns& patterns, const QString& line)
{
    WordPatterns::Span spans[WordPatterns::MaxPatterns];
    patterns.Scan(line, spans);
    QStringList words;
    for (int i = 0; i < patterns.Count(); ++i) {
        if (spans[i].start >= 0)
            words.append(line.mid(spans[i].start, spans[i].length));
    }
    return words;
}

namespace PostProcessorCodeRules {

static bool insertRapidLinearLines(const QString& code, QString& buffer, const QString& rapid,
                                   const QString& linear, double rapidThreshold)
{
    if (code.isEmpty() || rapid.isEmpty() || linear.isEmpty())
        return false;
    const bool sameModes = rapid == linear;
    bool rapidMode = true;
    NumberCache numbers;
    LineWriter out(buffer, code.size() + rapid.size() + 1);
    out.Add(rapid);
    LineReader lines(code);
    QStringView line;
    while (lines.Next(line)) {
        if (line.isEmpty())
            continue;
        const QStringView feed = feedText(line).trimmed();
        bool isNumber = false;
        const double value = feed.isEmpty() ? 0.0 : numbers.Read(feed, &isNumber);
        if (isNumber) {
            const double distance = std::abs(value - rapidThreshold);
            if (distance <= RapidTolerance && !rapidMode) {
                rapidMode = true;
                if (!sameModes)
                    out.AddUnique(rapid);
            } else if (distance > RapidTolerance && rapidMode) {
                rapidMode = false;
                if (!sameModes)
                    out.AddUnique(linear);
            }
        }
        out.AddUnique(line);
    }
    out.Finish();
    return true;
}

static bool prependLinearMoves(const QString& code, QString& buffer, const QString& prepend)
{
    if (code.isEmpty() || prepend.isEmpty())
        return false;
    LineWriter out(buffer, code.size() + prepend.size());
    LineReader lines(code);
    QStringView line;
    while (lines.Next(line)) {
        if (line.isEmpty())
            continue;
        out.BeginLine();
        if (line.startsWith(QLatin1String("G1")))
            out.Append(prepend);
        out.Append(line);
    }
    out.Finish();
    return true;
}

bool RapidMovementApplies(const QString& word)
{
    if (word.size() <= 1)
        return false;
    bool isInteger = false;
    const int value = word.midRef(1).toInt(&isInteger, 10);
    return !(isInteger && value == 1);
}

// Where the parts of a line begin: a line that merges the lines of several chains (MultiChain 1)
// holds one linear move per chain, each with its own feed. The first part begins at the line's
// start, every further part at its "G0?1" word; no part when the line has no such word.
static void linearMoveParts(QStringView line, QVarLengthArray<qsizetype, 4>& starts)
{
    starts.clear();
    for (qsizetype i = line.indexOf(QLatin1Char('G')); i >= 0;
         i = line.indexOf(QLatin1Char('G'), i + 1)) {
        if (linearGWordLength(line, i) > 0)
            starts.append(starts.isEmpty() ? 0 : i);
    }
}

static bool isRapidPart(QStringView part, NumberCache& numbers, double rapidThreshold)
{
    int feedLength = 0;
    const qsizetype feedAt = findUnsignedFeed(part, &feedLength);
    if (feedAt < 0)
        return false;
    bool isNumber = false;
    const double feed = numbers.Read(part.mid(feedAt + 1, feedLength - 1), &isNumber);
    return std::abs(feed - rapidThreshold) < RapidTolerance;
}

// Each part of a line is judged by its own first feed: one chain's rapid must not turn the
// other chain's feed move on the same line into a rapid.
static bool applyRapidMovement(const QString& code, QString& buffer, const QString& word,
                               double rapidThreshold)
{
    if (!RapidMovementApplies(word))
        return false;
    LineWriter out(buffer, code.size() + word.size());
    QString replaced;
    NumberCache numbers;
    QVarLengthArray<qsizetype, 4> starts;
    QVarLengthArray<bool, 4> rapid;
    LineReader lines(code);
    QStringView line;
    while (lines.Next(line)) {
        if (line.isEmpty())
            continue;
        linearMoveParts(line, starts);
        starts.append(line.size());
        rapid.clear();
        bool anyRapid = false;
        for (int p = 0; p + 1 < starts.size(); ++p) {
            rapid.append(isRapidPart(line.mid(starts[p], starts[p + 1] - starts[p]), numbers,
                                     rapidThreshold));
            anyRapid = anyRapid || rapid.back();
        }
        if (!anyRapid) {
            out.Add(line);
            continue;
        }
        out.BeginLine();
        for (int p = 0; p + 1 < starts.size(); ++p) {
            const QStringView part = line.mid(starts[p], starts[p + 1] - starts[p]);
            if (!rapid[p]) {
                out.Append(part);
                continue;
            }
            replaced.resize(0); // keeps the allocation for the next rapid part
            replaceLinearGWords(part, word, replaced);
            appendWithoutFeeds(replaced, out);
        }
    }
    out.Finish();
    return true;
}

static bool suppressModalWords(const QString& code, QString& buffer,
                               const QStringList& chainLetters)
{
    if (code.isEmpty() || chainLetters.isEmpty())
        return false;
    const WordPatterns patterns(chainLetters);
    LineWriter out(buffer, code.size());
    ModalWordFilter filter(patterns, out, anyLineHasWord(code, patterns));
    LineReader lines(code);
    QStringView line;
    QStringView previous;
    bool first = true;
    while (lines.Next(line)) {
        if (!first && sameText(line, previous))
            continue;
        first = false;
        previous = line;
        filter.Process(line);
    }
    out.Finish();
    return true;
}

QString TimeWord(unsigned interpolationTime)
{
    return QLatin1Char('t') + QString::number(interpolationTime / 1000.0, 'f', 3);
}

static bool applyAccelerationScheme(const QString& code, QString& buffer,
                                    const QStringList& chainLetters, unsigned interpolationTime)
{
    if (code.isEmpty() || chainLetters.isEmpty())
        return false;
    const QString timeWord = TimeWord(interpolationTime);
    const LetterSet letters(chainLetters);
    LineWriter out(buffer, code.size() + 8);
    LineReader lines(code);
    QStringView line;
    QStringView previous;
    bool inRun = false;
    while (lines.Next(line)) {
        if (line.isEmpty() || (!previous.isEmpty() && sameText(line, previous)))
            continue;
        previous = line;
        if (!hasAxisWord(line, letters)) {
            inRun = false;
            out.Add(line);
            continue;
        }
        if (!inRun) {
            // The first motion line of a run keeps its feed: it sets the speed to start from.
            inRun = true;
            out.Add(line);
            continue;
        }
        const QStringView feed = findSignedFeed(line);
        out.BeginLine();
        if (feed.isEmpty()) {
            out.Append(line);
            out.Append(timeWord);
        } else {
            appendReplaced(line, feed, timeWord, out);
        }
    }
    out.Finish();
    return true;
}

void InsertRapidLinearLines(QString& code, const QString& rapid, const QString& linear,
                            double rapidThreshold)
{
    QString buffer;
    if (insertRapidLinearLines(code, buffer, rapid, linear, rapidThreshold))
        code.swap(buffer);
}

void PrependLinearMoves(QString& code, const QString& prepend)
{
    QString buffer;
    if (prependLinearMoves(code, buffer, prepend))
        code.swap(buffer);
}

void ApplyRapidMovement(QString& code, const QString& word, double rapidThreshold)
{
    QString buffer;
    if (applyRapidMovement(code, buffer, word, rapidThreshold))
        code.swap(buffer);
}

void SuppressModalWords(QString& code, const QStringList& chainLetters)
{
    QString buffer;
    if (suppressModalWords(code, buffer, chainLetters))
        code.swap(buffer);
}

void ApplyAccelerationScheme(QString& code, const QStringList& chainLetters,
                             unsigned interpolationTime)
{
    QString buffer;
    if (applyAccelerationScheme(code, buffer, chainLetters, interpolationTime))
        code.swap(buffer);
}

QStringList ChainAxisLetters(const QStringList& chains, const CodeRuleMachine& machine)
{
    QStringList letters;
    for (const QString& chain : chains)
        letters.append(machine.axisLetters ? machine.axisLetters(chain) : QString());
    return letters;
}

// Each rule reads the text of the one before and writes into the buffer that held the text two
// rules back, so the chain holds two program texts at any time and allocates them once.
void ApplyCodeRules(QString& code, const PostProcessorConfigulation& configulation,
                    const QStringList& chains, const CodeRuleMachine& machine)
{
    const QStringList letters = ChainAxisLetters(chains, machine);
    QString buffer;
    // Each rule reads the whole program: as a piece of long work the rules report their progress
    // and, once the user cancelled, the rest are left (the program is not used).
    constexpr double kRules = 5;
    int rule = 0;
    const auto take = [&](const std::function<bool()>& apply) {
        if (LongWork::StopRequested())
            return;
        const LongWork::Part part(rule / kRules, (rule + 1) / kRules);
        ++rule;
        if (apply())
            code.swap(buffer);
    };
    take([&] {
        return insertRapidLinearLines(code, buffer, configulation.rapid, configulation.linear,
                                      machine.rapidThreshold);
    });
    take([&] { return prependLinearMoves(code, buffer, configulation.prepend); });
    take([&] {
        return applyRapidMovement(code, buffer, configulation.rapidMovement,
                                  machine.rapidThreshold);
    });
    take([&] { return suppressModalWords(code, buffer, letters); });
    if (configulation.accelerationScheme == 0)
        take([&] {
            return applyAccelerationScheme(code, buffer, letters, machine.interpolationTime);
        });
}

} // namespace PostProcessorCodeRules
} // namespace VESK
