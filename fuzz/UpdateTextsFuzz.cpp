// The update server's texts: the version replies of the two indexes, the digest reply and
// the release notes. A version is offered only when the reply is a well-formed version of
// at most 15 characters; a digest is 64 lower-case hexadecimal digits; a notes line is
// never empty and holds no control character.
#include <cstdint>
#include <string>

#include "plugin/Updater.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t half = text.find('\n');
    const std::string first = text.substr(0, half);
    const std::string second = half == std::string::npos ? std::string() : text.substr(half + 1);

    const UpdateVersion v = Updater_ParseVersion(text);
    if (v.exact && (v.numbers.empty() || text.find('\0') != std::string::npos)) __builtin_trap();
    for (const char* running : {"1.0.2-alpha", "2.1.0RC1"}) {
        const UpdateDecision d = Updater_Decide(running, first, second);
        if (d == UpdateDecision::OfferStable && !Updater_ParseVersion(first).exact) __builtin_trap();
        if (d == UpdateDecision::OfferCandidate && !Updater_ParseVersion(second).exact) __builtin_trap();
    }

    std::string digest;
    if (Updater_ReadDigest(text, &digest)) {
        if (digest.size() != 64) __builtin_trap();
        for (char c : digest)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) __builtin_trap();
    }

    const std::vector<std::string> lines = Updater_NotesLines(text);
    if (lines.size() > 13) __builtin_trap();
    for (const std::string& line : lines) {
        if (line.empty()) __builtin_trap();
        for (char c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) __builtin_trap();
    }
    return 0;
}
