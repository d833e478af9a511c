/*
 * Passes addresses to one replaceable function, or to QDesktopServices while that is empty.
 */
#include "DesktopOpen.h"

#include <QDesktopServices>

namespace DesktopOpen {

namespace {

Opener& installed()
{
    static Opener* opener = new Opener;
    return *opener;
}

} // namespace

bool Open(const QUrl& url)
{
    const Opener& opener = installed();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

Opener Install(Opener opener)
{
    // Taken out first, because the next line overwrites the slot.
    Opener previous = std::move(installed());
    installed() = std::move(opener);
    return previous;
}

} // namespace DesktopOpen
