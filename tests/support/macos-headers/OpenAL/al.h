// Stand-in for macOS's <OpenAL/al.h>: the same declarations, taken from this system's <AL/al.h>.
#pragma once
#define VORLANE_MACOS_STANDIN_INNER 1
#include <AL/al.h>
#undef VORLANE_MACOS_STANDIN_INNER
