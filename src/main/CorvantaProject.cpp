// The main window's project operations: the project object, save, open, new, the import of older
// binary projects, the template opened at start and projects dropped on the window.
#include "ConversionMemo.h"
#include "Corvanta.h"
#include "CorvantaTexts.h"
#include "FloatingWindows.h"
#include "LanguageReader.h"
#include "LongWork.h"
#include "MotionNodeManager.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "ProjectFile.h"
#include "Prompts.h"
#include "RecentFiles.h"
#include "SceneViewer.h"
#include "SoftwareVersion.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "TreeWidgetManager.h"
#include "UserTopItemManager.h"
#include "machineConfig.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QUrl>

using CorvantaTexts::Text;

namespace {

QString workText(const char* key)
{
    return VESK::Tr(QStringLiteral("LongWork"), QLatin1String(key));
}

} // namespace

namespace {

const char* const kDateTimeFormat = "yyyy-MM-dd hh:mm:ss";

// The installed tools keyed by their row among all rows of the installed-tools branch: a row
// that holds no tool is skipped but still counts.
QJsonObject toolListOf(const QTreeWidgetItem* installed)
{
    QJsonObject list;
    if (!installed)
        return list;
    for (int row = 0; row < installed->childCount(); ++row) {
        const QTreeWidgetItem* child = installed->child(row);
        if (child->type() != kToolItemType)
            continue;
        list.insert(QStringLiteral("tool%1").arg(row),
                    static_cast<const ToolData*>(child)->ToJsonObject());
    }
    return list;
}

} // namespace

// --- the project object
// -----------------------------------------------------------------------------

QJsonObject Corvanta::mainSection() const
{
    QJsonObject section;
    section.insert(QStringLiteral("toolList"),
                   toolListOf(VESK::ToolsManager::getInstance()->GetInstalledTopItem()));
    ProjectFile::ProgramInformation info;
    info.productsName = m_infoFields.value(QStringLiteral("ProductName"))->text();
    info.productsNo = m_infoFields.value(QStringLiteral("ProductNumber"))->text();
    info.partName = m_infoFields.value(QStringLiteral("PartName"))->text();
    info.partNo = m_infoFields.value(QStringLiteral("PartNumber"))->text();
    info.marked = m_otherInfo->toPlainText();
    info.dateTime = m_infoFields.value(QStringLiteral("CreatedTime"))->text();
    info.lTime = m_infoFields.value(QStringLiteral("LeftHandTime"))->text();
    ProjectFile::WriteProgramInformation(info, section);
    return section;
}

QJsonObject Corvanta::ProjectToJson()
{
    return ProjectFile::JoinSections(GetSoftwareVersion(), mainSection(), m_hub->SaveToJson(),
                                     m_programTree->Save());
}

void Corvanta::ProjectFromJson(const QJsonObject& project)
{
    const ProjectFile::Sections sections = ProjectFile::SplitSections(project);
    const ProjectFile::ProgramInformation info = ProjectFile::ReadProgramInformation(sections.main);
    m_infoFields.value(QStringLiteral("ProductName"))->setText(info.productsName);
    m_infoFields.value(QStringLiteral("ProductNumber"))->setText(info.productsNo);
    m_infoFields.value(QStringLiteral("PartName"))->setText(info.partName);
    m_infoFields.value(QStringLiteral("PartNumber"))->setText(info.partNo);
    m_otherInfo->setPlainText(info.marked);
    m_infoFields.value(QStringLiteral("CreatedTime"))->setText(info.dateTime);
    m_infoFields.value(QStringLiteral("LeftHandTime"))->setText(info.lTime);

    VESK::ToolsManager::getInstance()->LoadingProjectTools(sections.main);

    m_hub->LoadFromJson(sections.machine, sections.older);
    LongWork::Breathe();

    // The items are generated as they are read, in the user coordinate systems just restored.
    m_programTree->Load(sections.program, sections.older);
    m_hub->UpdateCollisionObject(QStringList());
}

void Corvanta::ResetProject()
{
    for (const char* key :
         {"ProductName", "ProductNumber", "PartName", "PartNumber", "CreatedTime"})
        m_infoFields.value(QLatin1String(key))->clear();
    m_otherInfo->clear();
    m_infoFields.value(QStringLiteral("LeftHandTime"))->setText(QStringLiteral("0.0"));
    m_projectPath.clear();
    if (m_viewer)
        m_viewer->resetToHomePosition();
    // Taking a long job down and setting the machine back are slices of their own during an
    // action: the window repaints between them.
    m_programTree->GetRoot()->RemoveAllItems();
    LongWork::Breathe();
    m_hub->ResetMachine(true, true);
    LongWork::Breathe();
    VESK::ToolsManager::getInstance()->RemoveInstalledTools();
}

QString Corvanta::defaultFolder() const
{
    ParaReader reader;
    const QString folder = reader.Text(QStringLiteral("MainInterface/DefaultPath"));
    // Without a chosen folder projects go to the user's documents, never into the program folder
    // that a rebuild replaces.
    return folder.isEmpty() ? ProgramFolder::DocumentsPath() : folder;
}

// --- save
// -------------------------------------------------------------------------------------------

void Corvanta::SaveFile()
{
    saveProject(sender() == m_saveAsAction);
}

bool Corvanta::saveProject(bool forgetPath)
{
    const QString pathBefore = m_projectPath;
    if (forgetPath)
        m_projectPath.clear();
    if (m_projectPath.isEmpty()) {
        Prompts::FileRequest request;
        request.parent = this;
        request.caption = Text(QStringLiteral("SaveFile"), QStringLiteral("Title"));
        request.directory = defaultFolder() + QStringLiteral("/Corvanta_");
        request.filter = QStringLiteral("vesk (*.vesk)");
        request.defaultSuffix = QStringLiteral("vesk");
        const QString chosen = Prompts::Handler().GetSaveFileName(request);
        if (chosen.isEmpty())
            return false;
        m_projectPath = ProjectFile::WithProjectSuffix(chosen);
    }

    if (writeProject(true))
        return true;
    // Cancelled: the job keeps the file it had.
    if (LongWork::Cancelled())
        m_projectPath = pathBefore;
    return false;
}

bool Corvanta::writeProject(bool tell)
{
    const QString group = QStringLiteral("SaveFile");
    const QString title = Text(group, QStringLiteral("Title"));
    QLineEdit* created = m_infoFields.value(QStringLiteral("CreatedTime"));
    const QString createdBefore = created->text();
    created->setText(QDateTime::currentDateTime().toString(QLatin1String(kDateTimeFormat)));
    // The text of a job of long programs is hundreds of megabytes: it is made and written beside
    // the window's events. A cancel leaves the file as it was.
    const QJsonObject project = ProjectToJson();
    const QString path = m_projectPath;
    ProjectFile::SaveResult result = ProjectFile::SaveResult::WriteError;
    QString error;
    if (!LongWork::Run(workText("SaveStep"), 1, [&] {
            const QByteArray text = QJsonDocument(project).toJson(QJsonDocument::Indented);
            result = ProjectFile::SaveProjectText(path, text, &error);
        })) {
        // Cancelled: nothing was written.
        created->setText(createdBefore);
        return false;
    }

    switch (result) {
    case ProjectFile::SaveResult::Saved:
        markJobClean(project);
        // A job saved is a job the user comes back to, as much as one opened.
        if (m_recentFiles)
            m_recentFiles->AddRecentFile(m_projectPath);
        if (tell)
            Prompts::Information(this, title, Text(group, QStringLiteral("Sucessful")));
        nameJob();
        return true;
    case ProjectFile::SaveResult::NameError:
        Prompts::Warning(this, title, Text(group, QStringLiteral("NameErrorMsg")));
        return false;
    case ProjectFile::SaveResult::StorageError:
        Prompts::Warning(this, title, Text(group, QStringLiteral("StorageErrorMsg")));
        return false;
    case ProjectFile::SaveResult::WriteError:
        break;
    }
    // The file and why (a name too long for the file system, no space left, no permission): the
    // user can choose another name or place.
    Prompts::Warning(this, title,
                     VESK::WithFileAndReason(Text(group, QStringLiteral("ErrorMsg")), path, error));
    return false;
}

void Corvanta::SetNcOutputGenerator(NcOutputGenerator generator)
{
    m_ncOutputGenerator = std::move(generator);
    if (m_isoCodeAction)
        m_isoCodeAction->setEnabled(bool(m_ncOutputGenerator));
}

void Corvanta::GenerateIsoCode()
{
    const LongWork::Action action(workText("GenerateTitle"));
    // The project's save, the planning of the program, the writing of the file and the save of
    // the machining time it gave.
    LongWork::Action::Plan(11);
    const bool saved = saveProject(false);
    if (LongWork::Cancelled())
        return;
    // The NC file is named after the project: without one (the save was cancelled) there is
    // nothing to name it after.
    if (m_projectPath.isEmpty() || !m_ncOutputGenerator)
        return;
    m_ncOutputGenerator(m_projectPath, m_infoFields.value(QStringLiteral("LeftHandTime")));
    // The output fills in the machining time, which is the job's: the project just saved takes
    // it too, so that Generate leaves a saved job, not one that asks to be saved again.
    if (saved && m_jobModified && !LongWork::Cancelled())
        writeProject(false);
}

// --- open, new, old projects, template
// ----------------------------------------------------------------

void Corvanta::OpenFile()
{
    OpenFile(QString());
}

void Corvanta::OpenFile(const QString& requested)
{
    const QString group = QStringLiteral("OpenFile");
    QString path = requested;
    if (path.isEmpty()) {
        Prompts::FileRequest request;
        request.parent = this;
        request.caption = Text(group, QStringLiteral("Title"));
        request.directory = defaultFolder();
        request.filter = QStringLiteral("vesk (*.vesk)");
        path = Prompts::Handler().GetOpenFileName(request);
        if (path.isEmpty())
            return;
    }

    // The whole file is read and checked first: a file that is no project leaves the shown job,
    // its path and its title as they are. Its programs are converted as they are read; their
    // length is what the work is measured by.
    const LongWork::Action action(workText("OpenTitle"));
    const double size = double(QFileInfo(path).size());
    LongWork::Action::Plan(size / 8 + size);
    ProjectFile::ReadResult read;
    if (!LongWork::Run(workText("ReadStep").arg(QFileInfo(path).fileName()), size / 8,
                       [&] { read = ProjectFile::ReadProject(path); }))
        return;
    if (read.status != ProjectFile::ReadStatus::Read) {
        tellOpenFailure(path, read.status);
        return;
    }

    // A cancel puts back the job shown now, with its path, title and changes.
    if (!readIntoJob(read.project, [&] {
            ResetProject();
            m_projectPath = path;
            nameJob();
            setStatusTip(Text(group, QStringLiteral("State1")));
        }))
        return;
    setStatusTip(Text(group, QStringLiteral("State2")));
    setHomeView();
    m_recentFiles->AddRecentFile(m_projectPath);
    markJobClean();
}

bool Corvanta::readIntoJob(const QJsonObject& project, const std::function<void()>& prepare)
{
    const ConversionMemo::KeptPrograms kept;
    const ShownJob previous{ProjectToJson(), m_projectPath, m_cleanJob, m_jobModified, statusTip()};
    prepare();
    ProjectFromJson(project);
    if (!LongWork::Cancelled())
        return true;
    restoreJob(previous);
    return false;
}

void Corvanta::restoreJob(const ShownJob& job)
{
    {
        const LongWork::Restoring restoring;
        ResetProject();
        ProjectFromJson(job.project);
    }
    m_projectPath = job.path;
    m_cleanJob = job.clean;
    m_jobModified = job.modified;
    nameJob();
    // The status said of the job shown, not of the one whose opening was cancelled, also where
    // the status bar shows it at this moment.
    const QString cancelledStatus = statusTip();
    setStatusTip(job.status);
    if (statusBar()->currentMessage() == cancelledStatus)
        statusBar()->showMessage(job.status);
}

void Corvanta::tellOpenFailure(const QString& path, ProjectFile::ReadStatus status)
{
    const QString group = QStringLiteral("OpenFile");
    QString reason;
    switch (status) {
    case ProjectFile::ReadStatus::Unreadable:
        reason = Text(group, QStringLiteral("ErrorMsg"));
        qDebug().noquote() << reason << path;
        break;
    case ProjectFile::ReadStatus::NotJson:
        reason = Text(group, QStringLiteral("EncodingErrorMsg"));
        break;
    case ProjectFile::ReadStatus::NotAProject:
    case ProjectFile::ReadStatus::Read:
        reason = Text(group, QStringLiteral("FormatErrorMsg"));
        break;
    case ProjectFile::ReadStatus::TooLarge:
        reason = VESK::FileTooLargeText(path, BoundedFile::Kind::Project);
        break;
    }
    qWarning().noquote() << "Project not opened:" << path << "-" << reason;
    setStatusTip(reason);
    Prompts::Warning(this, Text(group, QStringLiteral("Title")),
                     reason + QLatin1Char('\n') + path + QLatin1Char('\n') +
                         Text(group, QStringLiteral("JobKeptMsg")));
}

void Corvanta::NewFile()
{
    const QString group = QStringLiteral("NewFile");
    if (!m_projectPath.isEmpty() &&
        Prompts::Information(this, Text(group, QStringLiteral("Title")),
                             Text(group, QStringLiteral("SaveAsked")),
                             QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        saveProject(false);
    }
    FloatingWindows::CloseFloatingWindows();
    ResetProject();
    nameJob();
    markJobClean();
}

void Corvanta::loadOldVersionSlot()
{
    const QString group = QStringLiteral("LoadOldVersion");
    Prompts::FileRequest request;
    request.parent = this;
    request.caption = Text(group, QStringLiteral("OpenFile"));
    request.directory = ParaReader().Text(QStringLiteral("MainInterface/DefaultPath"));
    request.filter = QStringLiteral("vesk files(*.vesk)");
    const QString path = Prompts::Handler().GetOpenFileName(request);
    if (path.isEmpty())
        return;

    // Decoded beside the window's events, then read into the job as an open reads a project; a
    // cancel puts back the job shown now.
    const LongWork::Action action(workText("OldTitle"));
    const double size = double(QFileInfo(path).size());
    LongWork::Action::Plan(size / 4 + size);
    ProjectFile::ReadResult read;
    if (!LongWork::Run(workText("ReadStep").arg(QFileInfo(path).fileName()), size / 4,
                       [&] { read = ProjectFile::ReadOldProject(path); }))
        return;
    const QString title = Text(group, QStringLiteral("Title"));
    switch (read.status) {
    case ProjectFile::ReadStatus::Read:
        break;
    case ProjectFile::ReadStatus::Unreadable:
        qWarning().noquote() << "Older project not imported, it cannot be read:" << path;
        Prompts::Warning(this, title, Text(group, QStringLiteral("ReadErrorMsg")).arg(path));
        return;
    case ProjectFile::ReadStatus::TooLarge:
        Prompts::Warning(this, title, VESK::FileTooLargeText(path, BoundedFile::Kind::Project));
        return;
    case ProjectFile::ReadStatus::NotJson:
    case ProjectFile::ReadStatus::NotAProject:
        // Loading nothing on top of the job would remove its installed tools and still report
        // success: a file that is no older project is refused and the job stays as it is.
        Prompts::Warning(this, title, Text(group, QStringLiteral("FormatErrorMsg")).arg(path));
        return;
    }

    if (!readIntoJob(read.project, [] {}))
        return;
    // Read on top of the job, which now holds work no file holds.
    markJobModified();
    setStatusTip(Text(group, QStringLiteral("Sucessful")));
    if (m_viewer)
        m_viewer->resetToHomePosition();
}

bool Corvanta::LoadTemplate()
{
    const QString path = ParaReader().Text(QStringLiteral("UserData/TemplatePath"));
    if (path.isEmpty())
        return false;
    // A pipe would keep the opening waiting for a writer; the project itself is read bounded.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    // The template is kept from a save by opening it as a job without a path (below). Its
    // permissions are left alone: the setting may name any file of the user's (a package's
    // data.ini set it), and the program changes no permission of a file it does not own.
    OpenFile(path);
    m_projectPath.clear();
    nameJob();
    return true;
}

// --- drop
// ---------------------------------------------------------------------------------------------

void Corvanta::dropEvent(QDropEvent* event)
{
    QMainWindow::dropEvent(event);
    const QMimeData* data = event->mimeData();
    if (!data->hasFormat(QStringLiteral("text/uri-list")) || data->urls().isEmpty())
        return;
    const QString path = data->urls().first().toLocalFile();
    if (path.isEmpty() || QFileInfo(path).suffix() != QLatin1String("vesk"))
        return;
    if (ProjectFile::HasNonLatin1Name(path)) {
        Prompts::Warning(this, Text(QStringLiteral("DropEvent"), QStringLiteral("Title")),
                         Text(QStringLiteral("DropEvent"), QStringLiteral("FormatErrorMsg")));
        return;
    }
    OpenFile(path);
}

// --- the job's changes
// -------------------------------------------------------------------------------

void Corvanta::nameJob()
{
    m_jobName = ProjectFile::JobName(m_projectPath, Text(QStringLiteral("UntitledJob")));
    showJobTitle();
}

void Corvanta::showJobTitle()
{
    const QString title =
        ProjectFile::JobWindowTitle(m_jobName, Text(QStringLiteral("Title")), m_programVersion);
    setWindowTitle(m_jobModified ? QStringLiteral("*") + title : title);
}

void Corvanta::markJobModified()
{
    if (m_jobModified)
        return;
    m_jobModified = true;
    showJobTitle();
}

void Corvanta::markJobClean()
{
    markJobClean(ProjectToJson());
}

void Corvanta::markJobClean(const QJsonObject& project)
{
    m_cleanJob = jobFingerprint(project);
    m_jobModified = false;
    showJobTitle();
}

QByteArray Corvanta::jobFingerprint(const QJsonObject& project)
{
    // The text of a job of long programs is tens of megabytes: during long work it is hashed
    // beside the window's events.
    QByteArray fingerprint;
    if (!LongWork::Run(QString(), 0, [&] { fingerprint = ProjectFile::JobFingerprint(project); }))
        fingerprint = ProjectFile::JobFingerprint(project);
    return fingerprint;
}

void Corvanta::ActionStarted()
{
    m_modifiedBeforeAction = m_jobModified;
    // The scene changes with every item the action makes, and the view would draw it anew at
    // each turn of the event loop (thousands of frames of a growing scene for a long job): it
    // shows the job as the action leaves it.
    if (m_viewer)
        m_viewer->setAutoRedraw(FALSE);
}

void Corvanta::ActionEnded(bool cancelled)
{
    if (m_viewer) {
        m_viewer->setAutoRedraw(TRUE);
        m_viewer->scheduleRedraw();
    }
    // A cancelled action put the job back as it was (a project it saved on the way stays saved):
    // a job without changes before has none now. Told by the state before, not by comparing the
    // job with the one saved: the text of a job of long programs takes half a second to compare.
    if (cancelled && !m_modifiedBeforeAction && m_jobModified) {
        m_jobModified = false;
        showJobTitle();
    }
}

bool Corvanta::hasUnsavedChanges()
{
    const bool changed = jobFingerprint(ProjectToJson()) != m_cleanJob;
    // Changed and changed back: nothing to lose.
    if (!changed && m_jobModified) {
        m_jobModified = false;
        showJobTitle();
    }
    return changed;
}

bool Corvanta::closeEditors()
{
    for (machineConfig* editor : findChildren<machineConfig*>())
        if (editor->isVisible() && !editor->close())
            return false;
    return true;
}

bool Corvanta::settleUnsavedJob()
{
    if (!hasUnsavedChanges())
        return true;
    const QString group = QStringLiteral("UnsavedJob");
    Prompts::MessageRequest request;
    request.kind = Prompts::MessageKind::Question;
    request.parent = this;
    request.title = Text(group, QStringLiteral("Title"));
    request.text = Text(group, QStringLiteral("Text")).arg(m_jobName);
    request.buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Save;
    request.windowIconPath = QStringLiteral(":/Icon/Logo.png");
    switch (Prompts::Handler().Message(request)) {
    case QMessageBox::Save:
        return saveProject(false);
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void Corvanta::watchJobChanges()
{
    const auto modified = [this] { markJobModified(); };
    const QAbstractItemModel* program = m_programTree->model();
    connect(program, &QAbstractItemModel::rowsInserted, this, modified);
    connect(program, &QAbstractItemModel::rowsRemoved, this, modified);
    connect(program, &QAbstractItemModel::rowsMoved, this, modified);
    connect(program, &QAbstractItemModel::dataChanged, this, modified);
    for (QLineEdit* field : qAsConst(m_infoFields))
        connect(field, &QLineEdit::textChanged, this, modified);
    connect(m_otherInfo, &QPlainTextEdit::textChanged, this, modified);

    // The installed tools are the job's; the library beside them is not.
    VESK::ToolsManager* tools = VESK::ToolsManager::getInstance();
    QTreeWidget* toolTree = tools->GetTreeWidget();
    const auto installed = [tools, toolTree](const QModelIndex& index) {
        const int row = toolTree->indexOfTopLevelItem(tools->GetInstalledTopItem());
        for (QModelIndex at = index; at.isValid(); at = at.parent())
            if (!at.parent().isValid() && at.row() == row)
                return true;
        return false;
    };
    const QAbstractItemModel* toolModel = toolTree->model();
    const auto toolRows = [installed, modified](const QModelIndex& parent) {
        if (installed(parent))
            modified();
    };
    connect(toolModel, &QAbstractItemModel::rowsInserted, this, toolRows);
    connect(toolModel, &QAbstractItemModel::rowsRemoved, this, toolRows);
    connect(toolModel, &QAbstractItemModel::dataChanged, this,
            [installed, modified](const QModelIndex& topLeft) {
                if (installed(topLeft))
                    modified();
            });
}
