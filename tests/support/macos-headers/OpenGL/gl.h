// Stand-in for macOS's <OpenGL/gl.h>: the same declarations, taken from this system's <GL/gl.h>.
#pragma once
#define VORLANE_MACOS_STANDIN_INNER 1
#include <GL/gl.h>
#undef VORLANE_MACOS_STANDIN_INNER
