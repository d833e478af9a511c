/*
 * Finds the JSON file for the language named in the settings, parses it once and answers text
 * lookups from the object kept in memory. The first getInstance call does this loading under a
 * mutex; later lookups take no lock of their own because the texts do not change after
 * construction. The free functions go through that instance, while the chooser window keeps its
 * own copy of one group and only stores a new choice, leaving the loaded texts as they are.
 */
#include "LanguageReader.h"

#include "BoundedFile.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "Prompts.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMutex>
#include <QPushButton>

#include <algorithm>

namespace VESK {

namespace {

LanguageReader* s_instance = nullptr;
bool s_constructing = false;

// Recursive because building the instance can lead back into getInstance or IsConstructing on the
// same thread, which would deadlock on a plain mutex. It is never deleted, so it stays usable
// during static destruction.
QMutex& instanceMutex()
{
    static QMutex* mutex = new QMutex(QMutex::Recursive);
    return *mutex;
}

// The first file of the language folder, in case-insensitive name order, whose lower-cased name
// is the lower-cased language followed by ".json"; empty when none matches.
QString findLanguageFile(const QString& language)
{
    const QDir folder(ProgramFolder::FilePath(QStringLiteral("language")));
    const QString wanted = language.toLower() + QStringLiteral(".json");
    const QFileInfoList files =
        folder.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        if (file.fileName().toLower() == wanted)
            return file.absoluteFilePath();
    }
    return QString();
}

} // namespace

// The path starts as a bare language name and becomes a file path only when a file is found, so a
// failed search leaves "Chinese" in it.
LanguageReader::LanguageReader() : m_path(QStringLiteral("Chinese"))
{
    QString language;
    {
        ParaReader reader;
        language = reader.Text(QStringLiteral("MainInterface/Language")).toLower();
    }
    const QString found = findLanguageFile(language);
    if (found.isEmpty()) {
        // No file for this language: nothing is opened, every text stays empty.
        qDebug() << "Read Translation File Failed.TranslationFilePath:" << m_path;
        return;
    }
    m_path = found;
    QByteArray content;
    if (BoundedFile::Read(m_path, BoundedFile::Kind::Texts, &content) !=
        BoundedFile::Status::Read) {
        qDebug() << "Read Translation File Failed.TranslationFilePath:" << m_path;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (document.isNull() || error.error != QJsonParseError::NoError) {
        qDebug() << "Parse Translation File Failed:" << error.errorString()
                 << " offset:" << error.offset;
        return;
    }
    // A valid document whose top level is an array yields an empty object here, so lookups then
    // return empty texts.
    m_texts = document.object();
}

LanguageReader* LanguageReader::getInstance()
{
    QMutexLocker lock(&instanceMutex());
    if (!s_instance && !s_constructing) {
        // Set before the constructor runs, so that a nested call skips this block instead of
        // building a second instance without end.
        s_constructing = true;
        s_instance = new LanguageReader;
        s_constructing = false;
    }
    // Null only when asked for while being built (callers check IsConstructing first).
    return s_instance;
}

bool LanguageReader::IsConstructing()
{
    // Other threads wait here until construction ends, so only the building thread can see true.
    QMutexLocker lock(&instanceMutex());
    return s_constructing;
}

void LanguageReader::ResetForTesting()
{
    QMutexLocker lock(&instanceMutex());
    // Pointers obtained from getInstance earlier dangle after this.
    delete s_instance;
    s_instance = nullptr;
}

QJsonObject LanguageReader::Group(const QString& group) const
{
    return JsonObject(m_texts, group);
}

QString LanguageReader::Text(const QString& group, const QString& key) const
{
    return JsonText(Group(group), key);
}

QString LanguageReader::Text(const QString& group, const QString& subObject,
                             const QString& key) const
{
    // A missing group or sub-object becomes an empty object, so the chain needs no checks between
    // its steps.
    return JsonText(JsonObject(Group(group), subObject), key);
}

QString Tr(const QString& group, const QString& key)
{
    const LanguageReader* reader = LanguageReader::getInstance();
    return reader ? reader->Text(group, key) : QString();
}

// The shift turns bytes into whole MiB, rounded down: 10485760 becomes 10.
QString FileTooLargeText(const QString& path, BoundedFile::Kind kind)
{
    return Tr(QStringLiteral("BoundedFile"), QStringLiteral("TooLargeErrorMsg"))
        .arg(QDir::toNativeSeparators(path))
        .arg(BoundedFile::Limit(kind) >> 20);
}

QString WithFileAndReason(const QString& text, const QString& path, const QString& reason)
{
    // The line break is added even when path and reason are both empty.
    QString message = text + QLatin1Char('\n') + QDir::toNativeSeparators(path);
    if (!reason.isEmpty())
        message += (path.isEmpty() ? QString() : QStringLiteral(": ")) + reason;
    return message;
}

QString Tr(const QString& group, const QString& subObject, const QString& key)
{
    const LanguageReader* reader = LanguageReader::getInstance();
    return reader ? reader->Text(group, subObject, key) : QString();
}

} // namespace VESK

// The main Enter key reports Qt::Key_Return and so does not close the window.
bool IsCloseKey(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return true;
    return event->key() == Qt::Key_Enter && event->modifiers().testFlag(Qt::KeypadModifier);
}

UiLanguage::UiLanguage()
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint),
      m_texts(VESK::LanguageReader::getInstance()->Group(QStringLiteral("UiLanguage")))
{
    setWindowIcon(QIcon(QStringLiteral(":/Icon/translate.png")));
    setWindowTitle(VESK::JsonText(m_texts, QStringLiteral("Title")));
    auto* layout = new QHBoxLayout(this);
    m_languages = new QComboBox(this);
    // These entries are also the stored values, matched to file names at the next start: "Russia"
    // needs a russia.json in some letter case.
    m_languages->addItems({QStringLiteral("Chinese"), QStringLiteral("English"),
                           QStringLiteral("Russia")});
    // The language chosen last (the one the interface speaks, unless changed since the start),
    // as the reader finds its file: whatever the letter case.
    const int chosen = m_languages->findText(
        ParaReader().Text(QStringLiteral("MainInterface/Language")), Qt::MatchFixedString);
    // An unknown stored language gives -1, which is raised to 0 and selects "Chinese".
    m_languages->setCurrentIndex(std::max(0, chosen));
    m_accept = new QPushButton(VESK::JsonText(m_texts, QStringLiteral("AcceptButton")), this);
    layout->addWidget(m_languages);
    layout->addWidget(m_accept);
    connect(m_accept, &QPushButton::clicked, this, &UiLanguage::AcceptLanguage);
}

void UiLanguage::AcceptLanguage()
{
    auto reader = std::make_unique<ParaReader>();
    const QString title = VESK::JsonText(m_texts, QStringLiteral("Title"));
    if (reader->SetLanguage(m_languages->currentText()))
        Prompts::Information(this, title, VESK::JsonText(m_texts, QStringLiteral("Success")));
    else
        Prompts::Warning(this, title, VESK::JsonText(m_texts, QStringLiteral("Failed")));
    // Closes after a failed store as well.
    close();
}

void UiLanguage::keyPressEvent(QKeyEvent* event)
{
    if (IsCloseKey(event))
        close();
}
