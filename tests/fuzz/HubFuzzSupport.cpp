#include "HubFuzzSupport.h"

#include "CoinInit.h"
#include "MotionNodeManager.h"
#include "ProgramFolder.h"
#include "readConfig.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace HubFuzz {

namespace {

MotionNodeManager* s_hub = nullptr;

void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

void copyRecursively(const QString& from, const QString& to)
{
    if (QFileInfo(from).isDir()) {
        QDir().mkpath(to);
        QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            copyRecursively(it.filePath(), to + QLatin1Char('/') + it.fileName());
        }
    } else {
        QFile::copy(from, to);
    }
}

MotionNodeManager* build()
{
    static int argc = 1;
    static char name[] = "fuzz_hub";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(silent);
    new QApplication(argc, argv);
    SharedMethods::InitCoinDatabase();

    // The hub's reads and writes go to a copy; the repository's folder stays as it is.
    static QTemporaryDir folder;
    const QString source = QStringLiteral(CORVANTA_FUZZ_SOURCE_DIR "/programfolder/");
    for (const char* entry : {"language", "data", "data.ini", "machineSample"})
        copyRecursively(source + QLatin1String(entry), folder.filePath(QLatin1String(entry)));
    ProgramFolder::SetPathForTesting(folder.path());
    ProgramFolder::SetUserPath(folder.path());

    ConfigReader::getInstance()->SetConfig(folder.filePath("machineSample/GantryAC5.xml"));
    if (!ConfigReader::getInstance()->IsValid())
        std::abort(); // the sample machine itself must load
    return MotionNodeManager::getInstance();
}

} // namespace

MotionNodeManager* Hub()
{
    if (!s_hub)
        s_hub = build();
    return s_hub;
}

MotionNodeManager* FreshHub()
{
    // Built inside an input, the hub's build would count against that input's time limit and
    // fail the run on a loaded machine: a target that forgets to build it first stops here.
    if (!s_hub) {
        std::fprintf(stderr, "the hub must be built in LLVMFuzzerInitialize\n");
        std::abort();
    }
    MotionNodeManager* hub = s_hub;
    hub->SetCollisionEnabled(true);
    hub->ResetMachine(true, false);
    return hub;
}

QString Text(const unsigned char* data, unsigned long size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
}

} // namespace HubFuzz

// Every hub target links this file: the sample machine is built before the first input, so that
// the per-input time limit never counts the 10 to 16 seconds the build takes on a loaded machine.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    HubFuzz::Hub();
    return 0;
}
