/*
 * Stands in for the user's dialogs during a test: a request is first written to m_asked, then,
 * unless it is a dialog run, takes the front answer of one shared queue, so answers must be queued
 * in the order the code under test asks. An answer of the wrong type is used up and counts as a
 * cancel. ScopedPrompts puts such a double in place of the current handler and hands that one back
 * at its end.
 */
#include "RecordingPrompts.h"

#include <QDialog>

// Takes the front answer off whatever its type. A scripted cancel comes back as an optional
// holding nullopt_t, an empty queue as an empty optional; callers test for the type they want, so
// both end the same way.
std::optional<RecordingPrompts::Answer> RecordingPrompts::next()
{
    if (m_answers.empty())
        return std::nullopt;
    Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

QMessageBox::StandardButton RecordingPrompts::Message(const Prompts::MessageRequest& request)
{
    m_asked.push_back({"message", request.title, request.text, {}, request.kind, request.buttons});
    m_asked.back().parent = request.parent;
    const auto answer = next();
    if (answer && std::holds_alternative<QMessageBox::StandardButton>(*answer))
        return std::get<QMessageBox::StandardButton>(*answer);
    // Reached with no answer, a cancel or an answer that isn't a button.
    return Prompts::FallbackAnswer(request);
}

std::optional<QString> RecordingPrompts::GetItem(const Prompts::ItemRequest& request)
{
    m_asked.push_back({"item", request.title, request.label, request.items, {}, {}});
    m_asked.back().current = request.current;
    const auto answer = next();
    // The text is returned unchecked, so it needn't be one of request.items.
    if (answer && std::holds_alternative<QString>(*answer))
        return std::get<QString>(*answer);
    return std::nullopt;
}

std::optional<QString> RecordingPrompts::GetText(const Prompts::TextRequest& request)
{
    m_asked.push_back({"text", request.title, request.label, {}, {}, {}});
    const auto answer = next();
    if (answer && std::holds_alternative<QString>(*answer))
        return std::get<QString>(*answer);
    return std::nullopt;
}

// Fills in m_asked.back(), so the caller has to push its entry first.
void RecordingPrompts::recordNumber(const Prompts::NumberRequest& request)
{
    Asked& asked = m_asked.back();
    asked.value = request.value;
    asked.minimum = request.minimum;
    asked.maximum = request.maximum;
    asked.decimals = request.decimals;
}

std::optional<double> RecordingPrompts::GetDouble(const Prompts::NumberRequest& request)
{
    m_asked.push_back({"double", request.title, request.label, {}, {}, {}});
    recordNumber(request);
    const auto answer = next();
    // Types aren't converted: AnswerValue(5) queues an int, which counts as a cancel here, while
    // AnswerValue(5.0) is returned.
    if (answer && std::holds_alternative<double>(*answer))
        return std::get<double>(*answer);
    return std::nullopt;
}

std::optional<int> RecordingPrompts::GetInt(const Prompts::NumberRequest& request)
{
    m_asked.push_back({"int", request.title, request.label, {}, {}, {}});
    recordNumber(request);
    const auto answer = next();
    // The recorded minimum and maximum don't limit the answer.
    if (answer && std::holds_alternative<int>(*answer))
        return std::get<int>(*answer);
    return std::nullopt;
}

// The start directory is recorded as the text. Only a QString answers; a QStringList, even of one
// file, gives the empty string of a cancel.
QString RecordingPrompts::GetOpenFileName(const Prompts::FileRequest& request)
{
    m_asked.push_back({"open", request.caption, request.directory, {}, {}, {}});
    m_asked.back().filter = request.filter;
    const auto answer = next();
    return answer && std::holds_alternative<QString>(*answer) ? std::get<QString>(*answer)
                                                              : QString();
}

QStringList RecordingPrompts::GetOpenFileNames(const Prompts::FileRequest& request)
{
    m_asked.push_back({"opens", request.caption, request.directory, {}, {}, {}});
    m_asked.back().filter = request.filter;
    const auto answer = next();
    return answer && std::holds_alternative<QStringList>(*answer) ? std::get<QStringList>(*answer)
                                                                  : QStringList();
}

QString RecordingPrompts::GetSaveFileName(const Prompts::FileRequest& request)
{
    m_asked.push_back({"save", request.caption, request.directory, {}, {}, {}});
    m_asked.back().filter = request.filter;
    const auto answer = next();
    return answer && std::holds_alternative<QString>(*answer) ? std::get<QString>(*answer)
                                                              : QString();
}

QString RecordingPrompts::GetExistingDirectory(const Prompts::FileRequest& request)
{
    m_asked.push_back({"dir", request.caption, request.directory, {}, {}, {}});
    m_asked.back().filter = request.filter;
    const auto answer = next();
    return answer && std::holds_alternative<QString>(*answer) ? std::get<QString>(*answer)
                                                              : QString();
}

QColor RecordingPrompts::GetColor(const Prompts::ColorRequest& request)
{
    m_asked.push_back({"color", request.title, QString(), {}, {}, {}});
    const auto answer = next();
    // An invalid QColor means cancelled, as with QColorDialog.
    return answer && std::holds_alternative<QColor>(*answer) ? std::get<QColor>(*answer)
                                                             : QColor();
}

ScopedPrompts::ScopedPrompts()
{
    auto prompts = std::make_unique<RecordingPrompts>();
    // Taken before the move empties prompts; the installed handler's owner keeps the object alive.
    m_prompts = prompts.get();
    m_previous = Prompts::Install(std::move(prompts));
}

ScopedPrompts::~ScopedPrompts()
{
    // Nested scopes must end in reverse order, so that each puts back the handler it found.
    Prompts::Install(std::move(m_previous));
}

// Takes no answer from the queue, and the result stays Rejected even if inspectDialog accepts the
// dialog.
int RecordingPrompts::RunDialog(QDialog& dialog)
{
    m_asked.push_back({"dialog", dialog.windowTitle(),
                       QString::fromLatin1(dialog.metaObject()->className()), {}, {}, {}});
    // Calling an unset std::function would throw.
    if (inspectDialog)
        inspectDialog(dialog);
    return QDialog::Rejected;
}
