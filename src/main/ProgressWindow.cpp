#include "ProgressWindow.h"

#include "LanguageReader.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

QString text(const char* key)
{
    return VESK::Tr(QStringLiteral("LongWork"), QLatin1String(key));
}

constexpr int kSteps = 1000;

} // namespace

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    m_step = new QLabel(this);
    m_step->setWordWrap(true);
    layout->addWidget(m_step);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, kSteps);
    layout->addWidget(m_bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(text("CancelButton"), this);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [] { LongWork::Cancel(); });
}

void ProgressWindow::Begin(const QString& title, bool cancellable)
{
    setWindowTitle(title);
    m_step->setText(title);
    m_bar->setValue(0);
    m_cancel->setText(text("CancelButton"));
    m_cancel->setEnabled(cancellable);
    m_cancel->setVisible(cancellable);
    m_cancelling = false;
}

void ProgressWindow::SetProgress(double share, const QString& step)
{
    m_bar->setValue(int(share * kSteps));
    if (!m_cancelling)
        m_step->setText(step.isEmpty() ? windowTitle() : step);
}

void ProgressWindow::ShowCancelling()
{
    m_cancelling = true;
    m_cancel->setEnabled(false);
    m_step->setText(text("CancellingMsg"));
}

void ProgressWindow::reject()
{
    // The window stays until the action is over; closing it is asking to cancel.
    if (m_cancel->isEnabled())
        LongWork::Cancel();
}

void ProgressView::Show(const QString& title, bool cancellable)
{
    // Shown again once a question of the work was answered, no window has the focus yet: the
    // one taken before stands.
    QWidget* active = QApplication::activeWindow();
    if (active && active != m_window && active->isVisible())
        m_workedIn = active;
    m_window->Begin(title, cancellable);
    // A window manager keeps a modal window above the window it belongs to and gives that window
    // the focus when it goes. Belonging to the main window, it gave the main window the focus
    // also when the user worked in another one (the import, whose question the work asked),
    // which then stayed on top without the keyboard until it was clicked: it belongs to the
    // window the user works in.
    QWidget* owner = m_workedIn && m_workedIn->isVisible() ? m_workedIn.data()
                                                             : m_window->parentWidget();
    m_window->winId();
    if (owner && owner->windowHandle())
        m_window->windowHandle()->setTransientParent(owner->windowHandle());
    m_window->show();
}

void ProgressView::Update(double share, const QString& step)
{
    m_window->SetProgress(share, step);
}

void ProgressView::ShowCancelling()
{
    m_window->ShowCancelling();
}

void ProgressView::Hide()
{
    m_window->hide();
}
