/*
 * Turns an XML machine description into lists of records (axes, parts, spindles, coordinate
 * systems, fixtures) and answers lookups on them for the rest of the program through one shared
 * object. A load clears the old state first, then parses, reads the sections and at last checks
 * chains and axes, since the checks walk the lists just read. Errors collect in m_problems and
 * make the configuration not valid; warnings collect in m_warnings and alone leave it valid. The
 * records belong to the object: the lookups hand out borrowed pointers that dangle once Clear or
 * another load runs.
 */
#include "readConfig.h"

#include "KinematicLinks.h"
#include "LanguageReader.h"
#include "XmlInput.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kGroup = QStringLiteral("ConfigReader");

// Fills one new record per child element of section and appends it to the list. Comments and
// processing instructions are not entries.
template <typename Record>
void readEntryList(const QDomElement& section, std::vector<std::unique_ptr<Record>>& list)
{
    // A missing section arrives as a null element, which has no children, so the list stays empty
    // without a separate test.
    for (QDomElement e = section.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        auto record = std::make_unique<Record>();
        record->ReadXml(e);
        list.push_back(std::move(record));
    }
}

// Gives borrowed pointers in list order. The returned vector may be copied or dropped freely, but
// its pointers last only as long as the records in list.
template <typename Record>
QVector<Record*> pointers(const std::vector<std::unique_ptr<Record>>& list)
{
    QVector<Record*> result;
    result.reserve(static_cast<int>(list.size()));
    for (const auto& record : list)
        result << record.get();
    return result;
}

} // namespace

ConfigReader::ConfigReader()
{
    RegisterMachineRecordMetaTypes();
}

ConfigReader::~ConfigReader() = default;

// The local static is built on the first call, whichever source file makes it, so code that runs
// before main also gets a constructed object.
ConfigReader* ConfigReader::getInstance()
{
    // Never destroyed: scene nodes and timers may still read it while the process ends.
    static ConfigReader* instance = new ConfigReader;
    return instance;
}

// Created before main, as the rest of the program expects of the machine configuration.
[[maybe_unused]] static const ConfigReader* const s_createdAtStart = ConfigReader::getInstance();

// Empties the shared object in place instead of replacing it, so pointers kept from getInstance
// stay good while pointers to its records do not.
void ConfigReader::ResetForTesting()
{
    getInstance()->Clear();
}

void ConfigReader::Clear()
{
    m_path.clear();
    m_numericalAxes.clear();
    m_nonNumericalAxes.clear();
    m_spindles.clear();
    m_machineParameters.reset();
    m_userCoordinateSystems.clear();
    m_userCommand.reset();
    m_interpolationParameters.reset();
    m_collisionObjectList.clear();
    m_userFixtureList.clear();
    m_problems.clear();
    m_warnings.clear();
    // Validity starts as true and a load can only lower it, so a configuration that was cleared
    // and not loaded yet counts as valid.
    m_valid = true;
}

void ConfigReader::logMessage(const QString& key, const QString& detail) const
{
    qDebug().noquote() << VESK::Tr(kGroup, key) + detail;
}

// Reports an error without stopping anything: the caller decides whether to return. One load can
// therefore gather several problems before the user sees them.
void ConfigReader::fail(const QString& key, const QString& detail)
{
    logMessage(key, detail);
    m_problems << VESK::Tr(kGroup, key) + detail;
    m_valid = false;
}

void ConfigReader::logParseError(const QString& message, qint64 line, qint64 column)
{
    QString text = VESK::Tr(kGroup, QStringLiteral("ParseErrorMsg"));
    // Without the language file the parser's words must still reach the log.
    if (!text.contains(QLatin1String("%3")))
        text += QStringLiteral(" %1 (%2:%3)");
    text = text.arg(message, QString::number(line), QString::number(column));
    qDebug().noquote() << text;
    m_problems << text;
    m_valid = false;
}

// The old configuration is dropped before the file is opened, so a file that cannot be read leaves
// an empty, invalid configuration that still carries the new path.
void ConfigReader::SetConfig(const QString& path)
{
    Clear();
    m_path = path;
    // Only a regular file (a device or a pipe could keep the reader waiting for ever), and none
    // far larger than a description can be.
    QByteArray content;
    switch (BoundedFile::Read(path, BoundedFile::Kind::MachineDescription, &content)) {
    case BoundedFile::Status::CannotOpen:
        fail(QStringLiteral("InvalidErrorMsg"), QStringLiteral("\tFile:") + path);
        return;
    case BoundedFile::Status::TooLarge:
        fail(QStringLiteral("InvalidErrorMsg"),
             QStringLiteral("\t") +
                 VESK::FileTooLargeText(path, BoundedFile::Kind::MachineDescription));
        return;
    case BoundedFile::Status::Read:
        break;
    }
    readDocument(content);
}

// Takes the same way as SetConfig once the bytes are at hand. The path is only stored here;
// nothing is opened under it.
void ConfigReader::SetConfigContent(const QByteArray& content, const QString& path)
{
    Clear();
    m_path = path;
    readDocument(content);
}

void ConfigReader::readDocument(const QByteArray& content)
{
    QDomDocument document;
    XmlInput::Error error;
    // A document that does not parse ends the load before any section is read: the lists stay
    // empty and the parse error is the only problem reported.
    if (!XmlInput::Parse(content, document, &error)) {
        logParseError(error.message, error.line, error.column);
        return;
    }
    readSections(document.documentElement());
    // Both checks run even where readSections returned early, because the axes and the machine
    // parameters are read before its early return.
    checkChains();
    checkAxes();
}

void ConfigReader::readSections(const QDomElement& root)
{
    const QDomElement parameters = root.firstChildElement(QStringLiteral("machineParameters"));
    if (parameters.isNull())
        fail(QStringLiteral("MachParaIsEmptyMsg"));
    // The record is made even from a missing element, so after any parsed document
    // m_machineParameters is not null, although the configuration is then invalid.
    m_machineParameters = std::make_unique<machineParametersStruct>();
    m_machineParameters->ReadXml(parameters);

    readEntries(root);

    const QDomElement interpolation =
        root.firstChildElement(QStringLiteral("interpolationParameters"));
    // Without this section the reading ends here: m_interpolationParameters and m_userCommand stay
    // null, and the coordinate systems, collision objects and fixtures stay empty. Users of these
    // members have to allow for that.
    if (interpolation.isNull()) {
        fail(QStringLiteral("InterpolationNodeIsEmpty"));
        return;
    }
    m_interpolationParameters = std::make_unique<interpolationParametersStruct>();
    m_interpolationParameters->ReadXml(interpolation);
    checkInterpolationPeriod(interpolation);

    // This section may be absent without a problem being reported, unlike the user command below.
    readEntryList(root.firstChildElement(QStringLiteral("userCoordinateSystem")),
                  m_userCoordinateSystems);

    const QDomElement command = root.firstChildElement(QStringLiteral("userCommand"));
    if (command.isNull()) {
        fail(QStringLiteral("UserCommandIsEmpty"));
    } else {
        m_userCommand = std::make_unique<userCommandStruct>();
        m_userCommand->ReadXml(command);
    }
    readOptionalLists(root);
}

// Each missing section is reported and the next one is still read, so a description lacking all
// three gives three problems in one load.
void ConfigReader::readEntries(const QDomElement& root)
{
    const QDomElement numerical = root.firstChildElement(QStringLiteral("numericalAxis"));
    if (numerical.isNull())
        fail(QStringLiteral("AxisNCNodeIsEmptyMsg"));
    readEntryList(numerical, m_numericalAxes);

    const QDomElement nonNumerical = root.firstChildElement(QStringLiteral("nonNumericalAxis"));
    if (nonNumerical.isNull())
        fail(QStringLiteral("AxisNonNCNodeIsEmptyMsg"));
    readEntryList(nonNumerical, m_nonNumericalAxes);

    const QDomElement spindles = root.firstChildElement(QStringLiteral("spindle"));
    if (spindles.isNull())
        fail(QStringLiteral("SpindleNodeIsEmptyMsg"));
    readEntryList(spindles, m_spindles);
}

// A period of 0 ms would make every timer and resampling loop of the program spin for ever, so
// a description without a usable period is not valid.
void ConfigReader::checkInterpolationPeriod(const QDomElement& section)
{
    // Negative periods fail here as well as 0.
    if (m_interpolationParameters->interpolationTime > 0)
        return;
    const QDomElement period = section.firstChildElement(QStringLiteral("interpolationTime"));
    // Quotes the text as written, so an element that is present but unusable can be told from an
    // absent one, shown as (missing).
    const QString found =
        period.isNull() ? QStringLiteral("(missing)") : QStringLiteral("\"%1\"").arg(period.text());
    fail(QStringLiteral("InterpolationTimeErrorMsg"),
         QStringLiteral("\tElement:interpolationParameters/interpolationTime\tText:") + found);
}

void ConfigReader::logWarning(const QString& key, const QString& detail)
{
    const QString text = VESK::Tr(kGroup, key) + detail;
    qWarning().noquote() << text;
    AddWarning(text);
}

void ConfigReader::AddWarning(const QString& text)
{
    // Compares the whole text, so a repeated warning is listed once, at its first place.
    // logWarning still writes it to the log each time.
    if (!m_warnings.contains(text))
        m_warnings << text;
}

// An axis that would carry itself makes the scene graph a cycle, on which every traversal of the
// scene recurses for ever: such a description is not valid. Names that name no axis are only
// skipped by the build, but a misspelt name silently leaves an axis out of its chain.
void ConfigReader::checkChains()
{
    if (!m_machineParameters)
        return;
    std::vector<const nonNumericalAxisStruct*> parts;
    for (const auto& part : m_nonNumericalAxes)
        parts.push_back(part.get());
    std::vector<const numericalAxisStruct*> numerical;
    for (const auto& axis : m_numericalAxes)
        numerical.push_back(axis.get());
    const KinematicLinks links(m_machineParameters->kinematicChain, numerical, parts);
    for (const KinematicLinks::UnknownName& unknown : links.UnknownNames())
        logWarning(
            QStringLiteral("ChainUnknownNameMsg"),
            QStringLiteral("\tName:\"%1\"\tChain:\"%2\"").arg(unknown.name, unknown.segment));
    QStringList sources;
    // An empty list means no loop. Otherwise sources receives the chain texts that the message
    // quotes: two of them, a and b, appear as "a" "b".
    const QStringList loop = links.FindLoop(&sources);
    if (loop.isEmpty())
        return;
    const QString detail =
        QStringLiteral("\tLoop:%1\tChain:\"%2\"")
            .arg(loop.join(QStringLiteral("->")), sources.join(QStringLiteral("\" \"")));
    // Puts the loop among the warnings too, which fail() would not do. The two statements after it
    // do fail()'s part without logging the text a second time.
    logWarning(QStringLiteral("ChainLoopErrorMsg"), detail);
    m_problems << VESK::Tr(kGroup, QStringLiteral("ChainLoopErrorMsg")) + detail;
    m_valid = false;
}

// Faults the build passes over without a word: a rotary axis without a direction turns about
// nothing, and of two axes with one id a chain keeps only the later one.
void ConfigReader::checkAxes()
{
    const auto checkRotary = [this](const QString& name, const QString& type,
                                    const QString& direction) {
        SbVec3f vector;
        // The order matters: vector is looked at only after ReadVectorText has filled it. A
        // direction that cannot be read gives no warning here; only one that reads as zero length
        // does.
        if (type.trimmed() == QLatin1String("ROTATION") && ReadVectorText(direction, vector) &&
            vector.sqrLength() == 0.0f)
            logWarning(QStringLiteral("RotaryZeroDirectionMsg"),
                       QStringLiteral("\tName:\"%1\"\tDirection:\"%2\"").arg(name, direction));
    };
    QMap<int, QString> named; // axis id -> the first axis with it
    for (const auto& axis : m_numericalAxes) {
        checkRotary(axis->name, axis->type, axis->direction);
        // Id 6 is every other axis: several of them are expected.
        if (axis->id < 1 || axis->id > 5)
            continue;
        // The first name stays in the map: with X, Y and Z all on id 2, the warnings name X with Y
        // and then X with Z.
        if (named.contains(axis->id))
            logWarning(QStringLiteral("DuplicateAxisIdMsg"),
                       QStringLiteral("\tId:%1\tAxes:\"%2\" \"%3\"")
                           .arg(QString::number(axis->id), named.value(axis->id), axis->name));
        else
            named.insert(axis->id, axis->name);
    }
    for (const auto& part : m_nonNumericalAxes)
        checkRotary(part->name, part->type, part->direction);
}

void ConfigReader::readOptionalLists(const QDomElement& root)
{
    const QDomElement collision = root.firstChildElement(QStringLiteral("collisionObjectList"));
    // Only the exact text "true" switches an entry on; "True", "1" or a missing value is stored as
    // false.
    for (QDomElement e = collision.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        m_collisionObjectList.insert(e.attribute(QStringLiteral("key")),
                                     e.attribute(QStringLiteral("value")) == QLatin1String("true"));

    const QDomElement fixtures = root.firstChildElement(QStringLiteral("userFixtureList"));
    if (fixtures.isNull())
        return;
    m_userFixtureList.clear();
    for (QDomElement e = fixtures.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        bool numberOk = false;
        bool distanceOk = false;
        UserFixtureList entry;
        entry.Number = e.attribute(QStringLiteral("number")).toInt(&numberOk, 10);
        entry.Distance = e.attribute(QStringLiteral("distance")).toFloat(&distanceOk);
        // An entry is left out silently unless both numbers read completely. number="3" with
        // distance="1.5" is kept, while number="3.0" is skipped because toInt accepts no decimal
        // point.
        if (!numberOk || !distanceOk)
            continue;
        entry.Name = e.attribute(QStringLiteral("key"));
        entry.Path = e.attribute(QStringLiteral("value"));
        m_userFixtureList << entry;
    }
}

QVector<numericalAxisStruct*> ConfigReader::GetNumericalAxes() const
{
    return pointers(m_numericalAxes);
}

QVector<nonNumericalAxisStruct*> ConfigReader::GetNonNumericalAxes() const
{
    return pointers(m_nonNumericalAxes);
}

QVector<spindleStruct*> ConfigReader::GetSpindles() const
{
    return pointers(m_spindles);
}

QVector<workCoordinateSystemStruct*> ConfigReader::GetUserCoordinateSystems() const
{
    return pointers(m_userCoordinateSystems);
}

// The whole name has to be the one letter, in the same case: an axis named "X1" is not found under
// X.
bool MatchesAxisLetter(const QString& name, QChar letter)
{
    return name.size() == 1 && name.at(0) == letter;
}

// Returns the first match in configuration order, or null where no axis has that name, so callers
// with an unchecked letter must test the result.
numericalAxisStruct* ConfigReader::GetNumericalAxis(QChar letter) const
{
    for (const auto& axis : m_numericalAxes) {
        if (MatchesAxisLetter(axis->name, letter))
            return axis.get();
    }
    return nullptr;
}

// Compares with A to Z directly, since QChar::isUpper would also accept capitals outside ASCII.
static bool isUpperAsciiLetter(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

// Looks at every character of the text by itself and skips separators and lower-case letters. With
// X on id 1, Y on id 2 and C on id 5, "C->Y;X" gives 1:X, 2:Y, 5:C: the order comes from the ids,
// not from the text.
QMap<int, QChar> ConfigReader::GetAxisMap(const QString& text, bool withOtherAxes) const
{
    QMap<int, QChar> map;
    for (const QChar c : text) {
        if (!isUpperAsciiLetter(c))
            continue;
        const numericalAxisStruct* axis = GetNumericalAxis(c);
        if (!axis || (axis->id == 6 && !withOtherAxes))
            continue;
        // Inserting replaces, so of two letters with the same id the one later in the text
        // remains.
        map.insert(axis->id, c);
    }
    return map;
}

// Unlike GetAxisMap, keeps the order of the text and its repeats, and includes axes of id 6: "XYX"
// gives X, Y, X where both axes exist.
QVector<QChar> ConfigReader::GetAxisLetters(const QString& text) const
{
    QVector<QChar> letters;
    for (const QChar c : text) {
        if (isUpperAsciiLetter(c) && GetNumericalAxis(c))
            letters << c;
    }
    return letters;
}

// Gives one value per axis in ascending id, leaving out id 6. The index is the rank and not the
// id: axes with ids 1, 2 and 4 fill places 0, 1 and 2.
std::vector<double> ConfigReader::axisValues(const QString& chain,
                                             QString numericalAxisStruct::*field) const
{
    std::vector<double> values;
    const QMap<int, QChar> map = GetAxisMap(chain, false);
    for (const QChar letter : map) {
        bool ok = false;
        // The pointer needs no test, because GetAxisMap holds only letters for which
        // GetNumericalAxis found an axis.
        const double value = (GetNumericalAxis(letter)->*field).toDouble(&ok);
        // Text that is no number becomes 0 instead of being skipped, which would shift the values
        // of all later axes.
        values.push_back(ok ? value : 0.0);
    }
    return values;
}

// This list and those of jerks and maximum velocities come from the same map, so for one chain an
// index means the same axis in all three.
std::vector<double> ConfigReader::GetAccelerations(const QString& chain) const
{
    return axisValues(chain, &numericalAxisStruct::acceleration);
}

std::vector<double> ConfigReader::GetJerks(const QString& chain) const
{
    return axisValues(chain, &numericalAxisStruct::jerk);
}

std::vector<double> ConfigReader::GetMaxVelocities(const QString& chain) const
{
    return axisValues(chain, &numericalAxisStruct::maxVelocity);
}

// Builds one block with the axes in ascending id and their home positions as written in the
// description, for example "G1 X0 Y10.5 F5000".
QString ConfigReader::GetHomePositionCode(const QString& chain) const
{
    QString code = QStringLiteral("G1 ");
    const QMap<int, QChar> map = GetAxisMap(chain, false);
    for (const QChar letter : map)
        code +=
            QStringLiteral("%1%2 ").arg(QString(letter), GetNumericalAxis(letter)->homePosition);
    // Only a description without interpolation parameters (never a valid one) lacks the feed.
    const double rapid = m_interpolationParameters ? m_interpolationParameters->rapidThreshold : 0;
    // Fixed notation without decimals keeps exponents out of the feed word: 1000000 gives
    // F1000000, and 2500.6 is rounded to F2501.
    return code + QStringLiteral("F%1").arg(rapid, 0, 'f', 0);
}

// Both "T3" and "T03" give 3. A name that leaves no number gives 0, and so answers to spindle
// number 0.
int SpindleNumber(const QString& spindleName)
{
    QString digits = spindleName;
    digits.remove(QLatin1Char('T'), Qt::CaseSensitive);
    return digits.toInt(nullptr, 10);
}

spindleStruct* ConfigReader::GetSpindle(int n) const
{
    for (const auto& spindle : m_spindles) {
        if (SpindleNumber(spindle->name) == n)
            return spindle.get();
    }
    return nullptr;
}

std::array<float, 4> ConfigReader::GetSpindleInitialization(int n) const
{
    std::array<float, 4> values{0.0f, 0.0f, 0.0f, 0.0f};
    const spindleStruct* found = nullptr;
    // The loop runs to the end, so the last spindle with number n counts here, while GetSpindle
    // returns the first.
    for (const auto& spindle : m_spindles) {
        if (SpindleNumber(spindle->name) == n)
            found = spindle.get();
    }
    if (!found)
        return values;
    const QStringList parts =
        found->initialization.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Anything but four values leaves all four at 0. Runs of spaces count as one separator, so "1
    // 0  0 90" still has four; a single part that is no number becomes 0 by itself.
    if (parts.size() != 4)
        return values;
    for (int i = 0; i < 4; ++i)
        values[static_cast<size_t>(i)] = parts[i].toFloat();
    return values;
}

// Returns the first name of the first chain segment that contains nodeName, or a null string if
// none does. In "Base->X->Table;Base2->Z", the node Z gives Base2.
QString ConfigReader::GetChainRoot(const QString& nodeName) const
{
    if (!m_machineParameters)
        return QString();
    // Configuration order, first match: the answer must not depend on hashing.
    for (const QString& chain : m_machineParameters->kinematicChain) {
        const QStringList parts = chain.trimmed().split(QLatin1Char(';'));
        for (const QString& part : parts) {
            // Matches part of the segment's text, not whole names: "Table" is also found in a
            // segment that only names "Table2".
            if (!part.contains(nodeName, Qt::CaseSensitive))
                continue;
            const int arrow = part.indexOf(QStringLiteral("->"));
            // A segment without an arrow is a single name and is its own root.
            return arrow < 0 ? part : part.left(arrow);
        }
    }
    return QString();
}
