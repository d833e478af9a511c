#pragma once
#include <QDateTime>
#include <QDialog>
#include <QString>

class QLabel;
class QVBoxLayout;

// The about dialog: the product header with the logo, the version, a welcome and a contact text
// in the interface language, the contact of the sales agent for Russia, Belarus and Kazakhstan
// (shown until the end of September 2025) and a legal warning.
//
// Made by the main window's About menu for one showing; its widgets are its Qt children.
class AboutCorvanta : public QDialog
{
    Q_OBJECT
public:
    // The texts of one interface language.
    struct Texts
    {
        QString headerTitle;
        QString welcome;
        QString contact;
        QString version; // "%1" stands for the version text
        QString warning;
    };

    explicit AboutCorvanta(QWidget* parent = nullptr);

    // Builds the dialog's content, in the language "MainInterface/Language" names at this moment.
    void InitialWidget();

    // The texts of a language ("Chinese", "English" or "Russia"); any other name, and none, gives
    // the Chinese texts.
    static Texts TextsFor(const QString& language);
    // The sales agent's contact, in Russian.
    static QString AgentContact();
    // The agent's contact is shown while the local time is not later than this moment: the
    // start of 1 October 2025.
    static QDateTime AgentShownUntil();
    static bool IsAgentShown(const QDateTime& now);

    // The parts, for the tests.
    QLabel* HeaderTitleLabel() const { return m_headerTitle; }
    QLabel* VersionLabel() const { return m_versionLabel; }
    QLabel* WelcomeLabel() const { return m_welcome; }
    QLabel* ContactLabel() const { return m_contact; }
    QLabel* AgentLabel() const { return m_agentLabel; }
    QLabel* WarningLabel() const { return m_warningLabel; }
    // True when the agent's contact is part of the dialog's layout.
    bool ShowsAgent() const;

private:
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_versionLabel = nullptr;
    QWidget* m_contactAndWelcome = nullptr;
    QWidget* m_agent = nullptr;
    QLabel* m_warningLabel = nullptr;
    QLabel* m_headerTitle = nullptr;
    QLabel* m_welcome = nullptr;
    QLabel* m_contact = nullptr;
    QLabel* m_agentLabel = nullptr;
};
