// The simulator's own OpenAL context. X-Plane 11 opens OpenAL for its sound before it loads
// any plugin, so plugins find its context current at start; X-Plane 12 plays its sound
// through FMOD and leaves no OpenAL context current. A plugin may adopt a current context
// (sharing it) or keep a private one, made current only around its own calls.
//
// xpsim has no sound of its own to play, so its context lives on OpenAL Soft's loopback
// device, which renders nothing unless asked: a test's wave output records only what the
// plugins play on devices of their own. Without the loopback extension it falls back to the
// default device. The context is destroyed after every plugin has stopped.
#include "Internal.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

namespace xpsim {

namespace {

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

void soundOpen() {
    soundClose();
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

void soundClose() {
    SoundState& s = sound();
    if (!s.context) return;
    if (alcGetCurrentContext() == s.context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s = SoundState{};
}

void* simulatorSoundContext() { return sound().context; }

}  // namespace xpsim
