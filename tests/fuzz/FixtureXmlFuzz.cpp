// Arbitrary bytes as a fixture file of the folder automaticFixtures: a fixture is built from it
// and restored from a project entry, and the folder is searched for a fixture type, as the
// machine does when it rebuilds fixtures. Nothing may crash, hang or exhaust the stack (inputs of
// a few hundred kilobytes reach nesting deep enough for that). Besides:
// - a record read, written and read again stays the same from the second reading on (nothing a
//   file holds may make the writer produce a file that cannot be read back);
// - the fixture built from the record hangs every block once and never below itself, and makes
//   its anchor line, its placement and its project object, which it reads back.
#include "AxisBase.h"
#include "Clamp.h"
#include "CoinInit.h"
#include "FileFuzzSupport.h"
#include "UserFixture.h"
#include "UserFixtureBlock.h"

#include <QApplication>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QStringList fields(const Clamp& c)
{
    QStringList all{c.name,
                    c.type,
                    c.serialNumber,
                    c.kinematicChainString,
                    c.initialTransform,
                    c.direction,
                    c.rotationAxis,
                    c.adjustmentBlockName,
                    c.adjustmentBlcokTranslation,
                    c.adjustmentBlockOffset,
                    c.adjustmentBlockRotation,
                    QString::number(c.adjustmentBlockConner),
                    c.headerCodeString,
                    c.tailCodeString};
    for (const auto& b : c.blocks)
        all << b->name << b->lower << b->upper << b->translation << b->color << b->direction
            << b->type << b->motionType << QString::number(double(b->movementStep), 'g', 6)
            << b->rotationCenter << b->path;
    return all;
}

// Read, write, read: the second and third readings agree.
void roundTrip(const Clamp& first)
{
    Clamp second;
    if (!second.readContent(FixtureFileBytes(first)))
        std::abort();
    Clamp third;
    if (!third.readContent(FixtureFileBytes(second)) || fields(second) != fields(third))
        std::abort();
}

// The fixture of the record, its block models left out.
void buildFixture(const QByteArray& bytes)
{
    auto record = std::make_unique<Clamp>();
    if (!record->readContent(bytes))
        return;
    roundTrip(*record);
    for (auto& block : record->blocks)
        block->path = QStringLiteral("fuzz-no-model.stl");
    auto* fixture = new UserFixture;
    fixture->ref();
    fixture->loadFromClamp(std::move(record));
    for (UserFixtureBlock* top : fixture->blocks) {
        QList<UserFixtureBlock*> open{top};
        for (int visited = 0; !open.isEmpty(); ++visited) {
            UserFixtureBlock* block = open.takeFirst();
            if (visited > 100000 || block->OwningFixture() != fixture)
                std::abort();
            open += block->childBlocks;
        }
    }
    fixture->getAdjustBlockISOCode();
    fixture->AutoTransform();
    fixture->fromJson(fixture->toJson());
    fixture->unref();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // A fixture is a widget as well as a scene node.
    FileFuzz::StartApplication<QApplication>(argc, argv);
    SharedMethods::InitCoinDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FileFuzz::Bytes(data, size);
    const QString folder = FileFuzz::Fresh({{QStringLiteral("automaticFixtures/fuzz.xml"), bytes}});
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
    buildFixture(bytes);
    return 0;
}
