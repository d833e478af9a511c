#include "StartUp.h"

#include "Kinemaflux.h"
#include "LanguageReader.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <iostream>

namespace StartUp {

void PrepareTrajectoryLibrary()
{
    std::cout << "set kmx logger level" << std::endl;
    KMX::SetLoggerLevel("error");
    std::cout << "call kmx initialize" << std::endl;
    KMX::Initialize("zh");
    std::cout << "kmx initialize finished!" << std::endl;
}

QStringList MachineDescriptionChoices()
{
    const QDir folder(ProgramFolder::Path() + QStringLiteral("/machineSample"));
    QStringList names = folder.entryList({QStringLiteral("*.xml")}, QDir::NoFilter,
                                         QDir::Name | QDir::IgnoreCase);
    names.removeAll(QStringLiteral("machineSample.xml"));
    // The default auto clamp shipped beside the machines is a fixture file, not a machine.
    names.removeAll(QStringLiteral("defaultLoadingAutoClamp.xml"));
    return names;
}

ConfigChoice SettleMachineDescription(ParaReader& reader)
{
    const QString stored = reader.Text(QStringLiteral("Config/UsedConfig"));
    const QFileInfo candidate(ProgramFolder::Path() + QLatin1Char('/') + stored);
    if (candidate.exists() && candidate.isFile())
        return {ConfigOutcome::Found, candidate.filePath()};

    Prompts::ItemRequest request;
    request.title = VESK::Tr(QStringLiteral("Main"), QStringLiteral("SelectConfig"));
    request.label = request.title;
    request.items = MachineDescriptionChoices();
    const std::optional<QString> chosen = Prompts::Handler().GetItem(request);
    if (!chosen || chosen->isEmpty())
        return {ConfigOutcome::Cancelled, QString()};

    const QString relative = QStringLiteral("machineSample/") + *chosen;
    const QFileInfo file(relative);
    if (!file.exists() || !file.isFile()) {
        Prompts::Information(nullptr, VESK::Tr(QStringLiteral("Main"), QStringLiteral("Title")),
                             VESK::Tr(QStringLiteral("Main"), QStringLiteral("ConfigFileErrorMsg")),
                             QMessageBox::Ok, QStringLiteral(":/Icon/Logo.png"));
        return {ConfigOutcome::Missing, QString()};
    }
    reader.Settings()->setValue(QStringLiteral("Config/UsedConfig"), relative);
    reader.Settings()->sync();
    return {ConfigOutcome::Found, relative};
}

bool IsProjectArgument(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.suffix().toLower() == QLatin1String("vesk");
}

} // namespace StartUp
