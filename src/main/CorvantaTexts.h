#pragma once
#include "LanguageReader.h"

// The main window's texts: group "Corvanta" of the interface-language file, and its sub-objects.
namespace CorvantaTexts {

inline QString Text(const QString& key)
{
    return VESK::Tr(QStringLiteral("Corvanta"), key);
}

inline QString Text(const QString& subObject, const QString& key)
{
    return VESK::Tr(QStringLiteral("Corvanta"), subObject, key);
}

} // namespace CorvantaTexts
