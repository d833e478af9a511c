#include "SharedGeometry.h"

#include <Inventor/SbString.h>
#include <Inventor/fields/SoField.h>
#include <Inventor/fields/SoSFMatrix.h>
#include <Inventor/fields/SoSFVec3f.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

bool isFinite(const SbVec3f& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Drops the triangles that use a corner which is not a finite number, and the corners no
// triangle uses any more; returns how many triangles went.
int dropNonFiniteTriangles(QVector<SbVec3f>& vertices, QVector<int>& indices)
{
    if (std::all_of(vertices.begin(), vertices.end(), isFinite))
        return 0;
    QVector<int> renumbered(vertices.size(), -1);
    QVector<SbVec3f> keptVertices;
    QVector<int> keptIndices;
    int dropped = 0;
    for (int i = 0; i + 4 <= indices.size(); i += 4) {
        const int* corner = indices.constData() + i;
        if (!isFinite(vertices[corner[0]]) || !isFinite(vertices[corner[1]]) ||
            !isFinite(vertices[corner[2]])) {
            ++dropped;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            int& number = renumbered[corner[k]];
            if (number < 0) {
                number = keptVertices.size();
                keptVertices.append(vertices[corner[k]]);
            }
            keptIndices.append(number);
        }
        keptIndices.append(-1);
    }
    vertices.swap(keptVertices);
    indices.swap(keptIndices);
    return dropped;
}

// True when the bytes are what the importer's STL reader takes: a binary file whose size is the
// one its triangle count gives, or a text that starts with "solid".
bool looksLikeStl(QFile& file)
{
    const qint64 size = file.size();
    const QByteArray head = file.read(84);
    if (size >= 84 && head.size() == 84) {
        const auto* count = reinterpret_cast<const uchar*>(head.constData() + 80);
        const quint32 triangles = quint32(count[0]) | quint32(count[1]) << 8 |
                                  quint32(count[2]) << 16 | quint32(count[3]) << 24;
        if (84 + 50 * qint64(triangles) == size)
            return true;
    }
    return head.trimmed().startsWith("solid");
}

// Why a file is not given to the importer at all; empty when it may be read.
QString refusalOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("the file does not exist");
    if (!info.isFile())
        return QStringLiteral("it is no regular file (a pipe, a device or a folder)");
    if (info.size() > SharedMethods::kMaxMeshFileBytes)
        return QStringLiteral("the file has %1 bytes, more than the %2 a mesh file may have")
            .arg(info.size())
            .arg(SharedMethods::kMaxMeshFileBytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    if (info.size() == 0)
        return QStringLiteral("the file is empty");
    if (!looksLikeStl(file))
        return QStringLiteral("it is no STL file (neither a binary one of the size its triangle "
                              "count gives nor a text one that starts with \"solid\")");
    return QString();
}

// Hands the importer one file under a name that only its STL reader claims, so that no other of
// its readers ever sees a model file, whatever the file is called: some of them end the process
// on a hostile file.
class StlOnlyFiles : public Assimp::DefaultIOSystem
{
public:
    static constexpr const char* kName = "model.stl";

    explicit StlOnlyFiles(const QString& path) : m_path(QFile::encodeName(path)) {}

    bool Exists(const char* file) const override
    {
        return qstrcmp(file, kName) == 0 && DefaultIOSystem::Exists(m_path.constData());
    }

    Assimp::IOStream* Open(const char* file, const char* mode) override
    {
        if (qstrcmp(file, kName) != 0)
            return nullptr;
        return DefaultIOSystem::Open(m_path.constData(), mode);
    }

private:
    QByteArray m_path;
};

} // namespace

namespace SharedMethods {

bool ImportTriangleMesh(const QString& path, QVector<SbVec3f>& vertices, QVector<int>& indices,
                        QString* error)
{
    vertices.clear();
    indices.clear();
    const QString refusal = refusalOf(path);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    Assimp::Importer importer;
    importer.SetIOHandler(new StlOnlyFiles(path)); // the importer owns it
    const aiScene* scene = importer.ReadFile(StlOnlyFiles::kName, aiProcess_Triangulate);
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) ||
        scene->mNumMeshes == 0) {
        if (error)
            *error = QString::fromUtf8(importer.GetErrorString())
                         .replace(QLatin1String(StlOnlyFiles::kName), path);
        return false;
    }

    int vertexTotal = 0;
    int faceTotal = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        vertexTotal += int(scene->mMeshes[m]->mNumVertices);
        faceTotal += int(scene->mMeshes[m]->mNumFaces);
    }
    vertices.reserve(vertexTotal);
    indices.reserve(faceTotal * 4);

    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        const int offset = vertices.size();
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D& p = mesh->mVertices[v];
            vertices.append(SbVec3f(p.x, p.y, p.z));
        }
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            // Points and lines survive triangulation; they are not surfaces of a body.
            if (face.mNumIndices != 3)
                continue;
            if (std::any_of(face.mIndices, face.mIndices + 3,
                            [mesh](unsigned i) { return i >= mesh->mNumVertices; }))
                continue;
            indices.append(offset + int(face.mIndices[0]));
            indices.append(offset + int(face.mIndices[1]));
            indices.append(offset + int(face.mIndices[2]));
            indices.append(-1);
        }
    }
    if (const int dropped = dropNonFiniteTriangles(vertices, indices))
        qWarning().noquote() << QStringLiteral("The mesh file %1 has %2 triangles with a corner "
                                               "that is not a finite number; they are left out.")
                                    .arg(path)
                                    .arg(dropped);
    return true;
}

void ReadSTLFile(const QString& path, QVector<SbVec3f>& vertices, QVector<int>& indices)
{
    const QFileInfo info(path);
    QFile file(path);
    // A pipe is not opened at all: opening it waits for a writer that may never come.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning().noquote() << QStringLiteral("Failed to open STL file: ") + path;
        return;
    }
    file.close();
    QString error;
    if (!ImportTriangleMesh(path, vertices, indices, &error)) {
        vertices.clear();
        indices.clear();
        qWarning().noquote() << QStringLiteral("Failed to load STL file: ") + path +
                                    QStringLiteral(" (%1)").arg(error);
    }
}

SoIndexedFaceSet* CreateIndexedFaceSet(const QVector<SbVec3f>& vertices,
                                       const QVector<int>& indices, const SbName& name)
{
    auto* faceSet = new SoIndexedFaceSet;
    faceSet->setName(name);
    auto* property = new SoVertexProperty;
    property->vertex.setValues(0, vertices.size(), vertices.constData());
    faceSet->vertexProperty.setValue(property);
    // Coin's index list starts with one index, 0, which setValues only overwrites: a model that
    // gave nothing must leave no index into its empty vertex list.
    faceSet->coordIndex.setNum(indices.size());
    faceSet->coordIndex.setValues(0, indices.size(), indices.constData());
    return faceSet;
}

QString FieldText(SoField& field)
{
    SbString text;
    field.get(text);
    return QString::fromUtf8(text.getString());
}

namespace {

// 0 for a number that is no finite number or lies beyond the bound; counts each such number.
float boundedCoordinate(float value, int& replaced)
{
    if (std::isfinite(value) && std::fabs(value) <= kMaxFileCoordinate)
        return value;
    ++replaced;
    return 0.0f;
}

// Reads text into a field of the same kind first, so that text Coin cannot read leaves the
// field alone; bound then holds each number of the value inside the file bound.
template <typename Field, typename Bound>
bool setBoundedFieldText(Field& field, const QString& text, int* replaced, Bound bound)
{
    Field read;
    if (!read.set(text.toUtf8().constData()))
        return false;
    auto value = read.getValue();
    int count = 0;
    bound(value, count);
    field.setValue(value);
    if (replaced)
        *replaced = count;
    return true;
}

} // namespace

bool SetMatrixFieldText(SoSFMatrix& field, const QString& text, int* replaced)
{
    return setBoundedFieldText(field, text, replaced, [](SbMatrix& matrix, int& count) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                matrix[r][c] = boundedCoordinate(matrix[r][c], count);
    });
}

bool SetVectorFieldText(SoSFVec3f& field, const QString& text, int* replaced)
{
    return setBoundedFieldText(field, text, replaced, [](SbVec3f& vector, int& count) {
        for (int i = 0; i < 3; ++i)
            vector[i] = boundedCoordinate(vector[i], count);
    });
}

} // namespace SharedMethods

fcl::Transform3f SbMatrixToTransform(const SbMatrix& matrix)
{
    fcl::Transform3f transform;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            transform.matrix()(r, c) = matrix[c][r];
    return transform;
}

SbMatrix TransformToSbMatrix(const fcl::Transform3f& transform)
{
    SbMatrix matrix;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix[c][r] = transform.matrix()(r, c);
    return matrix;
}

SbVec3f StringToSbVec3f(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QVector<QStringRef> parts = trimmed.splitRef(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return SbVec3f(0, 0, 0);
    SbVec3f vector;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const float value = parts.at(i).toFloat(&ok);
        vector[i] = ok && std::isfinite(value) ? value : 0.0f;
    }
    return vector;
}

QString MatrixToString(const fcl::Transform3f& transform)
{
    QString text;
    for (int r = 0; r < 4; ++r) {
        QStringList row;
        for (int c = 0; c < 4; ++c)
            row << QString::number(transform.matrix()(r, c), 'f', 3);
        text += row.join(QLatin1Char(' ')) + QLatin1Char('\n');
    }
    return text;
}
