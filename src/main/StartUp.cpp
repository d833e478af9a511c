#include "StartUp.h"

#include "AtomicFile.h"
#include "BoundedFile.h"
#include "IniInput.h"
#include "Kinemaflux.h"
#include "LanguageReader.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "Prompts.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QSplashScreen>

#include <iostream>

namespace {

QPointer<QSplashScreen>& splashScreen()
{
    static QPointer<QSplashScreen> splash;
    return splash;
}

void showMessage(Prompts::MessageKind kind, QWidget* parent, const QString& title,
                 const QString& text, const QString& windowIconPath)
{
    StartUp::CloseSplash();
    Prompts::MessageRequest request;
    request.kind = kind;
    request.parent = parent;
    request.title = title;
    request.text = text;
    request.buttons = QMessageBox::Ok;
    request.windowIconPath = windowIconPath;
    Prompts::Handler().Message(request);
}

} // namespace

namespace StartUp {

void PrepareTrajectoryLibrary()
{
    // Nothing is printed: lines written to the standard output reach the terminal that started
    // the program (run.sh), whatever the library's logger level. The log tells it instead, once
    // it is installed (main).
    KMX::SetLoggerLevel("error");
    KMX::Initialize("zh");
}

QStringList MachineDescriptionChoices()
{
    QStringList names =
        ProgramFolder::InstalledEntries(QStringLiteral("machineSample"), {QStringLiteral("*.xml")});
    names.removeAll(QStringLiteral("machineSample.xml"));
    // The default auto clamp shipped beside the machines is a fixture file, not a machine.
    names.removeAll(QStringLiteral("defaultLoadingAutoClamp.xml"));
    return names;
}

ConfigChoice SettleMachineDescription(ParaReader& reader)
{
    const QString stored = reader.Text(QStringLiteral("Config/UsedConfig"));
    // A description imported into the user folder is found there first.
    const QFileInfo candidate(QDir::isAbsolutePath(stored)
                                  ? ProgramFolder::Path() + QLatin1Char('/') + stored
                                  : ProgramFolder::InstalledPath(stored));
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
    // The shipped descriptions are taken relative to the working directory, the program folder;
    // one imported into the user folder from there.
    const QString installed = ProgramFolder::InstalledPath(relative);
    const QFileInfo file(installed == ProgramFolder::FilePath(relative) ? relative : installed);
    if (!file.exists() || !file.isFile()) {
        // A folder, a pipe or a link to a device offered under a description's name: the user
        // is told which file it was and what stands there instead.
        ReportStartFailure(Prompts::MessageKind::Information, nullptr,
                           VESK::Tr(QStringLiteral("Main"), QStringLiteral("Title")),
                           VESK::WithFileAndReason(VESK::Tr(QStringLiteral("Main"),
                                                            QStringLiteral("ConfigFileErrorMsg")),
                                                   file.absoluteFilePath(),
                                                   BoundedFile::NotAFileReason(file.filePath())),
                           QStringLiteral(":/Icon/Logo.png"));
        return {ConfigOutcome::Missing, QString()};
    }
    // A choice that cannot be stored is asked again at the next start; this one goes on.
    reader.Write(QStringLiteral("Config/UsedConfig"), relative);
    return {ConfigOutcome::Found, file.filePath()};
}

bool IsProjectArgument(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.suffix().toLower() == QLatin1String("vesk");
}

QStringList UserFileNames()
{
    return {QStringLiteral("data.ini"), QStringLiteral("history.ini"),
            QStringLiteral("toollib.json"), QStringLiteral("camera.txt")};
}

bool PrepareUserFolder(QString* error)
{
    const bool seeded = ProgramFolder::SeedUserFolder(UserFileNames(), error);
    if (!seeded)
        ProgramFolder::SetUserPath(ProgramFolder::Path());
    // A save cut off by the end of the process left its temporary file beside the target.
    if (const int removed = AtomicFile::RemoveLeftovers(ProgramFolder::UserPath()))
        qInfo() << "Removed" << removed << "temporary files of saves that did not finish";
    return seeded;
}

int ReportSettingsNotRead()
{
    const QStringList tooLarge = IniInput::FilesTooLarge();
    const QVector<IniInput::NotRead> notRead = IniInput::SettingsNotRead();
    if (tooLarge.isEmpty() && notRead.isEmpty())
        return 0;
    QStringList texts;
    // Both filled in one pass: a path holding "%1" or "%2" (a folder named "a%2Fb") stays as it
    // is, instead of taking the bound in place of its own text.
    const QString limit = QString::number(BoundedFile::Limit(BoundedFile::Kind::Settings));
    for (const QString& file : tooLarge)
        texts << VESK::Tr(QStringLiteral("Main"), QStringLiteral("SettingsTooLargeMsg"))
                     .arg(QDir::toNativeSeparators(file), limit);
    for (const IniInput::NotRead& file : notRead)
        texts << VESK::Tr(QStringLiteral("Main"), QStringLiteral("SettingsNotReadMsg"))
                     .arg(QDir::toNativeSeparators(file.path), file.reason);
    showMessage(Prompts::MessageKind::Warning, nullptr,
                VESK::Tr(QStringLiteral("Main"), QStringLiteral("Title")),
                texts.join(QStringLiteral("\n\n")), QStringLiteral(":/Icon/Logo.png"));
    return texts.size();
}

void SetSplash(QSplashScreen* splash)
{
    splashScreen() = splash;
}

void CloseSplash()
{
    if (QSplashScreen* splash = splashScreen())
        splash->close();
}

void ReportStartFailure(Prompts::MessageKind kind, QWidget* parent, const QString& title,
                        const QString& text, const QString& windowIconPath)
{
    qWarning().noquote() << title << "-" << text;
    std::cerr << qUtf8Printable(title) << ": " << qUtf8Printable(text) << std::endl;
    showMessage(kind, parent, title, text, windowIconPath);
}

void ShowFatalMessage(const QString& text)
{
    showMessage(Prompts::MessageKind::Critical, nullptr, QStringLiteral("Fatal"), text,
                QStringLiteral(":/Icon/Logo.png"));
}

} // namespace StartUp
