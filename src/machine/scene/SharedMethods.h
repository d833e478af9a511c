#pragma once
#include <Inventor/SbLinear.h>
#include <Inventor/SbName.h>

#include <fcl/common/types.h>

#include <QList>
#include <QString>
#include <QVector>

class QWidget;
class SoField;
class SoIndexedFaceSet;

// Small stateless helpers shared by several subsystems: mesh reading and face-set building, the
// conversion of Coin matrices for the collision library, and G-code text rewriting.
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

// For each axis id (letters of the chain's axis map): when both texts hold a word of that axis,
// every whole word equal to target's first such word is replaced in target by source's first
// such word (X1 -> X5 leaves X10 alone). Failures are logged; target then keeps that axis.
void ReplaceSpecifyAxis(const QString& source, QString& target, const QString& chain,
                        const QList<int>& axisIds);

// text, then one line per group: text's last line with the axes of that group and of all groups
// before it moved to source's values. With one group or none: text, a line feed, source.
QString AppendStagedAxisMoves(const QString& text, const QString& source, const QString& chain,
                              const QList<QList<int>>& groups);

// A negative speed on a spindle that may not turn in reverse becomes positive, and the user is
// told so. An unknown spindle number changes nothing.
void CheckRpmReverse(int spindleNumber, float& speed, QWidget* parent);

} // namespace SharedMethods

// Rewrites the words of each axis of the chain written with the axis's nickname to its letter
// (U10.5 Y3 -> X10.5Y3 for the nickname U of X; the one blank after the number goes too). Empty
// lines are dropped; the lines are joined with line feeds.
void ReplaceAxisNickNames(QString& program, const QString& chain);

// Coin matrices act on row vectors (translation in the last row); the collision library's
// transforms act on column vectors (translation in the last column). The result is the transpose.
fcl::Transform3f SbMatrixToTransform(const SbMatrix& matrix);

// The inverse of SbMatrixToTransform.
SbMatrix TransformToSbMatrix(const fcl::Transform3f& transform);

// A 4 x 4 transform as four lines (one per matrix row), numbers with 3 decimals separated by
// single blanks, each line ended by a line feed.
QString MatrixToString(const fcl::Transform3f& transform);
