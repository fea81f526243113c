// Another add-on that plays sound through OpenAL, as the SDK's shared-context example does:
// at start it adopts the context it finds current (X-Plane 11's own, or one another plugin
// left current) or, with none current, opens its own and leaves it current for others to
// share. It loops one short tone from then on. Its own device is OpenAL Soft's loopback
// device, which renders nothing, so a test's wave output holds only what other plugins play.
#include "OpenAlPluginState.h"

#include "XPLMDefs.h"
#include "XPLMUtilities.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

OpenAlPluginState state;
ALCdevice* ownDevice = nullptr;

ALCdevice* openLoopbackDevice() {
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    return open ? open(nullptr) : nullptr;
}

bool intact() {
    ALCcontext* previous = alcGetCurrentContext();
    auto* mine = static_cast<ALCcontext*>(state.context);
    if (!mine || alcMakeContextCurrent(mine) == ALC_FALSE) return false;
    ALint attached = 0, playing = AL_STOPPED;
    const bool exist = alIsSource(state.source) == AL_TRUE && alIsBuffer(state.buffer) == AL_TRUE;
    if (exist) {
        alGetSourcei(state.source, AL_BUFFER, &attached);
        alGetSourcei(state.source, AL_SOURCE_STATE, &playing);
    }
    alcMakeContextCurrent(previous);
    return exist && static_cast<unsigned>(attached) == state.buffer && playing == AL_PLAYING;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) OpenAlPluginState* xpsim_test_openal_state() { return &state; }

PLUGIN_API int XPluginStart(char* name, char* sig, char* desc) {
    std::strcpy(name, "OpenAL test plugin");
    std::strcpy(sig, "xpsim.test.openal");
    std::strcpy(desc, "Loops a tone through OpenAL, sharing the current context");
    state = OpenAlPluginState{};
    state.intact = intact;
    ALCcontext* context = alcGetCurrentContext();
    state.adopted = context != nullptr;
    if (!context) {
        ownDevice = openLoopbackDevice();
        const ALCint format[] = {
            ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, 22050, 0};
        context = ownDevice ? alcCreateContext(ownDevice, format) : nullptr;
        if (!context || alcMakeContextCurrent(context) == ALC_FALSE) {
            XPLMDebugString("openal plugin: no OpenAL context\n");
            return 1;
        }
    }
    state.context = context;
    std::vector<short> tone(2205);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<short>(8000 * std::sin(i * 0.125));
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), static_cast<ALsizei>(tone.size() * sizeof(short)), 22050);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_LOOPING, AL_TRUE);
    alSourcePlay(source);
    state.buffer = buffer;
    state.source = source;
    return 1;
}

PLUGIN_API void XPluginStop(void) {
    auto* mine = static_cast<ALCcontext*>(state.context);
    if (!mine) return;
    ALCcontext* previous = alcGetCurrentContext();
    if (alcMakeContextCurrent(mine) != ALC_FALSE) {
        alSourceStop(state.source);
        alDeleteSources(1, &state.source);
        alDeleteBuffers(1, &state.buffer);
    }
    if (!state.adopted) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(mine);
        alcCloseDevice(ownDevice);
        ownDevice = nullptr;
    } else {
        alcMakeContextCurrent(previous);
    }
    state = OpenAlPluginState{};
}

PLUGIN_API int XPluginEnable(void) { return 1; }
PLUGIN_API void XPluginDisable(void) {}
PLUGIN_API void XPluginReceiveMessage(XPLMPluginID, int, void*) {}
