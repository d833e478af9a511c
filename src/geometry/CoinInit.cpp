#include "CoinInit.h"

#include <Inventor/SoDB.h>

#include <QByteArray>
#include <QtGlobal>

namespace SharedMethods {

void InitCoinDatabase()
{
    if (SoDB::isInitialized())
        return;
    // Set unconditionally: a value inherited from the environment must not switch it back on.
    qputenv("COIN_NO_SOTYPE_DYNLOAD", QByteArray("1"));
    SoDB::init();
}

} // namespace SharedMethods
