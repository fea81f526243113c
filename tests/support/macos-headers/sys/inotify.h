// macOS has no <sys/inotify.h>: a source that includes it outside a platform test does not build
// there. The stand-ins of the macOS headers reach this system's own through here.
#ifndef VORLANE_MACOS_STANDIN_INNER
#error "<sys/inotify.h> does not exist on macOS: include it behind a platform test (#if LIN), or base/OpenGL.h / base/OpenAL.h"
#endif
#include_next <sys/inotify.h>
