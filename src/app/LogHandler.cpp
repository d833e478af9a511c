#include "LogHandler.h"

#include "ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTextStream>

#include <cstdlib>

namespace {

// Never destroyed: a fatal message exits while holding it.
QMutex& logMutex()
{
    static QMutex* mutex = new QMutex;
    return *mutex;
}

void appendLine(const QString& line)
{
    const QString path = ProgramFolder::FilePath(QStringLiteral("log.txt"));
    const QFileInfo info(path);
    if (info.exists() && info.size() > kLogSizeLimit)
        QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream << line << '\n';
}

} // namespace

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
    if (type == QtFatalMsg)
        std::exit(1);
    logMutex().unlock();
}
