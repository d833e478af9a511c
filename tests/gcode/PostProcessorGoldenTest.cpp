// Golden files: a post-processor file, a generated program and the program the rules make of it,
// side by side under tests/data/postproc/<case>/.
#include "PostProcessorCodeRules.h"
#include "PostProcessorConfigulation.h"

#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace VESK;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString caseFolder(const QString& name)
{
    return TempProgramFolder::RepoRoot() + "/tests/data/postproc/" + name;
}

// The machine every golden case is written for: the five-axis chain X->Y->Z->C->A and the
// drilling chain X->Y->W, a rapid feed of 7000 and an interpolation period of 4 ms.
CodeRuleMachine goldenMachine()
{
    CodeRuleMachine machine;
    machine.rapidThreshold = 7000.0;
    machine.interpolationTime = 4;
    machine.axisLetters = [](const QString& chain) {
        if (chain == "X->Y->Z->C->A")
            return QStringLiteral("XYZCA");
        if (chain == "X->Y->W")
            return QStringLiteral("XYW");
        return QString();
    };
    return machine;
}

} // namespace

class GoldenPostProcessing : public ::testing::TestWithParam<const char*>
{
};

TEST_P(GoldenPostProcessing, RulesTurnTheInputIntoTheExpectedProgram)
{
    const QString folder = caseFolder(GetParam());
    ASSERT_FALSE(readFile(folder + "/README").trimmed().isEmpty());
    const auto configulation =
        PostProcessorConfigulation::FromXml(readFile(folder + "/PostProcessor.xml"));
    ASSERT_FALSE(configulation->rootElement.isNull());
    const QStringList chains =
        QString::fromUtf8(readFile(folder + "/chains.txt")).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(chains.isEmpty());

    QString code = QString::fromUtf8(readFile(folder + "/input.nc"));
    PostProcessorCodeRules::ApplyCodeRules(code, *configulation, chains, goldenMachine());
    const QString expected = QString::fromUtf8(readFile(folder + "/expected.nc"));
    EXPECT_EQ(code.toStdString() + "\n", expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenPostProcessing,
                         ::testing::Values("all_rules", "modal_words_only", "two_chains"));
