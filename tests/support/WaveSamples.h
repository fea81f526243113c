// The samples of a 16-bit PCM WAV file, as OpenAL's wave-file backend writes what it played.
#pragma once

#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// The 16-bit samples of the data chunk of a WAV file, up to its end.
inline std::vector<std::int16_t> waveFileSamples(const std::string& path) {
    const std::string bytes = readFile(path);
    std::vector<std::int16_t> out;
    const size_t data = bytes.find("data");
    if (data == std::string::npos) return out;
    for (size_t i = data + 8; i + 1 < bytes.size(); i += 2) {
        std::int16_t v;
        std::memcpy(&v, bytes.data() + i, 2);
        out.push_back(v);
    }
    return out;
}

// The normalised correlation of expected's first n samples with played's from at (0 when
// either is silent there or played ends first).
inline double soundMatch(const std::vector<std::int16_t>& played, const std::vector<std::int16_t>& expected, size_t n,
                         size_t at) {
    n = std::min(n, expected.size());
    if (at + n > played.size()) return 0;
    double num = 0, a = 0, b = 0;
    for (size_t i = 0; i < n; ++i) {
        num += double(played[at + i]) * expected[i];
        a += double(played[at + i]) * played[at + i];
        b += double(expected[i]) * expected[i];
    }
    return a > 0 && b > 0 ? num / std::sqrt(a * b) : 0;
}

// Where expected's first n samples begin in played at or after from, matched by normalised
// correlation above 0.99; -1 when nowhere.
inline long findSound(const std::vector<std::int16_t>& played, const std::vector<std::int16_t>& expected, size_t n,
                      size_t from) {
    n = std::min(n, expected.size());
    for (size_t off = from; n > 0 && off + n <= played.size(); ++off) {
        if (played[off] == 0 && off + 1 < played.size() && played[off + 1] == 0) continue;  // silence before a sound
        if (soundMatch(played, expected, n, off) > 0.99) return static_cast<long>(off);
    }
    return -1;
}

}  // namespace testsupport
