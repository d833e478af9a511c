/*
 * Puts one tool into an input form, keeps dependent fields in step while the user edits, and
 * writes the form back into the same tool on accept. LoadTool sets CurrentTool, which the slots
 * and SetupTool work on; without a tool they leave tool data alone. Accepting runs FormProblem
 * first, then SetupTool, then the NotifyObserver signal, and closes the window. Contours are the
 * exception to that order: calculating or importing one writes it into the tool at once, before
 * any accept. Several combo box slots are also called by hand with their signals blocked, so that
 * they run exactly once.
 */
#include "ToolEditor.h"

#include "BoundedFile.h"
#include "DxfContourReader.h"
#include "LanguageReader.h"
#include "LongWork.h"
#include "Prompts.h"
#include "SpindleSpeed.h"
#include "ToolContour.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "readConfig.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Set by the constructor and cleared by the destructor, so existingInstance returns null once the
// window is gone.
ToolEditor* s_instance = nullptr;

// In the order of ToolData::Transform: entries 0 to 2 are the translation, 3 to 5 the rotations in
// degrees. The labels also serve as object names of the six edits.
const char* const kTransformLabels[6] = {"X", "Y", "Z", "Rx", "Ry", "Rz"};

// Six significant digits: 12.5 shows as "12.5", 1234.567 as "1234.57". Accepting reads the text
// back, so a tool loaded and accepted unchanged takes the rounded value.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// Text that is no number reads as 0, and so does an empty field. The decimal sign is the point
// whatever the system's language: "12,5" gives 0. Callers that must tell 0 from unreadable text
// use the ok flag of the conversion instead.
float numberOf(const QLineEdit* edit)
{
    return edit->text().toFloat();
}

} // namespace

ToolEditor* ToolEditor::getInstance()
{
    if (!s_instance)
        s_instance = new ToolEditor;
    return s_instance;
}

ToolEditor* ToolEditor::existingInstance()
{
    return s_instance;
}

void ToolEditor::ResetForTesting()
{
    delete s_instance;
    s_instance = nullptr;
}

ToolEditor::ToolEditor()
{
    // Set before the widgets are built, so existingInstance already answers while InitialWidget
    // runs.
    s_instance = this;
    setWindowIcon(QIcon(QStringLiteral(":/Icon/Tools.png")));
    setWindowTitle(text(QStringLiteral("Title")));
    InitialWidget();
    resize(800, 600);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

ToolEditor::~ToolEditor()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString ToolEditor::text(const QString& key)
{
    return VESK::Tr(QStringLiteral("ToolEditor"), key);
}

// --- the form ------------------------------------------------------------------------------------

void ToolEditor::InitialWidget()
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(buildForm(), 0, 0, 2, 1);
    grid->addWidget(buildPictureBox(), 0, 1);
    m_accept = makeButton(QStringLiteral("AcceptButton"));
    grid->addWidget(m_accept, 1, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);

    // The connections come after the form is built. Adding the first entry to an empty combo box
    // changes its current index, and the slots use fields such as m_rpm that buildForm creates
    // only after filling the boxes; connected earlier, they would run on null pointers.
    connect(m_accept, &QPushButton::clicked, this, &ToolEditor::OkBtnClicked);
    connect(m_importPicture, &QPushButton::clicked, this, &ToolEditor::ImportPixmap);
    connect(m_removePicture, &QPushButton::clicked, this, &ToolEditor::RemovePixmap);
    connect(m_importDxf, &QPushButton::clicked, this, &ToolEditor::ImportDxf);
    connect(m_updateContour, &QPushButton::clicked, this, &ToolEditor::UpdateContourPoints);
    connect(m_spindle, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolEditor::SpindleComboboxIndexChanged);
    connect(m_type, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolEditor::ToolTypeComboboxIndexChanged);
    connect(m_direction, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ToolEditor::DirectionComboboxIndexChanged);
    // editingFinished comes on Return or when the field loses the focus, so a half-typed index is
    // not judged.
    connect(m_index, &QLineEdit::editingFinished, this, &ToolEditor::ToolIndexLineEditChanged);
}

QPushButton* ToolEditor::makeButton(const QString& key)
{
    auto* button = new QPushButton(text(key), this);
    button->setObjectName(key);
    return button;
}

// The key is at once the language key of the row's label and the object name of the edit, so
// changing it affects both.
QLineEdit* ToolEditor::addEdit(QFormLayout* form, const QString& key)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(key);
    form->addRow(text(key), edit);
    return edit;
}

QWidget* ToolEditor::buildForm()
{
    auto* box = new QGroupBox(text(QStringLiteral("Title")), this);
    auto* form = new QFormLayout(box);
    const auto combo = [this, form](const QString& key) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(key);
        form->addRow(text(key), combo);
        return combo;
    };
    // The combo boxes are created before they are filled, since fillSpindles and fillChainSaws
    // write straight into the members.
    m_spindle = combo(QStringLiteral("Spindle"));
    m_toolNo = combo(QStringLiteral("ToolNo"));
    m_type = combo(QStringLiteral("Type"));
    m_chainSaw = combo(QStringLiteral("ChainSawType"));
    m_direction = combo(QStringLiteral("Direction"));
    fillSpindles();
    // Entries are added in the order of the type codes, so position and code are the same number.
    // ToolTypeComboboxIndexChanged relies on this when it compares the position with ToolType
    // values.
    for (int type = 0; type <= 3; ++type)
        m_type->addItem(ToolData::GetTypeName(type), type);
    fillChainSaws();
    m_chainSaw->setEnabled(false);
    // Position 0 is clockwise and 1 counter-clockwise, as in ToolDirection; SetupTool stores the
    // position itself as the tool's direction.
    m_direction->addItem(QStringLiteral("CW"), 0);
    m_direction->addItem(QStringLiteral("CCW"), 1);

    m_index = addEdit(form, QStringLiteral("Index"));
    m_diameter = addEdit(form, QStringLiteral("Diameter"));
    m_handleDiameter = addEdit(form, QStringLiteral("HandleDia"));
    m_length = addEdit(form, QStringLiteral("Length"));
    m_bladeLength = addEdit(form, QStringLiteral("BladeLen"));

    auto* placement = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        placement->addWidget(new QLabel(QLatin1String(kTransformLabels[i]), this));
        m_transform[i] = new QLineEdit(this);
        m_transform[i]->setObjectName(QLatin1String(kTransformLabels[i]));
        m_transform[i]->setAlignment(Qt::AlignCenter);
        placement->addWidget(m_transform[i]);
    }
    form->addRow(text(QStringLiteral("Transform")), placement);

    m_rpm = addEdit(form, QStringLiteral("Rpm"));
    m_annotation = addEdit(form, QStringLiteral("Annotation"));

    auto* contourButtons = new QHBoxLayout;
    m_importDxf = makeButton(QStringLiteral("ImportDxfButton"));
    m_updateContour = makeButton(QStringLiteral("UpdateContourButton"));
    contourButtons->addWidget(m_importDxf);
    contourButtons->addWidget(m_updateContour);
    form->addRow(QString(), contourButtons);

    m_contour = new QPlainTextEdit(this);
    m_contour->setObjectName(QStringLiteral("ContourPoint"));
    form->addRow(text(QStringLiteral("ContourPoint")), m_contour);
    return box;
}

QWidget* ToolEditor::buildPictureBox()
{
    auto* box = new QGroupBox(text(QStringLiteral("Pixmap")), this);
    auto* layout = new QVBoxLayout(box);
    m_picture = new QLabel(text(QStringLiteral("Pixmap")), this);
    m_picture->setObjectName(QStringLiteral("Pixmap"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(160, 160);
    // With the Ignored policy a large picture cannot push the window wider; the layout alone
    // decides the label's size, and ImportPixmapFile scales to that size.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(m_picture, 1);
    m_importPicture = makeButton(QStringLiteral("ImortPixmapButton"));
    m_removePicture = makeButton(QStringLiteral("RemovePixmapButton"));
    layout->addWidget(m_importPicture);
    layout->addWidget(m_removePicture);
    return box;
}

void ToolEditor::fillSpindles()
{
    for (const spindleStruct* spindle : ConfigReader::getInstance()->GetSpindles()) {
        // The entry's data is the spindle number: "T12" gives 12, and a name that leaves no number
        // gives 0. LoadTool finds the entry by this number, and the spindle lookups use it too.
        const int number = QString(spindle->name).remove(QLatin1Char('T')).trimmed().toInt();
        m_spindle->addItem(spindle->name, number);
    }
}

void ToolEditor::fillChainSaws()
{
    // The entries are group names of the default library file; SetupTool hands the chosen one to
    // LoadChainSawData.
    m_chainSaw->addItems(ChainSawNames(DefaultChainSawLibraryPath()));
}

QStringList ToolEditor::PocketNumbers(const QString& range)
{
    int count = range.toInt();
    if (count > kMaxPockets) {
        qWarning() << "spindle range" << range << "is more than" << kMaxPockets
                   << "pockets; the first" << kMaxPockets << "are offered";
        count = kMaxPockets;
    }
    QStringList pockets;
    // Unreadable text converts to 0, so "", "0" and "-3" all give the single pocket 1, while "3"
    // gives 1, 2, 3. The pocket list is therefore never empty.
    for (int pocket = 1; pocket <= std::max(count, 1); ++pocket)
        pockets.append(QString::number(pocket));
    return pockets;
}

// --- loading -------------------------------------------------------------------------------------

void ToolEditor::LoadTool(ToolData* tool)
{
    // Set before any field is filled, because the type slot called below already works on
    // CurrentTool. A null tool detaches the editor and leaves the form's texts as they are.
    CurrentTool = tool;
    if (!tool)
        return;

    const int spindleEntry = m_spindle->findData(tool->SpindleNo);
    if (spindleEntry >= 0) {
        // The signal is blocked and the slot called by hand below: setCurrentIndex sends nothing
        // when the entry is already current, yet the pockets must be filled in either case.
        const QSignalBlocker blocker(m_spindle);
        m_spindle->setCurrentIndex(spindleEntry);
    }
    // Must come before the pocket is looked up, because it clears and refills the pocket list for
    // this spindle.
    SpindleComboboxIndexChanged(m_spindle->currentIndex());

    // A pocket outside the spindle's range is not in the list; the user is warned and the form
    // keeps the first pocket selected by the refill.
    const int pocket = m_toolNo->findText(QString::number(tool->ToolNo), Qt::MatchExactly);
    if (pocket >= 0)
        m_toolNo->setCurrentIndex(pocket);
    else
        warn(QStringLiteral("FoundToolNoErrorMsg"), this);

    // The sizes first: the type's change draws the contour of the sizes the form shows.
    m_diameter->setText(number(tool->Diameter));
    m_handleDiameter->setText(number(tool->HandleDiameter));
    m_length->setText(number(tool->Length));
    m_bladeLength->setText(number(tool->BladeLength));

    const int typeEntry = m_type->findData(tool->Type);
    if (typeEntry >= 0) {
        {
            const QSignalBlocker blocker(m_type);
            m_type->setCurrentIndex(typeEntry);
        }
        // For end mills and ball ends this recalculates the contour from the sizes just shown and
        // stores it in the tool, so loading alone replaces their stored contour. It also sets the
        // placement fields to zero, which is why they are filled only further down.
        ToolTypeComboboxIndexChanged(typeEntry);
    }
    if (tool->IsChainSaw()) {
        const int saw = m_chainSaw->findText(tool->ChainSaw, Qt::MatchExactly);
        if (saw >= 0)
            m_chainSaw->setCurrentIndex(saw);
    }

    // Blocked until the function ends: the direction slot would otherwise change the sign of the
    // speed text. The tool's speed is shown with the sign it was stored with.
    const QSignalBlocker blockDirection(m_direction);
    const QSignalBlocker blockIndex(m_index);
    m_index->setText(QString::number(tool->Index));
    // Every code other than 0 shows as CCW. A stored 5, for example, selects entry 1, and
    // accepting then stores 1.
    m_direction->setCurrentIndex(tool->Direction == int(ToolDirection::CW) ? 0 : 1);
    m_rpm->setText(number(tool->Rpm));
    m_annotation->setText(tool->Annonation);
    // value(i) gives 0 for entries that a shorter stored vector does not have, where operator[]
    // would read out of range.
    for (int i = 0; i < 6; ++i)
        m_transform[i]->setText(number(tool->Transform.value(i)));

    m_picture->setPixmap(tool->Image);
    SetContourPoints(tool->ContourPoints);
}

void ToolEditor::SpindleComboboxIndexChanged(int index)
{
    // Index -1, a combo box without a selection, counts as no spindle; pockets and direction then
    // stay as they are.
    const spindleStruct* spindle =
        index < 0 ? nullptr
                  : ConfigReader::getInstance()->GetSpindle(m_spindle->itemData(index).toInt());
    if (!spindle) {
        qDebug() << "Not found corrent spindle";
        return;
    }
    {
        const QSignalBlocker blocker(m_toolNo);
        m_toolNo->clear();
        // Refilling drops the pocket chosen before: after a change of spindle the form stands on
        // pocket 1 again.
        for (const QString& pocket : PocketNumbers(spindle->range))
            m_toolNo->addItem(pocket, pocket.toInt());
        m_toolNo->setCurrentIndex(0);
    }
    // Only the exact text "true" lets the spindle turn both ways. Any other text fixes the
    // direction to CW.
    if (spindle->reverseString == QLatin1String("true")) {
        m_direction->setEnabled(true);
        return;
    }
    {
        const QSignalBlocker blocker(m_direction);
        m_direction->setCurrentIndex(0);
    }
    // Called by hand so that the speed loses a minus sign even when CW was already selected:
    // "-8000" becomes "8000".
    DirectionComboboxIndexChanged(0);
    m_direction->setEnabled(false);
}

// Locks or frees the fields that do not apply to a chain saw. Sizes, index, speed and direction
// are not in the group, so they stay as they are.
void ToolEditor::setFieldGroupEnabled(bool enabled)
{
    // The element type is spelled out because the list mixes different widget classes, from which
    // the compiler could not deduce a common pointer type.
    for (QWidget* field :
         std::initializer_list<QWidget*>{m_spindle, m_toolNo, m_importPicture, m_annotation})
        field->setEnabled(enabled);
    for (QLineEdit* edit : m_transform)
        edit->setEnabled(enabled);
}

void ToolEditor::ToolTypeComboboxIndexChanged(int index)
{
    // This asks for the type stored in the tool, not the one just chosen. LoadTool shows the
    // tool's picture again after calling this slot.
    if (CurrentTool && CurrentTool->IsChainSaw())
        m_picture->setPixmap(QPixmap());
    // Each change of type starts from a zero placement; values typed before are lost.
    for (QLineEdit* edit : m_transform)
        edit->setText(QStringLiteral("0.0"));
    switch (index) {
    // The contour text is kept here, so a user tool starts with the contour last shown and can be
    // edited from there.
    case int(ToolType::UserTool):
        m_importDxf->setEnabled(true);
        m_chainSaw->setEnabled(false);
        setFieldGroupEnabled(true);
        break;
    case int(ToolType::ChainSaw):
        // A chain saw brings its model from its library: there is no contour to import.
        m_importDxf->setEnabled(false);
        m_chainSaw->setEnabled(true);
        setFieldGroupEnabled(false);
        break;
    // End mills, ball ends and an empty selection. The contour is recalculated at once and
    // replaces typed or imported text when the type is one of the two mills.
    default:
        m_importDxf->setEnabled(false);
        m_chainSaw->setEnabled(false);
        setFieldGroupEnabled(true);
        UpdateContourPoints();
        break;
    }
}

void ToolEditor::DirectionComboboxIndexChanged(int index)
{
    bool ok = false;
    const double speed = m_rpm->text().toDouble(&ok);
    if (!ok)
        return;
    // The sign of the speed carries the direction. Taking the magnitude first makes repeated calls
    // harmless: "12000" and "-12000" both become "-12000" for CCW and "12000" for CW. Text that is
    // no number stays untouched.
    const double magnitude = std::fabs(speed);
    m_rpm->setText(number(index == 0 ? magnitude : -magnitude));
}

void ToolEditor::showIndex(int index)
{
    const QSignalBlocker blocker(m_index);
    m_index->setText(QString::number(index));
}

void ToolEditor::ToolIndexLineEditChanged()
{
    if (!CurrentTool)
        return;
    // Unreadable text converts to 0 and is then checked like a typed 0.
    const int index = m_index->text().toInt();
    if (index < 0) {
        warn(QStringLiteral("IndexErrorMsg"), nullptr);
        // A negative index is no identity: the tool keeps its own.
        showIndex(CurrentTool->Index);
        return;
    }
    QTreeWidgetItem* top = CurrentTool->parent();
    // The tool's own index counts as used, which only rewrites the field in plain form, "007" as
    // "7". An index held by another tool of the list is replaced without a message: with tools 1,
    // 2 and 3, typing 3 for tool 2 brings back 2.
    bool used = CurrentTool->Index == index;
    for (int i = 0; top && !used && i < top->childCount(); ++i) {
        const QTreeWidgetItem* row = top->child(i);
        // The item type is compared before the cast, because rows of another type under the same
        // parent need not be tools.
        used = row->type() == kToolItemType && static_cast<const ToolData*>(row)->Index == index;
    }
    if (used)
        showIndex(CurrentTool->Index);
}

void ToolEditor::warn(const QString& key, QWidget* parent)
{
    // The key chooses both the text and the kind of message; only the index message is shown as
    // information.
    Prompts::MessageRequest request;
    request.kind = key == QLatin1String("IndexErrorMsg") ? Prompts::MessageKind::Information
                                                         : Prompts::MessageKind::Warning;
    request.parent = parent;
    request.title = text(QStringLiteral("Title"));
    request.text = text(key);
    Prompts::Handler().Message(request);
}

// --- contours ------------------------------------------------------------------------------------

QVector<SbVec3f> ToolEditor::GetContourPoints() const
{
    return ToolContour::FromText(m_contour->toPlainText());
}

void ToolEditor::SetContourPoints(const QVector<SbVec3f>& points)
{
    m_contour->setPlainText(ToolContour::ToText(points));
}

QVector<SbVec3f> ToolEditor::GetBallEndContour() const
{
    if (!CurrentTool)
        return {};
    // Takes the sizes stored in the tool, whereas UpdateContourPoints takes those typed in the
    // form; the two differ until the form is accepted.
    return ToolContour::BallEnd(CurrentTool->Length, CurrentTool->BladeLength,
                                CurrentTool->Diameter, CurrentTool->HandleDiameter);
}

void ToolEditor::UpdateContourPoints()
{
    if (!CurrentTool)
        return;
    // The contour of the type and sizes the form shows, as accepting them would store them: the
    // user sees the shape of what is typed, not of the sizes last accepted.
    const QVariant chosen = m_type->currentData();
    // Without a selection the entry's data is invalid, and converting it would give 0, an end
    // mill; the tool's own type is used instead.
    const int type = chosen.isValid() ? chosen.toInt() : CurrentTool->Type;
    const float length = numberOf(m_length);
    const float blade = numberOf(m_bladeLength);
    const float diameter = numberOf(m_diameter);
    const float shank = numberOf(m_handleDiameter);
    QVector<SbVec3f> points;
    if (type == int(ToolType::EndMillingSawBlades))
        points = ToolContour::EndMill(length, blade, diameter, shank);
    else if (type == int(ToolType::BallEnd))
        points = ToolContour::BallEnd(length, blade, diameter, shank);
    else
        return;
    SetContourPoints(points);
    // The tool gets the calculated points at full precision. On accept SetupTool replaces them
    // with the points read back from the text, which has two decimals.
    CurrentTool->ContourPoints = points;
}

void ToolEditor::ImportDxf()
{
    Prompts::FileRequest request;
    request.parent = this;
    request.caption = text(QStringLiteral("Title"));
    request.directory = QStringLiteral(".");
    request.filter = QStringLiteral("Dxf(*.dxf)");
    const QString path = Prompts::Handler().GetOpenFileName(request);
    // An empty path means that the dialog was cancelled, which needs no message.
    if (!path.isEmpty())
        ImportDxfFile(path);
}

bool ToolEditor::ImportDxfFile(const QString& path)
{
    if (!CurrentTool)
        return false;
    // Every refusal names the file, in the log and to the user; the contour stays as it was.
    const auto refuse = [this, &path](const QString& problem) {
        // Always returns false, so that each check below can report its problem and leave the
        // function in one statement.
        qWarning().noquote() << problem << path;
        Prompts::Warning(this, text(QStringLiteral("Title")),
                         problem + QLatin1Char('\n') + QDir::toNativeSeparators(path));
        return false;
    };
    // A drawing as large as one may be takes dxflib many seconds: read beside the window's
    // events, with Cancel, which leaves the contour as it was.
    const LongWork::Action action(VESK::Tr(QStringLiteral("LongWork"), QStringLiteral("DxfTitle")));
    DxfContourResult read;
    const QString step = VESK::Tr(QStringLiteral("LongWork"), QStringLiteral("ReadStep"))
                             .arg(QFileInfo(path).fileName());
    // The work fills local variables through references, so they are declared before it and read
    // only after Run returns. A cancelled read ends here without a message.
    if (!LongWork::Run(step, 1, [&read, &path] { read = ReadDxfContour(path); }) || read.cancelled)
        return false;
    // A file that was not read at all is not said to hold no contour.
    if (read.tooLarge)
        return refuse(text(QStringLiteral("DxfTooLargeErrorMsg"))
                          .arg(BoundedFile::Limit(BoundedFile::Kind::Drawing)));
    if (!read.opened)
        return refuse(text(QStringLiteral("ReadDxfErrorMsg")));
    // A line dxflib cannot read: named with the reason, so that the user can find it.
    if (read.textProblem.line > 0)
        return refuse(text(QStringLiteral("DxfLineErrorMsg"))
                          .arg(read.textProblem.line)
                          .arg(read.textProblem.reason));
    // A closed profile that crosses itself or the axis: turned about the axis, no body.
    if (!read.problem.isEmpty())
        return refuse(text(QStringLiteral("ContourCrossesErrorMsg")).arg(read.problem));
    // Fitting works on a copy in double precision; the tool's own contour is single precision and
    // is made from the result at the end.
    QVector<SbVec3d> points = read.contour;
    // Fitted to the length the form shows. Fitting needs the tip before the closing point; a
    // drawing without a closed profile on layer 1 leaves the text and the tool as they were.
    bool typedLength = false;
    // The ok flag separates a typed 0 from unreadable text; only the latter falls back to the
    // length stored in the tool.
    const double length = m_length->text().toDouble(&typedLength);
    if (!ToolContour::FitToLength(points, typedLength ? length : CurrentTool->Length))
        return refuse(text(QStringLiteral("ImportDxfErrorMsg")));
    // Nothing has been changed up to here, so every refusal above leaves text and tool untouched.
    // The text is written directly because SetContourPoints takes single-precision points.
    m_contour->setPlainText(ToolContour::ToText(points));
    CurrentTool->ContourPoints = ToolContour::ToSingle(points);
    // The drawing gives the cutting diameter; the form shows it, the tool takes it on accept.
    m_diameter->setText(number(ToolContour::CuttingDiameter(points)));
    return true;
}

// --- picture -------------------------------------------------------------------------------------

void ToolEditor::ImportPixmap()
{
    Prompts::FileRequest request;
    request.parent = this;
    request.caption = text(QStringLiteral("Title"));
    request.directory = QDir::currentPath();
    request.filter = QStringLiteral("Pixmap(*.png *.jpg *.jpeg);;All(*.*)");
    const QString path = Prompts::Handler().GetOpenFileName(request);
    if (!path.isEmpty())
        ImportPixmapFile(path);
}

bool ToolEditor::ImportPixmapFile(const QString& path)
{
    // A regular file only (a pipe kept the reader waiting), its size read from its header: a
    // picture too large to hold is refused before it is decoded.
    const QImage image = BoundedImage::FromFile(path);
    if (image.isNull()) {
        qWarning() << "tool picture not taken:" << path;
        warn(QStringLiteral("PixmapErrorMsg"), this);
        return false;
    }
    const QPixmap picture = QPixmap::fromImage(image);
    // Only the scaled picture is kept, and accepting stores that one in the tool. The proportions
    // are preserved: 800 by 400 in a 200 by 200 label becomes 200 by 100.
    m_picture->setPixmap(
        picture.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
    return true;
}

void ToolEditor::RemovePixmap()
{
    // The tool keeps its picture until the form is accepted; SetupTool then stores the null
    // picture.
    m_picture->setPixmap(QPixmap());
}

QPixmap ToolEditor::ShownPicture() const
{
    return m_picture->pixmap(Qt::ReturnByValue);
}

// --- accepting -----------------------------------------------------------------------------------

void ToolEditor::SetTransform()
{
    if (!CurrentTool)
        return;
    // Replaced by six zeros first, so that the indexed writes below stay in range even if the
    // stored vector was shorter.
    CurrentTool->Transform = QVector<float>(6, 0.0f);
    for (int i = 0; i < 6; ++i)
        CurrentTool->Transform[i] = numberOf(m_transform[i]);
}

void ToolEditor::SetupTool()
{
    ToolData* tool = CurrentTool;
    if (!tool)
        return;
    // The type is written first because IsChainSaw reads it from the tool.
    tool->Type = m_type->currentData().toInt();
    if (tool->IsChainSaw()) {
        // A chain saw takes nothing but the name from the form; the remaining fields are not read,
        // and the row is not refreshed here.
        tool->LoadChainSawData(m_chainSaw->currentText());
        return;
    }
    const int spindleNo = m_spindle->currentData().toInt();
    // With an unknown spindle the tool keeps its spindle number and both names, while the other
    // values are still taken.
    if (const spindleStruct* spindle = ConfigReader::getInstance()->GetSpindle(spindleNo)) {
        tool->SpindleNo = spindleNo;
        tool->SpName = QStringLiteral("T%1").arg(spindleNo);
        tool->InstallationName = spindle->parent;
    } else {
        qDebug() << "Spindle not found";
    }
    tool->ToolNo = m_toolNo->currentText().toInt();
    tool->Index = m_index->text().toInt();
    tool->Direction = m_direction->currentIndex();
    tool->Diameter = numberOf(m_diameter);
    tool->HandleDiameter = numberOf(m_handleDiameter);
    tool->Length = numberOf(m_length);
    tool->BladeLength = numberOf(m_bladeLength);
    SetTransform();
    bool ok = false;
    float speed = m_rpm->text().toFloat(&ok);
    if (ok) {
        // SpindleNo has been set above, so the check is made for the newly chosen spindle. When
        // the speed text is no number, the tool keeps its old speed.
        SharedMethods::CheckRpmReverse(tool->SpindleNo, speed, this);
        tool->Rpm = speed;
    }
    tool->Annonation = m_annotation->text();
    // Before the text is read back: for end mills and ball ends this rewrites the text from the
    // final sizes, so edits typed into it do not last. For a user tool it does nothing, and the
    // typed text becomes the contour.
    UpdateContourPoints();
    tool->ContourPoints = GetContourPoints();
    tool->Image = ShownPicture();
    // Comes last, so that the row shows the values just stored.
    tool->UpdateItemText();
}

QString ToolEditor::FormProblem() const
{
    // A chain saw takes its values from the chain-saw library, not from the form.
    if (!CurrentTool || m_type->currentData().toInt() == int(ToolType::ChainSaw))
        return QString();
    const QVariant spindleEntry = m_spindle->currentData();
    const int spindle = spindleEntry.isValid() ? spindleEntry.toInt() : CurrentTool->SpindleNo;
    const int pocket = m_toolNo->currentText().toInt();
    QJsonArray transform;
    // Read through the same float conversion as in SetupTool, so the values judged are the ones
    // that would be stored. Unreadable text is judged as 0.
    for (const QLineEdit* edit : m_transform)
        transform.append(double(numberOf(edit)));
    QJsonObject values{{QStringLiteral("Index"), m_index->text().toInt()},
                       {QStringLiteral("SpindleNo"), spindle},
                       {QStringLiteral("ToolNo"), pocket},
                       {QStringLiteral("Length"), double(numberOf(m_length))},
                       {QStringLiteral("BladeLength"), double(numberOf(m_bladeLength))},
                       {QStringLiteral("Diameter"), double(numberOf(m_diameter))},
                       {QStringLiteral("HandleDiameter"), double(numberOf(m_handleDiameter))},
                       {QStringLiteral("Transform"), transform}};
    bool speedIsNumber = false;
    const float speed = m_rpm->text().toFloat(&speedIsNumber);
    // An unreadable speed is left out rather than judged as 0, because SetupTool would not store
    // it either.
    if (speedIsNumber)
        values.insert(QStringLiteral("Rpm"), double(speed));
    const QString problem = ToolLibraryFile::ToolValueProblem(values);
    if (!problem.isEmpty())
        return problem;
    // One tool per pocket of a spindle in each list: the library reads no second one back.
    QList<const ToolData*> others;
    // Rows of the same parent, the edited tool among them, which is why CurrentTool is passed
    // along with the list. A tool without a parent has no others to collide with.
    if (const QTreeWidgetItem* list = CurrentTool->parent()) {
        for (int i = 0; i < list->childCount(); ++i) {
            if (list->child(i)->type() == kToolItemType)
                others.append(static_cast<const ToolData*>(list->child(i)));
        }
    }
    return ToolLibraryFile::PocketProblem(others, spindle, pocket, CurrentTool);
}

void ToolEditor::OkBtnClicked()
{
    // Values no tool can have are not taken: the form stays open for them to be mended.
    const QString problem = FormProblem();
    if (!problem.isEmpty()) {
        Prompts::Warning(this, text(QStringLiteral("Title")),
                         text(QStringLiteral("RefusedValuesErrorMsg")) + QLatin1Char('\n') +
                             problem);
        return;
    }
    // The tool must be written before the signal goes out, since receivers read the tool and not
    // the form.
    SetupTool();
    emit NotifyObserver();
    close();
    // existingInstance is used so that accepting never creates a library window; a minimized one
    // is brought back.
    VESK::ToolsManager* library = VESK::ToolsManager::existingInstance();
    if (library && library->isMinimized())
        library->showNormal();
}

void ToolEditor::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
    // Escape closes without SetupTool, so typed fields are dropped, but a contour already
    // calculated or imported stays in the tool. Key_Enter is the keypad key; the main Return key
    // is Key_Return and does not accept here.
    if (event->key() == Qt::Key_Escape)
        close();
    else if (event->key() == Qt::Key_Enter)
        m_accept->click();
}
