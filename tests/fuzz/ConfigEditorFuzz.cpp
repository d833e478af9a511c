// Feeds arbitrary bytes as a machine description file to the configuration editor and saves
// what it loaded: nothing may crash or hang, and whatever the editor writes must be a
// description the machine model accepts, which the editor loads and saves again to the same
// bytes. The input lies in the program folder, as a shipped description does, so the editor saves
// it into the user folder; descriptions of the older layout are converted, their meshes written
// into the user folder too, never anywhere else. One window serves every input, so repeated loads
// are exercised as well.
#include "ProgramFolder.h"
#include "SoftwareVersion.h"
#include "XmlInput.h"
#include "machineConfig.h"
#include "readConfig.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// True for a description the editor converts from the older layout (read as the editor reads
// it: in text mode, which drops carriage returns).
bool isOlderLayout(const QString& path)
{
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text) ||
        !XmlInput::Parse(file.readAll(), document))
        return false;
    const QDomElement version =
        document.documentElement().firstChildElement(QStringLiteral("version"));
    return VersionToNumber(version.text()) < 2207;
}

// What the editor saved, the machine model accepts, and the editor saves unchanged. A converted
// description may gain once what the machine model reads into it anyway (an alias that is empty
// reads as the axis's name); from then on it saves unchanged too.
void checkSaved(machineConfig& editor, const QString& path, bool converted)
{
    QByteArray saved = readAll(path);
    ConfigReader reader;
    reader.SetConfig(path);
    if (!reader.IsValid())
        std::abort(); // the editor wrote a description the program cannot start with
    for (int round = converted ? 0 : 1; round < 2; ++round) {
        editor.LoadConfig(path);
        if (!editor.SaveConfig())
            std::abort(); // what the editor saved, it refuses to save again
        const QByteArray again = readAll(path);
        if (again == saved)
            return;
        if (round == 1) {
            // Loading and saving what was saved changed it: both texts for the report.
            std::fprintf(stderr, "--- saved:\n%s\n--- saved again:\n%s\n", saved.constData(),
                         again.constData());
            std::abort();
        }
        saved = again;
    }
}

// The program and user folders are the only entries of the folder that holds them: a conversion
// wrote nothing beside them.
void checkNothingOutside(const QTemporaryDir& around)
{
    QStringList entries =
        QDir(around.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.removeOne(QStringLiteral("user")); // made by the first save
    if (entries != QStringList{QStringLiteral("program")})
        std::abort();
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
    // The program folder holds the one model file the seeds name, so that their axes can be built
    // and saving goes all the way.
    static QTemporaryDir* around = new QTemporaryDir;
    static QDir* folder = [] {
        auto* dir = new QDir(around->filePath(QStringLiteral("program")));
        dir->mkpath(QStringLiteral("."));
        ProgramFolder::SetPathForTesting(dir->path());
        ProgramFolder::SetUserPath(around->filePath(QStringLiteral("user")));
        write(dir->filePath(QStringLiteral("m.stl")), "solid m\nendsolid m\n");
        return dir;
    }();
    static machineConfig* editor = new machineConfig(QStringLiteral("English"));

    // Two names in turn: an input that does not load leaves the editor on the other one.
    static int round = 0;
    const QString base = QStringLiteral("fuzz%1").arg(round++ % 2);
    const QString path = folder->filePath(base + QStringLiteral(".xml"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    write(path, bytes);
    const bool converted = isOlderLayout(path);
    // A conversion writes its meshes into the working directory: the program folder while the
    // editor loads, as in the program, and the fuzzer's own directory again afterwards (its
    // corpus and crash files are named relative to it).
    const QString startDir = QDir::currentPath();
    QDir::setCurrent(folder->path());
    editor->LoadConfig(path);
    QDir::setCurrent(startDir);
    const bool saved = editor->ConfigPath() == path && editor->SaveConfig();
    // The input itself stays as it was: the edit went into the user folder.
    if (readAll(path) != bytes)
        std::abort();
    const QString userCopy = ProgramFolder::UserCopyPath(path);
    if (saved)
        checkSaved(*editor, userCopy, converted);
    checkNothingOutside(*around);
    QFile::remove(path);
    QFile::remove(userCopy);
    // The meshes of a conversion go with their description.
    QDir(folder->filePath(base)).removeRecursively();
    QDir(ProgramFolder::UserCopyPath(folder->filePath(base))).removeRecursively();
    return 0;
}
