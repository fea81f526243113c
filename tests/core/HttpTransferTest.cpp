// The write callbacks every HTTPS client shares, and the short GET of the update check
// against the stand-in HTTPS server on 127.0.0.1 (throw-away certificate authority).
#include "HostFixture.h"
#include "SpeechStandIn.h"

#include "base/BackgroundJobs.h"
#include "base/HttpTransfer.h"
#include "base/HttpsSession.h"
#include "base/PluginState.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace file_HttpTransferTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr long kWaitMs = 60000;  // only turns a hang into a failure

TEST(HttpTransferCallbacks, WriteMemoryCallbackAppendsEachPieceAndKeepsANulAfterThem) {
    CurlMemoryBuffer buffer;
    ASSERT_TRUE(CurlMemoryBuffer_Init(buffer));
    EXPECT_EQ(buffer.replyLength, 0u);
    EXPECT_STREQ(buffer.replyBytes, "") << "an empty reply reads as the empty text";

    EXPECT_EQ(WriteMemoryCallback("hello", 1, 5, &buffer), 5u);
    EXPECT_EQ(WriteMemoryCallback("ignored", 1, 0, &buffer), 0u);
    EXPECT_EQ(WriteMemoryCallback(" world!", 1, 7, &buffer), 7u);
    EXPECT_EQ(buffer.replyLength, 12u);
    EXPECT_EQ(std::memcmp(buffer.replyBytes, "hello world!", 12), 0);
    EXPECT_EQ(buffer.replyBytes[12], '\0');

    // Bytes are copied as they come, a NUL among them included.
    EXPECT_EQ(WriteMemoryCallback("a\0b", 1, 3, &buffer), 3u);
    EXPECT_EQ(buffer.replyLength, 15u);
    EXPECT_EQ(std::string(buffer.replyBytes, 15), std::string("hello world!a\0b", 15));
    CurlMemoryBuffer_Free(buffer);
    EXPECT_EQ(buffer.replyBytes, nullptr);
}

TEST(HttpTransferCallbacks, WriteMemoryCallbackRefusesThePiecePastItsCapAndKeepsWhatItHolds) {
    CurlMemoryBuffer buffer;
    ASSERT_TRUE(CurlMemoryBuffer_Init(buffer));
    const std::string almost(kCurlMemoryReplyMaxBytes - 4, 'x');
    EXPECT_EQ(WriteMemoryCallback(almost.data(), 1, almost.size(), &buffer), almost.size());
    EXPECT_EQ(WriteMemoryCallback("12345", 1, 5, &buffer), 0u) << "one byte past the cap";
    EXPECT_EQ(buffer.replyLength, almost.size());
    EXPECT_EQ(WriteMemoryCallback("1234", 1, 4, &buffer), 4u) << "up to the cap is taken";
    EXPECT_EQ(buffer.replyLength, kCurlMemoryReplyMaxBytes);
    EXPECT_EQ(buffer.replyBytes[kCurlMemoryReplyMaxBytes], '\0');
    // A size times count that overflows is refused, not wrapped round.
    EXPECT_EQ(WriteMemoryCallback("x", static_cast<std::size_t>(-1), 2, &buffer), 0u);
    CurlMemoryBuffer_Free(buffer);
}

// /dev/full takes nothing: every write fails as on a full disk.
TEST(HttpTransferCallbacks, WriteDataOnAFullDiskReturnsAShortCount) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full here";
    const std::string chunk(256 * 1024, 'w');  // more than the stream's buffer holds
    EXPECT_LT(write_data(chunk.data(), 1, chunk.size(), full), chunk.size());
    std::fclose(full);

    const std::string dir = testsupport::makeTempDir("write-data");
    std::FILE* file = std::fopen((dir + "/reply.bin").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(write_data("abc", 1, 3, file), 3u);
    EXPECT_EQ(write_data("defg", 1, 4, file), 4u);
    std::fclose(file);
    EXPECT_EQ(testsupport::readFile(dir + "/reply.bin"), "abcdefg");
}

// The stand-in server answers GETs from a table of paths.
class HttpTransferTest : public HostTest {
protected:
    struct Answer {
        int status;
        std::string body;
    };

    void SetUp() override {
        HostTest::SetUp();
        HttpsSession_GlobalInit();
        auto table = answers_;
        server_.setRoute([table](const standin::SpeechServer::Request& r, standin::SpeechServer::Reply* reply) {
            const auto found = table->find(r.path);
            reply->status = found == table->end() ? 404 : found->second.status;
            reply->body = found == table->end() ? "no such page" : found->second.body;
            return true;
        });
        ASSERT_TRUE(server_.start(testsupport::makeTempDir("short-string"), &error_)) << error_;
    }
    void TearDown() override {
        server_.holdAnswers(false);
        worker_.Stop();
        server_.stop();
        shortStringTimeLimitMs = 10000;
        HostTest::TearDown();
    }

    // curlReturnShortString as an update check runs it: in a background job.
    std::string fetch(const std::string& url, const std::string& caFile) {
        auto result = std::make_shared<std::string>("(not answered)");
        EXPECT_TRUE(worker_.Submit([url, caFile, result](const std::atomic<bool>& stop) {
            auto log = std::make_shared<DeferredLog>();
            *result = curlReturnShortString(url, *log, caFile, &stop);
            return BackgroundWorker::Completion([log] { log->Flush(); });
        }));
        EXPECT_TRUE(worker_.WaitIdle(kWaitMs));
        return *result;
    }
    std::string fetch(const std::string& path) { return fetch(server_.baseUrl() + path, server_.caFile()); }

    std::shared_ptr<std::map<std::string, Answer>> answers_ = std::make_shared<std::map<std::string, Answer>>();
    standin::SpeechServer server_;
    BackgroundWorker worker_{"short-string-test", 4};
    std::string error_;
};

TEST_F(HttpTransferTest, AWholeReplyWithStatus200GivesItsFirst63CharactersAndAnythingElseFail) {
    const std::string hundred =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789-"
        "abcdefghijklmnopqrstuvwxyz";
    ASSERT_EQ(hundred.size(), 100u);
    struct Case {
        const char* path;
        Answer answer;
        std::string expected;
    };
    const Case cases[] = {
        {"/update/empty", {200, ""}, ""},
        {"/update/version", {200, "1858"}, "1858"},
        {"/update/hundred", {200, hundred}, hundred.substr(0, 63)},
        {"/update/nul",
         {200, std::string("12\0"
                           "34",
                           5)},
         "12"},
        {"/update/missing", {404, "1.0.3 lives elsewhere"}, "FAIL"},
        {"/update/error", {500, "1859"}, "FAIL"},
        {"/update/fail-body", {200, "FAIL"}, "FAIL"},
        {"/update/oversized", {200, std::string(kShortStringReplyMaxBytes + 1, '9')}, "FAIL"},
        {"/update/largest",
         {200, "1860" + std::string(kShortStringReplyMaxBytes - 4, ' ')},
         "1860" + std::string(59, ' ')},
    };
    for (const Case& c : cases) (*answers_)[c.path] = c.answer;
    for (const Case& c : cases) EXPECT_EQ(fetch(c.path), c.expected) << c.path;

    // Every request is a plain GET with the plugin's user agent.
    for (const standin::SpeechServer::Request& r : server_.requests()) {
        EXPECT_EQ(r.method, "GET") << r.path;
        EXPECT_EQ(r.headers.at("user-agent"), curlUserAgent) << r.path;
    }
    EXPECT_EQ(server_.requests().size(), std::size(cases));
}

TEST_F(HttpTransferTest, AServerThatCannotBeReachedTrustedOrWaitedForGivesFail) {
    (*answers_)["/update/version"] = {200, "1858"};

    // A port nobody listens on: refused.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t length = sizeof a;
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &length), 0);
    close(s);
    EXPECT_EQ(fetch("https://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/update/version", server_.caFile()),
              "FAIL");

    // The server's certificate is from an authority the system's store does not hold.
    EXPECT_EQ(fetch(server_.baseUrl() + "/update/version", ""), "FAIL");
    // Plain HTTP is not spoken.
    EXPECT_EQ(fetch("http://127.0.0.1:" + std::to_string(server_.port()) + "/update/version", server_.caFile()),
              "FAIL");

    // A server that takes the request and never answers: the time limit ends it.
    shortStringTimeLimitMs = 300;
    server_.holdAnswers(true);
    EXPECT_EQ(fetch("/update/version"), "FAIL");
    server_.holdAnswers(false);

    shortStringTimeLimitMs = 10000;
    EXPECT_EQ(fetch("/update/version"), "1858") << "the same server answers once it is trusted and free";
}

TEST_F(HttpTransferTest, OnTheMainThreadItMakesNoRequest) {
    (*answers_)["/update/version"] = {200, "1858"};
    DeferredLog log;
    EXPECT_EQ(curlReturnShortString(server_.baseUrl() + "/update/version", log, server_.caFile()), "FAIL");
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_TRUE(logHas("refused outside a background job"));
}

// The session writes a reply bound for a file through write_data: a full disk ends the
// transfer with a write error, not a reply that looks whole.
TEST_F(HttpTransferTest, AFileReplyOnAFullDiskEndsTheTransferWithAWriteError) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full here";
    (*answers_)["/files/big"] = {200, std::string(512 * 1024, 'b')};
    HttpsRequest r;
    r.url = server_.baseUrl() + "/files/big";
    r.caFile = server_.caFile();
    r.timeLimitMs = 0;
    r.maxReplyBytes = 1024 * 1024;
    r.replyFile = full;
    HttpsSession session;
    const HttpsReply reply = session.Get(r);
    std::fclose(full);
    EXPECT_EQ(reply.transport, CURLE_WRITE_ERROR) << reply.transportText;
}

}  // namespace

}  // namespace file_HttpTransferTest
