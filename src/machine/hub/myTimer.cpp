/*
 * Plays a loaded program on the machine by sending its lines to the motion hub. The window's
 * buttons, slider and two timers pass events to the player object, which keeps the line index and
 * the playing and delaying flags and acts on the hub through three callbacks. After a call that
 * may change those flags, syncTimers brings the timers in line with them, so a new handler that
 * starts or stops playback must call it too. One shared instance serves the program and keeps its
 * state while the window is closed.
 */
#include "myTimer.h"
#include "WindowPlacement.h"

#include "HubTexts.h"
#include "LanguageReader.h"
#include "MotionNodeManager.h"
#include "NcWords.h"
#include "ParaReader.h"
#include "Prompts.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QToolButton>

namespace VESK {

namespace {

myTimer* g_player = nullptr;

} // namespace

void mySlider::mousePressEvent(QMouseEvent* event)
{
    // Sent before the base class handles the press, as that may already move the slider: the
    // player hears of the press first and of the new value after it.
    emit emit_status();
    QSlider::mousePressEvent(event);
}

myTimer* myTimer::getInstance()
{
    if (!g_player)
        g_player = new myTimer;
    return g_player;
}

// Returns null when no player exists yet, for callers that must not bring the window into being.
myTimer* myTimer::existingInstance()
{
    return g_player;
}

void myTimer::ResetForTesting()
{
    delete g_player;
    g_player = nullptr;
}

myTimer::myTimer() : QWidget(nullptr)
{
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setWindowTitle(HubTexts::PlayerText("Title"));
    setWindowIcon(QIcon(QStringLiteral(":/Icon/play.png")));
    setObjectName(QStringLiteral("myTimer"));

    // The callbacks look the hub up at each call instead of keeping a pointer, so the player can
    // outlive it. Without a hub the call is dropped, and none is created.
    player.sendLine = [](const QString& line) {
        if (MotionNodeManager* hub = MotionNodeManager::existingInstance())
            hub->reciveAdjustmentString(line);
    };
    player.resetMachine = [] {
        // With full set to false, only the numerical axes go back to their start positions;
        // fixtures and user coordinate systems stay.
        if (MotionNodeManager* hub = MotionNodeManager::existingInstance())
            hub->ResetMachine(false, true);
    };
    player.resetCollided = [] {
        if (MotionNodeManager* hub = MotionNodeManager::existingInstance())
            hub->ResetCollided();
    };

    // At 2 ms there are at most 500 ticks a second. The delay timer fires once, one second after
    // its start.
    playTimer.setInterval(2);
    connect(&playTimer, &QTimer::timeout, this, &myTimer::PlayNextLine);
    delayTimer.setSingleShot(true);
    delayTimer.setInterval(1000);
    connect(&delayTimer, &QTimer::timeout, this, &myTimer::DelayFinished);
    InitializeButtons();
}

myTimer::~myTimer()
{
    // Clears the shared pointer however the window is destroyed, so the next getInstance makes a
    // new one instead of returning a dead one.
    if (g_player == this)
        g_player = nullptr;
}

void myTimer::InitializeButtons()
{
    auto* form = new QFormLayout(this);
    auto* controls = new QHBoxLayout;
    form->addRow(controls);

    auto button = [this, controls](const char* icon, const char* key) {
        auto* b = new QPushButton(this);
        b->setIcon(QIcon(QString::fromLatin1(icon)));
        b->setIconSize(QSize(45, 45));
        b->setToolTip(HubTexts::PlayerText(QString::fromLatin1(key)));
        b->setWhatsThis(HubTexts::PlayerText(QString::fromLatin1(key)));
        controls->addWidget(b);
        return b;
    };
    playButton = button(":/Icon/play.png", "PlayButton");
    connect(playButton, &QPushButton::clicked, this, &myTimer::PlayOrPause);
    resetButton = button(":/Icon/stop.png", "ResetButton");
    connect(resetButton, &QPushButton::clicked, this, &myTimer::ResetPlayback);
    forwardButton = button(":/Icon/forward.png", "ForwardButton");
    connect(forwardButton, &QPushButton::clicked, this, &myTimer::StepForward);
    backwardButton = button(":/Icon/backward.png", "BackwardButton");
    connect(backwardButton, &QPushButton::clicked, this, &myTimer::StepBackward);
    loopButton = button(":/Icon/loop.png", "LoopButton");
    loopButton->setCheckable(true);
    loopButton->setChecked(true);
    connect(loopButton, &QPushButton::toggled, this, [this](bool on) { player.loop = on; });
    stopOnCollisionButton = button(":/Icon/collision.png", "StopOnCollised");
    stopOnCollisionButton->setCheckable(true);
    stopOnCollisionButton->setChecked(true);
    stopOnCollisionButton->setStyleSheet(
        QStringLiteral("QCheckBox::indicator { width: 25px; height: 25px; }"));

    const ParaReader settings;
    // The button for loading a program from disk exists only when the settings switch it on;
    // otherwise loadButton is not set here.
    if (ParaReader::IsTrue(settings.Text(QStringLiteral("DebugFunction/IsAllowReadIsoCode")))) {
        loadButton = new QToolButton(this);
        loadButton->setArrowType(Qt::RightArrow);
        loadButton->setIconSize(QSize(45, 45));
        connect(loadButton, &QToolButton::clicked, this, &myTimer::LoadFile);
        controls->addWidget(loadButton);
    }
    controls->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    slider = new mySlider(Qt::Horizontal, this);
    slider->setRange(0, 0);
    form->addRow(slider);
    connect(slider, &mySlider::emit_status, this, &myTimer::SliderPressed);
    connect(slider, &QSlider::valueChanged, this, &myTimer::SendSliderLine);
}

// Makes the timers match the player's flags and can be called at any time. A timer that already
// runs is left alone, because starting it again would restart its interval: a delay 600 ms old
// would then last 1600 ms in all.
void myTimer::syncTimers()
{
    if (player.playing) {
        if (!playTimer.isActive())
            playTimer.start();
    } else {
        playTimer.stop();
    }
    if (player.delaying) {
        if (!delayTimer.isActive())
            delayTimer.start();
    } else {
        delayTimer.stop();
    }
}

void myTimer::SetCodeList(QString text)
{
    player.SetCodeList(text);
    // A narrower range pulls the slider back; that must not send a line of the new program to
    // the machine just reset for it.
    const QSignalBlocker quiet(slider);
    // Slider values are line indexes from 0: ten lines give 0 to 9, and an empty program gives 0
    // to 0 instead of ending at -1.
    slider->setRange(0, qMax(0, player.LineCount() - 1));
}

// Stops playback only while the collision button is ticked; otherwise the program runs on.
void myTimer::StopWhenAsked()
{
    if (!stopOnCollisionButton->isChecked())
        return;
    player.Stop();
    syncTimers();
}

void myTimer::PlayNextLine()
{
    player.Tick();
    syncTimers();
    // Follows the tick, which may have moved the index. A changed value emits valueChanged, so
    // SendSliderLine also runs during playback and not only when the user drags.
    slider->setValue(player.index);
}

void myTimer::DelayFinished()
{
    player.DelayFinished();
    syncTimers();
}

void myTimer::PlayOrPause()
{
    // Read before the call below, which changes these flags. A pending delay counts as running.
    const bool wasRunning = player.playing || player.delaying;
    player.PlayOrPause();
    syncTimers();
    if (wasRunning)
        playButton->setIcon(pauseIcon);
    else if (player.playing)
        playButton->setIcon(playIcon);
}

void myTimer::ResetPlayback()
{
    playTimer.stop();
    delayTimer.stop();
    player.index = 0;
    slider->setValue(0);
    player.Reset();
    syncTimers();
}

void myTimer::StepForward()
{
    player.Forward();
}

void myTimer::StepBackward()
{
    player.Backward();
}

void myTimer::SliderPressed()
{
    player.SliderPressed();
    syncTimers();
}

void myTimer::SendSliderLine(int value)
{
    player.SliderMoved(value);
}

void myTimer::LoadFile()
{
    Prompts::FileRequest request;
    request.parent = this;
    request.caption = QStringLiteral("Open");
    request.directory = QStringLiteral(".");
    request.filter = QStringLiteral("*.nc *.anc");
    const QString path = Prompts::Handler().GetOpenFileName(request);
    if (path.isEmpty())
        return;
    QByteArray content;
    const BoundedFile::Status read = BoundedFile::Read(path, BoundedFile::Kind::Program, &content);
    if (read == BoundedFile::Status::TooLarge) {
        Prompts::Warning(this, windowTitle(), FileTooLargeText(path, BoundedFile::Kind::Program));
        return;
    }
    // Other read failures are only logged, and the program loaded before stays in place.
    if (read != BoundedFile::Status::Read) {
        qDebug() << "Failed to open file: " + path;
        return;
    }
    // Carriage returns go, as a file opened as text loses them. A program from another system
    // may write its words with blanks ("X 16.339").
    SetCodeList(NcWords::JoinWordBlanks(QString::fromUtf8(content.replace("\r", ""))));
}

// Opens the window with the play button near the pointer, ready to be clicked.
void myTimer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const QPoint centre = playButton->mapTo(this, playButton->rect().center());
    const QPoint pointer = QCursor::pos();
    const int frame = frameGeometry().height() - geometry().height();
    // The button's centre and half the frame's height are taken from the pointer's position:
    // pointer (500, 400), centre (40, 30) and a frame of 30 give (460, 355).
    move(pointer.x() - centre.x(), pointer.y() - centre.y() - frame / 2);
    // Near the screen's edge the play button cannot be under the pointer: the window stays whole
    // on the screen.
    WindowPlacement::FitOnScreen(this);
}

// Closing only hides the shared instance, so playback must be halted here or the timers would go
// on driving the machine unseen. The order is that of ResetPlayback, with Close in place of Reset.
void myTimer::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    playTimer.stop();
    delayTimer.stop();
    player.index = 0;
    slider->setValue(0);
    player.Close();
    syncTimers();
}

} // namespace VESK
