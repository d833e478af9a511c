#pragma once

class Corvanta;

// A start-up report for the start-up benchmark and the tests that run the real program: when the
// environment variable CORVANTA_REPORT_SHOWN is "1", the program prints the line
// "corvanta-shown title=<window title>" once the main window is shown and its viewer has drawn a
// full frame (at once when there is no viewer), and then quits with exit code 0. When
// CORVANTA_SHOWN_SCREENSHOT names a file as well, that frame of the viewer is written there as
// an image first.
//
// CORVANTA_MOVE_LINE adds one NC line (for example "X300") that the machine scene hub applies
// after that first frame; the report then waits for the next full frame, writes it to the file
// named by CORVANTA_MOVED_SCREENSHOT (when set) and prints " moved=<line>" after the title.
// CORVANTA_EDITOR_SCREENSHOT names a file: once the report is due, the machine configuration
// editor is opened as the Setting menu opens it, drawn, and written there as an image; the report
// line then ends with " editor=<file name it shows> axes=<its number of NC axes>".
//
// CORVANTA_RESTART_MARK names a file: when it does not exist yet, the program writes "first" into
// it and restarts instead of reporting; the next start appends "again" and reports as usual.
//
// CORVANTA_OPEN_AFTER_SHOWN names a project that the window opens after that first frame, as
// File > Open would; the report then waits for the next full frame, writes it to
// CORVANTA_OPENED_SCREENSHOT (when set) and prints the window title then.
//
// Every report line ends with " dialog=" and the texts of the message boxes answered during the
// run when there were any (see AnswerMessageBoxes; when CORVANTA_DIALOG_SCREENSHOT names a file,
// the screen with the last box is written there).
//
// CORVANTA_WORKPIECE names an STL file that, before that first frame, becomes a work piece of the
// first user coordinate system of the first work coordinate system, put down at the origin
// CORVANTA_WORKPIECE_ORIGIN ("x y z") and placed by the automatic placement of every fixture on
// the machine; the report then adds " placed=<x> <y> <z>" (the origin after placement). After the
// move line it adds " collided=<name>,<name>" (the nodes marked as colliding).
//
// CORVANTA_VIEW_NODE names a scene node (for example a fixture) that the camera frames, from the
// same direction, before those frames are taken. CORVANTA_SHOW_WAYPOINTS names tool paths (their
// items' names, separated by commas) whose through points are shown then, as a click shows them.
//
// Without the variables nothing changes.
//
// Apart from the report, CORVANTA_STARTUP_SCREENSHOT names a file where a picture of the main
// window is written once it is shown and its viewer has drawn a full frame; the program prints
// "Screenshot of the window after start-up: <file>" and goes on running. run.sh uses it where
// the program runs on a virtual screen nobody can see.
namespace ShownReport {

bool Requested();

// From now on every message box is answered as soon as it is up (a reporting run has no one at
// the screen): with its escape button, No for a question, Ok for a message. The texts answered go
// to the report of an opened project.
void AnswerMessageBoxes();

// Arms the report on the shown window.
void Arm(Corvanta& window);

bool StartupScreenshotRequested();

// Arms the start-up screenshot on the shown window.
void ArmStartupScreenshot(Corvanta& window);

} // namespace ShownReport
