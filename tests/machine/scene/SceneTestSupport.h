#pragma once
#include "CoinInit.h"
#include "CollisionObjectBuilder.h"
#include "LanguageReader.h"
#include "LogCapture.h"
#include "LogHandler.h"
#include "NotARegularFile.h"
#include "ProgramFolder.h"
#include "SceneLinks.h"
#include "TempProgramFolder.h"
#include "TestMeshes.h"
#include "getUniquelyIdentifies.h"

#include <Inventor/SbLinear.h>

#include <fcl/common/types.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>

// A scene test: Coin initialised (no GL), a temporary program folder holding the shipped
// language files and naming configuration, and a fresh log capture.
class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SharedMethods::InitCoinDatabase();
        VESK::LanguageReader::ResetForTesting();
        getUniquelyIdentifies::ResetForTesting();
        log.Clear();
    }
    void TearDown() override
    {
        VESK::LanguageReader::ResetForTesting();
        getUniquelyIdentifies::ResetForTesting();
    }

    // Writes a mesh file into the program folder and returns its path.
    QString WriteMesh(const QString& relative, const QByteArray& bytes) const
    {
        return folder.Write(relative, bytes);
    }

    // Writes a box model (binary STL) into the program folder and returns its path.
    QString WriteBox(const QString& relative, const TestMeshes::Point& lo,
                     const TestMeshes::Point& hi) const
    {
        return folder.Write(relative, TestMeshes::BinaryStl(TestMeshes::Box(lo, hi)));
    }

    TempProgramFolder folder{{QStringLiteral("language"), QStringLiteral("data"),
                              QStringLiteral("data.ini")}};
    LogCapture log;
};

// Element-wise comparison of two transforms.
inline ::testing::AssertionResult TransformNear(const fcl::Transform3f& actual,
                                               const fcl::Transform3f& expected, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(actual.matrix()(r, c) - expected.matrix()(r, c)) > tolerance)
                return ::testing::AssertionFailure()
                       << "element (" << r << "," << c << ") is " << actual.matrix()(r, c)
                       << ", expected " << expected.matrix()(r, c);
    return ::testing::AssertionSuccess();
}

// A column-vector transform from a rotation about an axis (degrees) followed by a translation.
inline fcl::Transform3f MakeTransform(const Eigen::Vector3f& axis, float degrees,
                                      const Eigen::Vector3f& translation)
{
    fcl::Transform3f t = fcl::Transform3f::Identity();
    t.translation() = translation;
    t.linear() = Eigen::AngleAxisf(degrees * float(M_PI) / 180.0f, axis.normalized())
                     .toRotationMatrix();
    return t;
}

// Holds a reference for the test's lifetime, as a parent group would.
template <typename T>
struct Held
{
    explicit Held(T* n) : node(n) { node->ref(); }
    ~Held() { node->unref(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return node; }
    T* node;
};

// Stands in for the machine scene hub and records what the nodes ask of it.
class RecordingHub : public SceneHubServices
{
public:
    RecordingHub() { SceneHubServices::Install(this); }
    ~RecordingHub() override { SceneHubServices::Install(nullptr); }
    void UpdateCollisionObject(const QStringList& path) override { updates.append(path); }
    void ResetCollided() override { ++resets; }
    void StopPlayerWhenAsked() override { ++stops; }

    QList<QStringList> updates;
    int resets = 0;
    int stops = 0;
};

// Runs body in a child process with the program's own log handler, which ends the process with
// exit code 1 on a fatal message, and returns the child's log. The child re-runs the test, so
// the log folder is passed on through the environment.
inline QString RunExpectingFatalExit(const std::function<void()>& body)
{
    static const char* kFolderVariable = "CORVANTA_SCENE_FATAL_LOG_FOLDER";
    std::unique_ptr<QTemporaryDir> ownFolder;
    if (!qEnvironmentVariableIsSet(kFolderVariable)) {
        ownFolder = std::make_unique<QTemporaryDir>();
        qputenv(kFolderVariable, ownFolder->path().toUtf8());
    }
    const QString folder = qEnvironmentVariable(kFolderVariable);
    EXPECT_EXIT(
        {
            VESK::LanguageReader::getInstance(); // texts from the test's folder
            ProgramFolder::SetUserPath(folder);
            qInstallMessageHandler(LogMessageHandler);
            body();
        },
        ::testing::ExitedWithCode(1), "");
    qunsetenv(kFolderVariable);
    QFile log(folder + QStringLiteral("/log.txt"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// A box in face-set form: three indices and -1 per triangle.
inline void BoxMesh(const TestMeshes::Point& lo, const TestMeshes::Point& hi,
                    QVector<SbVec3f>& vertices, QVector<int>& indices)
{
    vertices.clear();
    indices.clear();
    for (const TestMeshes::Triangle& t : TestMeshes::Box(lo, hi)) {
        for (const TestMeshes::Point& p : t) {
            indices << vertices.size();
            vertices << SbVec3f(p[0], p[1], p[2]);
        }
        indices << -1;
    }
}

// The collision object of a box.
inline CollisionObjectPtr BoxObject(const TestMeshes::Point& lo, const TestMeshes::Point& hi,
                                    const fcl::Transform3f& place = fcl::Transform3f::Identity())
{
    QVector<SbVec3f> vertices;
    QVector<int> indices;
    BoxMesh(lo, hi, vertices, indices);
    return CollisionObjectBuilder::createCollisionObject(vertices, indices, SbName("box"), place);
}
