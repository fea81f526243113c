// Developer mode: extra log lines, the developer debug overlay and the developer tools.
#pragma once

// Off at load; no code path switches it on in a release build.
extern bool developerDEBUG;
