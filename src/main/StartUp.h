#pragma once
#include "Prompts.h"

#include <QString>
#include <QStringList>

class ParaReader;
class QSplashScreen;
class QWidget;

// The steps of the program's start that do not need the main window, as functions the tests can
// run one by one.
namespace StartUp {

// Sets the trajectory library's log level to "error" and initialises it with "zh", printing
// nothing.
void PrepareTrajectoryLibrary();

// The "*.xml" files of the machineSample folders of the program folder and the user folder
// (case-insensitive name order, each name once), without "machineSample.xml".
QStringList MachineDescriptionChoices();

enum class ConfigOutcome { Found, Cancelled, Missing };

struct ConfigChoice
{
    ConfigOutcome outcome = ConfigOutcome::Cancelled;
    QString path; // the machine description to use when Found
};

// Takes "Config/UsedConfig" when it names an existing file (in the user folder or the program
// folder); otherwise asks the user to choose one of the sample descriptions and stores the
// choice. Cancelled and Missing end the program with -1 (Missing after the "ConfigFileErrorMsg"
// box).
ConfigChoice SettleMachineDescription(ParaReader& reader);

// True when the command-line argument names an existing file with the suffix "vesk" (any case).
bool IsProjectArgument(const QString& path);

// The files the user changes while the program runs, which live in the user folder and start
// as copies of the program folder's defaults.
QStringList UserFileNames();

// Makes the user folder and seeds it with the defaults. When no user folder can be made the
// program folder takes its place (where the files were kept before) and false is returned with
// the reason. Either way the temporary files of saves that did not finish are removed from it.
bool PrepareUserFolder(QString* error);

// Tells the user of every settings file that was too large to be read (IniInput::FilesTooLarge)
// and of a data.ini that was empty or could not be read (IniInput::SettingsNotRead): one warning
// box naming each file with the bound or the reason. The program goes on with its defaults and
// leaves the files as they are. Returns how many files were named.
int ReportSettingsNotRead();

// The splash screen shown while the program starts (null when none). A message that ends the
// start closes it first: a box under it could not be seen.
void SetSplash(QSplashScreen* splash);
void CloseSplash();

// A message that ends the start (another instance runs, the chosen description is gone, the
// description is not valid): the splash screen closes, the text goes to the log and to the
// standard error stream, so that a start on a screen nobody looks at (run.sh without a display)
// still tells it, and then it is shown in a message box.
void ReportStartFailure(Prompts::MessageKind kind, QWidget* parent, const QString& title,
                        const QString& text, const QString& windowIconPath = QString());

// Shows a fatal log message (already logged and written to the standard error stream by the log
// handler) in a message box with the splash screen closed, before the process ends. Installed
// as the log handler's fatal-message notifier by main.
void ShowFatalMessage(const QString& text);

} // namespace StartUp
