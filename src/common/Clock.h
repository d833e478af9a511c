#pragma once
#include <QDateTime>

#include <functional>

// The one place the program asks for the current local date and time where the answer changes
// what it shows (the about dialog's dated contact block) or names a file it writes (the folder of
// an import's backup). Tests fix the time.
namespace Clock {

using Source = std::function<QDateTime()>;

// The current local date and time (or the fixed one a test installed).
QDateTime Now();

// Installs a source of the time and returns the previous one; an empty source restores the
// system clock.
Source Install(Source source);

} // namespace Clock
