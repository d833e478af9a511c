// Arbitrary bytes as a fixture file. Reading must never crash, hang or exhaust the stack; a record
// read, written and read again must stay the same from the second reading on (nothing a file
// holds may make the writer produce a file that cannot be read back); the fixture built from it
// (block models left out) must hang its blocks without a cycle and make its anchor line and its
// project object, which it reads back.
#include "Clamp.h"
#include "CoinInit.h"
#include "UserFixture.h"
#include "UserFixtureBlock.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&) {}

QStringList fields(const Clamp& c)
{
    QStringList all{c.name, c.type, c.serialNumber, c.kinematicChainString, c.initialTransform,
                    c.direction, c.rotationAxis, c.adjustmentBlockName,
                    c.adjustmentBlcokTranslation, c.adjustmentBlockOffset,
                    c.adjustmentBlockRotation, QString::number(c.adjustmentBlockConner),
                    c.headerCodeString, c.tailCodeString};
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

void buildFixture(const QByteArray& bytes)
{
    auto record = std::make_unique<Clamp>();
    if (!record->readContent(bytes))
        return;
    for (auto& block : record->blocks)
        block->path = QStringLiteral("fuzz-no-model.stl");
    auto* fixture = new UserFixture;
    fixture->ref();
    fixture->loadFromClamp(std::move(record));
    // Every block's walk up ends at the fixture: no block hangs below itself.
    for (UserFixtureBlock* top : fixture->blocks) {
        QList<UserFixtureBlock*> open{top};
        for (int visited = 0; !open.isEmpty(); ++visited) {
            if (visited > 100000)
                std::abort();
            UserFixtureBlock* block = open.takeFirst();
            if (block->OwningFixture() != fixture)
                std::abort();
            open += block->childBlocks;
        }
    }
    fixture->getAdjustBlockISOCode();
    fixture->ResetBlocks();
    fixture->AutoTransform();
    const QJsonObject object = fixture->toJson();
    fixture->fromJson(object);
    fixture->unref();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_fixturexml";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(silent);
        SharedMethods::InitCoinDatabase();
        return new QApplication(argc, argv);
    }();
    (void)application;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    Clamp clamp;
    if (clamp.readContent(bytes))
        roundTrip(clamp);
    buildFixture(bytes);
    return 0;
}
