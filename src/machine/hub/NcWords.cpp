#include "NcWords.h"

#include <QStringRef>

namespace NcWords {

namespace {

// The end of the number part "-?\d*\.?\d*" that starts at i.
int numberEnd(const QChar* text, int size, int i)
{
    if (i < size && text[i] == QLatin1Char('-'))
        ++i;
    while (i < size && text[i].isDigit())
        ++i;
    if (i < size && text[i] == QLatin1Char('.'))
        ++i;
    while (i < size && text[i].isDigit())
        ++i;
    return i;
}

} // namespace

bool Next(const QString& line, int from, int& start, int& length)
{
    const QChar* text = line.constData();
    const int size = line.size();
    for (int i = from < 0 ? 0 : from; i < size; ++i) {
        const ushort c = text[i].unicode();
        if (c < 'A' || c > 'Z')
            continue;
        start = i;
        length = numberEnd(text, size, i + 1) - i;
        return true;
    }
    return false;
}

bool ReadValue(QChar letter, const QString& line, float& value)
{
    const QChar* text = line.constData();
    const int size = line.size();
    int i = 0;
    while (i < size) {
        if (text[i] != letter) {
            ++i;
            continue;
        }
        const int end = numberEnd(text, size, i + 1);
        bool ok = false;
        const float number = QStringRef(&line, i + 1, end - i - 1).toFloat(&ok);
        if (ok) {
            value = number;
            return true;
        }
        i = end > i + 1 ? end : i + 1;
    }
    return false;
}

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isSign(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('+');
}

// Where the number of the word whose letter is at i begins, past blanks and a sign with blanks
// after it; i + 1 when there is nothing to join (no blank, or no number after the blanks).
int numberStart(const QString& text, int i)
{
    const int size = text.size();
    int at = i + 1;
    while (at < size && isBlank(text[at]))
        ++at;
    if (at < size && isSign(text[at])) {
        ++at;
        while (at < size && isBlank(text[at]))
            ++at;
    }
    if (at >= size || !(text[at].isDigit() || text[at] == QLatin1Char('.')))
        return i + 1;
    return at;
}

} // namespace

QString JoinWordBlanks(const QString& text)
{
    QString joined;
    joined.reserve(text.size());
    int depth = 0;        // parentheses open on this line
    bool comment = false; // after a ";" on this line
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        joined.append(c);
        if (c == QLatin1Char('\n')) {
            depth = 0;
            comment = false;
        } else if (comment) {
            continue;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            depth = depth > 0 ? depth - 1 : 0;
        } else if (depth == 0 && c == QLatin1Char(';')) {
            comment = true;
        } else if (depth == 0 && c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            const int number = numberStart(text, i);
            if (number == i + 1)
                continue;
            for (int k = i + 1; k < number; ++k) {
                if (isSign(text[k]))
                    joined.append(text[k]);
            }
            i = number - 1;
        }
    }
    return joined;
}

} // namespace NcWords
