#include "SimBriefStandIn.h"

namespace standin {

void SimBriefService::attach(SpeechServer& server) {
    server.setRoute([this](const SpeechServer::Request& r, SpeechServer::Reply* reply) {
        int status = 200;
        const std::shared_ptr<const std::string> body = answer(r, &status);
        if (!body) return false;
        reply->status = status;
        reply->body = *body;
        std::lock_guard<std::mutex> lock(mutex_);
        reply->announcedLength = announcedLength_;
        return true;
    });
}

void SimBriefService::setReply(int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    body_ = std::make_shared<const std::string>(body);
}

void SimBriefService::queueReply(int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    queued_.emplace_back(status, std::make_shared<const std::string>(body));
}

void SimBriefService::setAnnouncedLength(long long length) {
    std::lock_guard<std::mutex> lock(mutex_);
    announcedLength_ = length;
}

void SimBriefService::refuseUsername(bool refuse) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseUsername_ = refuse;
}

std::string SimBriefService::query(const SpeechServer::Request& r) {
    const size_t mark = r.path.find('?');
    return mark == std::string::npos ? "" : r.path.substr(mark + 1);
}

std::string SimBriefService::prettyPrinted(const std::string& json) {
    std::string out;
    int depth = 0;
    bool inString = false;
    auto newLine = [&] { out += "\r\n" + std::string(static_cast<size_t>(2 * depth), ' '); };
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < json.size())
                out += json[++i];
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                out += c;
                break;
            case '{':
            case '[':
                out += c;
                ++depth;
                newLine();
                break;
            case '}':
            case ']':
                --depth;
                newLine();
                out += c;
                break;
            case ',':
                out += c;
                newLine();
                break;
            case ':':
                out += ": ";
                break;
            default:
                out += c;
        }
    }
    return out + "\n";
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
    if (!queued_.empty()) {
        const auto next = queued_.front();
        queued_.pop_front();
        *status = next.first;
        return next.second;
    }
    *status = status_;
    return body_;
}

}  // namespace standin
