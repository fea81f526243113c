// XPSIM_ASAN is 1 in a build with AddressSanitizer: GCC says so with __SANITIZE_ADDRESS__,
// clang (14 and older) only through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define XPSIM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XPSIM_ASAN 1
#endif
#endif
#ifndef XPSIM_ASAN
#define XPSIM_ASAN 0
#endif
