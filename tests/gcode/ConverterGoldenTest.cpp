// Golden files: small programs and the four texts the converter makes of them, side by side
// under tests/data/converter/<case>/. The time-optimal text is written by the test's recording
// resampler (one "S<run> F<feed>" line and the run's rows per run of constant feed), so the
// files show how the path is cut into runs without depending on the trajectory library.
// Run with CORVANTA_UPDATE_GOLDEN=1 to rewrite the expected texts after a deliberate change.
#include "ConverterTestSupport.h"
#include "QtPrinters.h"

#include "AuxiliaryAxis.h"
#include "TempProgramFolder.h"
#include "ToolData.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

QString caseFolder(const QString& name)
{
    return TempProgramFolder::RepoRoot() + "/tests/data/converter/" + name;
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString& path, const QString& text)
{
    if (text.isEmpty()) {
        QFile::remove(path);
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

SbVec3f vector(const QSettings& settings, const QString& key)
{
    const QStringList parts = settings.value(key).toString().split(' ', Qt::SkipEmptyParts);
    return parts.size() == 3 ? SbVec3f(parts[0].toFloat(), parts[1].toFloat(), parts[2].toFloat())
                             : SbVec3f(0, 0, 0);
}

// Every case folder holds a README.
QStringList cases()
{
    QStringList names;
    const QDir root(caseFolder(QString()));
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFile::exists(root.filePath(name + "/README")))
            names << name;
    }
    return names;
}

} // namespace

class ConverterGolden : public ConverterFixture
{
};

TEST_F(ConverterGolden, ProgramsGiveTheirExpectedFourTexts)
{
    const QStringList names = cases();
    ASSERT_GE(names.size(), 14);
    const bool update = qEnvironmentVariableIsSet("CORVANTA_UPDATE_GOLDEN");
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = caseFolder(name);
        EXPECT_EQ(readText(folder + "/README").count('\n'), 1) << "one line of README";
        // case.ini: chain, referenceAngle, mirrorAngle, translation, offset, toolLength,
        // auxiliary.
        const QSettings settings(folder + "/case.ini", QSettings::IniFormat);
        const QString chain = settings.value("chain", Chains::Five).toString();
        runs.clear();
        prompts->Clear();
        auto converter = MakeConverter(chain);
        converter->SetReferenceAngle(settings.value("referenceAngle", 0).toDouble());
        converter->SetMirrorAngle(settings.value("mirrorAngle", 0).toInt());
        converter->SetTranslation(vector(settings, "translation"));
        converter->SetOffset(vector(settings, "offset"));
        ToolData tool;
        if (settings.contains("toolLength")) {
            tool.Length = settings.value("toolLength").toFloat();
            converter->SetTool(&tool);
        }
        if (settings.value("auxiliary", false).toBool()) {
            auto auxiliary = std::make_shared<AuxiliaryAxis>();
            ASSERT_TRUE(auxiliary->SetupFromChain(config, chain));
            converter->SetAuxiliaryAxis(auxiliary);
        }
        converter->doIt(readText(folder + "/program.nc"));
        const QPair<QString, QString> texts[] = {
            {"leadin.nc", converter->GetLeadIn()},
            {"leadout.nc", converter->GetLeadOut()},
            {"workcode.nc", converter->GetWorkCode()},
            {"isocode.nc", converter->GetIsoCode()},
        };
        for (const auto& text : texts) {
            if (update)
                writeText(folder + '/' + text.first, text.second);
            else
                EXPECT_EQ(text.second, readText(folder + '/' + text.first))
                    << qPrintable(text.first);
        }
        // A program of comments and codes alone is told to hold no move.
        const QStringList told = name == "comments_only"
                                     ? QStringList({"Error: The program holds no move."})
                                     : QStringList();
        EXPECT_EQ(Shown(), told);
    }
}
