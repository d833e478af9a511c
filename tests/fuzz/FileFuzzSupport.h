#pragma once
// What the fuzz targets of the program's own files share: a quiet application object, and a
// fresh program folder for every input, holding the input as one of the program's files.
// QSettings keeps the files it has read by path and may not notice a rewrite of the same size
// within the clock's resolution, so each input gets a folder of its own; the previous one is
// removed first.
#include "ProgramFolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace FileFuzz {

// The program's log lines only slow a run down at fuzzing speed.
inline void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

// The application object the code under test needs (pictures and widgets need a GUI one), on
// the offscreen platform, with the log silenced. It lives to the end of the process.
template <typename Application> void StartApplication(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Silent);
    static Application application(*argc, *argv);
}

// A new program folder holding the given files (path relative to the folder, content); the
// program folder points at it until the next call.
inline QString Fresh(std::initializer_list<std::pair<QString, QByteArray>> files)
{
    static QTemporaryDir root;
    static unsigned long counter = 0;
    QDir(root.filePath(QString::number(counter))).removeRecursively();
    const QString folder = root.filePath(QString::number(++counter));
    QDir().mkpath(folder);
    for (const auto& [relative, content] : files) {
        const QString path = folder + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
    ProgramFolder::SetPathForTesting(folder);
    return folder;
}

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

} // namespace FileFuzz
