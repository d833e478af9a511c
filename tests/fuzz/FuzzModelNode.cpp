// Arbitrary text as a work piece's project-file object: the vertex-property and the
// coordinate-index texts (split at the first NUL byte). Reading must never crash; whatever model
// it keeps must index inside its own vertices.
#include "CoinInit.h"
#include "UserModelNode.h"

#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoVertexProperty.h>

#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SharedMethods::InitCoinDatabase();
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    (void)ready;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const int split = bytes.indexOf('\0');
    const QString vertices = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString indices = split < 0 ? QStringLiteral("[ 0, 1, 2, -1 ]")
                                      : QString::fromUtf8(bytes.mid(split + 1));
    auto* node = new UserModelNode;
    node->ref();
    node->ReadFrom({{QStringLiteral("name"), QStringLiteral("W")},
                    {QStringLiteral("switcher"), QStringLiteral("-3")},
                    {QStringLiteral("material"), QStringLiteral("0.5 0.5 0.5")},
                    {QStringLiteral("coordIndex"), indices},
                    {QStringLiteral("verticesProperty"), vertices}});
    auto* property = dynamic_cast<SoVertexProperty*>(node->shape->vertexProperty.getValue());
    const int count = property ? property->vertex.getNum() : 0;
    for (int i = 0; i < node->shape->coordIndex.getNum(); ++i)
        if (node->shape->coordIndex[i] < -1 || node->shape->coordIndex[i] >= count)
            std::abort();
    node->unref();
    return 0;
}
