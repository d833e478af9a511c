/*
 * Answers time queries through one replaceable function, or from the system clock while that is
 * empty.
 */
#include "Clock.h"

namespace Clock {

namespace {

Source& installed()
{
    // Never deleted, so calls during static destruction still find it.
    static Source* source = new Source;
    return *source;
}

} // namespace

QDateTime Now()
{
    const Source& source = installed();
    return source ? source() : QDateTime::currentDateTime();
}

Source Install(Source source)
{
    Source previous = std::move(installed());
    installed() = std::move(source);
    return previous;
}

} // namespace Clock
