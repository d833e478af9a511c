#pragma once
#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

// Every message box, question, input dialog, colour and file dialog of the program goes through
// this facade. Production shows the real Qt dialog; tests install a double that records what was
// asked and answers as the test chose, so no headless run can block on a modal dialog.
namespace Prompts {

enum class MessageKind { Information, Warning, Critical, Question, Plain };

struct MessageRequest
{
    MessageKind kind = MessageKind::Information;
    QWidget* parent = nullptr;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString windowIconPath; // a resource path such as ":/Icon/Logo.png", or empty
};

struct ItemRequest
{
    QWidget* parent = nullptr;
    QString title;
    QString label;
    QStringList items;
    int current = 0;
    bool editable = false;
};

struct TextRequest
{
    QWidget* parent = nullptr;
    QString title;
    QString label;
    QString text;
};

struct NumberRequest
{
    QWidget* parent = nullptr;
    QString title;
    QString label;
    double value = 0;
    double minimum = -2147483647;
    double maximum = 2147483647;
    int decimals = 1;
};

struct FileRequest
{
    QWidget* parent = nullptr;
    QString caption;
    QString directory;
    QString filter;
    QString defaultSuffix; // save dialogs: added to a name typed without a suffix
};

struct ColorRequest
{
    QWidget* parent = nullptr;
    QString title;
    QColor initial = Qt::white;
};

// The answering side. Every answer that can be cancelled is empty (std::nullopt, an empty text or
// an invalid colour) when the user cancelled.
class PromptHandler
{
public:
    virtual ~PromptHandler() = default;
    virtual QMessageBox::StandardButton Message(const MessageRequest& request) = 0;
    // A message that does not wait for its answer: shown, and kept until the user closes it.
    // Handlers that only record or answer take it as a message.
    virtual void Notice(const MessageRequest& request) { Message(request); }
    virtual std::optional<QString> GetItem(const ItemRequest& request) = 0;
    virtual std::optional<QString> GetText(const TextRequest& request) = 0;
    virtual std::optional<double> GetDouble(const NumberRequest& request) = 0;
    virtual std::optional<int> GetInt(const NumberRequest& request) = 0;
    virtual QString GetOpenFileName(const FileRequest& request) = 0;
    virtual QStringList GetOpenFileNames(const FileRequest& request) = 0;
    virtual QString GetSaveFileName(const FileRequest& request) = 0;
    virtual QString GetExistingDirectory(const FileRequest& request) = 0;
    virtual QColor GetColor(const ColorRequest& request) = 0;
    // A dialog of the program's own (the about dialog) run modally; returns its result code.
    // By default it is run as QtPromptHandler runs it.
    virtual int RunDialog(QDialog& dialog);
};

// The Qt dialogs. On a platform without a screen a user could answer ("offscreen", "minimal")
// nothing is shown: the request is logged and answered as if cancelled (or with the default
// button), so a run without a display never blocks.
class QtPromptHandler : public PromptHandler
{
public:
    QMessageBox::StandardButton Message(const MessageRequest& request) override;
    // A message box that stays on top, deletes itself when closed, and is not waited for.
    void Notice(const MessageRequest& request) override;
    std::optional<QString> GetItem(const ItemRequest& request) override;
    std::optional<QString> GetText(const TextRequest& request) override;
    std::optional<double> GetDouble(const NumberRequest& request) override;
    std::optional<int> GetInt(const NumberRequest& request) override;
    QString GetOpenFileName(const FileRequest& request) override;
    QStringList GetOpenFileNames(const FileRequest& request) override;
    QString GetSaveFileName(const FileRequest& request) override;
    QString GetExistingDirectory(const FileRequest& request) override;
    QColor GetColor(const ColorRequest& request) override;
    int RunDialog(QDialog& dialog) override;

    // True when dialogs cannot be answered on this platform (no real screen).
    static bool IsHeadless();
};

// The handler in use (a QtPromptHandler until another is installed). On a thread other than the
// GUI thread no dialog can be shown: there the handler keeps messages for the GUI thread while a
// WorkerMessages collects them (and answers as a cancelled box would), and refuses everything
// else with a log line.
PromptHandler& Handler();

// While one lives, the messages asked for from threads other than the GUI thread are kept, in
// order, for the GUI thread to show once the work of those threads is over (TakeMessages). Made
// and taken on the GUI thread; one at a time.
class WorkerMessages
{
public:
    WorkerMessages();
    ~WorkerMessages();
    WorkerMessages(const WorkerMessages&) = delete;
    WorkerMessages& operator=(const WorkerMessages&) = delete;

    // The messages kept so far (each with whether it was a notice), in the order asked.
    struct Kept
    {
        MessageRequest request;
        bool notice = false;
    };
    std::vector<Kept> TakeMessages();
    // Shows the kept messages through the handler in use, in order.
    void ShowMessages();
};

// Installs a handler and returns the previous one (tests restore it when done).
std::unique_ptr<PromptHandler> Install(std::unique_ptr<PromptHandler> handler);

// The answer a cancelled or unanswerable message box gives: the escape-like button among those
// offered, else the default button, else the first button offered.
QMessageBox::StandardButton FallbackAnswer(const MessageRequest& request);

// Shows a message without waiting for it (see PromptHandler::Notice).
void Notice(const MessageRequest& request);

// Runs a dialog of the program's own modally through the handler in use.
int RunDialog(QDialog& dialog);

// Shorthands for the common message boxes.
QMessageBox::StandardButton Information(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        const QString& windowIconPath = QString());
QMessageBox::StandardButton Warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    const QString& windowIconPath = QString());
QMessageBox::StandardButton Critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     const QString& windowIconPath = QString());
QMessageBox::StandardButton
Question(QWidget* parent, const QString& title, const QString& text,
         QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
         QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
         const QString& windowIconPath = QString());

} // namespace Prompts
