// The program entry: keeps large blocks in the heap, prepares the trajectory library, installs
// the log, loads the interface texts, claims the single-instance guard, shows the splash, settles
// the machine description, shows the main window, opens a project named on the command line and
// runs the event loop; after it, starts the program again when an operation asked for a restart.
#include "Corvanta.h"
#include "JsonMembers.h"
#include "LanguageReader.h"
#include "LogHandler.h"
#include "MemoryReuse.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "ProgramRestart.h"
#include "Prompts.h"
#include "ShownReport.h"
#include "SingleInstanceGuard.h"
#include "StartUp.h"
#include "ToolData.h"
#include "WidgetMap.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSplashScreen>

#include <memory>

int main(int argc, char* argv[])
{
    // Before the first allocation of any size that matters.
    MemoryReuse::KeepLargeBlocksInHeap();
    // Project files carry Inventor text; Coin must never turn a node name met there into a
    // search for a shared library of that name. Set before anything can start Coin.
    qputenv("COIN_NO_SOTYPE_DYNLOAD", QByteArray("1"));
    StartUp::PrepareTrajectoryLibrary();
    qRegisterMetaType<ToolData>("ToolData");
    qInstallMessageHandler(LogMessageHandler);
    // The settings, history, tool library and log live in the user folder from here on.
    QString userFolderError;
    const bool userFolderReady = StartUp::PrepareUserFolder(&userFolderError);
    QApplication app(argc, argv);
    // Every window comes up whole on its screen, above the windows that stay on top.
    WindowPlacement::KeepWindowsOnScreen();
    // Tests that drive the program through the X server read where its widgets are.
    WidgetMap::StartIfRequested();
    if (!userFolderReady)
        qWarning().noquote() << "No user folder:" << userFolderError
                             << "- the program folder keeps the user's files.";
    qInfo() << "kmx initialize finished! (logger level \"error\")";
    // A fatal configuration error ends the program: the user is shown why.
    SetFatalMessageNotifier(StartUp::ShowFatalMessage);

    // A project named on the command line is made absolute before the program moves to its own
    // folder, where the paths it resolves against the working directory must agree with those
    // it resolves against the program folder.
    const QString projectArgument =
        argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath() : QString();
    QDir::setCurrent(ProgramFolder::Path());

    const QJsonObject mainTexts =
        VESK::LanguageReader::getInstance()->Group(QStringLiteral("Main"));
    const QString title = VESK::JsonText(mainTexts, QStringLiteral("Title"));

    SingleInstanceGuard guard(SingleInstanceGuard::SessionKey(title));
    if (!guard.Claim()) {
        StartUp::ReportStartFailure(
            Prompts::MessageKind::Information, nullptr, title,
            VESK::JsonText(mainTexts, QStringLiteral("SingleInstanceGuardErrorMsg")),
            QStringLiteral(":/Icon/Logo.png"));
        return -1;
    }

    // A settings file too large to be read was left as it is; the start goes on with the
    // defaults, and the user is told which file it was.
    StartUp::ReportSettingsNotRead();

    QSplashScreen splash(QPixmap(ProgramFolder::FilePath(QStringLiteral("LogoInfo.jpg"))));
    StartUp::SetSplash(&splash);
    splash.show();
    splash.showMessage(VESK::JsonText(mainTexts, QStringLiteral("Loading")), Qt::AlignLeft,
                       Qt::black);

    ParaReader reader;
    const StartUp::ConfigChoice config = StartUp::SettleMachineDescription(reader);
    if (config.outcome != StartUp::ConfigOutcome::Found)
        return -1;

    if (ShownReport::Requested())
        ShownReport::AnswerMessageBoxes();
    auto window = std::make_unique<Corvanta>(config.path);
    app.processEvents();
    splash.showMessage(VESK::JsonText(mainTexts, QStringLiteral("LoadedSucessful")), Qt::AlignLeft,
                       Qt::black);
    window->ShowAtStart();
    splash.finish(window.get());
    StartUp::SetSplash(nullptr);
    window->ShowStartProblems();

    if (!projectArgument.isEmpty() && StartUp::IsProjectArgument(projectArgument))
        window->OpenFile(projectArgument);

    if (ShownReport::Requested())
        ShownReport::Arm(*window);
    else if (ShownReport::StartupScreenshotRequested())
        ShownReport::ArmStartupScreenshot(*window);
    const int code = app.exec();
    // A restart starts the new process only after this one has let go of the guard, which the
    // new one claims at its start.
    window.reset();
    guard.Release();
    ProgramRestart::StartPending();
    return code;
}
