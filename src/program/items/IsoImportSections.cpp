#include "IsoImportSections.h"

#include "BoundedFile.h"
#include "ItemCodeText.h"
#include "ToolData.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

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

// The part's lines that are not empty, joined by single line feeds.
QString withoutEmptyLines(const QStringRef& part)
{
    QString section;
    section.reserve(part.size());
    int start = 0;
    while (start < part.size()) {
        int end = part.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = part.size();
        if (end > start) {
            if (!section.isEmpty())
                section += QLatin1Char('\n');
            section += part.mid(start, end - start);
        }
        start = end + 1;
    }
    return section;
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

bool isBlank(const QString& text)
{
    for (const QChar c : text)
        if (!c.isSpace())
            return false;
    return true;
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

QStringList SplitSections(const QString& content, const QString& separator)
{
    const QString trimmed = content.trimmed();
    QStringList sections;
    const auto take = [&sections](const QStringRef& part) {
        if (part.isEmpty())
            return;
        QString section = withoutEmptyLines(part);
        if (!isBlank(section))
            sections.append(std::move(section));
    };
    if (separator.isEmpty()) {
        take(trimmed.midRef(0));
        return sections;
    }
    int start = 0; // where the present section begins
    int line = 0;  // where the present line begins
    while (line <= trimmed.size()) {
        int end = trimmed.indexOf(QLatin1Char('\n'), line);
        if (end < 0)
            end = trimmed.size();
        if (trimmed.midRef(line, end - line).trimmed() == separator) {
            take(trimmed.midRef(start, line - start));
            start = end + 1;
        }
        line = end + 1;
    }
    if (start < trimmed.size())
        take(trimmed.midRef(start));
    return sections;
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

ToolMatch MatchTool(const QString& section, const QList<ToolData*>& tools)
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
    const QString line = ItemCodeText::FirstLine(section);
    if (line.isEmpty())
        return inherited(installed.first());
    const int spindle = wholeNumber(ReadKeyValue(line, QStringLiteral("SpindleNo")));
    const int number = wholeNumber(ReadKeyValue(line, QStringLiteral("ToolNumber")));
    double diameter = ReadKeyValue(line, QStringLiteral("TD"));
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

QList<IsoCodeStringStruct> SectionsOf(const QString& path, const QString& content,
                                      const QString& separator, int ucsId,
                                      const QList<ToolData*>& tools)
{
    QList<IsoCodeStringStruct> rows;
    const QString name = FileBaseName(path);
    for (QString& section : SplitSections(content, separator)) {
        const ToolMatch match = MatchTool(section, tools);
        IsoCodeStringStruct row;
        row.FileName = name;
        row.IsoCode = std::move(section);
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
