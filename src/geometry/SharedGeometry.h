#pragma once
#include <Inventor/SbLinear.h>
#include <Inventor/SbName.h>

#include <fcl/common/types.h>

#include <QString>
#include <QVector>

class SoField;
class SoSFMatrix;
class SoSFVec3f;
class SoIndexedFaceSet;

// Shared geometry: mesh reading and face-set building, and the conversion of Coin matrices for
// the collision library. Used by the tool library and the machine scene alike, so it depends on
// neither.
namespace SharedMethods {

// The largest mesh file that is read: far above the million-triangle models the program
// handles (about 50 MB binary, 250 MB ASCII), far below what would exhaust the memory.
constexpr qint64 kMaxMeshFileBytes = qint64(1) << 29; // 512 MiB

// Reads an STL file (ASCII or binary, any number of solids) into one merged vertex list and a
// face-index list in Coin's indexed-face-set form (three indices, then -1, per triangle). A file
// that cannot be opened, or is no regular file (a pipe, a device, a folder), leaves both lists as
// they were; one the importer cannot read, or one larger than kMaxMeshFileBytes, leaves them
// empty. Each failure writes a warning naming the file. Faces that are not triangles are skipped.
void ReadSTLFile(const QString& path, QVector<SbVec3f>& vertices, QVector<int>& indices);

// The importer step of ReadSTLFile: true when a scene with meshes was read; otherwise the reason
// (the importer's error text, or why the file was not read at all) goes to error (when given).
// Only regular files of at most kMaxMeshFileBytes are read: a pipe would keep the importer
// waiting for ever, a huge file would fill the memory. Triangles with a corner that is not a
// finite number are dropped with the corners only they use, and a warning counts them: such a
// corner spoils the bounds of the whole body (it shows nothing and touches everything).
bool ImportTriangleMesh(const QString& path, QVector<SbVec3f>& vertices, QVector<int>& indices,
                        QString* error = nullptr);

// A new indexed face set named name whose own vertex property holds the vertices and whose
// coordinate index holds indices. Nothing references it yet: the caller adds or refs it.
SoIndexedFaceSet* CreateIndexedFaceSet(const QVector<SbVec3f>& vertices,
                                       const QVector<int>& indices, const SbName& name);

// A Coin field's value in Coin's own text form (what SoField::set reads back).
QString FieldText(SoField& field);

// The largest coordinate a position read from a project file may have: a kilometre, far beyond
// any machine's travel, far inside what the scene and the panels' slider steps can hold.
constexpr float kMaxFileCoordinate = 1e6f;

// Reads a matrix or a vector in Coin's text form (FieldText) back into the field, as a project
// file gives it. Text Coin cannot read leaves the field as it was and gives false. Numbers that
// are not finite or lie beyond kMaxFileCoordinate count as 0, as Coin itself reads a number
// beyond the float range; replaced (when given) counts them, so that the caller can say so.
bool SetMatrixFieldText(SoSFMatrix& field, const QString& text, int* replaced = nullptr);
bool SetVectorFieldText(SoSFVec3f& field, const QString& text, int* replaced = nullptr);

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
