// A stand-in for the cloud speech service, for tests and the demo: an HTTPS server on
// 127.0.0.1 that speaks the token and synthesis protocol and answers a synthesis with a
// 24 kHz 16-bit mono WAV made from the text. Its certificate comes from a throw-away
// certificate authority made at start; clients trust that authority's PEM file. Another
// stand-in service (SimBriefStandIn.h) can answer its own paths on the same server.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace standin {

// The samples the stand-in speaks for a text: one short tone per character (at most 400),
// characterMs long.
std::vector<std::int16_t> speechSamples(const std::string& text, int characterMs = 20);
// The text a synthesis request's SSML body asks to speak, as the stand-in reads it (its
// XML escapes undone); "" when the body has no voice element.
std::string ssmlSpokenText(const std::string& body);
// A PCM WAV file of 16-bit samples.
std::string makeWave(const std::vector<std::int16_t>& samples, int sampleRate, int channels);

class SpeechServer {
public:
    struct Request {
        std::string method, path;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };

    // An answer made by a route.
    struct Reply {
        int status = 200;
        std::string body;
        std::vector<std::string> headers;  // "Name: value" lines
        long long announcedLength = -1;    // Content-Length sent; -1: the body's length
    };
    // Answers the requests it takes (returns true for them) in place of the speech
    // service; the server's other settings (delay, hold) still apply. Runs on the server's
    // thread. Other services' stand-ins are routes.
    using Route = std::function<bool(const Request&, Reply*)>;

    ~SpeechServer();
    // Makes the authority and the server certificate under dir (ca.pem is the authority),
    // and listens on 127.0.0.1 with an ephemeral port.
    bool start(const std::string& dir, std::string* error);
    void stop();

    int port() const { return port_; }
    std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }
    std::string caFile() const { return caFile_; }

    // Behaviour, changeable at any time.
    void setKey(const std::string& key);
    void setSynthesisStatus(int status);             // 0: answer normally
    void setSynthesisBody(const std::string& body);  // empty: the WAV of the text
    void setSynthesisEmpty(bool empty);              // an empty body with HTTP 200
    void setTokenBody(const std::string& body);      // empty: a fresh token
    void setOmitLength(bool omit);                   // no Content-Length: the close ends the body
    void setDelayMs(int ms);                         // before every answer
    void holdAnswers(bool hold);                     // answers wait while held (requests are still recorded)
    void setCharacterMs(int ms);                     // length of one character's tone
    void expireTokens();                             // tokens issued so far are refused
    void setRoute(Route route);

    std::vector<Request> requests() const;
    int tokensIssued() const;

private:
    void serve();
    void handle(int fd);
    // Shared, not copied: a forced body may be hundreds of megabytes.
    std::shared_ptr<const std::string> answer(const Request& r, int* status);

    void* ctx_ = nullptr;  // SSL_CTX
    int listenFd_ = -1;
    int port_ = 0;
    std::string caFile_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> held_{false};

    mutable std::mutex mutex_;
    std::string key_ = "standin-key";
    int synthesisStatus_ = 0;
    std::shared_ptr<const std::string> synthesisBody_;  // null: the WAV of the text
    std::shared_ptr<const std::string> tokenBody_;      // null: a fresh token
    bool synthesisEmpty_ = false;
    bool omitLength_ = false;
    int delayMs_ = 0;
    int characterMs_ = 20;
    int issued_ = 0;
    std::vector<std::string> validTokens_;
    std::vector<Request> requests_;
    Route route_;
};

}  // namespace standin
