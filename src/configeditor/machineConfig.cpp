// The editor window itself: construction, the connections of the form, the keyboard commands,
// closing, the colour choice and the path toggle.
#include "machineConfig.h"

#include "ConfigEditorLanguage.h"
#include "EditorValues.h"
#include "LanguageReader.h"
#include "MachineRecords.h"
#include "Prompts.h"
#include "machineConfigPrivate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>

machineConfig::machineConfig(const QString& language, QWidget* parent)
    : QWidget(parent), d(std::make_unique<machineConfigPrivate>())
{
    RegisterMachineRecordMetaTypes();
    ui.setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/Icon/config.png")));
    setWindowFlags(Qt::Window);
    InitCollisionObjectTree();
    InitUserFixtureTree();
    InitConnections();
    ApplyLanguage(language);
}

machineConfig::~machineConfig() = default;

QString machineConfig::text(const char* key) const
{
    return VESK::JsonText(*GetConfigEditorLanguage(m_language), QLatin1String(key));
}

QString machineConfig::groupText(const char* group, const char* key) const
{
    return VESK::JsonText(
        VESK::JsonObject(*GetConfigEditorLanguage(m_language), QLatin1String(group)),
        QLatin1String(key));
}

void machineConfig::InitConnections()
{
    // The four entry lists are edited in place: their names are typed into the combo box.
    const std::pair<QComboBox*, QLineEdit * machineConfigPrivate::*> editable[] = {
        {ui.numericalAxisComboBox, &machineConfigPrivate::numericalAxisComboEdit},
        {ui.non_numericalAxisComboBox, &machineConfigPrivate::non_numericalAxisComboEdit},
        {ui.whichSpindleComboBox, &machineConfigPrivate::whichSpindleComboEdit},
        {ui.userCoordinateParentComboBox, &machineConfigPrivate::userCoordinateParentComboEdit},
    };
    for (const auto& list : editable) {
        list.first->setEditable(true);
        (*d).*list.second = list.first->lineEdit();
    }

    const auto toggle = [](QLineEdit* field) {
        QString path = field->text();
        ConvertModelPath(path);
        field->setText(path);
    };
    connect(ui.numericalPathConversionButton, &QPushButton::clicked, this,
            [this, toggle] { toggle(ui.numericalAxisModelPathLineEdit); });
    connect(ui.non_numericalPathConversionButton, &QPushButton::clicked, this,
            [this, toggle] { toggle(ui.non_numericalAxisModelPathLineEdit); });

    connect(ui.addKinematicChainButton, &QPushButton::clicked, this,
            &machineConfig::AddKinematicChain);
    connect(ui.removeKinematicChainButton, &QPushButton::clicked, this,
            &machineConfig::RemoveKinematicChain);
    connect(ui.kinematicChainDefinedLineEdit, &QLineEdit::editingFinished, this,
            &machineConfig::ApplyKinematicChain);

    connect(ui.UpdateCollisionObjectListButton, &QPushButton::clicked, this,
            &machineConfig::UpdateCollisionObjectList);
    connect(ui.UpdateUserFixtureButton, &QPushButton::clicked, this,
            &machineConfig::UpdateUserFixtureList);

    connect(ui.okButton, &QPushButton::clicked, this, [this] { saveConfig(true); });
    connect(ui.applyButton, &QPushButton::clicked, this, &machineConfig::SaveConfig);
    connect(ui.newPushButton, &QPushButton::clicked, this, &machineConfig::NewConfig);
    connect(ui.ConfigDirLinkButton, &QCommandLinkButton::clicked, this,
            [this] { LoadConfig(QString()); });

    for (QPushButton* colour :
         {ui.numericalAxisColorButton, ui.non_numericalAxisColorButton, ui.spindleColorButton})
        connect(colour, &QPushButton::clicked, this, &machineConfig::ChooseColor);
}

void machineConfig::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
    if (IsSaveShortcut(event->modifiers(), event->key()))
        SaveConfig();
    if (event->key() == Qt::Key_Escape) {
        const QMessageBox::StandardButton answer =
            Prompts::Information(this, QCoreApplication::translate("machineConfig", "关闭窗口"),
                                 QCoreApplication::translate("machineConfig", "是否要关闭窗口?"),
                                 QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            close();
    }
}

void machineConfig::closeEvent(QCloseEvent* event)
{
    // Closing hides the window; nothing is asked or saved.
    QWidget::closeEvent(event);
}

void machineConfig::ChooseColor()
{
    const std::pair<QObject*, QLineEdit*> fields[] = {
        {ui.numericalAxisColorButton, ui.numericalAxisColorLineEdit},
        {ui.non_numericalAxisColorButton, ui.non_numericalAxisColorLineEdit},
        {ui.spindleColorButton, ui.spindleColorLineEdit},
    };
    Prompts::ColorRequest request;
    request.parent = this;
    request.title = QStringLiteral("Color Selector");
    request.initial = Qt::white;
    const QColor colour = Prompts::Handler().GetColor(request);
    if (!colour.isValid())
        return;
    for (const auto& field : fields) {
        if (field.first == sender())
            field.second->setText(ColourText(colour));
    }
}

void machineConfig::ConvertModelPath(QString& path)
{
    if (QFileInfo(path).isAbsolute())
        path = QDir::current().relativeFilePath(path);
    else
        path = QDir::current().absoluteFilePath(path);
}
