// Loads, saves and clears the installed tools of large projects with the machine scene hub of the
// sample gantry listening, as the main window does when a project is opened. What makes it
// realistic: the project's "toolList" is the text the program itself writes (one "tool<N>" object
// per tool with its contour, transform and spindle, parsed from JSON as File > Open does), the
// tool library holds 1000 tools and the question whether to refresh the installed tools from it
// is answered Yes, and the hub and its command processor are registered tool observers, so every
// notification reaches the spindles. Each size is loaded into the same window after the previous
// one, which removes the earlier tools first, as opening one project after another does.
// Usage: bench_toolload [--tools N] (the largest size, default 100000; the sizes run from 1000
// up by factors of ten). One line per size:
// tools=<n> parse_ms=<ms> load_ms=<ms> save_ms=<ms> clear_ms=<ms> tools_per_s=<n>
#include "BenchSupport.h"
#include "CoinInit.h"
#include "HubProcessObjects.h"
#include "RecordingPrompts.h"
#include "SampleTools.h"
#include "TempProgramFolder.h"
#include "ToolData.h"
#include "ToolLibraryFile.h"
#include "ToolsManager.h"
#include "readConfig.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTreeWidgetItem>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kDefaultLargest = 100000;
constexpr int kLibraryTools = 1000;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The project text of n installed tools, as the main window writes it.
QByteArray projectText(int n)
{
    std::vector<std::unique_ptr<ToolData>> tools;
    QList<const ToolData*> list;
    for (int i = 0; i < n; ++i) {
        tools.push_back(SampleTools::MakeTool(i));
        list.append(tools.back().get());
    }
    const QJsonObject section{{QStringLiteral("toolList"), ToolLibraryFile::ToolsToJson(list)}};
    return QJsonDocument(QJsonObject{{QStringLiteral("StandardTurnavel_4S"), section}}).toJson();
}

void writeLibrary(const TempProgramFolder& folder)
{
    std::vector<std::unique_ptr<ToolData>> tools;
    QList<const ToolData*> list;
    for (int i = 0; i < kLibraryTools; ++i) {
        tools.push_back(SampleTools::MakeTool(i * 3));
        list.append(tools.back().get());
    }
    folder.Write(QStringLiteral("toollib.json"),
                 ToolLibraryFile::Compose(QStringLiteral("3.3.0.5"), list));
}

void runSize(int n, RecordingPrompts& prompts)
{
    const QByteArray text = projectText(n);
    Clock::time_point start = Clock::now();
    const QJsonObject section = QJsonDocument::fromJson(text)
                                    .object()
                                    .value(QStringLiteral("StandardTurnavel_4S"))
                                    .toObject();
    const double parseMs = millisecondsSince(start);

    VESK::ToolsManager* window = VESK::ToolsManager::getInstance();
    prompts.AnswerButton(QMessageBox::Yes);
    start = Clock::now();
    window->LoadingProjectTools(section);
    const double loadMs = millisecondsSince(start);
    if (window->GetInstalledTopItem()->childCount() != n) {
        std::fprintf(stderr, "%d tools installed instead of %d\n",
                     window->GetInstalledTopItem()->childCount(), n);
        std::exit(1);
    }

    start = Clock::now();
    const QByteArray saved =
        QJsonDocument(QJsonObject{{QStringLiteral("toolList"), window->GetProjectToolList()}})
            .toJson();
    const double saveMs = millisecondsSince(start);

    start = Clock::now();
    window->RemoveInstalledTools();
    const double clearMs = millisecondsSince(start);

    std::printf("tools=%d parse_ms=%.0f load_ms=%.0f save_ms=%.0f clear_ms=%.0f "
                "tools_per_s=%.0f\n",
                n, parseMs, loadMs, saveMs, clearMs, loadMs > 0 ? n * 1000.0 / loadMs : 0.0);
    std::fflush(stdout);
    (void)saved;
}

} // namespace

int main(int argc, char** argv)
{
    const int largest = BenchSupport::PositiveOption(argc, argv, "--tools", kDefaultLargest);
    qInstallMessageHandler(BenchSupport::QuietLog);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    ScopedPrompts prompts;
    SharedMethods::InitCoinDatabase();
    TempProgramFolder folder({QStringLiteral("language"), QStringLiteral("data"),
                              QStringLiteral("data.ini"), QStringLiteral("machineSample"),
                              QStringLiteral("Corvanta3.3.0.5.rc")});
    writeLibrary(folder);

    DropHubProcessObjects();
    ConfigReader::getInstance()->SetConfig(
        folder.FilePath(QStringLiteral("machineSample/GantryAC5.xml")));
    if (!ConfigReader::getInstance()->IsValid()) {
        std::fprintf(stderr, "the sample machine is not valid\n");
        return 1;
    }
    MotionNodeManager::getInstance(); // registers the hub and its command processor

    for (int n = 1000; n <= largest; n *= 10)
        runSize(n, *prompts);
    DropHubProcessObjects();
    return 0;
}
