// macOS has no <sys/prctl.h>: a source that includes it outside a platform test does not build
// there. The stand-ins of the macOS headers reach this system's own through here.
#ifndef VORLANE_MACOS_STANDIN_INNER
#error "<sys/prctl.h> does not exist on macOS: include it behind a platform test (#if LIN), or base/OpenGL.h / base/OpenAL.h"
#endif
#include_next <sys/prctl.h>
