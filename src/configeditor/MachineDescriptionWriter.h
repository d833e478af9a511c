#pragma once
#include "MachineRecords.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// What the configuration editor saves: every section of a machine description as the editor
// holds it, texts exactly as read or typed. The editor fills it from its form; tests and tools
// fill it directly.
struct MachineDescription
{
    struct MachineParameters
    {
        QString systemVendor;
        QString decimal;
        QStringList kinematicChain;
        QString machineType;
        QString machineName;
        QString serialNumber;
        // The name of the machine scene's root. The editor does not show it; it keeps it from the
        // file it loaded so that saving does not drop it. Written only when not empty.
        QString type;
    };

    // The nine interpolation texts in the order of the section.
    struct InterpolationParameters
    {
        QString interpolationTime;
        QString minAcceleration;
        QString rapidThreshold;
        QString decelerationAngle;
        QString angleThreshold;
        QString angleMaxFeedrate;
        QString deltaG0;
        QString deltaG1;
        QString interpolationSmooth;
    };

    struct StartCommand
    {
        QString tag = QStringLiteral("start"); // the element name of the entry
        QString string;
        QString kinematicChain;
    };

    struct FixtureRow
    {
        QString key;
        QString value;
        QString number;
        QString distance;
    };

    QString version;
    MachineParameters machineParameters;
    QVector<numericalAxisStruct> numericalAxes;
    QVector<nonNumericalAxisStruct> nonNumericalAxes;
    QVector<spindleStruct> spindles;
    InterpolationParameters interpolationParameters;
    QVector<workCoordinateSystemStruct> userCoordinateSystems;
    QVector<StartCommand> startList;
    QString delay;
    QVector<QPair<QString, bool>> collisionObjects;
    QVector<FixtureRow> userFixtures;
};

// The interpolation texts in the order of the section: element name and member.
const std::vector<TextField<MachineDescription::InterpolationParameters>>&
InterpolationTextFields();

// Texts that read back as the given record: numbers in their shortest exact form.
MachineDescription::InterpolationParameters
InterpolationTexts(const interpolationParametersStruct& record);
MachineDescription::FixtureRow FixtureRowTexts(const UserFixtureList& entry);

// Turns records into the elements of the current machine description layout. The elements
// belong to the writer's document and are free-standing until the caller appends them; the
// writer owns the document. One writer builds one file.
class MachineDescriptionWriter
{
public:
    MachineDescriptionWriter();

    QDomDocument& Document() { return m_document; }

    // Element writers: one entry element per record, one child per field in the layout's order,
    // each with a text child even when the text is empty.
    QDomElement SpindleToDom(const spindleStruct& spindle);
    QDomElement NumericalAxisToDom(const numericalAxisStruct& axis);
    QDomElement NonNumericalAxisToDom(const nonNumericalAxisStruct& axis);
    QDomElement CoordinateSystemToDom(const workCoordinateSystemStruct& system);

    // Section writers: one section element each, entries in list order; an empty list gives an
    // empty element.
    QDomElement WriteMachineParameters(const MachineDescription::MachineParameters& parameters);
    QDomElement WriteNumericalAxis(const QVector<numericalAxisStruct>& axes);
    QDomElement WriteNonNumericalAxis(const QVector<nonNumericalAxisStruct>& axes);
    QDomElement WriteSpindle(const QVector<spindleStruct>& spindles);
    QDomElement
    WriteInterpolationParameters(const MachineDescription::InterpolationParameters& texts);
    QDomElement WriteUserCoordinateSystem(const QVector<workCoordinateSystemStruct>& systems);
    QDomElement WriteUserCommand(const QVector<MachineDescription::StartCommand>& startList,
                                 const QString& delay);
    QDomElement WriteCollisionObjectList(const QVector<QPair<QString, bool>>& objects);
    QDomElement WriteUserFixtureList(const QVector<MachineDescription::FixtureRow>& rows);

    // The whole file: declaration, "root" with "version" and the nine sections.
    void BuildDocument(const MachineDescription& description);

    // The file of a new description: the given version (or "3.3.0.1"), default machine parameters
    // and interpolation parameters, empty axis and spindle lists, the elements "mainFiles",
    // "motionType", "outputPath", "excuteMode", "loadingAutoClamps" that nothing reads, and user
    // commands with two empty start commands. No coordinate systems and no lists: the machine
    // model starts with it all the same.
    void BuildNewDocument(const QString& version);

    // The document as UTF-8 text with its declaration, indented by four spaces per level, the
    // attributes of a pair in the order key, value, number, distance: the same records always
    // give the same bytes.
    QByteArray ToXml() const;

private:
    QDomElement textElement(const QString& name, const QString& text);
    // The declaration and an empty "root" holding "version"; returns the root.
    QDomElement startDocument(const QString& version);
    // A "kinematicChain" container with one "kinematic" per chain.
    QDomElement chainList(const QStringList& chains);

    template <typename Record>
    QDomElement entryElement(const QString& tag, const Record& record,
                             const std::vector<TextField<Record>>& fields)
    {
        QDomElement entry = m_document.createElement(tag);
        for (const auto& field : fields)
            entry.appendChild(textElement(QLatin1String(field.first), record.*field.second));
        return entry;
    }

    template <typename Record>
    QDomElement listSection(const QString& tag, const QVector<Record>& records,
                            QDomElement (MachineDescriptionWriter::*entry)(const Record&))
    {
        QDomElement section = m_document.createElement(tag);
        for (const Record& record : records)
            section.appendChild((this->*entry)(record));
        return section;
    }

    QDomDocument m_document;
};
