// The main window's About menu and the operations that replace installed data: the about dialog,
// the update notes, the user manual, package export and import, and the change of machine
// description (which, like an import, ends the program and starts it again).
#include "AboutCorvanta.h"
#include "ChainReset.h"
#include "Corvanta.h"
#include "CorvantaTexts.h"
#include "DesktopOpen.h"
#include "FloatingWindows.h"
#include "OperationPanel.h"
#include "PackageTransfer.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "ProgramRestart.h"
#include "Prompts.h"
#include "ToolLibraryFile.h"
#include "ToolsManager.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

using CorvantaTexts::Text;

namespace {

// Update notes longer than this are no notes: the file is not shown.
constexpr qint64 kMaxUpdateNotesBytes = 4 * 1024 * 1024;

// The update notes' text, or nothing when the file cannot be read as such.
std::optional<QString> readUpdateNotes(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxUpdateNotesBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString Corvanta::UserManualPath()
{
    return ProgramFolder::FilePath(QStringLiteral("userManual/userManual.html"));
}

void Corvanta::aboutSlot()
{
    AboutCorvanta dialog;
    dialog.setWindowIcon(QIcon(QStringLiteral(":/Icon/Logo.png")));
    dialog.setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    dialog.InitialWidget();
    Prompts::RunDialog(dialog);
}

void Corvanta::showUpdateInstruction()
{
    const QString group = QStringLiteral("UpdateInstruction");
    const std::optional<QString> notes =
        readUpdateNotes(ProgramFolder::FilePath(QStringLiteral("updateMessage.md")));
    if (!notes) {
        Prompts::Warning(this, Text(group, QStringLiteral("Title")),
                         Text(group, QStringLiteral("UpdateFileError")));
        return;
    }
    // Every request opens a window of its own, gone when it is closed.
    auto* browser = new QTextBrowser(this);
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    browser->setWindowTitle(QString());
    browser->setMarkdown(*notes);
    browser->resize(600, 800);
    browser->show();
    FloatingWindows::JoinRequested(browser);
}

void Corvanta::LaunchUserManualDoc()
{
    const QString group = QStringLiteral("UserManual");
    const QString manual = UserManualPath();
    if (!QFileInfo::exists(manual)) {
        Prompts::Warning(this, Text(group, QStringLiteral("Title")),
                         Text(group, QStringLiteral("ExistedErrorMsg")));
        return;
    }
    if (!DesktopOpen::Open(QUrl::fromLocalFile(manual))) {
        Prompts::Warning(this, Text(group, QStringLiteral("Title")),
                         Text(group, QStringLiteral("OpenErrorMsg")));
    }
}

void Corvanta::ExportPackageSlot()
{
    exportPackage();
}

bool Corvanta::exportPackage()
{
    const QString group = QStringLiteral("ExportPackage");
    Prompts::FileRequest request;
    request.parent = this;
    request.caption = Text(group, QStringLiteral("Title"));
    const QString folder = Prompts::Handler().GetExistingDirectory(request);
    if (folder.isEmpty())
        return false;
    const PackageTransfer::Report report = PackageTransfer::Export(folder);
    if (report.outcome == PackageTransfer::Outcome::Overlapping) {
        Prompts::Critical(this, Text(group, QStringLiteral("Title")),
                          Text(group, QStringLiteral("SameFolderErrorMsg")).arg(folder));
        return false;
    }
    Prompts::Information(this, Text(group, QStringLiteral("Title")),
                         Text(group, QStringLiteral("Notice")).arg(folder));
    return true;
}

void Corvanta::ImportPackageSlot()
{
    const QString group = QStringLiteral("ImportPackage");
    const QString title = Text(group, QStringLiteral("Title"));
    // Besides the backup the import keeps of what it replaces, the user may export the whole
    // set-up first.
    if (Prompts::Question(this, title, QStringLiteral("do backup before replace items?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes)
        exportPackage();

    Prompts::FileRequest request;
    request.parent = this;
    request.caption = title;
    const QString folder = Prompts::Handler().GetExistingDirectory(request);
    if (folder.isEmpty())
        return;
    // The program starts again after the import: the job is settled before anything changes.
    if (!ProgramRestart::MayEnd())
        return;
    // The package's tool library is judged by the library's own reader before anything changes.
    const PackageTransfer::Report report =
        PackageTransfer::Import(folder, ToolLibraryFile::LibraryProblem);
    const auto text = [&group](const char* key) { return Text(group, QLatin1String(key)); };
    switch (report.outcome) {
    case PackageTransfer::Outcome::Overlapping:
        Prompts::Critical(this, title, text("SameFolderErrorMsg").arg(folder));
        return;
    case PackageTransfer::Outcome::Empty:
        Prompts::Warning(this, title, text("NoMemberErrorMsg").arg(folder));
        return;
    case PackageTransfer::Outcome::Hostile:
        Prompts::Critical(this, title, text("HostileErrorMsg").arg(report.detail));
        return;
    case PackageTransfer::Outcome::Failed:
        Prompts::Critical(this, title, text("FailedErrorMsg").arg(report.detail));
        return;
    case PackageTransfer::Outcome::Done:
        break;
    }
    // The tool library window writes its library when it closes, as it does when the program
    // ends for the restart: it takes the new one first, so that it does not write the old back.
    if (report.installed.contains(QStringLiteral("toollib.json")))
        if (VESK::ToolsManager* library = VESK::ToolsManager::existingInstance())
            library->ReloadLibrary();
    QString done = report.backupFolder.isEmpty()
                       ? text("SucessfulMsg")
                       : text("SucessfulBackupMsg").arg(report.backupFolder);
    // Settings that would send the program to the user's other files were left out.
    if (!report.droppedSettings.isEmpty())
        done += QStringLiteral("\n\n") +
                text("DroppedSettingsMsg").arg(report.droppedSettings.join(QLatin1Char('\n')));
    Prompts::Information(this, title, done);
    ProgramRestart::Request();
}

void Corvanta::ResetChain()
{
    const QStringList candidates = ChainReset::Candidates();
    ParaReader reader;
    Prompts::ItemRequest request;
    request.parent = this;
    request.title = QStringLiteral("ResetChain");
    request.label = QStringLiteral("Chain:");
    request.items = candidates;
    request.current =
        ChainReset::PreselectedIndex(candidates, reader.Text(QStringLiteral("Config/UsedConfig")));
    request.editable = false;
    const std::optional<QString> chosen = Prompts::Handler().GetItem(request);
    if (!chosen || chosen->isEmpty())
        return;
    if (!ProgramRestart::MayEnd())
        return;
    // The program starts again only when the new choice is in the file it will read.
    if (!reader.Write(QStringLiteral("Config/UsedConfig"), *chosen)) {
        tellSettingsNotSaved(reader);
        return;
    }
    Prompts::Information(this, QStringLiteral("ResetChain"),
                         QStringLiteral("Sucessful.\nCurrentChain:%1.Will restart ").arg(*chosen));
    ProgramRestart::Request();
}

OperationPanel* Corvanta::openOperationPanel()
{
    // Every request makes a panel of its own, gone when it is closed.
    auto* panel = new OperationPanel(this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->show();
    FloatingWindows::JoinRequested(panel);
    return panel;
}
