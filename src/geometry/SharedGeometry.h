#pragma once
#include <Inventor/SbLinear.h>
#include <Inventor/SbName.h>

#include <fcl/common/types.h>

#include <QString>
#include <QVector>

class SoField;
class SoIndexedFaceSet;

// Shared geometry: mesh reading and face-set building, and the conversion of Coin matrices for
// the collision library. Used by the tool library and the machine scene alike, so it depends on
// neither.
namespace SharedMethods {

// Reads an STL file (ASCII or binary, any number of solids) into one merged vertex list and a
// face-index list in Coin's indexed-face-set form (three indices, then -1, per triangle). A file
// that cannot be opened leaves both lists as they were; one the importer cannot read leaves
// them empty. Faces that are not triangles are skipped.
void ReadSTLFile(const QString& path, QVector<SbVec3f>& vertices, QVector<int>& indices);

// The importer step of ReadSTLFile without the file test: true when a scene with meshes was
// read; otherwise the importer's error text goes to error (when given).
bool ImportTriangleMesh(const QString& path, QVector<SbVec3f>& vertices, QVector<int>& indices,
                        QString* error = nullptr);

// A new indexed face set named name whose own vertex property holds the vertices and whose
// coordinate index holds indices. Nothing references it yet: the caller adds or refs it.
SoIndexedFaceSet* CreateIndexedFaceSet(const QVector<SbVec3f>& vertices,
                                       const QVector<int>& indices, const SbName& name);

// A Coin field's value in Coin's own text form (what SoField::set reads back).
QString FieldText(SoField& field);

} // namespace SharedMethods

// Coin matrices act on row vectors (translation in the last row); the collision library's
// transforms act on column vectors (translation in the last column). The result is the transpose.
fcl::Transform3f SbMatrixToTransform(const SbMatrix& matrix);

// The inverse of SbMatrixToTransform.
SbMatrix TransformToSbMatrix(const fcl::Transform3f& transform);

// A vector from its text "x y z": the text is trimmed and split at blanks (empty parts skipped);
// exactly three parts give the three values, any other count gives (0, 0, 0). A part that is no
// finite number (also "inf" or "nan", which would spread through every transform) reads as 0.
SbVec3f StringToSbVec3f(const QString& text);

// A 4 x 4 transform as four lines (one per matrix row), numbers with 3 decimals separated by
// single blanks, each line ended by a line feed.
QString MatrixToString(const fcl::Transform3f& transform);
