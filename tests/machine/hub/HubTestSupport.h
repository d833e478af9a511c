/*
 * Gives hub tests a machine to work on: a description is assembled as XML, written with its box
 * models into a program folder, loaded into the process-wide ConfigReader and turned into a hub by
 * MotionNodeManager. The small helpers produce single XML elements, and XyzaMachine joins them
 * into a machine that a test can still alter before Build. The hub is process-wide too, so the
 * configuration has to be loaded before getInstance, and a second machine within one test needs
 * DropHubProcessObjects in between.
 */
#pragma once
#include "CoinInit.h"
#include "HubProcessObjects.h"
#include "LanguageReader.h"
#include "LogCapture.h"
#include "MotionNodeManager.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"
#include "TestMachineXml.h"
#include "TestMeshes.h"
#include "ToolsManager.h"
#include "getUniquelyIdentifies.h"
#include "myTimer.h"
#include "readConfig.h"

#include <gtest/gtest.h>

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Stands in the global namespace beside the Qt type, where gtest finds it by argument-dependent
// lookup. An empty list prints as a pair of braces.
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '{';
    for (int i = 0; i < list.size(); ++i)
        *out << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *out << '}';
}

// The node name of the user coordinate system numbered n.
inline QString Ucs(int n)
{
    return getUniquelyIdentifies::getInstance()->userCoordinateSystem + QString::number(n);
}

// A hub test: a program folder holding the shipped interface texts, naming configuration,
// settings and sample machines; the process-wide configuration filled from a machine file and
// the process-wide hub built from it; everything process-wide dropped again afterwards.
class HubTest : public ::testing::Test
{
protected:
    // Coin must be initialised before scene nodes are created. The drop removes what an earlier
    // test may have left, and the log is cleared last so that messages from these steps do not
    // count as the test's own.
    void SetUp() override
    {
        SharedMethods::InitCoinDatabase();
        DropHubProcessObjects();
        log.Clear();
    }
    // Runs while folder, prompts and log still exist, because gtest calls TearDown before it
    // destroys the fixture object and its members.
    void TearDown() override { DropHubProcessObjects(); }

    // The hub of one of the shipped sample machines.
    MotionNodeManager* BuildSample(const QString& file)
    {
        ConfigReader::getInstance()->SetConfig(folder.FilePath("machineSample/" + file));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns a pointer.
        EXPECT_TRUE(ConfigReader::getInstance()->IsValid()) << qPrintable(file);
        return MotionNodeManager::getInstance();
    }

    // The hub of a machine description written by the test.
    MotionNodeManager* Build(const TestMachineXml& machine)
    {
        ConfigReader::getInstance()->SetConfig(folder.Write("machine.xml", machine.Bytes()));
        EXPECT_TRUE(ConfigReader::getInstance()->IsValid());
        return MotionNodeManager::getInstance();
    }

    // X->Y->Z with a spindle on Z and a rotary axis A (id 5) far beside it, G54 at the
    // root, nothing ever touches; the interpolation period is periodMs milliseconds.
    TestMachineXml XyzaMachine(const QString& periodMs = QStringLiteral("2"))
    {
        const QString box = Box("unit", {0, 0, 0}, {1, 1, 1});
        // A's box keeps its x between 5000 and 5001 even when it turns about 1 0 0. The unit box
        // on the linear axes, whose limits are -1000 and 1000 by default, reaches 1001 at most, so
        // the two stay far apart.
        const QString far = Box("far", {5000, 5000, 5000}, {5001, 5001, 5001});
        TestMachineXml machine;
        // The semicolon starts a new segment: A is a head of its own and is not carried by Z, so
        // the spindle's chain is X, Y and Z.
        machine.Set("machineParameters", Chains({"X->Y->Z;A"}))
            .Set("numericalAxis",
                 "<numericalAxis>" + NumericalAxis("X", 1, "LINEAR", "1 0 0", "0 0 0", box) +
                     NumericalAxis("Y", 2, "LINEAR", "0 1 0", "0 0 0", box) +
                     NumericalAxis("Z", 3, "LINEAR", "0 0 1", "0 0 0", box) +
                     NumericalAxis("A", 5, "ROTATION", "1 0 0", "0 0 0", far) +
                     "</numericalAxis>")
            .Set("nonNumericalAxis", "<nonNumericalAxis/>")
            .Set("spindle", "<spindle>" + Spindle("T1", "X->Y->Z") + "</spindle>")
            .Set("interpolationParameters",
                 "<interpolationParameters><interpolationTime>" + periodMs +
                     "</interpolationTime><minAcceleration>120</minAcceleration>"
                     "<rapidThreshold>7000</rapidThreshold><decelerationAngle>11"
                     "</decelerationAngle><angleThreshold>84</angleThreshold>"
                     "<angleMaxFeedrate>1100</angleMaxFeedrate><deltaG0>90</deltaG0>"
                     "<deltaG1>40</deltaG1><interpolationSmooth>0.5</interpolationSmooth>"
                     "</interpolationParameters>")
            .Set("userCoordinateSystem",
                 "<userCoordinateSystem>" + Wcs("G54", "", "0 0 0") + "</userCoordinateSystem>")
            .Set("collisionObjectList", CollisionList({}))
            .Set("userFixtureList", "<userFixtureList/>");
        // Returned unbuilt so that a test can still replace a section with Set, as the one for a
        // fixture row without a file does.
        return machine;
    }

    MotionNodeManager* BuildXyza(const QString& periodMs = QStringLiteral("2"))
    {
        return Build(XyzaMachine(periodMs));
    }

    // Writes a box model into the program folder; returns its path relative to the folder.
    QString Box(const QString& name, const TestMeshes::Point& lo, const TestMeshes::Point& hi)
    {
        // The name alone decides the file, so a second call with the same name in one test writes
        // over the earlier box; different boxes need different names.
        const QString relative = "m/" + name + ".stl";
        folder.Write(relative, TestMeshes::BinaryStl(TestMeshes::Box(lo, hi)));
        return relative;
    }

    // One numerical axis entry with a box model.
    QString NumericalAxis(const QString& name, int id, const QString& type,
                          const QString& direction, const QString& initialization,
                          const QString& model, const QString& home = "0",
                          const QString& lower = "-1000", const QString& upper = "1000")
    {
        return TestMachineXml::Axis({{"name", name},
                                     {"nickName", name},
                                     {"homePosition", home},
                                     {"lower", lower},
                                     {"upper", upper},
                                     {"color", "0.2 0.4 0.6"},
                                     {"initialization", initialization},
                                     {"direction", direction},
                                     {"type", type},
                                     {"modelPath", model},
                                     {"id", QString::number(id)}});
    }

    QString Part(const QString& name, const QString& parent, const QString& model,
                 const QString& lower = "0")
    {
        // Unlike a numerical axis, a part names its parent itself instead of being placed by the
        // chains, and it carries no id or home position.
        return TestMachineXml::Axis({{"name", name},
                                     {"parent", parent},
                                     {"color", "0.5 0.5 0.5"},
                                     {"initialization", "0 0 0"},
                                     {"type", "LINEAR"},
                                     {"modelPath", model},
                                     {"direction", "0 0 1"},
                                     {"lower", lower},
                                     {"upper", "1000"}});
    }

    static QString Spindle(const QString& name, const QString& parent,
                           const QString& coaxial = QString(), const QString& range = "1",
                           const QString& start = "M3 S#", const QString& stop = "M5")
    {
        // The placeholders do not follow the parameter order: coaxial fills %5 and parent %6.
        // Passing the texts to arg in one call replaces them in a single pass, so a percent sign
        // inside a text is not taken for a placeholder.
        return QStringLiteral("<spindle><name>%1</name><initialization>0 0 0 0</initialization>"
                              "<startString>%2</startString><reverseString>true</reverseString>"
                              "<stopString>%3</stopString><checkString></checkString>"
                              "<toolChangeString>M6 T#</toolChangeString><range>%4</range>"
                              "<coaxial>%5</coaxial><parent>%6</parent><color>0.7 0.7 0.7</color>"
                              "<direction>0 0 -1</direction></spindle>")
            .arg(name, start, stop, range, coaxial, parent);
    }

    static QString Chains(const QStringList& chains)
    {
        return TestMachineXml::MachineParameters(chains, "HubTestMachine");
    }

    static QString Wcs(const QString& name, const QString& parent, const QString& offset,
                       const QString& chain = "X->Y->Z")
    {
        // The name is written twice, as name and as nickname. An empty parent leaves the system at
        // the root, as with G54 in XyzaMachine.
        return QStringLiteral("<userCoordinateSystem><parent>%2</parent><nickName>%1</nickName>"
                              "<initialization>%3</initialization><name>%1</name><kinematicChain>"
                              "<kinematic>%4</kinematic></kinematicChain></userCoordinateSystem>")
            .arg(name, parent, offset, chain);
    }

    static QString CollisionList(const QVector<QPair<QString, bool>>& pairs)
    {
        QString xml = "<collisionObjectList>";
        for (const auto& pair : pairs)
            xml += QStringLiteral("<pair key=\"%1\" value=\"%2\"/>")
                       .arg(pair.first, pair.second ? "true" : "false");
        return xml + "</collisionObjectList>";
    }

    // Declared first and so destroyed last, after the prompts and the log.
    TempProgramFolder folder{{QStringLiteral("language"), QStringLiteral("data"),
                              QStringLiteral("data.ini"), QStringLiteral("machineSample")}};
    ScopedPrompts prompts;
    LogCapture log;
};
