// Feeds arbitrary bytes as a machine description file to the configuration editor and saves
// what it loaded: nothing may crash or hang, and whatever the editor writes must be a
// description the machine model accepts, which the editor loads and saves again to the same
// bytes. One window serves every input, so repeated loads are exercised as well.
#include "ProgramFolder.h"
#include "machineConfig.h"
#include "readConfig.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// What the editor saved, the machine model accepts, and the editor saves unchanged.
void checkSaved(machineConfig& editor, const QString& path)
{
    const QByteArray saved = readAll(path);
    ConfigReader reader;
    reader.SetConfig(path);
    if (!reader.IsValid())
        std::abort(); // the editor wrote a description the program cannot start with
    editor.LoadConfig(path);
    if (!editor.SaveConfig() || readAll(path) != saved)
        std::abort(); // loading and saving what was saved changed it
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_configeditor";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(silent);
        return new QApplication(argc, argv);
    }();
    (void)application;
    // The program folder holds the one model file the seeds name, so that their axes can be
    // built and saving goes all the way.
    static QTemporaryDir* folder = [] {
        auto* dir = new QTemporaryDir;
        ProgramFolder::SetPathForTesting(dir->path());
        write(dir->filePath(QStringLiteral("m.stl")), "solid m\nendsolid m\n");
        return dir;
    }();
    static machineConfig* editor = new machineConfig(QStringLiteral("English"));

    // Two names in turn: an input that does not load leaves the editor on the other one.
    static int round = 0;
    const QString path = folder->filePath(QStringLiteral("fuzz%1.xml").arg(round++ % 2));
    write(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    editor->LoadConfig(path);
    const bool saved = editor->ConfigPath() == path && editor->SaveConfig();
    if (saved)
        checkSaved(*editor, path);
    QFile::remove(path);
    return 0;
}
