/*
 * Holds the one post-processor that the job tree talks to, and supplies a built-in one when none
 * is installed. Instance fills the empty slot on demand, and Install replaces what the slot owns.
 */
#include "JobPostProcessor.h"

#include "PlayProgram.h"
#include "PostProcessorConfigulation.h"

#include <QDebug>

namespace {

// The post-processor the job tree uses until the real one installs itself.
class BuiltInPostProcessor : public JobPostProcessor
{
public:
    QStringList GetCoordinateNames() override { return {}; }

    QString GenerateIsoCode(const QVector<UserTopItem*>& topItems, bool playMode) override
    {
        if (playMode)
            return PlayProgram::Build(topItems, Configulation());
        qWarning() << "No output template to write NC output with.";
        return QString();
    }

    QDomElement GetCurrentConfigulation() override { return QDomElement(); }

    const VESK::PostProcessorConfigulation& Configulation() override
    {
        // Made at the first request and then kept, so the returned reference holds as long as this
        // post-processor does.
        if (!m_configulation)
            m_configulation = std::make_unique<VESK::PostProcessorConfigulation>();
        return *m_configulation;
    }

    bool CanWriteOutput() override { return false; }

private:
    std::unique_ptr<VESK::PostProcessorConfigulation> m_configulation;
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
        postProcessor = std::make_unique<BuiltInPostProcessor>();
    return *postProcessor;
}

void JobPostProcessor::Install(std::unique_ptr<JobPostProcessor> postProcessor)
{
    // The previous post-processor is destroyed here, so references obtained from Instance before
    // this call must not be used afterwards. With null the slot stays empty until the next
    // Instance call.
    installed() = std::move(postProcessor);
}
