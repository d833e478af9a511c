#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace AtomicFile {

namespace {

bool writeThroughSaveFile(const QString& path, const QByteArray& data, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(data) != data.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

Writer& installedWriter()
{
    static Writer* writer = new Writer;
    return *writer;
}

} // namespace

bool Write(const QString& path, const QByteArray& data, QString* error)
{
    const Writer& writer = installedWriter();
    return writer ? writer(path, data, error) : writeThroughSaveFile(path, data, error);
}

Writer InstallWriterForTesting(Writer writer)
{
    Writer previous = std::move(installedWriter());
    installedWriter() = std::move(writer);
    return previous;
}

QString KeepBackup(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QString();
    QString backup = path + QStringLiteral(".bak");
    for (int n = 1; QFileInfo::exists(backup); ++n)
        backup = path + QStringLiteral(".bak%1").arg(n);
    return QFile::copy(path, backup) ? backup : QString();
}

} // namespace AtomicFile
