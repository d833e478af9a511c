/*
 * Loads the naming configuration into one shared object and works out the next unused number for a
 * new name. The first getInstance call builds the object, which reads a size-bounded JSON file and
 * copies each listed key into the field at the same position. The numbering functions are static
 * and use none of those fields: they pull a number out of each given name and pass the list to one
 * sorted walk. Creating and dropping the object share one mutex.
 */
#include "getUniquelyIdentifies.h"

#include "BoundedFile.h"
#include "ProgramFolder.h"
#include "Prompts.h"

#include <Inventor/SoDB.h>
#include <Inventor/nodes/SoNode.h>

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Null until the first getInstance and again after ResetForTesting; read and changed only with
// instanceMutex held.
getUniquelyIdentifies* s_instance = nullptr;

QMutex& instanceMutex()
{
    // Allocated and never deleted, so the lock still exists for code that runs while static
    // objects are being destroyed.
    static QMutex* mutex = new QMutex;
    return *mutex;
}

// The free-number walk over collected numbers; the candidate moves with the index, so after a
// repeated number a gap behind it is not found (stored names rely on this numbering).
int freeNumberWalk(std::vector<int> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const long long largest = v.back();
    long long candidate = static_cast<long long>(v[0]) + 1;
    // No gap can lie between the smallest and the largest number here: {4} gives 5 and {4, 5}
    // gives 6.
    if (candidate >= largest)
        return int(largest + 1);
    for (size_t j = 0; j + 1 < v.size(); ++j, ++candidate) {
        // {1, 2, 5}: at index 1 the candidate is 3, between 2 and 5, so 3 is returned. {1, 1, 2,
        // 4}: the repeat has moved the candidate to 4 by index 2, which is not below 4, so the
        // walk ends and gives 5.
        if (v[j] < candidate && candidate < v[j + 1])
            return v[j] + 1;
    }
    return int(largest + 1);
}

} // namespace

const QStringList& getUniquelyIdentifies::Keys()
{
    // Positions must match the array in Field, which is indexed with a position found here; a key
    // added, removed or moved needs the same change there, or values land in the wrong fields.
    static const QStringList keys = {
        "userCoordinateSystem",       "trajectoryNodeNamePrefix",
        "isoCodeTopItemNamePrefix",   "isoCodeChildItemNamePrefix",
        "mergeCodeTopItemNamePrefix", "machineNodeTopItemNamePrefix",
        "userCodeItemNamePrefix",     "megerItemNamePrefix",
        "drillItemNamePrefix",        "rectangularSpiralItemNamePrefix",
        "leftTableProcessing",        "rightTableProcessing",
        "alternateProcessing",        "consecutiveProcessing",
        "draggerNodeName",            "userFixtureNamePrefix",
        "userFixtureBlockNamePrefix", "userModelNamePrefix",
        "automaticAdjustmentStringPath", "section",
        "leftOutputFileExtension",    "rightOutputFileExtension",
        "tandemOutputFileExtension",  "leftOutputFilePrefix",
        "rightOutputFilePrefix",      "tandemOutputFilePrefix",
        "mergeOutputFileExtension",   "mergeOutputFilePrefix",
        "numericalAxisFlag",          "nonNumericalAxisFlag",
        "ucsFlag",                    "wcsFlag",
        "workPieceFlag",              "userFixtureFlag",
        "userFixtureBlockFlag"};
    return keys;
}

QString* getUniquelyIdentifies::Field(const QString& key)
{
    QString* const fields[] = {
        &userCoordinateSystem,       &trajectoryNodeNamePrefix,
        &isoCodeTopItemNamePrefix,   &isoCodeChildItemNamePrefix,
        &mergeCodeTopItemNamePrefix, &machineNodeTopItemNamePrefix,
        &userCodeItemNamePrefix,     &megerItemNamePrefix,
        &drillItemNamePrefix,        &rectangularSpiralItemNamePrefix,
        &leftTableProcessing,        &rightTableProcessing,
        &alternateProcessing,        &consecutiveProcessing,
        &draggerNodeName,            &userFixtureNamePrefix,
        &userFixtureBlockNamePrefix, &userModelNamePrefix,
        &automaticAdjustmentStringPath, &section,
        &leftOutputFileExtension,    &rightOutputFileExtension,
        &tandemOutputFileExtension,  &leftOutputFilePrefix,
        &rightOutputFilePrefix,      &tandemOutputFilePrefix,
        &mergeOutputFileExtension,   &mergeOutputFilePrefix,
        &numericalAxisFlag,          &nonNumericalAxisFlag,
        &ucsFlag,                    &wcsFlag,
        &workPieceFlag,              &userFixtureFlag,
        &userFixtureBlockFlag};
    // The match is exact and case-sensitive. The constructor dereferences the result unchecked
    // because it passes only entries of Keys().
    const int index = Keys().indexOf(key);
    return index < 0 ? nullptr : fields[index];
}

// An early return leaves the configuration fields empty, yet getInstance still keeps the object,
// so a failed load is not tried again until ResetForTesting drops it.
getUniquelyIdentifies::getUniquelyIdentifies()
    : filePath(ProgramFolder::FilePath(QStringLiteral("data/UniquelyIdentifies.json")))
{
    SoDB::init();
    QByteArray content;
    if (BoundedFile::Read(filePath, BoundedFile::Kind::Texts, &content) !=
        BoundedFile::Status::Read) {
        const QString text = QStringLiteral("文件打开失败...文件路径\n\r%1").arg(filePath);
        Prompts::Warning(nullptr, QStringLiteral("警告"), text, QMessageBox::Yes);
        qDebug() << text << "getUniquelyIdentifies" << __LINE__;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "json解析失败..." << "getUniquelyIdentifies" << __LINE__;
        return;
    }
    // A root that is no object gives an empty one, and a missing or non-string value becomes an
    // empty text; neither is reported.
    const QJsonObject object = document.object();
    for (const QString& key : Keys())
        *Field(key) = object.value(key).toString();
}

getUniquelyIdentifies* getUniquelyIdentifies::getInstance()
{
    // Locked before the test, so that two threads arriving first together cannot both build an
    // object.
    QMutexLocker lock(&instanceMutex());
    if (!s_instance)
        s_instance = new getUniquelyIdentifies;
    return s_instance;
}

// Pointers handed out by getInstance earlier are invalid after this call.
void getUniquelyIdentifies::ResetForTesting()
{
    QMutexLocker lock(&instanceMutex());
    delete s_instance;
    s_instance = nullptr;
}

int getUniquelyIdentifies::findFreeNumber(std::vector<int> v)
{
    return freeNumberWalk(std::move(v));
}

int getUniquelyIdentifies::getNextNumber(const QStringList& names)
{
    // The lazy prefix stops at the first digit, so "B12-7" yields 12.
    static const QRegularExpression firstDigits(QStringLiteral(".*?(\\d+)"));
    std::vector<int> numbers;
    for (const QString& name : names) {
        const QRegularExpressionMatch match = firstDigits.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const int number = match.captured(1).toInt(&ok, 10);
        // A name without digits or with a number too large for int is left out; if none remains,
        // the result is 0.
        if (ok)
            numbers.push_back(number);
    }
    return findFreeNumber(numbers);
}

int getUniquelyIdentifies::makeUniquelyIdentifies(const std::vector<SoNode*>& nodes)
{
    // At least one word character must precede the digits, and the earliest such run counts:
    // "T1_20" yields 1, and "7" alone does not match.
    static const QRegularExpression suffix(QStringLiteral("(\\w+?)(\\d+)"));
    std::vector<int> numbers;
    for (SoNode* node : nodes) {
        if (!node)
            continue;
        const QString name = QString::fromUtf8(node->getName().getString());
        const QRegularExpressionMatch match = suffix.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const int number = match.captured(2).toInt(&ok, 10);
        // Unlike getNextNumber, one number too large for int abandons the whole search, so callers
        // must check for -1 before building a name.
        if (!ok) {
            qDebug().noquote() << QStringLiteral("后缀转换为int类型失败.文件:%1 行号:%2")
                                      .arg(QStringLiteral("getUniquelyIdentifies"))
                                      .arg(__LINE__);
            return -1;
        }
        numbers.push_back(number);
    }
    return freeNumberWalk(numbers);
}
