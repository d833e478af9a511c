#pragma once
#include "ui_ConfigEditor.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

struct MachineDescription;
struct machineConfigPrivate;
class QComboBox;
class QDomDocument;
class QDomElement;
class QDomNode;
class QTreeWidgetItem;

// The machine configuration editor: one top-level window holding the whole form of a machine
// description (the form ConfigEditor, one member per widget), which loads a description file,
// lets the user edit its sections and saves it back, or creates a new one.
//
// The main window makes one per request, as its child; closing only hides it. Each section of
// the form is one unit: its loader (Load...), the handlers that show the current entry and store
// edits, and its writer (Write..., which puts the section's part of what is saved into a
// MachineDescription) live together in the section's source file. Loading and saving walk the
// sections in the file's order. List sections keep one record per entry as the item data of
// their combo box; the fields show the current entry and reach the record only when applied.
//
// Every dialog goes through the prompt facade; every text comes from the editor's language
// object (ConfigEditorLanguage.h).
class machineConfig : public QWidget
{
public:
    machineConfig(const QString& language, QWidget* parent = nullptr);
    ~machineConfig() override;

    const Ui_ConfigEditor& Form() const { return ui; }

    // --- window
    void InitConnections();
    // Writes the colour chosen in the colour dialog into the line edit of the colour button that
    // sent the click, as "r g b" fractions with two decimals.
    void ChooseColor();
    // Toggles a path between absolute and relative to the working directory, in place.
    static void ConvertModelPath(QString& path);
    // Stores the language and sets the form's texts from the language object.
    void ApplyLanguage(const QString& language);
    QString Language() const { return m_language; }

    // --- loading, saving, creating
    // Loads a description (asks for the file when path is empty). The file is taken over only
    // when it parses: until then saving keeps its target.
    void LoadConfig(const QString& path);
    // Writes the form over the loaded description. Returns true when the file was written.
    bool SaveConfig();
    // Writes a new default description to a file the user chooses and restarts the program.
    void NewConfig();
    // The file saving writes to: the path loading took over; empty before.
    QString ConfigPath() const;
    // The description as the form holds it: what saving writes (version not filled in).
    MachineDescription FormDescription() const;
    // True when the form holds what saving would write differently from the description last
    // loaded or saved (a field changed, a section's entries applied).
    bool HasUnsavedChanges() const;
    // Before the window goes: with unsaved changes, asks Save, Discard or Cancel. Save saves as
    // the editor's own save does. True when the window may go (saved, discarded or nothing to
    // lose); false keeps it open (cancelled, or the save refused).
    bool SettleUnsavedChanges();

    // --- machine parameters and kinematic chains
    int LoadMachineParameters(const QDomNode& element);
    void WriteMachineParameters(MachineDescription& description) const;
    bool IsChainDefined(const QString& chain) const;
    // The loop the chains make with the axes of the form, as the machine model finds it (the
    // names around it, the first repeated at the end); empty when there is none.
    QStringList ChainLoop() const;
    void AddKinematicChain();
    void RemoveKinematicChain();
    void ApplyKinematicChain();
    void ShowKinematicChain(int index);

    // --- numerical axes
    int LoadNumericalAxis(const QDomNode& element);
    void WriteNumericalAxis(MachineDescription& description) const;
    void ShowNumericalAxis(int index);
    // The same for the axes of a converted older description.
    void ShowConvertedNumericalAxis(int index);
    void ApplyNumericalAxis();
    void RenameNumericalAxis();
    void AddNumericalAxis();
    void RemoveNumericalAxis();
    void ChooseNumericalAxisModel();
    // Asks a ramp time in milliseconds and writes the acceleration that reaches the maximum
    // velocity (per minute) in that time.
    void CalculateAcceleration();

    // --- non-numerical axes
    int LoadNonNumericalAxis(const QDomNode& element);
    void WriteNonNumericalAxis(MachineDescription& description) const;
    void ShowNonNumericalAxis(int index);
    void ApplyNonNumericalAxis();
    void RenameNonNumericalAxis();
    void AddNonNumericalAxis();
    void RemoveNonNumericalAxis();
    void ChooseNonNumericalAxisModel();

    // --- spindles
    int LoadSpindle(const QDomNode& element);
    void WriteSpindle(MachineDescription& description) const;
    void ShowSpindle(int index);
    void ApplySpindle();
    void RenameSpindle();
    void AddSpindle();
    void RemoveSpindle();

    // --- interpolation parameters
    int LoadInterpolationParameters(const QDomNode& element);
    // Makes the section's nine fields wide enough for the values a machine description holds
    // (a rapid threshold of 100000.0, a period of 4), whatever room the column around them has.
    void SizeInterpolationFields();
    void WriteInterpolationParameters(MachineDescription& description) const;

    // --- user coordinate systems
    int LoadUserCoordinateSystem(const QDomNode& element);
    void WriteUserCoordinateSystem(MachineDescription& description) const;
    void ShowUserCoordinateSystem(int index);
    // The same for the coordinate systems of a converted older description.
    void ShowConvertedUserCoordinateSystem(int index);
    void ApplyUserCoordinateParent();
    void ApplyUserCoordinateName();
    void ApplyUserCoordinateNickName();
    void ApplyUserCoordinateInitialization();
    void ApplyUserCoordinateChain();
    void AddUserCoordinateSystem();
    void RemoveUserCoordinateSystem();

    // --- user commands
    int LoadUserCommand(const QDomNode& element);
    void WriteUserCommand(MachineDescription& description) const;
    void ShowStartCommand(int index);
    void ApplyStartCommand();

    // --- collision objects and user fixtures
    void InitCollisionObjectTree();
    void InitUserFixtureTree();
    QTreeWidgetItem* CollisionTopItem() const { return m_collisionTopItem; }
    QTreeWidgetItem* FixtureTopItem() const { return m_fixtureTopItem; }
    QTreeWidgetItem* CreateCollisionObjectItem(const QString& name, bool checked);
    QTreeWidgetItem* CreateUserFixtureItem(const QString& name, bool defaultFixture,
                                           const QString& path, const QString& number,
                                           const QString& distance);
    int UpdateCollisionObjectList();
    int UpdateUserFixtureList();
    int LoadCollisionObjectList(const QDomNode& element);
    int LoadUserFixtureList(const QDomNode& element);
    void WriteCollisionObjectList(MachineDescription& description) const;
    void WriteUserFixtureList(MachineDescription& description) const;
    // A double click on a cell of the fixture list: a file for Path, the count or the distance
    // asked in a dialog, Clear empties the three; Name is not edited.
    void EditUserFixtureCell(QTreeWidgetItem* item, int column);

    // --- the older layout, converted into the sections above while it loads
    int LoadOldMachineParameters(const QDomNode& element);
    int LoadOldAxisParameters(const QDomNode& element);
    int LoadOldFixture(const QDomNode& root);
    int LoadOldTcpParameters(const QDomNode& root);
    int LoadOldWorkCoordinateSystem(const QDomNode& element);
    // The folder the meshes of a converted description are written to: the loaded file's name
    // without its suffixes, in the working directory ("./m1" for m1.rev.xml).
    QString MeshFolder() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct SectionStep;

    // A text of the language object: top level, or inside a group.
    QString text(const char* key) const;
    QString groupText(const char* group, const char* key) const;

    // Reads and parses a description; false, with what went wrong for the user, when it cannot.
    bool readDescription(const QString& path, QDomDocument& document, QString* problem) const;
    void takeOver(const QString& path);
    void loadSection(const QDomElement& root, const SectionStep& step);
    // Machine parameters of either layout: the vendor and decimals chosen by their texts (logged
    // when the lists lack them; decimals then fall back to 3), the chains listed under the item
    // texts given by their positions.
    void selectVendorAndDecimals(const QString& vendor, const QString& decimals);
    void fillKinematicChains(const QDomElement& chains,
                             const std::function<QString(int)>& itemText);
    void loadCurrentLayout(const QDomElement& root);
    void loadOlderLayout(const QDomElement& root);
    // Has the list's handler show its first entry, then makes that entry current.
    void showFirstEntry(QComboBox* list, void (machineConfig::*show)(int));
    // Writes one converted mesh into the mesh folder; returns the path the record names.
    QString writeConvertedMesh(const QString& entryName, const QDomElement& owner);
    // A model file chosen in the file dialog, relative to the working directory; empty when
    // the dialog was cancelled.
    QString chooseModelFile();
    void loadCollisionAndFixtureLists(const QDomElement& root);
    // Connects the list's index change to show; the handler attached before is dropped first.
    void attachShowHandler(QComboBox* list, std::function<void(int)> show);
    void attachStartCommandHandlers();

    bool saveConfig(bool closeAfterSaving);
    // What saving would write of the form, version left out, to be compared.
    QByteArray formFingerprint() const;
    // The form as it stands is the description last loaded or saved.
    void markSaved();
    // Why the description must not be written (it would stop the program at start); nothing
    // when it may.
    std::optional<QString> saveRefusal(const MachineDescription& description,
                                       const QByteArray& xml) const;
    void showSaveWarning(const QString& reason);

    Ui_ConfigEditor ui;
    std::unique_ptr<machineConfigPrivate> d;
    QTreeWidgetItem* m_collisionTopItem = nullptr;
    QTreeWidgetItem* m_fixtureTopItem = nullptr;
    QString m_language;
    QByteArray m_savedForm; // formFingerprint when last loaded or saved
};
