// Marks memory that a program's own pools hand out and take back, so that AddressSanitizer
// sees a read of room not handed out, or of a slot given back, as it sees one of freed heap
// memory. Without the sanitizer the marks compile to nothing.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define MORAVEX_POOL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORAVEX_POOL_POISON 1
#endif
#endif

#ifdef MORAVEX_POOL_POISON
#include <sanitizer/asan_interface.h>
#define MORAVEX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define MORAVEX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define MORAVEX_POISON(p, n) ((void)(p), (void)(n))
#define MORAVEX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif
