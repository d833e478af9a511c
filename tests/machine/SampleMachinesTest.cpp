// The machine descriptions we ship: they read as valid, say what we mean, name models that
// exist, and their models fit the kinematics (real pivots, no contact anywhere in travel).
#include "TestMachineXml.h"

#include "TempProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>
#include "CollisionObjectBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

QString programFolder()
{
    return TempProgramFolder::RepoProgramFolder();
}

// Expected values of one spindle. The number is the key for GetSpindle, the parent is a whole
// chain such as "X->Y->W", and coaxial is the name of another spindle or empty.
struct SpindleExpectation
{
    QString name;
    int number;
    QString parent;
    QString range;
    QString coaxial;
    std::array<float, 4> initialization;
};

// Expected answers of the reader for one kinematic chain. The axis map goes from axis id to
// letter, and the accelerations and jerks follow the order of the axes in the chain.
struct ChainExpectation
{
    QString chain;
    QMap<int, QChar> axisMap;
    std::vector<double> accelerations;
    std::vector<double> jerks;
    QString homeLine;
    QString root;
};

// One row per shipped machine. The order of chains, spindles and coordinate systems counts,
// because the tests compare them with the reader's lists position by position.
struct SampleExpectation
{
    QString file;
    unsigned period;
    QVector<ChainExpectation> chains;
    QVector<SpindleExpectation> spindles;
    QStringList coordinateSystems; // name@parent
    QString fixture;               // the one fixture row: axis@file
};

// Built on the first call and then shared by both parameterized suites and by the check that no
// shipped file is left out. In TwinSpindle the chain "X->Y->W" has a map, limits and a home line
// for X and Y only, W being absent from them. T2 and T3 name each other as coaxial and differ in
// their last initialization value, 0 against 90. A new machine needs its row here.
const QVector<SampleExpectation>& samples()
{
    static const QVector<SampleExpectation> table{
        {"GantryAC5.xml",
         2,
         {{"X->Y->Z->C->A",
           {{1, 'X'}, {2, 'Y'}, {3, 'Z'}, {4, 'C'}, {5, 'A'}},
           {3000, 3000, 2500, 720, 720},
           {30000, 30000, 25000, 7200, 7200},
           "G1 X0 Y0 Z0 C0 A0 F20000",
           "X"}},
         {{"T1", 1, "X->Y->Z->C->A", "24", "", {0, 0, 250, 0}}},
         {"G54@Table", "G55@MachineBase"},
         "Table@automaticFixtures/MachineVice.xml"},
        {"TwinSpindle.xml",
         4,
         {{"X->Y->Z->C->A",
           {{1, 'X'}, {2, 'Y'}, {3, 'Z'}, {4, 'C'}, {5, 'A'}},
           {4000, 4000, 3000, 900, 900},
           {40000, 40000, 30000, 9000, 9000},
           "G1 X0 Y0 Z0 C0 A0 F30000",
           "X"},
          {"X->Y->W", {{1, 'X'}, {2, 'Y'}}, {4000, 4000}, {40000, 40000}, "G1 X0 Y0 F30000", "X"}},
         {{"T1", 1, "X->Y->Z->C->A", "24", "", {0, 0, 250, 0}},
          {"T2", 2, "X->Y->W", "1", "T3", {0, -450, -450, 0}},
          {"T3", 3, "X->Y->W", "1", "T2", {0, -450, -450, 90}}},
         {"G54@Table", "G55@MachineBase"},
         "Table@automaticFixtures/ClampPlate.xml"},
    };
    return table;
}

// Reads the shipped description itself from the program folder, not a copy.
class SampleMachineTest : public ::testing::TestWithParam<SampleExpectation>
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the reader's
    // pointers without checking again that the description was valid.
    void SetUp() override
    {
        m_reader.SetConfig(programFolder() + "/machineSample/" + GetParam().file);
        ASSERT_TRUE(m_reader.IsValid());
    }

    ConfigTestFolder m_folder;
    ConfigReader m_reader;
};

} // namespace

// Compares the reader's answers with the table row and checks that the parts of the description
// agree with each other: spindles and coordinate systems must refer to chains the machine has.
TEST_P(SampleMachineTest, ReadsAsTheFileSays)
{
    const SampleExpectation& sample = GetParam();
    EXPECT_EQ(m_reader.GetInterpolationParameters()->interpolationTime, sample.period);
    QStringList chains;
    for (const ChainExpectation& chain : sample.chains) {
        chains << chain.chain;
        EXPECT_EQ(m_reader.GetAxisMap(chain.chain, false), chain.axisMap)
            << chain.chain.toStdString();
        EXPECT_EQ(m_reader.GetAccelerations(chain.chain), chain.accelerations);
        EXPECT_EQ(m_reader.GetJerks(chain.chain), chain.jerks);
        EXPECT_EQ(m_reader.GetHomePositionCode(chain.chain), chain.homeLine);
        EXPECT_EQ(m_reader.GetChainRoot(chain.chain), chain.root);
    }
    // The names were gathered in table order, so this also checks the order and the number of
    // chains. The machine type has to equal the file name without its extension, for example
    // "GantryAC5".
    EXPECT_EQ(m_reader.GetMachineParameters()->kinematicChain, chains);
    EXPECT_EQ(m_reader.GetMachineParameters()->type, QFileInfo(sample.file).baseName());

    // The loop below indexes both lists with i, so different sizes have to end the test here.
    ASSERT_EQ(m_reader.GetSpindles().size(), sample.spindles.size());
    for (int i = 0; i < sample.spindles.size(); ++i) {
        const SpindleExpectation& expected = sample.spindles[i];
        const spindleStruct* spindle = m_reader.GetSpindle(expected.number);
        ASSERT_NE(spindle, nullptr) << expected.name.toStdString();
        // Compares pointers: the lookup by number must hand out the very entry of the list, not
        // another one with equal content. It also ties the spindle's number to its place in the
        // list.
        EXPECT_EQ(spindle, m_reader.GetSpindles()[i]);
        EXPECT_EQ(spindle->name, expected.name);
        EXPECT_EQ(spindle->parent, expected.parent);
        EXPECT_EQ(spindle->range, expected.range);
        EXPECT_EQ(spindle->coaxial, expected.coaxial);
        EXPECT_EQ(m_reader.GetSpindleInitialization(expected.number), expected.initialization);
        EXPECT_EQ(m_reader.GetChainRoot(spindle->parent), "X");
    }

    QStringList systems;
    // A system without chains, or one that names a chain the machine lacks, fails here.
    for (const workCoordinateSystemStruct* system : m_reader.GetUserCoordinateSystems()) {
        systems << system->name + "@" + system->parent;
        EXPECT_FALSE(system->kinematicChain.isEmpty());
        for (const QString& chain : system->kinematicChain)
            EXPECT_TRUE(chains.contains(chain)) << chain.toStdString();
    }
    EXPECT_EQ(systems, sample.coordinateSystems);
    ASSERT_NE(m_reader.GetUserCommand(), nullptr);
    // The keys come in ascending order while the chains are in file order, so a sorted copy is
    // compared. For TwinSpindle "X->Y->W" sorts before "X->Y->Z->C->A", the reverse of the file.
    EXPECT_EQ(m_reader.GetUserCommand()->startList.keys(), [&] {
        QStringList sorted = chains;
        sorted.sort();
        return sorted;
    }());
    // One fixture on the table, so that the machine shows it at first start; its file is shipped.
    ASSERT_EQ(m_reader.GetUserFixtureList().size(), 1);
    const UserFixtureList& row = m_reader.GetUserFixtureList().first();
    EXPECT_EQ(row.Name + "@" + row.Path, sample.fixture);
    EXPECT_EQ(row.Number, 1);
    EXPECT_TRUE(QFileInfo::exists(programFolder() + "/" + row.Path)) << row.Path.toStdString();
}

// A name missing from the collision list reads as a default false, so forgetting an axis fails
// just like switching it off. The split only counts the parts of each vector; it does not check
// that they are numbers.
TEST_P(SampleMachineTest, EveryAxisIsInTheCollisionListAndEveryVectorHasThreeNumbers)
{
    for (const numericalAxisStruct* axis : m_reader.GetNumericalAxes()) {
        EXPECT_TRUE(m_reader.GetCollisionObjectList().value(axis->name))
            << axis->name.toStdString();
        EXPECT_EQ(axis->initialization.split(' ', Qt::SkipEmptyParts).size(), 3);
        EXPECT_EQ(axis->direction.split(' ', Qt::SkipEmptyParts).size(), 3);
        EXPECT_EQ(axis->color.split(' ', Qt::SkipEmptyParts).size(), 3);
        // PlacedMachine below treats whatever is not "LINEAR" as rotary, so a third type would be
        // placed wrongly without notice.
        EXPECT_TRUE(axis->type == "LINEAR" || axis->type == "ROTATION");
    }
    for (const nonNumericalAxisStruct* axis : m_reader.GetNonNumericalAxes()) {
        EXPECT_TRUE(m_reader.GetCollisionObjectList().value(axis->name));
        EXPECT_EQ(axis->type, "FIXED");
    }
}

// The paths have to be relative, use forward slashes and stay in the machine's own folder, for
// example "machineSample/GantryAC5/". They are then resolved against the program folder.
TEST_P(SampleMachineTest, EveryModelFileExistsUnderItsExactRelativePath)
{
    QStringList paths;
    for (const numericalAxisStruct* axis : m_reader.GetNumericalAxes())
        paths << axis->modelPath;
    for (const nonNumericalAxisStruct* axis : m_reader.GetNonNumericalAxes())
        paths << axis->modelPath;
    const QString folder = QFileInfo(GetParam().file).baseName();
    for (const QString& path : paths) {
        EXPECT_TRUE(path.startsWith("machineSample/" + folder + "/")) << path.toStdString();
        EXPECT_FALSE(path.contains('\\'));
        EXPECT_TRUE(QFileInfo(path).isRelative());
        const QFileInfo file(programFolder() + "/" + path);
        ASSERT_TRUE(file.isFile()) << path.toStdString();
        // Binary STL of a machine-sized part: header, count, 50 bytes per triangle.
        QFile stl(file.filePath());
        ASSERT_TRUE(stl.open(QIODevice::ReadOnly));
        const QByteArray bytes = stl.readAll();
        // 80 bytes of header and 4 of count are the least a binary STL has; a shorter file must
        // stop here, before the count is copied out of it.
        ASSERT_GE(bytes.size(), 84);
        quint32 count = 0;
        std::memcpy(&count, bytes.constData() + 80, 4);
        // 3000 triangles, the least accepted below, make a file of 84 + 50 * 3000 = 150,084 bytes.
        // The 64-bit product keeps a huge bogus count from wrapping to a matching size.
        EXPECT_EQ(bytes.size(), 84 + 50 * static_cast<qint64>(count));
        EXPECT_GE(count, 3000u) << path.toStdString();
        EXPECT_LE(count, 50000u) << path.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, SampleMachineTest, ::testing::ValuesIn(samples()),
                         [](const ::testing::TestParamInfo<SampleExpectation>& info) {
                             // Test names may not contain a dot, so the extension is cut off:
                             // "GantryAC5.xml" becomes "GantryAC5".
                             return QFileInfo(info.param.file).baseName().toStdString();
                         });

// Works in both directions: a description in the folder without a row in samples() fails, and so
// does a row whose file is gone.
TEST(SampleMachines, EveryShippedDescriptionIsTestedAndTheSettingNamesOne)
{
    QStringList tested;
    for (const SampleExpectation& sample : samples())
        tested << sample.file;
    QStringList shipped =
        QDir(programFolder() + "/machineSample").entryList({"*.xml"}, QDir::Files, QDir::Name);
    shipped.removeAll("defaultLoadingAutoClamp.xml"); // the default fixture, no machine
    tested.sort();
    EXPECT_EQ(shipped, tested);

    // The setting is stored relative to the program folder, so the folder is put in front before
    // the file is looked up.
    const QSettings settings(programFolder() + "/data.ini", QSettings::IniFormat);
    const QString used = settings.value("Config/UsedConfig").toString();
    EXPECT_EQ(used, "machineSample/GantryAC5.xml");
    EXPECT_TRUE(QFileInfo(programFolder() + "/" + used).isFile());
}

// ---------------------------------------------------------------------------------------------
// Geometry: the models placed as the scene places them.

namespace {

using Mesh = std::shared_ptr<fcl::BVHModel<fcl::OBBRSSf>>;

// A triangle soup with its collision model. The model pointer stays null when the file could not
// be opened or the name was unknown, so it must not be used without a successful load.
struct LoadedMesh
{
    std::vector<fcl::Vector3f> vertices;
    std::vector<fcl::Triangle> triangles;
    Mesh model;
};

// Expects a complete binary STL, because the offsets are computed from its triangle count. Corners
// are not shared between triangles: triangle i owns the vertices 3i, 3i + 1 and 3i + 2.
LoadedMesh readStl(const QString& path)
{
    LoadedMesh mesh;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return mesh;
    const QByteArray bytes = file.readAll();
    quint32 count = 0;
    std::memcpy(&count, bytes.constData() + 80, 4);
    for (quint32 i = 0; i < count; ++i) {
        // A record holds twelve floats: the normal, then three corners. The loop over k starts at
        // 1 to skip the normal. The stride is 50, not 48, because two attribute bytes follow the
        // floats; triangle 1 therefore starts at byte 134.
        float v[12];
        std::memcpy(v, bytes.constData() + 84 + 50 * i, sizeof v);
        for (int k = 1; k < 4; ++k)
            mesh.vertices.emplace_back(v[3 * k], v[3 * k + 1], v[3 * k + 2]);
        mesh.triangles.emplace_back(3 * i, 3 * i + 1, 3 * i + 2);
    }
    mesh.model = std::make_shared<fcl::BVHModel<fcl::OBBRSSf>>();
    // fcl takes geometry only between beginModel and endModel, and endModel builds the tree of
    // bounding volumes that collision queries walk.
    mesh.model->beginModel();
    mesh.model->addSubModel(mesh.vertices, mesh.triangles);
    mesh.model->endModel();
    return mesh;
}

// Missing or unreadable parts become 0, so an empty text gives the zero vector.
fcl::Vector3f vectorOf(const QString& text)
{
    const QStringList parts = text.split(' ', Qt::SkipEmptyParts);
    return {parts.value(0).toFloat(), parts.value(1).toFloat(), parts.value(2).toFloat()};
}

// The scene's kinematics: a linear axis moves its model by direction * value - initialization,
// a rotary axis rotates it about its direction and moves it by twice minus its initialization,
// a fixed part moves by its initialization and the offsets of the coordinate systems on it;
// every node is placed in its parent's frame.
class PlacedMachine
{
public:
    // Turns each chain into parent links: "X->Y->Z->C->A" makes X the parent of Y, Y of Z, and so
    // on. The first name gets no parent. Chains that share a beginning, such as "X->Y->W", write
    // the same link again. The reader is kept by reference and has to outlive this object.
    explicit PlacedMachine(const ConfigReader& reader) : m_reader(reader)
    {
        for (const QString& chain : reader.GetMachineParameters()->kinematicChain) {
            const QStringList names = chain.split("->");
            for (int i = 1; i < names.size(); ++i)
                m_parent[names[i]] = names[i - 1];
        }
        // Several systems may sit on one part, so their offsets are added up rather than replaced.
        for (const workCoordinateSystemStruct* system : reader.GetUserCoordinateSystems()) {
            const fcl::Vector3f before = m_shift.value(system->parent, fcl::Vector3f::Zero());
            m_shift.insert(system->parent, before + vectorOf(system->initialization));
        }
    }

    // Walks up the parent links and multiplies from the left, so a part follows every axis before
    // it in the chain. The recursion ends at a name without a parent; a chain that led back to
    // itself would not end. Axes missing from values stand at 0.
    fcl::Transform3f World(const QString& name, const QMap<QString, float>& values) const
    {
        fcl::Transform3f local = fcl::Transform3f::Identity();
        if (const numericalAxisStruct* axis = numerical(name)) {
            const fcl::Vector3f direction = vectorOf(axis->direction);
            const fcl::Vector3f init = vectorOf(axis->initialization);
            const float value = values.value(name);
            if (axis->type == "LINEAR") {
                // For example, direction 0 0 1, value -300 and initialization 0 0 -1150 move the
                // model by -300 + 1150 = 850 in Z.
                local.translation() = direction * value - init;
            } else {
                // Axis values are in degrees and Eigen wants radians and a unit vector, hence the
                // conversion and the normalizing.
                local.linear() =
                    Eigen::AngleAxisf(value / 180.0f * float(M_PI), direction.normalized())
                        .toRotationMatrix();
                local.translation() = -2.0f * init;
            }
        } else {
            // A name that is neither a numerical axis nor a fixed part keeps the identity and sits
            // right at its parent.
            for (const nonNumericalAxisStruct* axis : m_reader.GetNonNumericalAxes()) {
                if (axis->name == name)
                    local.translation() =
                        vectorOf(axis->initialization) + m_shift.value(name, fcl::Vector3f::Zero());
            }
        }
        const auto parent = m_parent.find(name);
        return parent == m_parent.end() ? local : World(parent.value(), values) * local;
    }

    // Returns null for a name that is no numerical axis. World uses this to tell axes from fixed
    // parts, and the travel test to find out whether the machine has a W.
    const numericalAxisStruct* numerical(const QString& name) const
    {
        for (const numericalAxisStruct* axis : m_reader.GetNumericalAxes()) {
            if (axis->name == name)
                return axis;
        }
        return nullptr;
    }

private:
    // A reference, not a copy: the axis pointers handed out belong to the reader.
    const ConfigReader& m_reader;
    QMap<QString, QString> m_parent;
    QMap<QString, fcl::Vector3f> m_shift;
};

// Inherits SetUp and the loaded reader, so the geometry is checked against the same description as
// the texts. The vertices returned by Model are in the part's own frame; World is needed to place
// them.
class SampleGeometryTest : public SampleMachineTest
{
protected:
    LoadedMesh Model(const QString& name) const
    {
        for (const numericalAxisStruct* axis : m_reader.GetNumericalAxes()) {
            if (axis->name == name)
                return readStl(programFolder() + "/" + axis->modelPath);
        }
        for (const nonNumericalAxisStruct* axis : m_reader.GetNonNumericalAxes()) {
            if (axis->name == name)
                return readStl(programFolder() + "/" + axis->modelPath);
        }
        return {};
    }

    // An Eigen box starts out empty and grows with each vertex, so a mesh that failed to load
    // gives an empty box and not one around the origin.
    static Eigen::AlignedBox3f Bounds(const LoadedMesh& mesh)
    {
        Eigen::AlignedBox3f box;
        for (const fcl::Vector3f& v : mesh.vertices)
            box.extend(v);
        return box;
    }
};

} // namespace

TEST_P(SampleGeometryTest, RotaryModelsTurnAboutTheirRealAxes)
{
    // C turns about the vertical line through the pivot: its model is round about that line.
    const Eigen::AlignedBox3f c = Bounds(Model("C"));
    // The pivot is the origin of the model's own frame, so a box centred on x = 0 and y = 0 is
    // what a part that is round about the vertical line must have.
    EXPECT_NEAR(c.center().x(), 0, 1e-3);
    EXPECT_NEAR(c.center().y(), 0, 1e-3);
    // A turns about the horizontal X line through the pivot, which runs through its trunnion.
    const Eigen::AlignedBox3f a = Bounds(Model("A"));
    EXPECT_NEAR(a.center().x(), 0, 1e-3);
    EXPECT_NEAR(a.center().y(), 0, 1e-3);
    EXPECT_NEAR(a.max().z(), 100, 0.5);
    // The spindle nose, where T1's initialization puts the tool, is the model's lowest point.
    EXPECT_NEAR(a.min().z(), -m_reader.GetSpindleInitialization(1)[2], 0.5);
    for (const char* name : {"C", "A"}) {
        const numericalAxisStruct* axis = PlacedMachine(m_reader).numerical(name);
        EXPECT_EQ(axis->type, "ROTATION");
        // With an initialization of zero the shift of twice minus that vector vanishes, so the
        // axis turns about the model's origin. Any other value would move the pivot away from it.
        EXPECT_EQ(vectorOf(axis->initialization), fcl::Vector3f::Zero());
    }
    // A turn of A by 90 degrees swings the nose from below the pivot to its side.
    const PlacedMachine machine(m_reader);
    const fcl::Vector3f nose(0, 0, -250);
    // Subtracting the placed origin removes the position of the parent axes and leaves only how
    // the nose is turned relative to the pivot.
    const fcl::Vector3f down =
        machine.World("A", {}) * nose - machine.World("A", {}) * fcl::Vector3f::Zero();
    const fcl::Vector3f side = machine.World("A", {{"A", 90}}) * nose -
                               machine.World("A", {{"A", 90}}) * fcl::Vector3f::Zero();
    EXPECT_TRUE(down.isApprox(fcl::Vector3f(0, 0, -250), 1e-4f));
    // The sign matters: a positive turn about +X takes (0, 0, -250) to (0, 250, 0); an axis
    // pointing the other way would give -250 in Y.
    EXPECT_TRUE(side.isApprox(fcl::Vector3f(0, 250, 0), 1e-4f)) << side.transpose();
}

// C and A are left out of the position map and stand at 0, so only the three linear axes
// contribute. Each adds its value along its direction minus its initialization, which is why the
// pivot ends up at the programmed point minus the sum.
TEST_P(SampleGeometryTest, MachinePositionIsThePivotPositionPlusTheInitializations)
{
    const PlacedMachine machine(m_reader);
    fcl::Vector3f sum = fcl::Vector3f::Zero();
    for (const char* name : {"X", "Y", "Z"})
        sum += vectorOf(machine.numerical(name)->initialization);
    const QMap<QString, float> at{{"X", 1000}, {"Y", 700}, {"Z", -300}};
    const fcl::Vector3f pivot = machine.World("A", at) * fcl::Vector3f::Zero();
    EXPECT_TRUE(pivot.isApprox(fcl::Vector3f(1000, 700, -300) - sum, 1e-5f)) << pivot.transpose();
}

TEST_P(SampleGeometryTest, NothingMovingTouchesTheBaseOrTheTableAnywhereInTravel)
{
    const PlacedMachine machine(m_reader);
    QStringList moving;
    for (const numericalAxisStruct* axis : m_reader.GetNumericalAxes())
        moving << axis->name;
    QMap<QString, LoadedMesh> meshes;
    for (const QString& name : moving + QStringList{"MachineBase", "Table"})
        meshes[name] = Model(name);

    // Both ends of an axis's travel, lower first.
    auto limits = [&](const QString& name) {
        const numericalAxisStruct* axis = machine.numerical(name);
        return QVector<float>{axis->lower.toFloat(), axis->upper.toFloat()};
    };
    int checked = 0;
    // Tries the eight corners of the X, Y, Z travel with two angles of C and three of A, which
    // makes 48 poses. Each moving part is tested against both fixed parts in every pose.
    for (float x : limits("X"))
        for (float y : limits("Y"))
            for (float z : limits("Z"))
                for (float c : {0.0f, 90.0f})
                    for (float a : {-90.0f, 0.0f, 90.0f}) {
                        QMap<QString, float> at{{"X", x}, {"Y", y}, {"Z", z}, {"C", c}, {"A", a}};
                        // Only a machine with a second head has a W. It is held at its lower limit
                        // here instead of the 0 that World would assume.
                        if (machine.numerical("W"))
                            at["W"] = machine.numerical("W")->lower.toFloat();
                        for (const QString& part : moving) {
                            // The object shares the loaded mesh and only carries a new placement,
                            // so a file is read once and not for every pose.
                            const fcl::CollisionObjectf object(meshes[part].model,
                                                               machine.World(part, at));
                            for (const QString fixed : {"MachineBase", "Table"}) {
                                // The fixed parts are placed with an empty position map, since no
                                // axis moves them.
                                const fcl::CollisionObjectf other(meshes[fixed].model,
                                                                  machine.World(fixed, {}));
                                fcl::CollisionRequestf request;
                                fcl::CollisionResultf result;
                                EXPECT_FALSE(CollisionObjectBuilder::Collide(&object, &other,
                                                                             request, result))
                                    << part.toStdString() << " touches " << fixed.toStdString()
                                    << " at X" << x << " Y" << y << " Z" << z << " C" << c << " A"
                                    << a;
                                ++checked;
                            }
                        }
                    }
    // Without this, a machine whose list of axes came back empty would pass with nothing tested.
    EXPECT_GT(checked, 0);
}

// Puts Z at its lower limit with the other axes at 0. T1's initialization 0 0 250 is negated to
// get the nose in A's own frame, (0, 0, -250); its world height must then lie between 20 and 100.
TEST_P(SampleGeometryTest, SpindleNoseReachesDownToJustAboveTheTable)
{
    const PlacedMachine machine(m_reader);
    const float zLower = machine.numerical("Z")->lower.toFloat();
    const auto t1 = m_reader.GetSpindleInitialization(1);
    const fcl::Vector3f nose =
        machine.World("A", {{"Z", zLower}}) * fcl::Vector3f(-t1[0], -t1[1], -t1[2]);
    EXPECT_GT(nose.z(), 20.0f);
    EXPECT_LT(nose.z(), 100.0f);
}

// Tests of the base fixture are not repeated for a derived one, so this suite needs its own
// instantiation with the same machines.
INSTANTIATE_TEST_SUITE_P(Shipped, SampleGeometryTest, ::testing::ValuesIn(samples()),
                         [](const ::testing::TestParamInfo<SampleExpectation>& info) {
                             return QFileInfo(info.param.file).baseName().toStdString();
                         });

// Runs the generator into a temporary folder and compares byte for byte, so a change to the
// generator also requires new shipped models, and a model edited by hand fails.
TEST(SampleMachineModels, AreExactlyWhatOurGeneratorWrites)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // Both subfolders are made before the generator starts, so it finds them below the path it is
    // given.
    QDir(out.path()).mkpath("GantryAC5");
    QDir(out.path()).mkpath("TwinSpindle");
    QProcess generator;
    generator.start(QStringLiteral(GEN_MACHINE_MESHES), {out.path()});
    // False also when the program could not be started at all, not only after the two minutes. The
    // exit code means something only once this has passed.
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    int compared = 0;
    for (const QString machine : {"GantryAC5", "TwinSpindle"}) {
        const QDir written(out.path() + "/" + machine);
        const QDir shipped(programFolder() + "/machineSample/" + machine);
        // Equal name lists catch extra models on either side; the loop alone would overlook a
        // shipped file that the generator no longer writes.
        EXPECT_EQ(written.entryList({"*.stl"}), shipped.entryList({"*.stl"}));
        for (const QString& name : written.entryList({"*.stl"})) {
            QFile a(written.filePath(name)), b(shipped.filePath(name));
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            // Compared inside EXPECT_TRUE so that a difference prints the short file name and not
            // the contents of two binary files.
            EXPECT_TRUE(a.readAll() == b.readAll())
                << machine.toStdString() << "/" << name.toStdString();
            ++compared;
        }
    }
    // The models of both machines together. The fixed number catches the case where both folders
    // list nothing, and it has to be raised when a model is added.
    EXPECT_EQ(compared, 15);
}
