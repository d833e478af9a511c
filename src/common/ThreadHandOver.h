#pragma once
// Work handed to another thread through a queue that ThreadSanitizer cannot see into (Qt's thread
// pool is not built with it): Sent marks the hand-over on the sending thread, Received on the
// receiving one, first thing, so that everything the sender wrote before counts as seen. The
// queue itself orders them; in a build without ThreadSanitizer both are nothing.

#if defined(__SANITIZE_THREAD__)
#define CORVANTA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CORVANTA_THREAD_SANITIZER 1
#endif
#endif

#ifdef CORVANTA_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace ThreadHandOver {

inline void Sent(const void* what)
{
#ifdef CORVANTA_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(what));
#else
    (void)what;
#endif
}

inline void Received(const void* what)
{
#ifdef CORVANTA_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(what));
#else
    (void)what;
#endif
}

} // namespace ThreadHandOver
