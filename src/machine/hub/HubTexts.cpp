/*
 * Binds each text lookup to a fixed language group, so callers pass just keys and VESK::Tr does
 * the rest.
 */
#include "HubTexts.h"

#include "LanguageReader.h"

namespace HubTexts {

QString Text(const QString& key)
{
    return VESK::Tr(QStringLiteral("MotionNodeManager"), key);
}

QString Text(const QString& subObject, const QString& key)
{
    return VESK::Tr(QStringLiteral("MotionNodeManager"), subObject, key);
}

QString PlayerText(const QString& key)
{
    return VESK::Tr(QStringLiteral("MyTimer"), key);
}

} // namespace HubTexts
