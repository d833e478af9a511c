/*
 * Loads a six-axis machine into the process-wide configuration and supplies a straight-line
 * trajectory, a line splitter and a message recorder for the resampling tests. A ResamplingMachine
 * fills the configuration when it is made and empties it when it goes, while its setting changes
 * go through a short-lived ParaReader straight to storage. LogTypes keeps its messages in one
 * shared record, filled by a Qt message handler that also passes them on. LogTypes objects must
 * therefore not overlap.
 */
#include "ResamplingTestSupport.h"

#include "LogCapture.h"
#include "ParaReader.h"

#include <QMutex>
#include <QSettings>

#include <algorithm>
#include <utility>

ResamplingMachine::ResamplingMachine(const QString& interpolationMs)
{
    const QString axes =
        "<numericalAxis>" +
        TestMachineXml::Axis(
            {{"name", "X"}, {"acceleration", "1000"}, {"maxVelocity", "40000"}, {"id", "1"}}) +
        TestMachineXml::Axis(
            {{"name", "Y"}, {"acceleration", "1100"}, {"maxVelocity", "40000"}, {"id", "2"}}) +
        TestMachineXml::Axis(
            {{"name", "Z"}, {"acceleration", "1200"}, {"maxVelocity", "30000"}, {"id", "3"}}) +
        TestMachineXml::Axis({{"name", "C"}, {"acceleration", "300"}, {"maxVelocity", "9000"}}) +
        TestMachineXml::Axis({{"name", "A"}, {"acceleration", "310"}, {"maxVelocity", "9000"}}) +
        TestMachineXml::Axis({{"name", "U"},
                              {"homePosition", "7"},
                              {"lower", "-100"},
                              {"upper", "200"},
                              {"acceleration", "50"},
                              {"maxVelocity", "600"},
                              {"jerk", "500"}}) +
        "</numericalAxis>";
    const QString interpolation = "<interpolationParameters><interpolationTime>" + interpolationMs +
                                  "</interpolationTime></interpolationParameters>";
    m_folder.Load(*ConfigReader::getInstance(), TestMachineXml()
                                                    .Set("numericalAxis", axes)
                                                    .Set("interpolationParameters", interpolation)
                                                    .Bytes());
}

ResamplingMachine::~ResamplingMachine()
{
    // This body runs before m_folder is destroyed, so the configuration is emptied while its
    // folder still exists.
    ConfigReader::ResetForTesting();
}

void ResamplingMachine::SetSetting(const QString& key, const QString& value)
{
    ParaReader reader;
    reader.Settings()->setValue(key, value);
    // Writes the change out now, so that settings read later through another object find it.
    reader.Settings()->sync();
}

void ResamplingMachine::RemoveSetting(const QString& key)
{
    ParaReader reader;
    reader.Settings()->remove(key);
    reader.Settings()->sync();
}

FakeTrajectory::FakeTrajectory(double duration, std::vector<double> from, std::vector<double> to)
    : m_duration(duration), m_from(std::move(from)), m_to(std::move(to))
{
}

std::vector<double> FakeTrajectory::GetPosition(double t) const
{
    std::vector<double> position(m_from.size());
    fill(t, position.data());
    return position;
}

void FakeTrajectory::GetPositionAt(double t, double* out, std::size_t& cursor) const
{
    m_asked.push_back(t);
    // The position depends on t alone; the cursor is only moved on. GetPosition leaves no trace in
    // m_asked.
    ++cursor;
    fill(t, out);
}

void FakeTrajectory::fill(double t, double* out) const
{
    // Times outside the duration give the nearer end, and a zero duration stays at the start
    // instead of dividing by zero. With duration 0.01, t = 0.004 gives s = 0.4, so 0 to 10 stands
    // at 4.
    const double s = m_duration > 0.0 ? std::clamp(t / m_duration, 0.0, 1.0) : 0.0;
    for (std::size_t k = 0; k < m_from.size(); ++k)
        out[k] = m_from[k] + (m_to[k] - m_from[k]) * s;
}

TimeOptimalSettings SettingsWithPeriod(double seconds)
{
    TimeOptimalSettings settings;
    settings.samplePeriod = seconds;
    return settings;
}

QStringList Lines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and an empty part; only that last one goes, so blank lines
    // inside the text still count.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

namespace {

struct TypeRecord
{
    QMutex mutex;
    std::vector<std::pair<QtMsgType, QString>> messages;
    QtMessageHandler previous = nullptr;
};

TypeRecord& typeRecord()
{
    // Never deleted, so a message logged during static destruction still finds the record.
    static TypeRecord* record = new TypeRecord;
    return *record;
}

void recordType(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    TypeRecord& record = typeRecord();
    {
        // The lock is released before the previous handler runs, so slow output there does not
        // hold up other threads' records.
        QMutexLocker lock(&record.mutex);
        record.messages.emplace_back(type, message);
    }
    if (record.previous)
        record.previous(type, context, message);
}

} // namespace

LogTypes::LogTypes()
{
    TypeRecord& record = typeRecord();
    QMutexLocker lock(&record.mutex);
    record.messages.clear();
    record.previous = qInstallMessageHandler(recordType);
}

LogTypes::~LogTypes()
{
    // Handlers installed after this object must be gone by now, or they would be displaced.
    qInstallMessageHandler(typeRecord().previous);
}

std::vector<QtMsgType> LogTypes::TypesOf(const QString& fragment) const
{
    TypeRecord& record = typeRecord();
    QMutexLocker lock(&record.mutex);
    std::vector<QtMsgType> types;
    // Gives one type per matching message, in logging order, so comparing with a one-element list
    // also proves it was logged once.
    for (const auto& message : record.messages)
        if (message.second.contains(fragment))
            types.push_back(message.first);
    return types;
}
