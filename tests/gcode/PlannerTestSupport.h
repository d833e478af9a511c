#pragma once
// Pieces shared by the tests of the machine-state planner and the user post-processor: a machine
// with four spindles, tools, items and top items that hold their code as given, and a time
// optimisation that writes which text it was given instead of resampling it.
#include "PostProcessorInput.h"
#include "TestMachineXml.h"
#include "ToolData.h"
#include "machineStatePreprocessing.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

// Chains X->Y->Z->C->A (Z's home 500) and X->Y->W (W the other axis, id 6), rapid feed 7000,
// interpolation period 2 ms, dwell "G4 P2", and the spindles:
//   T1  M3 S# / M5 / check "M19 S#" / tool change "M6 T#", 24 places;
//   T2  M13 S# / M15 / check M16, one place, coaxial with T3;
//   T3  M23 S# / M25, one place, coaxial with T2;
//   T4  M33 S# / M35, one place.
class PlannerMachine
{
public:
    static constexpr const char* kChain = "X->Y->Z->C->A";
    static constexpr const char* kSecondChain = "X->Y->W";

    explicit PlannerMachine(const QString& interpolationMs = QStringLiteral("2"));
    ~PlannerMachine();

    static TestMachineXml Xml(const QString& interpolationMs = QStringLiteral("2"));

private:
    ConfigTestFolder m_folder;
};

// The text a time optimisation was given, as one marker line: "TO[<lines joined by |>]" (with
// smoothing "TOs[...]"); nothing for a text without lines.
QString MarkedTimeOptimal(const QString& code, bool smoothing);

// A planner on the process-wide machine with the marker time optimisation and the settings given.
std::shared_ptr<VESK::machineStatePreprocessing> MarkedPlanner(bool preLaunch,
                                                               double preLaunchTime = 0);

// Text of lines each ended by a line feed.
QString Program(const QStringList& lines);
// A command ten times.
QStringList Ten(const QString& line);

// An item whose code is given: lead-in "in <tag>", lead-out "out <tag>", code "cut <tag> 1" ...
// "cut <tag> <lines>".
class PlainItem : public VESK::PostProcessorItem
{
public:
    PlainItem(const QString& tag, const ToolData* tool, double rpm, int lines = 2,
              const QString& chain = QString::fromLatin1(PlannerMachine::kChain));

    bool IsChecked() const override { return checked; }
    QString GetItemChain() const override { return chain; }
    const ToolData* GetItemTool() const override { return tool; }
    double GetItemRpm() const override { return rpm; }
    bool IsCurveItem() const override { return curve; }
    QString GetLeadIn() const override { return leadIn; }
    QString GetLeadOut() const override { return leadOut; }
    QString GetIsoCode() const override { return isoCode; }

    bool checked = true;
    bool curve = false;
    QString chain;
    const ToolData* tool;
    double rpm;
    QString leadIn;
    QString leadOut;
    QString isoCode;
};

// A top item of plain items with header and tail records per chain.
class PlainTopItem : public VESK::PostProcessorTopItem
{
public:
    explicit PlainTopItem(const QString& name) : name(name) {}

    QString GetWorkCoordinateSystemName() const override { return name; }
    QVector<VESK::PostProcessorItem*> GetOutputItems() const override;
    std::shared_ptr<AuxiliaryAxis> GetAuxiliaryAxis() const override { return nullptr; }
    bool FindHeaderTail(const QString& chain, VESK::HeaderTailLines& lines) const override;

    PlainItem* Add(const QString& tag, const ToolData* tool, double rpm, int lines = 2,
                   const QString& chain = QString::fromLatin1(PlannerMachine::kChain));

    QString name;
    std::deque<std::unique_ptr<PlainItem>> items;
    QMap<QString, VESK::HeaderTailLines> records;
};

// Tools kept for a test: tool(spindle, number).
class Tools
{
public:
    const ToolData* Get(int spindle, int number);

private:
    std::deque<std::unique_ptr<ToolData>> m_tools;
};
