#pragma once
// The sample gantry's description with the problems a hand-edited description has, each of which
// the program starts without a part of the machine for: a guard whose model is no mesh, a hood
// whose parent is no axis, a chain naming an axis the machine lacks, two rotary axes with one id
// and a rotary axis turning about nothing.
#include <QByteArray>

namespace TroubledMachine {

// The description text, made from the shipped GantryAC5.xml.
inline QByteArray FromSample(QByteArray sample)
{
    sample.replace("<kinematic>X->Y->Z->C->A</kinematic>\n        </kinematicChain>",
                   "<kinematic>X->Y->Z->C->A->B</kinematic>\n        </kinematicChain>");
    // C turns about nothing; A takes C's id.
    sample.replace("<direction>0 0 1</direction>\n            <type>ROTATION</type>",
                   "<direction>0 0 0</direction>\n            <type>ROTATION</type>");
    sample.replace("<modelPath>machineSample/GantryAC5/A.stl</modelPath>\n            "
                   "<isRTCP>true</isRTCP>\n            <id>5</id>",
                   "<modelPath>machineSample/GantryAC5/A.stl</modelPath>\n            "
                   "<isRTCP>true</isRTCP>\n            <id>4</id>");
    sample.replace("    </nonNumericalAxis>",
                   "        <axis>\n"
                   "            <name>Guard</name>\n"
                   "            <parent></parent>\n"
                   "            <color>0.9 0.9 0.2</color>\n"
                   "            <initialization>0 0 0</initialization>\n"
                   "            <type>FIXED</type>\n"
                   "            <modelPath>machineSample/Troubled/Guard.stl</modelPath>\n"
                   "            <direction>0 0 1</direction>\n"
                   "            <lower>0</lower>\n"
                   "            <upper>0</upper>\n"
                   "        </axis>\n"
                   "        <axis>\n"
                   "            <name>Hood</name>\n"
                   "            <parent>Q</parent>\n"
                   "            <color>0.9 0.9 0.2</color>\n"
                   "            <initialization>0 0 0</initialization>\n"
                   "            <type>FIXED</type>\n"
                   "            <modelPath>machineSample/GantryAC5/Table.stl</modelPath>\n"
                   "            <direction>0 0 1</direction>\n"
                   "            <lower>0</lower>\n"
                   "            <upper>0</upper>\n"
                   "        </axis>\n"
                   "    </nonNumericalAxis>");
    return sample;
}

// What the guard's model file holds: words, no mesh.
inline QByteArray GuardModel()
{
    return "this is the guard's drawing number, not a mesh\n";
}

} // namespace TroubledMachine
