#include "ProjectFile.h"

#include "BoundedFile.h"

#include "AtomicFile.h"
#include "SoftwareVersion.h"

#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStorageInfo>

namespace ProjectFile {

Sections SplitSections(const QJsonObject& project)
{
    Sections sections;
    sections.versionNumber = VersionToNumber(project.value(VersionKey()).toString());
    sections.older = sections.versionNumber < kCurrentLayoutVersion;
    sections.main = project.value(MainSectionKey()).toObject();
    sections.machine = project.value(MachineSectionKey()).toObject();
    sections.program = project.value(ProgramSectionKey()).toObject();
    if (!sections.older && sections.program.isEmpty())
        sections.program = project.value(OldProgramSectionKey()).toObject();
    return sections;
}

QJsonObject JoinSections(const QString& version, const QJsonObject& main,
                         const QJsonObject& machine, const QJsonObject& program)
{
    QJsonObject project;
    project.insert(VersionKey(), version);
    project.insert(MainSectionKey(), main);
    project.insert(MachineSectionKey(), machine);
    project.insert(ProgramSectionKey(), program);
    return project;
}

ProgramInformation ReadProgramInformation(const QJsonObject& mainSection)
{
    ProgramInformation info;
    info.productsName = mainSection.value(QStringLiteral("productsName")).toString();
    info.productsNo = mainSection.value(QStringLiteral("productsNo")).toString();
    info.partName = mainSection.value(QStringLiteral("partName")).toString();
    info.partNo = mainSection.value(QStringLiteral("partNo")).toString();
    info.marked = mainSection.value(QStringLiteral("marked")).toString();
    info.dateTime = mainSection.value(QStringLiteral("dateTime")).toString();
    info.lTime = mainSection.value(QStringLiteral("LTime")).toString();
    return info;
}

void WriteProgramInformation(const ProgramInformation& info, QJsonObject& mainSection)
{
    mainSection.insert(QStringLiteral("productsName"), info.productsName);
    mainSection.insert(QStringLiteral("productsNo"), info.productsNo);
    mainSection.insert(QStringLiteral("partName"), info.partName);
    mainSection.insert(QStringLiteral("partNo"), info.partNo);
    mainSection.insert(QStringLiteral("marked"), info.marked);
    mainSection.insert(QStringLiteral("dateTime"), info.dateTime);
    mainSection.insert(QStringLiteral("LTime"), info.lTime);
}

std::optional<QJsonObject> ParseProject(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool HasProjectFrame(const QJsonObject& project)
{
    if (project.contains(VersionKey()) && !project.value(VersionKey()).isString())
        return false;
    bool anySection = false;
    for (const QString& key :
         {MainSectionKey(), MachineSectionKey(), ProgramSectionKey(), OldProgramSectionKey()}) {
        if (!project.contains(key))
            continue;
        if (!project.value(key).isObject())
            return false;
        anySection = true;
    }
    return anySection;
}

ReadResult ReadProject(const QString& path)
{
    ReadResult result;
    QByteArray content;
    switch (BoundedFile::Read(path, BoundedFile::Kind::Project, &content)) {
    case BoundedFile::Status::CannotOpen:
        return result;
    case BoundedFile::Status::TooLarge:
        result.status = ReadStatus::TooLarge;
        return result;
    case BoundedFile::Status::Read:
        break;
    }
    const std::optional<QJsonObject> project = ParseProject(content);
    if (!project) {
        result.status = ReadStatus::NotJson;
        return result;
    }
    if (!HasProjectFrame(*project)) {
        result.status = ReadStatus::NotAProject;
        return result;
    }
    result.status = ReadStatus::Read;
    result.project = *project;
    return result;
}

namespace {

// Walks one item (and what it holds) and checks its declared lengths against the bytes left.
bool itemFits(QCborStreamReader& reader, qint64 size, int depth, QByteArray& chunk)
{
    if (depth > kMaxOldProjectDepth)
        return false;
    const auto left = [&reader, size] { return quint64(size - reader.currentOffset()); };
    if (reader.isString() || reader.isByteArray()) {
        // Chunk by chunk (a string of unknown length is a row of chunks), each checked before
        // it is read into a buffer no larger than the bytes themselves.
        for (;;) {
            const qsizetype declared = reader.currentStringChunkSize();
            if (declared < 0 || quint64(declared) > left())
                return false;
            chunk.resize(int(declared));
            const auto read = reader.readStringChunk(chunk.data(), chunk.size());
            if (read.status == QCborStreamReader::EndOfString)
                return true;
            if (read.status == QCborStreamReader::Error)
                return false;
        }
    }
    if (reader.isArray() || reader.isMap()) {
        if (reader.isLengthKnown()) {
            const quint64 entries = reader.length();
            const quint64 perEntry = reader.isMap() ? 2 : 1;
            if (entries > left() / perEntry)
                return false;
        }
        if (!reader.enterContainer())
            return false;
        while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
            if (!itemFits(reader, size, depth + 1, chunk))
                return false;
        }
        return reader.lastError() == QCborError::NoError && reader.leaveContainer();
    }
    // Numbers, tags (the tagged item follows as an item of its own), simple values.
    return reader.next();
}

} // namespace

bool OldProjectLengthsFit(const QByteArray& bytes)
{
    QCborStreamReader reader(bytes);
    QByteArray chunk;
    // A tag and the item it tags are walked one after the other.
    while (reader.lastError() == QCborError::NoError && reader.isValid()) {
        if (!itemFits(reader, bytes.size(), 0, chunk))
            return false;
    }
    return reader.lastError() == QCborError::NoError;
}

std::optional<QJsonObject> DecodeOldProject(const QByteArray& bytes)
{
    if (!OldProjectLengthsFit(bytes))
        return std::nullopt;
    QCborParserError error;
    const QCborValue item = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !item.isMap())
        return std::nullopt;
    const QJsonObject project = item.toMap().toJsonObject();
    if (!HasProjectFrame(project))
        return std::nullopt;
    return project;
}

SaveResult SaveProjectText(const QString& path, const QByteArray& text)
{
    const QFileInfo file(path);
    if (file.fileName().isEmpty())
        return SaveResult::NameError;
    const QStorageInfo storage(file.absolutePath());
    if (!storage.isValid() || storage.bytesAvailable() < text.size())
        return SaveResult::StorageError;
    if (!AtomicFile::Write(path, text))
        return SaveResult::WriteError;
    return QFileInfo::exists(path) ? SaveResult::Saved : SaveResult::WriteError;
}

QString WithProjectSuffix(const QString& path)
{
    // A path without a file name stays as it is: saving refuses it.
    const QFileInfo file(path);
    if (file.fileName().isEmpty() || file.suffix() == QLatin1String("vesk"))
        return path;
    return path + QStringLiteral(".vesk");
}

QString JobName(const QString& projectPath, const QString& untitled)
{
    const QString name = QFileInfo(projectPath).fileName();
    return name.isEmpty() ? untitled : name;
}

QString JobWindowTitle(const QString& jobName, const QString& programTitle, const QString& version)
{
    const QString program = programTitle.contains(QLatin1String("%1"))
                                ? programTitle.arg(version)
                                : programTitle + QLatin1Char(' ') + version;
    return jobName + QStringLiteral(" - ") + program;
}

bool HasNonLatin1Name(const QString& path)
{
    static const QRegularExpression outsideLatin1(QStringLiteral("[^\\x{00}-\\x{ff}]"));
    return QFileInfo(path).fileName().contains(outsideLatin1);
}

QByteArray JobFingerprint(const QJsonObject& project)
{
    QJsonObject work = project;
    QJsonObject machine = work.value(MachineSectionKey()).toObject();
    for (auto entry = machine.begin(); entry != machine.end(); ++entry) {
        QJsonObject node = entry.value().toObject();
        // An axis keeps its position as a text; a work coordinate system holds only objects.
        if (node.value(QStringLiteral("transform")).isString()) {
            node.remove(QStringLiteral("transform"));
            entry.value() = node;
        }
    }
    work.insert(MachineSectionKey(), machine);
    return QCryptographicHash::hash(QJsonDocument(work).toJson(QJsonDocument::Compact),
                                    QCryptographicHash::Sha1);
}

} // namespace ProjectFile
