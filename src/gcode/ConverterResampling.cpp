#include "GCodeConversionStrategy.h"

#include "multiThreadedTimeOptimal.h"
#include "readConfig.h"

namespace HandleIsoCode {

SegmentResampler DefaultSegmentResampler(const ConfigReader& config)
{
    // The settings are read once per conversion, not once per run of feed; the period is the
    // converter's machine's.
    TimeOptimalSettings settings = TimeOptimalSettings::Read();
    const interpolationParametersStruct* parameters = config.GetInterpolationParameters();
    settings.samplePeriod = parameters ? parameters->interpolationTime / 1000.0 : 0.0;
    return [settings](const WaypointList& rows, const AxisLimits& limits, double speed,
                      const QVector<QChar>& letters) {
        QStringList names;
        for (const QChar letter : letters)
            names << QString(letter);
        multiThreadedTimeOptimal resampler(rows, limits.accelerations, speed, settings);
        resampler.SetMaxVelocities(limits.maxVelocities);
        return resampler.FormatIso(names);
    };
}

} // namespace HandleIsoCode
