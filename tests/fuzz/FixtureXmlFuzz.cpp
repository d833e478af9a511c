// Arbitrary bytes as a fixture file of the folder automaticFixtures: a fixture is built from it
// and restored from a project entry, and the folder is searched for a fixture type, as the
// machine does when it rebuilds fixtures. Nothing may crash, hang or exhaust the stack (inputs of
// a few hundred kilobytes reach nesting deep enough for that).
#include "AxisBase.h"
#include "CoinInit.h"
#include "FileFuzzSupport.h"
#include "UserFixture.h"

#include <QApplication>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // A fixture is a widget as well as a scene node.
    FileFuzz::StartApplication<QApplication>(argc, argv);
    SharedMethods::InitCoinDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString folder = FileFuzz::Fresh(
        {{QStringLiteral("automaticFixtures/fuzz.xml"), FileFuzz::Bytes(data, size)}});
    const QJsonObject entry{
        {QStringLiteral("type"), QStringLiteral("vice")},
        {QStringLiteral("transform"), QStringLiteral("1 0 0 0 0 1 0 0 0 0 1 0 10 20 30 1")}};
    if (SoNode* fixture = UserFixture::MakeFromFile(
            nullptr, folder + QStringLiteral("/automaticFixtures/fuzz.xml"), entry)) {
        fixture->ref();
        static_cast<UserFixture*>(fixture)->toJson();
        fixture->unref();
    }
    AxisBase::FindFixtureFileByType(QStringLiteral("vice"));
    return 0;
}
