// Arbitrary bytes as data.ini. Qt's settings reader is not instrumented, so the coverage that
// guides this target is our own guard in front of it: the search for values Qt would take as
// serialized objects, and the removal of the lines that hold them. What the guard lets through
// must hold no such value; then the settings are read through the settings reader the way the
// program reads them: every typed reader and every key the program uses. Nothing may crash or
// hang.
#include "FileFuzzSupport.h"
#include "IniInput.h"
#include "LanguageReader.h"
#include "ParaReader.h"

#include <QGuiApplication>
#include <QSettings>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
    const QByteArray bytes = FileFuzz::Bytes(data, size);
    const QByteArray cleaned = IniInput::WithoutSerializedValues(bytes);
    if (IniInput::FindSerializedValue(cleaned) || cleaned.size() > bytes.size())
        std::abort();
    if (!IniInput::FindSerializedValue(bytes) && cleaned != bytes)
        std::abort();
    FileFuzz::Fresh({{QStringLiteral("data.ini"), bytes}});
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
