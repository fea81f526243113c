// The system clipboard, read by the paste key of the toolkit's text fields.
#pragma once

#include <string>

// True with the clipboard's text in `text`; false (text unchanged) when there is none or
// it cannot be read. On Linux the clipboard is not read: always false.
bool XSBGetTextFromClipboard(std::string& text);
