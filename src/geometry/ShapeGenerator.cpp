/*
 * Loads a mesh file through SharedMethods::ImportTriangleMesh and hands its vertex and index lists
 * on as a Coin face set.
 */
#include "ShapeGenerator.h"

#include "SharedGeometry.h"

#include <QDebug>

SoIndexedFaceSet* ShapeGenerator::createStlShape(const QString& path)
{
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    QString error;
    if (!SharedMethods::ImportTriangleMesh(path, vertices, indices, &error)) {
        qDebug() << QStringLiteral("读取STL模型失败..文件:%1 行号:%2 错误信息:%3")
                        .arg(QString::fromUtf8(__FILE__))
                        .arg(__LINE__)
                        .arg(error);
        return nullptr;
    }
    // An import can succeed without leaving a triangle, since unusable faces are dropped.
    if (vertices.isEmpty() || indices.isEmpty())
        return nullptr;
    return SharedMethods::CreateIndexedFaceSet(vertices, indices, SbName());
}
