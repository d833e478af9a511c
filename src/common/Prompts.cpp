#include "Prompts.h"

#include "WindowPlacement.h"

#include <QColorDialog>
#include <QDialog>
#include <QDebug>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QInputDialog>

namespace Prompts {

namespace {

std::unique_ptr<PromptHandler>& currentHandler()
{
    static std::unique_ptr<PromptHandler>* handler =
        new std::unique_ptr<PromptHandler>(std::make_unique<QtPromptHandler>());
    return *handler;
}

QMessageBox::Icon iconOf(MessageKind kind)
{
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

void logUnanswered(const char* what, const QString& title, const QString& text)
{
    qWarning() << "No screen to ask on; answered as cancelled:" << what << title << text;
}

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

} // namespace

PromptHandler& Handler()
{
    return *currentHandler();
}

std::unique_ptr<PromptHandler> Install(std::unique_ptr<PromptHandler> handler)
{
    std::unique_ptr<PromptHandler> previous = std::move(currentHandler());
    currentHandler() = handler ? std::move(handler) : std::make_unique<QtPromptHandler>();
    return previous;
}

QMessageBox::StandardButton FallbackAnswer(const MessageRequest& request)
{
    for (QMessageBox::StandardButton escape :
         {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close,
          QMessageBox::Ok}) {
        if (request.buttons.testFlag(escape))
            return escape;
    }
    if (request.defaultButton != QMessageBox::NoButton)
        return request.defaultButton;
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (request.buttons.testFlag(QMessageBox::StandardButton(bit)))
            return QMessageBox::StandardButton(bit);
    }
    return QMessageBox::NoButton;
}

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
    QMessageBox box(iconOf(request.kind), request.title, request.text, request.buttons,
                    request.parent);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    if (!request.windowIconPath.isEmpty())
        box.setWindowIcon(QIcon(request.windowIconPath));
    WindowPlacement::PreparePrompt(&box);
    return QMessageBox::StandardButton(box.exec());
}

void QtPromptHandler::Notice(const MessageRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("notice", request.title, request.text);
        return;
    }
    auto* box = new QMessageBox(iconOf(request.kind), request.title, request.text, request.buttons,
                                request.parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlags(box->windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
    box->setWindowModality(Qt::NonModal);
    if (!request.windowIconPath.isEmpty())
        box->setWindowIcon(QIcon(request.windowIconPath));
    WindowPlacement::PreparePrompt(box);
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
    dialog.setTextValue(request.items.value(request.current));
    dialog.setComboBoxEditable(request.editable);
    WindowPlacement::PreparePrompt(&dialog);
    if (dialog.exec() != QDialog::Accepted)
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
    WindowPlacement::PreparePrompt(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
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
    dialog.setDoubleDecimals(request.decimals);
    dialog.setDoubleRange(request.minimum, request.maximum);
    dialog.setDoubleValue(request.value);
    WindowPlacement::PreparePrompt(&dialog);
    if (dialog.exec() != QDialog::Accepted)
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
    dialog.setIntRange(int(request.minimum), int(request.maximum));
    dialog.setIntValue(int(request.value));
    dialog.setIntStep(1);
    WindowPlacement::PreparePrompt(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.intValue();
}

QString QtPromptHandler::GetOpenFileName(const FileRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("open file", request.caption, request.directory);
        return QString();
    }
    QFileDialog dialog(request.parent, request.caption, request.directory, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    WindowPlacement::PreparePrompt(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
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
    WindowPlacement::PreparePrompt(&dialog);
    if (dialog.exec() != QDialog::Accepted)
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
    dialog.setDefaultSuffix(request.defaultSuffix);
    WindowPlacement::PreparePrompt(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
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
    dialog.setOption(QFileDialog::ShowDirsOnly);
    WindowPlacement::PreparePrompt(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QColor QtPromptHandler::GetColor(const ColorRequest& request)
{
    if (IsHeadless()) {
        logUnanswered("colour", request.title, QString());
        return QColor();
    }
    QColorDialog dialog(request.initial, request.parent);
    dialog.setWindowTitle(request.title);
    WindowPlacement::PreparePrompt(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QColor();
    return dialog.selectedColor();
}

void Notice(const MessageRequest& request)
{
    Handler().Notice(request);
}

int PromptHandler::RunDialog(QDialog& dialog)
{
    if (QtPromptHandler::IsHeadless()) {
        logUnanswered("dialog", dialog.windowTitle(),
                      QLatin1String(dialog.metaObject()->className()));
        return QDialog::Rejected;
    }
    WindowPlacement::PreparePrompt(&dialog);
    return dialog.exec();
}

int QtPromptHandler::RunDialog(QDialog& dialog)
{
    return PromptHandler::RunDialog(dialog);
}

int RunDialog(QDialog& dialog)
{
    return Handler().RunDialog(dialog);
}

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

QMessageBox::StandardButton Question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton,
                                     const QString& windowIconPath)
{
    return ask(MessageKind::Question, parent, title, text, buttons, defaultButton, windowIconPath);
}

} // namespace Prompts
