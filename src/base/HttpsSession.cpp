#include "base/HttpsSession.h"

#include "base/HttpTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace {

// Where a reply goes, and how much of it may come.
struct ReplySink {
    CurlMemoryBuffer* memory = nullptr;
    std::FILE* file = nullptr;
    std::size_t (*writer)(char*, std::size_t, std::size_t, void*) = nullptr;
    void* writerData = nullptr;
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
    if (sink.writer) return sink.writer(data, 1, n, sink.writerData);
    if (sink.file) return write_data(data, 1, n, sink.file);
    return WriteMemoryCallback(data, 1, n, sink.memory);
}

// What the progress callback needs of the request.
struct ProgressWatch {
    const std::atomic<bool>* cancel = nullptr;
    void (*onProgress)(void*, long long, long long) = nullptr;
    void* user = nullptr;
};

// libcurl calls this while data flows (and about once a second while it waits): a set
// cancel flag ends the transfer.
int checkCancel(void* watchPointer, curl_off_t announced, curl_off_t received, curl_off_t, curl_off_t) {
    const auto* watch = static_cast<const ProgressWatch*>(watchPointer);
    if (!watch) return 0;
    if (watch->onProgress) watch->onProgress(watch->user, received, announced);
    return watch->cancel && watch->cancel->load() ? 1 : 0;
}

// How often a transfer that waits on the network looks at its cancel flag.
constexpr int kCancelPollMs = 50;

// Runs the transfer of easy on multi, looking at cancel between waits of at most
// kCancelPollMs, so a stop is seen within that time even while the server says nothing.
CURLcode runTransfer(CURLM* multi, CURL* easy, const std::atomic<bool>* cancel) {
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode code = CURLE_OK;
    bool done = false;
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
            if (m->msg == CURLMSG_DONE && m->easy_handle == easy) {
                code = m->data.result;
                done = true;
            }
        }
        if (done) break;
        if (cancel && cancel->load()) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_poll(multi, nullptr, 0, kCancelPollMs, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(multi, easy);
    return code;
}

}  // namespace

HttpsFailure HttpsReply::Failure() const {
    switch (static_cast<CURLcode>(transport)) {
        case CURLE_OK:
            return HttpsFailure::None;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpsFailure::TimedOut;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return HttpsFailure::NoConnection;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return HttpsFailure::SecureChannel;
        case CURLE_FILESIZE_EXCEEDED:
            return HttpsFailure::TooLarge;
        case CURLE_PARTIAL_FILE:
            return HttpsFailure::CutOff;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
            return HttpsFailure::ConnectionLost;
        case CURLE_ABORTED_BY_CALLBACK:
            return HttpsFailure::Cancelled;
        default:
            return HttpsFailure::Other;
    }
}

void HttpsSession_GlobalInit() {
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

HttpsSession::~HttpsSession() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

HttpsSession& HttpsSession::ForThisThread() {
    thread_local HttpsSession session;
    return session;
}

HttpsReply HttpsSession::Post(const HttpsRequest& request) { return perform(request, true); }

HttpsReply HttpsSession::Get(const HttpsRequest& request) { return perform(request, false); }

HttpsReply HttpsSession::perform(const HttpsRequest& request, bool post) {
    HttpsReply result;
    // The certificate store is cached in the handle; other authorities need a fresh one.
    if (curl_ && curlCaFile_ != request.caFile) {
        curl_easy_cleanup(static_cast<CURL*>(curl_));
        curl_ = nullptr;
    }
    if (!curl_) {
        curl_ = curl_easy_init();
        curlCaFile_ = request.caFile;
        if (curl_) ++handlesMade_;
    }
    // The multi handle holds the open connections and the certificate store between requests.
    if (!multi_) multi_ = curl_multi_init();
    CURL* curl = static_cast<CURL*>(curl_);
    if (!curl || !multi_) {
        result.transport = CURLE_FAILED_INIT;
        result.transportText = curl_easy_strerror(CURLE_FAILED_INIT);
        return result;
    }
    // A reply kept in memory is collected in a buffer and appended to the caller's text
    // once the transfer ends, whatever its outcome.
    CurlMemoryBuffer memory;
    const bool inMemory = !request.replyWriter && !request.replyFile;
    if (inMemory && !CurlMemoryBuffer_Init(memory)) {
        result.transport = CURLE_OUT_OF_MEMORY;
        result.transportText = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        return result;
    }
    curl_slist* list = nullptr;
    for (const std::string& h : request.headers) list = curl_slist_append(list, h.c_str());
    // No "Expect: 100-continue" pause before a larger body.
    list = curl_slist_append(list, "Expect:");

    // Every option this session uses is set on every request, so nothing of the last one
    // carries over into this one.
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    if (post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, request.caFile.c_str());
    const bool follow = !post && request.maxRedirects > 0;
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, follow ? static_cast<long>(request.maxRedirects) : 0L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, request.lowSpeedSeconds > 0 ? request.lowSpeedBytesPerSecond : 0L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, request.lowSpeedBytesPerSecond > 0 ? request.lowSpeedSeconds : 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const long timeLimit = std::max(0L, request.timeLimitMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     timeLimit > 0 ? std::min(request.connectLimitMs, timeLimit) : request.connectLimitMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeLimit);
    ReplySink sink;
    sink.memory = &memory;
    sink.file = request.replyFile;
    sink.writer = request.replyWriter;
    sink.writerData = request.replyWriterData;
    sink.limit = request.maxReplyBytes;
    // A reply that announces its length is refused before any of it is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxReplyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, takeReply);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkCancel);
    ProgressWatch watch{request.cancel, request.onProgress, request.progressUser};
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &watch);

    CURLcode code = runTransfer(static_cast<CURLM*>(multi_), curl, request.cancel);
    if (sink.overLimit) code = CURLE_FILESIZE_EXCEEDED;
    result.transport = static_cast<int>(code);
    if (code == CURLE_FILESIZE_EXCEEDED)
        result.transportText =
            "the reply is larger than the limit of " + std::to_string(request.maxReplyBytes) + " bytes";
    else
        result.transportText = curl_easy_strerror(code);
    if (code == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_off_t announced = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK)
        result.announcedBytes = announced;
    result.receivedBytes = static_cast<long long>(sink.received);
    if (inMemory && request.replyText && memory.replyLength > 0)
        request.replyText->append(memory.replyBytes, static_cast<std::size_t>(memory.replyLength));
    CurlMemoryBuffer_Free(memory);

    // The handle keeps no pointer into this call's memory.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    curl_slist_free_all(list);
    return result;
}
