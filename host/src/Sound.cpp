// The simulator's own OpenAL context. X-Plane 11 opens OpenAL for its sound before it loads
// any plugin, so plugins find its context current at start; X-Plane 12 plays its sound
// through FMOD and leaves no OpenAL context current. A plugin may adopt a current context
// (sharing it) or keep a private one, made current only around its own calls.
//
// xpsim has no sound of its own to play, so its context lives on OpenAL Soft's loopback
// device, which renders nothing unless asked: a test's wave output records only what the
// plugins play on devices of their own. Without the loopback extension it falls back to the
// default device. The context is destroyed after every plugin has stopped.
//
// With a sound file (setSoundFile), the devices plugins open for themselves play on the simulator's
// clock: alcOpenDevice, alcCreateContext and alcCloseDevice below stand in front of
// OpenAL's (the program exports its symbols, so a loaded plugin's calls come here first).
// A plugin's alcOpenDevice(nullptr) gets a loopback device, and every frame renders the
// frame's length of its sound into the file, so a run faster than real time hears each
// sound when it would be heard in the simulator. Without the option every call goes
// straight to OpenAL.
#include "Internal.h"
#include "xpsim/SoundFile.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace xpsim {

namespace {

// The file's format: one channel of 16-bit samples at the cloud voices' own rate.
constexpr ALCint kClockRate = 24000;

// OpenAL's own function behind one of ours.
template <typename F>
F openAl(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct ClockSound {
    FILE* file = nullptr;
    long dataBytes = 0;
    std::vector<ALCdevice*> devices;  // the plugins' devices playing into the file
    double owedSamples = 0;           // the frames' sound not yet rendered (a sample's fraction)
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

ClockSound& clockSound() {
    static ClockSound c;
    return c;
}

std::string& soundFilePath() {
    static std::string path;
    return path;
}

bool isClockDevice(ALCdevice* d) {
    const auto& v = clockSound().devices;
    return d && std::find(v.begin(), v.end(), d) != v.end();
}

void put32(FILE* f, std::uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void put16(FILE* f, std::uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

// The RIFF header, with the sizes of the samples written so far; the file position is kept.
void writeWaveHeader(ClockSound& c) {
    const long at = std::ftell(c.file);
    std::fseek(c.file, 0, SEEK_SET);
    std::fwrite("RIFF", 1, 4, c.file);
    put32(c.file, static_cast<std::uint32_t>(36 + c.dataBytes));
    std::fwrite("WAVEfmt ", 1, 8, c.file);
    put32(c.file, 16);
    put16(c.file, 1);  // PCM
    put16(c.file, 1);  // one channel
    put32(c.file, kClockRate);
    put32(c.file, kClockRate * 2);
    put16(c.file, 2);
    put16(c.file, 16);
    std::fwrite("data", 1, 4, c.file);
    put32(c.file, static_cast<std::uint32_t>(c.dataBytes));
    std::fseek(c.file, std::max(at, 44L), SEEK_SET);
    std::fflush(c.file);
}

struct SoundState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

SoundState& sound() {
    static SoundState s;
    return s;
}

ALCdevice* openSilentDevice(bool* loopback) {
    *loopback = false;
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        if (ALCdevice* d = open ? open(nullptr) : nullptr) {
            *loopback = true;
            return d;
        }
    }
    return alcOpenDevice(nullptr);
}

}  // namespace

void setSoundFile(const std::string& path) { soundFilePath() = path; }

void soundOpen() {
    soundClose();
    const std::string& path = soundFilePath();
    if (!path.empty()) {
        ClockSound& c = clockSound();
        c.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        c.file = c.render ? std::fopen(path.c_str(), "wb") : nullptr;
        if (c.file) {
            writeWaveHeader(c);
            hostLogf("sound: the plugins' own OpenAL devices play into %s on the simulator's clock", path.c_str());
        } else {
            hostLogf("sound: cannot play into %s (%s); the plugins' devices are OpenAL's own",
                     path.c_str(), c.render ? "the file does not open" : "no loopback rendering");
        }
    }
    if (options().xpMajor != 11) return;
    SoundState& s = sound();
    bool loopback = false;
    s.device = openSilentDevice(&loopback);
    if (!s.device) {
        hostLogf("sound: no OpenAL device; the simulator runs without sound");
        return;
    }
    const ALCint loopbackFormat[] = {
        ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, 44100, 0};
    s.context = alcCreateContext(s.device, loopback ? loopbackFormat : nullptr);
    if (!s.context || alcMakeContextCurrent(s.context) == ALC_FALSE) {
        hostLogf("sound: no OpenAL context; the simulator runs without sound");
        if (s.context) alcDestroyContext(s.context);
        alcCloseDevice(s.device);
        s = SoundState{};
        return;
    }
    hostLogf("sound: the simulator's OpenAL context %p is current", static_cast<void*>(s.context));
}

void soundFrame(double dt) {
    ClockSound& c = clockSound();
    if (!c.file) return;
    c.owedSamples += dt * kClockRate;
    const auto samples = static_cast<ALCsizei>(c.owedSamples);
    if (samples <= 0) return;
    c.owedSamples -= samples;
    // Each device renders the frame's sound; what several play at once is added up. They
    // render floats, which come out undithered (silence is 0), and the sum is rounded to
    // 16 bits once.
    std::vector<float> mixed(static_cast<size_t>(samples), 0.0f);
    std::vector<float> one(static_cast<size_t>(samples));
    for (ALCdevice* d : c.devices) {
        c.render(d, one.data(), samples);
        for (size_t i = 0; i < mixed.size(); ++i) mixed[i] += one[i];
    }
    std::vector<unsigned char> bytes(2 * mixed.size());
    for (size_t i = 0; i < mixed.size(); ++i) {
        const auto v = static_cast<std::uint16_t>(
            static_cast<std::int16_t>(std::lround(std::clamp(mixed[i] * 32768.0f, -32768.0f, 32767.0f))));
        bytes[2 * i] = static_cast<unsigned char>(v);
        bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    std::fwrite(bytes.data(), 1, bytes.size(), c.file);
    c.dataBytes += static_cast<long>(bytes.size());
}

void soundClose() {
    ClockSound& c = clockSound();
    if (c.file) {
        writeWaveHeader(c);
        std::fclose(c.file);
        c.file = nullptr;
        c.dataBytes = 0;
        c.owedSamples = 0;
        c.devices.clear();
    }
    SoundState& s = sound();
    if (!s.context) return;
    if (alcGetCurrentContext() == s.context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s = SoundState{};
}

void* simulatorSoundContext() { return sound().context; }

}  // namespace xpsim

// The stand-ins in front of OpenAL's calls (setSoundFile).
extern "C" {

ALCdevice* alcOpenDevice(const ALCchar* name) {
    xpsim::ClockSound& c = xpsim::clockSound();
    if (c.file && !name) {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        if (ALCdevice* d = open ? open(nullptr) : nullptr) {
            c.devices.push_back(d);
            return d;
        }
    }
    return xpsim::openAl<ALCdevice* (*)(const ALCchar*)>("alcOpenDevice")(name);
}

// A loopback device needs its format given with its context: the file's channel and rate,
// in floats, after what the caller asked for.
ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes) {
    auto create = xpsim::openAl<ALCcontext* (*)(ALCdevice*, const ALCint*)>("alcCreateContext");
    if (!xpsim::isClockDevice(device)) return create(device, attributes);
    std::vector<ALCint> all;
    for (const ALCint* a = attributes; a && a[0] != 0; a += 2)
        if (a[0] != ALC_FORMAT_CHANNELS_SOFT && a[0] != ALC_FORMAT_TYPE_SOFT && a[0] != ALC_FREQUENCY)
            all.insert(all.end(), {a[0], a[1]});
    all.insert(all.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                           ALC_FREQUENCY, xpsim::kClockRate, 0});
    return create(device, all.data());
}

ALCboolean alcCloseDevice(ALCdevice* device) {
    auto& v = xpsim::clockSound().devices;
    v.erase(std::remove(v.begin(), v.end(), device), v.end());
    return xpsim::openAl<ALCboolean (*)(ALCdevice*)>("alcCloseDevice")(device);
}

}  // extern "C"
