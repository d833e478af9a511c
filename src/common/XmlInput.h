#pragma once
#include "BoundedFile.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QDomDocument;
class QDomNode;

// Every XML document that comes from outside (machine descriptions, fixture files, post-processor
// files) is parsed through here. Qt's DOM parser recurses once per element level and overflows
// the stack on a document nested some ten thousand levels deep, so such a document is refused
// before it is parsed; none of ours comes anywhere near the limit.
namespace XmlInput {

// Deepest element nesting an outside document may have.
constexpr int kMaxElementDepth = 256;

// Why a document was refused, and where.
struct Error
{
    QString message;
    qint64 line = 0;
    qint64 column = 0;
};

// Where content first nests elements deeper than limit, or nothing when it does not. A document
// that is not well-formed is counted as a tolerant parser could read it (its other faults are
// left to the parser, which reports them in its own words).
std::optional<Error> FindTooDeep(const QByteArray& content, int limit = kMaxElementDepth);

// Parses content into document unless it nests too deep. On failure returns false, leaves
// document empty (none of a half-built tree may be used) and fills error when given.
bool Parse(const QByteArray& content, QDomDocument& document, Error* error = nullptr);

// Reads the regular file at path (a device or a pipe could keep the reader waiting for ever) of
// no more than the kind's bound and parses it as Parse does.
bool ReadFile(const QString& path, BoundedFile::Kind kind, QDomDocument& document,
              Error* error = nullptr);

// The text without the characters an XML file cannot hold: control characters other than tab,
// line feed and carriage return, U+FFFE, U+FFFF and halves of surrogate pairs.
QString WritableText(const QString& text);

// Takes those characters out of every text, attribute value, comment and processing instruction
// under node. Qt's writer leaves them out as it writes; a document that is read to be written
// again drops them as it is read, before any of its texts is trimmed or used, so that what is
// written reads back as it was written.
void DropUnwritableCharacters(const QDomNode& node);

} // namespace XmlInput
