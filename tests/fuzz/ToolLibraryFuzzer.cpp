// Feeds arbitrary bytes to the tool library reader as a toollib.json and as a project's
// "toolList": neither may crash, hang or leak a tool.
#include "ToolData.h"
#include "ToolLibraryFile.h"

#include <QGuiApplication>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

// Unreadable entries are logged; at fuzzing speed that output only slows the run.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Pictures in tool entries need a GUI application; no screen is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropMessage);
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), int(size));
    const ToolLibraryFile::ReadResult result = ToolLibraryFile::Parse(content);
    for (const auto& tool : result.tools)
        tool->ToJsonObject();
    const QJsonDocument document = QJsonDocument::fromJson(content);
    const QJsonValue toolList =
        document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    ToolLibraryFile::ReadToolList(toolList);
    return 0;
}
