#pragma once
// Happens-before edges that ThreadSanitizer cannot see by itself. Qt's event
// queue and thread pool live in libraries built without the sanitizer, so
// data handed from one thread to another through a queued call or a pool job
// would look unsynchronised. release() before the hand-off and acquire() where
// it arrives, on the same address, state the edge. No code outside such builds.
#if defined(__SANITIZE_THREAD__)
#define ORVANTA_TSAN_ANNOTATE 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVANTA_TSAN_ANNOTATE 1
#endif
#endif

#ifdef ORVANTA_TSAN_ANNOTATE
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace orvanta::handoff {

inline void release([[maybe_unused]] const void *at) {
#ifdef ORVANTA_TSAN_ANNOTATE
    __tsan_release(const_cast<void *>(at));
#endif
}

inline void acquire([[maybe_unused]] const void *at) {
#ifdef ORVANTA_TSAN_ANNOTATE
    __tsan_acquire(const_cast<void *>(at));
#endif
}

}  // namespace orvanta::handoff
