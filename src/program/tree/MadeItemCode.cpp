#include "MadeItemCode.h"

#include "CodeManagerItem.h"
#include "ItemCodeText.h"
#include "multiThreadedTimeOptimal.h"

#include <QDebug>

namespace VESK {
namespace MadeItemCode {

Parts Split(const QString& machineCode)
{
    QStringList lines = ItemCodeText::NonEmptyLines(machineCode);
    Parts parts;
    if (lines.isEmpty())
        return parts;
    parts.leadIn = lines.first();
    parts.leadOut = lines.size() < 3
                        ? lines.last()
                        : lines.at(lines.size() - 2) + QLatin1Char('\n') + lines.last();
    lines.removeLast();
    parts.body = lines.join(QLatin1Char('\n'));
    return parts;
}

void Finish(CodeManagerItem& item, const QString& workCode, const QString& machineCode)
{
    if (!item.TopItem()) {
        qCritical() << "parent is nullptr.";
        Fail(item);
        return;
    }
    const Parts parts = Split(machineCode);
    const QString optimised =
        TimeOptimalIsoCode(parts.body, item.Chain, item.TopAuxiliaryAxis(), 1.0, false);
    item.SetCode(parts.leadIn, parts.leadOut, optimised, workCode);
    item.UpdateTime();
    item.UpdateItemText();
    item.UpdateNeighbourCurveItems();
}

void Fail(CodeManagerItem& item)
{
    item.SetCode(QString(), QString(), QString(), QString());
    item.UpdateItemText();
}

} // namespace MadeItemCode
} // namespace VESK
