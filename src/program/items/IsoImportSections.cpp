#include "IsoImportSections.h"

#include "BoundedFile.h"
#include "IsoLineScanner.h"
#include "ItemCodeText.h"
#include "ToolData.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace IsoImportSections {

namespace {

// "\r\n" and a lone "\r" become "\n", in place.
void unifyLineEnds(QString& text)
{
    if (!text.contains(QLatin1Char('\r')))
        return;
    QChar* out = text.data();
    const QChar* in = out;
    const QChar* end = in + text.size();
    for (; in < end; ++in) {
        if (*in != QLatin1Char('\r')) {
            *out++ = *in;
        } else {
            *out++ = QLatin1Char('\n');
            if (in + 1 < end && in[1] == QLatin1Char('\n'))
                ++in;
        }
    }
    text.truncate(int(out - text.constData()));
}

// A character that is no part of a program text: the C0 controls but tab and line feed, DEL and
// the C1 controls.
bool isControl(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n') || (c >= 0x7f && c <= 0x9f);
}

// Takes the control characters out of text, in place; the lines (1 for the first) that held
// them.
QList<int> removeControlCharacters(QString& text)
{
    QList<int> lines;
    const auto* begin = reinterpret_cast<const char16_t*>(text.constData());
    const auto* end = begin + text.size();
    if (std::none_of(begin, end, isControl))
        return lines;
    QString kept;
    kept.reserve(text.size());
    int line = 1;
    for (const char16_t* c = begin; c != end; ++c) {
        if (*c == u'\n')
            ++line;
        if (!isControl(*c)) {
            kept.append(QChar(*c));
        } else if (lines.isEmpty() || lines.last() != line) {
            lines.append(line);
        }
    }
    text = std::move(kept);
    return lines;
}

bool isBlank(QStringView text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
}

// The letters of the axes whose words the converter reads on the machines it knows.
constexpr char16_t kAxisLetters[] = u"XYZABCUVW";

// A run of lines of the content between separator lines, without blank lines at its ends.
struct Part
{
    qsizetype begin = 0; // where its first line begins in the content
    qsizetype end = 0;   // where its last line ends
    int firstLine = 0;   // the content's line (1 for the first) of its first line
    bool moves = false;  // a line of it moves an axis
};

QList<Part> partsOf(const QString& content, const QString& separator)
{
    QList<Part> parts;
    bool open = false;
    Part part;
    int number = 0;
    qsizetype start = 0;
    while (start <= content.size()) {
        qsizetype end = content.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = content.size();
        ++number;
        const QStringView line = QStringView(content).mid(start, end - start);
        if (!separator.isEmpty() && line.trimmed() == separator) {
            if (open)
                parts.append(part);
            open = false;
        } else if (!isBlank(line)) {
            if (!open) {
                part = Part{start, end, number, false};
                open = true;
            }
            part.end = end;
            // One line that moves makes the part a program: the rest need not be read.
            part.moves = part.moves || MovesAnAxis(line);
        }
        start = end + 1;
    }
    if (open)
        parts.append(part);
    return parts;
}

bool isDigitOrPoint(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

// A value read as an integer: missing or beyond what an int holds gives -1 (no spindle or
// number has it).
int wholeNumber(double value)
{
    if (value == Missing() || !std::isfinite(value) || std::fabs(value) >= 2147483647.0)
        return -1;
    return int(value); // truncated
}

} // namespace

double Missing()
{
    return std::numeric_limits<double>::max();
}

ReadStatus ReadIsoText(const QString& path, QString* text, QList<int>* controlLines)
{
    // As every outside file: a regular file only (a pipe could keep the reader waiting, a link to
    // a device never ends) and no more than a program can be, stopping past it.
    QByteArray bytes;
    switch (BoundedFile::Read(path, BoundedFile::Kind::Program, &bytes)) {
    case BoundedFile::Status::CannotOpen:
        return ReadStatus::CannotOpen;
    case BoundedFile::Status::TooLarge:
        qWarning().noquote() << BoundedFile::TooLargeLogText(path, BoundedFile::Kind::Program);
        return ReadStatus::TooLarge;
    case BoundedFile::Status::Read:
        break;
    }
    // Converted by its size: the conversion of a byte array alone would stop at the first NUL
    // and lose the rest of the program without a word.
    QString read = QString::fromUtf8(bytes.constData(), bytes.size());
    unifyLineEnds(read);
    const QList<int> lines = removeControlCharacters(read);
    if (!lines.isEmpty())
        qWarning().noquote() << "Control characters are left out of the ISO file"
                             << ControlCharacterPlace(path, lines);
    if (controlLines)
        *controlLines = lines;
    if (text)
        *text = std::move(read);
    return ReadStatus::Read;
}

QString ControlCharacterPlace(const QString& path, const QList<int>& lines)
{
    QStringList numbers;
    for (const int line : lines)
        numbers << QString::number(line);
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                        numbers.join(QStringLiteral(", ")));
}

QList<Section> CutSections(const QString& content, const QString& separator)
{
    const QList<Part> parts = partsOf(content, separator);
    // Each section as the parts it runs over: its first, its program (the part that moves) and
    // its last.
    struct Span
    {
        int first, program, last;
    };
    QVector<Span> spans;
    int header = -1; // the first of the parts that move nothing before the next that moves
    for (int i = 0; i < parts.size(); ++i) {
        if (!parts.at(i).moves) {
            if (header < 0)
                header = i;
            continue;
        }
        spans.append({header < 0 ? i : header, i, i});
        header = -1;
    }
    if (header >= 0) {
        if (spans.isEmpty())
            // Nothing moves anywhere: one program, which its conversion tells about.
            spans.append({header, header, int(parts.size()) - 1});
        else
            // What follows the last program (a closing comment, "M30" after the tape mark)
            // closes it.
            spans.last().last = int(parts.size()) - 1;
    }
    QList<Section> sections;
    sections.reserve(spans.size());
    for (const Span& span : spans) {
        const Part& first = parts.at(span.first);
        sections.append(Section{content.mid(first.begin, parts.at(span.last).end - first.begin),
                                first.firstLine,
                                parts.at(span.program).firstLine - first.firstLine});
    }
    return sections;
}

QStringList SplitSections(const QString& content, const QString& separator)
{
    QStringList texts;
    for (Section& section : CutSections(content, separator))
        texts.append(std::move(section.text));
    return texts;
}

bool MovesAnAxis(QStringView line)
{
    using namespace HandleIsoCode;
    thread_local std::u16string codeBuffer;
    thread_local std::u16string lineBuffer;
    QStringView comment;
    const QStringView code = Scan::CleanLine(Scan::CodeText(line, codeBuffer, comment), lineBuffer);
    if (code.isEmpty() || code.front() == QLatin1Char('%') || code.startsWith(QLatin1String("//")))
        return false;
    const Scan::LineIndex index(code);
    if (index.Contains(QLatin1Char('=')))
        return false;
    double value = 0;
    for (const char16_t letter : kAxisLetters)
        if (letter && index.ReadWord(QChar(letter), value) != Scan::LineIndex::Word::Absent)
            return true;
    return false;
}

double ReadKeyValue(const QString& line, const QString& key)
{
    if (key.isEmpty())
        return Missing();
    for (int at = line.indexOf(key, 0, Qt::CaseSensitive); at >= 0;
         at = line.indexOf(key, at + 1, Qt::CaseSensitive)) {
        const int sign = at + key.size();
        if (sign >= line.size())
            break;
        if (line.at(sign) != QLatin1Char('=') && line.at(sign) != QLatin1Char(':'))
            continue;
        int end = sign + 1;
        while (end < line.size() && isDigitOrPoint(line.at(end)))
            ++end;
        if (end == sign + 1)
            continue;
        bool number = false;
        const double value = line.midRef(sign + 1, end - sign - 1).toDouble(&number);
        return number ? value : 0.0;
    }
    return Missing();
}

namespace {

const QString& keySpindle()
{
    static const QString key = QStringLiteral("SpindleNo");
    return key;
}

const QString& keyNumber()
{
    static const QString key = QStringLiteral("ToolNumber");
    return key;
}

const QString& keyDiameter()
{
    static const QString key = QStringLiteral("TD");
    return key;
}

ToolMatch matchLine(const QString& line, const QList<ToolData*>& tools)
{
    QList<const ToolData*> installed;
    for (const ToolData* tool : tools)
        if (tool)
            installed.append(tool);
    if (installed.isEmpty())
        return {};
    const auto inherited = [](const ToolData* tool) {
        return ToolMatch{tool->GetDescription(), false};
    };
    if (line.isEmpty())
        return inherited(installed.first());
    const int spindle = wholeNumber(ReadKeyValue(line, keySpindle()));
    const int number = wholeNumber(ReadKeyValue(line, keyNumber()));
    double diameter = ReadKeyValue(line, keyDiameter());
    if (diameter == Missing())
        diameter = 0;

    // "At most 0.01" apart: a tool's diameter is a float, and one entered as 10.01 is stored a
    // little above it; it still counts for 10.
    constexpr double tolerance = 0.01 + 1e-6;
    QList<const ToolData*> byDiameter;
    for (const ToolData* tool : installed)
        if (std::fabs(double(tool->Diameter) - diameter) <= tolerance)
            byDiameter.append(tool);
    if (byDiameter.isEmpty())
        return inherited(installed.first());
    QList<const ToolData*> bySpindle;
    for (const ToolData* tool : byDiameter)
        if (tool->SpindleNo == spindle)
            bySpindle.append(tool);
    if (bySpindle.isEmpty())
        return inherited(byDiameter.first());
    for (const ToolData* tool : bySpindle)
        if (tool->ToolNo == number)
            return ToolMatch{tool->GetDescription(), true};
    return inherited(bySpindle.first());
}

} // namespace

ToolMatch MatchTool(const QString& section, const QList<ToolData*>& tools)
{
    return matchLine(ItemCodeText::FirstLine(section), tools);
}

QString ToolLineOf(const Section& section)
{
    const auto namesATool = [](const QString& line) {
        for (const QString* key : {&keyDiameter(), &keySpindle(), &keyNumber()})
            if (ReadKeyValue(line, *key) != Missing())
                return true;
        return false;
    };
    // Only the lines up to the program's first are read: a section may be a million lines long.
    const QString& text = section.text;
    QStringList header;
    qsizetype start = 0;
    for (int i = 0; start <= text.size(); ++i) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QString line = text.mid(start, end - start);
        if (i >= section.headerLines || end == text.size()) {
            if (namesATool(line))
                return line;
            for (const QString& before : qAsConst(header))
                if (namesATool(before))
                    return before;
            return line;
        }
        header.append(std::move(line));
        start = end + 1;
    }
    return QString();
}

QList<IsoCodeStringStruct> SectionsOf(const QString& path, const QString& content,
                                      const QString& separator, int ucsId,
                                      const QList<ToolData*>& tools)
{
    QList<IsoCodeStringStruct> rows;
    const QString name = FileBaseName(path);
    for (Section& section : CutSections(content, separator)) {
        const ToolMatch match = matchLine(ToolLineOf(section), tools);
        IsoCodeStringStruct row;
        row.FileName = name;
        row.FirstLine = section.firstLine;
        row.IsoCode = std::move(section.text);
        row.FilePath = path;
        row.UcsId = ucsId;
        row.ToolText = match.toolText;
        row.ToolMatched = match.matched;
        rows.append(std::move(row));
    }
    return rows;
}

QString FileBaseName(const QString& path)
{
    return QFileInfo(path).baseName();
}

} // namespace IsoImportSections
