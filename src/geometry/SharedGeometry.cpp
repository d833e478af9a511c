#include "SharedGeometry.h"

#include <Inventor/SbString.h>
#include <Inventor/fields/SoField.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace SharedMethods {

bool ImportTriangleMesh(const QString& path, QVector<SbVec3f>& vertices, QVector<int>& indices,
                        QString* error)
{
    vertices.clear();
    indices.clear();
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(QFile::encodeName(path).constData(), aiProcess_Triangulate);
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) ||
        scene->mNumMeshes == 0) {
        if (error)
            *error = QString::fromUtf8(importer.GetErrorString());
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
    return true;
}

void ReadSTLFile(const QString& path, QVector<SbVec3f>& vertices, QVector<int>& indices)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "SharedMethods::ReadSTLFile" << QStringLiteral("Failed to open STL file: ") + path;
        return;
    }
    file.close();
    if (!ImportTriangleMesh(path, vertices, indices)) {
        vertices.clear();
        indices.clear();
        qDebug() << QStringLiteral("Failed to load STL file: ") + path;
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
    faceSet->coordIndex.setValues(0, indices.size(), indices.constData());
    return faceSet;
}

QString FieldText(SoField& field)
{
    SbString text;
    field.get(text);
    return QString::fromUtf8(text.getString());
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
