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
// Without the variables nothing changes.
namespace ShownReport {

bool Requested();

// A report run has no user to answer questions: every dialog is answered as if cancelled (a
// message box with its fallback button), with a line in the log. Installed before the window is
// made, so that opening a project named on the command line cannot wait for an answer.
void AnswerPromptsUnattended();

// Arms the report on the shown window.
void Arm(Corvanta& window);

} // namespace ShownReport
