/*
 * Lets a mesh text reach Coin's parser only after a check of its own. tokenize splits the text,
 * IsPlain walks the tokens while tracking whether a field has begun and a bracket is open, and
 * SetField parses what passed and then checks the type of the resulting node. The token walk
 * judges form only; whether the values suit their field is left to Coin.
 */
#include "VertexPropertyText.h"

#include <Inventor/fields/SoSFNode.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <QDebug>
#include <QRegularExpression>
#include <QSet>

namespace VertexPropertyText {

namespace {

// Braces, brackets and commas become tokens of their own even without spaces around them:
// "vertex[0 1,2]" gives vertex, [, 0, 1, a comma, 2 and ].
QStringList tokenize(const QString& text)
{
    QStringList tokens;
    QString word;
    auto flush = [&]() {
        if (!word.isEmpty())
            tokens << word;
        word.clear();
    };
    for (const QChar c : text) {
        if (c.isSpace()) {
            flush();
        } else if (c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('[') ||
                   c == QLatin1Char(']') || c == QLatin1Char(',')) {
            flush();
            tokens << QString(c);
        } else {
            word += c;
        }
    }
    flush();
    return tokens;
}

bool isFieldName(const QString& token)
{
    static const QSet<QString> names{
        QStringLiteral("vertex"),      QStringLiteral("normal"),
        QStringLiteral("texCoord"),    QStringLiteral("texCoord3"),
        QStringLiteral("orderedRGBA"), QStringLiteral("materialBinding"),
        QStringLiteral("normalBinding")};
    return names.contains(token);
}

bool isValueToken(const QString& token)
{
    // Accepts forms such as "-1.5e3", "3.", ".5" and "0xff"; "1e" and "nan" match neither pattern.
    static const QRegularExpression number(
        QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$|^0[xX][0-9a-fA-F]+$"));
    static const QSet<QString> bindings{
        QStringLiteral("OVERALL"),          QStringLiteral("PER_PART"),
        QStringLiteral("PER_PART_INDEXED"), QStringLiteral("PER_FACE"),
        QStringLiteral("PER_FACE_INDEXED"), QStringLiteral("PER_VERTEX"),
        QStringLiteral("PER_VERTEX_INDEXED")};
    return number.match(token).hasMatch() || bindings.contains(token);
}

} // namespace

bool IsPlain(const QString& text)
{
    const QStringList tokens = tokenize(text);
    // The shortest text accepted is the type name with an empty pair of braces, which is three
    // tokens.
    if (tokens.size() < 3)
        return false;
    if (tokens.first() != QLatin1String("VertexProperty") &&
        tokens.first() != QLatin1String("SoVertexProperty"))
        return false;
    if (tokens.at(1) != QLatin1String("{") || tokens.last() != QLatin1String("}"))
        return false;

    bool inField = false;
    bool inBrackets = false;
    // The type name and both outer braces are left out of the walk, so a further brace inside is
    // refused like any unknown word. A value before the first field name is refused too, and a
    // field name inside brackets counts as a bad value.
    for (int i = 2; i < tokens.size() - 1; ++i) {
        const QString& token = tokens.at(i);
        if (!inBrackets && isFieldName(token)) {
            inField = true;
        } else if (!inField) {
            return false;
        } else if (token == QLatin1String("[")) {
            if (inBrackets)
                return false;
            inBrackets = true;
        } else if (token == QLatin1String("]")) {
            if (!inBrackets)
                return false;
            inBrackets = false;
        } else if (token != QLatin1String(",") && !isValueToken(token)) {
            return false;
        }
    }
    // A list still open at the closing brace makes the text invalid.
    return !inBrackets;
}

bool SetField(SoSFNode& field, const QString& text, const QString& owner)
{
    // Emptied first, so that a refused text cannot leave the previous mesh in the field.
    field.setValue(nullptr);
    if (!IsPlain(text)) {
        qWarning() << owner << "rejected a vertex property text that is not a plain vertex property";
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // The null test must come before the type test, which reads the node. The type must match
    // exactly; a derived class would be refused.
    if (!field.set(bytes.constData()) || !field.getValue() ||
        field.getValue()->getTypeId() != SoVertexProperty::getClassTypeId()) {
        // Coin may already have put a node of another type into the field, so it is emptied again.
        field.setValue(nullptr);
        qWarning() << owner << "could not read its vertex property text";
        return false;
    }
    return true;
}

} // namespace VertexPropertyText
