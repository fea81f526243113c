// The cloud speech service: where its two endpoints are, the SSML body of a synthesis and
// the HTTPS requests themselves. Main thread only; both requests block the caller.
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

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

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

struct SpeechHttpResult {
    long status = 0;    // HTTP status; 0 when no reply came
    int transport = 0;  // libcurl's result code; 0 when the exchange completed
    std::string transportText;
};

// An HTTPS POST of body to url with the given header lines. The reply body is appended to
// *replyText, or written to replyFile when that is not null. A reply longer than
// maxReplyBytes (announced or as it arrives) is refused: the transfer stops there and the
// result is the transport failure CURLE_FILESIZE_EXCEEDED with status 0, its text naming
// the limit; what arrived before the stop stays in the text or file.
SpeechHttpResult SpeechHttpPost(const std::string& url, const std::vector<std::string>& headers,
                                const std::string& body, std::string* replyText, std::FILE* replyFile,
                                std::size_t maxReplyBytes);
