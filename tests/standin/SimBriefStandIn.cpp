#include "SimBriefStandIn.h"

namespace standin {

void SimBriefService::attach(SpeechServer& server) {
    server.setRoute([this](const SpeechServer::Request& r, SpeechServer::Reply* reply) {
        int status = 200;
        const std::shared_ptr<const std::string> body = answer(r, &status);
        if (!body) return false;
        reply->status = status;
        reply->body = *body;
        return true;
    });
}

void SimBriefService::setReply(int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    body_ = std::make_shared<const std::string>(body);
}

void SimBriefService::refuseUsername(bool refuse) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseUsername_ = refuse;
}

std::string SimBriefService::query(const SpeechServer::Request& r) {
    const size_t mark = r.path.find('?');
    return mark == std::string::npos ? "" : r.path.substr(mark + 1);
}

std::shared_ptr<const std::string> SimBriefService::answer(const SpeechServer::Request& r, int* status) {
    if (r.path.compare(0, std::char_traits<char>::length(kPath), kPath) != 0) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string q = query(r);
    if (r.method != "GET" || q.find("json=1") == std::string::npos) {
        *status = 400;
        return std::make_shared<const std::string>("{\"fetch\":{\"status\":\"Error: JSON GET expected\"}}");
    }
    if (refuseUsername_ && q.compare(0, 9, "username=") == 0) {
        *status = 400;
        return std::make_shared<const std::string>("{\"fetch\":{\"status\":\"Error: Unknown username\"}}");
    }
    *status = status_;
    return body_;
}

}  // namespace standin
