// Opening a web page in the desktop's browser.
#pragma once

// The desktop's URL opener: "xdg-open" on Linux, "open" (Launch Services) on macOS.
// Tests point it at a program of their own.
extern const char* urlOpenerProgram;

// Hands url to the URL opener as its one argument (never through a shell) and returns
// without waiting for it. The opener inherits none of the simulator's open files but 0-2. Only http and https addresses
// are opened. True when the opener was started.
bool OpenUrlInBrowser(const char* url);
