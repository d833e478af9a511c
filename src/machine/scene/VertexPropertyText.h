#pragma once
#include <QString>

class SoSFNode;

// Project files keep a work piece's mesh as the Inventor text of its vertex-property node. Coin's
// parser would accept any node there (file readers, textures fetching files, unknown types), so
// the text is first checked to be exactly one plain vertex property: its type name, braces, and
// only its own fields with numbers, brackets, commas and binding names as values.
namespace VertexPropertyText {

// True when text is the Inventor text of one SoVertexProperty and nothing else.
bool IsPlain(const QString& text);

// Sets field from text when IsPlain accepts it and Coin parses it to a SoVertexProperty; returns
// whether it did. On false the field is left empty and a warning is logged.
bool SetField(SoSFNode& field, const QString& text, const QString& owner);

} // namespace VertexPropertyText
