/*
 * Finds, reads and parses the editor's language file and hands out its texts as one JSON object.
 * GetConfigEditorLanguage fills a process-wide holder through ReadConfigEditorLanguage on first
 * use and afterwards returns what is held. There is no locking around the holder.
 */
#include "ConfigEditorLanguage.h"

#include "BoundedFile.h"
#include "ProgramFolder.h"
#include "Prompts.h"

#include <QDebug>
#include <QJsonDocument>

#include <memory>

namespace {

std::unique_ptr<QJsonObject>& processLanguage()
{
    // The holder is allocated once and never deleted, so the texts are not destroyed by static
    // cleanup at exit.
    static auto* language = new std::unique_ptr<QJsonObject>;
    return *language;
}

QString languageFilePath(const QString& language)
{
    if (!language.isEmpty())
        return ProgramFolder::FilePath(QStringLiteral("ConfigEditorLanguage/") + language +
                                       QStringLiteral(".json"));
    Prompts::FileRequest request;
    request.caption = QStringLiteral("SetLanguage");
    request.directory = QStringLiteral(".");
    request.filter = QStringLiteral("JSON(*.json)");
    return Prompts::Handler().GetOpenFileName(request);
}

} // namespace

QJsonObject ReadConfigEditorLanguage(const QString& language)
{
    const QString path = languageFilePath(language);
    // The file may be one the user chose: read as every outside file is.
    QByteArray content;
    // An empty path, as from a dialog without a choice, is caught before any read is tried.
    if (path.isEmpty() ||
        BoundedFile::Read(path, BoundedFile::Kind::Texts, &content) != BoundedFile::Status::Read) {
        qDebug().noquote() << QStringLiteral("Failed Read Translation File.Path:") + path;
        return QJsonObject();
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote() << QStringLiteral("Failed Parse Translation File.Path:") + path;
        return QJsonObject();
    }
    return document.object().value(QStringLiteral("ConfigEditor")).toObject();
}

const QJsonObject* GetConfigEditorLanguage(const QString& language)
{
    std::unique_ptr<QJsonObject>& object = processLanguage();
    // A failed read is kept too: its empty object is not null, so later calls do not try again.
    if (!object)
        object = std::make_unique<QJsonObject>(ReadConfigEditorLanguage(language));
    return object.get();
}

void ResetConfigEditorLanguageForTesting()
{
    // Pointers handed out earlier by GetConfigEditorLanguage dangle after this.
    processLanguage().reset();
}

QStringList SplitHeaderLabels(const QString& text)
{
    return text.trimmed().split(QLatin1Char('-'));
}
