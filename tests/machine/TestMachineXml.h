#pragma once
#include "readConfig.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class TempProgramFolder;

// A small machine description for reader tests, assembled from its sections. It starts as a
// valid five-axis machine (chain X->Y->Z->C->A, axes X Y Z with id elements, C and A without,
// homes 0 0 500.0 0 0, rapid feed 7000) with one non-numerical part, one spindle T1, G54, one
// start command, two collision pairs and one fixture row; tests replace or drop sections.
class TestMachineXml
{
public:
    TestMachineXml();

    // Replaces the section of that name by xml (the whole element), or appends it.
    TestMachineXml& Set(const QString& section, const QString& xml);
    TestMachineXml& Remove(const QString& section);

    QByteArray Bytes() const;

    // A machineParameters section with these chain texts (machine type "m", root name type).
    static QString MachineParameters(const QStringList& chains, const QString& type);

    // One numerical axis entry with the given fields (name -> text), for table tests.
    static QString Axis(const QVector<QPair<QString, QString>>& fields);

private:
    QVector<QPair<QString, QString>> m_sections;
};

// Gives each test a program folder with the English interface texts and a place for machine
// files; the language reader is reloaded from it and dropped again afterwards.
class ConfigTestFolder
{
public:
    ConfigTestFolder();
    ~ConfigTestFolder();

    // Writes the content to a file in the folder and reads it into reader.
    void Load(ConfigReader& reader, const QByteArray& content,
              const QString& name = QStringLiteral("machine.xml"));
    QString FilePath(const QString& name) const;
    QString Write(const QString& name, const QByteArray& content) const;

private:
    std::unique_ptr<TempProgramFolder> m_folder;
};

// Fills the process-wide machine configuration from a description for one test and empties it
// again when it goes, for code that reads ConfigReader::getInstance.
class ProcessMachine
{
public:
    explicit ProcessMachine(const QByteArray& content);
    ~ProcessMachine();
    ProcessMachine(const ProcessMachine&) = delete;
    ProcessMachine& operator=(const ProcessMachine&) = delete;

    bool IsValid() const;
};

// The English text of a key of the language group "ConfigReader".
QString ConfigText(const QString& key);
