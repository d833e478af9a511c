#pragma once
#include "CodeLinePlayer.h"

#include <QIcon>
#include <QSlider>
#include <QTimer>
#include <QWidget>

class QPushButton;
class QToolButton;

namespace VESK {

// The player's slider: tells when the user presses it, before the normal press handling.
class mySlider : public QSlider
{
    Q_OBJECT

public:
    using QSlider::QSlider;

signals:
    void emit_status();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The code-line player: a small floating window that plays a program into the machine scene,
// one line per 2 ms tick, with play/pause, reset, faster, slower, loop and stop-on-collision
// buttons and a slider over the lines. Its logic is a CodeLinePlayer; the window keeps the two
// timers (the 2 ms tick and the one-second delay) in step with it.
//
// One process-wide window (getInstance), created on first use without parent and kept to the
// end of the process; tests destroy it with ResetForTesting. It sends its lines to the process-
// wide machine hub when one exists.
class myTimer : public QWidget
{
public:
    static myTimer* getInstance();
    static myTimer* existingInstance();
    static void ResetForTesting();

    myTimer();
    ~myTimer() override;

    // Resets the machine, loads the program's non-empty lines and sets the slider's range.
    void SetCodeList(QString text);
    // A collision or a spindle status change: stops playing when stop-on-collision is checked
    // (the program stays loaded and plays on from where it stopped).
    void StopWhenAsked();

    bool IsPlaying() const { return playTimer.isActive(); }
    CodeLinePlayer& Player() { return player; }
    QTimer* PlayTimer() { return &playTimer; }
    QTimer* DelayTimer() { return &delayTimer; }

    // The handlers of the timers, buttons and slider (called directly by tests).
    void PlayNextLine();
    void DelayFinished();
    void PlayOrPause();
    void ResetPlayback();
    void StepForward();
    void StepBackward();
    void SliderPressed();
    void SendSliderLine(int value);
    void LoadFile();

    QPushButton* playButton = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* forwardButton = nullptr;
    QPushButton* backwardButton = nullptr;
    QPushButton* loopButton = nullptr;
    QPushButton* stopOnCollisionButton = nullptr;
    QToolButton* loadButton = nullptr; // only with DebugFunction/IsAllowReadIsoCode
    mySlider* slider = nullptr;
    QIcon playIcon{QStringLiteral(":/Icon/play.png")};
    QIcon pauseIcon{QStringLiteral(":/Icon/pause.png")};

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void InitializeButtons();
    // Starts or stops the timers as the player's state asks.
    void syncTimers();

    CodeLinePlayer player;
    QTimer playTimer;
    QTimer delayTimer;
};

} // namespace VESK
