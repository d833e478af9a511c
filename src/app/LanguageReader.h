#pragma once
#include "BoundedFile.h"
// The texts are JSON objects read through the JSON member helpers, which their users get here.
#include "JsonMembers.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

class QComboBox;
class QPushButton;

namespace VESK {

// The interface texts of the language chosen in data.ini, loaded once on first use from the
// program folder's "language" folder and kept for the life of the process. Every user-visible
// text is looked up by group (and sub-object) and key; anything missing is an empty text.
class LanguageReader
{
public:
    static LanguageReader* getInstance();

    // True while the one instance is being built (its settings reader must not ask for it).
    static bool IsConstructing();

    // Drops the process-wide instance so that the next getInstance reads the files again (tests).
    static void ResetForTesting();

    QString Path() const { return m_path; }
    const QJsonObject& Texts() const { return m_texts; }

    QJsonObject Group(const QString& group) const;
    QString Text(const QString& group, const QString& key) const;
    QString Text(const QString& group, const QString& subObject, const QString& key) const;

    QJsonObject GetMainWindowTexts() const { return Group(QStringLiteral("Corvanta")); }
    QJsonObject GetUserFixtureBlockTexts() const { return Group(QStringLiteral("UserFixtureBlock")); }

private:
    LanguageReader();

    QString m_path;
    QJsonObject m_texts;
};

// Shorthand for VESK::LanguageReader::getInstance()->Text(group, key).
QString Tr(const QString& group, const QString& key);
QString Tr(const QString& group, const QString& subObject, const QString& key);
// The message for an outside file its reader refused by its size, in the interface language.
QString FileTooLargeText(const QString& path, BoundedFile::Kind kind);
// A message about a file that was not read or written: the message's own text, then on a line of
// its own the file and why ("<text>\n<path>: <reason>"; the reason alone without a path), so
// that the user can find and mend it.
QString WithFileAndReason(const QString& text, const QString& path, const QString& reason);

} // namespace VESK

// The language chooser: a small window with the three languages and an accept button; the
// choice is stored at once and takes effect at the next start.
class UiLanguage : public QWidget
{
    Q_OBJECT
public:
    UiLanguage();

    QComboBox* Languages() const { return m_languages; }
    QPushButton* AcceptButton() const { return m_accept; }

public slots:
    void AcceptLanguage();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QJsonObject m_texts;
    QComboBox* m_languages = nullptr;
    QPushButton* m_accept = nullptr;
};

// Escape or the keypad Enter key closes a small window; every other key does nothing.
bool IsCloseKey(const QKeyEvent* event);
