#pragma once
#include <Inventor/SbMatrix.h>
#include <Inventor/SbVec3f.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QPixmap>
#include <QString>
#include <QTreeWidgetItem>
#include <QVector>

class SoNode;
class SoSeparator;

// Codes of ToolData::Type; the field stays a plain int because files and projects store the code.
enum class ToolType : int {
    EndMillingSawBlades = 0, // flat end mill or saw blade
    BallEnd = 1,
    UserTool = 2, // contour typed in or imported from a drawing
    ChainSaw = 3  // data and model from the chain-saw library file
};

// Codes of ToolData::Direction: 0 clockwise, any other value counter-clockwise.
enum class ToolDirection : int { CW = 0, CCW = 1 };

// Tree item type of a tool row.
constexpr int kToolItemType = 1010;

// One cutting tool. It is at once a row of the tool library window's tree and the value the rest
// of the program passes around (NC items point to installed tools, spindles and the command
// processor keep copies), and it is stored as a JSON object in the tool library file, the project
// file and every saved NC item.
//
// Ownership: a tool in the library window's tree belongs to that tree (Qt deletes child items with
// their parent); a tool the window takes out of its tree belongs to the window; copies belong to
// whoever made them. The copy operations deliberately take different sets of fields (see each).
class ToolData : public QTreeWidgetItem
{
public:
    // A new tool with every default; the row is not filled yet.
    ToolData();

    // A new tool made from source for the other list of the library window: identity, sizes,
    // names, picture, contour, tip point and chain-saw names. Not taken: the angle compensations
    // (0) and the chain-saw library path (its default). The row is filled.
    explicit ToolData(const ToolData* source);

    // A full copy: every field and the row's texts, icons and flags. Like Qt's own item copy, the
    // copy has no parent, no children and the item type 0.
    ToolData(const ToolData& other);

    // Takes identity, sizes, names, picture, contour, transform and chain-saw names. Does NOT take
    // ToolTip, Ax4Compensation, Ax5Compensation or ChainSawLibraryPath, and does not refresh the
    // row: code that needs those fields must read them from the source, never from the target.
    ToolData& operator=(const ToolData& other);

    ~ToolData() override;

    // Takes the values an edit changes (spindle, pocket, sizes, speed, contour, texts, picture,
    // type, direction, transform) and refreshes the row. Keeps Index, ToolTip, the chain-saw
    // names and the compensations.
    void UpdateFrom(const ToolData& other);

    // Refreshes the 13 columns of the row.
    void UpdateItemText();

    // The state of an empty spindle. Index, Direction, the names, ToolTip and the compensations
    // stay; the row is not refreshed.
    void Reset();

    // The JSON object form, the only one written.
    QJsonObject ToJsonObject() const;
    // The same without the picture, whose encoding costs more than all the values.
    QJsonObject ValuesToJsonObject() const;
    // Reads the object form; missing keys read as 0 or empty. Never fails.
    void FromJsonObject(const QJsonObject& object);
    // Reads the older array form (read only). Never fails.
    void FromJsonArray(const QJsonArray& array);

    // Fills the tool from the group of that name in the chain-saw library file and makes it a
    // chain saw.
    void LoadChainSawData(const QString& name);

    // The interface text of a tool type; empty for codes other than 0 to 3.
    static QString GetTypeName(int type);

    // "T1 No:0 Len:100 Dia:20": the text by which combo boxes and observers find a tool again.
    QString GetDescription() const;

    // Placement on the spindle: the translation of Transform[0..2] times the rotation
    // Rx * Ry * Rz of Transform[3..5] (degrees), in Coin3D's row-vector convention.
    SbMatrix GetTransformMatrix() const;

    // Scene nodes, each new and unreferenced (the caller references it or adds it to a group):
    // a matrix transform "Tool<Index>"; the revolved shape "Tool<Index>" (null for a chain saw);
    // a separator "Tool<Index>" with material, transform and shape, or for a chain saw with
    // transform and model (null when the model cannot be read). GetSeparator makes a relative
    // chain-saw model path absolute in the tool itself.
    SoNode* GetTransformNode() const;
    SoNode* GetShapeNode() const;
    SoSeparator* GetSeparator();

    bool IsChainSaw() const { return Type == int(ToolType::ChainSaw); }

    int Index = -1;
    int SpindleNo = 1;
    int ToolNo = 0;
    float Length = 100;
    float BladeLength = 30;
    float Diameter = 20;
    float HandleDiameter = 20;
    float Rpm = 10000;
    QVector<float> Transform = QVector<float>(6, 0.0f);
    QString Annonation = QStringLiteral("it's tool");
    QString InstallationName = QStringLiteral("A");
    QString SpName = QStringLiteral("T1");
    QString ChainSaw;
    QString ChainSawPath;
    QPixmap Image;
    int Direction = int(ToolDirection::CW);
    int Type = int(ToolType::EndMillingSawBlades);
    QVector<SbVec3f> ContourPoints;
    SbVec3f ToolTip = SbVec3f(0, 0, 0);
    float Ax4Compensation = 0;
    float Ax5Compensation = 0;
    QString ChainSawLibraryPath;
};

Q_DECLARE_METATYPE(ToolData)
Q_DECLARE_METATYPE(ToolData*)

// The folder of the chain-saw library (program folder/ChainSawLib) and its file.
QString ChainSawFolder();
QString DefaultChainSawLibraryPath();
// The chain-saw names (the groups) of a chain-saw library file; none when the file holds values
// that are no texts.
QStringList ChainSawNames(const QString& libraryPath);

// A picture as Base64 PNG text (empty for a null picture), and back (null when unreadable or
// larger than an outside picture may be).
QString PixmapToBase64(const QPixmap& picture);
QPixmap PixmapFromBase64(const QString& text);
