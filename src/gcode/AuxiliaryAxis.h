#pragma once
#include <QString>

class ConfigReader;

// The auxiliary axis of one kinematic chain: the chain's NC axis of id 6, which moves alongside
// the five main axes without being part of their geometry. A top item of the job tree makes one
// for its chain when the chain has such an axis and shares it (std::shared_ptr) with its header
// and tail records, the G-code converter, the time-optimal resampling and the axis-value
// extraction, so that generated code carries the axis as one more column with its own limits,
// acceleration and jerk. A plain record: its users read the fields directly.
class AuxiliaryAxis
{
public:
    int Id = 0;
    QString Name;     // the NC letter; its first character is the column letter of resampled code
    QString NickName; // its first character is the letter of the homing command
    QString Chain;    // the chain text the record was made for
    double Homing = 0;
    double Current = 0; // present position: the axis starts at its lower limit
    double Lower = 0;
    double Upper = 0;
    double Acc = 0;
    double Jerk = 0;
    double MaxVelocity = 0; // units per minute; 0 when the description gives none

    // Fills the record from the chain's id-6 axis of the process-wide machine configuration.
    // Returns false, with a warning in the log and only Chain set, when the chain has no such
    // axis (the caller is expected to have checked).
    bool SetupFromChain(const QString& chain);
    bool SetupFromChain(const ConfigReader& config, const QString& chain);

    // Ten "Label:value" lines for the top item's debug dump.
    QString ToText() const;

    // "<NickName><Homing with 3 decimals>", a one-word line that moves the axis home.
    QString GetHomingCommand() const;
};
