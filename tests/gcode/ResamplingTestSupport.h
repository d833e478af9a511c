#pragma once
#include "TestMachineXml.h"
#include "multiThreadedTimeOptimal.h"

#include <QString>

#include <vector>

// The five-axis test machine (chain X->Y->Z->C->A; accelerations 1000, 1100, 1200, 300, 310;
// largest speeds 40000, 40000, 30000, 9000, 9000 per minute) with a sixth axis U (id 6: home 7,
// limits -100 and 200, acceleration 50, largest speed 600 per minute, jerk 500) loaded into
// the process-wide configuration, in a program folder of its own with data.ini and the English
// texts. The configuration is emptied again when the object goes.
class ResamplingMachine
{
public:
    static constexpr const char* kChain = "X->Y->Z->C->A";
    static constexpr const char* kChainWithU = "X->Y->Z->C->A->U";

    explicit ResamplingMachine(const QString& interpolationMs = QStringLiteral("2"));
    ~ResamplingMachine();

    // Writes a key of data.ini ("Group/Key"); RemoveSetting drops it.
    void SetSetting(const QString& key, const QString& value);
    void RemoveSetting(const QString& key);

private:
    ConfigTestFolder m_folder;
};

// A trajectory of a given duration moving in a straight line from one position to another, that
// remembers every time it was sampled at (GetPositionAt, the writer's sampling).
class FakeTrajectory : public KMX::Trajectory
{
public:
    FakeTrajectory(double duration, std::vector<double> from, std::vector<double> to);

    double GetDuration() const override { return m_duration; }
    std::vector<double> GetPosition(double t) const override;
    std::size_t GetDimension() const override { return m_from.size(); }
    void GetPositionAt(double t, double* out, std::size_t& cursor) const override;

    const std::vector<double>& AskedTimes() const { return m_asked; }

private:
    void fill(double t, double* out) const;

    double m_duration;
    std::vector<double> m_from;
    std::vector<double> m_to;
    mutable std::vector<double> m_asked;
};

// Settings with the given period in seconds (algorithm 2, tolerance 0.5).
TimeOptimalSettings SettingsWithPeriod(double seconds);

// The lines of a text (the text ends in a line feed; no empty last part).
QStringList Lines(const QString& text);

// Records the type of every log message while it lives, on top of the in-memory log.
class LogTypes
{
public:
    LogTypes();
    ~LogTypes();
    // The types of messages that contain the fragment.
    std::vector<QtMsgType> TypesOf(const QString& fragment) const;
};
