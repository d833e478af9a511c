// Saving the form over the loaded description (a shipped one into the user folder), and creating
// a new description. A description is
// written only when the program could start with it: every numerical axis can be built, the
// interpolation period is usable, and the machine model's own reader accepts the text. The file
// is replaced atomically, so a failed save leaves the previous one as it was.
#include "machineConfig.h"

#include "AtomicFile.h"
#include "LanguageReader.h"
#include "MachineDescriptionWriter.h"
#include "ProgramFolder.h"
#include "ProgramRestart.h"
#include "Prompts.h"
#include "SoftwareVersion.h"
#include "readConfig.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

MachineDescription machineConfig::FormDescription() const
{
    MachineDescription description;
    WriteMachineParameters(description);
    WriteNumericalAxis(description);
    WriteNonNumericalAxis(description);
    WriteSpindle(description);
    WriteInterpolationParameters(description);
    WriteUserCoordinateSystem(description);
    WriteUserCommand(description);
    WriteCollisionObjectList(description);
    WriteUserFixtureList(description);
    return description;
}

QByteArray machineConfig::formFingerprint() const
{
    MachineDescriptionWriter writer;
    writer.BuildDocument(FormDescription());
    return writer.ToXml();
}

void machineConfig::markSaved()
{
    m_savedForm = formFingerprint();
}

bool machineConfig::HasUnsavedChanges() const
{
    return formFingerprint() != m_savedForm;
}

bool machineConfig::SettleUnsavedChanges()
{
    if (!HasUnsavedChanges())
        return true;
    Prompts::MessageRequest request;
    request.kind = Prompts::MessageKind::Question;
    request.parent = this;
    request.title = text("UnsavedTitle");
    request.text = text("UnsavedMsg").arg(ui.ConfigDirLinkButton->text());
    request.buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    request.defaultButton = QMessageBox::Save;
    switch (Prompts::Handler().Message(request)) {
    case QMessageBox::Save:
        return saveConfig(false);
    case QMessageBox::Discard:
        // Given up: the window asks no more about them.
        markSaved();
        return true;
    default:
        return false;
    }
}

bool machineConfig::SaveConfig()
{
    return saveConfig(false);
}

void machineConfig::showSaveWarning(const QString& reason)
{
    QString message = text("WriteXmlErrorMsg");
    if (!reason.isEmpty())
        message += QLatin1Char('\n') + reason;
    Prompts::Warning(this, text("Title"), message);
}

std::optional<QString> machineConfig::saveRefusal(const MachineDescription& description,
                                                  const QByteArray& xml) const
{
    for (const numericalAxisStruct& axis : description.numericalAxes) {
        switch (NumericalAxisStartProblem(axis)) {
        case AxisStartProblem::None:
            break;
        case AxisStartProblem::Initialization:
            return text("AxisInitializationErrorMsg").arg(axis.name, axis.initialization);
        case AxisStartProblem::Direction:
            return text("AxisDirectionErrorMsg").arg(axis.name, axis.direction);
        case AxisStartProblem::Model:
            return text("AxisModelErrorMsg").arg(axis.name, axis.modelPath);
        }
    }
    const QString period = description.interpolationParameters.interpolationTime;
    if (InterpolationPeriodFromText(period) == 0)
        return text("InterpolationPeriodErrorMsg").arg(period);
    ConfigReader reader;
    reader.SetConfigContent(xml, ConfigPath());
    if (!reader.IsValid())
        return text("ReaderRefusedMsg") + QLatin1Char('\n') +
               reader.Problems().join(QLatin1Char('\n'));
    return std::nullopt;
}

bool machineConfig::saveConfig(bool closeAfterSaving)
{
    const QString path = ConfigPath();
    if (!path.endsWith(QLatin1String("xml"))) {
        showSaveWarning(QString());
        return false;
    }
    MachineDescription description = FormDescription();
    description.version = GetSoftwareVersion();
    MachineDescriptionWriter writer;
    writer.BuildDocument(description);
    const QByteArray xml = writer.ToXml();
    // A refusal whose text the language file lacks is a refusal all the same.
    if (const std::optional<QString> refusal = saveRefusal(description, xml)) {
        showSaveWarning(*refusal);
        return false;
    }
    // A shipped description is not changed where a rebuild replaces it: the edit goes into the
    // user folder, which the program reads first from now on, and later saves go there too.
    const QString target = ProgramFolder::UserCopyPath(path);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QString error;
    if (!AtomicFile::Write(target, xml, &error)) {
        showSaveWarning(error);
        return false;
    }
    ui.ConfigDirLinkButton->setProperty("dir", target);
    markSaved();
    qInfo().noquote() << text("WriteXmlMsg") + QLatin1Char('\t') + target + QLatin1Char('\t') +
                             QDateTime::currentDateTime().toString(
                                 QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    Prompts::Information(this, text("Title"), text("WriteXmlMsg"));
    if (closeAfterSaving)
        close();
    return true;
}

void machineConfig::NewConfig()
{
    if (Prompts::Information(this, text("Title"), text("NewFileAsk"),
                             QMessageBox::Ok | QMessageBox::No) != QMessageBox::Ok)
        return;
    MachineDescriptionWriter writer;
    writer.BuildNewDocument(GetSoftwareVersion());

    Prompts::FileRequest request;
    request.parent = this;
    request.caption = QStringLiteral("Save");
    request.directory = QStringLiteral(".");
    request.filter = QStringLiteral("XML文件(*.xml)");
    QString path = Prompts::Handler().GetSaveFileName(request);
    if (path.isEmpty()) {
        qDebug() << "无法打开文件";
        return;
    }
    // The file dialog of this platform does not add the suffix of its filter.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xml");
    // The program starts again once the file is written: the open job is settled first.
    if (!ProgramRestart::MayEnd())
        return;
    QString error;
    if (!AtomicFile::Write(path, writer.ToXml(), &error)) {
        qDebug() << "无法打开文件" << path << error;
        showSaveWarning(error);
        return;
    }
    ProgramRestart::Request();
}
