#pragma once
#include "CoinInit.h"
#include "LanguageReader.h"
#include "LogCapture.h"
#include "MeshGen.h"
#include "TempProgramFolder.h"
#include "getUniquelyIdentifies.h"

#include <Inventor/SbLinear.h>

#include <fcl/common/types.h>

#include <gtest/gtest.h>

#include <cmath>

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
