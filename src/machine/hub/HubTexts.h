#pragma once
#include <QString>

// The interface texts of the machine scene hub and its player and streamer windows.
namespace HubTexts {

// A text of the language group "MotionNodeManager".
QString Text(const QString& key);
// A text of a sub-object of that group (for example "InitialChainInfo"/"S1").
QString Text(const QString& subObject, const QString& key);
// A text of the language group "MyTimer" (the code-line player).
QString PlayerText(const QString& key);

} // namespace HubTexts
