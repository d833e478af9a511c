/*
 * Holds the values of one tool, shows them as a row of a tree widget and turns them into Coin
 * scene nodes. The values come from a JSON object, a positional JSON array or, for a chain saw, a
 * group of the library's INI file; these loaders end by writing the row's columns with
 * UpdateItemText, while a plain assignment or Reset leaves the columns as they were. GetSeparator
 * builds the scene part: a revolved mesh of the contour for ordinary tools, a model file for chain
 * saws, both placed by Transform. The nodes take their name from Index, so Index must be set
 * before they are made.
 */
#include "ToolData.h"

#include "BoundedImage.h"
#include "CollisionObjectBuilder.h"
#include "IniInput.h"
#include "LanguageReader.h"
#include "ProgramFolder.h"
#include "SharedGeometry.h"
#include "readConfig.h"

#include <Inventor/SbRotation.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoMaterial.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>
#include <QStringList>

namespace {

// Columns 0 to 12, as UpdateItemText fills them; a new column there needs this count raised to be
// centred as well.
constexpr int kColumnCount = 13;
constexpr int kMaxChainSawPicture = 600;

QString number(double value)
{
    // Six significant digits without trailing zeros: 12.5 gives "12.5", and 1234567 gives
    // "1.23457e+06".
    return QString::number(value, 'g', 6);
}

QStringList splitBlanks(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A text value of the chain-saw file. Qt's INI reader turns a value with unquoted commas into a
// list; a free text such as an annotation must come back whole all the same.
QString iniText(const QSettings& settings, const QString& key)
{
    // An unquoted "a,b" arrives as a list of two and is returned as "a, b", so the spacing after a
    // comma may differ from the file.
    const QVariant value = settings.value(key);
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

QString sceneName(int index)
{
    return QStringLiteral("Tool%1").arg(index);
}

void ensureSceneDatabase()
{
    // SoDB must be up before the node kits are initialised. Each method that creates nodes calls
    // this first, so callers need no set-up of their own.
    if (!SoDB::isInitialized())
        SoDB::init();
    // Chain-saw models may be foreign files (STL), which Coin reads into a node kit.
    SoNodeKit::init();
}

// Fields every copy operation except the row copy shares.
void copyCommonFields(ToolData& to, const ToolData& from)
{
    // Index, ToolTip, the chain-saw name and path, the axis compensations and the library path are
    // left out; a caller that wants them copies them itself. A new field of the tool belongs here
    // if UpdateFrom is to carry it over.
    to.SpindleNo = from.SpindleNo;
    to.ToolNo = from.ToolNo;
    to.Length = from.Length;
    to.BladeLength = from.BladeLength;
    to.Diameter = from.Diameter;
    to.HandleDiameter = from.HandleDiameter;
    to.Rpm = from.Rpm;
    to.ContourPoints = from.ContourPoints;
    to.Annonation = from.Annonation;
    to.Image = from.Image;
    to.Type = from.Type;
    to.InstallationName = from.InstallationName;
    to.SpName = from.SpName;
    to.Direction = from.Direction;
    to.Transform = from.Transform;
}

QJsonArray pointsToJson(const QVector<SbVec3f>& points)
{
    QJsonArray array;
    for (const SbVec3f& p : points)
        array.append(QJsonArray{double(p[0]), double(p[1]), double(p[2])});
    return array;
}

// A missing or non-numeric coordinate becomes 0 and the point is still added, so the number of
// points stays that of the array. No check for a closed profile is made here.
QVector<SbVec3f> pointsFromJson(const QJsonArray& array)
{
    QVector<SbVec3f> points;
    points.reserve(array.size());
    for (const QJsonValue& value : array) {
        const QJsonArray xyz = value.toArray();
        points.append(SbVec3f(float(xyz.at(0).toDouble()), float(xyz.at(1).toDouble()),
                              float(xyz.at(2).toDouble())));
    }
    return points;
}

} // namespace

QString ChainSawFolder()
{
    return ProgramFolder::FilePath(QStringLiteral("ChainSawLib"));
}

QString DefaultChainSawLibraryPath()
{
    return ChainSawFolder() + QStringLiteral("/ChainSawLibrary.ini");
}

QStringList ChainSawNames(const QString& libraryPath)
{
    return QSettings(IniInput::PathToRead(libraryPath, false), QSettings::IniFormat).childGroups();
}

QString PixmapToBase64(const QPixmap& picture)
{
    // A null picture becomes an empty text, which PixmapFromBase64 turns back into a null picture,
    // so a tool without a picture survives the round trip.
    if (picture.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

QPixmap PixmapFromBase64(const QString& text)
{
    if (text.isEmpty())
        return QPixmap();
    return QPixmap::fromImage(BoundedImage::FromData(QByteArray::fromBase64(text.toLatin1()),
                                                     QStringLiteral("tool picture")));
}

// The item type lets code that walks a tree tell tool rows from other items before it casts them.
ToolData::ToolData()
    : QTreeWidgetItem(kToolItemType), ChainSawLibraryPath(DefaultChainSawLibraryPath())
{
}

// Makes a new row from the tool's values instead of copying the tree item. The delegated
// constructor runs first and sets the default library path; the columns are then written from the
// copied values.
ToolData::ToolData(const ToolData* source) : ToolData()
{
    copyCommonFields(*this, *source);
    Index = source->Index;
    ToolTip = source->ToolTip;
    ChainSaw = source->ChainSaw;
    ChainSawPath = source->ChainSawPath;
    UpdateItemText();
}

// Qt's item copy brings the column texts and icons along, so UpdateItemText is not needed here. It
// does not bring the item type, the tree or the children. A field added to the class must be added
// to this list too, or the copy gets its default.
ToolData::ToolData(const ToolData& other)
    : QTreeWidgetItem(other), Index(other.Index), SpindleNo(other.SpindleNo), ToolNo(other.ToolNo),
      Length(other.Length), BladeLength(other.BladeLength), Diameter(other.Diameter),
      HandleDiameter(other.HandleDiameter), Rpm(other.Rpm), Transform(other.Transform),
      Annonation(other.Annonation), InstallationName(other.InstallationName), SpName(other.SpName),
      ChainSaw(other.ChainSaw), ChainSawPath(other.ChainSawPath), Image(other.Image),
      Direction(other.Direction), Type(other.Type), ContourPoints(other.ContourPoints),
      ToolTip(other.ToolTip), Ax4Compensation(other.Ax4Compensation),
      Ax5Compensation(other.Ax5Compensation), ChainSawLibraryPath(other.ChainSawLibraryPath)
{
}

// Neither the tree item nor its columns are touched: the row shows the old values until
// UpdateItemText is called. ToolTip, the compensations and the library path of the target stay as
// they are.
ToolData& ToolData::operator=(const ToolData& other)
{
    if (this == &other)
        return *this;
    copyCommonFields(*this, other);
    Index = other.Index;
    ChainSaw = other.ChainSaw;
    ChainSawPath = other.ChainSawPath;
    return *this;
}

ToolData::~ToolData() = default;

// Takes over the edited values but keeps the row's own Index and its link to a chain saw, then
// refreshes the columns.
void ToolData::UpdateFrom(const ToolData& other)
{
    copyCommonFields(*this, other);
    UpdateItemText();
}

void ToolData::UpdateItemText()
{
    setText(0, QString::number(Index));
    setText(1, QString::number(SpindleNo));
    setText(2, QString::number(ToolNo));
    setText(3, number(Diameter));
    setText(4, number(Length));
    setText(5, number(HandleDiameter));
    setText(6, number(BladeLength));
    setText(7, number(Rpm));
    setText(8, InstallationName);
    setText(9, GetTypeName(Type));
    // Every value other than CW is shown as CCW.
    setText(10, Direction == int(ToolDirection::CW) ? QStringLiteral("CW") : QStringLiteral("CCW"));
    QStringList transform;
    // value(i) gives 0 beyond the end of the list, so six numbers are shown even when Transform is
    // shorter or empty.
    for (int i = 0; i < 6; ++i)
        transform << number(Transform.value(i));
    setText(11, transform.join(QLatin1Char(' ')));
    setIcon(12, Image.isNull() ? QIcon() : QIcon(Image));
    for (int column = 0; column < kColumnCount; ++column)
        setTextAlignment(column, Qt::AlignCenter);
}

// Index, the names, Direction, ToolTip and the chain-saw fields keep their values, and the columns
// are not rewritten.
void ToolData::Reset()
{
    SpindleNo = -1;
    ToolNo = -1;
    Length = 1;
    BladeLength = 0.5f;
    Diameter = 1;
    HandleDiameter = 1;
    Rpm = 250;
    Annonation = QStringLiteral("这是一把刀具");
    Image = QPixmap();
    Type = int(ToolType::EndMillingSawBlades);
    ContourPoints.clear();
    Transform = QVector<float>(6, 0.0f);
}

// Adds the picture to the plain values. A caller that does not need it can use ValuesToJsonObject
// and save the PNG encoding.
QJsonObject ToolData::ToJsonObject() const
{
    QJsonObject object = ValuesToJsonObject();
    object.insert(QStringLiteral("Image"), PixmapToBase64(Image));
    return object;
}

// The key names are the ones FromJsonObject reads, so a change here has to be made there as well.
// The axis compensations are not written; for a chain saw they are read from the library again on
// loading.
QJsonObject ToolData::ValuesToJsonObject() const
{
    QJsonObject object;
    object.insert(QStringLiteral("Index"), Index);
    object.insert(QStringLiteral("SpindleNo"), SpindleNo);
    object.insert(QStringLiteral("ToolNo"), ToolNo);
    object.insert(QStringLiteral("Type"), Type);
    object.insert(QStringLiteral("Direction"), Direction);
    object.insert(QStringLiteral("Length"), double(Length));
    object.insert(QStringLiteral("BladeLength"), double(BladeLength));
    object.insert(QStringLiteral("Diameter"), double(Diameter));
    object.insert(QStringLiteral("HandleDiameter"), double(HandleDiameter));
    object.insert(QStringLiteral("Rpm"), double(Rpm));
    object.insert(QStringLiteral("Annonation"), Annonation);
    object.insert(QStringLiteral("InstallationName"), InstallationName);
    object.insert(QStringLiteral("SpName"), SpName);
    object.insert(QStringLiteral("ChainSaw"), ChainSaw);
    object.insert(QStringLiteral("ChainSawPath"), ChainSawPath);
    // Stored as one text, "x y z", with six significant digits each; FromJsonObject splits it at
    // the blanks.
    object.insert(
        QStringLiteral("ToolTip"),
        QStringLiteral("%1 %2 %3").arg(number(ToolTip[0]), number(ToolTip[1]), number(ToolTip[2])));
    object.insert(QStringLiteral("ContourPoints"), pointsToJson(ContourPoints));
    QJsonArray transform;
    for (float value : Transform)
        transform.append(double(value));
    object.insert(QStringLiteral("Transform"), transform);
    return object;
}

// A missing key gives 0 or an empty text, so values from an earlier load do not linger. The
// exceptions are ChainSaw, ChainSawPath and ToolTip, which keep their present value when the key
// is absent.
void ToolData::FromJsonObject(const QJsonObject& object)
{
    Index = object.value(QStringLiteral("Index")).toInt();
    SpindleNo = object.value(QStringLiteral("SpindleNo")).toInt();
    ToolNo = object.value(QStringLiteral("ToolNo")).toInt();
    Length = float(object.value(QStringLiteral("Length")).toDouble());
    BladeLength = float(object.value(QStringLiteral("BladeLength")).toDouble());
    Diameter = float(object.value(QStringLiteral("Diameter")).toDouble());
    HandleDiameter = float(object.value(QStringLiteral("HandleDiameter")).toDouble());
    Rpm = float(object.value(QStringLiteral("Rpm")).toDouble());
    Annonation = object.value(QStringLiteral("Annonation")).toString();
    if (object.contains(QStringLiteral("ChainSaw")))
        ChainSaw = object.value(QStringLiteral("ChainSaw")).toString();
    if (object.contains(QStringLiteral("ChainSawPath")))
        ChainSawPath = object.value(QStringLiteral("ChainSawPath")).toString();
    if (object.contains(QStringLiteral("ToolTip"))) {
        const QStringList parts = splitBlanks(object.value(QStringLiteral("ToolTip")).toString());
        if (parts.size() == 3)
            ToolTip.setValue(parts[0].toFloat(), parts[1].toFloat(), parts[2].toFloat());
    }
    Image = PixmapFromBase64(object.value(QStringLiteral("Image")).toString());
    ContourPoints = pointsFromJson(object.value(QStringLiteral("ContourPoints")).toArray());
    Transform = QVector<float>(6, 0.0f);
    const QJsonArray transform = object.value(QStringLiteral("Transform")).toArray();
    // All or nothing: if the array has another size or one element is no number, the whole
    // transform stays zero instead of being filled in part.
    bool allNumbers = transform.size() == 6;
    for (const QJsonValue& value : transform)
        allNumbers = allNumbers && value.isDouble();
    if (allNumbers) {
        for (int i = 0; i < 6; ++i)
            Transform[i] = float(transform.at(i).toDouble());
    }
    InstallationName = object.value(QStringLiteral("InstallationName")).toString();
    SpName = object.value(QStringLiteral("SpName")).toString();
    Type = object.value(QStringLiteral("Type")).toInt();
    Direction = object.value(QStringLiteral("Direction")).toInt();
    // This comes last because, for a chain saw, the library's values replace those just read:
    // spindle, tool number, speed, annotation, picture and model path. Length and the diameters
    // stay as the object gave them. Both branches end with refreshed columns.
    if (IsChainSaw())
        LoadChainSawData(ChainSaw);
    else
        UpdateItemText();
}

// The meaning of an element is its position, so the order must not change; HandleDiameter, for
// one, comes at 9, after the picture. An index past the end reads as 0 or an empty text. Transform
// and the chain-saw fields are not part of this form.
void ToolData::FromJsonArray(const QJsonArray& array)
{
    Index = array.at(0).toInt();
    SpindleNo = array.at(1).toInt();
    ToolNo = array.at(2).toInt();
    Length = float(array.at(3).toDouble());
    BladeLength = float(array.at(4).toDouble());
    Diameter = float(array.at(5).toDouble());
    Rpm = float(array.at(6).toDouble());
    Annonation = array.at(7).toString();
    Image = PixmapFromBase64(array.at(8).toString());
    HandleDiameter = float(array.at(9).toDouble());
    ContourPoints = pointsFromJson(array.at(10).toArray());
    // The elements from 11 on are optional. Shorter arrays leave InstallationName, Type and
    // Direction unchanged, while SpName is made from the spindle: spindle 3 gives "T3".
    if (array.size() >= 12)
        InstallationName = array.at(11).toString();
    SpName = array.size() >= 13 ? array.at(12).toString() : QStringLiteral("T%1").arg(SpindleNo);
    if (array.size() >= 14)
        Type = array.at(13).toInt();
    if (array.size() >= 15)
        Direction = array.at(14).toInt();
    UpdateItemText();
}

// An unknown name is only logged and the load goes on: the tool still becomes a chain saw, with
// zero numbers, empty texts and no picture. ToolTip and Transform keep their old values unless the
// library gives enough numbers for them.
void ToolData::LoadChainSawData(const QString& name)
{
    ChainSaw = name;
    Type = int(ToolType::ChainSaw);
    // The library is read, never written: a file holding serialized values reads as empty.
    QSettings settings(IniInput::PathToRead(ChainSawLibraryPath, false), QSettings::IniFormat);
    if (!settings.childGroups().contains(name))
        qWarning() << "\t chain saw not found in the library:" << name << ChainSawLibraryPath;
    // The keys below are relative to this group until endGroup.
    settings.beginGroup(name);

    const QStringList tip = splitBlanks(iniText(settings, QStringLiteral("ToolTip")));
    if (tip.size() >= 3)
        ToolTip.setValue(tip[0].toFloat(), tip[1].toFloat(), tip[2].toFloat());
    const QStringList matrix = splitBlanks(iniText(settings, QStringLiteral("Matrix")));
    // The six numbers are three offsets and three angles in degrees: "0 0 5 0 90 0" moves by 5
    // along z and turns by 90 about y. An absent entry is accepted silently; any other count is
    // logged and the old transform stays.
    if (matrix.size() == 6) {
        Transform = QVector<float>(6, 0.0f);
        for (int i = 0; i < 6; ++i)
            Transform[i] = matrix[i].toFloat();
    } else if (!matrix.isEmpty()) {
        qWarning() << "\t chain saw matrix needs six numbers:" << name << matrix.join(' ');
    }
    ChainSawPath = iniText(settings, QStringLiteral("Dir"));

    // Cleared first, so that a saw without a picture does not keep the previous one.
    Image = QPixmap();
    const QString picture = iniText(settings, QStringLiteral("Image"));
    if (!picture.isEmpty()) {
        // A relative name is taken from the chain-saw folder; an absolute one is used unchanged.
        const QString path = QDir(ChainSawFolder()).absoluteFilePath(picture);
        Image = QPixmap::fromImage(BoundedImage::FromFile(path));
        if (Image.isNull())
            qWarning() << "\t load Image failed.ImagePath:" << path;
        else if (Image.width() > kMaxChainSawPicture || Image.height() > kMaxChainSawPicture)
            Image = Image.scaled(kMaxChainSawPicture, kMaxChainSawPicture, Qt::KeepAspectRatio,
                                 Qt::FastTransformation);
    }

    Annonation = iniText(settings, QStringLiteral("Annonation"));
    SpindleNo = settings.value(QStringLiteral("SpindleNo")).toInt();
    ToolNo = settings.value(QStringLiteral("ToolNumber")).toInt();
    Rpm = settings.value(QStringLiteral("Rpm")).toFloat();
    Ax4Compensation = settings.value(QStringLiteral("Ax4Compensation")).toFloat();
    Ax5Compensation = settings.value(QStringLiteral("Ax5Compensation")).toFloat();
    settings.endGroup();
    UpdateItemText();
}

QString ToolData::GetTypeName(int type)
{
    // Indexed by the tool type, so the order must follow the values of ToolType, and the limit
    // below must grow with the list. The texts are translation keys, not what the user sees.
    static const char* const keys[] = {"EndMillingSawBlades", "BallEnd", "UserTool", "ChainSaw"};
    if (type < 0 || type > 3)
        return QString();
    return VESK::Tr(QStringLiteral("ToolData"), QString::fromLatin1(keys[type]));
}

QString ToolData::GetDescription() const
{
    // GetToolWidget lists this text and looks the current tool up by it exactly, so a change of
    // format affects that match. Example: "T3 No:12 Len:100 Dia:10". One arg call fills all the
    // places, so a percent sign in SpName is not taken for a place.
    return QStringLiteral("%1 No:%2 Len:%3 Dia:%4")
        .arg(SpName, QString::number(ToolNo), number(Length), number(Diameter));
}

SbMatrix ToolData::GetTransformMatrix() const
{
    // The angles are stored in degrees: 90 becomes about 1.5708. Missing elements count as 0.
    const auto radians = [this](int i) { return Transform.value(i) / 180.0f * 3.1415927f; };
    SbMatrix translation;
    translation.setTranslate(SbVec3f(Transform.value(0), Transform.value(1), Transform.value(2)));
    const SbRotation rx(SbVec3f(1, 0, 0), radians(3));
    const SbRotation ry(SbVec3f(0, 1, 0), radians(4));
    const SbRotation rz(SbVec3f(0, 0, 1), radians(5));
    SbMatrix rotation;
    (rx * ry * rz).getValue(rotation);
    // Coin multiplies row vectors from the left, so the translation applies first and the
    // rotations, about x, then y, then z, turn the offset too. An offset of (10, 0, 0) with 90
    // degrees about z takes the origin to (0, 10, 0).
    return translation * rotation;
}

// The node is returned without a reference: the caller adds it to a parent or references it. With
// Index 7 it is named "Tool7".
SoNode* ToolData::GetTransformNode() const
{
    ensureSceneDatabase();
    auto* node = new SoMatrixTransform;
    node->setName(SbName(sceneName(Index).toUtf8().constData()));
    node->matrix.setValue(GetTransformMatrix());
    return node;
}

SoNode* ToolData::GetShapeNode() const
{
    // A chain saw has no contour to revolve; GetSeparator loads its model instead. Callers must
    // expect the null.
    if (IsChainSaw())
        return nullptr;
    ensureSceneDatabase();
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    CreateRevolvedMesh(ContourPoints, vertices, indices);
    return SharedMethods::CreateIndexedFaceSet(vertices, indices,
                                               SbName(sceneName(Index).toUtf8().constData()));
}

namespace {

// The diffuse colour of the spindle that carries the tool, when its "color" text is exactly three
// numbers; otherwise the material keeps Coin's default.
SoMaterial* spindleMaterial(int spindleNo)
{
    auto* material = new SoMaterial;
    const spindleStruct* spindle = ConfigReader::getInstance()->GetSpindle(spindleNo);
    if (!spindle)
        return material;
    const QStringList parts = spindle->color.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return material;
    // The numbers are collected first and set together, so a text with one bad part leaves the
    // default colour whole. "1 0 0" gives red.
    float rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts[i].toFloat(&ok);
        if (!ok)
            return material;
    }
    material->diffuseColor.setValue(rgb[0], rgb[1], rgb[2]);
    return material;
}

} // namespace

// Returns null for a chain saw whose model has no path or cannot be read, so callers must check
// before adding it to a scene. As with the other nodes, the result carries no reference yet.
SoSeparator* ToolData::GetSeparator()
{
    ensureSceneDatabase();
    const SbName name(sceneName(Index).toUtf8().constData());
    if (!IsChainSaw()) {
        auto* separator = new SoSeparator;
        separator->setName(name);
        // The order matters: material and matrix act on the siblings that follow them, so the
        // shape comes last. The separator keeps both from reaching the rest of the scene.
        separator->addChild(spindleMaterial(SpindleNo));
        separator->addChild(GetTransformNode());
        separator->addChild(GetShapeNode());
        return separator;
    }
    if (ChainSawPath.isEmpty())
        return nullptr;
    // The joined path is stored back in the field, which is why this method is not const.
    if (QFileInfo(ChainSawPath).isRelative())
        ChainSawPath = ChainSawFolder() + QLatin1Char('/') + ChainSawPath;
    SoInput input;
    // Only a regular file (a pipe or a device named by the library could keep Coin reading), no
    // larger than any model file is read.
    const QFileInfo modelFile(ChainSawPath);
    // The tests run from left to right, so the file is opened only after its kind and size have
    // passed.
    if (!modelFile.isFile() || modelFile.size() > SharedMethods::kMaxMeshFileBytes ||
        !input.openFile(QFile::encodeName(ChainSawPath).constData(), TRUE)) {
        qWarning() << "\t open file failed.FilePath:" << ChainSawPath;
        return nullptr;
    }
    SoSeparator* model = SoDB::readAll(&input);
    if (model && model->getNumChildren() == 0) {
        model->ref(); // an empty file reads as an empty group: release it
        model->unref();
        model = nullptr;
    }
    if (!model) {
        qWarning() << "\t read model failed.FilePath:" << ChainSawPath;
        return nullptr;
    }
    auto* separator = new SoSeparator;
    separator->setName(name);
    // The transform must come before the model to place it. No spindle material is added, so the
    // colours are those of the model file.
    separator->addChild(GetTransformNode());
    separator->addChild(model);
    return separator;
}
