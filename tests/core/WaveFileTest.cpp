// The WAV reader: files written by a real writer, the byte-reversed layout, broken files,
// and the OpenAL buffer made from a file.
#include "HostFixture.h"

#include "radio/Speech.h"
#include "radio/SpeechAudio.h"
#include "radio/WaveFile.h"

#include <AL/al.h>

#include <cstring>

namespace file_WaveFileTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// The path starts from the source directory compiled into the test, so the fixtures are found
// whatever directory the test runs from.
std::string fixture(const std::string& name) {
    return testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/wav/" + name);
}

// Returns null when the file was read, otherwise the text of the failure, so callers compare the
// result with nullptr or with a message.
const char* parse(const std::string& bytes, WaveSound* out) {
    return ParseWave(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
}

// Shifting out the low byte first gives little-endian output whatever the byte order of the host.
void put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A little-endian WAV built chunk by chunk: {tag, payload}.
std::string riff(const std::vector<std::pair<std::string, std::string>>& chunks) {
    std::string inner = "WAVE";
    for (const auto& c : chunks) {
        inner += c.first;
        put32(inner, static_cast<std::uint32_t>(c.second.size()));
        inner += c.second;
        // A chunk of odd size is padded to an even offset. The pad byte is not in the chunk's own
        // size, written above, but it does count in the RIFF size below.
        if (c.second.size() % 2) inner += '\0';
    }
    std::string s = "RIFF";
    // The RIFF size covers everything after itself, starting with the WAVE tag, so a file with no
    // chunks has size 4.
    put32(s, static_cast<std::uint32_t>(inner.size()));
    return s + inner;
}

std::string fmt(int format, int channels, int rate, int bits) {
    std::string s;
    auto p16 = [&](int v) { s += static_cast<char>(v & 0xff), s += static_cast<char>((v >> 8) & 0xff); };
    p16(format);
    p16(channels);
    put32(s, static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame: 44100 Hz, 2 channels and 16 bits give 176400 and 4.
    put32(s, static_cast<std::uint32_t>(rate * channels * bits / 8));
    p16(channels * bits / 8);
    p16(bits);
    return s;
}

// The same 16-bit file with every tag, size and field byte-reversed.
std::string byteReversed(const std::string& le) {
    // Only the copy is flipped. Tags and sizes are read from the untouched input, because in the
    // copy they may already be reversed.
    std::string s = le;
    auto flip = [&](size_t at, size_t n) { std::reverse(s.begin() + at, s.begin() + at + n); };
    flip(0, 4), flip(4, 4), flip(8, 4);
    for (size_t at = 12; at + 8 <= s.size();) {
        std::uint32_t size;
        // The size is copied in host byte order, so this helper needs a little-endian host.
        std::memcpy(&size, le.data() + at + 4, 4);
        const std::string tag = le.substr(at, 4);
        flip(at, 4), flip(at + 4, 4);
        if (tag == "fmt ") {
            // The two-byte fields of the fmt payload sit at 0, 2, 12 and 14. The four-byte rates
            // between them, at payload offsets 4 and 8, are flipped next, counted there from the
            // chunk's start.
            for (size_t f : {0, 2, 12, 14}) flip(at + 8 + f, 2);
            flip(at + 12, 4), flip(at + 16, 4);
        } else if (tag == "data") {
            for (size_t i = 0; i + 1 < size; i += 2) flip(at + 8 + i, 2);
        }
        at += 8 + size + (size % 2);
    }
    return s;
}

// A byte string literal with its NUL bytes.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
    // Passing the length keeps embedded NULs, where a plain const char* conversion would stop at
    // the first one. N - 1 drops the literal's own terminator.
    return std::string(literal, N - 1);
}

std::vector<std::int16_t> samples16(const WaveSound& w) {
    // The samples are held as bytes, two to each 16-bit value; an odd last byte would be dropped.
    std::vector<std::int16_t> out(w.samples.size() / 2);
    std::memcpy(out.data(), w.samples.data(), out.size() * 2);
    return out;
}

TEST(WaveFile, ReadsFilesOfEveryLayoutItAccepts) {
    WaveSound mono8;
    ASSERT_EQ(parse(fixture("mono8_11025.wav"), &mono8), nullptr);
    EXPECT_EQ(mono8.channels, 1);
    EXPECT_EQ(mono8.bitsPerSample, 8);
    EXPECT_EQ(mono8.sampleRate, 11025);
    ASSERT_EQ(mono8.samples.size(), 60u);
    EXPECT_EQ(mono8.samples[1], 133);

    WaveSound stereo16;
    ASSERT_EQ(parse(fixture("stereo16_44100.wav"), &stereo16), nullptr);
    EXPECT_EQ(stereo16.channels, 2);
    EXPECT_EQ(stereo16.bitsPerSample, 16);
    EXPECT_EQ(stereo16.sampleRate, 44100);
    const std::vector<std::int16_t> frames = samples16(stereo16);
    // 80 values are 40 stereo frames, so indices 6 and 7 below are the two channels of frame 3.
    ASSERT_EQ(frames.size(), 80u);
    EXPECT_EQ(frames[6], 300);
    EXPECT_EQ(frames[7], -300);

    // Byte-reversed layout: the same samples come out.
    WaveSound swapped;
    ASSERT_EQ(parse(byteReversed(fixture("stereo16_44100.wav")), &swapped), nullptr);
    EXPECT_EQ(swapped.sampleRate, 44100);
    EXPECT_EQ(swapped.channels, 2);
    EXPECT_EQ(samples16(swapped), frames);

    // An odd-sized chunk before fmt is skipped with its pad byte.
    WaveSound tagged;
    ASSERT_EQ(
        parse(riff({{"LIST", "INFOx"}, {"fmt ", fmt(1, 1, 24000, 16)}, {"data", std::string("\x01\x02\x03\x04", 4)}}),
              &tagged),
        nullptr);
    // Low byte first: 01 02 becomes 0x0201. Had the pad byte after the five-byte LIST payload not
    // been skipped, the fmt tag would be looked for one byte early.
    EXPECT_EQ(samples16(tagged), (std::vector<std::int16_t>{0x0201, 0x0403}));
}

TEST(WaveFile, BrokenFilesNameWhatIsMissing) {
    const std::string data = std::string(8, '\x10');
    std::string hugeChunk = riff({{"JUNK", "abcd"}, {"fmt ", fmt(1, 1, 8000, 8)}, {"data", data}});
    // The first chunk's tag starts at 12, after the RIFF header, so its size is at 16 to 19. With
    // all bits set it reaches far past the end, and the valid fmt chunk behind it must not be
    // found.
    hugeChunk[16] = hugeChunk[17] = hugeChunk[18] = hugeChunk[19] = '\xff';  // JUNK's size
    struct Case {
        const char* name;
        std::string bytes;
        const char* failure;
    } cases[] = {
        {"empty", "", "Could not find RIFF chunk in wave file."},
        {"text", "<html>Service unavailable</html>", "Could not find RIFF chunk in wave file."},
        {"not WAVE", bytes("RIFF\x04\0\0\0AVI "), "Could not find WAVE signature in wave file."},
        {"header only", bytes("RIFF\x04\0\0\0WAVE"), "Could not find FMT chunk in wave file."},
        {"short fmt", riff({{"fmt ", bytes("\x01\0\x01\0")}, {"data", data}}),
         "Could not find FMT chunk in wave file."},
        {"chunk size past the end", hugeChunk, "Could not find FMT chunk in wave file."},
        {"float samples", riff({{"fmt ", fmt(3, 1, 8000, 32)}, {"data", data}}), "Wave file is not PCM format data."},
        {"three channels", riff({{"fmt ", fmt(1, 3, 8000, 16)}, {"data", data}}), "Must have mono or stereo sound."},
        {"24 bit", riff({{"fmt ", fmt(1, 1, 8000, 24)}, {"data", data}}), "Must have 8 or 16 bit sounds."},
        {"no data", riff({{"fmt ", fmt(1, 1, 8000, 16)}}), "I could not find the DATA chunk."},
    };
    for (const Case& c : cases) {
        WaveSound out;
        const char* failure = parse(c.bytes, &out);
        // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the case
        // name tells which one failed.
        EXPECT_STREQ(failure, c.failure) << c.name;
    }

    // A data chunk cut short keeps the whole frames that arrived.
    std::string cut = riff({{"fmt ", fmt(1, 2, 8000, 16)}, {"data", std::string(16, '\x01')}});
    // Of the 16 data bytes 11 remain. A frame is 4 bytes, so two whole frames, 8 bytes, are kept
    // and 3 bytes dropped, although both the RIFF and data sizes still state the full length.
    cut.resize(cut.size() - 5);
    WaveSound out;
    ASSERT_EQ(parse(cut, &out), nullptr);
    EXPECT_EQ(out.samples.size(), 8u);
}

class WaveBufferTest : public HostTest {
protected:
    void TearDown() override {
        // Speech is shut down before the base fixture takes down the host it runs under.
        Speech_Shutdown();
        HostTest::TearDown();
    }
};

TEST_F(WaveBufferTest, AFileBecomesAnOpenAlBufferOfItsFormat) {
    init_sound();
    const std::string dir = testsupport::makeTempDir("wav");
    const std::string path = testsupport::writeFile(dir, "s.wav", fixture("stereo16_44100.wav"));
    ALuint buffer = Utils_load_wave(path.c_str());
    ASSERT_NE(buffer, 0u);
    // The buffer lives in the plugin's own context, which is never left current.
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    // OpenAL buffer calls act on the current context, so the queries and the delete below need
    // this one made current.
    ASSERT_EQ(alcMakeContextCurrent(SpeechAudio_Context()), ALC_TRUE);
    ALint rate = 0, bits = 0, channels = 0, size = 0;
    alGetBufferi(buffer, AL_FREQUENCY, &rate);
    alGetBufferi(buffer, AL_BITS, &bits);
    alGetBufferi(buffer, AL_CHANNELS, &channels);
    alGetBufferi(buffer, AL_SIZE, &size);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(channels, 2);
    // 40 frames of 4 bytes, the same 80 samples the parser test counts.
    EXPECT_EQ(size, 160);
    alDeleteBuffers(1, &buffer);
    // Restores the state asserted above, with no context current, before the loader is called
    // again.
    alcMakeContextCurrent(nullptr);

    // Buffer name 0 reports failure, both for a file that cannot be opened and for one that is not
    // a wave.
    EXPECT_EQ(Utils_load_wave((dir + "/missing.wav").c_str()), 0u);
    const std::string text = testsupport::writeFile(dir, "t.wav", "not a wave");
    EXPECT_EQ(Utils_load_wave(text.c_str()), 0u);
}

}  // namespace

}  // namespace file_WaveFileTest
