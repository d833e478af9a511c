// The real program started on descriptions with problems (on Xvfb): one with problems it can run
// with shows them in one box once its window is up (the screen with the box is kept as
// build/artifacts/corvanta_start_problems.png); one it cannot run with names the reason in its
// "will close" box.
#include "ProgramRunSupport.h"
#include "TroubledMachine.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

class ProgramStartProblems : public ProgramRun
{
protected:
    void UseDescription(const QString& name, const QByteArray& content)
    {
        folder.Write(QStringLiteral("machineSample/") + name, content);
        Set(QStringLiteral("Config/UsedConfig"), QStringLiteral("machineSample/") + name);
    }

    QByteArray Sample() const { return folder.Read(QStringLiteral("machineSample/GantryAC5.xml")); }

    // A text of the shipped English interface texts.
    QString English(const char* group, const char* key) const
    {
        QFile file(folder.FilePath(QStringLiteral("language/english.json")));
        file.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(file.readAll())
            .object()
            .value(QLatin1String(group))
            .toObject()
            .value(QLatin1String(key))
            .toString();
    }
};

} // namespace

TEST_F(ProgramStartProblems, ProblemsOfTheDescriptionAreShownInOneBoxAtStart)
{
    UseTheDisplay();
    folder.Write(QStringLiteral("machineSample/Troubled/Guard.stl"), TroubledMachine::GuardModel());
    UseDescription(QStringLiteral("Troubled.xml"), TroubledMachine::FromSample(Sample()));
    QDir().mkpath(QStringLiteral(CORVANTA_ARTIFACT_DIR));
    const QString shot = QStringLiteral(CORVANTA_ARTIFACT_DIR "/corvanta_start_problems.png");
    QFile::remove(shot);
    environment.insert(QStringLiteral("CORVANTA_DIALOG_SCREENSHOT"), shot);

    ASSERT_EQ(Run({}, true), 0) << errors.toStdString() << Log().toStdString();
    // The report lists every box answered: there was one, and it named the problems.
    const int dialog = output.indexOf(QStringLiteral(" dialog="));
    ASSERT_GE(dialog, 0) << output.toStdString();
    const QString boxes = output.mid(dialog);
    EXPECT_FALSE(boxes.contains(QStringLiteral(" | "))) << "one box: " << boxes.toStdString();
    for (const QString& text :
         {English("ConfigReader", "ChainUnknownNameMsg"),
          English("ConfigReader", "DuplicateAxisIdMsg"),
          English("ConfigReader", "RotaryZeroDirectionMsg"),
          English("MotionNodeManager", "ModelUnreadableMsg").arg(QStringLiteral("Guard")),
          English("MotionNodeManager", "PartParentUnknownMsg")
              .arg(QStringLiteral("Hood"), QStringLiteral("Q"))}) {
        ASSERT_FALSE(text.isEmpty());
        EXPECT_TRUE(boxes.contains(text)) << text.toStdString() << "\n" << boxes.toStdString();
    }
    EXPECT_FALSE(QImage(shot).isNull()) << shot.toStdString();
}

TEST_F(ProgramStartProblems, ADescriptionItCannotRunWithIsRefusedWithItsReason)
{
    // An interpolation period of 0 ms: every timer of the program would spin.
    QString sample = QString::fromUtf8(Sample());
    sample.replace(QRegularExpression(QStringLiteral("<interpolationTime>[^<]*</")),
                   QStringLiteral("<interpolationTime>0</"));
    UseDescription(QStringLiteral("NoPeriod.xml"), sample.toUtf8());
    EXPECT_EQ(Run({}, true), 1);
    EXPECT_FALSE(output.contains(QStringLiteral("corvanta-shown")));
    // The "will close" box (here, without a screen, its text on the standard error stream) says
    // why.
    EXPECT_TRUE(errors.contains(English("Corvanta", "ConfigFileErrorMsg"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(English("ConfigReader", "InterpolationTimeErrorMsg")))
        << errors.toStdString();
}
