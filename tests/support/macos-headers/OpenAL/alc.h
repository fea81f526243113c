// Stand-in for macOS's <OpenAL/alc.h>: the same declarations, taken from this system's <AL/alc.h>.
#pragma once
#define VORLANE_MACOS_STANDIN_INNER 1
#include <AL/alc.h>
#undef VORLANE_MACOS_STANDIN_INNER
