/*
 * Reads a post-processor XML file into plain fields and answers questions about it: which
 * templates there are, where output goes and what an NC file is called. The public constructors
 * and FromXml all end in Load, which parses the text, sets rootElement and then fills the fields
 * from the "Regulation" and "PrePostActions" children. Templates are not copied into fields;
 * FindConfigulation and CheckTemplates walk them in the tree, so the document has to stay with the
 * object. GetPatternData works apart from this, with a document of its own. A failed step is
 * logged and loading goes on, and the first cause found is what Problem() reports.
 */
#include "PostProcessorConfigulation.h"

#include "LanguageReader.h"
#include "ParaReader.h"
#include "ProgramFolder.h"
#include "XmlInput.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <typeinfo>

namespace VESK {
namespace {

const QString SettingKey = QStringLiteral("StatusPreProcessing/PostProcessor");

QString settingValue()
{
    ParaReader reader;
    return reader.Text(SettingKey);
}

// The file whole, unless it cannot be opened or is far larger than a post-processor file can be
// (said in the log); why, when given, then says which.
bool readFile(const QString& path, QByteArray* content, QString* why = nullptr)
{
    const BoundedFile::Status read =
        BoundedFile::Read(path, BoundedFile::Kind::PostProcessor, content, why);
    if (read == BoundedFile::Status::TooLarge) {
        qWarning().noquote() << FileTooLargeText(path, BoundedFile::Kind::PostProcessor);
        if (why)
            *why = QStringLiteral("it holds more than %1 bytes, more than a post-processor file "
                                  "can need")
                       .arg(BoundedFile::Limit(BoundedFile::Kind::PostProcessor));
    }
    return read == BoundedFile::Status::Read;
}

// An attribute read as a decimal integer, with a fallback for anything else.
int integerAttribute(const QDomElement& element, const QString& name, int fallback)
{
    // A missing attribute reads as an empty string, which is no integer, so it takes the fallback
    // too. The same goes for "1.5" and for a number too big for an int. The explicit base 10 makes
    // "010" ten rather than eight.
    bool isInteger = false;
    const int value = element.attribute(name).toInt(&isInteger, 10);
    return isInteger ? value : fallback;
}

} // namespace

// Stage order and the order of ids inside a stage are kept, since both carry meaning: ((3), (1,
// 2)) comes out in the same shape.
QList<QList<int>> StageLists(const AxisStages& stages)
{
    QList<QList<int>> groups;
    for (const QVector<int>& stage : stages)
        groups.append(QList<int>(stage.begin(), stage.end()));
    return groups;
}

PrePostAction::~PrePostAction()
{
    qInfo() << typeid(*this).name() << "has be deconstructed";
}

PostProcessorConfigulation::PostProcessorConfigulation()
    : PostProcessorConfigulation(ConfiguredFilePath())
{
}

// The path is stored before reading, so FilePath() names the file even when it could not be
// opened.
PostProcessorConfigulation::PostProcessorConfigulation(const QString& filePath)
    : m_filePath(filePath)
{
    // A file that cannot be read parses as an empty document: the same log lines follow as for
    // a malformed one, and every field keeps its default.
    QByteArray content;
    QString why;
    if (!readFile(filePath, &content, &why))
        qWarning() << "Open file failed" << Q_FUNC_INFO << "\tUserPostProcessor:" << filePath
                   << why;
    Load(content);
    // The first reason stands: a file that was not read is also no XML document.
    if (!why.isEmpty())
        m_problem = why;
}

// The tag marks the argument as the XML text itself; a QByteArray can convert to QString, and the
// text could otherwise be taken for a path.
PostProcessorConfigulation::PostProcessorConfigulation(const QByteArray& content, ContentTag)
{
    Load(content);
}

std::unique_ptr<PostProcessorConfigulation>
PostProcessorConfigulation::FromXml(const QByteArray& content)
{
    // std::make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<PostProcessorConfigulation>(
        new PostProcessorConfigulation(content, ContentTag()));
}

// The order counts: rootElement must be set before the steps below, because they take their
// elements from it and CheckTemplates walks it. A parse error does not end the function; the later
// steps then find null elements and leave the defaults in place.
void PostProcessorConfigulation::Load(const QByteArray& content)
{
    XmlInput::Error error;
    if (!XmlInput::Parse(content, m_document, &error)) {
        qWarning()
            << QStringLiteral("errorLine:%1 errorColumn:%2").arg(error.line).arg(error.column)
            << error.message;
        m_problem = QStringLiteral("it is no XML document (line %1, column %2: %3)")
                        .arg(error.line)
                        .arg(error.column)
                        .arg(error.message);
    }
    rootElement = m_document.documentElement();
    // Looked at only while no problem is noted, otherwise the missing template would overwrite the
    // parse error that caused it.
    if (m_problem.isEmpty() &&
        rootElement.firstChildElement(QStringLiteral("Configulation")).isNull())
        m_problem = QStringLiteral("it holds no output template (no \"Configulation\" element "
                                   "under its root)");
    if (!ParseRegulation(rootElement.firstChildElement(QStringLiteral("Regulation"))))
        qWarning() << "Initial regulation failed";
    const QDomElement actions = rootElement.firstChildElement(QStringLiteral("PrePostActions"));
    if (actions.isNull())
        qWarning() << "Initial PrePostActions failed";
    // A null element has no children, so after the warning this call simply adds nothing.
    ParsePrePostActions(actions);
    CheckTemplates();
}

// The templates are how the user chooses an output; faults in them are reported once, when the
// file is read, instead of surfacing as a wrong file later.
void PostProcessorConfigulation::CheckTemplates() const
{
    // Names are compared exactly, so "Mill" and "mill" are two names. A template without "Name"
    // counts as "", and a second one like it is reported as a duplicate.
    QSet<QString> names;
    for (QDomElement element = rootElement.firstChildElement(QStringLiteral("Configulation"));
         !element.isNull(); element = element.nextSiblingElement(QStringLiteral("Configulation"))) {
        const QString name = element.attribute(QStringLiteral("Name"));
        if (names.contains(name))
            qWarning() << "Duplicate template name" << name << "- the first template is used";
        names.insert(name);
        if (!IsSafeNamePart(element.attribute(QStringLiteral("Prefix"))) ||
            !IsSafeNamePart(element.attribute(QStringLiteral("Suffix"))))
            qWarning() << "Template" << name
                       << "has a Prefix or Suffix with a path separator or \"..\";"
                          " its output file is refused";
    }
}

QString PostProcessorConfigulation::ConfiguredFilePath()
{
    return ResolveFilePath(settingValue());
}

QString PostProcessorConfigulation::ResolveFilePath(const QString& setting)
{
    if (!setting.isEmpty() && QFileInfo(setting).isAbsolute())
        return setting;
    return ProgramFolder::InstalledPath(setting);
}

QDir PostProcessorConfigulation::ResolveOutputDir(const QString& outputDirAttribute)
{
    if (!outputDirAttribute.isEmpty() && QFileInfo(outputDirAttribute).isAbsolute())
        return QDir(outputDirAttribute);
    const QString documents = ProgramFolder::DocumentsPath();
    if (outputDirAttribute.isEmpty())
        return QDir(documents);
    // Cleaning comes before the test so that a climb hidden in the middle shows at the front:
    // "nc/../../out" becomes "../out" and is turned away, while "nc/../parts" becomes "parts" and
    // is accepted.
    const QString relative = QDir::cleanPath(outputDirAttribute);
    // The slash belongs to the test: a folder really named "..nc" stays inside the documents
    // folder and must pass.
    if (relative == QLatin1String("..") || relative.startsWith(QLatin1String("../"))) {
        qWarning().noquote() << QStringLiteral("The post-processor's output folder \"%1\" leaves "
                                               "the documents folder: the NC files go into %2")
                                    .arg(outputDirAttribute, documents);
        return QDir(documents);
    }
    return QDir(documents + QLatin1Char('/') + relative);
}

QVector<QStringList> PostProcessorConfigulation::GetPatternData()
{
    // An empty setting stops here, unlike in ConfiguredFilePath, which resolves it like a relative
    // one.
    const QString setting = settingValue();
    if (setting.isEmpty()) {
        qDebug() << __FILE__ << "\tGet post processor failed";
        return {};
    }
    return GetPatternData(ResolveFilePath(setting));
}

QVector<QStringList> PostProcessorConfigulation::GetPatternData(const QString& filePath)
{
    QByteArray content;
    if (!readFile(filePath, &content)) {
        qDebug() << __FILE__ << "\tOpen file failed";
        return {};
    }
    QDomDocument document;
    XmlInput::Error error;
    if (!XmlInput::Parse(content, document, &error)) {
        qDebug() << __FILE__ << "\tSet content failed" << error.message;
        return {};
    }
    QVector<QStringList> patterns;
    // Only direct children of the root count. Comments and text between them are nodes as well;
    // toElement() turns those into null elements, which are skipped.
    for (QDomNode node = document.documentElement().firstChild(); !node.isNull();
         node = node.nextSibling()) {
        const QDomElement element = node.toElement();
        if (element.isNull() || element.tagName() != QLatin1String("Configulation"))
            continue;
        // A missing attribute gives an empty string, so a row has three entries in this order and
        // can be read by index.
        patterns.append({element.attribute(QStringLiteral("Name")),
                         element.attribute(QStringLiteral("NickName")),
                         element.attribute(QStringLiteral("Image"))});
    }
    return patterns;
}

// The result refers to a node of the loaded tree, not to a copy of it. An empty name matches the
// first template that lacks a "Name".
QDomElement PostProcessorConfigulation::FindConfigulation(const QString& name) const
{
    for (QDomElement element = rootElement.firstChildElement(QStringLiteral("Configulation"));
         !element.isNull(); element = element.nextSiblingElement(QStringLiteral("Configulation"))) {
        if (element.attribute(QStringLiteral("Name")) == name)
            return element;
    }
    return QDomElement();
}

// Without the element no field is touched. With it, absent attributes still count: rapid, linear
// and prepend become empty and the two integers take their fallbacks, while the axis stages and
// rapidMovement change only when their attribute holds text.
bool PostProcessorConfigulation::ParseRegulation(const QDomElement& element)
{
    if (element.isNull())
        return false;
    rapid = element.attribute(QStringLiteral("Rapid"));
    linear = element.attribute(QStringLiteral("Linear"));
    accelerationScheme = integerAttribute(element, QStringLiteral("AccelerationScheme"), 1);
    prepend = element.attribute(QStringLiteral("Prepend"));
    // Only the exact text "true" sets it; "True", "1" or an absent attribute give false. The
    // initial true therefore lasts only when there is no "Regulation" element.
    userHeaderTail = element.attribute(QStringLiteral("UserHeaderTail")) == QLatin1String("true");
    multiChain = integerAttribute(element, QStringLiteral("MultiChain"), 0);
    outputDir = ResolveOutputDir(element.attribute(QStringLiteral("OutputDir")));
    const QString entry = element.attribute(QStringLiteral("EntrySequence"));
    // Stages are added to those already held, so parsing a second element into the same object
    // extends the sequence instead of replacing it.
    if (!entry.isEmpty())
        entrySequence += ParseStages(entry);
    const QString exit = element.attribute(QStringLiteral("ExitSequence"));
    if (!exit.isEmpty())
        exitSequence += ParseStages(exit);
    const QString movement = element.attribute(QStringLiteral("RapidMovement"));
    if (!movement.isEmpty())
        rapidMovement = movement;
    return true;
}

// Chains are kept in document order and repeated names are not merged. A chain without "PreAction"
// or "PostAction" gets an empty text for it, because ReadActionItems finds no items in a null
// element.
void PostProcessorConfigulation::ParsePrePostActions(const QDomElement& element)
{
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement chain = node.toElement();
        if (chain.isNull() || chain.tagName() != QLatin1String("Chain"))
            continue;
        auto action = std::make_shared<PrePostAction>();
        action->chain = chain.attribute(QStringLiteral("Name")).trimmed();
        action->preAction = ReadActionItems(chain.firstChildElement(QStringLiteral("PreAction")));
        action->postAction = ReadActionItems(chain.firstChildElement(QStringLiteral("PostAction")));
        prePostActions.append(std::move(action));
    }
}

// An empty "Item" still adds its line break, so the items "M5" and "" give "M5\n\n".
QString PostProcessorConfigulation::ReadActionItems(const QDomElement& element)
{
    QString block;
    for (QDomElement item = element.firstChildElement(QStringLiteral("Item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("Item")))
        block += item.text() + QLatin1Char('\n');
    return block;
}

AxisStages PostProcessorConfigulation::ParseStages(const QString& text)
{
    AxisStages stages;
    for (const QStringRef& stageText : text.splitRef(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QVector<int> stage;
        // The parts are views into text, which outlives both loops. For "1->x->2;a" the first
        // stage becomes (1, 2) and the second stays empty.
        for (const QStringRef& id : stageText.split(QStringLiteral("->"), Qt::SkipEmptyParts)) {
            bool isInteger = false;
            const int value = id.toInt(&isInteger, 10);
            if (isInteger)
                stage.append(value);
        }
        // Keeps empty stages out of the result, so a reader of the stages can rely on at least one
        // axis in each.
        if (!stage.isEmpty())
            stages.append(stage);
    }
    return stages;
}

QString PostProcessorConfigulation::ImagePath(const QString& image)
{
    return ProgramFolder::InstalledPath(QStringLiteral("UserPostProcessor/") + image);
}

// Both kinds of separator are refused on every platform, and ".." anywhere, so "a..b" fails as
// well. An empty part passes.
bool PostProcessorConfigulation::IsSafeNamePart(const QString& text)
{
    return !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\')) &&
           !text.contains(QLatin1String(".."));
}

// "jobs/..bracket.rev1.VESK" loses its folder, then the extension, then two dots, and gives
// "bracket.rev1". The extension has to go before the dots: ".vesk" ends up empty and so "unnamed",
// whereas stripping the dot first would leave "vesk".
QString PostProcessorConfigulation::ProjectNamePart(const QString& projectFile)
{
    QString name = QFileInfo(projectFile).fileName();
    const QString extension = QStringLiteral(".vesk");
    if (name.endsWith(extension, Qt::CaseInsensitive))
        name.chop(extension.size());
    int dots = 0;
    while (dots < name.size() && name.at(dots) == QLatin1Char('.'))
        ++dots;
    name.remove(0, dots);
    // A folder separator on Windows, where the name would lead into a folder.
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name.isEmpty() ? QStringLiteral("unnamed") : name;
}

// With outputDir "/docs/nc", Prefix "O_", Suffix ".nc" and the project "bracket.rev1.vesk" the
// result is "/docs/nc/O_bracket.rev1.nc". The path is only put together; no file or folder is
// created here. A null element has empty parts and yields the project's name alone.
QString PostProcessorConfigulation::OutputFilePath(const QDomElement& configulation,
                                                   const QString& projectFile, QString* error) const
{
    const QString prefix = configulation.attribute(QStringLiteral("Prefix"));
    const QString suffix = configulation.attribute(QStringLiteral("Suffix"));
    // The project's part is a file name of its own (dots inside it, as in "a..b", are harmless):
    // only the template's parts could lead out of the folder.
    if (IsSafeNamePart(prefix) && IsSafeNamePart(suffix))
        return outputDir.filePath(prefix + ProjectNamePart(projectFile) + suffix);
    const QString templateName = configulation.attribute(QStringLiteral("Name"));
    qWarning() << "Output file refused: template" << templateName << "Prefix" << prefix << "Suffix"
               << suffix;
    // The interface text may be empty; arg() is then skipped, since Qt warns when a text has no
    // place marker to fill.
    if (error) {
        const QString text = Tr(QStringLiteral("PostProcessorConfigulation"),
                                QStringLiteral("UnsafeOutputNameErrorMsg"));
        *error = text.isEmpty() ? text : text.arg(templateName);
    }
    return QString();
}

} // namespace VESK
