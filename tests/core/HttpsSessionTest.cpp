// The HTTPS session of base/HttpsSession.h against the stand-in speech service on
// 127.0.0.1: one curl handle serves a thread's requests (a new one only for other trusted
// authorities), and a cancel flag set from another thread ends a transfer that waits on a
// server that does not answer.
#include <gtest/gtest.h>

#include "SpeechStandIn.h"
#include "TestSupport.h"

#include "base/HttpsSession.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace file_HttpsSessionTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class HttpsSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        HttpsSession_GlobalInit();
        ASSERT_TRUE(server_.start(testsupport::makeTempDir("https-session"), &error_)) << error_;
        server_.setKey("session-key");
    }
    void TearDown() override { server_.stop(); }

    HttpsRequest tokenRequest(std::string* reply) const {
        HttpsRequest r;
        r.url = server_.baseUrl() + "/sts/v1.0/issuetoken";
        r.headers = {"Ocp-Apim-Subscription-Key: session-key"};
        r.userAgent = "session-test";
        r.caFile = server_.caFile();
        r.timeLimitMs = 0;  // answered however busy the machine is
        r.maxReplyBytes = 8192;
        r.replyText = reply;
        return r;
    }

    standin::SpeechServer server_;
    std::string error_;
};

TEST_F(HttpsSessionTest, OneHandleServesTheThreadsRequestsUntilTheTrustedAuthoritiesChange) {
    HttpsSession session;
    for (int i = 1; i <= 3; ++i) {
        std::string reply;
        const HttpsReply r = session.Post(tokenRequest(&reply));
        EXPECT_EQ(r.transport, 0) << r.transportText;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(reply, "standin-token-" + std::to_string(i));
    }
    EXPECT_EQ(session.HandlesMade(), 1);

    // The system's store does not hold the stand-in's authority: refused, on a new handle.
    std::string reply;
    HttpsRequest untrusted = tokenRequest(&reply);
    untrusted.caFile.clear();
    EXPECT_EQ(session.Post(untrusted).transport, CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(session.HandlesMade(), 2);
    EXPECT_EQ(server_.tokensIssued(), 3);

    // Each thread has its own session.
    HttpsSession* mine = &HttpsSession::ForThisThread();
    HttpsSession* other = nullptr;
    std::thread([&other] { other = &HttpsSession::ForThisThread(); }).join();
    EXPECT_EQ(mine, &HttpsSession::ForThisThread());
    EXPECT_NE(mine, other);
}

TEST_F(HttpsSessionTest, ACancelFlagEndsATransferThatWaitsOnTheServer) {
    server_.holdAnswers(true);
    std::atomic<bool> cancel{false};
    HttpsReply reply;
    std::thread requester([&] {
        HttpsSession session;
        std::string text;
        HttpsRequest r = tokenRequest(&text);
        r.cancel = &cancel;
        reply = session.Post(r);
    });
    // The request has reached the server, which holds its answer back.
    const auto hangGuard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server_.requests().empty() && std::chrono::steady_clock::now() < hangGuard) std::this_thread::yield();
    ASSERT_EQ(server_.requests().size(), 1u);
    cancel = true;
    requester.join();
    EXPECT_EQ(reply.transport, CURLE_ABORTED_BY_CALLBACK) << reply.transportText;
    EXPECT_EQ(reply.status, 0);
    server_.holdAnswers(false);
}

}  // namespace

}  // namespace file_HttpsSessionTest
