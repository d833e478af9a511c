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

bool IsHarmlessPlatformMessage(const char* category, const QString& message)
{
    // Hiding a modal window (a message box answered, a dialog closed), Qt's X11 plugin looks for
    // the window under the pointer, to give it the pointer back, by asking the X server for the
    // window at that point, level by level down from the root (TranslateCoords). A window manager
    // takes down the frame it had put around the hidden window meanwhile, and the next level asks
    // about that frame, gone: the X server answers BadWindow, Qt takes the failed answer as "no
    // window there" (nothing is lost) and logs the X error, now and then as boxes are answered
    // under a window manager. Other X errors, and this text from anywhere else, are logged.
    return category && qstrcmp(category, "qt.qpa.xcb") == 0 &&
           message.startsWith(QLatin1String("QXcbConnection: XCB error: 3 (BadWindow)")) &&
           message.contains(QLatin1String("major code: 40 (TranslateCoords)"));
}

void LogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (IsHarmlessPlatformMessage(context.category, message))
        return;
    logMutex().lock();
    appendLine(FormatLogLine(QDateTime::currentDateTime(), type, context.function, message));
    logMutex().unlock();
    if (type == QtFatalMsg)
        endAfterFatal(message);
}
