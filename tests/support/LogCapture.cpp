#include "LogCapture.h"

#include <cstdio>
#include <mutex>

namespace {

// A standard mutex rather than Qt's: messages come from the worker threads of the code under
// test, and ThreadSanitizer sees this one's hand-overs (Qt's are inside its uninstrumented
// library, where a contended lock looks like no lock at all).
std::mutex& captureMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

QStringList& captured()
{
    static QStringList* messages = new QStringList;
    return *messages;
}

QStringList& capturedWarnings()
{
    static QStringList* messages = new QStringList;
    return *messages;
}

} // namespace

LogCapture::LogCapture()
{
    Clear();
}

void LogCapture::Clear()
{
    const std::lock_guard<std::mutex> lock(captureMutex());
    captured().clear();
    capturedWarnings().clear();
}

QStringList LogCapture::Messages() const
{
    const std::lock_guard<std::mutex> lock(captureMutex());
    return captured();
}

bool LogCapture::Contains(const QString& fragment) const
{
    return Count(fragment) > 0;
}

QStringList LogCapture::Warnings() const
{
    const std::lock_guard<std::mutex> lock(captureMutex());
    return capturedWarnings();
}

bool LogCapture::ContainsWarning(const QString& fragment) const
{
    for (const QString& message : Warnings())
        if (message.contains(fragment))
            return true;
    return false;
}

int LogCapture::Count(const QString& fragment) const
{
    int n = 0;
    for (const QString& message : Messages())
        n += message.contains(fragment) ? 1 : 0;
    return n;
}

void LogCapture::Handler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    {
        const std::lock_guard<std::mutex> lock(captureMutex());
        captured() << message;
        if (type != QtDebugMsg && type != QtInfoMsg)
            capturedWarnings() << message;
    }
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg)
        std::abort();
}
