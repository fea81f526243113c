#include "radio/Speech.h"

#include "base/BackgroundJobs.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/FixedText.h"
#include "base/HttpsSession.h"
#include "base/Log.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "radio/RadioState.h"
#include "radio/SpeechAudio.h"
#include "radio/SpeechService.h"

#include "XPLMDataAccess.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>

int azureReturnCode = 0;
char voceRandomAttuale[32] = {};
char azureToken[2048] = {};
float lastAzureTokenUpdateTime = 0.0f;

namespace {

constexpr const char* kTag = "Speech";
// Requests waiting for the speech worker at most: one transmission at a time (the radio
// is busy meanwhile), a token request and a keep-alive, with room to spare.
constexpr std::size_t kSpeechQueueLength = 8;
constexpr float kKeepAliveFirstWait = 5.0f;
constexpr float kKeepAliveLongestWait = 320.0f;

BackgroundWorker& speechWorker() {
    static BackgroundWorker worker("speech", kSpeechQueueLength);
    return worker;
}

// The newest token the worker obtained: a synthesis handed over before a token request
// was answered still uses it. Only the speech worker's thread touches it.
std::string& workerToken() {
    thread_local std::string token;
    return token;
}

// A request of one kind is in flight until its completion runs, or until the worker was
// stopped (its completions are then dropped).
bool inFlight(bool& flag) {
    if (flag && speechWorker().Outstanding() == 0) flag = false;
    return flag;
}

bool tokenInFlight = false;
bool lastTokenObtained = false;
bool keepAliveInFlight = false;
float keepAliveWait = 0.0f;       // after a failed keep-alive; 0 after a success
float keepAliveNotBefore = 0.0f;  // no keep-alive before this (elapsed seconds)

// A transmission handed to the worker whose sound has not started yet.
struct PendingTransmission {
    std::uint64_t id = 0;
    float seconds = 0.0f;    // its speech window
    float handedAt = 0.0f;   // when it was handed over
    float heldUntil = 0.0f;  // the window end this transmission set last
    bool holding = true;     // false once something else moved the window
};
std::deque<PendingTransmission> pending;
std::uint64_t nextTransmissionId = 1;

// The window still ends where this transmission put it: nothing released or moved it.
bool stillHolding(PendingTransmission& p) {
    if (p.holding && frequencyBusyUntil != p.heldUntil) p.holding = false;
    return p.holding;
}

// Moves the window's end to end, the pilot's speech end with it when it followed it.
void moveWindowEnd(PendingTransmission& p, float end) {
    if (pilotSpeechEndTime == frequencyBusyUntil) pilotSpeechEndTime = end;
    frequencyBusyUntil = end;
    p.heldUntil = end;
}

void applyToken(const SpeechTokenOutcome& t) {
    if (t.obtained) {
        CopyText(azureToken, sizeof azureToken, t.token);
        lastAzureTokenUpdateTime = XPLMGetElapsedTime();
    }
    if (t.refused) azureTtsOn = false;
}

bool playSound(const WaveSound& sound) {
    if (!SpeechAudio_AddSoundToBufferQueue(sound, OpenAlBufferCounter)) return false;
    SpeechAudio_PlayLoaded();
    return true;
}

// Hands a synthesis to the worker. When it is answered, on the main thread: its log
// lines, the renewed token (azureReturnCode = 1 or 0 for the renewal) and the token's
// time, then after(outcome).
bool submitSynthesis(const std::string& text, const std::string& voice, bool wantSound,
                     std::function<void(const SpeechSynthesisOutcome&)> after) {
    HttpsSession_GlobalInit();
    SpeechRequestSetup setup = SpeechRequestSetup_Now();
    return speechWorker().Submit([setup = std::move(setup), text, voice, wantSound,
                                  after = std::move(after)](const std::atomic<bool>& stop) mutable {
        if (!workerToken().empty()) setup.token = workerToken();
        auto log = std::make_shared<DeferredLog>();
        auto out = std::make_shared<SpeechSynthesisOutcome>(
            RequestSpeechSynthesis(setup, text, voice, wantSound, HttpsSession::ForThisThread(), &stop, *log));
        if (out->renewal.obtained) workerToken() = out->renewal.token;
        return BackgroundWorker::Completion([log, out, after] {
            log->Flush();
            if (out->renewed) {
                azureReturnCode = out->renewal.obtained ? 1 : 0;
                applyToken(out->renewal);
            }
            if (out->status == 200) lastAzureTokenUpdateTime = XPLMGetElapsedTime();
            if (after) after(*out);
        });
    });
}

void transmissionAnswered(std::uint64_t id, const SpeechSynthesisOutcome& out) {
    azureReturnCode = out.status;
    const auto it = std::find_if(pending.begin(), pending.end(), [id](const auto& p) { return p.id == id; });
    // Dropped meanwhile (speech switched off, a reset): the sound is not wanted any more.
    if (it == pending.end()) return;
    PendingTransmission p = *it;
    pending.erase(it);
    const bool playing = out.hasSound && playSound(out.sound);
    if (!stillHolding(p)) return;
    const float now = XPLMGetElapsedTime();
    if (playing) {
        // The window runs from the sound's start, and so does a readback wait it opened.
        moveWindowEnd(p, now + p.seconds);
        if (readbackWinIsOpen == 1 && readbackOpenedAt > 0.0f) readbackOpenedAt = now;
    } else {
        // Nothing is heard: the window the message was given at hand-off, over from now on.
        moveWindowEnd(p, std::max(now, p.handedAt + p.seconds));
    }
}

}  // namespace

bool Speech_RequestToken(bool setReturnCode) {
    if (inFlight(tokenInFlight)) return false;
    HttpsSession_GlobalInit();
    SpeechRequestSetup setup = SpeechRequestSetup_Now();
    tokenInFlight = speechWorker().Submit([setup = std::move(setup), setReturnCode](const std::atomic<bool>& stop) {
        auto log = std::make_shared<DeferredLog>();
        const SpeechTokenOutcome t = RequestSpeechToken(setup, HttpsSession::ForThisThread(), &stop, *log);
        if (t.obtained) workerToken() = t.token;
        return BackgroundWorker::Completion([log, t, setReturnCode] {
            tokenInFlight = false;
            log->Flush();
            applyToken(t);
            lastTokenObtained = t.obtained;
            if (setReturnCode) azureReturnCode = t.obtained ? 1 : 0;
        });
    });
    return tokenInFlight;
}

void Speech_KeepTokenAlive(float now) {
    if (!azureTtsOn) return;
    if (now - lastAzureTokenUpdateTime <= kSpeechTokenKeepAliveSeconds) return;
    if (inFlight(keepAliveInFlight) || now < keepAliveNotBefore) return;
    LogInfo(kTag, "Keeping Azure TTS token alive");
    keepAliveInFlight = submitSynthesis("TR", kPilotCloudVoice, false, [](const SpeechSynthesisOutcome& out) {
        keepAliveInFlight = false;
        const float answeredAt = XPLMGetElapsedTime();
        if (out.status == 200) {
            keepAliveWait = 0.0f;
        } else {
            keepAliveWait =
                keepAliveWait <= 0.0f ? kKeepAliveFirstWait : std::min(keepAliveWait * 2.0f, kKeepAliveLongestWait);
            keepAliveNotBefore = answeredAt + keepAliveWait;
        }
        if (out.status == 401) {
            LogInfo(kTag, "Azure TTS Token denied, renewing token ");
            Speech_RequestToken(false);
        } else {
            LogInfo(kTag, "Azure authentication granted with curl code %i", out.status);
        }
    });
}

bool getAzureToken() {
    lastTokenObtained = false;
    Speech_RequestToken(false);
    Speech_FinishRequests();
    return lastTokenObtained;
}

int azureTTS(const std::string& text, const std::string& voice, bool play) {
    auto status = std::make_shared<int>(0);
    const bool handed = submitSynthesis(text, voice, play, [status, play](const SpeechSynthesisOutcome& out) {
        *status = out.status;
        if (play && out.hasSound && !playSound(out.sound))
            LogError(kTag, "Azure TTS reply could not be played; the message stays unspoken");
    });
    if (!handed) return 0;
    Speech_FinishRequests();
    return *status;
}

bool Speech_FinishRequests(long limitMs) { return speechWorker().WaitIdle(limitMs); }

bool Speech_WaitForAnswers(long limitMs) { return speechWorker().WaitFinished(limitMs); }

void SpeakWithRadioStatic(const char* text, float) {
    if (text && text[0]) XPLMSpeakString(text);
}

void VoiceAudio_ApplySpeechToggle(bool on) {
    DataRefs_WriteInt(XPLMFindDataRef("sim/operation/sound/speech_on"), on ? 1 : 0);
    if (on) return;
    // A sound still on its way is not played when it comes.
    pending.clear();
    SpeechAudio_StopSpeech();
    const float now = XPLMGetElapsedTime();
    if (frequencyBusyUntil > now) frequencyBusyUntil = now;
    if (pilotSpeechEndTime > now) pilotSpeechEndTime = now;
    atcIsResponding = false;
    PrintDebug(kTag, "TTS disabled: stopped plugin audio/static and collapsed current speech wait");
}

void CambiaVoceRandom() {
    const int n = static_cast<int>(vociRandom.size());
    if (n == 0) return;
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (vociRandom[i].used) k = i;
    int c = 0;
    if (n == 2) {
        // Two voices take turns.
        c = std::strcmp(voceRandomAttuale, vociRandom[0].name) == 0 ? 1 : 0;
    } else if (n > 2) {
        // The highest voice already used is not used again; without one, a random voice
        // other than the first is left out.
        if (k == 0) k = 1 + Random_Draw() % (n - 1);
        do {
            c = Random_Draw() % n;
        } while (c == k);
    }
    vociRandom[c].used = true;
    CopyText(voceRandomAttuale, sizeof voceRandomAttuale, vociRandom[c].name);
    char line[160];
    int len = std::snprintf(line, sizeof line, "Setting new random voice: %s (%i/%i)", voceRandomAttuale, c, n);
    if ((developerDEBUG || userDebug) && len > 0 && len < static_cast<int>(sizeof line))
        std::snprintf(line + len, sizeof line - len, ", old voice %i ", k);
    WriteLogLine(line);
}

void updateVoiceRegistry(const char*, const char*, const char*, const char*) {}

void resetVoiceToPilot() {}

void Speech_SpeakTransmission(const std::string& text, const char* voice, float seconds) {
    if (!azureTtsOn) {
        if (!text.empty()) SpeakWithRadioStatic(text.c_str(), seconds);
        return;
    }
    const std::uint64_t id = nextTransmissionId++;
    const bool handed = submitSynthesis(text, voice ? voice : "", true,
                                        [id](const SpeechSynthesisOutcome& out) { transmissionAnswered(id, out); });
    if (!handed) {
        // Left unspoken, as a failed request would leave it.
        azureReturnCode = 0;
        return;
    }
    PendingTransmission p;
    p.id = id;
    p.seconds = seconds;
    p.handedAt = XPLMGetElapsedTime();
    p.heldUntil = frequencyBusyUntil;
    pending.push_back(p);
    Speech_HoldFrequency();
}

bool Speech_TransmissionPending() {
    for (PendingTransmission& p : pending)
        if (stillHolding(p)) return true;
    return false;
}

void Speech_HoldFrequency() {
    if (pending.empty()) return;
    // The worker was stopped: these answers never come.
    if (speechWorker().Outstanding() == 0) {
        const float now = XPLMGetElapsedTime();
        for (PendingTransmission& p : pending)
            if (stillHolding(p)) moveWindowEnd(p, std::max(now, p.handedAt + p.seconds));
        pending.clear();
        return;
    }
    const float now = XPLMGetElapsedTime();
    for (PendingTransmission& p : pending)
        if (stillHolding(p) && frequencyBusyUntil < now + p.seconds) moveWindowEnd(p, now + p.seconds);
}

void Speech_DropPendingTransmissions() { pending.clear(); }

void Speech_Shutdown() {
    speechWorker().Stop();
    pending.clear();
    tokenInFlight = keepAliveInFlight = false;
    keepAliveWait = keepAliveNotBefore = 0.0f;
    SpeechAudio_Shutdown();
}
