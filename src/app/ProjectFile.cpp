/*
 * Converts project files between bytes on disk and the JSON object the program works with, and
 * answers small questions about a job's name and content. Reading runs in stages, from bounded
 * bytes through parsing to the check of the project frame, and the first stage that fails sets the
 * status. Old projects are CBOR: their declared lengths are walked before the real parser runs,
 * then the tree is converted to JSON with progress reports and a look for a cancel. Saving takes
 * finished text and refuses a bad name or a full disk before it writes.
 */
#include "ProjectFile.h"

#include "BoundedFile.h"

#include "AtomicFile.h"
#include "LongWork.h"
#include "SoftwareVersion.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborStreamReader>
#include <QCborValue>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QVector>

#include <algorithm>

namespace ProjectFile {

Sections SplitSections(const QJsonObject& project)
{
    Sections sections;
    sections.versionNumber = VersionToNumber(project.value(VersionKey()).toString());
    sections.older = sections.versionNumber < kCurrentLayoutVersion;
    sections.main = project.value(MainSectionKey()).toObject();
    sections.machine = project.value(MachineSectionKey()).toObject();
    sections.program = project.value(ProgramSectionKey()).toObject();
    // Only a project of the current layout or a newer one falls back to the old key, and an empty
    // section counts as a missing one. For an older layout the program section stays as found and
    // the older flag tells the caller.
    if (!sections.older && sections.program.isEmpty())
        sections.program = project.value(OldProgramSectionKey()).toObject();
    return sections;
}

// Writes the program section under its current key only, so a section that SplitSections found
// under the old key moves to the new one when the project is joined again.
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

// A missing entry, or one that is no text, reads as an empty text: a partNo stored as the number
// 12 comes back empty, not as "12".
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

// Replaces these entries and leaves whatever else the section holds, so pass the section that was
// read, not a new object, to keep the rest.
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

// The version may be missing but must be a text when present. Each section present must be an
// object, and at least one must be there, though it may be empty: a version alone is no project,
// and one section stored as an array refuses the whole file.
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

namespace {

// The project file whole into content, bounded as a project; false, with the status in result,
// when it is not read.
bool readProjectBytes(const QString& path, QByteArray& content, ReadResult& result)
{
    switch (BoundedFile::Read(path, BoundedFile::Kind::Project, &content)) {
    case BoundedFile::Status::CannotOpen:
        result.status = ReadStatus::Unreadable;
        return false;
    case BoundedFile::Status::TooLarge:
        result.status = ReadStatus::TooLarge;
        return false;
    case BoundedFile::Status::Read:
        break;
    }
    return true;
}

} // namespace

// The project in the result is filled only with the status Read; on any other status it is still
// the empty object.
ReadResult ReadProject(const QString& path)
{
    ReadResult result;
    QByteArray content;
    if (!readProjectBytes(path, content, result))
        return result;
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

// Walks one item (and what it holds) and checks its declared lengths against the bytes left;
// counts the items walked.
bool itemFits(QCborStreamReader& reader, qint64 size, int depth, QByteArray& chunk, qint64& items)
{
    // Each nesting level is one more recursive call, so this bounds the stack. The top item has
    // depth 0, and an item exactly at the limit is still accepted.
    if (depth > kMaxOldProjectDepth)
        return false;
    ++items;
    const auto left = [&reader, size] { return quint64(size - reader.currentOffset()); };
    if (reader.isString() || reader.isByteArray()) {
        // Chunk by chunk (a string of unknown length is a row of chunks), each checked before
        // it is read into a buffer no larger than the bytes themselves.
        for (;;) {
            // Behind the last chunk the size is 0, which passes the check; the read then answers
            // EndOfString and moves the reader to the next item. Leaving the loop earlier would
            // leave the reader inside the string.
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
            // An entry takes at least one byte, a map entry two (key and value). With 1000 bytes
            // left a map declaring 600 entries is refused (600 > 500), while an array of 600
            // passes. Dividing the bytes, not multiplying the entries, keeps a huge declared
            // length from overflowing.
            const quint64 perEntry = reader.isMap() ? 2 : 1;
            if (entries > left() / perEntry)
                return false;
        }
        if (!reader.enterContainer())
            return false;
        while (reader.lastError() == QCborError::NoError && reader.hasNext()) {
            if (!itemFits(reader, size, depth + 1, chunk, items))
                return false;
        }
        // The loop also ends on an error, so the error is looked at again before the container is
        // left.
        return reader.lastError() == QCborError::NoError && reader.leaveContainer();
    }
    // Numbers, tags (the tagged item follows as an item of its own), simple values.
    return reader.next();
}

// Adds to items without resetting it, so the caller starts it at 0.
bool lengthsFit(const QByteArray& bytes, qint64& items)
{
    QCborStreamReader reader(bytes);
    QByteArray chunk;
    // A tag and the item it tags are walked one after the other.
    while (reader.lastError() == QCborError::NoError && reader.isValid()) {
        if (!itemFits(reader, bytes.size(), 0, chunk, items))
            return false;
    }
    return reader.lastError() == QCborError::NoError;
}

// The standard conversion of CBOR to JSON, with each object built in its sorted key order (see
// DecodeOldProject). Values that hold no object or array are converted by the standard rules
// themselves; a tag on an object or array is dropped, as there.
class OldProjectConversion
{
public:
    OldProjectConversion(qint64 items, OldProjectWork* work) : m_items(items), m_work(work) {}

    bool Stopped() const { return m_stopped; }

    QJsonValue Value(const QCborValue& item)
    {
        tick();
        // The empty value returned after a stop is no result: object and array test the flag after
        // each call and drop what they have built.
        if (m_stopped)
            return QJsonValue();
        QCborValue inner = item;
        while (inner.isTag())
            inner = inner.taggedValue();
        if (inner.isMap())
            return object(inner.toMap());
        if (inner.isArray())
            return array(inner.toArray());
        // Converts the item with its tags, not the unwrapped one, so that the standard rules still
        // see them.
        return item.toJsonValue();
    }

private:
    struct Member
    {
        QString key;
        QCborValue value;
    };

    // A key that is no text becomes the text the standard rules make of it.
    static QString keyText(const QCborValue& key)
    {
        if (key.isString())
            return key.toString();
        // A map with this single key is converted and its key read back, so the integer 7 becomes
        // "7".
        return QCborMap{{key, QCborValue()}}.toJsonObject().constBegin().key();
    }

    // Recurses through Value once per nesting level. The depth was bounded by lengthsFit, so the
    // conversion must run only on bytes that passed it.
    QJsonObject object(const QCborMap& map)
    {
        QVector<Member> members;
        members.reserve(int(map.size()));
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            members.append(Member{keyText(it.key()), it.value()});
        // The sort must be stable: b=1, a=2, b=3 becomes a=2, b=1, b=3, and the loop below then
        // skips b=1 and keeps the later b=3. An unstable sort could keep either.
        std::stable_sort(members.begin(), members.end(),
                         [](const Member& a, const Member& b) { return a.key < b.key; });
        QJsonObject object;
        for (int i = 0; i < members.size(); ++i) {
            // The last of the members with this key replaces those before it.
            if (i + 1 < members.size() && members[i + 1].key == members[i].key)
                continue;
            const QJsonValue value = Value(members[i].value);
            if (m_stopped)
                return QJsonObject();
            const QJsonObject::iterator placed = object.insert(members[i].key, value);
            if (m_work && placed != object.end()) {
                ++m_work->members;
                // Counts the members behind the new one, which had to make room for it: 0 when it
                // lands at the end, 3 when it goes in front of three others.
                m_work->membersMoved += object.end() - placed - 1;
            }
        }
        return object;
    }

    QJsonArray array(const QCborArray& items)
    {
        QJsonArray array;
        for (const QCborValue& item : items) {
            const QJsonValue value = Value(item);
            if (m_stopped)
                return QJsonArray();
            array.append(value);
        }
        return array;
    }

    // One item converted: now and then the share done is reported and a cancel looked for.
    void tick()
    {
        if (++m_done % 4096 != 0)
            return;
        m_stopped = LongWork::StopRequested();
        // Keys and tags were counted by the walk but do not tick, so the share can end well below
        // 1: a map of 10000 plain values has 20001 items, and its last report, at tick 8192, is
        // about 0.41.
        LongWork::Report(m_items > 0 ? double(m_done) / double(m_items) : 0.0);
    }

    const qint64 m_items;
    OldProjectWork* const m_work;
    qint64 m_done = 0;
    bool m_stopped = false;
};

} // namespace

bool OldProjectLengthsFit(const QByteArray& bytes)
{
    qint64 items = 0;
    return lengthsFit(bytes, items);
}

// The lengths are checked first, so that fromCbor meets only lengths the bytes can hold. Damaged
// bytes, a missing project frame and a stop all give the same empty answer.
std::optional<QJsonObject> DecodeOldProject(const QByteArray& bytes, OldProjectWork* work)
{
    qint64 items = 0;
    {
        const LongWork::Part checking(0, 0.1);
        if (!lengthsFit(bytes, items))
            return std::nullopt;
    }
    QCborParserError error;
    const QCborValue item = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !item.isMap())
        return std::nullopt;
    LongWork::Report(0.3);
    const LongWork::Part converting(0.3, 1);
    OldProjectConversion conversion(items, work);
    const QJsonObject project = conversion.Value(item).toObject();
    // A stopped conversion leaves an incomplete object, so the stop counts whatever the frame
    // check would say.
    if (conversion.Stopped() || !HasProjectFrame(project))
        return std::nullopt;
    return project;
}

ReadResult ReadOldProject(const QString& path)
{
    ReadResult result;
    QByteArray content;
    if (!readProjectBytes(path, content, result))
        return result;
    std::optional<QJsonObject> project = DecodeOldProject(content);
    if (!project) {
        result.status = ReadStatus::NotAProject;
        return result;
    }
    result.status = ReadStatus::Read;
    result.project = std::move(*project);
    return result;
}

// The name and the free space are checked before anything is written. The error text is set only
// along with WriteError; the other results leave it untouched.
SaveResult SaveProjectText(const QString& path, const QByteArray& text, QString* error)
{
    const QFileInfo file(path);
    if (file.fileName().isEmpty())
        return SaveResult::NameError;
    const QStorageInfo storage(file.absolutePath());
    if (!storage.isValid() || storage.bytesAvailable() < text.size())
        return SaveResult::StorageError;
    if (!AtomicFile::Write(path, text, error))
        return SaveResult::WriteError;
    if (QFileInfo::exists(path))
        return SaveResult::Saved;
    if (error)
        *error = QStringLiteral("the file is not there after it was written");
    return SaveResult::WriteError;
}

// The suffix is what follows the last dot, compared with case: "part.vesk" stays, "part.json"
// becomes "part.json.vesk" and "part.VESK" becomes "part.VESK.vesk".
QString WithProjectSuffix(const QString& path)
{
    // A path without a file name stays as it is: saving refuses it.
    const QFileInfo file(path);
    if (file.fileName().isEmpty() || file.suffix() == QLatin1String("vesk"))
        return path;
    return path + QStringLiteral(".vesk");
}

// The name keeps its suffix. An empty path, or one ending in a separator, has no file name and
// gives the untitled text.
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

// Looks at the file name only, not at its folders. U+00FF still counts as Latin-1, U+0100 is the
// first character that does not.
bool HasNonLatin1Name(const QString& path)
{
    static const QRegularExpression outsideLatin1(QStringLiteral("[^\\x{00}-\\x{ff}]"));
    return QFileInfo(path).fileName().contains(outsideLatin1);
}

// Two projects that differ only in axis positions get the same fingerprint, so moving an axis is
// no change of the job; any other difference, the version included, changes it. JSON objects keep
// their keys sorted, so the order of insertion does not matter.
QByteArray JobFingerprint(const QJsonObject& project)
{
    QJsonObject work = project;
    QJsonObject machine = work.value(MachineSectionKey()).toObject();
    for (auto entry = machine.begin(); entry != machine.end(); ++entry) {
        QJsonObject node = entry.value().toObject();
        // An axis keeps its position as a text; a work coordinate system holds only objects.
        if (node.value(QStringLiteral("transform")).isString()) {
            node.remove(QStringLiteral("transform"));
            // The node is a copy, so without this the removal would not reach the machine section.
            entry.value() = node;
        }
    }
    // Inserted even when the project had no machine section, so a missing section and an empty one
    // give the same fingerprint.
    work.insert(MachineSectionKey(), machine);
    return QCryptographicHash::hash(QJsonDocument(work).toJson(QJsonDocument::Compact),
                                    QCryptographicHash::Sha1);
}

} // namespace ProjectFile
