// Arbitrary bytes as an ISO file of the multi-file import: read from disk, cut into sections at
// the tape mark and at a separator taken from the input itself, each section's tool looked for
// among installed tools. Nothing may crash or hang, and the sections keep their promises: each is
// the file's lines from its first line on as they stand, in file order without overlap, with no
// blank line at its ends, and its program's first line is no separator line.
#include "FileFuzzSupport.h"
#include "IsoImportSections.h"
#include "ToolData.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void check(bool kept)
{
    if (!kept)
        std::abort();
}

void checkSections(const QString& content, const QList<IsoImportSections::Section>& sections,
                   const QString& separator)
{
    const QStringList fileLines = content.split(QLatin1Char('\n'));
    int next = 1; // the first line a section may begin at
    for (const IsoImportSections::Section& section : sections) {
        check(!section.text.trimmed().isEmpty());
        const QStringList lines = section.text.split(QLatin1Char('\n'));
        check(section.firstLine >= next);
        check(lines == fileLines.mid(section.firstLine - 1, lines.size()));
        check(!lines.first().trimmed().isEmpty() && !lines.last().trimmed().isEmpty());
        check(section.headerLines >= 0 && section.headerLines < lines.size());
        if (!separator.isEmpty())
            check(lines.at(section.headerLines).trimmed() != separator);
        next = section.firstLine + int(lines.size());
    }
}

const QList<ToolData*>& installedTools()
{
    static std::vector<std::unique_ptr<ToolData>> tools;
    static QList<ToolData*> list;
    if (tools.empty()) {
        const float diameters[] = {10, 10.005f, 8.5f, 0, 50};
        for (int i = 0; i < 5; ++i) {
            tools.push_back(std::make_unique<ToolData>());
            tools.back()->Diameter = diameters[i];
            tools.back()->SpindleNo = 1 + i % 2;
            tools.back()->ToolNo = i;
            tools.back()->Length = float(100 + i);
            list.append(tools.back().get());
        }
    }
    return list;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FileFuzz::StartApplication<QGuiApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder =
        FileFuzz::Fresh({{QStringLiteral("cam/OP.NC"), FileFuzz::Bytes(data, size)}});
    QString content;
    if (IsoImportSections::ReadIsoText(folder + QStringLiteral("/cam/OP.NC"), &content) !=
        IsoImportSections::ReadStatus::Read)
        return 0;
    check(!content.contains(QLatin1Char('\r')));
    const QString tapeMark = QStringLiteral("%");
    const QList<IsoCodeStringStruct> rows = IsoImportSections::SectionsOf(
        QStringLiteral("cam/OP.NC"), content, tapeMark, 0, installedTools());
    const QList<IsoImportSections::Section> sections =
        IsoImportSections::CutSections(content, tapeMark);
    check(rows.size() == sections.size());
    for (int i = 0; i < rows.size(); ++i) {
        check(!rows.at(i).ToolText.isEmpty());
        check(rows.at(i).IsoCode == sections.at(i).text);
        check(rows.at(i).FirstLine == sections.at(i).firstLine);
    }
    checkSections(content, sections, tapeMark);
    // A separator from the input: its first line, up to 8 characters.
    const QString separator = content.section(QLatin1Char('\n'), 0, 0).left(8);
    checkSections(content, IsoImportSections::CutSections(content, separator), separator);
    for (const QString& key : {QStringLiteral("TD"), separator})
        IsoImportSections::ReadKeyValue(content.left(4096), key);
    check(IsoImportSections::MatchTool(content, {}).toolText.isEmpty());
    return 0;
}
