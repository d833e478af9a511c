#pragma once
#include <QString>
#include <QStringList>

#include <vector>

class SoNode;

// The naming configuration (data/UniquelyIdentifies.json): name prefixes of the things the
// program creates, the kind flags of machine nodes, the section separator and the prefixes and
// extensions of NC output files; and the numbering of new names so that they do not repeat.
// Read once on first use; never reloaded.
class getUniquelyIdentifies
{
public:
    static getUniquelyIdentifies* getInstance();

    // Drops the process-wide object so that the next getInstance reads the file again (tests).
    static void ResetForTesting();

    // The next free number among the first digit run of each name.
    static int getNextNumber(const QStringList& names);

    // Sorted walk for the next free number; never a number of v and never below the smallest.
    static int findFreeNumber(std::vector<int> v);

    // The next free number among the numeric suffixes of the nodes' scene names; -1 when a
    // suffix does not fit an integer.
    static int makeUniquelyIdentifies(const std::vector<SoNode*>& nodes);

    QString filePath;
    QString userCoordinateSystem;
    QString trajectoryNodeNamePrefix;
    QString userCodeItemNamePrefix;
    QString megerItemNamePrefix;
    QString drillItemNamePrefix;
    QString isoCodeTopItemNamePrefix;
    QString isoCodeChildItemNamePrefix;
    QString mergeCodeTopItemNamePrefix;
    QString machineNodeTopItemNamePrefix;
    QString rectangularSpiralItemNamePrefix;
    QString leftTableProcessing;
    QString rightTableProcessing;
    QString alternateProcessing;
    QString consecutiveProcessing;
    QString draggerNodeName;
    QString userFixtureNamePrefix;
    QString userFixtureBlockNamePrefix;
    QString userModelNamePrefix;
    QString automaticAdjustmentStringPath;
    QString section;
    QString leftOutputFileExtension;
    QString rightOutputFileExtension;
    QString mergeOutputFileExtension;
    QString tandemOutputFileExtension;
    QString leftOutputFilePrefix;
    QString rightOutputFilePrefix;
    QString tandemOutputFilePrefix;
    QString mergeOutputFilePrefix;
    QString numericalAxisFlag;
    QString nonNumericalAxisFlag;
    QString ucsFlag;
    QString wcsFlag;
    QString workPieceFlag;
    QString userFixtureFlag;
    QString userFixtureBlockFlag;

    // The key names of the file, in reading order.
    static const QStringList& Keys();

    // The field of a key (nullptr for an unknown key).
    QString* Field(const QString& key);

private:
    getUniquelyIdentifies();
};
