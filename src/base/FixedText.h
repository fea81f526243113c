// Copying text into the fixed character arrays of the flight object, the airport model
// and the settings: the text is cut to the array's size less one and always terminated.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// Copies text into dest of size bytes; a null text gives "". Returns false when the text
// was cut. size must be at least 1.
inline bool CopyText(char* dest, std::size_t size, std::string_view text) {
    const std::size_t kept = text.size() < size - 1 ? text.size() : size - 1;
    if (kept > 0) std::memcpy(dest, text.data(), kept);
    dest[kept] = '\0';
    return kept == text.size();
}

inline bool CopyText(char* dest, std::size_t size, const char* text) {
    return CopyText(dest, size, text ? std::string_view(text, strnlen(text, size)) : std::string_view());
}

inline bool CopyText(char* dest, std::size_t size, const std::string& text) {
    return CopyText(dest, size, std::string_view(text));
}

template <std::size_t N, typename Text>
bool CopyText(char (&dest)[N], const Text& text) {
    return CopyText(dest, N, text);
}
