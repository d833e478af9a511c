#pragma once
// Shared pieces of the converter and transformation tests: a machine with every kind of chain
// the converter must handle, loaded into a reader of the test's own, a program folder with the
// interface texts, the prompt double and the log.
#include "GCodeConversionStrategy.h"
#include "LogCapture.h"
#include "RecordingPrompts.h"
#include "TestMachineXml.h"
#include "readConfig.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

// The test machine: X Y Z (ids 1-3, linear), C (id 4, about 0 0 1) and A (id 5, about 1 0 0)
// rotary, W (id 6, linear, lower limit -50). Rapid feed 7000, period 2 ms, G54 at 10 20 30,
// spindle T1 without offsets. Entries of `fields` replace single axis fields ("C/direction" ->
// "0 1 0") or spindle and interpolation fields ("T1/initialization", "rapidThreshold").
QByteArray ConverterMachineXml(const QMap<QString, QString>& fields = {});

// Chains of the test machine.
namespace Chains {
inline const QString Five = QStringLiteral("X->Y->Z->C->A");
inline const QString FiveWithW = QStringLiteral("X->Y->Z->C->A->W");
inline const QString Three = QStringLiteral("X->Y->Z");
inline const QString FifthOnly = QStringLiteral("X->Y->Z->A"); // a gap: no fourth axis
inline const QString Drill = QStringLiteral("X->Y->W");        // no Z, an id-6 axis
} // namespace Chains

class ConverterFixture : public ::testing::Test
{
protected:
    ConverterFixture();
    ~ConverterFixture() override;

    // Reloads the machine with some fields replaced.
    void LoadMachine(const QMap<QString, QString>& fields);

    // A converter for chain on the fixture's machine that writes each run of constant feed as
    // "S<n> F<feed>" followed by its rows (as "G1" lines) instead of resampling it, and records
    // the runs.
    std::unique_ptr<HandleIsoCode::GCodeConverter> MakeConverter(const QString& chain);

    // Lines of a text.
    static QStringList Lines(const QString& text) { return text.split('\n', Qt::SkipEmptyParts); }

    // Messages shown through the prompt double.
    QStringList Shown();

    ConfigTestFolder folder;
    ConfigReader config;
    ScopedPrompts prompts;
    LogCapture log;
    struct Run
    {
        WaypointList rows;
        std::vector<double> accelerations;
        std::vector<double> maxVelocities; // units per second
        double speed;
        QVector<QChar> letters;
    };
    std::vector<Run> runs;
    bool failRun = false; // the recording resampler returns nothing for the next run
};

// A program of tests/data/camprograms (CAM-style programs that show the converter's mends), with
// its line ends as a file import leaves them.
QString CamProgram(const QString& name);

namespace ConverterRows {
// The "G1" line the converter writes for a row of the five-axis chain.
QString row5(double x, double y, double z, double c, double a, int feed);
} // namespace ConverterRows

// The recording resampler's text for one run.
QString RunText(const WaypointList& rows, double speed, const QVector<QChar>& letters, int number);
