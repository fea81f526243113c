// OpenGL 1.x for the draw callbacks, from the platform's own header: macOS keeps it in its
// OpenGL framework (OpenGL/gl.h) and has no GL/ folder. Every source that draws includes
// this header, never <GL/gl.h> itself (scripts/check-platform-headers checks it).
#pragma once

#if APL
#include <OpenGL/gl.h>
#else
#include <GL/gl.h>
#endif
