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

bool machineConfig::readDescription(const QString& path, QDomDocument& document) const
{
    QFile file(path);
    // Only a regular file: a device or a pipe could keep the editor waiting for ever.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << text("ReadXmlErrorMsg") << "->" << path;
        return false;
    }
    if (!XmlInput::Parse(file.readAll(), document)) {
        qDebug() << text("XmlFormatErrorMsg") << "->" << path;
        return false;
    }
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

void machineConfig::loadSection(const QDomElement& root, const SectionStep& step)
{
    qInfo() << text(step.startKey);
    QDomElement element = root.firstChildElement(QLatin1String(step.element));
    QComboBox* list = step.list ? ui.*step.list : nullptr;
    if (element.isNull()) {
        qDebug() << text(step.errorKey);
        // Loaded as an empty section: what the form showed of the description before must not
        // be saved into this one.
        qInfo().noquote() << QStringLiteral("The description has no \"%1\": that part of the form "
                                            "is emptied.")
                                 .arg(QLatin1String(step.element));
        element = QDomDocument().createElement(QLatin1String(step.element));
    }
    {
        const QSignalBlocker blocker(list);
        (this->*step.load)(element);
    }
    if (list && step.show) {
        const auto show = step.show;
        attachShowHandler(list, [this, show](int index) { (this->*show)(index); });
        (this->*show)(0);
        list->setCurrentIndex(0);
    }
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
    if (!readDescription(path, document))
        return; // the form and the file saving writes to stay as they were
    const QDomElement root = document.documentElement();
    const int version = VersionToNumber(root.firstChildElement(QStringLiteral("version")).text());
    if (version < kCurrentLayoutVersion) {
        qInfo() << text("LoadOldVersionMsg");
        // The older layout is not converted yet: it is not taken over, so that saving cannot
        // replace it with a description that lost its axes and meshes.
        Prompts::Warning(this, text("Title"), text("OlderLayoutErrorMsg"));
        return;
    }
    takeOver(path);
    qInfo() << text("LoadNewVersionMsg");

    using U = Ui_ConfigEditor;
    using M = machineConfig;
    static const SectionStep sections[] = {
        {"machineParameters", "LoadSystemMsg", "LoadSystemErrorMsg", &M::LoadMachineParameters},
        {"numericalAxis", "LoadNcAxisMsg", "LoadNcAxisErrorMsg", &M::LoadNumericalAxis,
         &U::numericalAxisComboBox},
        {"nonNumericalAxis", "LoadNonNcAxisMsg", "LoadNonNcAxisErrorMsg", &M::LoadNonNumericalAxis,
         &U::non_numericalAxisComboBox},
        {"spindle", "LoadSpindleMsg", "LoadSpindleErrorMsg", &M::LoadSpindle,
         &U::whichSpindleComboBox},
        {"interpolationParameters", "LoadInterpolationParaMsg", "LoadInterpolationParaErrorMsg",
         &M::LoadInterpolationParameters},
        {"userCoordinateSystem", "LoadUserCoordinateSystemMsg", "LoadUserCoordinateSystemErrorMsg",
         &M::LoadUserCoordinateSystem, &U::userCoordinateParentComboBox},
        {"userCommand", "LoadUserCommandMsg", "LoadUserCommandErrorMsg", &M::LoadUserCommand,
         &U::startListComboBox, &M::ShowStartCommand},
    };
    for (const SectionStep& section : sections) {
        loadSection(root, section);
        if (section.load == &M::LoadUserCommand)
            attachStartCommandHandlers();
    }
    loadCollisionAndFixtureLists(root);
}
