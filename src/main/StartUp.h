#pragma once
#include <QString>
#include <QStringList>

class ParaReader;

// The steps of the program's start that do not need the main window, as functions the tests can
// run one by one.
namespace StartUp {

// Sets the trajectory library's log level to "error" and initialises it with "zh".
void PrepareTrajectoryLibrary();

// The "*.xml" files of the program folder's machineSample folder (case-insensitive name order),
// without "machineSample.xml".
QStringList MachineDescriptionChoices();

enum class ConfigOutcome { Found, Cancelled, Missing };

struct ConfigChoice
{
    ConfigOutcome outcome = ConfigOutcome::Cancelled;
    QString path; // the machine description to use when Found
};

// Takes "Config/UsedConfig" when it names an existing file; otherwise asks the user to choose
// one of the sample descriptions and stores the choice. Cancelled and Missing end the program
// with -1 (Missing after the "ConfigFileErrorMsg" box).
ConfigChoice SettleMachineDescription(ParaReader& reader);

// True when the command-line argument names an existing file with the suffix "vesk" (any case).
bool IsProjectArgument(const QString& path);

} // namespace StartUp
