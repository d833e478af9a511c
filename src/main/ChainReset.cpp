#include "ChainReset.h"

#include "ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace ChainReset {

QStringList Candidates()
{
    const QString folder = QStringLiteral("machineSample");
    QStringList candidates;
    for (const QString& name : ProgramFolder::InstalledEntries(folder, {QStringLiteral("*.xml")})) {
        const QString relative = folder + QLatin1Char('/') + name;
        if (HasMachineParameters(ProgramFolder::InstalledPath(relative)))
            candidates << relative;
    }
    return candidates;
}

bool HasMachineParameters(const QString& path)
{
    // A pipe or a device could keep the reader waiting for ever.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("machineParameters"))
            return true;
    }
    return false;
}

int PreselectedIndex(const QStringList& candidates, const QString& current)
{
    return qMax(0, candidates.indexOf(current));
}

} // namespace ChainReset
