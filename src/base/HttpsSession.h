// HTTPS requests through libcurl, for the jobs of a background worker
// (base/BackgroundJobs.h): the speech service, the language model and its model download,
// and the SimBrief import.
//
// Each thread that makes requests has one session (ForThisThread) holding one curl handle
// for the thread's life: the connection stays open between requests when the server
// allows it, and the certificate store is read once, not per request. A request verifies
// the peer's certificate and host name, speaks HTTPS only, follows no redirect unless it
// allows some (and then only to HTTPS addresses), and has a
// time limit and a size limit on its reply. The caller's cancel flag aborts a transfer in
// flight: it is looked at every 50 ms while the transfer waits on the network, and from
// the progress callback while data flows.
//
// Touches no global: everything a request needs is in HttpsRequest.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

struct HttpsRequest {
    std::string url;
    std::vector<std::string> headers;  // "Name: value" lines
    std::string body;                  // sent as a POST body (Get sends none)
    std::string userAgent;
    std::string caFile;  // PEM file of the authorities trusted; empty: the system's store
    long timeLimitMs = 10000;
    long connectLimitMs = 5000;
    std::size_t maxReplyBytes = 0;
    // Where the reply body goes: appended to replyText (collected by WriteMemoryCallback,
    // base/HttpTransfer.h), or written to replyFile by write_data when set.
    std::string* replyText = nullptr;
    std::FILE* replyFile = nullptr;
    // Or handed to a write callback of the caller's own, piece by piece (after the size
    // check), with replyWriterData as its last argument; a short count stops the transfer.
    std::size_t (*replyWriter)(char* data, std::size_t size, std::size_t count, void* userData) = nullptr;
    void* replyWriterData = nullptr;
    // Set by another thread: the transfer stops (CURLE_ABORTED_BY_CALLBACK).
    const std::atomic<bool>* cancel = nullptr;
    // Get only: redirects followed, each to an HTTPS address (0: none followed).
    int maxRedirects = 0;
    // A transfer slower than lowSpeedBytesPerSecond for lowSpeedSeconds stops
    // (CURLE_OPERATION_TIMEDOUT); 0 for either: no such limit.
    long lowSpeedBytesPerSecond = 0;
    long lowSpeedSeconds = 0;
    // Called on the requesting thread while the reply arrives: bytes received so far and
    // the length the server announced (0 while unknown).
    void (*onProgress)(void* user, long long received, long long announced) = nullptr;
    void* progressUser = nullptr;
};

// What kind of trouble ended a transfer, for words a user understands.
enum class HttpsFailure {
    None,            // the exchange completed (whatever its HTTP status)
    TimedOut,        // no reply within the time limit, or too slow
    NoConnection,    // the name did not resolve or the server could not be reached
    SecureChannel,   // the TLS handshake failed or the certificate was not trusted
    TooLarge,        // the reply passed the request's size limit
    CutOff,          // the reply ended before the length it announced
    ConnectionLost,  // the server closed or reset the connection without (a whole) reply
    Cancelled,       // the caller's cancel flag stopped it
    Other,
};

struct HttpsReply {
    long status = 0;    // HTTP status; 0 when no reply came
    int transport = 0;  // libcurl's result code; 0 when the exchange completed
    std::string transportText;
    long long announcedBytes = -1;  // the reply's announced length; -1 when none was announced
    long long receivedBytes = 0;    // body bytes taken

    HttpsFailure Failure() const;
};

// Call once on the main thread before any worker makes a request (libcurl's global set-up).
void HttpsSession_GlobalInit();

class HttpsSession {
public:
    HttpsSession() = default;
    ~HttpsSession();
    HttpsSession(const HttpsSession&) = delete;
    HttpsSession& operator=(const HttpsSession&) = delete;

    // An HTTPS POST. A reply longer than maxReplyBytes (announced or as it arrives) is
    // refused: the transfer stops there and the result is CURLE_FILESIZE_EXCEEDED with
    // status 0, its text naming the limit; what arrived before the stop stays in the text
    // or file.
    HttpsReply Post(const HttpsRequest& request);
    // An HTTPS GET (the body is not sent), with the same limits and the redirects the
    // request allows.
    HttpsReply Get(const HttpsRequest& request);
    // How many curl handles this session has made (a new one only when the trusted
    // authorities change).
    int HandlesMade() const { return handlesMade_; }

    // The calling thread's session, made at its first use and closed when the thread ends.
    static HttpsSession& ForThisThread();

private:
    HttpsReply perform(const HttpsRequest& request, bool post);

    void* curl_ = nullptr;   // CURL*
    void* multi_ = nullptr;  // CURLM*
    std::string curlCaFile_;
    int handlesMade_ = 0;
};
