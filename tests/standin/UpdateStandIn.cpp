#include "UpdateStandIn.h"

#include <openssl/sha.h>

#include <chrono>
#include <thread>

namespace standin {

void UpdateService::attach(SpeechServer& server) {
    server.setRoute([this](const SpeechServer::Request& r, SpeechServer::Reply* reply) { return answer(r, reply); });
}

void UpdateService::setStable(const std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    stable_ = reply;
}
void UpdateService::setCandidate(const std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    candidate_ = reply;
}
void UpdateService::setIndexStatus(int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    indexStatus_ = status;
}
void UpdateService::setNotes(const std::string& text, int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    notes_ = text;
    notesStatus_ = status;
}
void UpdateService::setFile(const std::string& bytes, int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    file_ = bytes;
    fileStatus_ = status;
}
void UpdateService::setDigest(Digest digest) {
    std::lock_guard<std::mutex> lock(mutex_);
    digest_ = digest;
}
void UpdateService::setFileAnnouncedLength(long long length) {
    std::lock_guard<std::mutex> lock(mutex_);
    announced_ = length;
}
void UpdateService::setFileStallMs(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    stallMs_ = ms;
}

std::string UpdateService::sha256Hex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

bool UpdateService::answer(const SpeechServer::Request& r, SpeechServer::Reply* reply) {
    if (r.method != "GET" || r.path.compare(0, 8, "/update/") != 0) return false;
    const std::string path = r.path.substr(0, r.path.find('?'));
    int stallMs = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (path == "/update/index" || path == "/update/index.testing") {
            reply->status = indexStatus_;
            reply->body = path == "/update/index" ? stable_ : candidate_;
            return true;
        }
        if (path == "/update/r.notes" || path == "/update/r.notes.testing") {
            reply->status = notesStatus_;
            reply->body = notes_;
            return true;
        }
        const bool binary =
            path == "/update/binaries/lin_x64/Vorlane.xpl" || path == "/update/binaries.testing/lin_x64/Vorlane.xpl";
        const bool digest = path == "/update/binaries/lin_x64/Vorlane.xpl.sha256" ||
                            path == "/update/binaries.testing/lin_x64/Vorlane.xpl.sha256";
        if (digest) {
            if (fileStatus_ != 200 || digest_ == Digest::Missing) {
                reply->status = 404;
                reply->body = "not found";
            } else if (digest_ == Digest::NotHex) {
                reply->body = "<html><body>Moved</body></html>";
            } else {
                std::string hex = sha256Hex(file_);
                if (digest_ == Digest::Wrong) hex[0] = hex[0] == '0' ? '1' : '0';
                reply->body = hex + "  Vorlane.xpl\n";
            }
            return true;
        }
        if (!binary) {
            reply->status = 404;
            reply->body = "not found";
            return true;
        }
        reply->status = fileStatus_;
        reply->body = fileStatus_ == 200 ? file_ : "not found";
        if (fileStatus_ == 200) reply->announcedLength = announced_;
        stallMs = stallMs_;
    }
    // Stalls for stallMs, or until the stall is taken back (setFileStallMs(0)).
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(stallMs);
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stallMs_ == 0) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace standin
