// Long work cancelled half-way in the real main window on the sample gantry, on a real display:
// the progress window's Cancel pressed once its bar is half full, while a five-axis program of
// 150,000 lines is imported, opened, imported from an older binary project, regenerated after its
// coordinate system moved, or turned into the NC file. Afterwards the job is what it was before the
// action (its items, their code and verdicts, the project object, the title and its unsaved state),
// and a cancelled Generate leaves the NC file written before, whole, with no temporary file beside
// it.
#include "MainWindowTestSupport.h"

#include "AxisBase.h"
#include "CodeManagerItem.h"
#include "LongJobProject.h"
#include "LongWork.h"
#include "MotionNodeTreeWidget.h"
#include "MultiImportIsoCode.h"
#include "ProgressWindow.h"
#include "SceneLinks.h"
#include "ToolData.h"
#include "TreeWidgetManager.h"
#include "UserPostProcessor.h"
#include "UserTopItem.h"
#include "UserTopItemManager.h"
#include "WorkCoordinateSystem.h"
#include "userCoordinateSystem.h"

#include <QAction>
#include <QApplication>
#include <QCborValue>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

constexpr int kProgramLines = 150000;

QByteArray digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LongWorkCancel : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // Shown at once: a job small enough for a test is then cancelled half-way.
        LongWork::SetShowAfterForTesting(0);
        Build();
        LongJobProject::InstallFinishingTool();
        VESK::UserPostProcessor::getInstance()->SetCurrentTemplate(QStringLiteral("Plain"));

        program = LongJobProject::FinishingProgram(kProgramLines);
        programFile = folder.Write(QStringLiteral("cam/finish.NC"), program.toLatin1());
        projectFile = folder.FilePath(QStringLiteral("finish.vesk"));
        ncFile = folder.DocumentsPath() + QStringLiteral("/finish.nc");
        writeProject();
    }
    void TearDown() override { LongWork::SetShowAfterForTesting(-1); }

    UserTopItem* Top() const
    {
        return window->ProgramTree()->GetRoot()->FindUserTopItem(QStringLiteral("G54"));
    }

    // The project file: the window's empty job with one ISO item of the program under G54.
    void writeProject()
    {
        const ToolData tool(*VESK::ToolsManager::getInstance()->GetInstalledTools().first());
        const QJsonObject project =
            LongJobProject::WithIsoItem(window->ProjectToJson(), program, tool);
        QFile file(projectFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(project).toJson());
    }

    void OpenJob()
    {
        window->OpenFile(projectFile);
        ASSERT_EQ(Top()->childCount(), 1);
        // Saved as the program saves it: its header and tail lines follow its first and last
        // item.
        Top()->UpdateHeaderTail();
        window->SaveFile();
        ASSERT_FALSE(window->IsJobModified());
        ASSERT_GT(Item(0)->IsoCode.size(), 0);
    }

    QStringList Messages()
    {
        QStringList messages;
        for (const RecordingPrompts::Asked& asked : prompts->Requests())
            messages << asked.kind + QLatin1Char(':') + asked.title + QLatin1Char(':') + asked.text;
        return messages;
    }

    VESK::CodeManagerItem* Item(int row) const
    {
        return static_cast<VESK::CodeManagerItem*>(Top()->child(row));
    }

    // What the user sees of the job and what it holds: every item's row and code, the project
    // object, the window title, the unsaved state and the project's path.
    struct Job
    {
        QStringList rows;
        QByteArray project;
        QString title;
        bool modified = false;
        QString path;
        QString status; // the window's status tip
    };

    // Each part of the shown job, one by one (so that a failure names the part that differs).
    static void ExpectSameJob(const Job& after, const Job& before)
    {
        EXPECT_EQ(after.rows, before.rows);
        EXPECT_EQ(after.project, before.project);
        EXPECT_EQ(after.title, before.title);
        EXPECT_EQ(after.modified, before.modified);
        EXPECT_EQ(after.path, before.path);
        EXPECT_EQ(after.status, before.status);
    }

    Job Shown() const
    {
        Job job;
        for (int i = 0; i < Top()->childCount(); ++i) {
            const VESK::CodeManagerItem* item = Item(i);
            QStringList columns;
            for (int column = 0; column < item->columnCount(); ++column)
                columns << item->text(column);
            columns << QString::fromLatin1(digest(item->IsoCode.toUtf8()))
                    << QString::fromLatin1(digest(item->WorkCode.toUtf8()))
                    << item->background(0).color().name();
            job.rows << columns.join(QLatin1Char('|'));
        }
        job.project = digest(QJsonDocument(window->ProjectToJson()).toJson());
        job.title = window->windowTitle();
        job.modified = window->IsJobModified();
        job.path = window->ProjectPath();
        job.status = window->statusTip();
        return job;
    }

    // Runs the action and presses the progress window's Cancel once its bar is half full; the
    // share of the work done when it was pressed (-1 when the bar never got there).
    double CancelHalfWay(const std::function<void()>& action)
    {
        ProgressWindow* progress = window->Progress();
        double pressedAt = -1;
        QTimer watch;
        watch.setInterval(2);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QProgressBar* bar = progress->Bar();
            if (pressedAt < 0 && progress->isVisible() && progress->CancelButton()->isEnabled() &&
                bar->value() * 2 >= bar->maximum()) {
                pressedAt = double(bar->value()) / bar->maximum();
                progress->CancelButton()->click();
            }
        });
        watch.start();
        action();
        watch.stop();
        EXPECT_FALSE(progress->isVisible()) << "the progress window stays after the action";
        return pressedAt;
    }

    // Imports the program file into G54 as the user does: the top item's menu opens the
    // multi-file import, Import reads the file, Accept hands its sections over.
    void Import(const std::function<void(const std::function<void()>&)>& runAccept)
    {
        MultiImportIsoCode* dialog = LongJobProject::OpenImport(*Top());
        ASSERT_NE(dialog, nullptr);
        prompts->AnswerFiles({programFile});
        dialog->ImportButton()->click();
        runAccept([dialog] { dialog->AcceptButton()->click(); });
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString program;
    QString programFile;
    QString projectFile;
    QString ncFile;
};

TEST_F(LongWorkCancel, AnImportCancelledHalfWayLeavesTheJobAsItWas)
{
    OpenJob();
    const Job before = Shown();
    double pressedAt = -1;
    Import([&](const std::function<void()>& accept) { pressedAt = CancelHalfWay(accept); });
    ASSERT_GE(pressedAt, 0.5) << "the import ended before its progress was half full";
    EXPECT_EQ(Top()->childCount(), 1);
    const Job after = Shown();
    ExpectSameJob(after, before);

    // The same import not cancelled adds its item.
    Import([](const std::function<void()>& accept) { accept(); });
    ASSERT_EQ(Top()->childCount(), 2);
    EXPECT_EQ(Item(1)->IsoCode, Item(0)->IsoCode);
}

TEST_F(LongWorkCancel, AGenerateCancelledHalfWayLeavesThePreviousNcFileWhole)
{
    OpenJob();
    window->GenerateIsoCode();
    const QByteArray written = fileBytes(ncFile);
    ASSERT_GT(written.count('\n'), kProgramLines);
    // The next Generate would write another file: the item's system moved.
    userCoordinateSystem* ucs =
        window->Hub()->FindWorkCoordinateSystem(QStringLiteral("G54"))->ucsList.first();
    ucs->setTranslation(ucs->Origin() + SbVec3f(15, -10, 5));
    const Job before = Shown();
    const int messages = Messages().size();

    const double pressedAt = CancelHalfWay([&] { window->GenerateIsoCode(); });
    ASSERT_GE(pressedAt, 0.5) << "the Generate ended before its progress was half full";
    EXPECT_EQ(fileBytes(ncFile), written);
    EXPECT_EQ(QDir(folder.DocumentsPath())
                  .entryList({QStringLiteral("*.saving")}, QDir::Files | QDir::Hidden),
              QStringList());
    EXPECT_EQ(Shown().rows, before.rows);
    // The project saved before the planning says so; the cancelled Generate says nothing.
    ASSERT_EQ(Messages().size(), messages + 1);
    EXPECT_TRUE(Messages().last().contains(Text("SaveFile", "Title"))) << Messages().last().toStdString();

    // Not cancelled, it writes the moved job's file.
    window->GenerateIsoCode();
    EXPECT_NE(fileBytes(ncFile), written);
}

TEST_F(LongWorkCancel, AnOpenCancelledHalfWayPutsBackTheShownJobWithItsUnsavedChanges)
{
    // The shown job: the program imported into a new job, not saved.
    Import([](const std::function<void()>& accept) { accept(); });
    ASSERT_EQ(Top()->childCount(), 1);
    ASSERT_TRUE(window->IsJobModified());
    const Job before = Shown();

    const double pressedAt = CancelHalfWay([&] { window->OpenFile(projectFile); });
    ASSERT_GE(pressedAt, 0.5) << "the open ended before its progress was half full";
    const Job after = Shown();
    ExpectSameJob(after, before);
}

TEST_F(LongWorkCancel, AMoveOfACoordinateSystemCancelledHalfWayIsUndone)
{
    OpenJob();
    userCoordinateSystem* ucs =
        window->Hub()->FindWorkCoordinateSystem(QStringLiteral("G54"))->ucsList.first();
    const SbVec3f origin = ucs->Origin();
    const Job before = Shown();

    const double pressedAt =
        CancelHalfWay([&] { ucs->setTranslation(origin + SbVec3f(15, -10, 5)); });
    ASSERT_GE(pressedAt, 0.5) << "the regeneration ended before its progress was half full";
    EXPECT_EQ(ucs->Origin(), origin);
    // Saved before, the job shows no unsaved change.
    const Job after = Shown();
    ExpectSameJob(after, before);
}

// The move a person makes: the coordinate system chosen in the machine tab, 20 typed over its X,
// Apply, and the regeneration cancelled half-way. The system goes back, and the panel shows where
// it stands again, not the 20 that was undone; an axis's panel shows where the axis stands.
TEST_F(LongWorkCancel, AMoveTypedIntoThePanelAndCancelledLeavesThePanelShowingTheSystem)
{
    OpenJob();
    userCoordinateSystem* ucs =
        window->Hub()->FindWorkCoordinateSystem(QStringLiteral("G54"))->ucsList.first();
    MotionNodeTreeWidget* machine = window->NodeTree();
    machine->Tree()->setCurrentItem(ucs->getTreeWidgetItem());
    ASSERT_EQ(machine->CurrentPanel(), ucs->operationWidget);
    const SbVec3f origin = ucs->Origin();
    const QString shownX = ucs->xEdit->text();
    ASSERT_EQ(shownX, QString::number(double(origin[0]), 'g', 6));
    // An axis's panel, as the machine tab makes it.
    AxisBase* x = window->Hub()->FindAxis(QStringLiteral("X"));
    ASSERT_NE(x, nullptr);
    x->UpdateOperationWidget();
    const Job before = Shown();

    ucs->xEdit->setText(QString::number(double(origin[0]) + 20));
    const double pressedAt = CancelHalfWay([&] { ucs->applyButton->click(); });
    ASSERT_GE(pressedAt, 0.5) << "the regeneration ended before its progress was half full";
    EXPECT_EQ(ucs->Origin(), origin);
    EXPECT_EQ(ucs->xEdit->text(), shownX);
    EXPECT_EQ(ucs->yEdit->text(), QString::number(double(origin[1]), 'g', 6));
    EXPECT_EQ(machine->CurrentPanel(), ucs->operationWidget);
    EXPECT_EQ(x->valueEdit->text(), QString::number(x->GetCurrentValue(), 'g', 6));
    ExpectSameJob(Shown(), before);

    // Not cancelled, the panel shows the move.
    ucs->xEdit->setText(QString::number(double(origin[0]) + 20));
    ucs->applyButton->click();
    EXPECT_EQ(ucs->Origin()[0], origin[0] + 20);
    EXPECT_EQ(ucs->xEdit->text(), QString::number(double(origin[0]) + 20, 'g', 6));
}

} // namespace

TEST_F(LongWorkCancel, AnOlderProjectImportCancelledHalfWayLeavesTheJobAsItWas)
{
    // The shown job: the program imported into a new job, not saved.
    Import([](const std::function<void()>& accept) { accept(); });
    ASSERT_EQ(Top()->childCount(), 1);
    const Job before = Shown();
    // The long job as an older version kept it: binary.
    const QJsonObject project = QJsonDocument::fromJson(fileBytes(projectFile)).object();
    ASSERT_FALSE(project.isEmpty());
    const QString older = folder.Write(QStringLiteral("finish-older.vesk"),
                                       QCborValue::fromJsonValue(project).toCbor());

    prompts->AnswerText(older);
    const double pressedAt = CancelHalfWay([&] { window->loadOldVersionSlot(); });
    ASSERT_GE(pressedAt, 0.5) << "the import ended before its progress was half full";
    ExpectSameJob(Shown(), before);
    EXPECT_NE(window->statusTip(), Text("LoadOldVersion", "Sucessful"));

    // Not cancelled, it reads the older project's item on top of the job.
    prompts->AnswerText(older);
    window->loadOldVersionSlot();
    EXPECT_EQ(window->statusTip(), Text("LoadOldVersion", "Sucessful"));
    ASSERT_EQ(Top()->childCount(), 1);
    EXPECT_GT(Item(0)->IsoCode.size(), 0);
    EXPECT_TRUE(window->IsJobModified());
    EXPECT_EQ(window->ProjectPath(), before.path);
}
