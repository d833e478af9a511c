// Arbitrary bytes as the chain-saw library ChainSawLib/ChainSawLibrary.ini: every group (and a
// name the file does not hold) is loaded into a tool as the tool editor does, the tool's object
// form is written and its scene nodes are built (the model and the picture are files the group
// names). Nothing may crash, hang or read a picture beyond its size bound.
#include "CoinInit.h"
#include "FileFuzzSupport.h"
#include "ToolData.h"

#include <Inventor/nodes/SoSeparator.h>

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FileFuzz::StartApplication<QGuiApplication>(argc, argv); // pictures need a GUI one
    SharedMethods::InitCoinDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = FileFuzz::Fresh(
        {{QStringLiteral("ChainSawLib/ChainSawLibrary.ini"), FileFuzz::Bytes(data, size)}});
    QStringList groups =
        ChainSawNames(folder + QStringLiteral("/ChainSawLib/ChainSawLibrary.ini")).mid(0, 8);
    groups.append(QStringLiteral("not in the file"));
    for (const QString& group : groups) {
        ToolData tool;
        tool.LoadChainSawData(group);
        tool.ToJsonObject();
        tool.GetTransformMatrix();
        if (SoSeparator* separator = tool.GetSeparator()) {
            separator->ref();
            separator->unref();
        }
    }
    return 0;
}
