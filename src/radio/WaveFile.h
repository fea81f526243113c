// Reading PCM WAV files (RIFF, or the same layout with every tag, size and 16-bit sample
// stored byte-reversed) into samples OpenAL can take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct WaveSound {
    int channels = 0;       // 1 or 2
    int bitsPerSample = 0;  // 8 or 16
    int sampleRate = 0;     // Hz
    // Interleaved frames: unsigned bytes for 8 bit, host-order (little-endian) int16 for 16 bit.
    std::vector<std::uint8_t> samples;
};

// Parses a whole WAV file held in memory. Returns nullptr on success, otherwise the text of
// the failure: "Could not find RIFF chunk in wave file.", "Could not find WAVE signature in
// wave file.", "Could not find FMT chunk in wave file.", "Wave file is not PCM format data.",
// "Must have mono or stereo sound.", "Must have 8 or 16 bit sounds." or "I could not find the
// DATA chunk.". A data chunk longer than the file keeps the whole frames that are there.
const char* ParseWave(const std::uint8_t* data, std::size_t size, WaveSound* out);
