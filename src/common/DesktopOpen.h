#pragma once
#include <QUrl>

#include <functional>

// Opening a document with the desktop's default application (the user manual). Production asks
// QDesktopServices; tests install a double that records the address and answers as they chose,
// so that no test starts a viewer.
namespace DesktopOpen {

using Opener = std::function<bool(const QUrl& url)>;

// Asks the desktop to open the address; true when it said it did.
bool Open(const QUrl& url);

// Installs an opener and returns the previous one; an empty opener restores QDesktopServices.
Opener Install(Opener opener);

} // namespace DesktopOpen
