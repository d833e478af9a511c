// Arbitrary JSON text as the program section of a project file (current and older layout) and as
// clipboard text, read by the program tree on the sample gantry: items of every kind, their
// programs converted as they are read, header and tail records. Nothing may crash or hang; what
// the tree saves after reading then reads back to the same section.
#include "CodeManagerItem.h"
#include "HubFuzzSupport.h"
#include "TreeWidgetManager.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

TreeWidgetManager* tree()
{
    static std::unique_ptr<TreeWidgetManager> instance = [] {
        HubFuzz::Hub();
        return std::make_unique<TreeWidgetManager>();
    }();
    return instance.get();
}

void readBackToItself(TreeWidgetManager* programs)
{
    const QJsonObject saved = programs->Save();
    programs->Load(saved, false);
    if (programs->Save() != saved)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The previous input's items go before the machine is reset: a reset regenerates every item
    // there is, which charged each input with the work of the one before (an empty input took
    // seconds after a long one, and its timeout did not reproduce alone).
    TreeWidgetManager* programs = tree();
    programs->GetRoot()->RemoveAllItems();
    HubFuzz::FreshHub();
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const QJsonObject section = QJsonDocument::fromJson(bytes).object();
    programs->Load(section, false);
    readBackToItself(programs);
    programs->Load(section, true);
    readBackToItself(programs);
    for (const auto& item : UserTopItem::ClipboardTextToItems(HubFuzz::Text(data, size)))
        delete item.first;
    return 0;
}
