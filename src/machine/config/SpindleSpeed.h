#pragma once

class QWidget;

// The check of a speed against the spindle that turns it, shared by the tool editor and the
// machine scene: it needs only the machine description.
namespace SharedMethods {

// A negative speed on a spindle that may not turn in reverse becomes positive, and the user is
// told so. An unknown spindle number changes nothing.
void CheckRpmReverse(int spindleNumber, float& speed, QWidget* parent);

} // namespace SharedMethods
