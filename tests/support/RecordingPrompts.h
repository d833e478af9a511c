#pragma once
#include "Prompts.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <variant>

// The prompt double every test runs with: records each request and answers from a queue of
// answers the test scripted. With no scripted answer it answers as if cancelled (or with the
// message box's fallback button), so a test never blocks.
class RecordingPrompts : public Prompts::PromptHandler
{
public:
    struct Asked
    {
        QString kind; // "message", "item", "text", "double", "int", "open", "opens", "save", "dir", "color", "dialog"
        QString title;
        QString text;
        QStringList items;
        Prompts::MessageKind messageKind = Prompts::MessageKind::Plain;
        QMessageBox::StandardButtons buttons;
        int current = 0; // item requests: the item preselected
        // Number requests: the initial value, the bounds and the decimals offered.
        double value = 0;
        double minimum = 0;
        double maximum = 0;
        int decimals = 0;
        QString filter = QString(); // file requests: the filter offered
        const QWidget* parent = nullptr; // message requests: the window the box comes up over
    };

    using Answer = std::variant<QMessageBox::StandardButton, QString, QStringList, double, int,
                                QColor, std::nullopt_t>;

    // Queue the answer to the next request (whatever its kind).
    void AnswerValue(Answer answer) { m_answers.push_back(std::move(answer)); }
    void AnswerButton(QMessageBox::StandardButton b) { m_answers.emplace_back(b); }
    void AnswerText(const QString& t) { m_answers.emplace_back(t); }
    void AnswerFiles(const QStringList& f) { m_answers.emplace_back(f); }
    void AnswerCancel() { m_answers.emplace_back(std::nullopt); }

    const std::vector<Asked>& Requests() const { return m_asked; }
    void Clear() { m_asked.clear(); m_answers.clear(); }

    QMessageBox::StandardButton Message(const Prompts::MessageRequest& request) override;
    std::optional<QString> GetItem(const Prompts::ItemRequest& request) override;
    std::optional<QString> GetText(const Prompts::TextRequest& request) override;
    std::optional<double> GetDouble(const Prompts::NumberRequest& request) override;
    std::optional<int> GetInt(const Prompts::NumberRequest& request) override;
    QString GetOpenFileName(const Prompts::FileRequest& request) override;
    QStringList GetOpenFileNames(const Prompts::FileRequest& request) override;
    QString GetSaveFileName(const Prompts::FileRequest& request) override;
    QString GetExistingDirectory(const Prompts::FileRequest& request) override;
    QColor GetColor(const Prompts::ColorRequest& request) override;
    // Records the dialog's window title and class name (as text), lets inspectDialog look at
    // it while it "runs", and answers Rejected.
    int RunDialog(QDialog& dialog) override;

    std::function<void(QDialog&)> inspectDialog;

private:
    std::optional<Answer> next();
    // Adds what a number request offered to the last request recorded.
    void recordNumber(const Prompts::NumberRequest& request);

    std::deque<Answer> m_answers;
    std::vector<Asked> m_asked;
};

// Installs a RecordingPrompts for the lifetime of the object and restores the previous handler.
class ScopedPrompts
{
public:
    ScopedPrompts();
    ~ScopedPrompts();
    RecordingPrompts& operator*() { return *m_prompts; }
    RecordingPrompts* operator->() { return m_prompts; }

private:
    RecordingPrompts* m_prompts;
    std::unique_ptr<Prompts::PromptHandler> m_previous;
};

// Installs the Qt dialogs themselves (not the double) for the lifetime of the object, on a display
// where a person could answer them, and restores the previous handler.
class RealPrompts
{
public:
    RealPrompts() : m_previous(Prompts::Install(nullptr)) {}
    ~RealPrompts() { Prompts::Install(std::move(m_previous)); }
    RealPrompts(const RealPrompts&) = delete;
    RealPrompts& operator=(const RealPrompts&) = delete;

private:
    std::unique_ptr<Prompts::PromptHandler> m_previous;
};
