#include "radio/SpeechService.h"

#include "base/PluginState.h"
#include "base/Settings.h"
#include "radio/Speech.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

long speechRequestTimeLimitMs = 10000;

namespace {

constexpr const char* kTag = "Speech";
constexpr const char* kAudioTag = "SpeechAudio";
constexpr long kConnectTimeLimitMs = 5000;

void appendEscaped(std::string& out, char c) {
    switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            // XML 1.0 allows no control characters but tab and line breaks; all become blanks.
            out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
}

std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) appendEscaped(out, c);
    return out;
}

// Length of the UTF-8 sequence that starts with lead (1 for a stray byte).
size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

bool SpeechRegionIsValid(const char* region) {
    if (!region || !region[0]) return false;
    for (const char* p = region; *p; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9'))) return false;
    return true;
}

std::string SpeechEndpointUrl(const char* region, bool tokenHost, const char* path, std::string* why) {
    const char* base = std::getenv(kSpeechBaseUrlEnv);
    if (base && base[0]) {
        std::string b(base);
        if (b.compare(0, 8, "https://") != 0) {
            if (why) *why = std::string(kSpeechBaseUrlEnv) + " must begin with https://";
            return "";
        }
        while (!b.empty() && b.back() == '/') b.pop_back();
        return b + path;
    }
    if (!SpeechRegionIsValid(region)) {
        if (why) *why = "the region setting must be lower-case letters and digits";
        return "";
    }
    return std::string("https://") + region +
           (tokenHost ? ".api.cognitive.microsoft.com" : ".tts.speech.microsoft.com") + path;
}

std::string BuildSsml(const std::string& text, const std::string& voice) {
    const std::string head =
        "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' xml:lang='en-US'> "
        "<voice name='" +
        escaped(voice) + "'> ";
    const std::string tail = " </voice> </speak>";
    std::string body = head;
    const size_t limit = kSsmlMaxChars > tail.size() ? kSsmlMaxChars - tail.size() : 0;
    std::string piece;
    for (size_t i = 0; i < text.size();) {
        const size_t n = std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        piece.clear();
        for (size_t k = 0; k < n; ++k) appendEscaped(piece, text[i + k]);
        if (body.size() + piece.size() > limit) break;
        body += piece;
        i += n;
    }
    return body + tail;
}

SpeechRequestSetup SpeechRequestSetup_Now() {
    SpeechRequestSetup s;
    s.tokenUrl = SpeechEndpointUrl(azureRegion, true, kSpeechTokenPath, &s.tokenUrlProblem);
    s.synthesisUrl = SpeechEndpointUrl(azureRegion, false, kSpeechSynthesisPath, &s.synthesisUrlProblem);
    s.key = azureKey;
    s.token = azureToken;
    s.userAgent = curlUserAgent;
    const char* caFile = std::getenv(kSpeechCaFileEnv);
    if (caFile) s.caFile = caFile;
    s.replyPath = PluginFolderFilePath(kSpeechTempFileName);
    s.timeLimitMs = speechRequestTimeLimitMs;
    return s;
}

namespace {

HttpsReply post(const SpeechRequestSetup& setup, const std::string& url, std::vector<std::string> headers,
                const std::string& body, std::string* replyText, std::FILE* replyFile, std::size_t maxReplyBytes,
                HttpsSession& session, const std::atomic<bool>* cancel) {
    HttpsRequest r;
    r.url = url;
    r.headers = std::move(headers);
    r.body = body;
    r.userAgent = setup.userAgent;
    r.caFile = setup.caFile;
    r.timeLimitMs = setup.timeLimitMs;
    r.connectLimitMs = kConnectTimeLimitMs;
    r.maxReplyBytes = maxReplyBytes;
    r.replyText = replyText;
    r.replyFile = replyFile;
    r.cancel = cancel;
    return session.Post(r);
}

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
HttpsReply requestSynthesis(const SpeechRequestSetup& setup, const std::string& token, const std::string& body,
                            HttpsSession& session, const std::atomic<bool>* cancel, DeferredLog& log,
                            bool* fileOpened) {
    const std::string& path = setup.replyPath;
    *fileOpened = false;
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(&temp[0], O_CLOEXEC);
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (!file) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
        }
        log.Add(DeferredLog::Level::Error, kTag, "can't write file %s", path.c_str());
        return {};
    }
    *fileOpened = true;
    std::vector<std::string> headers = {
        "Authorization: Bearer " + token,
        std::string("X-Microsoft-OutputFormat: ") + kSpeechOutputFormat,
        "Content-type: application/ssml+xml",
    };
    HttpsReply result = post(setup, setup.synthesisUrl, std::move(headers), body, nullptr, file,
                             kSynthesisReplyMaxBytes, session, cancel);
    const bool written = std::ferror(file) == 0;
    const bool closed = std::fclose(file) == 0;
    if (result.transport != 0)
        log.Add(DeferredLog::Level::Error, kTag, "Azure TTS request did not complete: %s",
                result.transportText.c_str());
    if (result.transport == 0 && result.status == 200) {
        if (written && closed && ::rename(temp.c_str(), path.c_str()) == 0) return result;
        log.Add(DeferredLog::Level::Error, kTag, "can't write file %s", path.c_str());
        result.status = 0;
    }
    ::unlink(temp.c_str());
    return result;
}

// The sound of the reply file, with the WAV reader's lines on failure.
bool readSound(const std::string& path, WaveSound* sound, DeferredLog& log) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log.Add(DeferredLog::Level::Debug, kAudioTag, "can't open file %s", path.c_str());
        return false;
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc&) {
        log.Add(DeferredLog::Level::Debug, kAudioTag, "WAVE file load failed - could not allocate memory.");
        return false;
    }
    if (in.bad()) {
        log.Add(DeferredLog::Level::Debug, kAudioTag, "WAVE file load failed - could not read file.");
        return false;
    }
    if (const char* failure = ParseWave(bytes.data(), bytes.size(), sound)) {
        log.Add(DeferredLog::Level::Debug, kAudioTag, "%s", failure);
        if (bytes.empty())
            log.Add(DeferredLog::Level::Error, kTag, "Azure TTS reply held no sound; the message stays unspoken");
        else
            log.Add(DeferredLog::Level::Error, kTag,
                    "Azure TTS reply is not a playable PCM WAV; the message stays unspoken");
        return false;
    }
    return true;
}

}  // namespace

SpeechTokenOutcome RequestSpeechToken(const SpeechRequestSetup& setup, HttpsSession& session,
                                      const std::atomic<bool>* cancel, DeferredLog& log) {
    SpeechTokenOutcome out;
    if (setup.tokenUrl.empty()) {
        log.Add(DeferredLog::Level::Error, kTag, "Token request not sent: %s", setup.tokenUrlProblem.c_str());
        return out;
    }
    std::string reply;
    const HttpsReply r = post(setup, setup.tokenUrl, {"Ocp-Apim-Subscription-Key: " + setup.key}, "", &reply, nullptr,
                              kTokenReplyMaxBytes, session, cancel);
    if (r.transport == 0 && r.status == 200) {
        std::string token = trimmed(reply);
        if (token.size() > kTokenMaxChars) token.resize(kTokenMaxChars);
        if (plausibleToken(token)) {
            out.obtained = true;
            out.token = token;
            return out;
        }
        log.Add(DeferredLog::Level::Error, kTag, "Token request failed with error code: %s (HTTP %ld)",
                "the reply holds no token", r.status);
        return out;
    }
    log.Add(DeferredLog::Level::Error, kTag, "Token request failed with error code: %s (HTTP %ld)",
            r.transportText.c_str(), r.status);
    if (r.status == 401) {
        log.Add(DeferredLog::Level::Error, kTag,
                "Azure TTS Token denied with error 401. Key or region may be invalid. Deactivating AzureTTS.");
        out.refused = true;
    }
    return out;
}

SpeechSynthesisOutcome RequestSpeechSynthesis(const SpeechRequestSetup& setup, const std::string& text,
                                              const std::string& voice, bool wantSound, HttpsSession& session,
                                              const std::atomic<bool>* cancel, DeferredLog& log) {
    SpeechSynthesisOutcome out;
    if (setup.synthesisUrl.empty()) {
        log.Add(DeferredLog::Level::Error, kTag, "Azure TTS request not sent: %s", setup.synthesisUrlProblem.c_str());
        return out;
    }
    const std::string body = BuildSsml(text, voice);
    bool opened = false;
    HttpsReply r = requestSynthesis(setup, setup.token, body, session, cancel, log, &opened);
    if (!opened) return out;
    long status = r.status;
    if (status != 200) {
        log.Add(DeferredLog::Level::Error, kTag, "Azure TTS download failed with error code: %ld", status);
        if (status == 401) {
            log.Add(DeferredLog::Level::Error, kTag, "Azure TTS Token denied with error 401, renewing token ");
            out.renewed = true;
            out.renewal = RequestSpeechToken(setup, session, cancel, log);
            const std::string& token = out.renewal.obtained ? out.renewal.token : setup.token;
            r = requestSynthesis(setup, token, body, session, cancel, log, &opened);
            if (!opened) {
                out.status = 1;
                return out;
            }
            status = r.status;
            if (status == 200) {
                log.Add(DeferredLog::Level::Info, kTag, "Azure file request successfully");
            } else {
                log.Add(DeferredLog::Level::Error, kTag,
                        "Request failed beside the token renewing, with error code: %s (HTTP %ld)",
                        r.transportText.c_str(), status);
            }
        }
    }
    out.status = static_cast<int>(status);
    if (wantSound && status == 200) out.hasSound = readSound(setup.replyPath, &out.sound, log);
    return out;
}
