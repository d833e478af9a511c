// Numerical axes: one numericalAxisStruct per entry of numericalAxisComboBox, named by its axis
// letter. The fields show the current entry; apply stores them into its record, while rename,
// add, remove and the model file choice change the entries at once.
#include "machineConfig.h"

#include "EditorValues.h"
#include "MachineDescriptionWriter.h"
#include "Prompts.h"
#include "machineConfigPrivate.h"

#include <QDebug>

// Each axis lives as a whole record in the item data of its combo box entry. Loading creates the
// entries, showing copies one record into the fields, applying copies the fields back, and
// WriteNumericalAxis collects the records for a description. Text typed into a field therefore
// reaches the description only after an apply. Rename and the model file choice bypass the other
// fields and change the record directly. A null section returns -1 and leaves the list as it was.
int machineConfig::LoadNumericalAxis(const QDomNode& element)
{
    if (element.isNull())
        return -1;
    FillEntries<numericalAxisStruct>(ui.numericalAxisComboBox, element,
                                     [](const numericalAxisStruct& axis) { return axis.name; });
    return 0;
}

void machineConfig::WriteNumericalAxis(MachineDescription& description) const
{
    description.numericalAxes = EntriesOf<numericalAxisStruct>(ui.numericalAxisComboBox);
}

// An index without a record, such as -1, yields a default record, so the fields do not keep the
// values of the axis shown before.
void machineConfig::ShowNumericalAxis(int index)
{
    const numericalAxisStruct axis =
        ui.numericalAxisComboBox->itemData(index).value<numericalAxisStruct>();
    ui.numericalAxisNickNameLineEdit->setText(axis.nickName);
    ui.numericalAxisHomePositionLineEdit->setText(axis.homePosition);
    ui.numericalAxisMaxVelocityLineEdit->setText(axis.maxVelocity);
    ui.numericalAxisLowerLineEdit->setText(axis.lower);
    ui.numericalAxisUpperLineEdit->setText(axis.upper);
    ui.numericalAxisJerkLineEdit->setText(axis.jerk);
    ui.numericalAxisAccelerationLineEdit->setText(axis.acceleration);
    ui.numericalAxisModelPathLineEdit->setText(axis.modelPath);
    ui.numericalAxisDirectionLineEdit->setText(axis.direction);
    // An unlisted type leaves the box on its earlier choice, and the next apply stores what the
    // box shows. The warning tells the user to look at it.
    if (!SelectExactly(ui.numericalAxisTypeComboBox, axis.type))
        Prompts::Warning(this, text("Title"), text("AxisTypeErrorMsg"));
    ui.numericalAxisInitializationLineEdit->setText(axis.initialization);
    ui.numericalAxisColorLineEdit->setText(axis.color);
    ui.numericalAxisIsRtcpCheckBox->setChecked(axis.isRTCP);
    ui.numericalAxisIdLineEdit->setText(QString::number(axis.id));
}

void machineConfig::ShowConvertedNumericalAxis(int index)
{
    // A converted axis shows its own alias, RTCP flag and id too: fields left showing another
    // axis's would be stored into this one by the next apply (an axis Y addressed as X).
    ShowNumericalAxis(index);
}

void machineConfig::ApplyNumericalAxis()
{
    QComboBox* list = ui.numericalAxisComboBox;
    if (list->currentIndex() < 0)
        return;
    // Starts from the stored record and overwrites it field by field, so that the name survives
    // when the combo box text is empty.
    numericalAxisStruct axis = CurrentRecord<numericalAxisStruct>(list);
    // An empty name (after an empty or refused rename) would make the axis unfindable.
    if (!list->currentText().isEmpty())
        axis.name = list->currentText();
    const QString nickName = ui.numericalAxisNickNameLineEdit->text();
    // An axis without an alias is given its name: name "X" with an empty alias stores "X" as the
    // alias. The name must be settled before this line.
    axis.nickName = nickName.isEmpty() ? axis.name : nickName;
    axis.homePosition = ui.numericalAxisHomePositionLineEdit->text();
    axis.maxVelocity = ui.numericalAxisMaxVelocityLineEdit->text();
    axis.lower = ui.numericalAxisLowerLineEdit->text();
    axis.upper = ui.numericalAxisUpperLineEdit->text();
    axis.jerk = ui.numericalAxisJerkLineEdit->text();
    axis.acceleration = ui.numericalAxisAccelerationLineEdit->text();
    axis.modelPath = ui.numericalAxisModelPathLineEdit->text();
    axis.color = ui.numericalAxisColorLineEdit->text();
    axis.initialization = ui.numericalAxisInitializationLineEdit->text();
    axis.direction = ui.numericalAxisDirectionLineEdit->text();
    axis.type = ui.numericalAxisTypeComboBox->currentText();
    axis.isRTCP = ui.numericalAxisIsRtcpCheckBox->isChecked();
    bool isNumber = false;
    const int id = ui.numericalAxisIdLineEdit->text().toInt(&isNumber, 10);
    // Text that is not a whole decimal number, such as "", "1.5" or "abc", or one too large for an
    // int, stores 0.
    axis.id = isNumber ? id : 0;
    StoreCurrent(list, axis);
}

void machineConfig::RenameNumericalAxis()
{
    // The warning and the changes to the edit below can report a finished edit again; the guard
    // makes such a nested call return at once.
    const ReentryGuard guard(d->renamingNumericalAxis);
    if (!guard.Entered())
        return;
    QComboBox* list = ui.numericalAxisComboBox;
    const QString name = d->numericalAxisComboEdit->text();
    if (name.isEmpty())
        return;
    // The name is the letter NC programs address the axis by.
    if (name.size() != 1) {
        Prompts::Warning(this, groupText("numericalAxisParametersGroupBox", "Title"),
                         groupText("numericalAxisParametersGroupBox", "NameFormatErrorMsg"));
        // Clears only the edit text. The record keeps its old name, and ApplyNumericalAxis falls
        // back to that name while the text is empty.
        d->numericalAxisComboEdit->clear();
        return;
    }
    RenameCurrentEntry<numericalAxisStruct>(list, name);
}

void machineConfig::AddNumericalAxis()
{
    AddUnnamedEntry<numericalAxisStruct>(ui.numericalAxisComboBox);
}

void machineConfig::RemoveNumericalAxis()
{
    RemoveCurrentEntry(ui.numericalAxisComboBox);
}

// Shared with the non-numerical axes. An empty path means that no file was chosen; it is returned
// unconverted, and both callers then change nothing.
QString machineConfig::chooseModelFile()
{
    Prompts::FileRequest request;
    request.parent = this;
    request.caption = QStringLiteral("选择模型文件");
    request.directory = QStringLiteral(".");
    request.filter = QStringLiteral("STL文件(*.stl)");
    QString path = Prompts::Handler().GetOpenFileName(request);
    if (!path.isEmpty())
        ConvertModelPath(path);
    return path;
}

void machineConfig::ChooseNumericalAxisModel()
{
    const QString path = chooseModelFile();
    if (path.isEmpty())
        return;
    // Stores the path at once, without an apply, and leaves the record's other values alone. The
    // field must follow, or the next apply would write the old path back.
    SetCurrentField(ui.numericalAxisComboBox, &numericalAxisStruct::modelPath, path);
    ui.numericalAxisModelPathLineEdit->setText(path);
}

// Works on the velocity in the field, applied or not, and puts the result only into the
// acceleration field; the record changes with the next apply.
void machineConfig::CalculateAcceleration()
{
    // A cancelled dialog counts as its initial value.
    const int milliseconds = Prompts::Handler()
                                 .GetInt(NumberQuestion(this, QStringLiteral("Calculate Acc"),
                                                        QStringLiteral("ms"), 120, 0, 100000, 0))
                                 .value_or(120);
    const QString velocity = ui.numericalAxisMaxVelocityLineEdit->text();
    const std::optional<int> acceleration = AccelerationForRamp(velocity, milliseconds);
    // Without a usable result the acceleration field keeps its earlier text, and only the log
    // tells of it.
    if (!acceleration) {
        qDebug().noquote() << QStringLiteral("Error calculating acceleration: no whole number "
                                             "for the velocity \"%1\" in %2 ms")
                                  .arg(velocity)
                                  .arg(milliseconds);
        return;
    }
    ui.numericalAxisAccelerationLineEdit->setText(QString::number(*acceleration));
}
