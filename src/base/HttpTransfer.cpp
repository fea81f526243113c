#include "base/HttpTransfer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/BackgroundJobs.h"
#include "base/HttpsSession.h"
#include "base/Log.h"
#include "base/PluginState.h"

long shortStringTimeLimitMs = 10000;

namespace {
constexpr const char* kTag = "curlReturnShortString";
constexpr const char* kFail = "FAIL";
constexpr std::size_t kShortStringChars = 63;
}  // namespace

bool CurlMemoryBuffer_Init(CurlMemoryBuffer& buffer) {
    buffer.replyBytes = static_cast<char*>(std::malloc(1));
    buffer.replyLength = 0;
    if (!buffer.replyBytes) return false;
    buffer.replyBytes[0] = '\0';
    return true;
}

void CurlMemoryBuffer_Free(CurlMemoryBuffer& buffer) {
    std::free(buffer.replyBytes);
    buffer.replyBytes = nullptr;
    buffer.replyLength = 0;
}

std::size_t WriteMemoryCallback(const void* contents, std::size_t size, std::size_t nmemb, void* userdata) {
    CurlMemoryBuffer* buffer = static_cast<CurlMemoryBuffer*>(userdata);
    if (!buffer) return 0;
    if (size != 0 && nmemb > kCurlMemoryReplyMaxBytes / size) return 0;
    const std::size_t n = size * nmemb;
    if (buffer->replyLength > kCurlMemoryReplyMaxBytes - n) return 0;
    const std::size_t held = static_cast<std::size_t>(buffer->replyLength);
    char* grown = static_cast<char*>(std::realloc(buffer->replyBytes, held + n + 1));
    if (!grown) {
        std::printf("not enough memory (realloc returned NULL)\n");
        return 0;
    }
    buffer->replyBytes = grown;
    if (n > 0) std::memcpy(grown + held, contents, n);
    buffer->replyLength = held + n;
    grown[held + n] = '\0';
    return n;
}

std::size_t write_data(const void* data, std::size_t size, std::size_t nmemb, void* stream) {
    return std::fwrite(data, size, nmemb, static_cast<std::FILE*>(stream));
}

std::string curlReturnShortString(const std::string& url, DeferredLog& log, const std::string& caFile,
                                  const std::atomic<bool>* cancel, std::string* wholeReply) {
    if (!BackgroundJobs_OnWorkerThread()) {
        // It would hold up the simulator's frame for as long as the server keeps it waiting.
        LogError(kTag, "refused outside a background job: %s", url.c_str());
        return kFail;
    }
    log.Add(DeferredLog::Level::Debug, kTag, "Entering");
    log.Add(DeferredLog::Level::Debug, kTag, "curling content: %s", url.c_str());
    log.Add(DeferredLog::Level::Info, kTag, "fetching updates...");

    HttpsRequest r;
    r.url = url;
    r.userAgent = curlUserAgent;
    r.caFile = caFile;
    r.timeLimitMs = shortStringTimeLimitMs;
    r.maxReplyBytes = kShortStringReplyMaxBytes;
    std::string reply;
    r.replyText = &reply;
    r.cancel = cancel;
    const HttpsReply result = HttpsSession::ForThisThread().Get(r);
    if (result.transport != 0 || result.status != 200) {
        log.Add(DeferredLog::Level::Debug, kTag, "Updates search failed: %s (HTTP %ld)", result.transportText.c_str(),
                result.status);
        return kFail;
    }
    if (wholeReply) *wholeReply = reply;
    // Read as text: a NUL in the reply ends it.
    const std::size_t end = reply.find('\0');
    return reply.substr(0, std::min(end == std::string::npos ? reply.size() : end, kShortStringChars));
}
