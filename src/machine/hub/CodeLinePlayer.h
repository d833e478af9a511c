#pragma once
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

// The play logic of the code-line player, apart from its window: the loaded lines, the current
// line, the step, looping, and whether it plays or waits out a delay line. The window
// (VESK::myTimer) turns the playing and delaying flags into its two timers and calls Tick on
// each timeout; everything here can be driven without timers or widgets.
//
// Every read of a line is bounds-checked: the current line may lie beyond the program after a
// delay skip or after a shorter program was loaded while playing; such a tick ends the program.
class CodeLinePlayer
{
public:
    // Where lines go and how the machine is reset (the window points them at the machine hub
    // when it exists); unset hooks do nothing.
    std::function<void(const QString&)> sendLine;
    std::function<void()> resetMachine;
    std::function<void()> resetCollided;

    // Resets the machine and loads the text's non-empty lines (split at line feeds, nothing
    // trimmed). Neither stops playing nor moves the current line.
    void SetCodeList(const QString& text);

    // One timer tick while playing: a delay line pauses (the window waits a second, then
    // DelayFinished); any other line is sent and the current line advances by the step, never
    // past the last line, so the last line is always sent. After the last line the current line
    // goes back to the first and playing stops unless it loops.
    void Tick();
    // The second after a delay line has passed: playing goes on ten lines further, or on the
    // last line when the program ends sooner (nothing when no delay is pending).
    void DelayFinished();

    // The play button: pauses while playing or delaying; otherwise hands the slider back to the
    // timer and plays a loaded program.
    void PlayOrPause();
    // The reset button: stops, step 2, first line, machine reset.
    void Reset();
    // The window closes: stops, first line, step 2, machine reset, collision marks cleared.
    void Close();
    void Forward();  // step + 1, at most maxStep
    void Backward(); // step - 1, at least minStep
    // The slider was pressed: playing stops and the slider drives the machine.
    void SliderPressed();
    // The slider moved to value while it drives the machine: that line becomes the current one
    // and is sent (a value outside the program sends nothing).
    void SliderMoved(int value);
    // Stops playing, a pending delay included (a collision or a spindle status change, when the
    // window asks for it).
    void Stop()
    {
        playing = false;
        delaying = false;
    }

    int LineCount() const { return codeLines.size(); }

    QStringList codeLines;
    int step = 1;
    const int maxStep = 10;
    const int minStep = 1;
    const int delaySkip = 10;
    int index = 0;
    bool loop = true;
    bool playing = false;
    bool delaying = false;
    bool sliderDrives = true; // until the first Play
    const QRegularExpression delayPattern{QStringLiteral("(DLY,\\d+)")};

private:
    void endOfProgram();
    bool isDelayLine(int line) const;
    int lineAfterDelay(int delayLine) const;
};
