// Whether the build checks for leaks (AddressSanitizer's LeakSanitizer), and its interface then.
// GCC says so with __SANITIZE_ADDRESS__, clang only through __has_feature.
#pragma once
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_LEAK_CHECKED 1
#endif
#endif
#if defined(ENGINE_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif
