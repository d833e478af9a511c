// Descriptions of the older layout, converted while they load: the five converters fill the
// sections with records of the current layout, every embedded mesh becomes an STL file inside the
// mesh folder named after the description (whatever the entry names say), and the converted
// description saves as one the machine model reads as valid.
#include "AsciiStlWriter.h"
#include "EditorTestSupport.h"

#include <QDirIterator>
#include <QDomDocument>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace {

class OlderLayoutTest : public EditorTest
{
protected:
    OlderLayoutTest() { Build(); }

    QComboBox* Axes() const { return editor->Form().numericalAxisComboBox; }
    QComboBox* Parts() const { return editor->Form().non_numericalAxisComboBox; }
    QComboBox* Spindles() const { return editor->Form().whichSpindleComboBox; }
    QComboBox* Systems() const { return editor->Form().userCoordinateParentComboBox; }

    numericalAxisStruct Axis(int i) const { return RecordAt<numericalAxisStruct>(Axes(), i); }
    nonNumericalAxisStruct Part(int i) const
    {
        return RecordAt<nonNumericalAxisStruct>(Parts(), i);
    }
    spindleStruct Spindle(int i) const { return RecordAt<spindleStruct>(Spindles(), i); }

    // Every file below the program folder, relative to it.
    QStringList Files() const
    {
        QStringList files;
        QDirIterator it(folder.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(folder.Path()).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    // Each mesh of the older file (an element holding "vertices"), in document order, with the
    // STL text the conversion must have written for it.
    static QVector<QPair<QString, QByteArray>> Meshes(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QDomDocument document;
        document.setContent(&file);
        QVector<QPair<QString, QByteArray>> meshes;
        const QDomNodeList vertices = document.elementsByTagName(QStringLiteral("vertices"));
        for (int i = 0; i < vertices.size(); ++i) {
            const QDomElement owner = vertices.at(i).parentNode().toElement();
            meshes.append({owner.firstChildElement("name").text(),
                           AsciiStlText(vertices.at(i).toElement().text(),
                                        owner.firstChildElement("triangles").text())});
        }
        return meshes;
    }

    // The root element of a small document of the test (kept alive by the test).
    QDomElement Root(const QString& children)
    {
        document.setContent("<root>" + children + "</root>");
        return document.documentElement();
    }

    QDomDocument document;
};

} // namespace

TEST_F(OlderLayoutTest, ASmallOlderMachineIsConvertedSectionBySection)
{
    const QString path = TestData("olderLayout/m1.rev.xml");
    editor->LoadConfig(path);
    const Ui_ConfigEditor& f = editor->Form();
    EXPECT_EQ(editor->ConfigPath(), path);
    EXPECT_EQ(editor->MeshFolder(), QStringLiteral("./m1"));

    // Machine parameters: the chains are listed by their positions.
    EXPECT_EQ(f.systemVendorComboBox->currentText(), QStringLiteral("SYNTEC"));
    EXPECT_EQ(f.decimalsComboBox->currentText(), QStringLiteral("4"));
    EXPECT_EQ(Items(f.kinematicChainComboBox), QStringList({"0", "1"}));
    EXPECT_EQ(f.kinematicChainComboBox->itemData(0).toString(), QStringLiteral("X->Y->Z->C->A"));
    EXPECT_EQ(f.kinematicChainDefinedLineEdit->text(), QStringLiteral("X->Y->Z->C->A"));
    EXPECT_EQ(f.machineTypeLineEdit->text(), QStringLiteral("older five-axis router"));

    // Numerical axes, with the copy V of Y right after it.
    EXPECT_EQ(Items(Axes()), QStringList({"X", "Y", "V", "Z", "C", "A"}));
    const numericalAxisStruct x = Axis(0);
    EXPECT_EQ(x.maxVelocity, QStringLiteral("30000"));
    EXPECT_EQ(x.lower, QStringLiteral("-500"));
    EXPECT_EQ(x.upper, QStringLiteral("500"));
    EXPECT_EQ(x.color, QStringLiteral("1.0 1.0 1.0"));
    EXPECT_EQ(x.initialization, QStringLiteral("0.0 0.0 0.0"));
    EXPECT_EQ(x.modelPath, QStringLiteral("./m1/X.stl"));
    EXPECT_TRUE(x.nickName.isEmpty());
    EXPECT_TRUE(x.isRTCP);
    numericalAxisStruct v = Axis(2);
    EXPECT_EQ(v.modelPath, QStringLiteral("./m1/Y.stl"));
    EXPECT_EQ(v.id, 6);
    v.name = "Y";
    v.id = 2;
    EXPECT_EQ(v, Axis(1));

    // Fixture parts under Y (left) and V (right), then the base.
    EXPECT_EQ(Items(Parts()), QStringList({"clampL", "clampR", "base"}));
    EXPECT_EQ(Part(0).parent, QStringLiteral("Y"));
    EXPECT_EQ(Part(0).direction, QStringLiteral("1 0 0"));
    EXPECT_EQ(Part(0).type, QStringLiteral("LINEAR"));
    EXPECT_EQ(Part(0).upper, QStringLiteral("300"));
    EXPECT_EQ(Part(1).parent, QStringLiteral("V"));
    EXPECT_EQ(Part(1).direction, QStringLiteral("0 1 0"));
    const nonNumericalAxisStruct base = Part(2);
    EXPECT_EQ(base.type, QStringLiteral("FIXED"));
    EXPECT_TRUE(base.parent.isEmpty());
    EXPECT_EQ(base.direction, QStringLiteral("0 0 0"));
    EXPECT_EQ(base.lower, QStringLiteral("0.0"));
    EXPECT_EQ(base.modelPath, QStringLiteral("./m1/base.stl"));

    // Spindles 1 and 3 ("True" is not "true"), coaxial with each other.
    EXPECT_EQ(Items(Spindles()), QStringList({"T1", "T3"}));
    const spindleStruct t1 = Spindle(0);
    EXPECT_EQ(t1.initialization, QStringLiteral("100 0 100 0"));
    EXPECT_EQ(t1.startString, QStringLiteral("M3 S#"));
    EXPECT_EQ(t1.stopString, QStringLiteral("M5"));
    EXPECT_EQ(t1.toolChangeString, QStringLiteral("M6 T#"));
    EXPECT_EQ(t1.range, QStringLiteral("24"));
    EXPECT_EQ(t1.coaxial, QStringLiteral("T3"));
    EXPECT_EQ(t1.parent, QStringLiteral("A"));
    EXPECT_EQ(t1.color, QStringLiteral("1.0 0.0 0.0"));
    EXPECT_EQ(t1.direction, QStringLiteral("0 0 -1"));
    EXPECT_TRUE(t1.reverseString.isEmpty());
    const spindleStruct t3 = Spindle(1);
    EXPECT_EQ(t3.startString, QStringLiteral("M23 S#"));
    EXPECT_EQ(t3.range, QStringLiteral("0"));
    EXPECT_EQ(t3.coaxial, QStringLiteral("T1"));
    EXPECT_EQ(t3.color, QStringLiteral("0.0 0.0 1.0"));
    EXPECT_EQ(f.spindleInitializationLineEdit->text(), QStringLiteral("100 0 100 0"));

    // Two work coordinate systems on Y and V, the values as written.
    EXPECT_EQ(Items(Systems()), QStringList({"Y", "V"}));
    EXPECT_EQ(RecordAt<workCoordinateSystemStruct>(Systems(), 0).initialization,
              QStringLiteral("450 -250  80"));
    EXPECT_EQ(f.userCoordinateLineEdit->text(), QStringLiteral("450 -250  80"));
    EXPECT_EQ(f.interpolationPeriodLineEdit->text(), QStringLiteral("2"));

    // No lists in the older file: built from the axes.
    EXPECT_EQ(Rows(editor->CollisionTopItem()),
              QStringList({"X", "Y", "V", "Z", "C", "A", "clampL", "clampR", "base"}));
}

TEST_F(OlderLayoutTest, EveryMeshBecomesAnStlFileOfItsOwnInTheMeshFolder)
{
    const QString path = TestData("olderLayout/m1.rev.xml");
    editor->LoadConfig(path);
    const auto meshes = Meshes(path);
    ASSERT_EQ(meshes.size(), 8); // five axes, two parts, the base
    QStringList written;
    for (const auto& mesh : meshes) {
        const QString name = mesh.first.isEmpty() ? QStringLiteral("base") : mesh.first;
        SCOPED_TRACE(name.toStdString());
        const QString file = QStringLiteral("m1/%1.stl").arg(name);
        EXPECT_EQ(folder.Read(file), mesh.second);
        EXPECT_EQ(mesh.second.count("endfacet"), 12);
        written << file;
    }
    // Nothing else was written.
    written.sort();
    QStringList files = Files().filter(QRegularExpression("^m1/"));
    EXPECT_EQ(files, written);
}

TEST_F(OlderLayoutTest, TheConvertedMachineSavesAsOneTheMachineModelReads)
{
    const QString path = TestData("olderLayout/m1.rev.xml");
    editor->LoadConfig(path);
    ASSERT_TRUE(editor->SaveConfig()) << prompts->Requests().back().text.toStdString();
    const QByteArray saved = folder.Read("m1.rev.xml");
    EXPECT_TRUE(saved.contains("<version>3.3.0.5</version>"));
    EXPECT_FALSE(saved.contains("<vertices>"));

    ConfigReader reader;
    reader.SetConfig(path);
    ASSERT_TRUE(reader.IsValid()) << reader.Problems().join("\n").toStdString();
    const MachineDescription form = editor->FormDescription();
    QVector<numericalAxisStruct> axes;
    for (const numericalAxisStruct* axis : reader.GetNumericalAxes()) {
        EXPECT_TRUE(QFileInfo::exists(MachineModelPath(axis->modelPath)))
            << axis->name.toStdString();
        axes << *axis;
    }
    // The reader gives an axis without an alias its name as alias.
    QVector<numericalAxisStruct> expected = form.numericalAxes;
    for (numericalAxisStruct& axis : expected)
        axis.nickName = axis.name;
    EXPECT_EQ(axes, expected);
    EXPECT_EQ(reader.GetSpindles().size(), 2);
    EXPECT_EQ(reader.GetUserCoordinateSystems().size(), 2);
    EXPECT_EQ(reader.GetMachineParameters()->kinematicChain,
              QStringList({"X->Y->Z->C->A", "X->V"}));
    // Each axis its own number: the ids an axis without one would read.
    QStringList ids;
    for (const numericalAxisStruct* axis : reader.GetNumericalAxes())
        ids << axis->name + QString::number(axis->id);
    EXPECT_EQ(ids, QStringList({"X1", "Y2", "V6", "Z3", "C4", "A5"}));

    // Loaded again, now in the current layout, it is the same machine (the empty aliases are
    // written as the names they read as), and from then on it saves to the same bytes.
    editor.reset();
    Loaded(path);
    ASSERT_TRUE(editor->SaveConfig());
    const QByteArray second = folder.Read("m1.rev.xml");
    EXPECT_EQ(QString::fromUtf8(second),
              QString::fromUtf8(saved).replace(QRegularExpression("<name>(.)</name>\n( +)"
                                                                  "<nickName></nickName>"),
                                               "<name>\\1</name>\n\\2<nickName>\\1</nickName>"));
    ASSERT_TRUE(editor->SaveConfig());
    EXPECT_EQ(folder.Read("m1.rev.xml"), second);
}

TEST_F(OlderLayoutTest, TheAxisLetterGivesDirectionTypeAndNumber)
{
    LogCapture log;
    editor->LoadConfig(TestData("olderLayout/letters.xml"));
    struct Case
    {
        const char* item;
        const char* direction;
        const char* type;
        int id;
    };
    const Case cases[] = {
        {"X", "1 0 0", "LINEAR", 1}, {"y", "0 1 0", "LINEAR", 2}, {"c", "0 0 1", "ROTATION", 4},
        {"B", "0 0 0", "", 4},       {"X1", "0 0 0", "", 6},      {"a", "1 0 0", "ROTATION", 5},
        {"z", "0 0 1", "LINEAR", 3}, {"Y", "0 1 0", "LINEAR", 2}, {"V", "0 1 0", "LINEAR", 6},
        {"Y", "0 1 0", "LINEAR", 2}, {"V", "0 1 0", "LINEAR", 6},
    };
    ASSERT_EQ(Axes()->count(), int(std::size(cases)));
    for (int i = 0; i < Axes()->count(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(Axes()->itemText(i), QString(c.item));
        EXPECT_EQ(Axis(i).name, QString(c.item));
        EXPECT_EQ(Axis(i).direction, QString(c.direction));
        EXPECT_EQ(Axis(i).type, QString(c.type));
        EXPECT_EQ(Axis(i).id, c.id);
    }
    // Only an exact "Y" is copied; two of them keep a mesh each, and each copy shares its own.
    EXPECT_EQ(Axis(7).modelPath, QStringLiteral("./letters/Y.stl"));
    EXPECT_EQ(Axis(8).modelPath, QStringLiteral("./letters/Y.stl"));
    EXPECT_EQ(Axis(9).modelPath, QStringLiteral("./letters/Y_2.stl"));
    EXPECT_EQ(Axis(10).modelPath, QStringLiteral("./letters/Y_2.stl"));

    // The vendor the list lacks stays as it was; unknown decimals become 3.
    EXPECT_TRUE(log.Contains(QStringLiteral("系统厂商:osai 不存在")));
    EXPECT_TRUE(log.Contains(QStringLiteral("小数位数:7 不存在")));
    EXPECT_EQ(editor->Form().decimalsComboBox->currentText(), QStringLiteral("3"));
    EXPECT_EQ(editor->Form().kinematicChainComboBox->count(), 0);
    EXPECT_TRUE(editor->Form().kinematicChainDefinedLineEdit->text().isEmpty());

    // Without fixture: the base alone, its mesh without facets; no spindle is available.
    EXPECT_EQ(Items(Parts()), QStringList({"base"}));
    EXPECT_EQ(folder.Read("letters/base.stl"), QByteArray("solid MySTL\nendsolid MySTL\n"));
    EXPECT_EQ(Spindles()->count(), 0);
}

TEST_F(OlderLayoutTest, SpindleSlotsAndTheirCoaxialPartners)
{
    struct Case
    {
        const char* available;
        const char* coaxial;
        const char* expected; // name:coaxial per spindle
    };
    const Case cases[] = {
        {"<s2>true</s2><s4>true</s4>", "", "T2: T4:"},
        {"<s1>true</s1><s3>true</s3>", "<s1s3coaxial>true</s1s3coaxial>", "T1:T3 T3:T1"},
        {"<s1>true</s1>", "<s1s2coaxial>true</s1s2coaxial><s1s3coaxial>true</s1s3coaxial>",
         "T1:T2"},
        {"<s1>true</s1><s2>true</s2><s3>true</s3><s4>true</s4>",
         "<s2s4coaxial>true</s2s4coaxial><s3s4coaxial>true</s3s4coaxial>", "T1: T2:T4 T3:T4 T4:T2"},
        {"<s1>true</s1><s2>true</s2><s3>true</s3><s4>true</s4>",
         "<s1s2coaxial> true </s1s2coaxial><s3s4coaxial>true</s3s4coaxial>",
         "T1:T2 T2:T1 T3:T4 T4:T3"},
        {"<s1>TRUE</s1><s2>yes</s2>", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available + std::string(" ") + c.coaxial);
        ASSERT_EQ(editor->LoadOldTcpParameters(
                      Root(QStringLiteral("<spindleAvailable>%1</spindleAvailable>"
                                          "<spindleCoaxial>%2</spindleCoaxial><s1Range>8</s1Range>")
                               .arg(c.available, c.coaxial))),
                  0);
        QStringList found;
        for (int i = 0; i < Spindles()->count(); ++i)
            found << Spindle(i).name + ":" + Spindle(i).coaxial;
        EXPECT_EQ(found.join(' '), QString(c.expected));
        // Spindles 2 to 4 take no range; a missing position gives blanks only.
        for (int i = 0; i < Spindles()->count(); ++i) {
            EXPECT_EQ(Spindle(i).range, Spindle(i).name == "T1" ? "8" : "0");
            EXPECT_EQ(Spindle(i).initialization, QStringLiteral("   "));
        }
    }
    EXPECT_EQ(editor->LoadOldTcpParameters(QDomNode()), -1);
    EXPECT_EQ(Spindles()->count(), 0);
}

TEST_F(OlderLayoutTest, FixturePartsTakeTheirDirectionFromALetterOrKeepTheirVector)
{
    editor->Form().ConfigDirLinkButton->setText("parts.xml");
    const QString part = "<part><name>%1</name><direction>%2</direction></part>";
    ASSERT_EQ(editor->LoadOldFixture(
                  Root("<fixture><left>" + part.arg("p1", "x") + part.arg("p2", "0 1 0") +
                       "</left><right>" + part.arg("p3", "-z") + part.arg("p4", " Y") +
                       "</right><base><vertices>0 0 0 1 0 0 0 1 0</vertices><triangles>0 1 2"
                       "</triangles></base></fixture>")),
              0);
    EXPECT_EQ(Items(Parts()), QStringList({"p1", "p2", "p3", "p4", "base"}));
    QStringList directions;
    for (int i = 0; i < 4; ++i)
        directions << Part(i).direction + "@" + Part(i).parent;
    EXPECT_EQ(directions, QStringList({"1 0 0@Y", "0 1 0@Y", "-Z@V", " Y@V"}));
    // A base inside the fixture element is not the machine's base.
    EXPECT_EQ(folder.Read("parts/base.stl"), QByteArray("solid MySTL\nendsolid MySTL\n"));

    // The two coordinate systems are always there, on Y and on V.
    ASSERT_EQ(editor->LoadOldWorkCoordinateSystem(
                  Root("<rhs><x>1</x><y>2</y><z>3</z></rhs>").toElement()),
              0);
    EXPECT_EQ(Items(Systems()), QStringList({"Y", "V"}));
    EXPECT_EQ(RecordAt<workCoordinateSystemStruct>(Systems(), 0).initialization,
              QStringLiteral("  "));
    EXPECT_EQ(RecordAt<workCoordinateSystemStruct>(Systems(), 1).initialization,
              QStringLiteral("1 2 3"));
    EXPECT_EQ(editor->LoadOldWorkCoordinateSystem(QDomNode()), -1);
    EXPECT_EQ(Systems()->count(), 2);
}

TEST_F(OlderLayoutTest, TheMeshFolderIsNamedAfterTheDescriptionAndNeverEmpty)
{
    const std::pair<const char*, const char*> names[] = {
        {"m1.rev.xml", "./m1"}, {"machine.xml", "./machine"}, {".xml", "./meshes"},
        {"..xml", "./meshes"},  {"plain", "./plain"},         {"my machine.v2.xml", "./my machine"},
    };
    for (const auto& name : names) {
        editor->Form().ConfigDirLinkButton->setText(name.first);
        EXPECT_EQ(editor->MeshFolder(), QString(name.second)) << name.first;
    }
    // Loading a description named ".xml" puts its meshes into a folder of their own.
    editor->LoadConfig(TestData("olderLayout/letters.xml", ".xml"));
    EXPECT_EQ(Axis(0).modelPath, QStringLiteral("./meshes/X.stl"));
    EXPECT_TRUE(folder.Exists("meshes/X.stl"));
}

TEST_F(OlderLayoutTest, ReplacingTheMeshesOfAnotherDescriptionIsLogged)
{
    LogCapture first;
    editor->LoadConfig(TestData("olderLayout/m1.rev.xml"));
    EXPECT_FALSE(first.Contains("replaces the file"));
    // m1.xml shares the folder ./m1 with m1.rev.xml.
    LogCapture second;
    editor->LoadConfig(TestData("olderLayout/m1.rev.xml", "m1.xml"));
    EXPECT_TRUE(second.Contains("The converted mesh of \"X\" replaces the file ./m1/X.stl"));
}

TEST_F(OlderLayoutTest, EntryNamesNeverLeadAFileOutOfTheMeshFolderOrOntoAnother)
{
    const QString outside = QFileInfo(folder.Path()).absolutePath();
    const QString path = TestData("olderLayout/hostile.xml");
    const QStringList before = Files();
    const bool absoluteBefore = QFile::exists("/tmp/absolute.stl");
    editor->LoadConfig(path);

    QStringList models;
    for (int i = 0; i < Axes()->count(); ++i)
        models << Axis(i).modelPath;
    for (int i = 0; i < Parts()->count(); ++i)
        models << Part(i).modelPath;
    for (const QString& model : models) {
        SCOPED_TRACE(model.toStdString());
        ASSERT_TRUE(model.startsWith("./hostile/"));
        const QString file = model.mid(10);
        EXPECT_FALSE(file.contains('/'));
        EXPECT_FALSE(file.contains('\\'));
        EXPECT_FALSE(file.contains(".."));
        EXPECT_FALSE(file.contains('\t'));
        EXPECT_TRUE(folder.Exists(model.mid(2)));
    }
    // One file per mesh (the copy V aside): none written onto another.
    EXPECT_EQ(QSet<QString>(models.begin(), models.end()).size(), models.size());
    EXPECT_EQ(models.mid(0, 4),
              QStringList({"./hostile/X.stl", "./hostile/____escaped.stl",
                           "./hostile/_tmp_absolute.stl", "./hostile/back_slash.stl"}));
    EXPECT_TRUE(models.contains("./hostile/_.stl"));   // ".."
    EXPECT_TRUE(models.contains("./hostile/__2.stl")); // the empty name
    EXPECT_TRUE(models.contains("./hostile/tab_and_newline.stl"));
    EXPECT_TRUE(models.contains("./hostile/a_b_2.stl"));
    EXPECT_TRUE(models.contains("./hostile/X_2.stl")); // the part named as the axis X
    // Each file holds its own mesh (the boxes differ in size).
    const auto meshes = Meshes(path);
    ASSERT_EQ(meshes.size(), 11); // nine axes, two parts (the base has none)
    QStringList written;
    for (const QString& model : models)
        written << QString::fromUtf8(folder.Read(model.mid(2)));
    for (const auto& mesh : meshes)
        EXPECT_TRUE(written.contains(QString::fromUtf8(mesh.second))) << mesh.first.toStdString();

    // Nothing was written outside the mesh folder.
    QStringList after = Files();
    for (const QString& file : before)
        after.removeOne(file);
    for (const QString& file : after)
        EXPECT_TRUE(file.startsWith("hostile/")) << file.toStdString();
    EXPECT_FALSE(QFile::exists(outside + "/escaped.stl"));
    EXPECT_EQ(QFile::exists("/tmp/absolute.stl"), absoluteBefore);
}

// Links in the mesh folder's place or in a mesh file's place never carry a mesh elsewhere: a
// folder link is refused (the meshes are not written, which keeps the conversion from being
// saved), a file link is replaced by the mesh, and the file it pointed to keeps its content.
TEST_F(OlderLayoutTest, LinksNeverCarryAMeshOutOfTheMeshFolder)
{
    const QString users = folder.Write("elsewhere/users_file.txt", "the user's own text");
    const QString path = TestData("olderLayout/m1.rev.xml");
    {
        SCOPED_TRACE("the mesh folder is a link");
        ASSERT_TRUE(QFile::link(QFileInfo(users).absolutePath(), folder.FilePath("m1")));
        LogCapture log;
        editor->LoadConfig(path);
        EXPECT_TRUE(log.Contains("is a link")) << log.Messages().join('\n').toStdString();
        EXPECT_EQ(QDir(QFileInfo(users).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"users_file.txt"});
        EXPECT_FALSE(editor->SaveConfig());
        QFile::remove(folder.FilePath("m1"));
    }
    {
        SCOPED_TRACE("a mesh file is a link");
        QDir(folder.Path()).mkpath("m1");
        ASSERT_TRUE(QFile::link(users, folder.FilePath("m1/X.stl")));
        editor->LoadConfig(path);
        EXPECT_EQ(folder.Read("elsewhere/users_file.txt"), QByteArray("the user's own text"));
        EXPECT_FALSE(QFileInfo(folder.FilePath("m1/X.stl")).isSymLink());
        EXPECT_EQ(folder.Read("m1/X.stl"), Meshes(path).front().second);
    }
}

TEST_F(OlderLayoutTest, AMissingSectionEmptiesItsListInsteadOfKeepingThePreviousMachine)
{
    Loaded(Sample());
    ASSERT_EQ(Axes()->count(), 5);
    QByteArray content = folder.Read(QFileInfo(TestData("olderLayout/m1.rev.xml")).fileName());
    for (const QByteArray& section :
         {QByteArray("axisParameters"), QByteArray("workCoordinateSystem")}) {
        const int from = content.indexOf("    <" + section + ">");
        const QByteArray end = "</" + section + ">\n";
        content.remove(from, content.indexOf(end) + end.size() - from);
    }
    LogCapture log;
    editor->LoadConfig(folder.Write("sparse.xml", content));
    EXPECT_EQ(Axes()->count(), 0);
    EXPECT_EQ(Systems()->count(), 0);
    EXPECT_TRUE(log.Contains(English("LoadNcAxisErrorMsg")));
    EXPECT_TRUE(log.Contains(English("LoadUserCoordinateSystemErrorMsg")));
    EXPECT_TRUE(log.Contains("The description has no \"axisParameters\""));
    EXPECT_EQ(Items(Parts()), QStringList({"clampL", "clampR", "base"}));
}

TEST_F(OlderLayoutTest, AConvertedAxisShowsItsOwnAliasRtcpAndNumber)
{
    Loaded(Sample());
    const Ui_ConfigEditor& f = editor->Form();
    f.numericalAxisIsRtcpCheckBox->setChecked(false);
    editor->LoadConfig(TestData("olderLayout/m1.rev.xml"));
    EXPECT_TRUE(f.numericalAxisNickNameLineEdit->text().isEmpty());
    EXPECT_TRUE(f.numericalAxisIsRtcpCheckBox->isChecked());
    EXPECT_EQ(f.numericalAxisIdLineEdit->text(), QStringLiteral("1"));
    Axes()->setCurrentIndex(4);
    EXPECT_EQ(f.numericalAxisIdLineEdit->text(), QStringLiteral("4"));
    editor->ApplyNumericalAxis();
    EXPECT_EQ(Axis(4).nickName, QStringLiteral("C"));
    EXPECT_EQ(Axis(4).id, 4);
    // A converted coordinate system shows no name of another one.
    EXPECT_TRUE(f.userCoordinateSystemNameLineEdit->text().isEmpty());
    EXPECT_TRUE(f.userCoordinateSystemKinematicChainLineEdit->text().isEmpty());
}

TEST_F(OlderLayoutTest, AMeshThatCannotBeWrittenKeepsTheConversionFromBeingSaved)
{
    // A file where the mesh folder should be.
    folder.Write("m1", "not a folder");
    const QString path = TestData("olderLayout/m1.rev.xml");
    const QByteArray original = folder.Read("m1.rev.xml");
    LogCapture log;
    editor->LoadConfig(path);
    EXPECT_TRUE(log.Contains("Could not write the STL file"));
    EXPECT_EQ(Axis(0).modelPath, QStringLiteral("./m1/X.stl"));
    EXPECT_FALSE(editor->SaveConfig());
    EXPECT_EQ(Asked(English("AxisModelErrorMsg").arg("X", "./m1/X.stl")), 1);
    EXPECT_EQ(folder.Read("m1.rev.xml"), original);
}
