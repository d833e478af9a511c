// The editor window itself: construction, the connections of the form, the keyboard commands,
// closing, the colour choice and the path toggle.
#include "machineConfig.h"

#include "ConfigEditorLanguage.h"
#include "EditorValues.h"
#include "JsonMembers.h"
#include "MachineRecords.h"
#include "ProgramRestart.h"
#include "Prompts.h"
#include "machineConfigPrivate.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QTreeWidget>

// Runs once per window, and the order matters: setupUi creates the widgets that each later step
// reaches through ui, and markSaved closes the sequence because it takes the form as it then
// stands as the state to compare with.
machineConfig::machineConfig(const QString& language, QWidget* parent)
    : QWidget(parent), d(std::make_unique<machineConfigPrivate>())
{
    RegisterMachineRecordMetaTypes();
    ui.setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/Icon/config.png")));
    // A widget with a parent would be embedded in it; this flag makes it a window of its own while
    // the parent still owns it.
    setWindowFlags(Qt::Window);
    InitCollisionObjectTree();
    InitUserFixtureTree();
    SizeInterpolationFields();
    InitConnections();
    ApplyLanguage(language);
    // Taken any earlier, the baseline could miss what the steps above put into the form, and an
    // untouched window might ask about unsaved changes.
    markSaved();
}

// Defined here because the header only forward declares machineConfigPrivate, and unique_ptr needs
// the complete type to delete it.
machineConfig::~machineConfig() = default;

// Looks the language up by m_language at each call, so a text asked for after ApplyLanguage
// follows the new language.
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

// To be called once per window: a second call would connect the buttons again, and one click on an
// add button would then add two entries.
void machineConfig::InitConnections()
{
    using M = machineConfig;
    // The four entry lists are edited in place: their names are typed into the combo box. Each
    // gets a line edit whose handler is connected before the list connects its own: the list,
    // on finishing, makes the entry of a text it already shows (in any case) current again,
    // which would put that entry's text back before the handler could read what was typed.
    const struct
    {
        QComboBox* list;
        // Says which member of d receives the new line edit, so that the rename handlers can read
        // the typed text from it.
        QLineEdit* machineConfigPrivate::*edit;
        void (M::*finished)();
    } editable[] = {
        {ui.numericalAxisComboBox, &machineConfigPrivate::numericalAxisComboEdit,
         &M::RenameNumericalAxis},
        {ui.non_numericalAxisComboBox, &machineConfigPrivate::non_numericalAxisComboEdit,
         &M::RenameNonNumericalAxis},
        {ui.whichSpindleComboBox, &machineConfigPrivate::whichSpindleComboEdit, &M::RenameSpindle},
        {ui.userCoordinateParentComboBox, &machineConfigPrivate::userCoordinateParentComboEdit,
         &M::ApplyUserCoordinateParent},
    };
    for (const auto& entry : editable) {
        auto* edit = new QLineEdit(entry.list);
        connect(edit, &QLineEdit::editingFinished, this, entry.finished);
        // Setting a line edit makes the list editable. The list deletes the one it had and owns
        // this one, so the pointer kept in d must not be deleted elsewhere.
        entry.list->setLineEdit(edit);
        (*d).*entry.edit = edit;
    }

    // Captures nothing, so the connections below can hold copies that outlive this function.
    // setText does not emit editingFinished; a toggled path stays in the field until the axis is
    // applied.
    const auto toggle = [](QLineEdit* field) {
        QString path = field->text();
        ConvertModelPath(path);
        field->setText(path);
    };
    // The inner lambda copies operation, since a reference to this parameter would dangle by the
    // time of the click.
    const auto clicked = [this](QPushButton* button, void (M::*operation)()) {
        connect(button, &QPushButton::clicked, this, [this, operation] { (this->*operation)(); });
    };
    // editingFinished also comes when the field merely loses focus, so an operation connected here
    // must cope with unchanged text, and with being entered again when its own warning takes the
    // focus.
    const auto finished = [this](QLineEdit* field, void (M::*operation)()) {
        connect(field, &QLineEdit::editingFinished, this, operation);
    };

    clicked(ui.numericalAxisAddButton, &M::AddNumericalAxis);
    clicked(ui.numericalAxisRemoveButton, &M::RemoveNumericalAxis);
    clicked(ui.numericalAxisModelPathButton, &M::ChooseNumericalAxisModel);
    clicked(ui.numericalAxisApplyBtn, &M::ApplyNumericalAxis);
    connect(ui.numericalPathConversionButton, &QPushButton::clicked, this,
            [this, toggle] { toggle(ui.numericalAxisModelPathLineEdit); });
    clicked(ui.numericalAxisCalculateAccButton, &M::CalculateAcceleration);

    clicked(ui.non_numericalAxisAddButton, &M::AddNonNumericalAxis);
    clicked(ui.non_numericalAxisRemoveButton, &M::RemoveNonNumericalAxis);
    clicked(ui.non_numericalAxisModelPathButton, &M::ChooseNonNumericalAxisModel);
    clicked(ui.non_numericalAxisApplyButton, &M::ApplyNonNumericalAxis);
    connect(ui.non_numericalPathConversionButton, &QPushButton::clicked, this,
            [this, toggle] { toggle(ui.non_numericalAxisModelPathLineEdit); });

    clicked(ui.addKinematicChainButton, &M::AddKinematicChain);
    clicked(ui.removeKinematicChainButton, &M::RemoveKinematicChain);
    finished(ui.kinematicChainDefinedLineEdit, &M::ApplyKinematicChain);

    clicked(ui.addSpindleButton, &M::AddSpindle);
    clicked(ui.removeSpindleButton, &M::RemoveSpindle);
    clicked(ui.spindleApplyButton, &M::ApplySpindle);

    // Unlike the axis and spindle fields, which wait for their apply buttons, these four store
    // into the current entry as soon as their editing finishes.
    finished(ui.userCoordinateLineEdit, &M::ApplyUserCoordinateInitialization);
    finished(ui.userCoordinateSystemNickNameLineEdit, &M::ApplyUserCoordinateNickName);
    finished(ui.userCoordinateSystemNameLineEdit, &M::ApplyUserCoordinateName);
    finished(ui.userCoordinateSystemKinematicChainLineEdit, &M::ApplyUserCoordinateChain);
    clicked(ui.addUserCoordinateSystemButton, &M::AddUserCoordinateSystem);
    clicked(ui.removeUserCoordinateSystemButton, &M::RemoveUserCoordinateSystem);

    connect(ui.UpdateCollisionObjectListButton, &QPushButton::clicked, this,
            &machineConfig::UpdateCollisionObjectList);
    connect(ui.UpdateUserFixtureButton, &QPushButton::clicked, this,
            &machineConfig::UpdateUserFixtureList);
    connect(ui.UserFixtureTreeWidget, &QTreeWidget::itemDoubleClicked, this,
            &machineConfig::EditUserFixtureCell);

    // The lambda fixes the argument to true. Connected directly, saveConfig would receive the
    // button's checked state, which is false for a plain button.
    connect(ui.okButton, &QPushButton::clicked, this, [this] { saveConfig(true); });
    connect(ui.applyButton, &QPushButton::clicked, this, &machineConfig::SaveConfig);
    connect(ui.newPushButton, &QPushButton::clicked, this, &machineConfig::NewConfig);
    connect(ui.ConfigDirLinkButton, &QCommandLinkButton::clicked, this,
            [this] { LoadConfig(QString()); });

    for (QPushButton* colour :
         {ui.numericalAxisColorButton, ui.non_numericalAxisColorButton, ui.spindleColorButton})
        connect(colour, &QPushButton::clicked, this, &machineConfig::ChooseColor);
}

// Receives the keys that the focused child widget left unhandled.
void machineConfig::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
    if (IsSaveShortcut(event->modifiers(), event->key()))
        SaveConfig();
    if (event->key() == Qt::Key_Escape) {
        // Unsaved changes: closing asks whether to save them, which asks whether to close too.
        if (HasUnsavedChanges()) {
            // close() leads to closeEvent, which asks about the changes; returning here avoids a
            // second question.
            close();
            return;
        }
        // With nothing unsaved closeEvent asks nothing, so this is the only question before the
        // window goes.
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
    // Closing hides the window. Every way out (its close button, Cancel, Escape, the program's
    // end or restart) asks first when the form holds changes no save has written; a restart
    // already asked before it began.
    if (!ProgramRestart::Pending() && !SettleUnsavedChanges()) {
        // The early return is needed as well as ignore(), because the base handler would accept
        // the event again and let the window close.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// One handler serves the three colour buttons and finds the field to fill through sender(). Called
// directly instead of by a click, it would match no button and write nothing.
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
    // A cancelled dialog gives an invalid colour, and the field keeps its text.
    if (!colour.isValid())
        return;
    for (const auto& field : fields) {
        if (field.first == sender())
            field.second->setText(ColourText(colour));
    }
}

// Both directions use the working directory at the time of the call. With /work as that directory,
// /work/models/a.stl becomes models/a.stl, and a second call restores it. The file need not exist.
// On Windows a path on another drive has no relative form and stays absolute.
void machineConfig::ConvertModelPath(QString& path)
{
    if (QFileInfo(path).isAbsolute())
        path = QDir::current().relativeFilePath(path);
    else
        path = QDir::current().absoluteFilePath(path);
}
