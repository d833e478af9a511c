// Edits of shipped files never go into the program folder, which a rebuild replaces: the fixture
// editor and the machine description editor write a shipped file's edit into the user folder
// under the same relative path (where the program finds it first from then on), and the older
// layout's conversion writes its meshes there. Files already in the user folder, or elsewhere,
// are written where they are.
#include "EditorTestSupport.h"

#include "Clamp.h"
#include "FixtureEditor.h"
#include "ProgramFolder.h"

#include <QDirIterator>
#include <QLineEdit>

namespace {

class UserFolderSaves : public EditorTest
{
protected:
    UserFolderSaves()
    {
        folder.CopyFromRepo(QStringLiteral("automaticFixtures"));
        user = folder.SeparateUserFolder();
    }

    // Every file below a folder, relative to it; the user folder (which the tests keep inside
    // the program folder) is not counted.
    QStringList Files(const QString& root) const
    {
        QStringList files;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!file.startsWith(user + QLatin1Char('/')))
                files << QDir(root).relativeFilePath(file);
        }
        files.sort();
        return files;
    }

    QByteArray Shipped(const QString& relative) const { return folder.Read(relative); }

    QString user;
};

} // namespace

TEST_F(UserFolderSaves, TheUserFolderTakesEveryPathOfTheProgramFolderAndNoOther)
{
    QTemporaryDir elsewhere;
    const struct
    {
        QString path;
        QString expected;
    } cases[] = {
        {folder.FilePath("machineSample/GantryAC5.xml"), user + "/machineSample/GantryAC5.xml"},
        {folder.FilePath("automaticFixtures/MachineVice.xml"),
         user + "/automaticFixtures/MachineVice.xml"},
        // Relative: taken against the working directory, which is the program folder here.
        {"./m1/X.stl", user + "/m1/X.stl"},
        {user + "/machineSample/GantryAC5.xml", user + "/machineSample/GantryAC5.xml"},
        {elsewhere.filePath("mine.xml"), elsewhere.filePath("mine.xml")},
        {folder.FilePath("../outside.xml"), folder.FilePath("../outside.xml")},
        {folder.Path(), folder.Path()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramFolder::UserCopyPath(c.path), c.expected) << c.path.toStdString();
}

TEST_F(UserFolderSaves, AnEditedShippedFixtureIsWrittenIntoTheUserFolder)
{
    const QString relative = QStringLiteral("automaticFixtures/MachineVice.xml");
    const QByteArray shipped = Shipped(relative);
    const QStringList programFiles = Files(folder.FilePath("automaticFixtures"));

    FixtureEditor editor(ProgramFolder::InstalledPath(relative));
    ASSERT_TRUE(editor.IsValid());
    editor.serialNumberEdit->setText(QStringLiteral("SN-edited"));
    ASSERT_TRUE(editor.Save());

    EXPECT_EQ(Shipped(relative), shipped) << "the shipped file is as it was";
    EXPECT_EQ(Files(folder.FilePath("automaticFixtures")), programFiles);
    EXPECT_EQ(editor.Path(), user + "/" + relative);
    // From now on the program reads the edit in place of the shipped file.
    EXPECT_EQ(ProgramFolder::InstalledPath(relative), user + "/" + relative);
    EXPECT_EQ(Clamp(relative).serialNumber, QStringLiteral("SN-edited"));

    // The next edit goes to the same copy.
    FixtureEditor again(ProgramFolder::InstalledPath(relative));
    EXPECT_EQ(again.serialNumberEdit->text(), QStringLiteral("SN-edited"));
    again.serialNumberEdit->setText(QStringLiteral("SN-again"));
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(Clamp(relative).serialNumber, QStringLiteral("SN-again"));
    EXPECT_EQ(Shipped(relative), shipped);
}

TEST_F(UserFolderSaves, AnEditedShippedDescriptionIsWrittenIntoTheUserFolder)
{
    const QString relative = QStringLiteral("machineSample/GantryAC5.xml");
    const QByteArray shipped = Shipped(relative);
    machineConfig& w = Loaded(ProgramFolder::InstalledPath(relative));
    w.Form().machineTypeLineEdit->setText(QStringLiteral("Gantry of bay 3"));
    ASSERT_TRUE(w.SaveConfig());

    EXPECT_EQ(Shipped(relative), shipped);
    EXPECT_EQ(w.ConfigPath(), user + "/" + relative);
    EXPECT_EQ(ProgramFolder::InstalledPath(relative), user + "/" + relative);
    ConfigReader reader;
    reader.SetConfig(ProgramFolder::InstalledPath(relative));
    ASSERT_TRUE(reader.IsValid()) << reader.Problems().join('\n').toStdString();
    EXPECT_EQ(reader.GetMachineParameters()->machineType, QStringLiteral("Gantry of bay 3"));
}

TEST_F(UserFolderSaves, AnOlderDescriptionsMeshesGoIntoTheUserFolder)
{
    // An older description installed in the program folder, converted with the program folder
    // as working directory (as the program runs).
    const QString relative = QStringLiteral("machineSample/m1.rev.xml");
    TestData("olderLayout/m1.rev.xml", relative);
    const QStringList programFiles = Files(folder.Path());
    machineConfig& w = Loaded(ProgramFolder::InstalledPath(relative));

    EXPECT_EQ(Files(folder.Path()), programFiles) << "nothing written into the program folder";
    const numericalAxisStruct x =
        w.Form().numericalAxisComboBox->itemData(0).value<numericalAxisStruct>();
    EXPECT_EQ(x.modelPath, QStringLiteral("./m1/X.stl"));
    EXPECT_TRUE(QFile::exists(user + "/m1/X.stl"));
    EXPECT_EQ(QDir::cleanPath(MachineModelPath(x.modelPath)), user + "/m1/X.stl");

    // Saved, the converted description is a valid machine whose models are all found.
    ASSERT_TRUE(w.SaveConfig());
    EXPECT_EQ(Files(folder.Path()), programFiles);
    ConfigReader reader;
    reader.SetConfig(ProgramFolder::InstalledPath(relative));
    ASSERT_TRUE(reader.IsValid()) << reader.Problems().join('\n').toStdString();
    for (const numericalAxisStruct* axis : reader.GetNumericalAxes())
        EXPECT_TRUE(QFile::exists(MachineModelPath(axis->modelPath))) << axis->name.toStdString();
}
