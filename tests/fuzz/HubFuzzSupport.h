#pragma once
#include <QString>

class MotionNodeManager;

// What every fuzz target of the machine scene hub shares: a headless Qt application, a silent
// log, a private copy of the program folder (texts, settings, the sample machines, no tool
// library) and the hub of the sample gantry, built once per process, before the first input
// (LLVMFuzzerInitialize), because building it is expensive. The hub and the application live to
// the end of the process.
namespace HubFuzz {

// The process-wide hub of machineSample/GantryAC5.xml, built on the first call, which this
// library's LLVMFuzzerInitialize makes.
MotionNodeManager* Hub();

// The machine as a new input should find it: collision check on, everything moved back, the
// project's fixtures and user coordinate systems dropped. Ends the process when the hub was not
// built before the first input.
MotionNodeManager* FreshHub();

// The input as text (invalid UTF-8 is replaced, as a text file read by the program would be).
QString Text(const unsigned char* data, unsigned long size);

} // namespace HubFuzz
