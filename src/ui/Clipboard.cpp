#include "ui/Clipboard.h"

// The plugin reads no clipboard on Linux, the only platform this build targets for now.
bool XSBGetTextFromClipboard(std::string&) { return false; }
