#include "radio/SpeechAudio.h"

#include "base/HostVersions.h"
#include "base/Log.h"
#include "base/OpenAL.h"
#include "radio/Speech.h"
#include "radio/WaveFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <new>
#include <vector>

int OpenAlBufferCounter = 0;

namespace {

constexpr const char* kTag = "SpeechAudio";

struct SpeechPlayer {
    ALuint source = 0;
    ALuint loaded[kSpeechBufferSlots] = {};  // loaded, not yet queued
    std::vector<ALuint> queued;              // queued on the source, deleted once played
};
SpeechPlayer speech;

// The radio-static bed under the simulator's speech. Its feature switch is off, so it is
// never prepared; it is still released like the speech player.
struct RadioStaticPlayer {
    ALuint source = 0;
    ALuint buffer = 0;
    bool playing = false;
    bool prepared = false;
};
RadioStaticPlayer radioStatic;

// The plugin's own device and context (init_sound). Another plugin's context, or the
// simulator's, may be current whenever the plugin is called: ours is made current only
// around our own OpenAL calls, and whatever was current before is put back.
ALCdevice* ownDevice = nullptr;
ALCcontext* ownContext = nullptr;

class OwnContextScope {
public:
    OwnContextScope() : previous_(alcGetCurrentContext()) {
        if (ownContext && previous_ != ownContext) switched_ = alcMakeContextCurrent(ownContext) != ALC_FALSE;
    }
    ~OwnContextScope() {
        if (switched_) alcMakeContextCurrent(previous_);
    }
    OwnContextScope(const OwnContextScope&) = delete;
    OwnContextScope& operator=(const OwnContextScope&) = delete;
    // True when our context is the current one inside the scope.
    bool ready() const { return ownContext && alcGetCurrentContext() == ownContext; }

private:
    ALCcontext* previous_;
    bool switched_ = false;
};

const char* orNone(const ALchar* s) { return s ? reinterpret_cast<const char*>(s) : "(none)"; }

void deleteBuffer(ALuint& id) {
    if (id != 0) alDeleteBuffers(1, &id);
    id = 0;
}

void deleteLoaded() {
    for (ALuint& id : speech.loaded) deleteBuffer(id);
    OpenAlBufferCounter = 0;
}

void releaseRadioStatic() {
    if (radioStatic.playing && radioStatic.source != 0) {
        alSourceStop(radioStatic.source);
        alSourcef(radioStatic.source, AL_GAIN, 0.0f);
    }
    radioStatic.playing = false;
    if (radioStatic.source != 0) alDeleteSources(1, &radioStatic.source);
    radioStatic.source = 0;
    deleteBuffer(radioStatic.buffer);
    radioStatic.prepared = false;
}

}  // namespace

bool CheckAlError(const char* where) {
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR) return false;
    LogDebug(kTag, "OpenAL error 0x%04x (%s)", static_cast<unsigned>(error), where);
    return true;
}

void init_sound() {
    if (ownContext) return;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        PrintError(kTag, "Error opening default OpenAL Device..");
        return;
    }
    ALCcontext* const previous = alcGetCurrentContext();
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || alcMakeContextCurrent(context) == ALC_FALSE) {
        PrintError(kTag, "Error while creating OpenAL Context");
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        alcMakeContextCurrent(previous);
        return;
    }
    ownDevice = device;
    ownContext = context;
    if (fDV_XPlaneVersion >= 12000) {
        ALCint major = 0, minor = 0;
        alcGetIntegerv(device, ALC_MAJOR_VERSION, 1, &major);
        alcGetIntegerv(device, ALC_MINOR_VERSION, 1, &minor);
        LogStdout("OpenAL version   : %d.%d\n", major, minor);
        LogStdout("OpenAL hardware  : %s\n", orNone(alGetString(AL_RENDERER)));
        LogStdout("OpenAL extensions: %s\n", orNone(alGetString(AL_EXTENSIONS)));
        std::fflush(stdout);
    }
    alcMakeContextCurrent(previous);
}

ALuint SpeechAudio_LoadSound(const WaveSound& sound) {
    const OwnContextScope scope;
    if (!scope.ready()) return 0;
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (CheckAlError("alGenBuffers") || buffer == 0) {
        PrintDebug(kTag, "Could not generate buffer id.");
        return 0;
    }
    const ALenum format = sound.channels == 1 ? (sound.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                              : (sound.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
    alBufferData(buffer, format, sound.samples.data(), static_cast<ALsizei>(sound.samples.size()), sound.sampleRate);
    if (CheckAlError("alBufferData")) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

ALuint Utils_load_wave(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        LogDebug(kTag, "can't open file %s", path);
        return 0;
    }
    std::vector<std::uint8_t> bytes;
    try {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        if (size < 0) throw std::ios_base::failure("size");
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        PrintDebug(kTag, "WAVE file load failed - could not allocate memory.");
        return 0;
    } catch (const std::exception&) {
        PrintDebug(kTag, "WAVE file load failed - could not read file.");
        return 0;
    }
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        PrintDebug(kTag, "WAVE file load failed - could not read file.");
        return 0;
    }

    WaveSound sound;
    if (const char* failure = ParseWave(bytes.data(), bytes.size(), &sound)) {
        PrintDebug(kTag, failure);
        return 0;
    }
    return SpeechAudio_LoadSound(sound);
}

namespace {

// Makes sure the speech source exists; false when it cannot.
bool speechSourceReady() {
    if (speech.source != 0) return true;
    alGenSources(1, &speech.source);
    if (CheckAlError("alGenSources")) {
        speech.source = 0;
        return false;
    }
    alSourcef(speech.source, AL_GAIN, 1.0f);
    CheckAlError("alSourcef");
    return true;
}

// Puts buffer into slot index and counts it.
void keepLoaded(int index, ALuint buffer) {
    deleteBuffer(speech.loaded[index]);
    speech.loaded[index] = buffer;
    ++OpenAlBufferCounter;
}

}  // namespace

namespace {

// Loads one sound into a buffer and keeps it in slot `index` of the speech queue.
template <typename Load>
bool addToBufferQueue(int index, Load load) {
    const OwnContextScope scope;
    if (!scope.ready()) {
        PrintDebug(kTag, "no OpenAL context: speech not played");
        return false;
    }
    if (index < 0 || index >= kSpeechBufferSlots) return false;
    alGetError();
    if (!speechSourceReady()) return false;
    const ALuint buffer = load();
    if (buffer == 0) return false;
    keepLoaded(index, buffer);
    return true;
}

}  // namespace

bool Utils_WavAddToBufferQueue(const char* path, int index) {
    return addToBufferQueue(index, [&] { return Utils_load_wave(path); });
}

bool SpeechAudio_AddSoundToBufferQueue(const WaveSound& sound, int index) {
    return addToBufferQueue(index, [&] { return SpeechAudio_LoadSound(sound); });
}

void SpeechAudio_ReleasePlayed() {
    const OwnContextScope scope;
    if (speech.source == 0 || !scope.ready()) return;
    ALint processed = 0;
    alGetSourcei(speech.source, AL_BUFFERS_PROCESSED, &processed);
    if (processed <= 0) return;
    std::vector<ALuint> done(static_cast<std::size_t>(processed));
    alSourceUnqueueBuffers(speech.source, processed, done.data());
    if (CheckAlError("alSourceUnqueueBuffers")) return;
    alDeleteBuffers(processed, done.data());
    CheckAlError("alDeleteBuffers");
    for (ALuint id : done)
        speech.queued.erase(std::remove(speech.queued.begin(), speech.queued.end(), id), speech.queued.end());
}

void SpeechAudio_PlayLoaded() {
    const OwnContextScope scope;
    if (speech.source == 0 || !scope.ready()) {
        deleteLoaded();
        return;
    }
    // Played buffers go first: a stopped source would otherwise play its old queue again.
    SpeechAudio_ReleasePlayed();
    const int count = std::min(OpenAlBufferCounter, kSpeechBufferSlots);
    for (int i = 0; i < count; ++i) {
        if (speech.loaded[i] == 0) continue;
        alSourceQueueBuffers(speech.source, 1, &speech.loaded[i]);
        if (CheckAlError("alSourceQueueBuffers"))
            deleteBuffer(speech.loaded[i]);
        else
            speech.queued.push_back(speech.loaded[i]);
        speech.loaded[i] = 0;
    }
    OpenAlBufferCounter = 0;
    if (!SpeechAudio_IsPlaying()) {
        alSourcePlay(speech.source);
        CheckAlError("alSourcePlay");
    }
}

bool SpeechAudio_IsPlaying() {
    const OwnContextScope scope;
    if (speech.source == 0 || !scope.ready()) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(speech.source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void SpeechAudio_StopSpeech() {
    const OwnContextScope scope;
    if (!scope.ready()) return;
    if (speech.source != 0) {
        alSourceStop(speech.source);
        // A stopped source gives back its whole queue when its buffer is set to none.
        alSourcei(speech.source, AL_BUFFER, 0);
        CheckAlError("alSourceStop");
    }
    if (!speech.queued.empty()) alDeleteBuffers(static_cast<ALsizei>(speech.queued.size()), speech.queued.data());
    CheckAlError("alDeleteBuffers");
    speech.queued.clear();
    deleteLoaded();
    if (radioStatic.playing && radioStatic.source != 0) {
        alSourceStop(radioStatic.source);
        radioStatic.playing = false;
    }
}

void SpeechAudio_Shutdown() {
    {
        const OwnContextScope scope;
        if (scope.ready()) {
            SpeechAudio_StopSpeech();
            if (speech.source != 0) alDeleteSources(1, &speech.source);
            releaseRadioStatic();
            CheckAlError("shutdown");
        }
    }
    speech = SpeechPlayer();
    radioStatic = RadioStaticPlayer();
    OpenAlBufferCounter = 0;
    if (ownContext) {
        // Ours is current only if someone else left it so; nothing else is touched.
        if (alcGetCurrentContext() == ownContext) alcMakeContextCurrent(nullptr);
        alcDestroyContext(ownContext);
        alcCloseDevice(ownDevice);
        ownContext = nullptr;
        ownDevice = nullptr;
    }
}

ALCcontext* SpeechAudio_Context() { return ownContext; }

SpeechAudioHoldings SpeechAudio_Holdings() {
    SpeechAudioHoldings h;
    h.sources = speech.source != 0 ? 1 : 0;
    h.buffers = static_cast<int>(speech.queued.size());
    for (ALuint id : speech.loaded)
        if (id != 0) ++h.buffers;
    return h;
}
