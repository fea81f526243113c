#include "SpeechStandIn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

namespace standin {

namespace {

constexpr int kSampleRate = 24000;

void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& s, unsigned v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string unescapeXml(const std::string& s) {
    static const std::pair<const char*, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool done = false;
        for (const auto& e : entities) {
            const size_t n = std::strlen(e.first);
            if (s.compare(i, n, e.first) == 0) {
                out += e.second;
                i += n;
                done = true;
                break;
            }
        }
        if (!done) out += s[i++];
    }
    return out;
}

// The voice name and the text of an SSML body with one voice element.
bool parseSsml(const std::string& body, std::string* voice, std::string* text) {
    const size_t name = body.find("<voice name='");
    if (name == std::string::npos) return false;
    const size_t nameEnd = body.find('\'', name + 13);
    const size_t open = body.find('>', nameEnd);
    const size_t close = body.find("</voice>", open);
    if (nameEnd == std::string::npos || open == std::string::npos || close == std::string::npos) return false;
    *voice = unescapeXml(body.substr(name + 13, nameEnd - name - 13));
    std::string t = body.substr(open + 1, close - open - 1);
    if (t.size() >= 2 && t.front() == ' ' && t.back() == ' ') t = t.substr(1, t.size() - 2);
    *text = unescapeXml(t);
    return true;
}

// ---- certificates -----------------------------------------------------------------------

bool addExt(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

X509* makeCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 2L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    bool ok = addExt(cert, signer, NID_subject_key_identifier, "hash");
    if (!issuer) {
        ok = ok && addExt(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
             addExt(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExt(cert, signer, NID_authority_key_identifier, "keyid") &&
             addExt(cert, signer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExt(cert, signer, NID_key_usage, "critical,digitalSignature") &&
             addExt(cert, signer, NID_ext_key_usage, "serverAuth") &&
             addExt(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    if (!ok || X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) == 0) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

bool writePem(const std::string& path, X509* cert) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const bool ok = PEM_write_X509(f, cert) == 1;
    std::fclose(f);
    return ok;
}

// ---- TLS connection ---------------------------------------------------------------------

bool readRequest(SSL* ssl, SpeechServer::Request* r) {
    std::string data;
    char buf[4096];
    size_t headerEnd = std::string::npos;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0 || data.size() > 65536) return false;
        data.append(buf, static_cast<size_t>(n));
    }
    const std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return false;
    r->method = first.substr(0, sp1);
    r->path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
        const size_t next = head.find("\r\n", lineEnd + 2);
        const std::string line =
            head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            r->headers[lower(line.substr(0, colon))] = line.substr(v);
        }
        lineEnd = next;
    }
    size_t length = 0;
    const auto cl = r->headers.find("content-length");
    if (cl != r->headers.end()) length = std::strtoul(cl->second.c_str(), nullptr, 10);
    r->body = data.substr(headerEnd + 4);
    while (r->body.size() < length) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) return false;
        r->body.append(buf, static_cast<size_t>(n));
    }
    return true;
}

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 302:
            return "Found";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 415:
            return "Unsupported Media Type";
        default:
            return "Error";
    }
}

}  // namespace

std::vector<std::int16_t> speechSamples(const std::string& text, int characterMs) {
    std::vector<std::int16_t> out;
    const size_t chars = std::min<size_t>(text.size(), 400);
    const int perChar = kSampleRate / 1000 * std::max(characterMs, 5);
    for (size_t i = 0; i < chars; ++i) {
        const double freq = 300.0 + 10.0 * (static_cast<unsigned char>(text[i]) % 64);
        for (int k = 0; k < perChar; ++k) {
            const double fade = std::min(1.0, std::min(k, perChar - 1 - k) / 48.0);
            out.push_back(static_cast<std::int16_t>(9000.0 * fade * std::sin(2 * M_PI * freq * k / kSampleRate)));
        }
    }
    return out;
}

std::string ssmlSpokenText(const std::string& body) {
    std::string voice, text;
    return parseSsml(body, &voice, &text) ? text : "";
}

std::string makeWave(const std::vector<std::int16_t>& samples, int sampleRate, int channels) {
    const unsigned dataBytes = static_cast<unsigned>(samples.size() * 2);
    std::string s = "RIFF";
    put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, static_cast<unsigned>(channels));
    put32(s, static_cast<unsigned>(sampleRate));
    put32(s, static_cast<unsigned>(sampleRate * channels * 2));
    put16(s, static_cast<unsigned>(channels * 2));
    put16(s, 16);
    s += "data";
    put32(s, dataBytes);
    for (std::int16_t v : samples) put16(s, static_cast<std::uint16_t>(v));
    return s;
}

SpeechServer::~SpeechServer() { stop(); }

bool SpeechServer::start(const std::string& dir, std::string* error) {
    // A client that gives up mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
        validTokens_.clear();
        issued_ = 0;
    }
    EVP_PKEY* caKey = EVP_EC_gen("P-256");
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* ca = caKey ? makeCert(caKey, "Vorlane test authority", nullptr, nullptr, 1) : nullptr;
    X509* cert = (ca && key) ? makeCert(key, "127.0.0.1", ca, caKey, 2) : nullptr;
    caFile_ = dir + "/ca.pem";
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    const bool ok = cert && writePem(caFile_, ca) && ctx && SSL_CTX_use_certificate(ctx, cert) == 1 &&
                    SSL_CTX_use_PrivateKey(ctx, key) == 1;
    X509_free(cert);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(caKey);
    if (!ok) {
        if (ctx) SSL_CTX_free(ctx);
        if (error) *error = "could not make the certificates";
        return false;
    }
    ctx_ = ctx;

    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, 16) != 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (error) *error = std::string("could not listen: ") + std::strerror(errno);
        stop();
        return false;
    }
    port_ = ntohs(addr.sin_port);
    running_ = true;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void SpeechServer::stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
    if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
    ctx_ = nullptr;
}

void SpeechServer::setKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    key_ = key;
}
void SpeechServer::setSynthesisStatus(int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    synthesisStatus_ = status;
}
void SpeechServer::setSynthesisBody(const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    synthesisBody_ = body.empty() ? nullptr : std::make_shared<const std::string>(body);
}
void SpeechServer::setSynthesisEmpty(bool empty) {
    std::lock_guard<std::mutex> lock(mutex_);
    synthesisEmpty_ = empty;
}
void SpeechServer::setTokenBody(const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    tokenBody_ = body.empty() ? nullptr : std::make_shared<const std::string>(body);
}
void SpeechServer::setOmitLength(bool omit) {
    std::lock_guard<std::mutex> lock(mutex_);
    omitLength_ = omit;
}
void SpeechServer::setCharacterMs(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    characterMs_ = ms;
}

void SpeechServer::setDelayMs(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    delayMs_ = ms;
}
void SpeechServer::holdAnswers(bool hold) { held_ = hold; }
void SpeechServer::setRoute(Route route) {
    std::lock_guard<std::mutex> lock(mutex_);
    route_ = std::move(route);
}
void SpeechServer::expireTokens() {
    std::lock_guard<std::mutex> lock(mutex_);
    validTokens_.clear();
}
std::vector<SpeechServer::Request> SpeechServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}
int SpeechServer::tokensIssued() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return issued_;
}

void SpeechServer::serve() {
    while (running_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        const int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        handle(fd);
        close(fd);
    }
}

void SpeechServer::handle(int fd) {
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    Request r;
    if (SSL_accept(ssl) == 1 && readRequest(ssl, &r)) {
        int delay = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(r);
            delay = delayMs_;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
        while (running_ && (held_ || std::chrono::steady_clock::now() < until))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int status = 200;
        bool omitLength = false;
        Route route;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            route = route_;
        }
        Reply routed;
        const bool isRouted = route && running_ && route(r, &routed);
        const std::shared_ptr<const std::string> answered =
            isRouted ? std::make_shared<const std::string>(routed.body) : answer(r, &status);
        if (isRouted) status = routed.status;
        const std::string& body = *answered;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            omitLength = omitLength_;
        }
        std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
        head +=
            std::string("Content-Type: ") + (body.compare(0, 4, "RIFF") == 0 ? "audio/x-wav" : "text/plain") + "\r\n";
        for (const std::string& h : routed.headers) head += h + "\r\n";
        if (isRouted && routed.announcedLength >= 0)
            head += "Content-Length: " + std::to_string(routed.announcedLength) + "\r\n";
        else if (!omitLength)
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        // The body in pieces: a client that stops reading ends the answer early.
        bool sent = SSL_write(ssl, head.data(), static_cast<int>(head.size())) > 0;
        constexpr size_t kPiece = 1 << 20;
        for (size_t at = 0; sent && at < body.size(); at += kPiece)
            sent = SSL_write(ssl, body.data() + at, static_cast<int>(std::min(kPiece, body.size() - at))) > 0;
        if (sent) SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ERR_clear_error();
}

std::shared_ptr<const std::string> SpeechServer::answer(const Request& r, int* status) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto header = [&](const char* name) {
        const auto it = r.headers.find(name);
        return it == r.headers.end() ? std::string() : it->second;
    };
    if (r.method == "POST" && r.path == "/sts/v1.0/issuetoken") {
        if (header("ocp-apim-subscription-key") != key_) {
            *status = 401;
            return std::make_shared<const std::string>("Access denied due to invalid subscription key.");
        }
        const std::string token = "standin-token-" + std::to_string(++issued_);
        validTokens_.push_back(token);
        *status = 200;
        return tokenBody_ ? tokenBody_ : std::make_shared<const std::string>(token);
    }
    if (r.method == "POST" && r.path == "/cognitiveservices/v1") {
        const std::string auth = header("authorization");
        bool valid = false;
        for (const std::string& t : validTokens_) valid = valid || auth == "Bearer " + t;
        if (!valid) {
            *status = 401;
            return std::make_shared<const std::string>("Unauthorized");
        }
        if (synthesisStatus_ != 0) {
            *status = synthesisStatus_;
            return std::make_shared<const std::string>("stand-in error");
        }
        std::string voice, text;
        if (lower(header("content-type")) != "application/ssml+xml") {
            *status = 415;
            return std::make_shared<const std::string>("SSML expected");
        }
        if (header("x-microsoft-outputformat") != "riff-24khz-16bit-mono-pcm" || !parseSsml(r.body, &voice, &text)) {
            *status = 400;
            return std::make_shared<const std::string>("Bad request");
        }
        *status = 200;
        if (synthesisEmpty_) return std::make_shared<const std::string>();
        if (synthesisBody_) return synthesisBody_;
        return std::make_shared<const std::string>(makeWave(speechSamples(text, characterMs_), kSampleRate, 1));
    }
    *status = 404;
    return std::make_shared<const std::string>("Not found");
}

}  // namespace standin
