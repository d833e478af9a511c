#include "NumberFormat.h"

#include <algorithm>

namespace NumberFormat {

namespace Detail {

char* QtFixed(char* out, double value, int decimals)
{
    const QByteArray text = QString::number(value, 'f', decimals).toLatin1();
    // Qt never writes more than a double's digits and the decimals; the cap only keeps a
    // surprise from running past the caller's buffer.
    const int length = std::min(text.size(), MaxFixedLength(decimals));
    return std::copy(text.constData(), text.constData() + length, out);
}

} // namespace Detail

void AppendFixed(QString& text, double value, int decimals)
{
    QChar buffer[MaxFixedLength(kMaxDecimals)];
    const QChar* end = AppendFixed(buffer, value, decimals);
    text.append(buffer, int(end - buffer));
}

QString Fixed(double value, int decimals)
{
    QString text;
    AppendFixed(text, value, decimals);
    return text;
}

} // namespace NumberFormat
