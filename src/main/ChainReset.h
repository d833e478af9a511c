#pragma once
#include <QString>
#include <QStringList>

// The machine descriptions the user may switch to (Setting > Change machine): the "*.xml" files
// of the machineSample folders (the program folder's and the user folder's, where an imported
// package put its own) that hold a "machineParameters" element, each as the setting
// "Config/UsedConfig" names it: "machineSample/" followed by the file name.
namespace ChainReset {

// The candidates in case-insensitive name order; files that cannot be read as XML up to such an
// element are left out.
QStringList Candidates();

// True when the file is a regular file whose XML reaches a start element "machineParameters".
bool HasMachineParameters(const QString& path);

// The index of current among the candidates, 0 when it is not one of them.
int PreselectedIndex(const QStringList& candidates, const QString& current);

} // namespace ChainReset
