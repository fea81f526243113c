// The libcurl write callbacks every HTTPS client of the plugin shares, and the short GET
// of the update check.
//
// HttpsSession (base/HttpsSession.h) collects a reply it keeps in memory with
// WriteMemoryCallback and writes a reply that goes to a file with write_data; a client
// that drives libcurl itself installs them the same way (CURLOPT_WRITEFUNCTION, with the
// buffer or the FILE* as CURLOPT_WRITEDATA). Neither callback logs, closes or releases
// anything of the caller's, or keeps state between calls.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class DeferredLog;

// A reply collected in memory: replyLength bytes in a malloc'd block, always followed by
// one NUL (not counted). Made with CurlMemoryBuffer_Init (a 1-byte block holding only the
// NUL, so an empty reply reads as ""), released by the caller with CurlMemoryBuffer_Free
// whatever the transfer's outcome.
struct CurlMemoryBuffer {
    char* replyBytes = nullptr;
    std::uint64_t replyLength = 0;
};

// Largest reply WriteMemoryCallback holds in memory: 32 MiB. The piece that would pass it
// is refused (0 taken), which ends the transfer with a write error.
constexpr std::size_t kCurlMemoryReplyMaxBytes = 32u * 1024u * 1024u;

// False when the first byte could not be allocated (replyBytes stays null).
bool CurlMemoryBuffer_Init(CurlMemoryBuffer& buffer);
void CurlMemoryBuffer_Free(CurlMemoryBuffer& buffer);

// Appends size * nmemb bytes to the CurlMemoryBuffer at userdata; returns the bytes taken,
// or 0 (a write error for libcurl) past kCurlMemoryReplyMaxBytes or when the block cannot
// grow, which also writes "not enough memory (realloc returned NULL)" to standard output.
std::size_t WriteMemoryCallback(const void* contents, std::size_t size, std::size_t nmemb, void* userdata);

// fwrite(data, size, nmemb, stream) into the FILE* the caller opened ("wb"); returns
// fwrite's item count, short when the disk is full. Neither flushes nor closes the file.
std::size_t write_data(const void* data, std::size_t size, std::size_t nmemb, void* stream);

// Time limit of curlReturnShortString's whole request (10 s).
extern long shortStringTimeLimitMs;
// Largest reply curlReturnShortString takes; a longer one is a failure.
constexpr std::size_t kShortStringReplyMaxBytes = 64u * 1024u;

// A GET of url through the thread's HTTPS session: the first 63 characters of the reply
// (ending earlier at a NUL) when it came whole with HTTP 200, otherwise "FAIL". Sends
// curlUserAgent; trusts the authorities of the PEM file caFile (empty: the system's
// store); ends at the time limit or when *cancel turns true. Runs in a background
// worker's job only (it blocks): called elsewhere it makes no request and returns "FAIL"
// with an error line. Its log lines go into log, written when the job's completion runs.
// wholeReply, when given, receives the reply as it came (uncut) when the result is not
// "FAIL", for a caller that must see everything the server sent.
std::string curlReturnShortString(const std::string& url, DeferredLog& log, const std::string& caFile = std::string(),
                                  const std::atomic<bool>* cancel = nullptr, std::string* wholeReply = nullptr);
