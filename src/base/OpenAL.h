// OpenAL, from the platform's own headers: macOS keeps them in its OpenAL framework
// (OpenAL/al.h, OpenAL/alc.h) and has no AL/ folder. Every source that plays sound includes
// this header, never <AL/al.h> or <AL/alc.h> itself (scripts/check-platform-headers checks it).
#pragma once

#if APL
#include <OpenAL/al.h>
#include <OpenAL/alc.h>
#else
#include <AL/al.h>
#include <AL/alc.h>
#endif
