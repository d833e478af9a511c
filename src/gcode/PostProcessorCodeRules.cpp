#include "PostProcessorCodeRules.h"

#include "LongWork.h"
#include "MemoryReuse.h"
#include "PostProcessorConfigulation.h"

#include <QVarLengthArray>

#include <functional>
#include <memory>
#include <vector>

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

// Copies a view into a string of its own, keeping the string's allocation where it is big enough.
void assign(QString& to, QStringView from)
{
    to.resize(int(from.size()));
    if (!from.isEmpty())
        std::memcpy(to.data(), from.data(), size_t(from.size()) * sizeof(QChar));
}

// readNumber for runs of lines that repeat the same feed text: the text is compared with the
// one read last (kept as a copy: the line it came from is gone by the next) before it is parsed.
class NumberCache
{
public:
    double Read(QStringView text, bool* ok)
    {
        if (!m_valid || !sameText(text, m_text)) {
            m_value = readNumber(text, &m_ok);
            assign(m_text, text);
            m_valid = true;
        }
        *ok = m_ok;
        return m_value;
    }

private:
    QString m_text;
    double m_value = 0;
    bool m_ok = false;
    bool m_valid = false;
};

// Where a rule hands its lines: the next rule, or the text being written. A line is viewed, and
// valid only during the call.
class LineSink
{
public:
    virtual ~LineSink() = default;
    virtual void Take(QStringView line) = 0;
    // Every line was taken.
    virtual void Finish() = 0;
};

// What a rule writes to: one line at a time, handed on to the next rule once it is complete (as
// the next one begins, or at the end). The rules run one after the other on each line, so the
// program passes all of them without a copy of itself between two.
class LineOut
{
public:
    explicit LineOut(LineSink& next) : m_next(next) {}

    void Add(QStringView line)
    {
        BeginLine();
        Append(line);
    }

    // Adds a line unless it equals the line written last.
    void AddUnique(QStringView line)
    {
        if (!RepeatsLast(line))
            Add(line);
    }

    bool RepeatsLast(QStringView line) const { return m_lines > 0 && sameText(Last(), line); }

    void BeginLine()
    {
        Flush();
        m_open = true;
        m_line.resize(0);
        ++m_lines;
    }

    void Append(QStringView part) { m_line.append(part.data(), int(part.size())); }
    void Append(QChar c) { m_line.append(c); }

    // Takes back the line begun last when nothing was written on it.
    void DropLineIfEmpty()
    {
        if (m_open && m_line.isEmpty()) {
            m_open = false;
            --m_lines;
        }
    }

    QStringView Last() const { return m_open ? QStringView(m_line) : QStringView(m_last); }

    void Finish()
    {
        Flush();
        m_next.Finish();
    }

private:
    void Flush()
    {
        if (!m_open)
            return;
        m_open = false;
        handOn(m_line);
        m_line.swap(m_last);
    }

    // A word of the post-processor's file may hold line feeds: the next rule reads such a line
    // as the lines it makes once written, as it would read the whole text.
    void handOn(QStringView line)
    {
        qsizetype from = 0;
        for (qsizetype feed; (feed = line.indexOf(QLatin1Char('\n'), from)) >= 0; from = feed + 1)
            m_next.Take(line.mid(from, feed - from));
        m_next.Take(line.mid(from));
    }

    LineSink& m_next;
    QString m_line;
    QString m_last;
    bool m_open = false;
    int m_lines = 0;
};

// Builds a text of lines joined by line feeds (no final line feed), one line at a time, in a
// buffer it sizes itself: the rules write hundreds of megabytes, and QString::append's checks
// per word cost more than the copying. The buffer's earlier allocation is used when it is big
// enough.
class LineWriter
{
public:
    // reserve: the expected size; a bigger allocation the buffer has already is used whole. The
    // lines are written after the first start characters of the buffer, which stay.
    LineWriter(QString& buffer, qsizetype reserve, qsizetype start = 0)
        : m_out(buffer), m_size(start)
    {
        Grow(std::max<qsizetype>(start + reserve, buffer.capacity()));
    }

    void Add(QStringView line)
    {
        BeginLine();
        Append(line);
    }

    void BeginLine()
    {
        if (m_lines++ > 0)
            Append(QLatin1Char('\n'));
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
    qsizetype m_size;
    int m_lines = 0;
};

// The end of a chain of rules: the lines go into the text.
class WriterSink final : public LineSink
{
public:
    explicit WriterSink(LineWriter& writer) : m_writer(writer) {}
    void Take(QStringView line) override { m_writer.Add(line); }
    void Finish() override { m_writer.Finish(); }

private:
    LineWriter& m_writer;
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
void appendWithoutFeeds(QStringView text, LineOut& writer)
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

// A set of axis letters (A to Z).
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
void appendReplaced(QStringView line, QStringView word, QStringView replacement, LineOut& out)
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

// The modal-word suppression, one line at a time. It keeps the line it read last (its words are
// the reference for the next) and a held feed in copies of its own.
class ModalWordFilter
{
public:
    // anyWords: whether any line of the code yields a word. When none does, the reference is
    // empty from the first line on, and rewriting starts at the second line.
    ModalWordFilter(const WordPatterns& patterns, LineOut& out, bool anyWords)
        : m_patterns(patterns), m_out(out), m_anyWords(anyWords)
    {
    }

    void Process(QStringView input)
    {
        // The reference views the line before, in the other copy.
        QString& copy = m_lines[m_next];
        m_next ^= 1;
        assign(copy, input);
        const QStringView line = copy;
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

    // An axis word: of an axis letter, not the feed (the last pattern).
    bool IsAxisWord(QStringView word) const
    {
        return !word.isEmpty() && word.front().unicode() != u'F' &&
               m_patterns.IsLetter(word.front());
    }

    void Compare(QStringView line, const LineWords& words)
    {
        QVarLengthArray<bool, WordPatterns::MaxPatterns + 1> repeated;
        int firstAxisWord = -1;
        bool anAxisChanges = false;
        for (int i = 0; i < words.words.size(); ++i) {
            const QStringView word = words.words[i];
            const QStringView reference = m_reference[i];
            repeated.append(!word.isEmpty() && !reference.isEmpty() &&
                            m_patterns.IsLetter(word.front()) &&
                            m_patterns.IsLetter(reference.front()) && sameText(word, reference));
            if (IsAxisWord(word)) {
                if (firstAxisWord < 0)
                    firstAxisWord = i;
                anAxisChanges = anAxisChanges || !repeated.back();
            }
        }
        // A motion line whose axes all stand where they stood is still one period of the
        // program: the controller runs the file line by line, and a line left with its G word
        // alone (or left out) would move on at once, the machine running faster than the feed
        // and the file's time falling short. Its first axis word keeps it a move.
        if (firstAxisWord >= 0 && !anAxisChanges)
            repeated[firstAxisWord] = false;
        Words kept;
        for (int i = 0; i < words.words.size(); ++i) {
            if (!repeated[i])
                kept.append(words.words[i]);
        }
        // A feed held back from the line before goes out now, unless this line brings its own.
        if (m_pendingFeed) {
            m_pendingFeed = false;
            if (!HasFeed(words.words))
                kept.append(m_savedFeed);
        }
        // Copied: it may view the feed the reference kept from further back.
        const QString previousFeed = FirstFeed(m_reference).toString();
        bool holdFeed = false;
        if (kept.size() == 2 && startsWithChar(kept[0], u'G') && startsWithChar(kept[1], u'F')) {
            // The line moves no axis and only changes the feed: the feed goes with the next line.
            m_savedFeed = kept[1].toString();
            kept.removeLast();
            m_pendingFeed = holdFeed = true;
        }
        WriteRebuilt(line.left(words.firstStart), kept);
        m_reference = words.words;
        if (holdFeed) {
            m_referenceFeed = previousFeed;
            SetFirstFeed(m_reference, m_referenceFeed);
        }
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
    LineOut& m_out;
    QString m_lines[2];
    int m_next = 0;
    Words m_reference;
    QString m_referenceFeed; // the feed the reference keeps from a line before its own
    const bool m_anyWords;
    bool m_haveReference = false;
    bool m_freshReference = false;
    bool m_pendingFeed = false;
    QString m_savedFeed;
};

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

namespace {

// Rule 1, one line at a time.
class RapidLinearRule final : public LineSink
{
public:
    RapidLinearRule(const QString& rapid, const QString& linear, double rapidThreshold,
                    const QStringList& chainLetters, LineSink& next)
        : m_out(next), m_rapid(rapid), m_linear(linear), m_sameModes(rapid == linear),
          m_rapidThreshold(rapidThreshold), m_axes(chainLetters)
    {
        m_out.Add(rapid);
    }

    void Take(QStringView line) override
    {
        if (line.isEmpty())
            return;
        const QStringView feed = feedText(line).trimmed();
        bool isNumber = false;
        const double value = feed.isEmpty() ? 0.0 : m_numbers.Read(feed, &isNumber);
        if (isNumber) {
            const double distance = std::abs(value - m_rapidThreshold);
            if (distance <= RapidTolerance && !m_rapidMode) {
                m_rapidMode = true;
                if (!m_sameModes)
                    add(m_rapid);
            } else if (distance > RapidTolerance && m_rapidMode) {
                m_rapidMode = false;
                if (!m_sameModes)
                    add(m_linear);
            }
        }
        add(line);
    }

    void Finish() override { m_out.Finish(); }

private:
    // A repeated motion line is a period of its own; other repeats collapse.
    void add(QStringView line)
    {
        // Most lines differ from the last: the axis words are looked for in repeats alone.
        if (m_out.RepeatsLast(line) && !hasAxisWord(line, m_axes))
            return;
        m_out.Add(line);
    }

    LineOut m_out;
    const QString m_rapid;
    const QString m_linear;
    const bool m_sameModes;
    const double m_rapidThreshold;
    const LetterSet m_axes;
    bool m_rapidMode = true;
    NumberCache m_numbers;
};

// Rule 2, one line at a time.
class PrependRule final : public LineSink
{
public:
    PrependRule(const QString& prepend, LineSink& next) : m_out(next), m_prepend(prepend) {}

    void Take(QStringView line) override
    {
        if (line.isEmpty())
            return;
        m_out.BeginLine();
        if (line.startsWith(QLatin1String("G1")))
            m_out.Append(m_prepend);
        m_out.Append(line);
    }

    void Finish() override { m_out.Finish(); }

private:
    LineOut m_out;
    const QString m_prepend;
};

// Where the parts of a line begin: a line that merges the lines of several chains (MultiChain 1)
// holds one linear move per chain, each with its own feed. The first part begins at the line's
// start, every further part at its "G0?1" word; no part when the line has no such word.
void linearMoveParts(QStringView line, QVarLengthArray<qsizetype, 4>& starts)
{
    starts.clear();
    for (qsizetype i = line.indexOf(QLatin1Char('G')); i >= 0;
         i = line.indexOf(QLatin1Char('G'), i + 1)) {
        if (linearGWordLength(line, i) > 0)
            starts.append(starts.isEmpty() ? 0 : i);
    }
}

bool isRapidPart(QStringView part, NumberCache& numbers, double rapidThreshold)
{
    int feedLength = 0;
    const qsizetype feedAt = findUnsignedFeed(part, &feedLength);
    if (feedAt < 0)
        return false;
    bool isNumber = false;
    const double feed = numbers.Read(part.mid(feedAt + 1, feedLength - 1), &isNumber);
    return std::abs(feed - rapidThreshold) < RapidTolerance;
}

// Rule 3, one line at a time. Each part of a line is judged by its own first feed: one chain's
// rapid must not turn the other chain's feed move on the same line into a rapid.
class RapidMovementRule final : public LineSink
{
public:
    RapidMovementRule(const QString& word, double rapidThreshold, LineSink& next)
        : m_out(next), m_word(word), m_rapidThreshold(rapidThreshold)
    {
    }

    void Take(QStringView line) override
    {
        if (line.isEmpty())
            return;
        linearMoveParts(line, m_starts);
        m_starts.append(line.size());
        m_rapid.clear();
        bool anyRapid = false;
        for (int p = 0; p + 1 < m_starts.size(); ++p) {
            m_rapid.append(isRapidPart(line.mid(m_starts[p], m_starts[p + 1] - m_starts[p]),
                                       m_numbers, m_rapidThreshold));
            anyRapid = anyRapid || m_rapid.back();
        }
        if (!anyRapid) {
            m_out.Add(line);
            return;
        }
        m_out.BeginLine();
        for (int p = 0; p + 1 < m_starts.size(); ++p) {
            const QStringView part = line.mid(m_starts[p], m_starts[p + 1] - m_starts[p]);
            if (!m_rapid[p]) {
                m_out.Append(part);
                continue;
            }
            m_replaced.resize(0); // keeps the allocation for the next rapid part
            replaceLinearGWords(part, m_word, m_replaced);
            appendWithoutFeeds(m_replaced, m_out);
        }
    }

    void Finish() override { m_out.Finish(); }

private:
    LineOut m_out;
    const QString m_word;
    const double m_rapidThreshold;
    NumberCache m_numbers;
    QString m_replaced;
    QVarLengthArray<qsizetype, 4> m_starts;
    QVarLengthArray<bool, 4> m_rapid;
};

// Rule 4, one line at a time. Whether any line yields a word decides how the lines before the
// first such line are read: they are held back until it comes (or the code ends without one).
class ModalWordRule final : public LineSink
{
public:
    ModalWordRule(const QStringList& chainLetters, LineSink& next)
        : m_patterns(chainLetters), m_axes(chainLetters), m_out(next)
    {
    }

    void Take(QStringView line) override
    {
        // A line equal to the one before it is left out, unless it moves an axis: a repeated
        // motion line is a period in which the axes stand.
        if (m_anyLine && sameText(line, m_previous) && !hasAxisWord(line, m_axes))
            return;
        m_anyLine = true;
        assign(m_previous, line);
        if (!m_filter) {
            WordPatterns::Span spans[WordPatterns::MaxPatterns];
            if (m_patterns.Scan(line, spans) == 0) {
                m_waiting.append(line.toString());
                return;
            }
            start(true);
        }
        m_filter->Process(line);
    }

    void Finish() override
    {
        if (!m_filter)
            start(false);
        m_out.Finish();
    }

private:
    void start(bool anyWords)
    {
        m_filter = std::make_unique<ModalWordFilter>(m_patterns, m_out, anyWords);
        for (const QString& line : qAsConst(m_waiting))
            m_filter->Process(line);
        m_waiting.clear();
    }

    const WordPatterns m_patterns;
    const LetterSet m_axes;
    LineOut m_out;
    std::unique_ptr<ModalWordFilter> m_filter;
    QStringList m_waiting;
    QString m_previous;
    bool m_anyLine = false;
};

// Rule 5, one line at a time.
class AccelerationRule final : public LineSink
{
public:
    AccelerationRule(const QStringList& chainLetters, unsigned interpolationTime, LineSink& next)
        : m_out(next), m_timeWord(TimeWord(interpolationTime)), m_letters(chainLetters)
    {
    }

    void Take(QStringView line) override
    {
        if (line.isEmpty())
            return;
        const bool moves = hasAxisWord(line, m_letters);
        // A repeated motion line stays: it is a period of its own.
        if (!moves && !m_previous.isEmpty() && sameText(line, m_previous))
            return;
        assign(m_previous, line);
        if (!moves) {
            m_inRun = false;
            m_out.Add(line);
            return;
        }
        if (!m_inRun) {
            // The first motion line of a run keeps its feed: it sets the speed to start from.
            m_inRun = true;
            m_out.Add(line);
            return;
        }
        const QStringView feed = findSignedFeed(line);
        m_out.BeginLine();
        if (feed.isEmpty()) {
            m_out.Append(line);
            m_out.Append(m_timeWord);
        } else {
            appendReplaced(line, feed, m_timeWord, m_out);
        }
    }

    void Finish() override { m_out.Finish(); }

private:
    LineOut m_out;
    const QString m_timeWord;
    const LetterSet m_letters;
    QString m_previous;
    bool m_inRun = false;
};

// Makes a rule that hands its lines to the given next one.
using RuleMaker = std::function<std::unique_ptr<LineSink>(LineSink& next)>;

// Writes the code's lines through the rules, in their order, after the first start characters of
// out (reserve: the expected size of what they write). As a piece of long work it reports how far
// it read, and ends early once the user cancelled (its program is not used then).
void runRules(const ProgramPieces& code, const std::vector<RuleMaker>& rules, QString& out,
              qsizetype start, qsizetype reserve)
{
    LineWriter writer(out, reserve, start);
    WriterSink end(writer);
    std::vector<std::unique_ptr<LineSink>> chain;
    LineSink* next = &end;
    for (auto rule = rules.rbegin(); rule != rules.rend(); ++rule) {
        chain.push_back((*rule)(*next));
        next = chain.back().get();
    }
    constexpr std::size_t kCheckEvery = 65536;
    std::size_t count = 0;
    ProgramPieces::Lines lines(code);
    for (QStringView line; lines.Next(line);) {
        if (++count % kCheckEvery == 0) {
            LongWork::Report(double(lines.Position()) /
                             double(std::max<qsizetype>(code.Size(), 1)));
            if (LongWork::StopRequested())
                break;
        }
        next->Take(line);
    }
    next->Finish();
}

// One rule over a whole text, into buffer; false when it changes nothing.
bool runRule(const QString& code, QString& buffer, qsizetype reserve, const RuleMaker& rule)
{
    runRules(ProgramPieces(code), {rule}, buffer, 0, reserve);
    return true;
}

bool anyNonEmptyLine(const ProgramPieces& code)
{
    for (const QString& piece : code.Pieces())
        for (const QChar c : piece)
            if (c != QLatin1Char('\n'))
                return true;
    return false;
}

} // namespace

bool RapidMovementApplies(const QString& word)
{
    if (word.size() <= 1)
        return false;
    bool isInteger = false;
    const int value = word.midRef(1).toInt(&isInteger, 10);
    return !(isInteger && value == 1);
}

QString TimeWord(unsigned interpolationTime)
{
    return QLatin1Char('t') + QString::number(interpolationTime / 1000.0, 'f', 3);
}

void InsertRapidLinearLines(QString& code, const QString& rapid, const QString& linear,
                            double rapidThreshold, const QStringList& chainLetters)
{
    if (code.isEmpty() || rapid.isEmpty() || linear.isEmpty())
        return;
    QString buffer;
    runRule(code, buffer, code.size() + rapid.size() + 1, [&](LineSink& next) {
        return std::make_unique<RapidLinearRule>(rapid, linear, rapidThreshold, chainLetters, next);
    });
    code.swap(buffer);
}

void PrependLinearMoves(QString& code, const QString& prepend)
{
    if (code.isEmpty() || prepend.isEmpty())
        return;
    QString buffer;
    runRule(code, buffer, code.size() + prepend.size(),
            [&](LineSink& next) { return std::make_unique<PrependRule>(prepend, next); });
    code.swap(buffer);
}

void ApplyRapidMovement(QString& code, const QString& word, double rapidThreshold)
{
    if (!RapidMovementApplies(word))
        return;
    QString buffer;
    runRule(code, buffer, code.size() + word.size(), [&](LineSink& next) {
        return std::make_unique<RapidMovementRule>(word, rapidThreshold, next);
    });
    code.swap(buffer);
}

void SuppressModalWords(QString& code, const QStringList& chainLetters)
{
    if (code.isEmpty() || chainLetters.isEmpty())
        return;
    QString buffer;
    runRule(code, buffer, code.size(),
            [&](LineSink& next) { return std::make_unique<ModalWordRule>(chainLetters, next); });
    code.swap(buffer);
}

void ApplyAccelerationScheme(QString& code, const QStringList& chainLetters,
                             unsigned interpolationTime)
{
    if (code.isEmpty() || chainLetters.isEmpty())
        return;
    QString buffer;
    runRule(code, buffer, code.size() + 8, [&](LineSink& next) {
        return std::make_unique<AccelerationRule>(chainLetters, interpolationTime, next);
    });
    code.swap(buffer);
}

QStringList ChainAxisLetters(const QStringList& chains, const CodeRuleMachine& machine)
{
    QStringList letters;
    for (const QString& chain : chains)
        letters.append(machine.axisLetters ? machine.axisLetters(chain) : QString());
    return letters;
}

void ApplyCodeRules(QString& code, const PostProcessorConfigulation& configulation,
                    const QStringList& chains, const CodeRuleMachine& machine)
{
    QString text;
    AppendWithCodeRules(ProgramPieces(code), configulation, chains, machine, text);
    code.swap(text);
}

// The rules that apply run side by side over the program, line by line, and write straight into
// the text: a program of millions of lines is read once and written once, with no copy of it
// between two rules.
void AppendWithCodeRules(const ProgramPieces& code, const PostProcessorConfigulation& configulation,
                         const QStringList& chains, const CodeRuleMachine& machine, QString& text)
{
    // A rule does nothing with an empty text: a code of nothing but line feeds (or of nothing)
    // is therefore taken through the rules one at a time, each on the whole text.
    if (!anyNonEmptyLine(code)) {
        QString whole = code.Joined();
        const QStringList letters = ChainAxisLetters(chains, machine);
        InsertRapidLinearLines(whole, configulation.rapid, configulation.linear,
                               machine.rapidThreshold, letters);
        PrependLinearMoves(whole, configulation.prepend);
        ApplyRapidMovement(whole, configulation.rapidMovement, machine.rapidThreshold);
        SuppressModalWords(whole, letters);
        if (configulation.accelerationScheme == 0)
            ApplyAccelerationScheme(whole, letters, machine.interpolationTime);
        text += whole;
        return;
    }
    const QStringList letters = ChainAxisLetters(chains, machine);
    std::vector<RuleMaker> rules;
    if (!configulation.rapid.isEmpty() && !configulation.linear.isEmpty())
        rules.push_back([&](LineSink& next) {
            return std::make_unique<RapidLinearRule>(configulation.rapid, configulation.linear,
                                                     machine.rapidThreshold, letters, next);
        });
    if (!configulation.prepend.isEmpty())
        rules.push_back([&](LineSink& next) {
            return std::make_unique<PrependRule>(configulation.prepend, next);
        });
    if (RapidMovementApplies(configulation.rapidMovement))
        rules.push_back([&](LineSink& next) {
            return std::make_unique<RapidMovementRule>(configulation.rapidMovement,
                                                       machine.rapidThreshold, next);
        });
    if (!letters.isEmpty()) {
        rules.push_back(
            [&](LineSink& next) { return std::make_unique<ModalWordRule>(letters, next); });
        if (configulation.accelerationScheme == 0)
            rules.push_back([&](LineSink& next) {
                return std::make_unique<AccelerationRule>(letters, machine.interpolationTime, next);
            });
    }
    if (rules.empty()) {
        for (const QString& piece : code.Pieces())
            text += piece;
        return;
    }
    const qsizetype extra = configulation.rapid.size() + configulation.prepend.size() + 64;
    runRules(code, rules, text, text.size(), code.Size() + extra);
}

} // namespace PostProcessorCodeRules
} // namespace VESK
