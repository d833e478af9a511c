#pragma once
#include "BoundedImage.h"
#include "ToolLibraryFile.h"

#include <Inventor/SbVec3f.h>

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include <array>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ToolData;

// The form in which one tool is edited: spindle and pocket, type, chain-saw name, direction,
// index, sizes, placement, speed, annotation, contour and picture. The tool library window opens
// it on a tool; accepting writes the form into that same tool, tells the library window (which
// tells its observers) and closes the form. End mills and ball ends get their contour from their
// sizes, user tools a typed one or one imported from a DXF drawing, chain saws their data from
// the chain-saw library file.
//
// One process-wide window, created on first use and never destroyed. It does not own the tool it
// edits: the tool library window does, and keeps every tool alive while the program runs.
class ToolEditor : public QWidget
{
    Q_OBJECT
public:
    static ToolEditor* getInstance();
    // The instance when it exists; never creates it.
    static ToolEditor* existingInstance();
    // Destroys the instance (tests only).
    static void ResetForTesting();

    ~ToolEditor() override;

    // Puts the tool into the form; the editor works on it until the next LoadTool.
    void LoadTool(ToolData* tool);
    // Writes the form into the tool being edited.
    void SetupTool();
    // Why the form's values cannot be accepted: values no tool can have (as the tool library
    // reads them, ToolLibraryFile::ToolValueProblem), or a pocket of the spindle that another
    // tool of the same list holds. Empty when they can; a chain saw's values come from its
    // library and are not judged here.
    QString FormProblem() const;
    ToolData* GetCurrentTool() const { return CurrentTool; }

    // The contour text read back, or an empty contour when it is no closed profile.
    QVector<SbVec3f> GetContourPoints() const;
    // Writes the contour text, one point a line with two decimals.
    void SetContourPoints(const QVector<SbVec3f>& points);
    // The ball-end contour of the tool's stored sizes.
    QVector<SbVec3f> GetBallEndContour() const;

    // The picture shown, which the tool takes on accept.
    QPixmap ShownPicture() const;

    // Biggest picture the editor takes (that of every outside picture, so that a picture taken
    // reads back): its size is checked before the file is decoded.
    static constexpr qint64 kMaxPicturePixels = BoundedImage::kMaxPixels;
    static constexpr int kMaxPictureSide = BoundedImage::kMaxSide;
    // Most pockets a spindle's range offers; a larger range is a fault of the machine file.
    static constexpr int kMaxPockets = ToolLibraryFile::kMostPockets;

    // The pocket numbers a spindle of that "range" text offers: 1 to the number when it is above
    // 1, else the single pocket 1.
    static QStringList PocketNumbers(const QString& range);

signals:
    void NotifyObserver();

public slots:
    void ImportPixmap();
    void ImportDxf();
    // End mills and ball ends: the contour of the type and sizes the form shows, into the text
    // and the tool's contour.
    void UpdateContourPoints();
    void SetTransform();
    void SpindleComboboxIndexChanged(int index);
    void ToolTypeComboboxIndexChanged(int index);
    void DirectionComboboxIndexChanged(int index);
    void ToolIndexLineEditChanged();
    void OkBtnClicked();
    void RemovePixmap();

    // Reads the DXF drawing at path into the tool's contour, fitted to the length the form shows
    // (what ImportDxf does with the chosen file), and shows the drawing's cutting diameter in the
    // form. False, with contour and text unchanged, when the drawing holds no closed contour.
    bool ImportDxfFile(const QString& path);
    // Shows the picture at path scaled to the picture area (what ImportPixmap does with the
    // chosen file). False, after telling the user, when it cannot be read or is too large.
    bool ImportPixmapFile(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    ToolEditor();

    void InitialWidget();
    QWidget* buildForm();
    QWidget* buildPictureBox();
    QLineEdit* addEdit(class QFormLayout* form, const QString& key);
    QPushButton* makeButton(const QString& key);
    void fillSpindles();
    void fillChainSaws();
    void setFieldGroupEnabled(bool enabled);
    void showIndex(int index);
    void warn(const QString& key, QWidget* parent);
    static QString text(const QString& key);

    ToolData* CurrentTool = nullptr;
    QComboBox* m_spindle = nullptr;
    QComboBox* m_toolNo = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_chainSaw = nullptr;
    QComboBox* m_direction = nullptr;
    QLineEdit* m_index = nullptr;
    QLineEdit* m_diameter = nullptr;
    QLineEdit* m_handleDiameter = nullptr;
    QLineEdit* m_length = nullptr;
    QLineEdit* m_bladeLength = nullptr;
    std::array<QLineEdit*, 6> m_transform{};
    QLineEdit* m_rpm = nullptr;
    QLineEdit* m_annotation = nullptr;
    QPushButton* m_importDxf = nullptr;
    QPushButton* m_updateContour = nullptr;
    QPlainTextEdit* m_contour = nullptr;
    QLabel* m_picture = nullptr;
    QPushButton* m_importPicture = nullptr;
    QPushButton* m_removePicture = nullptr;
    QPushButton* m_accept = nullptr;
};
