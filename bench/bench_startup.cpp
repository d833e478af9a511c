// Start-up time of the real program: a copy of the executable in a fresh program folder (the
// repository's programfolder, so the sample machine GantryAC5 of the shipped settings) is started
// on the display this benchmark is given, with CORVANTA_REPORT_SHOWN=1, which makes the program
// print "corvanta-shown" once its main window is shown and the viewer has drawn its first full
// frame (the sample machine in the viewer), and quit. The time from starting the process to that
// line is one sample; the median of several runs is printed last as startup_ms=<ms>.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Runs = 5;

bool copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(source, target))
            return false;
    }
    return true;
}

// One start; the milliseconds until the program reported its window shown, or -1.
double oneStart(const QString& program, const QString& userData)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CORVANTA_REPORT_SHOWN"), QStringLiteral("1"));
    // Its settings and log go to a folder of the run, not to the user's own.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), userData);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, QStringList());
    double shown = -1;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        process.waitForReadyRead(100);
        while (process.canReadLine()) {
            if (process.readLine().startsWith("corvanta-shown") && shown < 0)
                shown = double(clock.nsecsElapsed()) / 1e6;
        }
        if (clock.elapsed() > 120000) {
            process.kill();
            break;
        }
    }
    process.waitForFinished(30000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "the program ended with %d: %s\n", process.exitCode(),
                     process.readAllStandardError().constData());
        return -1;
    }
    return shown;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("corvanta"));
    if (!copyTree(QStringLiteral(CORVANTA_PROGRAMFOLDER_SOURCE), folder.path()) ||
        !QFile::copy(QStringLiteral(CORVANTA_EXECUTABLE), program)) {
        std::fprintf(stderr, "could not assemble a program folder in %s\n",
                     qPrintable(folder.path()));
        return 1;
    }
    QFile::remove(folder.filePath(QStringLiteral("CMakeLists.txt")));
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    std::vector<double> samples;
    for (int run = 0; run < Runs; ++run) {
        const double ms = oneStart(program, folder.filePath(QStringLiteral("user-data")));
        if (ms < 0) {
            std::fprintf(stderr, "start %d did not show the main window\n", run + 1);
            return 1;
        }
        samples.push_back(ms);
        std::printf("run=%d startup_ms=%.0f\n", run + 1, ms);
    }
    std::sort(samples.begin(), samples.end());
    std::printf("runs=%d min_ms=%.0f max_ms=%.0f\n", Runs, samples.front(), samples.back());
    std::printf("startup_ms=%.0f\n", samples[samples.size() / 2]);
    return 0;
}
