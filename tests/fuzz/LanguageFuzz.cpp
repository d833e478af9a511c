// Arbitrary bytes as the interface-language file, read by the language reader and looked up the
// way windows look up their texts (groups, nested groups, keys). Nothing may crash or hang.
#include "FileFuzzSupport.h"
#include "LanguageReader.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FileFuzz::StartApplication<QCoreApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FileFuzz::Fresh({{QStringLiteral("data.ini"), "[MainInterface]\nLanguage=English\n"},
                     {QStringLiteral("language/English.json"), FileFuzz::Bytes(data, size)}});
    VESK::LanguageReader::ResetForTesting();
    const VESK::LanguageReader* reader = VESK::LanguageReader::getInstance();
    reader->GetMainWindowTexts();
    reader->GetUserFixtureBlockTexts();
    VESK::Tr(QStringLiteral("Main"), QStringLiteral("Title"));
    VESK::Tr(QStringLiteral("Corvanta"), QStringLiteral("OpenFile"), QStringLiteral("Title"));
    const QJsonObject& texts = reader->Texts();
    for (auto group = texts.begin(); group != texts.end(); ++group) {
        const QJsonObject members = reader->Group(group.key());
        for (auto member = members.begin(); member != members.end(); ++member) {
            reader->Text(group.key(), member.key());
            const QJsonObject nested = VESK::JsonObject(members, member.key());
            for (auto key = nested.begin(); key != nested.end(); ++key)
                reader->Text(group.key(), member.key(), key.key());
        }
    }
    return 0;
}
