#pragma once
#include <QList>
#include <QString>

#include <string>

class ToolData;

namespace VESK {

// Interface of everything that works with the installed tools (NC items, item editors, the
// machine scene hub, the command processor, the controller panel). The tool library window keeps
// the registry of observers, hands each a fresh copy of the installed-tool list after every
// change and asks all of them before a tool is removed.
//
// Used as a second base beside the implementer's Qt base. The tools in ToolList belong to the
// tool library window; an observer never deletes them. An observer that is destroyed while still
// registered takes itself out of the registry, so the window never calls a dead observer.
class ToolObserver
{
public:
    ToolObserver() = default;
    ToolObserver(const ToolObserver&) = delete;
    ToolObserver& operator=(const ToolObserver&) = delete;

    // Receives the current installed-tool list (a copy the observer may keep and change).
    virtual void UpdateToolList(QList<ToolData*> tools) = 0;

    // Whether the tool may be removed: false means this observer uses it.
    virtual bool IsToolChanged(ToolData* tool) = 0;

    virtual ~ToolObserver();

    // The first tool of ToolList whose description (ToolData::GetDescription) equals the text
    // exactly, or null.
    ToolData* FindTool(const QString& description) const;

    QList<ToolData*> ToolList;
    std::string ObserverName; // the name it was registered under
};

} // namespace VESK
