// A stand-in for the SimBrief flight-plan service, for tests: it answers the plan fetcher's
// path (/api/xml.fetcher.php) on a stand-in server (SpeechStandIn.h: HTTPS on 127.0.0.1
// with a throw-away certificate authority) with the reply it is given, and can refuse the
// username= form of the query with a 400, as the service does for an ID it only knows
// as a user id. Delays and held answers are the server's (setDelayMs, holdAnswers).
#pragma once

#include "SpeechStandIn.h"

#include <deque>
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
    // The next fetches are answered with these, in order, before the reply set above.
    void queueReply(int status, const std::string& body);
    // The Content-Length sent with the reply (-1: the body's own length): more than the
    // body makes a reply cut short by the close, a huge one a reply too large.
    void setAnnouncedLength(long long length);

    // The query part of a request's path ("" when there is none).
    static std::string query(const SpeechServer::Request& r);
    // The same JSON laid out as a formatter writes it for reading: one member a line,
    // indented with two blanks a level (CRLF line breaks), a blank after each colon.
    static std::string prettyPrinted(const std::string& json);

private:
    std::shared_ptr<const std::string> answer(const SpeechServer::Request& r, int* status);

    std::mutex mutex_;
    int status_ = 200;
    std::shared_ptr<const std::string> body_ = std::make_shared<const std::string>("{}");
    bool refuseUsername_ = false;
    std::deque<std::pair<int, std::shared_ptr<const std::string>>> queued_;
    long long announcedLength_ = -1;
};

}  // namespace standin
