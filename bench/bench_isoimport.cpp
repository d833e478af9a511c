// The multi-file ISO import of a large job: 400 NC files as a CAM system writes them for a day's
// jobs on a machining centre, one file per operation with the tool in its first comment
// ("TD= SpindleNo= ToolNumber="), between tape marks: facing, pocketing in several depths,
// contours with radius arcs, peck drilling and chamfering of parts of 200 to 400 mm, every tenth
// file holding two operations (two sections), and every twentieth a five-axis finishing program
// of 20,000 lines (tools/ncgen). Twelve tools are installed, so each section's tool is searched
// among several of the same diameter. Usage: bench_isoimport [--files N].
//   sections_ms: every file read once, cut into its sections and each section's tool found (the
//                import's own work, without its window);
//   dialog_ms:   the same through the import dialog's Import button, its rows with their tool
//                and coordinate-system boxes made and the tree laid out once;
//   rows_2000_ms, rows_20000_ms: 2,000 and 20,000 short files of one operation each (a day's
//                drilling jobs of many parts) through the import dialog shown on the screen, as
//                the user sees it; each row has its two boxes, so the two figures show whether a
//                row costs the same in a long list (rows_ratio: the second over ten times the
//                first, 1 when the rows are linear).
// Last line: files=<n> sections=<n> lines=<n> megabytes=<x> sections_ms=<x> dialog_ms=<x>
// rows_2000_ms=<x> rows_20000_ms=<x> rows_ratio=<x>
#include "BenchSupport.h"
#include "FiveAxisProgram.h"
#include "IsoImportSections.h"
#include "MultiImportIsoCode.h"
#include "OperationPrograms.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"
#include "ToolData.h"
#include "ToolsManager.h"
#include "getUniquelyIdentifies.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <cstdio>
#include <memory>

namespace {

double elapsedMs(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

QString operationFile(int i)
{
    NcPrograms::Operation op = NcPrograms::SampleJob(i + 1).last();
    op.size = 200 + (i % 3) * 100;
    op.passes = 4 + i % 5;
    if (i % 20 == 19) {
        NcPrograms::FiveAxisFinish shape;
        shape.lines = 20000;
        shape.width = 400;
        shape.depth = 300;
        return QStringLiteral("%\n(TD=12 SpindleNo=1 ToolNumber=9 - BALL MILL D12 - FINISH)\n") +
               NcPrograms::FiveAxisFinishing(shape).mid(2) + QStringLiteral("%\n");
    }
    QString text = NcPrograms::OperationProgram(op);
    if (i % 10 == 4) {
        NcPrograms::Operation second = NcPrograms::SampleJob(i + 2).last();
        second.size = op.size;
        text += NcPrograms::OperationProgram(second);
    }
    return text;
}

// The shown dialog's Import button over count short files; the time until the rows are shown.
double shownRowsMs(TempProgramFolder& folder, ScopedPrompts& prompts, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        NcPrograms::Operation op = NcPrograms::SampleJob(i % 7 + 1).last();
        op.passes = 1;
        paths << folder.Write(QStringLiteral("parts%1/P%2.NC").arg(count).arg(i),
                              NcPrograms::OperationProgram(op).toLatin1());
    }
    MultiImportIsoCode dialog({0, 1, 2});
    dialog.show();
    QApplication::processEvents();
    prompts->AnswerFiles(paths);
    QElapsedTimer timer;
    timer.start();
    dialog.ImportButton()->click();
    QApplication::processEvents();
    const double ms = elapsedMs(timer);
    if (dialog.TopItem()->childCount() != count)
        std::fprintf(stderr, "the shown dialog has %d rows, not %d\n",
                     dialog.TopItem()->childCount(), count);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const int fileCount = BenchSupport::PositiveOption(argc, argv, "--files", 400);
    qInstallMessageHandler(BenchSupport::QuietLog);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    ScopedPrompts prompts;
    TempProgramFolder folder(
        {QStringLiteral("language"), QStringLiteral("data"), QStringLiteral("data.ini")});

    // The job's tools and others of the same diameters on other numbers and spindles.
    VESK::ToolsManager* library = VESK::ToolsManager::getInstance();
    int index = 1;
    const auto install = [library, &index](double diameter, int spindle, int number) {
        auto tool = std::make_unique<ToolData>();
        tool->Index = index++;
        tool->Diameter = float(diameter);
        tool->SpindleNo = spindle;
        tool->ToolNo = number;
        tool->Length = float(80 + index);
        library->InsertTool(std::move(tool), library->GetInstalledTopItem());
    };
    for (const NcPrograms::SampleTool& tool : NcPrograms::SampleJobTools())
        install(tool.diameter, 2, tool.toolNumber + 10);
    for (const NcPrograms::SampleTool& tool : NcPrograms::SampleJobTools())
        install(tool.diameter, 1, tool.toolNumber);
    install(12, 1, 8);
    install(12, 1, 9);

    QStringList paths;
    qint64 bytes = 0;
    qint64 lines = 0;
    for (int i = 0; i < fileCount; ++i) {
        const QByteArray text = operationFile(i).toLatin1();
        bytes += text.size();
        lines += text.count('\n');
        paths << folder.Write(QStringLiteral("cam/job%1/OP%2.NC").arg(i / 50).arg(i % 50), text);
    }

    // The import's own work.
    QElapsedTimer timer;
    timer.start();
    const QString separator = getUniquelyIdentifies::getInstance()->section;
    const QList<ToolData*> tools = library->GetInstalledTools();
    int sections = 0;
    int matched = 0;
    for (const QString& path : paths) {
        QString content;
        if (IsoImportSections::ReadIsoText(path, &content) != IsoImportSections::ReadStatus::Read)
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        for (const IsoCodeStringStruct& row :
             IsoImportSections::SectionsOf(path, content, separator, 0, tools)) {
            ++sections;
            matched += row.ToolMatched ? 1 : 0;
        }
    }
    const double sectionsMs = elapsedMs(timer);

    // Through the dialog.
    MultiImportIsoCode dialog({0, 1, 2});
    prompts->AnswerFiles(paths);
    timer.restart();
    dialog.ImportButton()->click();
    const double dialogMs = elapsedMs(timer);
    if (dialog.TopItem()->childCount() != sections)
        std::fprintf(stderr, "the dialog shows %d rows, not %d\n", dialog.TopItem()->childCount(),
                     sections);
    std::printf("matched=%d of %d sections\n", matched, sections);
    std::fflush(stdout);

    const double rows2000Ms = shownRowsMs(folder, prompts, 2000);
    const double rows20000Ms = shownRowsMs(folder, prompts, 20000);
    std::printf("files=%d sections=%d lines=%lld megabytes=%.1f sections_ms=%.1f dialog_ms=%.1f "
                "rows_2000_ms=%.1f rows_20000_ms=%.1f rows_ratio=%.2f\n",
                fileCount, sections, static_cast<long long>(lines), bytes / 1048576.0, sectionsMs,
                dialogMs, rows2000Ms, rows20000Ms, rows20000Ms / (10 * rows2000Ms));
    return 0;
}
