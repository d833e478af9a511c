// Arbitrary bytes as an ISO file of the multi-file import: read from disk, cut into sections at
// the tape mark and at a separator taken from the input itself, each section's tool looked for
// among installed tools. Nothing may crash or hang, and the sections keep their promises: no line
// that is the separator alone (a separator inside a line is text), no empty line and no empty
// section in them.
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

void checkSections(const QStringList& sections, const QString& separator)
{
    for (const QString& section : sections) {
        check(!section.trimmed().isEmpty());
        if (!separator.isEmpty()) {
            for (const QStringRef& line : section.splitRef(QLatin1Char('\n')))
                check(line.trimmed() != separator);
        }
        check(!section.startsWith(QLatin1Char('\n')) && !section.endsWith(QLatin1Char('\n')));
        check(!section.contains(QStringLiteral("\n\n")));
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
    QStringList sections;
    for (const IsoCodeStringStruct& row : rows) {
        sections << row.IsoCode;
        check(!row.ToolText.isEmpty());
    }
    checkSections(sections, tapeMark);
    // A separator from the input: its first line, up to 8 characters.
    const QString separator = content.section(QLatin1Char('\n'), 0, 0).left(8);
    checkSections(IsoImportSections::SplitSections(content, separator), separator);
    for (const QString& key : {QStringLiteral("TD"), separator})
        IsoImportSections::ReadKeyValue(content.left(4096), key);
    check(IsoImportSections::MatchTool(content, {}).toolText.isEmpty());
    return 0;
}
