/*
 * Builds controller texts by editing and joining strings, without touching the scene.
 * TransformProgram copies each fixture's anchor line and has ReplaceAxisWordValue change the Z and
 * F words of the copies, so the X, Y and rotary words stay the same on every move. CoordinateFile
 * formats its lines directly and derives the parameter numbers from a fixture's place in the list.
 */
#include "FixtureCode.h"

#include <QRegularExpression>
#include <QSet>

#include <charconv>

namespace FixtureCode {

namespace {

// The shortest text that reads back as the same float.
QString shortestFloat(float value)
{
    char buffer[64];
    // The shortest form of a float needs far fewer than 64 characters, so the call cannot run out
    // of room.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

} // namespace

void ReplaceAxisWordValue(QString& line, QChar letter, double value, bool add)
{
    // The digits are optional, so a bare letter matches as well and gets a number.
    const QRegularExpression word(QRegularExpression::escape(QString(letter)) +
                                  QStringLiteral("-?\\d*\\.?\\d*"));
    int from = 0;
    for (QRegularExpressionMatch match = word.match(line, from); match.hasMatch();
         match = word.match(line, from)) {
        bool ok = false;
        float old = match.capturedRef(0).mid(1).toFloat(&ok);
        if (!ok)
            old = 0;
        // With add set and value 50, "Z-12.5" becomes "Z37.5"; a bare "Z" counts as 0 and becomes
        // "Z50".
        const float next = add ? float(value + double(old)) : float(value);
        const QString replacement = QString(letter) + shortestFloat(next);
        line.replace(match.capturedStart(0), match.capturedLength(0), replacement);
        from = match.capturedStart(0) + replacement.size();
    }
}

QString TransformProgram(const TransformProgramParts& parts,
                         const QVector<TransformFixture>& fixtures, bool* typesAgree)
{
    QString text = parts.home + QLatin1Char('\n');
    QSet<QString> types;
    for (const TransformFixture& fixture : fixtures) {
        types.insert(fixture.type);
        QString above = fixture.anchorLine;
        // Only words already in the line change; none is added. With the anchor "G1 X10 Z-30
        // F800", this copy ends with Z0 and the rapid feed, and approach gets Z20 and F1500.
        ReplaceAxisWordValue(above, QLatin1Char('Z'), 0, false);
        ReplaceAxisWordValue(above, QLatin1Char('F'), parts.rapid, false);
        QString approach = fixture.anchorLine;
        ReplaceAxisWordValue(approach, QLatin1Char('Z'), 50, true);
        ReplaceAxisWordValue(approach, QLatin1Char('F'), 1500, false);
        for (const QString& line :
             {above, approach, fixture.anchorLine, parts.delay, parts.start, above})
            text += line + QLatin1Char('\n');
    }
    text += parts.home;
    // No fixtures leave the set empty, so agree is false and first() below is never called on an
    // empty list.
    const bool agree = types.size() == 1;
    if (typesAgree)
        *typesAgree = agree;
    if (!agree)
        return text;
    const TransformFixture& first = fixtures.first();
    return first.header + QLatin1Char('\n') + text + QLatin1Char('\n') + first.tail +
           QLatin1Char('\n');
}

QString CoordinateFile(int base, const QVector<CoordinateEntry>& fixtures, QStringList* skipped)
{
    QString text;
    for (int i = 0; i < fixtures.size(); ++i) {
        const CoordinateEntry& fixture = fixtures.at(i);
        if (!fixture.found) {
            if (skipped)
                skipped->append(fixture.name);
            // A skipped fixture still uses up its index, so later ones keep their numbers: with
            // base 100, the third fixture writes E102 and E105 even if the second is missing.
            continue;
        }
        text += QStringLiteral(";%1\n").arg(fixture.name);
        text += QStringLiteral("E%1 = %2\t\t;user fixture x value\n")
                    .arg(base + i)
                    .arg(double(fixture.corner[0]), 0, 'f', 3);
        text += QStringLiteral("E%1 = %2\t\t;user fixture z value\n")
                    .arg(base + 3 + i)
                    .arg(double(fixture.corner[2]), 0, 'f', 3);
    }
    return text;
}

QByteArray Utf8WithBom(const QString& text)
{
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace FixtureCode
