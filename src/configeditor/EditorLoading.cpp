// Loading a machine description into the form: the file is read and parsed, its layout decided
// by its version, and each section element handed to its section's loader in the file's order.
#include "machineConfig.h"

#include "LanguageReader.h"
#include "Prompts.h"
#include "SoftwareVersion.h"
#include "XmlInput.h"
#include "machineConfigPrivate.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>

namespace {

// Descriptions whose version number is below this have the older layout.
constexpr int kCurrentLayoutVersion = 2207;

void logEmptied(const QString& section)
{
    qInfo().noquote() << QStringLiteral(
                             "The description has no \"%1\": that part of the form is emptied.")
                             .arg(section);
}

} // namespace

// One section of the file: its element, the language keys of the log lines before and after a
// failure, its loader, and for a list section the combo box and the handler that shows an entry.
struct machineConfig::SectionStep
{
    const char* element;
    const char* startKey;
    const char* errorKey;
    int (machineConfig::*load)(const QDomNode&);
    QComboBox* Ui_ConfigEditor::*list = nullptr;
    void (machineConfig::*show)(int) = nullptr;
};

bool machineConfig::readDescription(const QString& path, QDomDocument& document,
                                    QString* problem) const
{
    // Only a regular file (a device or a pipe could keep the editor waiting for ever), and none
    // far larger than a description can be.
    QByteArray content;
    const BoundedFile::Status read =
        BoundedFile::Read(path, BoundedFile::Kind::MachineDescription, &content);
    if (read == BoundedFile::Status::TooLarge) {
        qDebug() << text("ReadXmlErrorMsg") << "->" << path << "(too large)";
        *problem = VESK::FileTooLargeText(path, BoundedFile::Kind::MachineDescription);
        return false;
    }
    if (read != BoundedFile::Status::Read) {
        qDebug() << text("ReadXmlErrorMsg") << "->" << path;
        *problem = text("ReadXmlErrorMsg") + QLatin1Char('\n') + path;
        return false;
    }
    XmlInput::Error error;
    if (!XmlInput::Parse(content, document, &error)) {
        qDebug() << text("XmlFormatErrorMsg") << "->" << path;
        *problem =
            text("XmlFormatErrorMsg") + QLatin1Char('\n') + path +
            QStringLiteral("\n%1 (%2:%3)").arg(error.message).arg(error.line).arg(error.column);
        return false;
    }
    // What the editor reads, it writes again: a character the file cannot hold goes now, before
    // a text is trimmed, or the saved description would read back otherwise than it was saved.
    XmlInput::DropUnwritableCharacters(document);
    return true;
}

void machineConfig::takeOver(const QString& path)
{
    ui.ConfigDirLinkButton->setText(QFileInfo(path).fileName());
    ui.ConfigDirLinkButton->setProperty("dir", path);
}

QString machineConfig::ConfigPath() const
{
    return ui.ConfigDirLinkButton->property("dir").toString();
}

void machineConfig::attachShowHandler(QComboBox* list, std::function<void(int)> show)
{
    auto attached = d->showHandlers.find(list);
    if (attached != d->showHandlers.end())
        disconnect(attached->second);
    d->showHandlers[list] =
        connect(list, QOverload<int>::of(&QComboBox::currentIndexChanged), this, std::move(show));
}

void machineConfig::showFirstEntry(QComboBox* list, void (machineConfig::*show)(int))
{
    attachShowHandler(list, [this, show](int index) { (this->*show)(index); });
    (this->*show)(0);
    list->setCurrentIndex(0);
}

void machineConfig::loadSection(const QDomElement& root, const SectionStep& step)
{
    qInfo() << text(step.startKey);
    QDomElement element = root.firstChildElement(QLatin1String(step.element));
    QComboBox* list = step.list ? ui.*step.list : nullptr;
    if (element.isNull()) {
        qDebug() << text(step.errorKey);
        // Loaded as an empty section: what the form showed of the description before must not
        // be saved into this one.
        logEmptied(QLatin1String(step.element));
        element = QDomDocument().createElement(QLatin1String(step.element));
    }
    {
        const QSignalBlocker blocker(list);
        (this->*step.load)(element);
    }
    if (list && step.show)
        showFirstEntry(list, step.show);
}

void machineConfig::loadCollisionAndFixtureLists(const QDomElement& root)
{
    qInfo() << text("LoadCollisionObjectMsg");
    if (LoadCollisionObjectList(root.firstChildElement(QStringLiteral("collisionObjectList"))) <
        0) {
        Prompts::Warning(this, text("Title"), text("LoadCollisionObjectErrorMsg"));
        UpdateCollisionObjectList();
    }
    qInfo() << text("LoadUserFixtureListMsg");
    if (LoadUserFixtureList(root.firstChildElement(QStringLiteral("userFixtureList"))) < 0) {
        qDebug() << text("LoadUserFixtureListErrorMsg");
        UpdateUserFixtureList();
    }
}

void machineConfig::LoadConfig(const QString& requestedPath)
{
    using U = Ui_ConfigEditor;
    using M = machineConfig;
    QString path = requestedPath;
    if (path.isEmpty()) {
        Prompts::FileRequest request;
        request.parent = this;
        request.caption = text("Title");
        request.directory = QStringLiteral(".");
        request.filter = QStringLiteral("XML(*.xml)");
        path = Prompts::Handler().GetOpenFileName(request);
        if (path.isEmpty())
            return;
    }
    QDomDocument document;
    QString problem;
    if (!readDescription(path, document, &problem)) {
        // The form and the file saving writes to stay as they were; the user is told why.
        Prompts::Warning(this, text("Title"), problem);
        return;
    }
    // Taken over before the sections are read: the conversion of the older layout names its
    // mesh folder after the file.
    takeOver(path);
    const QDomElement root = document.documentElement();
    const int version = VersionToNumber(root.firstChildElement(QStringLiteral("version")).text());
    if (version < kCurrentLayoutVersion)
        loadOlderLayout(root);
    else
        loadCurrentLayout(root);
    // Both layouts hold the user commands and the two lists alike.
    static const SectionStep userCommand = {
        "userCommand",       "LoadUserCommandMsg",  "LoadUserCommandErrorMsg",
        &M::LoadUserCommand, &U::startListComboBox, &M::ShowStartCommand};
    loadSection(root, userCommand);
    attachStartCommandHandlers();
    loadCollisionAndFixtureLists(root);
    // What the form shows now is the file: closing asks nothing until it is changed.
    markSaved();
}

void machineConfig::loadCurrentLayout(const QDomElement& root)
{
    qInfo() << text("LoadNewVersionMsg");
    using U = Ui_ConfigEditor;
    using M = machineConfig;
    static const SectionStep sections[] = {
        {"machineParameters", "LoadSystemMsg", "LoadSystemErrorMsg", &M::LoadMachineParameters},
        {"numericalAxis", "LoadNcAxisMsg", "LoadNcAxisErrorMsg", &M::LoadNumericalAxis,
         &U::numericalAxisComboBox, &M::ShowNumericalAxis},
        {"nonNumericalAxis", "LoadNonNcAxisMsg", "LoadNonNcAxisErrorMsg", &M::LoadNonNumericalAxis,
         &U::non_numericalAxisComboBox, &M::ShowNonNumericalAxis},
        {"spindle", "LoadSpindleMsg", "LoadSpindleErrorMsg", &M::LoadSpindle,
         &U::whichSpindleComboBox, &M::ShowSpindle},
        {"interpolationParameters", "LoadInterpolationParaMsg", "LoadInterpolationParaErrorMsg",
         &M::LoadInterpolationParameters},
        {"userCoordinateSystem", "LoadUserCoordinateSystemMsg", "LoadUserCoordinateSystemErrorMsg",
         &M::LoadUserCoordinateSystem, &U::userCoordinateParentComboBox,
         &M::ShowUserCoordinateSystem},
    };
    for (const SectionStep& section : sections)
        loadSection(root, section);
}

void machineConfig::loadOlderLayout(const QDomElement& root)
{
    qInfo() << text("LoadOldVersionMsg");
    d->convertedMeshes.clear();
    using U = Ui_ConfigEditor;
    using M = machineConfig;
    // The converters of the older layout; the fixture parts and the spindles are gathered from
    // several sections of the root. The element names only those the step needs.
    static const SectionStep conversions[] = {
        {"machineParameters", "LoadSystemMsg", "LoadSystemErrorMsg", &M::LoadOldMachineParameters},
        {"axisParameters", "LoadNcAxisMsg", "LoadNcAxisErrorMsg", &M::LoadOldAxisParameters,
         &U::numericalAxisComboBox, &M::ShowConvertedNumericalAxis},
        {nullptr, "LoadNonNcAxisMsg", "LoadNonNcAxisErrorMsg", &M::LoadOldFixture,
         &U::non_numericalAxisComboBox, &M::ShowNonNumericalAxis},
        {nullptr, "LoadSpindleMsg", "LoadSpindleErrorMsg", &M::LoadOldTcpParameters,
         &U::whichSpindleComboBox, &M::ShowSpindle},
        {"interpolationParameters", "LoadInterpolationParaMsg", "LoadInterpolationParaErrorMsg",
         &M::LoadInterpolationParameters},
        {"workCoordinateSystem", "LoadUserCoordinateSystemMsg", "LoadUserCoordinateSystemErrorMsg",
         &M::LoadOldWorkCoordinateSystem, &U::userCoordinateParentComboBox,
         &M::ShowConvertedUserCoordinateSystem},
    };
    for (const SectionStep& step : conversions) {
        if (step.load == &M::LoadInterpolationParameters) {
            loadSection(root, step);
            continue;
        }
        qInfo() << text(step.startKey);
        const QDomElement element =
            step.element ? root.firstChildElement(QLatin1String(step.element)) : root;
        QComboBox* list = step.list ? ui.*step.list : nullptr;
        int result = 0;
        {
            const QSignalBlocker blocker(list);
            result = (this->*step.load)(element);
            if (result < 0) {
                qDebug() << text(step.errorKey);
                // As for the current layout: nothing of the previous description is kept.
                logEmptied(QLatin1String(step.element));
                if (list)
                    list->clear();
                else
                    (this->*step.load)(QDomDocument().createElement(QLatin1String(step.element)));
            }
        }
        if (list && step.show)
            showFirstEntry(list, step.show);
    }
}
