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

    // --- non-numerical axes
    int LoadNonNumericalAxis(const QDomNode& element);
    void WriteNonNumericalAxis(MachineDescription& description) const;

    // --- spindles
    int LoadSpindle(const QDomNode& element);
    void WriteSpindle(MachineDescription& description) const;

    // --- interpolation parameters
    int LoadInterpolationParameters(const QDomNode& element);
    void WriteInterpolationParameters(MachineDescription& description) const;

    // --- user coordinate systems
    int LoadUserCoordinateSystem(const QDomNode& element);
    void WriteUserCoordinateSystem(MachineDescription& description) const;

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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct SectionStep;

    // A text of the language object: top level, or inside a group.
    QString text(const char* key) const;
    QString groupText(const char* group, const char* key) const;

    bool readDescription(const QString& path, QDomDocument& document) const;
    void takeOver(const QString& path);
    void loadSection(const QDomElement& root, const SectionStep& step);
    void loadCollisionAndFixtureLists(const QDomElement& root);
    // Connects the list's index change to show; the handler attached before is dropped first.
    void attachShowHandler(QComboBox* list, std::function<void(int)> show);
    void attachStartCommandHandlers();

    bool saveConfig(bool closeAfterSaving);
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
};
