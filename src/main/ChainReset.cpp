#include "ChainReset.h"

#include "ProgramFolder.h"

#include "BoundedFile.h"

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
    // Read as every machine description: a regular file only (a pipe or a device could keep the
    // reader waiting for ever), no larger than a description can be.
    QByteArray content;
    if (BoundedFile::Read(path, BoundedFile::Kind::MachineDescription, &content) !=
        BoundedFile::Status::Read)
        return false;
    QXmlStreamReader xml(content);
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
