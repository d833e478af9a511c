#include "Prompts.h"

#include "LongWork.h"
#include "WindowPlacement.h"

#include <QColorDialog>
#include <QDebug>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QInputDialog>
#include <QThread>

#include <mutex>

namespace Prompts {

namespace {

// The slot that Install replaces. It has no lock: while an application object exists, Handler
// reads it on the GUI thread only, so Install belongs on that thread too.
std::unique_ptr<PromptHandler>& currentHandler()
{
    // Allocated and never freed, so a prompt made while static objects are being destroyed still
    // finds a handler.
    static std::unique_ptr<PromptHandler>* handler =
        new std::unique_ptr<PromptHandler>(std::make_unique<QtPromptHandler>());
    return *handler;
}

QMessageBox::Icon iconOf(MessageKind kind)
{
    // No default label, so that a compiler that checks enum switches points here when a kind is
    // added; Plain leaves the switch and gets no icon.
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Critical:
        return QMessageBox::Critical;
    case MessageKind::Question:
        return QMessageBox::Question;
    case MessageKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

// With no screen this warning is the only trace of the question, so it carries the title and text
// along with the kind of prompt.
void logUnanswered(const char* what, const QString& title, const QString& text)
{
    qWarning() << "No screen to ask on; answered as cancelled:" << what << title << text;
}

// The common path of Information, Warning, Critical and Question: the arguments become one
// request, so that an installed handler sees the whole question, and the handler is looked up anew
// for each call.
QMessageBox::StandardButton ask(MessageKind kind, QWidget* parent, const QString& title,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton,
                                const QString& windowIconPath)
{
    MessageRequest request;
    request.kind = kind;
    request.parent = parent;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    request.windowIconPath = windowIconPath;
    return Handler().Message(request);
}

// The messages of worker threads, kept for the GUI thread while a WorkerMessages lives.
struct WorkerStore
{
    // Guards both fields below: workers add to the list while the GUI thread starts, empties or
    // ends the collection.
    std::mutex mutex;
    bool collecting = false;
    std::vector<WorkerMessages::Kept> kept;
};

WorkerStore& workerStore()
{
    static WorkerStore store;
    return store;
}

// Without an application object there is no GUI thread to compare with, so any thread counts as
// it; the Qt handler then finds itself headless and logs instead of showing.
bool onGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

// What a thread other than the GUI thread is given: it can show nothing, so messages are kept
// (or, with nobody to show them, logged) and every other request is answered as cancelled.
class WorkerThreadHandler : public PromptHandler
{
public:
    // The worker goes on at once with the fallback answer. What the user clicks when the message
    // is shown later does not reach it, so a Yes/No question from a worker is answered No.
    QMessageBox::StandardButton Message(const MessageRequest& request) override
    {
        keep(request, false);
        return FallbackAnswer(request);
    }
    // Marked as a notice, so that ShowMessages later shows it without waiting, as it would have
    // been on the GUI thread.
    void Notice(const MessageRequest& request) override { keep(request, true); }
    // The empty result is the same one a user's Cancel gives, so a caller needs no separate path
    // for worker threads. The other requests below follow the same rule with their own empty
    // value.
    std::optional<QString> GetItem(const ItemRequest& request) override
    {
        refuse("item", request.title);
        return std::nullopt;
    }
    std::optional<QString> GetText(const TextRequest& request) override
    {
        refuse("text", request.title);
        return std::nullopt;
    }
    std::optional<double> GetDouble(const NumberRequest& request) override
    {
        refuse("number", request.title);
        return std::nullopt;
    }
    std::optional<int> GetInt(const NumberRequest& request) override
    {
        refuse("integer", request.title);
        return std::nullopt;
    }
    QString GetOpenFileName(const FileRequest& request) override
    {
        refuse("open file", request.caption);
        return QString();
    }
    QStringList GetOpenFileNames(const FileRequest& request) override
    {
        refuse("open files", request.caption);
        return QStringList();
    }
    QString GetSaveFileName(const FileRequest& request) override
    {
        refuse("save file", request.caption);
        return QString();
    }
    QString GetExistingDirectory(const FileRequest& request) override
    {
        refuse("folder", request.caption);
        return QString();
    }
    QColor GetColor(const ColorRequest& request) override
    {
        refuse("colour", request.title);
        return QColor();
    }
    // The dialog is left untouched, even its title, because widgets may be used on the GUI thread
    // only; hence the empty title in the log.
    int RunDialog(QDialog&) override
    {
        refuse("dialog", QString());
        return QDialog::Rejected;
    }

private:
    static void keep(const MessageRequest& request, bool notice)
    {
        WorkerStore& store = workerStore();
        // Held over both the test and the append, so a message that races with the end of the
        // collection is either kept before the list is cleared or logged, never added afterwards.
        const std::lock_guard<std::mutex> lock(store.mutex);
        if (store.collecting) {
            store.kept.push_back({request, notice});
            return;
        }
        qWarning().noquote() << "A message asked for off the GUI thread is not shown:"
                             << request.title << request.text;
    }
    static void refuse(const char* what, const QString& title)
    {
        qWarning().noquote() << "A" << what << "asked for off the GUI thread is refused:" << title;
    }
};

// Runs a dialog the user must answer before the program goes on. During a long action the
// progress window steps aside while it is open (see LongWork::Asking), and an action the user has
// cancelled asks nothing more: then nothing is shown and there is no result.
// A box shows at most this many lines of its text: the list of a job's failed items may run to
// thousands, and a box taller than the screen has its buttons out of reach.
constexpr int kShownLines = 30;
// Lines kept from the end of a long text: the question that closes a list.
constexpr int kShownLastLines = 3;

// The box's text; a long one is shown by its first lines and its last, the whole under the box's
// details, where it scrolls.
void setBoxText(QMessageBox& box, const QString& text)
{
    // Counts line breaks in the text, not the lines it takes once wrapped, so a few very long
    // lines are shown whole.
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() <= kShownLines) {
        box.setText(text);
        return;
    }
    const int first = kShownLines - kShownLastLines - 1;
    box.setText((lines.mid(0, first) + QStringList{QStringLiteral("...")} +
                 lines.mid(lines.size() - kShownLastLines))
                    .join(QLatin1Char('\n')));
    box.setDetailedText(text);
}

// An empty result means the dialog never opened, which differs from a user's refusal: Message
// turns it into the fallback answer, while the other callers treat it as rejected. The number is
// what exec returns, a button for a message box and Accepted or Rejected for the other dialogs.
std::optional<int> runModal(QDialog& dialog)
{
    // A named object, not a temporary, because it must live until exec has returned.
    const LongWork::Asking asking;
    if (asking.ActionCancelled()) {
        qInfo().noquote() << "Not asked, the action was cancelled:" << dialog.windowTitle();
        return std::nullopt;
    }
    WindowPlacement::PreparePrompt(&dialog);
    return dialog.exec();
}

} // namespace

// The reference stays valid only until the next Install, so callers fetch it for each prompt
// instead of keeping it.
PromptHandler& Handler()
{
    if (!onGuiThread()) {
        // One object serves all worker threads; it has no fields, and what it keeps goes into the
        // locked store.
        static WorkerThreadHandler worker;
        return worker;
    }
    return *currentHandler();
}

// Starts from an empty list. The store is one for the process, so only one of these objects should
// live at a time: a second would clear the first one's messages, and its end would stop the
// collecting for both.
WorkerMessages::WorkerMessages()
{
    WorkerStore& store = workerStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    store.collecting = true;
    store.kept.clear();
}

// Messages not taken by now are dropped without being shown or logged, so TakeMessages or
// ShowMessages has to run first. Later worker messages go to the log.
WorkerMessages::~WorkerMessages()
{
    WorkerStore& store = workerStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    store.collecting = false;
    store.kept.clear();
}

std::vector<WorkerMessages::Kept> WorkerMessages::TakeMessages()
{
    WorkerStore& store = workerStore();
    const std::lock_guard<std::mutex> lock(store.mutex);
    std::vector<Kept> taken;
    // The swap empties the store and hands over the list in one step under the lock; collecting
    // goes on, so a later call returns only what has come in since.
    taken.swap(store.kept);
    return taken;
}

void WorkerMessages::ShowMessages()
{
    // The list is taken out first, so the lock is free while a box waits for the user and workers
    // can go on adding messages. Those added meanwhile wait for the next call. This has to run on
    // the GUI thread: elsewhere Handler would put the messages back into the store.
    for (const Kept& kept : TakeMessages()) {
        if (kept.notice)
            Handler().Notice(kept.request);
        else
            Handler().Message(kept.request);
    }
}

// Hands the replaced handler to the caller, who can put it back with a second Install. A null
// handler brings back the Qt one, so the slot is filled again on return.
std::unique_ptr<PromptHandler> Install(std::unique_ptr<PromptHandler> handler)
{
    std::unique_ptr<PromptHandler> previous = std::move(currentHandler());
    currentHandler() = handler ? std::move(handler) : std::make_unique<QtPromptHandler>();
    return previous;
}

// The answer when nobody can be asked: the most cautious button offered. The order of the list
// decides, before the default button: Yes and No with default Yes gives No, and a box with only Ok
// gives Ok.
QMessageBox::StandardButton FallbackAnswer(const MessageRequest& request)
{
    for (QMessageBox::StandardButton escape :
         {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close,
          QMessageBox::Ok}) {
        if (request.buttons.testFlag(escape))
            return escape;
    }
    // Reached only when none of the buttons above is offered, as with Save and Discard: a default
    // of Save is then the answer.
    if (request.defaultButton != QMessageBox::NoButton)
        return request.defaultButton;
    // Each standard button is one bit, so doubling walks from Ok upwards and the lowest one
    // offered wins: Yes and YesToAll without a default gives Yes.
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (request.buttons.testFlag(QMessageBox::StandardButton(bit)))
            return QMessageBox::StandardButton(bit);
    }
    return QMessageBox::NoButton;
}

// True also for a plain QCoreApplication or none at all, where creating a widget would abort the
// program, and for the two platform plugins that draw nothing a user could see.
bool QtPromptHandler::IsHeadless()
{
    const QString platform = QGuiApplication::platformName();
    return !qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
           platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QMessageBox::StandardButton QtPromptHandler::Message(const MessageRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("message", request.title, request.text);
        return FallbackAnswer(request);
    }
    QMessageBox box(iconOf(request.kind), request.title, QString(), request.buttons,
                    request.parent);
    setBoxText(box, request.text);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    if (!request.windowIconPath.isEmpty())
        box.setWindowIcon(QIcon(request.windowIconPath));
    // The box reports the clicked button as an int; no value means the action was cancelled and
    // the box not shown.
    const std::optional<int> answer = runModal(box);
    return answer ? QMessageBox::StandardButton(*answer) : FallbackAnswer(request);
}

// Returns at once and bypasses runModal, so a notice appears even after the long action was
// cancelled. With no parent, the box owns itself and is deleted when closed.
void QtPromptHandler::Notice(const MessageRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("notice", request.title, request.text);
        return;
    }
    // Nobody waits for a notice, so the window it was shown for may close while it is up (an
    // editor or the import window, deleted as they close): it belongs to no window, which would
    // take it along, and stays on top of them all instead.
    auto* box =
        new QMessageBox(iconOf(request.kind), request.title, QString(), request.buttons, nullptr);
    setBoxText(*box, request.text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The modality first: a message box's setWindowModality sets its window flags anew.
    box->setWindowModality(Qt::NonModal);
    // Set before show, since changing the flags of a visible window hides it.
    box->setWindowFlags(box->windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
    if (!request.windowIconPath.isEmpty())
        box->setWindowIcon(QIcon(request.windowIconPath));
    box->show();
}

std::optional<QString> QtPromptHandler::GetItem(const ItemRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("item", request.title, request.label);
        return std::nullopt;
    }
    QInputDialog dialog(request.parent);
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(request.label);
    dialog.setComboBoxItems(request.items);
    // An index outside the list gives an empty text rather than a failure.
    dialog.setTextValue(request.items.value(request.current));
    dialog.setComboBoxEditable(request.editable);
    // An empty optional compares unequal to Accepted, so a dialog that was never shown ends here
    // like a cancelled one.
    if (runModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtPromptHandler::GetText(const TextRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("text", request.title, request.label);
        return std::nullopt;
    }
    QInputDialog dialog(request.parent);
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(request.label);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(request.text);
    if (runModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    // An accepted empty text is returned as a value; only a refusal gives nullopt, so callers can
    // tell the two apart.
    return dialog.textValue();
}

std::optional<double> QtPromptHandler::GetDouble(const NumberRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("number", request.title, request.label);
        return std::nullopt;
    }
    QInputDialog dialog(request.parent);
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(request.label);
    // The decimals come first because the spin box rounds its range and value to the decimals in
    // force: 0.125 needs three of them set before it. The range precedes the value, which is
    // clamped to it: 12 in a range of 0 to 10 starts at 10.
    dialog.setDoubleDecimals(request.decimals);
    dialog.setDoubleRange(request.minimum, request.maximum);
    dialog.setDoubleValue(request.value);
    if (runModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.doubleValue();
}

std::optional<int> QtPromptHandler::GetInt(const NumberRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("integer", request.title, request.label);
        return std::nullopt;
    }
    QInputDialog dialog(request.parent);
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(request.label);
    // The casts cut a fraction toward zero instead of rounding, so a value of 2.7 starts at 2.
    dialog.setIntRange(int(request.minimum), int(request.maximum));
    dialog.setIntValue(int(request.value));
    dialog.setIntStep(1);
    if (runModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.intValue();
}

QString QtPromptHandler::GetOpenFileName(const FileRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("open file", request.caption, request.directory);
        return QString();
    }
    // A dialog object rather than QFileDialog's static function, so that runModal can hold the
    // progress window aside and skip the question after a cancel.
    QFileDialog dialog(request.parent, request.caption, request.directory, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QStringList QtPromptHandler::GetOpenFileNames(const FileRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("open files", request.caption, request.directory);
        return QStringList();
    }
    QFileDialog dialog(request.parent, request.caption, request.directory, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (runModal(dialog) != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}

QString QtPromptHandler::GetSaveFileName(const FileRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("save file", request.caption, request.directory);
        return QString();
    }
    QFileDialog dialog(request.parent, request.caption, request.directory, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added to a name typed without an extension: with the suffix "nc", "part" becomes "part.nc".
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString QtPromptHandler::GetExistingDirectory(const FileRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("folder", request.caption, request.directory);
        return QString();
    }
    QFileDialog dialog(request.parent, request.caption, request.directory);
    dialog.setFileMode(QFileDialog::Directory);
    // Takes effect only in the Directory mode set above.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QColor QtPromptHandler::GetColor(const ColorRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("colour", request.title, QString());
        // An invalid colour stands for no choice, so callers test isValid before using the result.
        return QColor();
    }
    QColorDialog dialog(request.initial, request.parent);
    dialog.setWindowTitle(request.title);
    if (runModal(dialog) != QDialog::Accepted)
        return QColor();
    return dialog.selectedColor();
}

void Notice(const MessageRequest& request)
{
    Handler().Notice(request);
}

// The behaviour for handlers that do not override it. The dialog stays the caller's, who reads its
// fields after an Accepted result; both a missing screen and a cancelled action give Rejected.
int PromptHandler::RunDialog(QDialog& dialog)
{
    if (QtPromptHandler::IsHeadless()) {
        logUnanswered("dialog", dialog.windowTitle(),
                      QLatin1String(dialog.metaObject()->className()));
        return QDialog::Rejected;
    }
    return runModal(dialog).value_or(QDialog::Rejected);
}

int QtPromptHandler::RunDialog(QDialog& dialog)
{
    // The qualified name calls the base version directly; unqualified, the call would come back
    // here without end.
    return PromptHandler::RunDialog(dialog);
}

int RunDialog(QDialog& dialog)
{
    return Handler().RunDialog(dialog);
}

// Passes no default button, as Warning and Critical do, so a fallback answer rests on the offered
// buttons alone.
QMessageBox::StandardButton Information(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        const QString& windowIconPath)
{
    return ask(MessageKind::Information, parent, title, text, buttons, QMessageBox::NoButton,
               windowIconPath);
}

QMessageBox::StandardButton Warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    const QString& windowIconPath)
{
    return ask(MessageKind::Warning, parent, title, text, buttons, QMessageBox::NoButton,
               windowIconPath);
}

QMessageBox::StandardButton Critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     const QString& windowIconPath)
{
    return ask(MessageKind::Critical, parent, title, text, buttons, QMessageBox::NoButton,
               windowIconPath);
}

// The only one of the four that takes a default button.
QMessageBox::StandardButton Question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton,
                                     const QString& windowIconPath)
{
    return ask(MessageKind::Question, parent, title, text, buttons, defaultButton, windowIconPath);
}

} // namespace Prompts
