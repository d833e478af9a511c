// Arbitrary bytes as an older binary (CBOR) project imported with File > Load old version: the
// item is decoded and converted to a project object, split into its sections, and the
// main-window section's program information and installed tools are read and written back as a
// later save would. Nothing may crash or hang.
#include "FileFuzzSupport.h"
#include "ProjectFile.h"
#include "ToolData.h"
#include "ToolLibraryFile.h"

#include <QGuiApplication>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FileFuzz::StartApplication<QGuiApplication>(argc, argv); // pictures in tool entries

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QJsonObject> project =
        ProjectFile::DecodeOldProject(FileFuzz::Bytes(data, size));
    if (!project)
        return 0;
    const ProjectFile::Sections sections = ProjectFile::SplitSections(*project);
    QJsonObject main = sections.main;
    ProjectFile::WriteProgramInformation(ProjectFile::ReadProgramInformation(main), main);
    QList<const ToolData*> tools;
    const auto read = ToolLibraryFile::ReadToolList(main.value(QStringLiteral("toolList")));
    for (const auto& tool : read)
        tools.append(tool.get());
    main.insert(QStringLiteral("toolList"), ToolLibraryFile::ToolsToJson(tools));
    QJsonDocument(ProjectFile::JoinSections(QStringLiteral("3.3.0.5"), main, sections.machine,
                                            sections.program))
        .toJson();
    return 0;
}
