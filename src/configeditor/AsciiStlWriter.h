#pragma once
#include <QByteArray>
#include <QString>

// Turns a triangle mesh given as two texts, as descriptions of the older layout embed it (the
// vertex coordinates, three per vertex, and the vertex numbers, three per facet), into an ASCII
// STL solid named MySTL. Both texts are trimmed and split at every single blank, empty tokens
// kept; a token that is not a number counts as 0. A trailing group of fewer than three vertex
// numbers is ignored, and so is every facet that names a vertex the vertex text does not hold
// completely (a negative number, or one past its end). Numbers are written as %g writes them;
// each facet's normal is (B - A) x (C - A) made unit length, 0 0 0 for a degenerate facet.

// The file's text.
QByteArray AsciiStlText(const QString& vertices, const QString& triangles);

// Writes the text to path (absolute or relative to the working directory), creating missing
// folders first and replacing the file atomically. A link in the file's place is replaced, and a
// folder of the file that is a link is refused: neither carries the mesh out of its folder. A mesh
// whose file would be larger than the program reads back as a model (a description of ten
// million triangles would take gigabytes as text) is refused before it fills the memory. A file
// that cannot be written is logged as a warning and false is returned.
bool WriteAsciiStl(const QString& vertices, const QString& triangles, const QString& path);

// Tests: a smaller bound on the file (0 restores the model reader's).
void SetLargestStlFileForTesting(qint64 bytes);
