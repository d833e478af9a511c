#pragma once
#include "LongWork.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

// The window that shows the progress of a long action of the main window's job (opening a
// project, importing programs, regenerating after a coordinate system moved, writing the NC
// file) and offers Cancel. It is modal while shown: the job cannot be changed under the action.
// Closing it (Escape, the window's close button) cancels as the button does.
//
// Made by the main window with itself as parent; shown and hidden by the long work it is
// installed for (ProgressView).
class ProgressWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget* parent);

    void Begin(const QString& title, bool cancellable);
    void SetProgress(double share, const QString& step);
    // The cancel is being carried out: no second one.
    void ShowCancelling();

    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }
    QLabel* StepLabel() const { return m_step; }

protected:
    void reject() override;

private:
    QLabel* m_step = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_cancelling = false;
};

// The long work's view in the main window: the progress window above, made hidden and shown only
// for work that lasts. Owned by the long work once installed; the window it shows belongs to the
// main window, which uninstalls the view before it goes. When it goes, the window the user worked
// in has the keyboard focus again.
class ProgressView : public LongWork::View
{
public:
    explicit ProgressView(ProgressWindow* window) : m_window(window) {}

    void Show(const QString& title, bool cancellable) override;
    void Update(double share, const QString& step) override;
    void ShowCancelling() override;
    void Hide() override;

    ProgressWindow* Window() const { return m_window; }

private:
    ProgressWindow* m_window;
    // The window that had the focus when the progress window came up (not owned).
    QPointer<QWidget> m_workedIn;
};
