/*
 * Builds what the converter tests share: the machine XML, converters on that machine, and the
 * texts their output is compared with. ConverterMachineXml merges a table of default axes with a
 * test's replacements, and LoadMachine loads the result into config, first from the constructor
 * with no replacements. MakeConverter gives that config to a converter and hooks in a resampler
 * that stores its input in runs and answers with RunText, so a test can rebuild the expected code
 * with the same function. The converters of one fixture share runs and failRun, so the run numbers
 * go on counting until a test clears runs.
 */
#include "ConverterTestSupport.h"

#include "LanguageReader.h"
#include "NumberFormat.h"
#include "TempProgramFolder.h"

#include <QFile>

namespace {

struct AxisSpec
{
    const char* name;
    const char* id;
    const char* type;
    const char* direction;
    const char* acceleration;
};

// Each acceleration is different, so limits that land in the wrong column show up when a test
// compares them.
const AxisSpec kAxes[] = {
    {"X", "1", "LINEAR", "1 0 0", "1000"},  {"Y", "2", "LINEAR", "0 1 0", "1100"},
    {"Z", "3", "LINEAR", "0 0 1", "1200"},  {"C", "4", "ROTATION", "0 0 1", "300"},
    {"A", "5", "ROTATION", "1 0 0", "310"}, {"W", "6", "LINEAR", "0 0 1", "500"},
};

QString field(const QMap<QString, QString>& fields, const QString& key, const QString& fallback)
{
    // The fallback is used only when the key is absent; an entry with an empty value still
    // replaces it.
    return fields.value(key, fallback);
}

} // namespace

QByteArray ConverterMachineXml(const QMap<QString, QString>& fields)
{
    QString axes = QStringLiteral("<numericalAxis>");
    for (const AxisSpec& spec : kAxes) {
        const QString name = QString::fromLatin1(spec.name);
        const auto value = [&](const char* key, const QString& fallback) {
            return field(fields, name + '/' + QLatin1String(key), fallback);
        };
        // Fields given as plain literals ignore the map: an entry for "X/upper" changes nothing
        // and raises no error.
        axes += TestMachineXml::Axis({
            {"name", name},
            {"nickName", value("nickName", name)},
            {"homePosition", "0"},
            {"maxVelocity", value("maxVelocity", "20000")},
            {"lower", value("lower", name == "W" ? "-50" : "-1000")},
            {"upper", "1000"},
            {"jerk", "10000"},
            {"acceleration", value("acceleration", spec.acceleration)},
            {"color", "0.5 0.5 0.5"},
            {"initialization", value("initialization", "0 0 0")},
            {"direction", value("direction", spec.direction)},
            {"type", value("type", spec.type)},
            {"modelPath", "m/" + name + ".stl"},
            {"id", value("id", spec.id)},
        });
    }
    axes += QStringLiteral("</numericalAxis>");
    const QString spindle =
        QStringLiteral("<spindle><spindle><name>T1</name><initialization>%1</initialization>"
                       "<startString>M3 S#</startString><reverseString>true</reverseString>"
                       "<stopString>M5</stopString><checkString></checkString>"
                       "<toolChangeString>M6 T#</toolChangeString><range>24</range>"
                       "<coaxial></coaxial><parent>X->Y->Z->C->A</parent><color>1 0 0</color>"
                       "<direction>0 0 -1</direction></spindle></spindle>")
            .arg(field(fields, "T1/initialization", "0 0 0 0"));
    const QString interpolation =
        QStringLiteral("<interpolationParameters><interpolationTime>%1</interpolationTime>"
                       "<minAcceleration>100</minAcceleration><rapidThreshold>%2</rapidThreshold>"
                       "<decelerationAngle>10</decelerationAngle>"
                       "<angleThreshold>85</angleThreshold><angleMaxFeedrate>1200"
                       "</angleMaxFeedrate><deltaG0>100</deltaG0><deltaG1>50</deltaG1>"
                       "<interpolationSmooth>0</interpolationSmooth></interpolationParameters>")
            .arg(field(fields, "interpolationTime", "2"), field(fields, "rapidThreshold", "7000"));
    return TestMachineXml()
        .Set("numericalAxis", axes)
        .Set("spindle", spindle)
        .Set("interpolationParameters", interpolation)
        .Bytes();
}

ConverterFixture::ConverterFixture()
{
    LoadMachine({});
}

ConverterFixture::~ConverterFixture() = default;

void ConverterFixture::LoadMachine(const QMap<QString, QString>& fields)
{
    // The XML is built from the defaults each time, so a second load drops the replacements of the
    // first.
    folder.Load(config, ConverterMachineXml(fields));
    EXPECT_TRUE(config.IsValid());
}

QString ConverterRows::row5(double x, double y, double z, double c, double a, int feed)
{
    // Each arg fills the lowest marker left, so the calls must keep the order of the letters.
    return QStringLiteral("G1 X%1 Y%2 Z%3 C%4 A%5 F%6")
        .arg(x, 0, 'f', 3)
        .arg(y, 0, 'f', 3)
        .arg(z, 0, 'f', 3)
        .arg(c, 0, 'f', 3)
        .arg(a, 0, 'f', 3)
        .arg(feed);
}

QString RunText(const WaypointList& rows, double speed, const QVector<QChar>& letters, int number)
{
    // Speed is per second and the F word per minute: 500.0 / 60 is written as F500.
    QString text = QStringLiteral("S%1 F%2\n").arg(number).arg(NumberFormat::Fixed(speed * 60, 0));
    for (const WaypointRow& row : rows) {
        text += QStringLiteral("G1");
        // Letters and columns pair up by index, so each row needs at least as many columns as
        // there are letters.
        for (int i = 0; i < letters.size(); ++i)
            text += ' ' + QString(letters[i]) + NumberFormat::Fixed(row[size_t(i)], 3);
        text += '\n';
    }
    return text;
}

std::unique_ptr<HandleIsoCode::GCodeConverter> ConverterFixture::MakeConverter(const QString& chain)
{
    auto converter = std::make_unique<HandleIsoCode::GCodeConverter>(config, chain);
    // The lambda holds a pointer to the fixture and changes it without a lock, so the converter
    // must not outlive the fixture and its runs must come one at a time.
    converter->SetSegmentResampler([this](const WaypointList& rows,
                                          const HandleIsoCode::AxisLimits& limits, double speed,
                                          const QVector<QChar>& letters) {
        // Recorded before the failure check, so a run made to fail is still in runs and still
        // takes a number.
        runs.push_back({rows, limits.accelerations, limits.maxVelocities, speed, letters});
        if (failRun) {
            // Cleared on use, so one run fails and the next succeeds; the empty text is how a
            // resampler reports failure.
            failRun = false;
            return QString();
        }
        return RunText(rows, speed, letters, int(runs.size()));
    });
    return converter;
}

QStringList ConverterFixture::Shown()
{
    QStringList shown;
    for (const RecordingPrompts::Asked& asked : prompts->Requests())
        shown << asked.title + ": " + asked.text;
    return shown;
}

QString CamProgram(const QString& name)
{
    QFile file(TempProgramFolder::RepoRoot() + "/tests/data/camprograms/" + name);
    // A file that cannot be opened fails the test but does not end it: readAll then gives no bytes
    // and the program is empty. Without the Text flag, CR LF pairs reach the caller unchanged.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
    const QByteArray bytes = file.readAll();
    return QString::fromUtf8(bytes.constData(), bytes.size());
}
