#include "JobPostProcessor.h"

#include "BoundedImage.h"
#include "ItemSceneLinks.h"
#include "LanguageReader.h"
#include "PostProcessorConfigulation.h"
#include "Prompts.h"
#include "UserPostProcessor.h"
#include "UserTopItem.h"

#include <QAction>
#include <QActionGroup>
#include <QDebug>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QToolBar>

namespace {

QString postProcessorText(const char* key, const char* english)
{
    const QString text = VESK::Tr(QStringLiteral("UserPostProcessor"), QLatin1String(key));
    return text.isEmpty() ? QLatin1String(english) : text;
}

// The tool bar's icons: what a tool bar shows, twice over for a screen of twice the density.
constexpr int kTemplateIconSide = 64;

// The tool bar lives as long as the process: the main window adopts it while it is shown and
// hands it back before it goes.
QPointer<QToolBar>& templateToolBar()
{
    static QPointer<QToolBar> toolBar;
    return toolBar;
}

QToolBar* buildTemplateToolBar()
{
    auto* toolBar = new QToolBar;
    toolBar->setObjectName(postProcessorText("Title", "Post-processor"));
    toolBar->setWindowTitle(toolBar->objectName());
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    VESK::UserPostProcessor* postProcessor = VESK::UserPostProcessor::getInstance();
    auto* group = new QActionGroup(toolBar);
    group->setExclusive(true);
    qInfo() << "User post processor dir:" << VESK::PostProcessorConfigulation::ImagePath(QString());
    const QVector<QStringList> templates = postProcessor->GetTemplates();
    if (templates.size() > JobPostProcessor::kMostTemplates) {
        // A button for each of a hundred thousand templates took the tool bar minutes to build,
        // and no screen shows them.
        qWarning() << "The post-processor file holds" << templates.size()
                   << "templates; the tool bar shows the first" << JobPostProcessor::kMostTemplates;
        Prompts::Warning(nullptr, postProcessorText("ErrorTitle", "Error"),
                         postProcessorText("TooManyTemplatesErrorMsg",
                                           "The post-processor file holds %1 templates; the tool "
                                           "bar shows the first %2.")
                             .arg(templates.size())
                             .arg(JobPostProcessor::kMostTemplates));
    }
    // Pictures are decoded within the bounds of outside pictures, icon-sized, once each.
    QHash<QString, QIcon> icons;
    const auto icon = [&icons](const QString& image) {
        auto found = icons.find(image);
        if (found == icons.end()) {
            const QImage picture = BoundedImage::IconFromFile(
                VESK::PostProcessorConfigulation::ImagePath(image), kTemplateIconSide);
            found = icons.insert(image,
                                 picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
        }
        return *found;
    };
    for (const QStringList& pattern : templates.mid(0, JobPostProcessor::kMostTemplates)) {
        auto* action = new QAction(icon(pattern.at(2)), pattern.at(1), group);
        action->setProperty("name", pattern.at(0));
        action->setCheckable(true);
        QObject::connect(action, &QAction::toggled, action, [action](bool checked) {
            if (checked)
                VESK::UserPostProcessor::getInstance()->SetCurrentTemplate(
                    action->property("name").toString());
        });
        toolBar->addAction(action);
    }
    if (group->actions().isEmpty())
        JobPostProcessor::WarnNoTemplate(nullptr);
    else
        group->actions().first()->setChecked(true);
    return toolBar;
}

// The process-wide user post-processor with the template that the tool bar shows as chosen (a
// post-processor made anew after the tool bar takes its choice from it).
VESK::UserPostProcessor* userPostProcessor()
{
    VESK::UserPostProcessor* postProcessor = VESK::UserPostProcessor::getInstance();
    if (postProcessor->CurrentTemplate().isNull() && templateToolBar()) {
        for (const QAction* action : templateToolBar()->actions()) {
            if (action->isChecked()) {
                postProcessor->SetCurrentTemplate(action->property("name").toString());
                break;
            }
        }
    }
    return postProcessor;
}

// The job tree's way to the user post-processor of the G-code conversion: the top items are read
// through their post-processor interface.
class UserPostProcessorLink : public JobPostProcessor
{
public:
    QStringList GetCoordinateNames() override { return userPostProcessor()->GetCoordinateNames(); }

    QString GenerateIsoCode(const QVector<UserTopItem*>& topItems, bool playMode) override
    {
        QVector<VESK::PostProcessorTopItem*> tops;
        for (UserTopItem* top : topItems)
            tops.append(top);
        return userPostProcessor()->GenerateIsoCode(tops, playMode);
    }

    QDomElement GetCurrentConfigulation() override
    {
        return userPostProcessor()->GetCurrentConfigulation();
    }

    const VESK::PostProcessorConfigulation& Configulation() override
    {
        return userPostProcessor()->Configulation();
    }

    bool CanWriteOutput() override { return true; }

    QString Refusal() override { return userPostProcessor()->Refusal(); }

    QToolBar* GetToolBar() override
    {
        QPointer<QToolBar>& toolBar = templateToolBar();
        if (!toolBar)
            toolBar = buildTemplateToolBar();
        return toolBar;
    }
};

std::unique_ptr<JobPostProcessor>& installed()
{
    static std::unique_ptr<JobPostProcessor> postProcessor;
    return postProcessor;
}

} // namespace

JobPostProcessor& JobPostProcessor::Instance()
{
    std::unique_ptr<JobPostProcessor>& postProcessor = installed();
    if (!postProcessor)
        postProcessor = std::make_unique<UserPostProcessorLink>();
    return *postProcessor;
}

void JobPostProcessor::Install(std::unique_ptr<JobPostProcessor> postProcessor)
{
    if (!postProcessor)
        VESK::UserPostProcessor::SetInstance(nullptr);
    installed() = std::move(postProcessor);
}

void JobPostProcessor::Play(const QVector<UserTopItem*>& topItems)
{
    JobPostProcessor& postProcessor = Instance();
    const QString program = postProcessor.GenerateIsoCode(topItems, true);
    const QString refusal = postProcessor.Refusal();
    if (!refusal.isEmpty()) {
        Prompts::Warning(nullptr, postProcessorText("ErrorTitle", "Error"), refusal);
        return;
    }
    ItemSceneLinks::LoadIntoPlayer(program);
}

void JobPostProcessor::WarnNoTemplate(QWidget* parent)
{
    QString text =
        postProcessorText("NotDefinedErrorMsg", "Not defined user post processor.\ncheck:data.ini->"
                                                "StatusPreProcessing->PostProcessor existed?");
    // A file that gives no template is named with the reason, so that it can be found and mended.
    const VESK::PostProcessorConfigulation& configulation = Instance().Configulation();
    if (!configulation.Problem().isEmpty())
        text = VESK::WithFileAndReason(text, configulation.FilePath(), configulation.Problem());
    Prompts::Warning(parent, postProcessorText("ErrorTitle", "Error"), text);
}
