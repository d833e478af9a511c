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
// Without the variables nothing changes.
namespace ShownReport {

bool Requested();

// Arms the report on the shown window.
void Arm(Corvanta& window);

} // namespace ShownReport
