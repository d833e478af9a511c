#pragma once
#include <QString>
#include <QVector>

#include <memory>

class AuxiliaryAxis;
class ToolData;

namespace VESK {

// An NC item of the job as the user post-processor and the machine-state planner read it. The job
// tree's item base implements it; the post-processor sits below the job tree and sees its items
// only through this interface. The post-processor never keeps an item beyond one run.
class PostProcessorItem
{
public:
    virtual ~PostProcessorItem() = default;

    // Only checked items are cut.
    virtual bool IsChecked() const = 0;
    // The item's kinematic chain text (node names joined by "->").
    virtual QString GetItemChain() const = 0;
    // The item's tool (owned by the tool library or the item), or null.
    virtual const ToolData* GetItemTool() const = 0;
    // The spindle speed the item is cut at.
    virtual double GetItemRpm() const = 0;
    // A curve item joins the item before it to the item after it.
    virtual bool IsCurveItem() const = 0;
    // The rapid approach, the rapid departure and the time-optimal path of the item.
    virtual QString GetLeadIn() const = 0;
    virtual QString GetLeadOut() const = 0;
    virtual QString GetIsoCode() const = 0;
};

// The four motion lines a top item keeps for one chain: the chain's header and tail (where its
// program starts and ends) and the first and last lines of its first and last checked items.
struct HeaderTailLines
{
    QString header;
    QString tail;
    QString itemHeader;
    QString itemTail;
};

// A top item of the job (one work coordinate system) as the user post-processor reads it; the
// job tree's top item implements it.
class PostProcessorTopItem
{
public:
    virtual ~PostProcessorTopItem() = default;

    // The name of the work coordinate system, for example G54.
    virtual QString GetWorkCoordinateSystemName() const = 0;
    // The NC items below the top item in tree order, checked or not.
    virtual QVector<PostProcessorItem*> GetOutputItems() const = 0;
    // The chain's auxiliary axis (id 6), or null.
    virtual std::shared_ptr<AuxiliaryAxis> GetAuxiliaryAxis() const = 0;
    // The header and tail record of the chain: false, lines untouched, when there is none.
    virtual bool FindHeaderTail(const QString& chain, HeaderTailLines& lines) const = 0;
};

} // namespace VESK
