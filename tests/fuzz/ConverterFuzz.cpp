// Feeds arbitrary text as an ISO program to the G-code converter (through the trajectory
// library) and to the transformation operator in both directions, on a five-axis machine with an
// auxiliary axis. Byte 0 chooses the chain and the converter's inputs; the rest is the program.
// Nothing may crash, hang or read out of bounds; the limits keep every input small in time and
// memory.
#include "AuxiliaryAxis.h"
#include "GCodeConversionStrategy.h"
#include "ToolData.h"
#include "Transform.h"
#include "readConfig.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// Fills one axis element by placeholder number, not by position in the text: the first arg call
// replaces both %1, the second %2, and the last one sets %3, %4 and %5 together. So
// initialization, passed last, still lands before direction and type.
QString axis(const char* name, int id, const char* type, const char* direction,
             const char* initialization)
{
    return QStringLiteral("<axis><name>%1</name><nickName>%1</nickName><homePosition>0"
                          "</homePosition><maxVelocity>20000</maxVelocity><lower>-50</lower>"
                          "<upper>1000</upper><jerk>10000</jerk><acceleration>800</acceleration>"
                          "<color>1 1 1</color><initialization>%5</initialization>"
                          "<direction>%4</direction><type>%3</type><modelPath>m.stl</modelPath>"
                          "<id>%2</id></axis>")
        .arg(QLatin1String(name))
        .arg(id)
        .arg(QLatin1String(type), QLatin1String(direction), QLatin1String(initialization));
}

// The machine description as bytes, held in memory so that no file is needed. Axis W is listed as
// an axis but left out of the kinematic chain, so it is there to serve as the auxiliary one. Each
// axis, tool or coordinate system that the target names must be defined here.
QByteArray machine()
{
    return (QStringLiteral("<?xml version=\"1.0\"?><root><version>3.3.0.1</version>"
                           "<machineParameters><kinematicChain><kinematic>X->Y->Z->C->A"
                           "</kinematic></kinematicChain><type>Fuzz</type></machineParameters>"
                           "<numericalAxis>") +
            axis("X", 1, "LINEAR", "1 0 0", "0 0 0") + axis("Y", 2, "LINEAR", "0 1 0", "0 0 0") +
            axis("Z", 3, "LINEAR", "0 0 1", "0 0 -100") +
            axis("C", 4, "ROTATION", "0 0 1", "0 0 0") +
            axis("A", 5, "ROTATION", "1 0 0", "0 0 -80") +
            axis("W", 6, "LINEAR", "0 0 1", "0 0 0") +
            QStringLiteral(
                "</numericalAxis><nonNumericalAxis/><spindle><spindle><name>T1</name>"
                "<initialization>0 0 150 7.5</initialization><parent>X</parent></spindle>"
                "</spindle><interpolationParameters><interpolationTime>2</interpolationTime>"
                "<rapidThreshold>7000</rapidThreshold></interpolationParameters>"
                "<userCoordinateSystem><userCoordinateSystem><name>G54</name>"
                "<initialization>10 20 30</initialization></userCoordinateSystem>"
                "</userCoordinateSystem><userCommand/></root>"))
        .toUtf8();
}

// Chains an input can choose, made only of axes that machine() defines: with and without rotary
// axes, with W at the end, and an empty one. Changing their number means changing the modulus
// where the chain is picked.
const QString kChains[] = {QStringLiteral("X->Y->Z->C->A"), QStringLiteral("X->Y->Z->C->A->W"),
                           QStringLiteral("X->Y->Z"),       QStringLiteral("X->Y->Z->A"),
                           QStringLiteral("X->Y->W"),       QStringLiteral("")};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Tool records hold a picture, which needs a GUI application; no screen is used and every
    // message box is answered without showing.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropMessage);
    // Static, so that it outlives this function and is there for every input.
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Parsed once, at the first input, and then shared by all later ones; parsing the same
    // description each time would only slow the run.
    static ConfigReader* config = [] {
        auto* reader = new ConfigReader;
        reader->SetConfigContent(machine(), QStringLiteral("fuzz.xml"));
        if (!reader->IsValid())
            std::abort(); // the target would fuzz nothing
        return reader;
    }();
    // Byte 0 must exist before it is read below. The upper limit counts it too, so a program has
    // at most 16383 bytes.
    if (size < 1 || size > 16384)
        return 0;
    const uint8_t flags = data[0];
    // Invalid UTF-8 becomes replacement characters, and an input of one byte gives an empty
    // program.
    const QString program =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));
    // The low three bits give 0 to 7 for six chains, so 6 and 7 wrap to the first two. For
    // example, flags 0xB0 picks chain 0, the shifted and mirrored placement, the tool and the
    // reference angle -170, without an auxiliary axis.
    const QString& chain = kChains[(flags & 7) % 6];

    // Declared before the converter, which is given its address, so it is destroyed after it.
    ToolData tool;
    tool.Length = 120;
    tool.Ax4Compensation = 0.5f;
    // This bit matters even when the converter gets no tool, because the transformation below
    // always receives this one.
    tool.Type = (flags & 0x40) ? int(ToolType::ChainSaw) : int(ToolType::EndMillingSawBlades);
    tool.ToolTip = SbVec3f(3, -4, 60);

    HandleIsoCode::GCodeConverter converter(*config, chain);
    HandleIsoCode::ConversionLimits limits;
    // Set before the conversion starts, since a short program can ask for very long moves: the
    // input's size alone does not bound the work.
    limits.pointsPerMove = 5000;
    limits.waypoints = 20000;
    limits.optimizedLines = 20000;
    converter.SetLimits(limits);
    if (flags & 0x08) {
        auto auxiliary = std::make_shared<AuxiliaryAxis>();
        auxiliary->SetupFromChain(*config, chain);
        converter.SetAuxiliaryAxis(auxiliary);
    }
    if (flags & 0x10) {
        converter.SetMirrorAngle(180);
        converter.SetTranslation(SbVec3f(1, 2, 3));
        converter.SetOffset(SbVec3f(5, 0, 0));
    }
    if (flags & 0x20)
        converter.SetTool(&tool);
    converter.SetReferenceAngle((flags & 0x80) ? -170 : 0);
    // The name of the coordinate system that machine() defines, at 10 20 30.
    converter.SetWorkCoordinateSystemName(QStringLiteral("G54"));
    converter.doIt(program);

    // Both modes run for every input, each on a new operator and on the original program, not on
    // the converter's result.
    for (const int mode : {0, 1}) {
        const auto transform = TransformationOperator::Create(*config, &tool, 2.5, SbVec3f(1, 1, 1),
                                                              chain, QStringLiteral("G54"), mode);
        transform->TransformIsoCode(program);
    }
    return 0;
}
