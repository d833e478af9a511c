// Feeds arbitrary bytes to the machine description reader and asks every lookup of what it
// read: nothing may crash, hang or read out of bounds.
#include "readConfig.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

// Feeds the names the reader returned back into its lookups. The texts that come back are gathered
// for one last lookup at the end.
void askEverything(const ConfigReader& reader)
{
    QString text;
    if (const machineParametersStruct* parameters = reader.GetMachineParameters()) {
        for (const QString& chain : parameters->kinematicChain) {
            reader.GetAxisMap(chain, true);
            reader.GetAccelerations(chain);
            reader.GetJerks(chain);
            text += reader.GetHomePositionCode(chain);
            text += reader.GetChainRoot(chain);
            reader.GetAxisLetters(chain);
        }
    }
    for (const spindleStruct* spindle : reader.GetSpindles()) {
        // The number is derived from the spindle's own name, so unusual names reach the number
        // lookups too.
        const int number = SpindleNumber(spindle->name);
        reader.GetSpindle(number);
        reader.GetSpindleInitialization(number);
        text += reader.GetChainRoot(spindle->parent);
    }
    for (const workCoordinateSystemStruct* system : reader.GetUserCoordinateSystems())
        system->GetInitialization();
    for (const numericalAxisStruct* axis : reader.GetNumericalAxes()) {
        // Taking the first letter needs a non-empty name.
        if (!axis->name.isEmpty())
            reader.GetNumericalAxis(axis->name.at(0));
    }
    // The joined texts serve as one more chain name, possibly empty.
    reader.GetAxisMap(text, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // QCoreApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "fuzz_machinexml";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = [] {
        qInstallMessageHandler(silent);
        return new QCoreApplication(argc, argv);
    }();
    (void)application;
    // One reader serves all inputs, so SetConfigContent also runs on a reader that still holds the
    // previous description.
    static ConfigReader reader;
    reader.SetConfigContent(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size)),
        QStringLiteral("fuzz.xml"));
    askEverything(reader);
    return 0;
}
