// Arbitrary bytes as data.ini, read through the settings reader the way the program reads it:
// every typed reader and every key the program uses. Nothing may crash or hang.
#include "FileFuzzSupport.h"
#include "LanguageReader.h"
#include "ParaReader.h"

#include <QGuiApplication>
#include <QSettings>

#include <cstddef>
#include <cstdint>

namespace {

const char* const kKeys[] = {
    "MainInterface/Language",
    "MainInterface/DefaultPath",
    "MainInterface/DockWidgetArea",
    "Config/UsedConfig",
    "UserData/TemplatePath",
    "DebugFunction/IsAllowReadIsoCode",
    "StatusPreProcessing/PostProcessor",
    "MotionNode/StopWhenTheSpindleStatusChanges",
    "MotionNode/IsRepeatNodesEnable",
    "MotionNode/AxisNodeRepeatTransformations",
    "MotionNode/AxisNodeRepeatCount",
    "MotionNode/AxisNodeRepeatNames",
    "Dremholt/FormatCooridnate",
    "MainInterface/IsShow3DViewerDecoration",
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The program reads its settings with its application object built, which a value stored
    // as a picture needs.
    FileFuzz::StartApplication<QGuiApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileFuzz::Fresh({{QStringLiteral("data.ini"), FileFuzz::Bytes(data, size)}});
    VESK::LanguageReader::ResetForTesting(); // reads the language named by this file
    VESK::LanguageReader::getInstance();
    const ParaReader reader;
    reader.IsNewToolDialog();
    reader.IsShowAxisInfo();
    Settings::TrajAlgorithem(reader);
    Settings::ToleranceBlend(reader);
    Settings::CurveSampleCount(reader);
    Settings::PreLaunchTime(reader);
    Settings::IsPreLaunch(reader);
    double rgb[3];
    Settings::BackGroundColor(reader, rgb);
    Settings::TabPosition(reader);
    for (const char* key : kKeys)
        Settings::SplitBlanks(reader.Text(QString::fromLatin1(key)));
    // Whatever else the file holds is read too, as QSettings hands it to a caller.
    for (const QString& key : reader.Settings()->allKeys())
        reader.Settings()->value(key);
    return 0;
}
