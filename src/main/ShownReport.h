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
// CORVANTA_WORKPIECE names an STL file that, before that first frame, becomes a work piece of the
// first user coordinate system of the first work coordinate system, put down at the origin
// CORVANTA_WORKPIECE_ORIGIN ("x y z") and placed by the automatic placement of every fixture on
// the machine; the report then adds " placed=<x> <y> <z>" (the origin after placement). After the
// move line it adds " collided=<name>,<name>" (the nodes marked as colliding).
//
// CORVANTA_VIEW_NODE names a scene node (for example a fixture) that the camera frames, from the
// same direction, before those frames are taken.
//
// Without the variables nothing changes.
namespace ShownReport {

bool Requested();

// Arms the report on the shown window.
void Arm(Corvanta& window);

} // namespace ShownReport
