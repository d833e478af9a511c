#pragma once
#include "MachineRecords.h"
#include "XmlInput.h"

#include <QByteArray>
#include <QChar>
#include <QMap>
#include <QString>
#include <QVector>

#include <array>
#include <memory>
#include <vector>

class QDomElement;

// The machine description of the running program, read from the machine XML. One process-wide
// instance (getInstance) is filled once by the main window through SetConfig and then only read:
// by the kinematic chain build, the spindles, the G-code conversion and everything that needs an
// axis map. It owns every record it read; the pointers it hands out stay valid until the next
// SetConfig or Clear. Separate instances can be made for tests and tools.
//
// Reading never stops the program: failures go to the log (texts of the language group
// "ConfigReader") and clear the validity flag, on which the main window ends the program.
class ConfigReader
{
public:
    ConfigReader();
    ~ConfigReader();
    ConfigReader(const ConfigReader&) = delete;
    ConfigReader& operator=(const ConfigReader&) = delete;

    // The process-wide instance: empty and valid until SetConfig fills it.
    static ConfigReader* getInstance();

    // Empties the process-wide instance again (tests).
    static void ResetForTesting();

    // Reads the machine description at path, replacing whatever was read before.
    void SetConfig(const QString& path);

    // Reads a description held in memory; path only names it in the log.
    void SetConfigContent(const QByteArray& content, const QString& path);

    // Forgets everything read: no records, valid.
    void Clear();

    // Deepest element nesting a description may have (that of every outside XML document);
    // deeper documents are refused before the tree is built, so that a crafted file cannot
    // exhaust the stack.
    static constexpr int kMaxElementDepth = XmlInput::kMaxElementDepth;

    QString GetPath() const { return m_path; }
    bool IsValid() const { return m_valid; }
    // Why the description is not valid: one text per refusal, as logged.
    const QStringList& Problems() const { return m_problems; }
    // What the program starts without, though the description is valid: names no axis carries,
    // rotary axes without a direction, ids taken twice (found by the reader), and what building
    // the machine found (a model that cannot be read, a part left out). One text each, as
    // logged, for the user to be shown once at start.
    const QStringList& Warnings() const { return m_warnings; }
    // Adds a warning found while the machine is built (text as shown); a text already there is
    // not added again.
    void AddWarning(const QString& text);

    // Null until a file with the section was read.
    machineParametersStruct* GetMachineParameters() const { return m_machineParameters.get(); }
    userCommandStruct* GetUserCommand() const { return m_userCommand.get(); }
    interpolationParametersStruct* GetInterpolationParameters() const
    {
        return m_interpolationParameters.get();
    }

    // Copies of the lists, in file order; the records stay owned by the reader.
    QVector<numericalAxisStruct*> GetNumericalAxes() const;
    QVector<nonNumericalAxisStruct*> GetNonNumericalAxes() const;
    QVector<spindleStruct*> GetSpindles() const;
    QVector<workCoordinateSystemStruct*> GetUserCoordinateSystems() const;
    const QMap<QString, bool>& GetCollisionObjectList() const { return m_collisionObjectList; }
    const QVector<UserFixtureList>& GetUserFixtureList() const { return m_userFixtureList; }

    // The first NC axis whose name is exactly that one letter (case-sensitive), or null.
    numericalAxisStruct* GetNumericalAxis(QChar letter) const;

    // Axis id -> letter for every upper-case letter of text that names an NC axis; axes of id 6
    // only with withOtherAxes; of two letters with one id the later wins. Iterating the map
    // gives the waypoint column order.
    QMap<int, QChar> GetAxisMap(const QString& text, bool withOtherAxes) const;

    // Every upper-case letter of text that names an NC axis, in text order, repeats kept.
    QVector<QChar> GetAxisLetters(const QString& text) const;

    // One value per axis of GetAxisMap(chain, false), in id order; unreadable texts give 0.
    std::vector<double> GetAccelerations(const QString& chain) const;
    std::vector<double> GetJerks(const QString& chain) const;
    // The same for maxVelocity, in units per minute as in the description.
    std::vector<double> GetMaxVelocities(const QString& chain) const;

    // "G1 " + "<letter><homePosition> " per chain axis in id order + "F<rapid feed>".
    QString GetHomePositionCode(const QString& chain) const;

    // The first spindle whose number (SpindleNumber of its name) is n, or null.
    spindleStruct* GetSpindle(int n) const;

    // x, y, z and offset angle of the last spindle numbered n; zeros unless its initialization
    // holds exactly four parts.
    std::array<float, 4> GetSpindleInitialization(int n) const;

    // The first node of the first configured chain (in configuration order) that contains
    // nodeName; empty when none does.
    QString GetChainRoot(const QString& nodeName) const;

private:
    void readDocument(const QByteArray& content);
    void readSections(const QDomElement& root);
    void readEntries(const QDomElement& root);
    void readOptionalLists(const QDomElement& root);
    void checkInterpolationPeriod(const QDomElement& section);
    void checkChains();
    void checkAxes();
    void logWarning(const QString& key, const QString& detail);
    std::vector<double> axisValues(const QString& chain, QString numericalAxisStruct::*field) const;
    void logMessage(const QString& key, const QString& detail = QString()) const;
    void logParseError(const QString& message, qint64 line, qint64 column);
    void fail(const QString& key, const QString& detail = QString());

    QString m_path;
    std::vector<std::unique_ptr<numericalAxisStruct>> m_numericalAxes;
    std::vector<std::unique_ptr<nonNumericalAxisStruct>> m_nonNumericalAxes;
    std::vector<std::unique_ptr<spindleStruct>> m_spindles;
    std::unique_ptr<machineParametersStruct> m_machineParameters;
    std::vector<std::unique_ptr<workCoordinateSystemStruct>> m_userCoordinateSystems;
    std::unique_ptr<userCommandStruct> m_userCommand;
    std::unique_ptr<interpolationParametersStruct> m_interpolationParameters;
    QMap<QString, bool> m_collisionObjectList;
    QVector<UserFixtureList> m_userFixtureList;
    QStringList m_problems;
    QStringList m_warnings;
    bool m_valid = true;
};

// True when name is exactly one character and that character is letter (case-sensitive).
bool MatchesAxisLetter(const QString& name, QChar letter);

// The number of a spindle: its name with every capital "T" removed, read as a decimal integer;
// 0 when that is not a number.
int SpindleNumber(const QString& spindleName);
