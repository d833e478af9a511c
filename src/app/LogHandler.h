#pragma once
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

// The program's one log: every Qt message (ours and Qt's) is appended as one line to log.txt in
// the user folder. A fatal message ends the process with exit code 1 once its line is written.

// Qt message handler; installed once by main and never removed.
void LogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// True for a message of Qt's that tells of nothing wrong and is left out of the log: the X error
// Qt's X11 plugin logs when a window manager takes down the frame of a dialog that was just hidden
// while the plugin still looks into it (see LogHandler.cpp).
bool IsHarmlessPlatformMessage(const char* category, const QString& message);

// Called with the text of a fatal message after its line is written and before the process
// ends, on the GUI thread only (a fatal message of another thread ends the process at once), so
// that the user sees why the program ended. A fatal message is always written to the standard
// error stream as well. An empty function removes the notifier.
using FatalMessageNotifier = std::function<void(const QString& message)>;
void SetFatalMessageNotifier(FatalMessageNotifier notifier);

// "DEBUG", "WARNING", "CRITICAL", "FATAL", "INFO", or "UNKNOWN" for any other value.
QString LogTypeName(int type);

// One log line without its line break: "[time] [type] [function] message".
QString FormatLogLine(const QDateTime& when, int type, const char* function,
                      const QString& message);

// Size above which log.txt is deleted before the next line is written (10 MiB).
constexpr qint64 kLogSizeLimit = 10485760;
