// Arbitrary bytes as a post-processor file and as generated code: the file must read without a
// crash, and every code rule must agree with the plain reference implementation.
#include "PostProcessorCodeRules.h"
#include "PostProcessorConfigulation.h"

#include "../gcode/ReferenceCodeRules.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace VESK;
namespace Rules = VESK::PostProcessorCodeRules;

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// Two texts that must be equal; when they are not, both are printed (for the one who reads the
// failing input's report) before the run stops.
void require(const QString& fast, const QString& reference, const char* what)
{
    if (fast == reference)
        return;
    std::fprintf(stderr, "%s differs from the reference rules\n--- ours:\n%s\n--- reference:\n%s\n",
                 what, qUtf8Printable(fast.left(4000)), qUtf8Printable(reference.left(4000)));
    std::abort();
}

constexpr int kMaxCode = 8192;

// Byte 0 chooses the machine; the file runs up to the first 0xFF byte, the code follows it (its
// first kMaxCode bytes).
struct Input
{
    QByteArray xml;
    QString code;
    QStringList letters;
    double threshold;
    unsigned period;
};

Input split(const uint8_t* data, size_t size)
{
    static const char* const letterChoices[] = {"XYZCA", "XYW", "", "FXG", "AZ", "XY"};
    Input input;
    const uint8_t flags = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), int(size - 1));
    const int cut = rest.indexOf('\xff');
    input.xml = cut < 0 ? rest : rest.left(cut);
    input.code = cut < 0 ? QString() : QString::fromUtf8(rest.mid(cut + 1, kMaxCode));
    for (int chain = 0; chain < (flags & 3); ++chain)
        input.letters.append(letterChoices[(flags >> (2 + chain)) % 6]);
    input.threshold = (flags & 0x40) ? 7000.0 : 500.0;
    input.period = (flags & 0x80) ? 4 : 2;
    return input;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    // Files large enough to nest elements some 40000 levels deep (the depth that overflowed the
    // parser's stack); the code part stays short, since the reference rules are slow.
    if (size < 1 || size > (1 << 18))
        return 0;
    const Input input = split(data, size);

    const auto configulation = PostProcessorConfigulation::FromXml(input.xml);
    const QDomElement first = configulation->FindConfigulation(QString());
    configulation->OutputFilePath(first, QStringLiteral("job.vesk"));
    PostProcessorConfigulation::ParseStages(QString::fromUtf8(input.xml));

    QString fast = input.code, slow = input.code;
    Rules::InsertRapidLinearLines(fast, configulation->rapid, configulation->linear,
                                  input.threshold, input.letters);
    ReferenceCodeRules::InsertRapidLinearLines(slow, configulation->rapid, configulation->linear,
                                               input.threshold, input.letters);
    require(fast, slow, "mode lines");

    Rules::PrependLinearMoves(fast, configulation->prepend);
    ReferenceCodeRules::PrependLinearMoves(slow, configulation->prepend);
    require(fast, slow, "prepended words");

    Rules::ApplyRapidMovement(fast, configulation->rapidMovement, input.threshold);
    ReferenceCodeRules::ApplyRapidMovement(slow, configulation->rapidMovement, input.threshold);
    require(fast, slow, "rapid movement");

    // Rules 4 and 5 on the result of the first three and straight on the raw code.
    for (const QString& code : {fast, input.code}) {
        QString a = code, b = code;
        Rules::SuppressModalWords(a, input.letters);
        ReferenceCodeRules::SuppressModalWords(b, input.letters);
        require(a, b, "modal words");
        Rules::ApplyAccelerationScheme(a, input.letters, input.period);
        ReferenceCodeRules::ApplyAccelerationScheme(b, input.letters, input.period);
        require(a, b, "time words");
    }

    CodeRuleMachine machine;
    machine.rapidThreshold = input.threshold;
    machine.interpolationTime = input.period;
    machine.axisLetters = [&](const QString& chain) { return input.letters.value(chain.toInt()); };
    const QStringList chains{"0", "1"};
    QString chained = input.code;
    Rules::ApplyCodeRules(chained, *configulation, chains, machine);
    const QStringList letters = Rules::ChainAxisLetters(chains, machine);
    QString reference = input.code;
    ReferenceCodeRules::InsertRapidLinearLines(reference, configulation->rapid,
                                               configulation->linear, input.threshold, letters);
    ReferenceCodeRules::PrependLinearMoves(reference, configulation->prepend);
    ReferenceCodeRules::ApplyRapidMovement(reference, configulation->rapidMovement,
                                           input.threshold);
    ReferenceCodeRules::SuppressModalWords(reference, letters);
    if (configulation->accelerationScheme == 0)
        ReferenceCodeRules::ApplyAccelerationScheme(reference, letters, input.period);
    require(chained, reference, "the rules in one pass");
    return 0;
}
