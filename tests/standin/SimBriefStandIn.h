// A stand-in for the SimBrief flight-plan service, for tests: it answers the plan fetcher's
// path (/api/xml.fetcher.php) on a stand-in server (SpeechStandIn.h: HTTPS on 127.0.0.1
// with a throw-away certificate authority) with the reply it is given, and can refuse the
// username= form of the query with a 400, as the service does for an ID it only knows
// as a user id. Delays and held answers are the server's (setDelayMs, holdAnswers).
#pragma once

#include "SpeechStandIn.h"

#include <memory>
#include <mutex>
#include <string>

namespace standin {

class SimBriefService {
public:
    static constexpr const char* kPath = "/api/xml.fetcher.php";

    // From now on the server's requests for kPath are answered here.
    void attach(SpeechServer& server);

    // The answer to a fetch: its HTTP status and body (200 and "{}" until set).
    void setReply(int status, const std::string& body);
    // username= queries get 400 with a status text; userid= queries get the reply.
    void refuseUsername(bool refuse);

    // The query part of a request's path ("" when there is none).
    static std::string query(const SpeechServer::Request& r);

private:
    std::shared_ptr<const std::string> answer(const SpeechServer::Request& r, int* status);

    std::mutex mutex_;
    int status_ = 200;
    std::shared_ptr<const std::string> body_ = std::make_shared<const std::string>("{}");
    bool refuseUsername_ = false;
};

}  // namespace standin
