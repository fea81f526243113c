// The cloud speech service: where its two endpoints are, the SSML body of a synthesis and
// the two requests themselves, which the speech worker runs (radio/Speech.h) through its
// thread's HTTPS session (base/HttpsSession.h).
//
// The endpoints are built from the region setting ("<region>.api.cognitive.microsoft.com"
// for the token, "<region>.tts.speech.microsoft.com" for synthesis). Two environment
// variables point the plugin elsewhere through the same code:
//   VORLANE_SPEECH_BASE_URL  "https://host[:port]": both endpoints' paths go under it;
//   VORLANE_SPEECH_CA_FILE   a PEM file of certificate authorities trusted for these
//                            requests (default: the system's store).
// Every request verifies the peer's certificate and host name, speaks HTTPS only, follows
// no redirect, has a time limit and a size limit on its reply.
#pragma once

#include "base/BackgroundJobs.h"
#include "base/HttpsSession.h"
#include "radio/WaveFile.h"

#include <atomic>
#include <cstddef>
#include <string>

constexpr const char* kSpeechBaseUrlEnv = "VORLANE_SPEECH_BASE_URL";
constexpr const char* kSpeechCaFileEnv = "VORLANE_SPEECH_CA_FILE";
constexpr const char* kSpeechTokenPath = "/sts/v1.0/issuetoken";
constexpr const char* kSpeechSynthesisPath = "/cognitiveservices/v1";
constexpr const char* kSpeechOutputFormat = "riff-24khz-16bit-mono-pcm";
// Longest SSML body sent, and longest token kept.
constexpr std::size_t kSsmlMaxChars = 2047;
constexpr std::size_t kTokenMaxChars = 2047;

// Largest reply taken, token and synthesis. A token is a line of about a kilobyte; the
// synthesis of the longest SSML body is well under 3 minutes of 24 kHz 16-bit mono sound
// (48,000 bytes a second), so 8 MiB (about 175 s) holds any real reply.
constexpr std::size_t kTokenReplyMaxBytes = 8 * 1024;
constexpr std::size_t kSynthesisReplyMaxBytes = 8 * 1024 * 1024;

// Time limit of one request, token or synthesis (10 s).
extern long speechRequestTimeLimitMs;

// True for a non-empty region of lower-case letters and digits only.
bool SpeechRegionIsValid(const char* region);
// The endpoint URL for path: under VORLANE_SPEECH_BASE_URL when set, else on the region's
// host (tokenHost picks the token host). Empty, with the reason in *why, when the base
// address is not https or the region is not valid.
std::string SpeechEndpointUrl(const char* region, bool tokenHost, const char* path, std::string* why);

// The SSML document for a text in a voice: both XML-escaped, control characters as blanks,
// the text cut at a whole character so the document stays within kSsmlMaxChars.
std::string BuildSsml(const std::string& text, const std::string& voice);

// What a speech request needs, copied on the main thread when the request is handed to
// the speech worker (radio/Speech.h): the worker reads no setting or global of its own.
struct SpeechRequestSetup {
    std::string tokenUrl, synthesisUrl;                // empty when they cannot be formed, and then
    std::string tokenUrlProblem, synthesisUrlProblem;  // why
    std::string key;                                   // the subscription key: never logged
    std::string token;                                 // the access token the main thread holds
    std::string userAgent;
    std::string caFile;     // VORLANE_SPEECH_CA_FILE, or empty for the system's store
    std::string replyPath;  // the synthesis reply file
    long timeLimitMs = 10000;
};
// Main thread: the setup from the settings, the environment and the token held now.
SpeechRequestSetup SpeechRequestSetup_Now();

struct SpeechTokenOutcome {
    bool obtained = false;  // token holds a new token
    bool refused = false;   // HTTP 401: the key or region is refused
    std::string token;
};

struct SpeechSynthesisOutcome {
    // The final HTTP status; 0 when no request could be made; 1 when a renewed token
    // could not be used because the reply file could not be made again.
    int status = 0;
    bool renewed = false;  // a 401 led to a token request, whose outcome is renewal
    SpeechTokenOutcome renewal;
    bool hasSound = false;  // with wantSound and HTTP 200: the reply's sound, read and checked
    WaveSound sound;
};

// Both run on the speech worker (or any thread but the main one may run them): they use
// only their arguments, write their log lines into log, and stop early when *cancel turns
// true. The token request posts an empty body with the key; the synthesis posts the SSML
// of text in voice with the token, writes the reply to a private file beside replyPath
// which replaces it only once a complete reply came with HTTP 200, renews the token once
// on HTTP 401 and repeats the request once with it; with wantSound it then reads the
// sound from the file.
SpeechTokenOutcome RequestSpeechToken(const SpeechRequestSetup& setup, HttpsSession& session,
                                      const std::atomic<bool>* cancel, DeferredLog& log);
SpeechSynthesisOutcome RequestSpeechSynthesis(const SpeechRequestSetup& setup, const std::string& text,
                                              const std::string& voice, bool wantSound, HttpsSession& session,
                                              const std::atomic<bool>* cancel, DeferredLog& log);
