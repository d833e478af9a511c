#include "LogCapture.h"

#include <QMutex>

#include <cstdio>

namespace {

QMutex& captureMutex()
{
    static QMutex* mutex = new QMutex;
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
    QMutexLocker lock(&captureMutex());
    captured().clear();
    capturedWarnings().clear();
}

QStringList LogCapture::Messages() const
{
    QMutexLocker lock(&captureMutex());
    return captured();
}

bool LogCapture::Contains(const QString& fragment) const
{
    return Count(fragment) > 0;
}

QStringList LogCapture::Warnings() const
{
    QMutexLocker lock(&captureMutex());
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
        QMutexLocker lock(&captureMutex());
        captured() << message;
        if (type != QtDebugMsg && type != QtInfoMsg)
            capturedWarnings() << message;
    }
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg)
        std::abort();
}
