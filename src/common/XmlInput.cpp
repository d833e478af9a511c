#include "XmlInput.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QXmlStreamReader>

#include <algorithm>

namespace XmlInput {

namespace {

Error tooDeep(int limit, qint64 line, qint64 column)
{
    return Error{QStringLiteral("elements nested deeper than %1").arg(limit), line, column};
}

// The nesting as the stream reader sees it: exact for a well-formed document, entities
// included. It stops at the first fault, and it refuses a whole document whose bytes do not
// decode before reading a single element, which the DOM parser reads all the same.
std::optional<Error> streamDepth(const QByteArray& content, int limit)
{
    QXmlStreamReader reader(content);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > limit)
            return tooDeep(limit, reader.lineNumber(), reader.columnNumber());
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return std::nullopt;
}

// The nesting as a tolerant reader could see it, over the whole text whatever faults it has:
// every "<name" opens an element and every "</" closes one, a tag ending in "/>" closes its own;
// comments, CDATA sections, processing instructions and declarations (with a DOCTYPE's internal
// subset) are passed over, and quotes are honoured inside tags. For a well-formed document it
// counts as the stream reader does.
class TolerantDepth
{
public:
    TolerantDepth(const QString& text, int limit) : m_text(text), m_limit(limit) {}

    std::optional<Error> Find()
    {
        int depth = 0;
        for (int i = m_text.indexOf(QLatin1Char('<')); i >= 0 && i < m_text.size();
             i = m_text.indexOf(QLatin1Char('<'), i)) {
            const QChar next = at(i + 1);
            if (startsWith(i, "<!--")) {
                i = after(i + 4, "-->");
            } else if (startsWith(i, "<![CDATA[")) {
                i = after(i + 9, "]]>");
            } else if (next == QLatin1Char('?')) {
                i = after(i + 2, "?>");
            } else if (next == QLatin1Char('!')) {
                i = afterTag(i + 2, true);
            } else if (next == QLatin1Char('/')) {
                depth = std::max(0, depth - 1);
                i = afterTag(i + 2);
            } else {
                if (++depth > m_limit)
                    return tooDeep(m_limit, lineOf(i), columnOf(i));
                const int end = afterTag(i + 1);
                if (end <= m_text.size() && at(end - 2) == QLatin1Char('/'))
                    --depth;
                i = end;
            }
        }
        return std::nullopt;
    }

private:
    QChar at(int i) const { return i >= 0 && i < m_text.size() ? m_text.at(i) : QChar(); }
    bool startsWith(int i, const char* marker) const
    {
        return m_text.midRef(i).startsWith(QLatin1String(marker));
    }
    // Just past the next marker from i, or past the end of the text.
    int after(int i, const char* marker) const
    {
        const int found = m_text.indexOf(QLatin1String(marker), i);
        return found < 0 ? m_text.size() + 1 : found + int(qstrlen(marker));
    }
    // Just past the '>' that ends a tag, quotes honoured; in a declaration (a DOCTYPE) the
    // internal subset in brackets may hold declarations and quoted markup of its own.
    int afterTag(int i, bool declaration = false) const
    {
        int brackets = 0;
        QChar quote;
        for (; i < m_text.size(); ++i) {
            const QChar c = m_text.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (declaration && c == QLatin1Char('[')) {
                ++brackets;
            } else if (declaration && c == QLatin1Char(']')) {
                brackets = std::max(0, brackets - 1);
            } else if (c == QLatin1Char('>') && brackets == 0) {
                return i + 1;
            }
        }
        return m_text.size() + 1;
    }
    qint64 lineOf(int i) const { return m_text.leftRef(i).count(QLatin1Char('\n')) + 1; }
    qint64 columnOf(int i) const { return i - m_text.lastIndexOf(QLatin1Char('\n'), i - 1); }

    const QString& m_text;
    const int m_limit;
};

// The text as the DOM parser decodes it: by its byte order mark, otherwise as UTF-8 with
// undecodable bytes replaced (the markup of any ASCII-based encoding comes through unchanged).
QString tolerantText(const QByteArray& content)
{
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    return QTextCodec::codecForUtfText(content, utf8)->toUnicode(content);
}

} // namespace

std::optional<Error> FindTooDeep(const QByteArray& content, int limit)
{
    if (std::optional<Error> deep = streamDepth(content, limit))
        return deep;
    return TolerantDepth(tolerantText(content), limit).Find();
}

bool Parse(const QByteArray& content, QDomDocument& document, Error* error)
{
    document = QDomDocument();
    if (const std::optional<Error> deep = FindTooDeep(content)) {
        if (error)
            *error = *deep;
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(content, false, &message, &line, &column)) {
        document = QDomDocument();
        if (error)
            *error = Error{message, line, column};
        return false;
    }
    return true;
}

QString WritableText(const QString& text)
{
    const auto unwritable = [&text](int i, int* length) {
        const QChar c = text.at(i);
        *length = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            *length = 2;
            return false;
        }
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE ||
               u == 0xFFFF || c.isSurrogate();
    };
    QString out;
    bool changed = false;
    for (int i = 0, length = 1; i < text.size(); i += length) {
        if (unwritable(i, &length)) {
            if (!changed)
                out = text.left(i);
            changed = true;
        } else if (changed) {
            out.append(text.midRef(i, length));
        }
    }
    return changed ? out : text;
}

void DropUnwritableCharacters(const QDomNode& node)
{
    if (node.isElement()) {
        const QDomNamedNodeMap attributes = node.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            QDomAttr attribute = attributes.item(i).toAttr();
            attribute.setValue(WritableText(attribute.value()));
        }
    } else if (node.isCDATASection()) {
        QDomCDATASection section = node.toCDATASection();
        section.setData(WritableText(section.data()));
    } else if (node.isCharacterData()) { // text and comments
        QDomCharacterData data = node.toCharacterData();
        data.setData(WritableText(data.data()));
    } else if (node.isProcessingInstruction()) {
        QDomProcessingInstruction instruction = node.toProcessingInstruction();
        instruction.setData(WritableText(instruction.data()));
    }
    // Elements nest no deeper than kMaxElementDepth in a document that was parsed here.
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        DropUnwritableCharacters(child);
}

bool ReadFile(const QString& path, BoundedFile::Kind kind, QDomDocument& document, Error* error)
{
    document = QDomDocument();
    QByteArray content;
    switch (BoundedFile::Read(path, kind, &content)) {
    case BoundedFile::Status::CannotOpen:
        if (error)
            *error = Error{QStringLiteral("not a readable file: %1").arg(path)};
        return false;
    case BoundedFile::Status::TooLarge:
        if (error)
            *error = Error{BoundedFile::TooLargeLogText(path, kind)};
        return false;
    case BoundedFile::Status::Read:
        break;
    }
    return Parse(content, document, error);
}

} // namespace XmlInput
