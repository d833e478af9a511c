// Loading descriptions into the editor and saving them: the shipped samples round trip through
// the machine model's reader, odd and broken files never take over the target of saving, and a
// save writes only descriptions the program can start with, atomically.
#include "AtomicFile.h"
#include "BoundedFile.h"
#include "EditorTestSupport.h"
#include "KilledWriter.h"
#include "RecordingRestarter.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace {

// The reader hands out lists of pointers. Comparing those would compare addresses, which differ
// between two readers, so the records are copied out and compared by value.
template <typename Record> QVector<Record> values(const QVector<Record*>& pointers)
{
    QVector<Record> out;
    for (const Record* record : pointers)
        out << *record;
    return out;
}

// Everything the machine model reads from a description, compared record by record.
void expectSameRecords(const ConfigReader& a, const ConfigReader& b)
{
    // The pointers are checked before they are followed. ASSERT_TRUE leaves only this helper, not
    // the test that called it: the calling test goes on after such a failure.
    ASSERT_TRUE(a.GetMachineParameters() && b.GetMachineParameters());
    EXPECT_EQ(*a.GetMachineParameters(), *b.GetMachineParameters());
    EXPECT_EQ(values(a.GetNumericalAxes()), values(b.GetNumericalAxes()));
    EXPECT_EQ(values(a.GetNonNumericalAxes()), values(b.GetNonNumericalAxes()));
    EXPECT_EQ(values(a.GetSpindles()), values(b.GetSpindles()));
    EXPECT_EQ(values(a.GetUserCoordinateSystems()), values(b.GetUserCoordinateSystems()));
    ASSERT_TRUE(a.GetInterpolationParameters() && b.GetInterpolationParameters());
    EXPECT_EQ(*a.GetInterpolationParameters(), *b.GetInterpolationParameters());
    ASSERT_TRUE(a.GetUserCommand() && b.GetUserCommand());
    EXPECT_EQ(*a.GetUserCommand(), *b.GetUserCommand());
    EXPECT_EQ(a.GetCollisionObjectList(), b.GetCollisionObjectList());
    EXPECT_EQ(a.GetUserFixtureList(), b.GetUserFixtureList());
}

// A file that cannot be opened gives a marker text instead of empty bytes. So a vanished file is
// not taken for one that is rightly empty, as empty.xml is in the test of broken files.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every atomic write fails while it lives, as on a full disk (tests run as root: permissions
// never refuse).
class FailingWrites : public AtomicFile::FailureForTesting
{
public:
    FailingWrites() : AtomicFile::FailureForTesting(Step::Commit) {}
};

// Tests that save do so on a copy written into the folder, because Sample() serves again and again
// as the untouched text to compare with. The two helpers make such copies with one text replaced
// or whole sections cut out.
class EditorFilesTest : public EditorTest
{
protected:
    // A sample with one text replaced (the texts of the samples are the test's own).
    QString Variant(const QString& name, const QByteArray& from, const QByteArray& to,
                    const char* sample = "GantryAC5")
    {
        QByteArray content = readFile(Sample(sample));
        // A replacement that finds nothing would leave the sample as it is and the test would
        // check the wrong thing, so a missing text is a failure of its own. When the text stands
        // in several places, each of them is replaced.
        EXPECT_TRUE(content.contains(from)) << from.toStdString();
        content.replace(from, to);
        return folder.Write(name, content);
    }

    // A description without some sections (the gantry sample unless content is given).
    QString Without(const QString& name, const QStringList& sections,
                    QByteArray content = QByteArray())
    {
        if (content.isEmpty())
            content = readFile(Sample());
        // Sections are the root's children, four blanks in; an entry may share a section's name.
        for (const QString& section : sections) {
            const QByteArray start = "\n    <" + section.toUtf8();
            const QByteArray end = "\n    </" + section.toUtf8() + ">";
            // The opening tag is sought with its closing bracket, so a section whose name merely
            // begins with this one does not match. A section with attributes is not found either
            // and ends in ADD_FAILURE.
            const int from = content.indexOf(start + ">");
            const int self = content.indexOf(start + "/>");
            // The cut runs from the line break before the opening tag to the end of the closing
            // tag. With spindle at 100 and its closing text, 15 bytes long, at 250, 250 + 15 - 100
            // = 165 bytes go. The next section keeps its own line break, which is needed to find
            // it in a later round. An empty section is a single tag, so its start and the two
            // bytes that close it go.
            if (from >= 0)
                content.remove(from, content.indexOf(end, from) + end.size() - from);
            else if (self >= 0)
                content.remove(self, start.size() + 2);
            else
                ADD_FAILURE() << section.toStdString();
        }
        return folder.Write(name, content);
    }
};

} // namespace

TEST_F(EditorFilesTest, TheSamplesLoadAsTheMachineModelReadsThem)
{
    for (const char* sample : {"GantryAC5", "TwinSpindle"}) {
        SCOPED_TRACE(sample);
        machineConfig& w = Loaded(Sample(sample));
        EXPECT_EQ(w.ConfigPath(), Sample(sample));
        EXPECT_EQ(w.Form().ConfigDirLinkButton->text(), QString(sample) + ".xml");

        ConfigReader reader;
        reader.SetConfig(Sample(sample));
        ASSERT_TRUE(reader.IsValid());
        const MachineDescription form = w.FormDescription();
        EXPECT_EQ(form.machineParameters.systemVendor, reader.GetMachineParameters()->systemVendor);
        EXPECT_EQ(form.machineParameters.kinematicChain,
                  reader.GetMachineParameters()->kinematicChain);
        EXPECT_EQ(form.numericalAxes, values(reader.GetNumericalAxes()));
        EXPECT_EQ(form.nonNumericalAxes, values(reader.GetNonNumericalAxes()));
        EXPECT_EQ(form.spindles, values(reader.GetSpindles()));
        EXPECT_EQ(form.userCoordinateSystems, values(reader.GetUserCoordinateSystems()));

        const Ui_ConfigEditor& f = w.Form();
        EXPECT_EQ(f.systemVendorComboBox->currentText(),
                  reader.GetMachineParameters()->systemVendor);
        EXPECT_EQ(f.decimalsComboBox->currentText(), QStringLiteral("3"));
        EXPECT_EQ(f.machineNameLineEdit->text(), QString(sample));
        for (const QString& item : Items(f.kinematicChainComboBox))
            EXPECT_EQ(item, QStringLiteral("kinematic"));
        EXPECT_EQ(f.kinematicChainDefinedLineEdit->text(), QStringLiteral("X->Y->Z->C->A"));
        EXPECT_EQ(f.interpolationPeriodLineEdit->text(),
                  QString::number(reader.GetInterpolationParameters()->interpolationTime));
        EXPECT_EQ(Items(f.startListComboBox).size(), reader.GetUserCommand()->startList.size());
        EXPECT_EQ(f.startChainLineEdit->text(), QStringLiteral("X->Y->Z->C->A"));
        EXPECT_EQ(Rows(w.CollisionTopItem()).size(), reader.GetCollisionObjectList().size());
        editor.reset();
    }
}

// Two measures are used because saving may lay out the file anew. Against the sample, the records
// as read are compared; against the editor's own first save, the bytes are, since from then on
// nothing may change.
TEST_F(EditorFilesTest, SavedSamplesReadBackAsTheSameMachineAndASecondSaveIsByteIdentical)
{
    for (const char* sample : {"GantryAC5", "TwinSpindle"}) {
        SCOPED_TRACE(sample);
        ConfigReader original;
        original.SetConfig(Sample(sample));
        ASSERT_TRUE(original.IsValid());

        const QString copy = folder.Write(QString(sample) + " copy.xml", readFile(Sample(sample)));
        ASSERT_TRUE(Loaded(copy).SaveConfig());
        const QByteArray first = readFile(copy);
        ConfigReader saved;
        saved.SetConfig(copy);
        ASSERT_TRUE(saved.IsValid()) << saved.Problems().join("\n").toStdString();
        expectSameRecords(saved, original);
        EXPECT_TRUE(first.contains("<version>3.3.0.5</version>"));

        // The window is dropped so that the second save starts from what the file holds, not from
        // what the form still remembers of the first load.
        editor.reset();
        ASSERT_TRUE(Loaded(copy).SaveConfig());
        EXPECT_EQ(readFile(copy), first);
        editor.reset();
    }
}

// Control characters an XML file cannot hold, around a carriage return at the start of a text:
// the first save leaves them out, and what it wrote loads and saves to the same bytes (they go
// before a text is trimmed, so a trimmed text loses its carriage return at the first save).
TEST_F(EditorFilesTest, ControlCharactersInTextsGoAtTheFirstSaveAndTheSecondSavesTheSameBytes)
{
    QString path = Variant("control.xml", "<nickName>G54</nickName>",
                           "<nickName>\x16\rG54\x01</nickName>");
    // The text to replace reaches into the parent of the next system, which picks out a system
    // followed by one on MachineBase; the chain alone stands in several places. The control
    // character comes before the carriage return: trimming first would stop at \x16, which is no
    // white space, and the carriage return would go only at the next load, making the second save
    // differ.
    const QByteArray content = readFile(path).replace(
        "<kinematic>X->Y->Z->C->A</kinematic>\n            </kinematicChain>\n        "
        "</userCoordinateSystem>\n        <userCoordinateSystem>\n            <parent>MachineBase",
        "<kinematic>\x16\rX->Y->Z->C->A</kinematic>\n            </kinematicChain>\n        "
        "</userCoordinateSystem>\n        <userCoordinateSystem>\n            <parent>MachineBase");
    ASSERT_TRUE(content.contains("\x16\rX"));
    path = folder.Write("control.xml", content);

    ASSERT_TRUE(Loaded(path).SaveConfig());
    const QByteArray first = readFile(path);
    // A name is kept as it stands, a chain is trimmed (the machine parameters hold a third).
    EXPECT_TRUE(first.contains("<nickName>\rG54</nickName>")) << first.toStdString();
    // The saved text has > written as an entity, so the chain is sought in that form. The three
    // matches include the chain that was given \x16 and a carriage return above; had either stayed
    // in front of it, there would be two.
    EXPECT_EQ(first.count("<kinematic>X-&gt;Y-&gt;Z-&gt;C-&gt;A</kinematic>"), 3);
    // The cast matters: where char is signed, the bytes of UTF-8 text from 0x80 up are negative
    // and would fail the comparison with 0x20.
    for (const char c : first)
        EXPECT_TRUE(c == '\n' || c == '\r' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    ConfigReader saved;
    saved.SetConfig(path);
    ASSERT_TRUE(saved.IsValid()) << saved.Problems().join("\n").toStdString();

    editor.reset();
    ASSERT_TRUE(Loaded(path).SaveConfig());
    EXPECT_EQ(readFile(path), first);
}

// A save of the editor killed at any moment leaves the machine description whole.
TEST_F(EditorFilesTest, ASaveKilledAtAnyMomentLeavesTheDescriptionWhole)
{
    const QString target = KilledWriter::Target(folder.FilePath("saved/GantryAC5.xml"));
    // Only the side that is not the writer lays down the target. QFile::copy does not replace an
    // existing file, so a second copy to the same place would fail the assertion.
    if (!KilledWriter::IsWriter()) {
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(Sample(), target));
    }
    machineConfig& window = Loaded(target);
    KilledWriter::Run(
        target,
        [&window](int version) {
            // Each version has a length of its own, 1000 letters for version 0 and 4000 for
            // version 3, so the files differ in size, and a cut-off or mixed one would not be a
            // whole description.
            window.Form().machineTypeLineEdit->setText(
                QString(1000 * (version + 1), QLatin1Char('g')));
            window.SaveConfig();
        },
        8);
    // Which version was the last one written is not known here, so the check is that the reader
    // accepts the file, not that it has one certain content.
    ConfigReader saved;
    saved.SetConfig(target);
    EXPECT_TRUE(saved.IsValid()) << saved.Problems().join("\n").toStdString();
}

TEST_F(EditorFilesTest, EverySectionAppliedUnchangedSavesTheSameBytes)
{
    for (const char* sample : {"GantryAC5", "TwinSpindle"}) {
        SCOPED_TRACE(sample);
        const QString copy =
            folder.Write(QString(sample) + " applied.xml", readFile(Sample(sample)));
        machineConfig& w = Loaded(copy);
        ASSERT_TRUE(w.SaveConfig());
        // The first save is the measure, not the sample: saving may lay the file out anew, and
        // what is sought here are changes made by applying.
        const QByteArray saved = readFile(copy);
        prompts->Clear();

        // Every entry of every list shown and applied, every field's editing finished.
        const Ui_ConfigEditor& f = w.Form();
        // Choosing an entry fills the fields from its record, and apply stores the fields back
        // into it. A value that is rounded, trimmed or dropped on that way shows up as a
        // difference in the second save.
        const auto everyEntry = [](QComboBox* list, const std::function<void()>& apply) {
            for (int i = 0; i < list->count(); ++i) {
                list->setCurrentIndex(i);
                apply();
            }
        };
        everyEntry(f.numericalAxisComboBox, [&w] {
            emit w.Form().numericalAxisComboBox->lineEdit()->editingFinished();
            w.ApplyNumericalAxis();
        });
        everyEntry(f.non_numericalAxisComboBox, [&w] {
            emit w.Form().non_numericalAxisComboBox->lineEdit()->editingFinished();
            w.ApplyNonNumericalAxis();
        });
        everyEntry(f.whichSpindleComboBox, [&w] {
            emit w.Form().whichSpindleComboBox->lineEdit()->editingFinished();
            w.ApplySpindle();
        });
        // These fields have no apply step: each one stores its value when its own editing
        // finishes, so the signal is sent for all five.
        everyEntry(f.userCoordinateParentComboBox, [&f] {
            for (QLineEdit* field :
                 {f.userCoordinateParentComboBox->lineEdit(), f.userCoordinateSystemNameLineEdit,
                  f.userCoordinateSystemNickNameLineEdit, f.userCoordinateLineEdit,
                  f.userCoordinateSystemKinematicChainLineEdit})
                emit field->editingFinished();
        });
        everyEntry(f.kinematicChainComboBox,
                   [&f] { emit f.kinematicChainDefinedLineEdit->editingFinished(); });
        everyEntry(f.startListComboBox, [&w] {
            emit w.Form().startChainLineEdit->editingFinished();
            w.ApplyStartCommand();
        });
        for (const RecordingPrompts::Asked& asked : prompts->Requests())
            ADD_FAILURE() << "asked: " << asked.text.toStdString();
        ASSERT_TRUE(w.SaveConfig());
        EXPECT_EQ(QString::fromUtf8(readFile(copy)), QString::fromUtf8(saved));
        editor.reset();
    }
}

TEST_F(EditorFilesTest, ButtonsAndKeysSaveAndOnlyOkCloses)
{
    const QString path = folder.Write("m.xml", readFile(Sample()));
    machineConfig& w = Loaded(path);
    w.show();
    w.Form().machineNameLineEdit->setText("renamed by Apply");
    w.Form().applyButton->click();
    EXPECT_TRUE(readFile(path).contains("<machineName>renamed by Apply</machineName>"));
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(Asked(English("WriteXmlMsg")), 1);

    // The capture starts after the save by Apply, so the line found below comes from the save by
    // OK.
    LogCapture log;
    w.Form().machineNameLineEdit->setText("renamed by OK");
    w.Form().okButton->click();
    EXPECT_TRUE(readFile(path).contains("<machineName>renamed by OK</machineName>"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(log.Contains(English("WriteXmlMsg") + "\t" + path + "\t"));
}

TEST_F(EditorFilesTest, ASaveThatCannotHappenWarnsKeepsTheFileAndTheWindow)
{
    struct Case
    {
        const char* what;
        const char* file; // loaded first; null: nothing loaded
        bool failWrites;
    };
    // The second and third file load without trouble, which the check of ConfigPath shows, so it
    // is the save that refuses. The suffix is compared with its case: upper.XML can be loaded but
    // not saved.
    const Case cases[] = {
        {"nothing loaded", nullptr, false},
        {"a suffix other than xml", "upper.XML", false},
        {"a file that cannot be written", "readonly.xml", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machineConfig& w = Build();
        QString path;
        if (c.file) {
            path = folder.Write(c.file, readFile(Sample()));
            w.LoadConfig(path);
            ASSERT_EQ(w.ConfigPath(), path);
        }
        w.show();
        w.Form().machineNameLineEdit->setText("changed");
        prompts->Clear();
        {
            // The failure lasts for this inner block alone. With a null pointer, as in the first
            // two cases, no write is made to fail and the refusal must come from the editor
            // itself.
            std::unique_ptr<FailingWrites> failing(c.failWrites ? new FailingWrites : nullptr);
            w.Form().okButton->click();
        }
        EXPECT_EQ(Asked(English("WriteXmlErrorMsg")), 1);
        EXPECT_EQ(prompts->Requests()[0].messageKind, Prompts::MessageKind::Warning);
        EXPECT_EQ(prompts->Requests()[0].title, English("Title"));
        EXPECT_TRUE(w.isVisible());
        if (c.file) {
            EXPECT_EQ(readFile(path), readFile(Sample()));
        }
        editor.reset();
    }
}

TEST_F(EditorFilesTest, AFileThatDoesNotParseLeavesFormAndTargetAlone)
{
    const QString good = folder.Write("good.xml", readFile(Sample()));
    // Three hundred nested elements are well-formed XML, yet the file is expected to be refused
    // like the broken ones: nesting has a limit below 300.
    const QByteArray deep = QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300);
    // The length is passed for the binary content because it starts with a zero byte, where a
    // plain C string would already end.
    const std::pair<const char*, QByteArray> broken[] = {
        {"not xml.xml", "machine: GantryAC5\naxes: [X, Y]\n"},
        {"binary.xml", QByteArray("\x00\x01\xff\xfe<root>\x00", 10)},
        {"truncated.xml", readFile(Sample()).left(900)},
        {"deep.xml", deep},
        {"empty.xml", ""},
    };
    machineConfig& w = Loaded(good);
    for (const auto& file : broken) {
        SCOPED_TRACE(file.first);
        const QString path = folder.Write(file.first, file.second);
        LogCapture log;
        w.LoadConfig(path);
        EXPECT_TRUE(log.Contains(English("XmlFormatErrorMsg")));
        EXPECT_TRUE(log.Contains(path));
        EXPECT_EQ(w.ConfigPath(), good);
        EXPECT_EQ(w.Form().ConfigDirLinkButton->text(), QStringLiteral("good.xml"));
        // Still the five axes of the good description: a refused file must not empty the form.
        EXPECT_EQ(w.Form().numericalAxisComboBox->count(), 5);
        // The next save goes to the description loaded before, never over the broken file.
        w.Form().machineSerialNumberLineEdit->setText(QString::fromUtf8(file.first));
        ASSERT_TRUE(w.SaveConfig());
        EXPECT_EQ(readFile(path), file.second);
        // The form was given the broken file's name as serial number, so each round saves
        // something new, and finding it here proves that this save reached good.xml.
        EXPECT_TRUE(readFile(good).contains(QByteArray("<serialNumber>") + file.first));
    }
    // Files that cannot be opened at all.
    for (const QString& path : {folder.FilePath("missing.xml"), folder.FilePath("machineSample")}) {
        LogCapture log;
        w.LoadConfig(path);
        EXPECT_TRUE(log.Contains(English("ReadXmlErrorMsg"))) << path.toStdString();
        EXPECT_EQ(w.ConfigPath(), good);
    }
    // A description far larger than any real one is refused before it is read, the reason given.
    const QString large = folder.Write("large.xml", readFile(good));
    const auto kind = BoundedFile::Kind::MachineDescription;
    // One byte below the file's size is the highest limit that must still refuse it. The expected
    // text is made while this limit stands, as LoadConfig meets it.
    BoundedFile::SetLimitForTesting(kind, QFileInfo(large).size() - 1);
    const QString reason = VESK::FileTooLargeText(large, kind);
    prompts->Clear();
    w.LoadConfig(large);
    // The lowered limit is lifted before the assertions: a failing ASSERT leaves the function at
    // once and would carry it into later tests.
    BoundedFile::SetLimitForTesting(kind, 0);
    EXPECT_EQ(w.ConfigPath(), good);
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].text, reason);
}

TEST_F(EditorFilesTest, TheLinkAsksForAFileAndACancelChangesNothing)
{
    machineConfig& w = Loaded(Sample());
    w.Form().ConfigDirLinkButton->click(); // cancelled
    ASSERT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].kind, QStringLiteral("open"));
    EXPECT_EQ(prompts->Requests()[0].title, English("Title"));
    EXPECT_EQ(w.ConfigPath(), Sample());
    // An answer is queued for the next dialog. The first click had none queued, which is what made
    // it a cancel.
    prompts->AnswerText(Sample("TwinSpindle"));
    w.Form().ConfigDirLinkButton->click();
    EXPECT_EQ(w.ConfigPath(), Sample("TwinSpindle"));
    EXPECT_EQ(w.Form().machineNameLineEdit->text(), QStringLiteral("TwinSpindle"));
}

TEST_F(EditorFilesTest, NamesWithBlanksAndDotsLoadAndSave)
{
    // Only the last suffix may count for saving. Taken from the first dot, the suffix would be "1
    // (shop 3).final.xml", and the save would be refused.
    const QString path =
        folder.Write("my machines/Gantry v2.1 (shop 3).final.xml", readFile(Sample()));
    machineConfig& w = Loaded(path);
    EXPECT_EQ(w.Form().ConfigDirLinkButton->text(),
              QStringLiteral("Gantry v2.1 (shop 3).final.xml"));
    EXPECT_TRUE(w.SaveConfig());
    ConfigReader reader;
    reader.SetConfig(path);
    EXPECT_TRUE(reader.IsValid());
}

TEST_F(EditorFilesTest, TheVersionChoosesTheLayout)
{
    const std::pair<const char*, bool> versions[] = {
        {"<version>2.2.0.7</version>", true},  {"<version>3.3.0.1</version>", true},
        {"<version>2.2.0.6</version>", false}, {"<version>2.2.0.x</version>", false},
        {"<version></version>", false},        {"", false},
    };
    for (const auto& version : versions) {
        SCOPED_TRACE(version.first);
        const QString path = Variant("v.xml", "<version>3.3.0.5</version>", version.first);
        machineConfig& w = Build();
        LogCapture log;
        w.LoadConfig(path);
        EXPECT_EQ(w.ConfigPath(), path);
        EXPECT_EQ(log.Contains(English("LoadOldVersionMsg")), !version.second);
        EXPECT_EQ(log.Contains(English("LoadNewVersionMsg")), version.second);
        // The older layout's axes are elsewhere: the current layout's are not read, while the
        // interpolation parameters, the start commands and the lists are read in both.
        EXPECT_EQ(w.Form().numericalAxisComboBox->count(), version.second ? 5 : 0);
        EXPECT_EQ(w.Form().interpolationPeriodLineEdit->text(), QStringLiteral("2"));
        EXPECT_EQ(w.Form().startListComboBox->count(), 1);
        EXPECT_EQ(Rows(w.CollisionTopItem()).size(), 7);
        prompts->Clear();
        editor.reset();
    }
}

TEST_F(EditorFilesTest, SectionsMissingFromASecondFileAreEmptiedNotCarriedOver)
{
    // The first file fills lists that the second one lacks, so a list found empty afterwards was
    // emptied by the second load. The assertion on the spindles makes sure that there was
    // something to carry over.
    machineConfig& w = Loaded(Sample("TwinSpindle"));
    ASSERT_GT(w.Form().whichSpindleComboBox->count(), 0);
    const QString path =
        Without("sparse.xml", {"nonNumericalAxis", "spindle", "userCoordinateSystem", "userCommand",
                               "collisionObjectList", "userFixtureList"});
    folder.Write("automaticFixtures/vice.xml", "<fixture/>");
    folder.Write("automaticFixtures/clamp.xml", "<fixture/>");
    LogCapture log;
    w.LoadConfig(path);
    const Ui_ConfigEditor& f = w.Form();
    EXPECT_EQ(Items(f.numericalAxisComboBox), QStringList({"X", "Y", "Z", "C", "A"}));
    EXPECT_EQ(f.non_numericalAxisComboBox->count(), 0);
    EXPECT_EQ(f.whichSpindleComboBox->count(), 0);
    EXPECT_EQ(f.userCoordinateParentComboBox->count(), 0);
    EXPECT_EQ(f.startListComboBox->count(), 0);
    EXPECT_TRUE(f.delayLineEdit->text().isEmpty());
    // Five of the six missing sections are reported in the log. The collision list is the sixth,
    // and it is reported by a prompt, counted below.
    for (const char* key :
         {"LoadNonNcAxisErrorMsg", "LoadSpindleErrorMsg", "LoadUserCoordinateSystemErrorMsg",
          "LoadUserCommandErrorMsg", "LoadUserFixtureListErrorMsg"})
        EXPECT_TRUE(log.Contains(English(key))) << key;
    EXPECT_TRUE(log.Contains("The description has no \"spindle\""));
    // The two lists are built from the axes now in the form.
    EXPECT_EQ(Asked(English("LoadCollisionObjectErrorMsg")), 1);
    EXPECT_EQ(Rows(w.CollisionTopItem()), QStringList({"X", "Y", "Z", "C", "A"}));
    // The two fixture files bring no rows: without non-numerical axes the lists hold just the five
    // numerical ones.
    EXPECT_EQ(Rows(w.FixtureTopItem()), QStringList({"X", "Y", "Z", "C", "A"}));

    ASSERT_TRUE(w.SaveConfig());
    ConfigReader reader;
    reader.SetConfig(path);
    ASSERT_TRUE(reader.IsValid());
    EXPECT_TRUE(reader.GetSpindles().isEmpty());
    EXPECT_TRUE(reader.GetUserCoordinateSystems().isEmpty());
    EXPECT_TRUE(reader.GetUserCommand()->startList.isEmpty());
}

TEST_F(EditorFilesTest, ListsMissingFromTheFileAreBuiltFromTheAxes)
{
    folder.Write("automaticFixtures/vice.xml", "<fixture/>");
    folder.Write("automaticFixtures/clamp.xml", "<fixture/>");
    folder.Write("automaticFixtures/notes.txt", "not a fixture");
    // Only "FIXED" exactly leaves a part out of collision checks.
    QByteArray content = readFile(Sample());
    // indexOf gives the first match alone, which belongs to MachineBase, and 18 is the length of
    // the tag pair with FIXED inside, 6 + 5 + 7. MachineBase so becomes a part that is checked,
    // while Table keeps FIXED: in the states below the sixth is on and the seventh off.
    const int base = content.indexOf("<type>FIXED</type>");
    content.replace(base, 18, "<type>fixed</type>");
    machineConfig& w =
        Loaded(Without("lists.xml", {"collisionObjectList", "userFixtureList"}, content));
    QTreeWidgetItem* collision = w.CollisionTopItem();
    EXPECT_EQ(Rows(collision), QStringList({"X", "Y", "Z", "C", "A", "MachineBase", "Table"}));
    QStringList states;
    for (int i = 0; i < collision->childCount(); ++i)
        states << (collision->child(i)->checkState(1) == Qt::Checked ? "on" : "off");
    EXPECT_EQ(states, QStringList({"on", "on", "on", "on", "on", "on", "off"}));
    EXPECT_TRUE(collision->isExpanded());

    QTreeWidgetItem* fixtures = w.FixtureTopItem();
    // The rows are the five numerical axes and then the two parts. The first axis gets no fixture.
    // The first part gets clamp.xml, although vice.xml was written earlier, with the number 1 and
    // the distance 200 that the editor fills in by itself.
    ASSERT_EQ(fixtures->childCount(), 7);
    EXPECT_EQ(fixtures->child(0)->text(1), QString());
    EXPECT_EQ(fixtures->child(0)->text(2), QString());
    EXPECT_EQ(fixtures->child(5)->text(1), QStringLiteral("automaticFixtures/clamp.xml"));
    EXPECT_EQ(fixtures->child(5)->text(2), QStringLiteral("1"));
    EXPECT_EQ(fixtures->child(5)->text(3), QStringLiteral("200"));
    EXPECT_FALSE(fixtures->child(5)->icon(4).isNull());
}

TEST_F(EditorFilesTest, ListRowsLoadAsWrittenAndSaveBack)
{
    // The sample's own row (its vice on the table) replaced by the rows of the test.
    const QString path = Variant(
        "rows.xml",
        "<pair key=\"Table\" value=\"automaticFixtures/MachineVice.xml\" number=\"1\" "
        "distance=\"0\"/>",
        "<pair key=\"Z\" value=\"automaticFixtures/vice.xml\" number=\"3\" "
        "distance=\"150.5\"/><!-- a comment --><pair key=\"Gone\" value=\"\" number=\"2.5\" "
        "distance=\"\"/>");
    QByteArray content = readFile(path);
    // "True" is not "true": the row is saved as false. A pair without a key becomes a row with an
    // empty name, and the second Z stays a row of its own, so nothing is merged or dropped. After
    // A there follow "" and Z, and then MachineBase.
    content.replace("<pair key=\"A\" value=\"true\"/>",
                    "<pair key=\"A\" value=\"True\"/><pair value=\"true\"/>"
                    "<pair key=\"Z\" value=\"false\"/>");
    folder.Write("rows.xml", content);
    machineConfig& w = Loaded(path);
    EXPECT_EQ(Rows(w.CollisionTopItem()),
              QStringList({"X", "Y", "Z", "C", "A", "", "Z", "MachineBase", "Table"}));
    EXPECT_EQ(Rows(w.FixtureTopItem()), QStringList({"Z", "Gone"}));
    EXPECT_EQ(Rows(w.FixtureTopItem(), 2), QStringList({"3", "2.5"}));
    ASSERT_TRUE(w.SaveConfig());
    const QByteArray saved = readFile(path);
    EXPECT_TRUE(saved.contains("<pair key=\"A\" value=\"false\"/>"));
    EXPECT_TRUE(saved.contains("<pair key=\"\" value=\"true\"/>"));
    EXPECT_TRUE(saved.contains("<pair key=\"Z\" value=\"automaticFixtures/vice.xml\" number=\"3\" "
                               "distance=\"150.5\"/>"));
    EXPECT_TRUE(saved.contains("<pair key=\"Gone\" value=\"\" number=\"2.5\" distance=\"\"/>"));
}

TEST_F(EditorFilesTest, RepeatedLoadsKeepOneHandlerPerList)
{
    machineConfig& w = Loaded(Sample());
    w.LoadConfig(Sample("TwinSpindle"));
    w.LoadConfig(Sample());
    const Ui_ConfigEditor& f = w.Form();
    // The start command check runs once per change, however often the editor loaded.
    prompts->Clear();
    // Three loads have gone before. With one more handler attached at each of them, a single
    // change would ask three times instead of once.
    f.startChainLineEdit->setText("X->Y");
    emit f.startChainLineEdit->editingFinished();
    EXPECT_EQ(Asked(English("ChainIsIllegal")), 1);
    prompts->Clear();
    // The chain field still holds X->Y, so a change of the command text runs the same check and
    // warns again; the prompts were cleared, hence one.
    f.startPlainTextEdit->insertPlainText("M8");
    EXPECT_EQ(Asked(English("ChainIsIllegal")), 1);
    // The chain list shows the chosen entry; one handler is attached to it.
    w.LoadConfig(Sample("TwinSpindle"));
    f.kinematicChainComboBox->setCurrentIndex(1);
    EXPECT_EQ(f.kinematicChainDefinedLineEdit->text(), QStringLiteral("X->Y->W"));
    // QObject::receivers is protected. The using-declaration makes its name public in Peek, while
    // the pointer taken through it is still one to a member of QObject and fits each list.
    struct Peek : QComboBox
    {
        using QObject::receivers;
    };
    // QObject's own member, reached through Peek and called on the list as it is: casting the
    // list to a class it is not would be undefined (the sanitizer build says so).
    const auto receivers = &Peek::receivers;
    for (QComboBox* list : {f.kinematicChainComboBox, f.startListComboBox}) {
        const int handlers = (list->*receivers)(SIGNAL(currentIndexChanged(int)));
        EXPECT_EQ(handlers, 1) << list->objectName().toStdString();
    }
}

TEST_F(EditorFilesTest, AnAxisThatWouldStopTheProgramIsNotSaved)
{
    struct Case
    {
        const char* what;
        // A pointer to member, so that a row of the table names the field to spoil and the loop
        // below needs no branch for each field.
        QString numericalAxisStruct::*field;
        const char* value;
        const char* key;
    };
    const Case cases[] = {
        {"two numbers of position", &numericalAxisStruct::initialization, "0 350",
         "AxisInitializationErrorMsg"},
        {"a decimal comma in the direction", &numericalAxisStruct::direction, "0,0,1",
         "AxisDirectionErrorMsg"},
        {"an empty direction", &numericalAxisStruct::direction, "", "AxisDirectionErrorMsg"},
        {"a model file that is not there", &numericalAxisStruct::modelPath,
         "machineSample/GantryAC5/W.stl", "AxisModelErrorMsg"},
        {"an absolute model path that is not there", &numericalAxisStruct::modelPath,
         "/nowhere/Y.stl", "AxisModelErrorMsg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.Write("axes.xml", readFile(Sample()));
        machineConfig& w = Loaded(path);
        QComboBox* axes = w.Form().numericalAxisComboBox;
        numericalAxisStruct y = axes->itemData(1).value<numericalAxisStruct>();
        y.*c.field = QString::fromUtf8(c.value);
        // itemData returned a copy, so the changed record has to be put back. This goes past the
        // Apply step of the form, and the save alone must find the fault.
        axes->setItemData(1, QVariant::fromValue(y));
        prompts->Clear();
        EXPECT_FALSE(w.SaveConfig());
        const QString reason = English(c.key).arg("Y", QString::fromUtf8(c.value));
        // Two prompts are expected: one names the axis and the value at fault, the other says that
        // the file was not written.
        EXPECT_EQ(Asked(reason), 1);
        EXPECT_EQ(Asked(English("WriteXmlErrorMsg")), 1);
        EXPECT_EQ(readFile(path), readFile(Sample()));
        editor.reset();
    }
    // Spaces around and between the numbers are what the machine accepts too.
    const QString path = folder.Write("spaced.xml", readFile(Sample()));
    machineConfig& w = Loaded(path);
    numericalAxisStruct x =
        w.Form().numericalAxisComboBox->itemData(0).value<numericalAxisStruct>();
    x.initialization = " 250  0 0 ";
    w.Form().numericalAxisComboBox->setItemData(0, QVariant::fromValue(x));
    EXPECT_TRUE(w.SaveConfig());
}

TEST_F(EditorFilesTest, AChainThatMakesALoopIsWarnedAtOnceAndNotSaved)
{
    const QString path = folder.Write("loop.xml", readFile(Sample()));
    machineConfig& w = Loaded(path);
    const Ui_ConfigEditor& f = w.Form();
    // Only the text before the first placeholder is taken, so the match does not depend on what is
    // filled in. An empty text would be found in each prompt and the counts would prove nothing,
    // hence the assertion that follows.
    const QString loopWarning =
        English("ChainLoopErrorMsg", "machineParametersGroupBox").section("%1", 0, 0);
    ASSERT_FALSE(loopWarning.isEmpty());
    // Two chains parted by a semicolon: neither repeats an axis, but A->X leads from the end of
    // the first back to its start.
    f.kinematicChainDefinedLineEdit->setText("X->Y->Z->C->A;A->X");
    emit f.kinematicChainDefinedLineEdit->editingFinished();
    EXPECT_EQ(Asked(loopWarning), 1);
    EXPECT_EQ(prompts->Requests().back().title, English("Title", "machineParametersGroupBox"));
    // The chain is kept for the next edit, and the machine model's refusal stops the save.
    EXPECT_TRUE(w.IsChainDefined("X->Y->Z->C->A;A->X"));
    EXPECT_FALSE(w.SaveConfig());
    EXPECT_EQ(Asked(English("ReaderRefusedMsg")), 1);
    EXPECT_EQ(readFile(path), readFile(Sample()));

    f.kinematicChainDefinedLineEdit->setText("X->Y->Z->C->A");
    emit f.kinematicChainDefinedLineEdit->editingFinished();
    // The prompts are not cleared, so a count still at 1 means that the mended chain brought no
    // second warning.
    EXPECT_EQ(Asked(loopWarning), 1);
    EXPECT_TRUE(w.SaveConfig());
}

TEST_F(EditorFilesTest, APeriodThatIsNoPositiveWholeNumberIsNotSaved)
{
    // Digits with blanks around them pass. A sign or a decimal point refuses the text even where
    // its value is a positive whole number, as in "+4" and "4.0".
    const std::pair<const char*, bool> periods[] = {
        {"4", true},  {" 4 ", true}, {"4.0", false}, {"-4", false},   {"+4", false},
        {"0", false}, {"", false},   {"4,0", false}, {"four", false},
    };
    const QString path = folder.Write("period.xml", readFile(Sample()));
    machineConfig& w = Loaded(path);
    for (const auto& period : periods) {
        SCOPED_TRACE(period.first);
        prompts->Clear();
        w.Form().interpolationPeriodLineEdit->setText(QString::fromUtf8(period.first));
        EXPECT_EQ(w.SaveConfig(), period.second);
        if (!period.second) {
            EXPECT_EQ(Asked(English("InterpolationPeriodErrorMsg").arg(period.first)), 1);
        } else {
            ConfigReader reader;
            reader.SetConfig(path);
            EXPECT_TRUE(reader.IsValid());
        }
    }
}

TEST_F(EditorFilesTest, TheMachineScenesNameIsKeptFromTheFile)
{
    const QString path = folder.Write("named.xml", readFile(Sample()));
    ASSERT_TRUE(Loaded(path).SaveConfig());
    ConfigReader reader;
    reader.SetConfig(path);
    EXPECT_EQ(reader.GetMachineParameters()->type, QStringLiteral("GantryAC5"));
    // A description without one gets none.
    const QString unnamed = Variant("unnamed.xml", "<type>GantryAC5</type>", "");
    editor.reset();
    ASSERT_TRUE(Loaded(unnamed).SaveConfig());
    // The serial number following the machine name directly shows that no type element was written
    // between them, not even an empty one.
    EXPECT_TRUE(
        readFile(unnamed).contains("<machineName>GantryAC5</machineName>\n        <serialNumber>"));
}

TEST_F(EditorFilesTest, NewWritesTheDefaultDescriptionAndRestarts)
{
    ScopedRestartRecorder restarts;
    machineConfig& w = Loaded(Sample());

    prompts->AnswerButton(QMessageBox::No);
    w.Form().newPushButton->click();
    EXPECT_EQ(prompts->Requests().size(), 1u);
    EXPECT_EQ(prompts->Requests()[0].text, English("NewFileAsk"));
    EXPECT_EQ(prompts->Requests()[0].buttons, QMessageBox::Ok | QMessageBox::No);

    LogCapture log;
    prompts->AnswerButton(QMessageBox::Ok); // then the file dialog is cancelled
    w.Form().newPushButton->click();
    EXPECT_TRUE(log.Contains("无法打开文件"));
    EXPECT_EQ(restarts.Count(), 0);

    prompts->Clear();
    prompts->AnswerButton(QMessageBox::Ok);
    prompts->AnswerText(folder.FilePath("new machine"));
    w.Form().newPushButton->click();
    // Two requests, the question and then the file dialog. The name given has no suffix, and the
    // file is expected as "new machine.xml".
    ASSERT_EQ(prompts->Requests().size(), 2u);
    EXPECT_EQ(prompts->Requests()[1].kind, QStringLiteral("save"));
    EXPECT_EQ(prompts->Requests()[1].title, QStringLiteral("Save"));
    EXPECT_EQ(restarts.Count(), 1);
    // The comparison is byte for byte, so each blank and line break in this literal counts, and so
    // does the form of an empty element: some are a single tag, like spindle, others an opening
    // and a closing one, like content. Indenting the literal along with the code would break the
    // test.
    const QByteArray expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
    <version>3.3.0.5</version>
    <machineParameters>
        <systemVendor>OSAI</systemVendor>
        <decimal>2</decimal>
        <machineType>master</machineType>
        <machineName>master</machineName>
        <serialNumber>000000</serialNumber>
        <kinematicChain/>
    </machineParameters>
    <numericalAxis/>
    <nonNumericalAxis/>
    <spindle/>
    <interpolationParameters>
        <interpolationTime>4</interpolationTime>
        <minAcceleration>120.0</minAcceleration>
        <rapidThreshold>100000.0</rapidThreshold>
        <decelerationAngle>10.0</decelerationAngle>
        <angleThreshold>85.0</angleThreshold>
        <angleMaxFeedrate>1200.0</angleMaxFeedrate>
        <deltaG0>100</deltaG0>
        <deltaG1>50</deltaG1>
        <interpolationSmooth>0.0</interpolationSmooth>
    </interpolationParameters>
    <mainFiles>
        <main>
            <name>left</name>
            <content></content>
        </main>
        <main>
            <name>right</name>
            <content></content>
        </main>
        <main>
            <name>alternately</name>
            <content></content>
        </main>
        <main>
            <name>tandem</name>
            <content></content>
        </main>
        <main>
            <name>merge</name>
            <content></content>
        </main>
    </mainFiles>
    <motionType>
        <rapid></rapid>
        <linear></linear>
    </motionType>
    <outputPath>C:/</outputPath>
    <excuteMode>F</excuteMode>
    <loadingAutoClamps>false</loadingAutoClamps>
    <userCommand>
        <delay>0</delay>
        <startList>
            <start>
                <string></string>
                <kinematicChain></kinematicChain>
            </start>
            <start>
                <string></string>
                <kinematicChain></kinematicChain>
            </start>
        </startList>
    </userCommand>
</root>
)";
    EXPECT_EQ(readFile(folder.FilePath("new machine.xml")), expected);
    ConfigReader reader;
    reader.SetConfig(folder.FilePath("new machine.xml"));
    EXPECT_TRUE(reader.IsValid());
    // The editor stays on the description it had.
    EXPECT_EQ(w.ConfigPath(), Sample());

    // A new description that cannot be written: a warning, no restart.
    {
        FailingWrites failing;
        prompts->Clear();
        prompts->AnswerButton(QMessageBox::Ok);
        prompts->AnswerText(folder.FilePath("other.xml"));
        w.Form().newPushButton->click();
    }
    EXPECT_EQ(Asked(English("WriteXmlErrorMsg")), 1);
    EXPECT_EQ(restarts.Count(), 1);
}

TEST_F(EditorFilesTest, ANewDescriptionLoadedAndSavedGainsTheCurrentSections)
{
    MachineDescriptionWriter writer;
    writer.BuildNewDocument("3.3.0.5");
    const QString path = folder.Write("fresh.xml", writer.ToXml());
    machineConfig& w = Loaded(path);
    EXPECT_EQ(w.Form().startListComboBox->count(), 2);
    ASSERT_TRUE(w.SaveConfig());
    const QByteArray saved = readFile(path);
    // Saving does not carry over all that the file held: these five sections are gone, while three
    // that the new description lacked are written, empty.
    for (const char* gone :
         {"<mainFiles>", "<motionType>", "<outputPath>", "<excuteMode>", "<loadingAutoClamps>"})
        EXPECT_FALSE(saved.contains(gone)) << gone;
    for (const char* gained :
         {"<userCoordinateSystem/>", "<collisionObjectList/>", "<userFixtureList/>"})
        EXPECT_TRUE(saved.contains(gained)) << gained;
}

TEST_F(EditorFilesTest, WithoutALanguageFileARefusalStillRefuses)
{
    const std::pair<QByteArray, QByteArray> faults[] = {
        {"<interpolationTime>2</interpolationTime>", "<interpolationTime>2.0</interpolationTime>"},
        {"<direction>0 1 0</direction>", "<direction>0 1</direction>"},
        {"<kinematic>X->Y->Z->C->A</kinematic>", "<kinematic>X->Y->X</kinematic>"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.second.toStdString());
        const QString path = Variant("fault.xml", fault.first, fault.second);
        const QByteArray before = readFile(path);
        // The editor has no texts in this language. A check that told of a fault only through a
        // message that is not empty would then see none and let the file be written, so the
        // refusal must rest on the fault itself.
        editor = std::make_unique<machineConfig>(QStringLiteral("Klingon"));
        editor->LoadConfig(path);
        ASSERT_EQ(editor->ConfigPath(), path);
        EXPECT_FALSE(editor->SaveConfig());
        EXPECT_EQ(readFile(path), before);
        editor.reset();
    }
}

TEST_F(EditorFilesTest, LoadingLogsEverySectionInTheFilesOrder)
{
    // The layout's line, then one line per section in the file's order.
    const auto expectInOrder = [](const QStringList& messages, const char* layoutKey) {
        // last is the place of the newest match, and the search for the next key begins behind it,
        // so a message out of order counts as missing.
        int last = -1;
        for (const char* key :
             {layoutKey, "LoadSystemMsg", "LoadNcAxisMsg", "LoadNonNcAxisMsg", "LoadSpindleMsg",
              "LoadInterpolationParaMsg", "LoadUserCoordinateSystemMsg", "LoadUserCommandMsg",
              "LoadCollisionObjectMsg", "LoadUserFixtureListMsg"}) {
            int found = -1;
            for (int i = last + 1; i < messages.size() && found < 0; ++i)
                found = messages[i].contains(English(key)) ? i : -1;
            // A missing key leaves found at -1 and fails here. last then keeps its value through
            // max: after a match at 3 and a miss, the next search begins at 4, so one missing line
            // does not make the others fail too.
            EXPECT_GT(found, last) << key;
            last = std::max(last, found);
        }
    };
    LogCapture log;
    Loaded(Sample());
    expectInOrder(log.Messages(), "LoadNewVersionMsg");
    // A complete description: no section is reported missing.
    for (const char* key : {"LoadSystemErrorMsg", "LoadNcAxisErrorMsg", "LoadSpindleErrorMsg",
                            "LoadUserCommandErrorMsg", "LoadUserFixtureListErrorMsg"})
        EXPECT_FALSE(log.Contains(English(key))) << key;
    EXPECT_TRUE(prompts->Requests().empty());

    // The older layout says so, then converts its sections in the same order.
    LogCapture older;
    editor->LoadConfig(
        Variant("old.xml", "<version>3.3.0.5</version>", "<version>2.2.0.6</version>"));
    expectInOrder(older.Messages(), "LoadOldVersionMsg");
    // This load has a capture of its own: the first one holds the line for the current layout, and
    // a check for its absence there would fail.
    EXPECT_FALSE(older.Contains(English("LoadNewVersionMsg")));
}
