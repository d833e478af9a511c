#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Test binaries install a message handler that keeps every log message in memory (and echoes
// warnings and worse to stderr), so tests can check that a failure was logged.
class LogCapture
{
public:
    // Starts recording from now (earlier messages are dropped).
    LogCapture();

    QStringList Messages() const;
    bool Contains(const QString& fragment) const;
    int Count(const QString& fragment) const;
    // Messages of warning level or worse only.
    QStringList Warnings() const;
    bool ContainsWarning(const QString& fragment) const;

    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static void Clear();
};
