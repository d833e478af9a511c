#include "CodeLinePlayer.h"

void CodeLinePlayer::SetCodeList(const QString& text)
{
    if (resetMachine)
        resetMachine();
    codeLines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void CodeLinePlayer::endOfProgram()
{
    index = 0;
    if (!loop || codeLines.isEmpty())
        playing = false;
}

void CodeLinePlayer::Tick()
{
    if (!playing)
        return;
    if (index < 0 || index >= codeLines.size()) {
        endOfProgram();
        return;
    }
    if (isDelayLine(index)) {
        playing = false;
        delaying = true;
        return;
    }
    if (sendLine)
        sendLine(codeLines.at(index));
    const int last = codeLines.size() - 1;
    if (index >= last)
        endOfProgram();
    else
        index = qMin(index + step, last);
}

bool CodeLinePlayer::isDelayLine(int line) const
{
    return line >= 0 && line < codeLines.size() &&
           delayPattern.match(codeLines.at(line)).hasMatch();
}

int CodeLinePlayer::lineAfterDelay(int delayLine) const
{
    // Dwell commands are written ten times in a row: the skip passes over the repeats.
    const int last = codeLines.size() - 1;
    const int next = delayLine + delaySkip;
    if (next <= last)
        return next;
    // Near the end the skip stops on the last line so that it is still sent, unless that line
    // is a delay line itself (waiting on it again would never end): then the program is over.
    if (delayLine < last && !isDelayLine(last))
        return last;
    return codeLines.size();
}

void CodeLinePlayer::DelayFinished()
{
    if (!delaying)
        return;
    delaying = false;
    index = lineAfterDelay(index);
    playing = true;
}

void CodeLinePlayer::PlayOrPause()
{
    if (playing || delaying) {
        // A pause during a delay keeps the delay line current: the next Play waits on it again.
        Stop();
        return;
    }
    sliderDrives = false;
    if (!codeLines.isEmpty())
        playing = true;
}

void CodeLinePlayer::Reset()
{
    playing = false;
    delaying = false;
    step = 2;
    index = 0;
    if (resetMachine)
        resetMachine();
}

void CodeLinePlayer::Close()
{
    Reset();
    if (resetCollided)
        resetCollided();
}

void CodeLinePlayer::Forward()
{
    step = qMin(step + 1, maxStep);
}

void CodeLinePlayer::Backward()
{
    step = qMax(step - 1, minStep);
}

void CodeLinePlayer::SliderPressed()
{
    playing = false;
    delaying = false;
    sliderDrives = true;
}

void CodeLinePlayer::SliderMoved(int value)
{
    if (!sliderDrives)
        return;
    index = value;
    if (value >= 0 && value < codeLines.size() && sendLine)
        sendLine(codeLines.at(value));
}
