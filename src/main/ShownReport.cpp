#include "ShownReport.h"

#include "Corvanta.h"
#include "MotionNodeManager.h"
#include "Prompts.h"
#include "SceneViewer.h"

#include <QCoreApplication>
#include <QTimer>

#include <functional>

#include <iostream>

namespace ShownReport {

namespace {

void report(const Corvanta& window, const QString& movedLine)
{
    std::cout << "corvanta-shown title=" << window.windowTitle().toStdString();
    if (!movedLine.isEmpty())
        std::cout << " moved=" << movedLine.toStdString();
    std::cout << std::endl;
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

void saveFrame(SceneViewer* viewer, const char* variable)
{
    const QString path = qEnvironmentVariable(variable);
    if (!path.isEmpty() && !viewer->GrabFrame().save(path))
        std::cerr << "could not write the screenshot " << path.toStdString() << std::endl;
}

// Runs then once the viewer has drawn a full frame while the window is shown.
void onSettledFrame(Corvanta& window, std::function<void()> then)
{
    SceneViewer* viewer = window.Viewer();
    viewer->SetFrameCallback([&window, viewer, then](bool settled) {
        if (!settled || !window.isVisible())
            return;
        viewer->SetFrameCallback(nullptr);
        then();
    });
    viewer->scheduleRedraw();
}

// Answers every request as a cancelled dialog.
class UnattendedPrompts : public Prompts::PromptHandler
{
public:
    QMessageBox::StandardButton Message(const Prompts::MessageRequest& request) override
    {
        tell(request.title, request.text);
        return Prompts::FallbackAnswer(request);
    }
    std::optional<QString> GetItem(const Prompts::ItemRequest& request) override
    {
        tell(request.title, request.label);
        return std::nullopt;
    }
    std::optional<QString> GetText(const Prompts::TextRequest& request) override
    {
        tell(request.title, request.label);
        return std::nullopt;
    }
    std::optional<double> GetDouble(const Prompts::NumberRequest& request) override
    {
        tell(request.title, request.label);
        return std::nullopt;
    }
    std::optional<int> GetInt(const Prompts::NumberRequest& request) override
    {
        tell(request.title, request.label);
        return std::nullopt;
    }
    QString GetOpenFileName(const Prompts::FileRequest& request) override
    {
        tell(request.caption, request.directory);
        return QString();
    }
    QStringList GetOpenFileNames(const Prompts::FileRequest& request) override
    {
        tell(request.caption, request.directory);
        return QStringList();
    }
    QString GetSaveFileName(const Prompts::FileRequest& request) override
    {
        tell(request.caption, request.directory);
        return QString();
    }
    QString GetExistingDirectory(const Prompts::FileRequest& request) override
    {
        tell(request.caption, request.directory);
        return QString();
    }
    QColor GetColor(const Prompts::ColorRequest& request) override
    {
        tell(request.title, QString());
        return QColor();
    }

private:
    static void tell(const QString& title, const QString& text)
    {
        qInfo() << "Report run, no user to ask; answered as cancelled:" << title << text;
    }
};

} // namespace

void AnswerPromptsUnattended()
{
    Prompts::Install(std::make_unique<UnattendedPrompts>());
}

bool Requested()
{
    return qEnvironmentVariable("CORVANTA_REPORT_SHOWN") == QLatin1String("1");
}

void Arm(Corvanta& window)
{
    SceneViewer* viewer = window.Viewer();
    const QString moveLine = qEnvironmentVariable("CORVANTA_MOVE_LINE");
    if (!viewer) {
        QTimer::singleShot(0, &window, [&window] { report(window, QString()); });
        return;
    }
    onSettledFrame(window, [&window, viewer, moveLine] {
        saveFrame(viewer, "CORVANTA_SHOWN_SCREENSHOT");
        if (moveLine.isEmpty() || !window.Hub()) {
            report(window, QString());
            return;
        }
        // The hub's move changes the scene, which asks the viewer for the next frame.
        onSettledFrame(window, [&window, viewer, moveLine] {
            saveFrame(viewer, "CORVANTA_MOVED_SCREENSHOT");
            report(window, moveLine);
        });
        window.Hub()->reciveAdjustmentString(moveLine);
    });
}

} // namespace ShownReport
