#include "radio/WaveFile.h"

#include <cstring>

namespace {

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    bool swapped;  // tags, sizes and 16-bit fields stored byte-reversed

    std::uint32_t u32(std::size_t at) const {
        const std::uint8_t* p = data + at;
        if (swapped)
            return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
        return (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    }
    std::uint16_t u16(std::size_t at) const {
        const std::uint8_t* p = data + at;
        return swapped ? std::uint16_t((p[0] << 8) | p[1]) : std::uint16_t((p[1] << 8) | p[0]);
    }
    // A four-character tag as written in a RIFF file; reversed in a swapped file.
    bool tagIs(std::size_t at, const char* tag) const {
        if (at + 4 > size) return false;
        for (int i = 0; i < 4; ++i)
            if (data[at + i] != static_cast<std::uint8_t>(swapped ? tag[3 - i] : tag[i])) return false;
        return true;
    }
};

constexpr std::size_t kChunkHeader = 8;

// Walks the chunks between begin and end (each header, its size and the pad byte of an odd
// size) and returns the offset of the named chunk's header, or size_t(-1).
std::size_t findChunk(const Reader& r, std::size_t begin, std::size_t end, const char* tag) {
    std::size_t at = begin;
    while (at + kChunkHeader <= end) {
        if (r.tagIs(at, tag)) return at;
        const std::uint64_t next = std::uint64_t(at) + kChunkHeader + r.u32(at + 4) + (r.u32(at + 4) & 1u);
        if (next >= end) break;
        at = static_cast<std::size_t>(next);
    }
    return static_cast<std::size_t>(-1);
}

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

}  // namespace

const char* ParseWave(const std::uint8_t* data, std::size_t size, WaveSound* out) {
    Reader r{data, size, false};
    std::size_t riff = findChunk(r, 0, size, "RIFF");
    if (riff == kNotFound) {
        r.swapped = true;
        riff = findChunk(r, 0, size, "RIFF");
        if (riff == kNotFound) return "Could not find RIFF chunk in wave file.";
    }
    const std::size_t form = riff + kChunkHeader;
    // The form type reads "WAVE" in either byte order.
    const bool wave = form + 4 <= size && (std::memcmp(data + form, "WAVE", 4) == 0 || r.tagIs(form, "WAVE"));
    if (!wave) return "Could not find WAVE signature in wave file.";

    const std::uint64_t declaredEnd = std::uint64_t(form) + r.u32(riff + 4);
    const std::size_t end = declaredEnd < size ? static_cast<std::size_t>(declaredEnd) : size;
    const std::size_t first = form + 4;

    const std::size_t fmt = findChunk(r, first, end, "fmt ");
    if (fmt == kNotFound || r.u32(fmt + 4) < 16 || fmt + kChunkHeader + 16 > end)
        return "Could not find FMT chunk in wave file.";
    const std::size_t f = fmt + kChunkHeader;
    const int format = r.u16(f);
    const int channels = r.u16(f + 2);
    const std::uint32_t rate = r.u32(f + 4);
    const int bits = r.u16(f + 14);
    if (format != 1) return "Wave file is not PCM format data.";
    if (channels != 1 && channels != 2) return "Must have mono or stereo sound.";
    if (bits != 8 && bits != 16) return "Must have 8 or 16 bit sounds.";

    const std::size_t dataChunk = findChunk(r, first, end, "data");
    if (dataChunk == kNotFound) return "I could not find the DATA chunk.";
    const std::size_t begin = dataChunk + kChunkHeader;
    std::uint64_t length = r.u32(dataChunk + 4);
    if (begin + length > size) length = size - begin;
    const std::size_t frame = static_cast<std::size_t>(channels * bits / 8);
    length -= length % frame;

    out->channels = channels;
    out->bitsPerSample = bits;
    out->sampleRate = static_cast<int>(rate);
    out->samples.assign(data + begin, data + begin + length);
    if (bits == 16) {
        // To host order: the file is little-endian, or big-endian when swapped.
        for (std::size_t i = 0; i + 1 < out->samples.size(); i += 2) {
            const std::uint8_t* p = data + begin + i;
            const std::uint16_t v = r.swapped ? std::uint16_t((p[0] << 8) | p[1]) : std::uint16_t((p[1] << 8) | p[0]);
            std::memcpy(&out->samples[i], &v, 2);
        }
    }
    return nullptr;
}
