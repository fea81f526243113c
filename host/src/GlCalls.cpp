// The GL entry points plugins call, timed as the host's work. In X-Plane a plugin's GL
// calls go to the graphics driver, and what they cost the frame is the driver's and the
// card's; here Mesa's software renderer does that work on the simulator's thread (and
// compiles its shaders on a window's first draw), which would otherwise count as the
// plugin's own CPU. The programs that link the host export these definitions, so a
// dlopen'ed plugin's gl* symbols resolve to them first; each forwards to the next
// definition in the process (Mesa's) under a HostCallTimer. Calls made per vertex
// (glVertex*) are left to Mesa directly: timing them would cost more than they do. The
// definitions are weak: a test or benchmark program that counts a GL call with its own
// definition keeps it (and that call goes untimed).
#include "Internal.h"

#include <GL/gl.h>
#include <dlfcn.h>

namespace {

template <typename F>
F nextDefinition(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// A void GL call: its name, its parameter list and its arguments.
#define XPSIM_TIMED_GL(name, params, args)                                            \
    extern "C" __attribute__((weak)) void name params {                                 \
        using Fn = void(*) params;                                                      \
        static const Fn next = nextDefinition<Fn>(#name);                               \
        const ::xpsim::HostCallTimer timer;                                             \
        if (next) next args;                                                            \
    }

XPSIM_TIMED_GL(glBegin, (GLenum mode), (mode))
XPSIM_TIMED_GL(glEnd, (void), ())
XPSIM_TIMED_GL(glBlendFunc, (GLenum s, GLenum d), (s, d))
XPSIM_TIMED_GL(glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
XPSIM_TIMED_GL(glColor4fv, (const GLfloat* v), (v))
XPSIM_TIMED_GL(glColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* p), (size, type, stride, p))
XPSIM_TIMED_GL(glVertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* p), (size, type, stride, p))
XPSIM_TIMED_GL(glEnable, (GLenum cap), (cap))
XPSIM_TIMED_GL(glDisable, (GLenum cap), (cap))
XPSIM_TIMED_GL(glEnableClientState, (GLenum cap), (cap))
XPSIM_TIMED_GL(glDisableClientState, (GLenum cap), (cap))
XPSIM_TIMED_GL(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
XPSIM_TIMED_GL(glGetFloatv, (GLenum pname, GLfloat* v), (pname, v))
XPSIM_TIMED_GL(glGetIntegerv, (GLenum pname, GLint* v), (pname, v))
XPSIM_TIMED_GL(glGetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels),
               (target, level, format, type, pixels))
XPSIM_TIMED_GL(glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint* v),
               (target, level, pname, v))
XPSIM_TIMED_GL(glLineStipple, (GLint factor, GLushort pattern), (factor, pattern))
XPSIM_TIMED_GL(glLineWidth, (GLfloat width), (width))
XPSIM_TIMED_GL(glPointSize, (GLfloat size), (size))
XPSIM_TIMED_GL(glPixelStorei, (GLenum pname, GLint param), (pname, param))
XPSIM_TIMED_GL(glPushMatrix, (void), ())
XPSIM_TIMED_GL(glPopMatrix, (void), ())
XPSIM_TIMED_GL(glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
XPSIM_TIMED_GL(glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))

extern "C" __attribute__((weak)) const GLubyte* glGetString(GLenum name) {
    using Fn = const GLubyte* (*)(GLenum);
    static const Fn next = nextDefinition<Fn>("glGetString");
    const ::xpsim::HostCallTimer timer;
    return next ? next(name) : nullptr;
}
