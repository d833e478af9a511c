#include "LogHandler.h"

#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTextStream>
#include <QThread>

#include <cstdlib>
#include <iostream>

namespace {

// Never destroyed: a fatal message exits while holding it.
QMutex& logMutex()
{
    static QMutex* mutex = new QMutex;
    return *mutex;
}

void appendLine(const QString& line)
{
    const QString path = ProgramFolder::UserFilePath(QStringLiteral("log.txt"));
    const QFileInfo info(path);
    // A pipe or a device in the log's place is never opened: the program would wait on it.
    if (info.exists() && !info.isFile())
        return;
    if (info.exists() && info.size() > kLogSizeLimit)
        QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream << line << '\n';
}

FatalMessageNotifier& fatalNotifier()
{
    static FatalMessageNotifier* notifier = new FatalMessageNotifier;
    return *notifier;
}

bool onGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// Ends the process for a fatal message whose line is written. The notifier may run an event loop
// (a message box): it runs without the log's mutex, and a fatal message raised while it runs ends
// the process at once.
[[noreturn]] void endAfterFatal(const QString& message)
{
    std::cerr << "FATAL: " << qUtf8Printable(message) << std::endl;
    static bool notifying = false;
    if (!notifying && onGuiThread() && fatalNotifier()) {
        notifying = true;
        fatalNotifier()(message);
    }
    std::exit(1);
}

} // namespace

void SetFatalMessageNotifier(FatalMessageNotifier notifier)
{
    fatalNotifier() = std::move(notifier);
}

QString LogTypeName(int type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("DEBUG");
    case QtWarningMsg:
        return QStringLiteral("WARNING");
    case QtCriticalMsg:
        return QStringLiteral("CRITICAL");
    case QtFatalMsg:
        return QStringLiteral("FATAL");
    case QtInfoMsg:
        return QStringLiteral("INFO");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

QString FormatLogLine(const QDateTime& when, int type, const char* function,
                      const QString& message)
{
    // The markers are replaced one after the other; the message goes last so that a "%1" inside
    // it is written as it stands.
    return QStringLiteral("[%1] [%2] [%3] %4")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
        .arg(LogTypeName(type))
        .arg(function ? QString::fromUtf8(function) : QStringLiteral("unknown"))
        .arg(message);
}

void LogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    logMutex().lock();
    appendLine(FormatLogLine(QDateTime::currentDateTime(), type, context.function, message));
    logMutex().unlock();
    if (type == QtFatalMsg)
        endAfterFatal(message);
}
