// The samples of a 16-bit PCM WAV file, as OpenAL's wave-file backend writes what it played.
#pragma once

#include "TestSupport.h"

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

}  // namespace testsupport
