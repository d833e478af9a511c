// The texts of the form: the window title, group titles, labels, buttons, tabs and the two list
// tables take their texts from the editor's language object when the window is built.
#include "machineConfig.h"

#include "ConfigEditorLanguage.h"
#include "JsonMembers.h"

#include <QTreeWidget>

namespace {

// Says which property or item of the form an entry's text is written to. The switch in
// ApplyLanguage has one branch per value and no default, so a new value needs its own branch there
// and a compiler can warn when it is missing.
enum class Target {
    WindowTitle,
    Text,    // the widget's "text" property: labels, buttons, check boxes
    Title,   // a group box's title
    Tab,     // the tab text at index of the command tab widget
    TopItem, // column 0 of a list table's top item (index 0 collision, 1 fixture)
    Header,  // the header labels of the named list table
};

// One text of the form: the key under which its group's language object holds it, and the place it
// goes to. Which of the last two members counts depends on the target: Text, Title and Header use
// the widget name, Tab and TopItem use the index, and WindowTitle uses neither.
struct FormText
{
    const char* key;
    Target target;
    // Qt object name, looked up below the window by findChild. Text, Title and Header write
    // straight through the widget found, so their entries must name one that exists in the form.
    const char* widget = nullptr;
    int index = 0;
};

// The texts that share one sub-object of the language object. Keys need to be unique only within a
// group, which is why "Title" and "ApplyButton" can occur in several of them.
struct FormTextGroup
{
    const char* group; // null: the top level of the language object
    std::vector<FormText> texts;
};

// Built on the first call and kept for the life of the program; callers get a reference to that
// one table. The entries hold bare pointers, which stay valid because they point at string
// literals.
const std::vector<FormTextGroup>& formTexts()
{
    using T = Target;
    // Keys and widget names are lookup strings, not display text. Spellings such as
    // "AbsoluteReltive" or "spindleParentLable" have to match the language object and the form
    // letter for letter, so changing one here alone breaks its lookup.
    static const std::vector<FormTextGroup> groups = {
        {nullptr,
         {{"Title", T::WindowTitle}, {"ConfigDirLinkButton", T::Text, "ConfigDirLinkButton"}}},
        {"machineParametersGroupBox",
         {{"Title", T::Title, "machineParametersGroupBox"},
          {"ControlSystem", T::Text, "systemVendorLabel"},
          {"Decimal", T::Text, "decimalsLabel"},
          {"Name", T::Text, "machineNameLabel"},
          {"Type", T::Text, "machineTypeLabel"},
          {"SerialNo", T::Text, "machineSerialNumberLabel"},
          {"Chain", T::Text, "kinematicChainLabel"},
          {"Description", T::Text, "kinematicChainDefinedLabel"}}},
        {"numericalAxisParametersGroupBox",
         {{"Title", T::Title, "numericalAxisParametersGroupBox"},
          {"Name", T::Text, "numericalAxisNameLabel"},
          {"NickName", T::Text, "numericalAxisNickNameLabel"},
          {"Id", T::Text, "numericalAxisIdLabel"},
          {"MaxVelocity", T::Text, "numericalAxisMaxVelocityLabel"},
          {"Home", T::Text, "numericalAxisHomePositionLabel"},
          {"Acce", T::Text, "numericalAxisAccelerationLabel"},
          {"Translation", T::Text, "numericalAxisInitializationLabel"},
          {"Jerk", T::Text, "numericalAxisJerkLabel"},
          {"Direction", T::Text, "numericalAxisDirectionLabel"},
          {"Color", T::Text, "numericalAxisColorLabel"},
          {"Upper", T::Text, "numericalAxisUpperLabel"},
          {"Type", T::Text, "numericalAxisTypeLabel"},
          {"Lower", T::Text, "numericalAxisLowerLabel"},
          {"IsRTCP", T::Text, "numericalAxisIsRtcpCheckBox"},
          {"OpenButtonDir", T::Text, "numericalAxisModelPathButton"},
          {"AbsoluteReltive", T::Text, "numericalPathConversionButton"},
          {"ApplyButton", T::Text, "numericalAxisApplyBtn"}}},
        {"non_numericalAxisGroupBox",
         {{"Title", T::Title, "non_numericalAxisGroupBox"},
          {"Parent", T::Text, "non_numericalAxisParentLabel"},
          {"Name", T::Text, "non_numericalAxisOperationLabel"},
          {"Lower", T::Text, "non_numericalAxisLowerLabel"},
          {"Upper", T::Text, "non_numericalAxisUpperLabel"},
          {"Translation", T::Text, "non_numericalAxisInitializationCoordinateLabel"},
          {"Direction", T::Text, "non_numericalAxisDirectionLabel"},
          {"Color", T::Text, "non_numericalAxisColorLabel"},
          {"Type", T::Text, "non_numericalAxisTypeLabel"},
          {"OpenButtonDir", T::Text, "non_numericalAxisModelPathButton"},
          {"AbsoluteReltive", T::Text, "non_numericalPathConversionButton"},
          {"ApplyButton", T::Text, "non_numericalAxisApplyButton"}}},
        {"TCPDATAGroup",
         {{"Title", T::Title, "TCPDATAGroup"},
          {"ApplyButton", T::Text, "spindleApplyButton"},
          {"InitialValue", T::Text, "spindleInitializationLabel"},
          {"Direction", T::Text, "spindleDirectionLabel"},
          {"Parent", T::Text, "spindleParentLable"},
          {"Color", T::Text, "spindleColorLabel"},
          {"CW", T::Text, "spindleStartCWLabel"},
          {"CCW", T::Text, "spindleStartCCWCheckBox"},
          {"Stop", T::Text, "spindleStopLabel"},
          {"Check", T::Text, "spindleCheckerLabel"},
          {"ToolChange", T::Text, "spindleToolChangeLabel"},
          {"Range", T::Text, "toolChangeRangeLabel"},
          {"Coaxial", T::Text, "spindleCoxialLabel"}}},
        {"userCoordinateSystemGroupBox",
         {{"Title", T::Title, "userCoordinateSystemGroupBox"},
          {"Parent", T::Text, "userCoordinateParentLabel"},
          {"Name", T::Text, "userCoordinateSystemNameLabel"},
          {"NickName", T::Text, "userCoordinateSystemNickNameLabel"},
          {"Value", T::Text, "userCoordinateLabel"},
          {"Chain", T::Text, "kinematicChainForWcsLabel"}}},
        {"interpolationParameters",
         {{"Title", T::Title, "interpolationParameters"},
          {"Period", T::Text, "interpolationPeriodLabel"},
          {"MinAcc", T::Text, "minAccelerationLabel"},
          {"RapidThroshold", T::Text, "rapidThresholdLabel"},
          {"DeaccAngle", T::Text, "decelerationAngleLabel"},
          {"AngleThroshold", T::Text, "angleThresholdLabel"},
          {"MaxFeedrateInConner", T::Text, "angleMaxFeedrateLabel"},
          {"Smooth", T::Text, "interpolateSmoothLabel"}}},
        {"userDefinedCommandSetTabWidget",
         {{"Tab1", T::Tab, nullptr, 0},
          {"Delay", T::Text, "delayLabel"},
          {"ChainLabel", T::Text, "startChainLabel"},
          {"Tab2", T::Tab, nullptr, 1},
          {"UpdateCollisionObjectListButton", T::Text, "UpdateCollisionObjectListButton"},
          {"CollisionObjectTopItem", T::TopItem, nullptr, 0},
          {"CollisionObjectsTreeWidget", T::Header, "CollisionObjectsTreeWidget"},
          {"Tab3", T::Tab, nullptr, 2},
          {"UpdateUserFixtureListButton", T::Text, "UpdateUserFixtureButton"},
          {"UserFixtureTopItem", T::TopItem, nullptr, 1},
          {"UserFixtureTreeWidget", T::Header, "UserFixtureTreeWidget"}}},
        {"ButtonGroupBox",
         {{"AcceptButton", T::Text, "okButton"},
          {"ApplyButton", T::Text, "applyButton"},
          {"NewButton", T::Text, "newPushButton"},
          {"RejectButton", T::Text, "cancelButton"}}},
    };
    return groups;
}

// A header text gives the labels from column 0 on; columns past its parts keep theirs, parts past
// the columns add columns.
void setHeaderLabels(QTreeWidget* tree, const QString& text)
{
    // The column count grows but does not shrink: three labels on a table of four columns set
    // columns 0 to 2 and leave the heading of column 3, while five labels first widen the table to
    // five.
    const QStringList labels = SplitHeaderLabels(text);
    if (labels.size() > tree->columnCount())
        tree->setColumnCount(labels.size());
    for (int i = 0; i < labels.size(); ++i)
        tree->headerItem()->setText(i, labels[i]);
}

} // namespace

// Goes once through the table, fetches each text from the language object and writes it to its
// target. The form's widgets and the two top items of the list tables must exist before the call,
// because they are written to directly.
void machineConfig::ApplyLanguage(const QString& language)
{
    m_language = language;
    // The result is dereferenced at once, so the lookup has to yield an object for the language
    // given. Copying it is cheap, as QJsonObject shares its data until one of the copies is
    // changed.
    const QJsonObject texts = *GetConfigEditorLanguage(language);
    for (const FormTextGroup& group : formTexts()) {
        // A null group means that the keys lie at the top level, as for the window title;
        // otherwise they are looked up one level down, in the object named after the group.
        const QJsonObject object =
            group.group ? VESK::JsonObject(texts, QLatin1String(group.group)) : texts;
        for (const FormText& entry : group.texts) {
            const QString value = VESK::JsonText(object, QLatin1String(entry.key));
            // findChild searches the whole tree below the window, so a label nested in a group box
            // or tab page is found by name alone. Entries without a name get null here, and their
            // branches do not touch the widget.
            QWidget* widget =
                entry.widget ? findChild<QWidget*>(QLatin1String(entry.widget)) : nullptr;
            switch (entry.target) {
            case Target::WindowTitle:
                setWindowTitle(value);
                break;
            case Target::Text:
                // Set by property name because labels and buttons have no common base class with a
                // setText; one branch thus serves QLabel, push buttons and check boxes.
                widget->setProperty("text", value);
                break;
            case Target::Title:
                widget->setProperty("title", value);
                break;
            case Target::Tab:
                // Tab1, Tab2 and Tab3 carry the indexes 0, 1 and 2, so moving a tab in the form
                // means changing its index in the table as well.
                ui.userDefinedCommandSetTabWidget->setTabText(entry.index, value);
                break;
            // The top items are tree items and not widgets, so findChild cannot reach them and the
            // members are used. Index 0 picks the collision item, and any other index the fixture
            // item.
            case Target::TopItem:
                (entry.index == 0 ? m_collisionTopItem : m_fixtureTopItem)->setText(0, value);
                break;
            case Target::Header:
                // The cast is not checked at run time: a Header entry may name nothing but a
                // QTreeWidget.
                setHeaderLabels(static_cast<QTreeWidget*>(widget), value);
                break;
            }
        }
    }
}
