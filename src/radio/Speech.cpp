#include "radio/Speech.h"

#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/FixedText.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "radio/RadioState.h"
#include "radio/SpeechAudio.h"
#include "radio/SpeechService.h"

#include "XPLMDataAccess.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int azureReturnCode = 0;
char voceRandomAttuale[32] = {};
char azureToken[2048] = {};
float lastAzureTokenUpdateTime = 0.0f;

namespace {

constexpr const char* kTag = "Speech";

// A token is one line of printable characters; it goes into a request header.
bool plausibleToken(const std::string& token) {
    if (token.empty()) return false;
    for (unsigned char c : token)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
}

// The reply goes to a private file made anew beside path (never opened through a link),
// which replaces path by rename once a complete sound came with HTTP 200: whatever lies at
// path, a link included, is replaced and never written through. Any other reply is
// dropped. A sound that could not be stored turns the status to 0.
SpeechHttpResult requestSynthesis(const std::string& url, const std::string& body, const std::string& path,
                                  bool* fileOpened) {
    *fileOpened = false;
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
        }
        LogError(kTag, "can't write file %s", path.c_str());
        return {};
    }
    *fileOpened = true;
    const std::vector<std::string> headers = {
        std::string("Authorization: Bearer ") + azureToken,
        std::string("X-Microsoft-OutputFormat: ") + kSpeechOutputFormat,
        "Content-type: application/ssml+xml",
    };
    SpeechHttpResult result = SpeechHttpPost(url, headers, body, nullptr, file, kSynthesisReplyMaxBytes);
    const bool written = std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (result.transport != 0) LogError(kTag, "Azure TTS request did not complete: %s", result.transportText.c_str());
    if (result.transport == 0 && result.status == 200) {
        if (written && closed && ::rename(temp.c_str(), path.c_str()) == 0) return result;
        LogError(kTag, "can't write file %s", path.c_str());
        result.status = 0;
    }
    ::unlink(temp.c_str());
    return result;
}

// The size of the file at path; -1 when it cannot be read.
long fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1L;
}

}  // namespace

bool getAzureToken() {
    std::string why;
    const std::string url = SpeechEndpointUrl(azureRegion, true, kSpeechTokenPath, &why);
    if (url.empty()) {
        LogError(kTag, "Token request not sent: %s", why.c_str());
        return false;
    }
    std::string reply;
    const SpeechHttpResult r = SpeechHttpPost(url, {std::string("Ocp-Apim-Subscription-Key: ") + azureKey}, "", &reply,
                                              nullptr, kTokenReplyMaxBytes);
    if (r.transport == 0 && r.status == 200) {
        std::string token = trimmed(reply);
        if (token.size() > kTokenMaxChars) token.resize(kTokenMaxChars);
        if (plausibleToken(token)) {
            CopyText(azureToken, sizeof azureToken, token);
            lastAzureTokenUpdateTime = XPLMGetElapsedTime();
            return true;
        }
        LogError(kTag, "Token request failed with error code: %s (HTTP %ld)", "the reply holds no token", r.status);
        return false;
    }
    LogError(kTag, "Token request failed with error code: %s (HTTP %ld)", r.transportText.c_str(), r.status);
    if (r.status == 401) {
        LogError(kTag, "Azure TTS Token denied with error 401. Key or region may be invalid. Deactivating AzureTTS.");
        azureTtsOn = false;
    }
    return false;
}

int azureTTS(const std::string& text, const std::string& voice, bool play) {
    const std::string path = PluginFolderFilePath(kSpeechTempFileName);
    std::string why;
    const std::string url = SpeechEndpointUrl(azureRegion, false, kSpeechSynthesisPath, &why);
    if (url.empty()) {
        LogError(kTag, "Azure TTS request not sent: %s", why.c_str());
        return 0;
    }
    const std::string body = BuildSsml(text, voice);

    bool opened = false;
    SpeechHttpResult r = requestSynthesis(url, body, path, &opened);
    if (!opened) return 0;
    long status = r.status;
    if (status == 200) {
        lastAzureTokenUpdateTime = XPLMGetElapsedTime();
    } else {
        LogError(kTag, "Azure TTS download failed with error code: %ld", status);
        if (status == 401) {
            LogError(kTag, "Azure TTS Token denied with error 401, renewing token ");
            azureReturnCode = getAzureToken() ? 1 : 0;
            r = requestSynthesis(url, body, path, &opened);
            if (!opened) return 1;
            status = r.status;
            if (status == 200) {
                lastAzureTokenUpdateTime = XPLMGetElapsedTime();
                LogInfo(kTag, "Azure file request successfully");
            } else {
                LogError(kTag, "Request failed beside the token renewing, with error code: %s (HTTP %ld)",
                         r.transportText.c_str(), status);
            }
        }
    }
    if (play && status == 200) {
        if (Utils_WavAddToBufferQueue(path.c_str(), OpenAlBufferCounter))
            SpeechAudio_PlayLoaded();
        else if (fileSize(path) == 0)
            LogError(kTag, "Azure TTS reply held no sound; the message stays unspoken");
        else
            LogError(kTag, "Azure TTS reply is not a playable PCM WAV; the message stays unspoken");
    }
    return static_cast<int>(status);
}

void SpeakWithRadioStatic(const char* text, float) {
    if (text && text[0]) XPLMSpeakString(text);
}

void VoiceAudio_ApplySpeechToggle(bool on) {
    DataRefs_WriteInt(XPLMFindDataRef("sim/operation/sound/speech_on"), on ? 1 : 0);
    if (on) return;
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
        if (k == 0) k = 1 + std::rand() % (n - 1);
        do {
            c = std::rand() % n;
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
    if (azureTtsOn)
        azureReturnCode = azureTTS(text, voice ? voice : "", true);
    else if (!text.empty())
        SpeakWithRadioStatic(text.c_str(), seconds);
}

void Speech_Shutdown() { SpeechAudio_Shutdown(); }
