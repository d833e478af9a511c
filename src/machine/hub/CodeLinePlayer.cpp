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
    const QString& line = codeLines.at(index);
    if (delayPattern.match(line).hasMatch()) {
        playing = false;
        delaying = true;
        return;
    }
    if (sendLine)
        sendLine(line);
    const int last = codeLines.size() - 1;
    if (index >= last)
        endOfProgram();
    else
        index = qMin(index + step, last);
}

void CodeLinePlayer::DelayFinished()
{
    delaying = false;
    index += 10;
    playing = true;
}

void CodeLinePlayer::PlayOrPause()
{
    if (playing) {
        playing = false;
        return;
    }
    if (delaying) {
        // Play while a delay is pending: the delay is over at once.
        DelayFinished();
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
    playing = false;
    delaying = false;
    index = 0;
    step = 2;
    if (resetMachine)
        resetMachine();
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
