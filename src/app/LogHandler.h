#pragma once
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// The program's one log: every Qt message (ours and Qt's) is appended as one line to log.txt in
// the program folder. A fatal message ends the process with exit code 1 once its line is written.

// Qt message handler; installed once by main and never removed.
void LogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// "DEBUG", "WARNING", "CRITICAL", "FATAL", "INFO", or "UNKNOWN" for any other value.
QString LogTypeName(int type);

// One log line without its line break: "[time] [type] [function] message".
QString FormatLogLine(const QDateTime& when, int type, const char* function,
                      const QString& message);

// Size above which log.txt is deleted before the next line is written (10 MiB).
constexpr qint64 kLogSizeLimit = 10485760;
