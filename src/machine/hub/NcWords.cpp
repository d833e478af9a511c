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

} // namespace NcWords
