// Text helpers of the snapshot files and window.
#pragma once

#include <cstddef>
#include <string>

// The longest beginning of text of at most maxBytes bytes that ends on a whole UTF-8
// character: a cut never leaves half a character (its continuation bytes 10xxxxxx go with
// it).
inline std::string FlightState_CutUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}
