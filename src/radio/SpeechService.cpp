#include "radio/SpeechService.h"

#include "base/PluginState.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

long speechRequestTimeLimitMs = 10000;

namespace {

constexpr long kConnectTimeLimitMs = 5000;

// Where a reply goes, and how much of it may come.
struct ReplySink {
    std::string* text = nullptr;
    std::FILE* file = nullptr;
    std::size_t limit = 0;
    std::size_t received = 0;
    bool overLimit = false;
};

// Stops the transfer (a short count) at the first piece that would pass the limit.
size_t takeReply(char* data, size_t size, size_t count, void* sinkPointer) {
    ReplySink& sink = *static_cast<ReplySink*>(sinkPointer);
    const size_t n = size * count;
    if (n > sink.limit - sink.received) {
        sink.overLimit = true;
        return 0;
    }
    sink.received += n;
    if (sink.file) return std::fwrite(data, 1, n, sink.file);
    sink.text->append(data, n);
    return n;
}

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

SpeechHttpResult SpeechHttpPost(const std::string& url, const std::vector<std::string>& headers,
                                const std::string& body, std::string* replyText, std::FILE* replyFile,
                                std::size_t maxReplyBytes) {
    SpeechHttpResult result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.transport = CURLE_FAILED_INIT;
        result.transportText = curl_easy_strerror(CURLE_FAILED_INIT);
        return result;
    }
    curl_slist* list = nullptr;
    for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
    // No "Expect: 100-continue" pause before a larger body.
    list = curl_slist_append(list, "Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, curlUserAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const char* caFile = std::getenv(kSpeechCaFileEnv);
    if (caFile && caFile[0]) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(kConnectTimeLimitMs, speechRequestTimeLimitMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, speechRequestTimeLimitMs);
    std::string discarded;
    ReplySink sink;
    sink.text = replyText ? replyText : &discarded;
    sink.file = replyFile;
    sink.limit = maxReplyBytes;
    // A reply that announces its length is refused before any of it is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxReplyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, takeReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

    CURLcode code = curl_easy_perform(curl);
    if (sink.overLimit) code = CURLE_FILESIZE_EXCEEDED;
    result.transport = static_cast<int>(code);
    if (code == CURLE_FILESIZE_EXCEEDED)
        result.transportText = "the reply is larger than the limit of " + std::to_string(maxReplyBytes) + " bytes";
    else
        result.transportText = curl_easy_strerror(code);
    if (code == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return result;
}
