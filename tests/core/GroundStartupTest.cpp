// Engine start-up, start-up with push-back and push-back, step by step as the play-out runs
// them: the request and the flow phase it sets, ground's approval held for a readback with
// its say-again, the pilot's fixed readback and the approval flags; the 20 s wait after a
// refused push-back.
#include <cstdlib>
#include <set>
#include <string>

#include "FreshFlight.h"
#include "atc/ATCFlowState.h"
#include "atc/EngineStartup.h"
#include "atc/GroundApprovals.h"
#include "atc/Pushback.h"
#include "base/FixedText.h"
#include "base/Random.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioState.h"

#include "XPLMProcessing.h"

namespace file_GroundStartupTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class GroundStartupTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        frequencyBusyUntil = 0.0f;
        pilotObj.SetData(47.44f, -122.30f, "N738VL");
        CopyText(pilotObj.depFullName, sizeof pilotObj.depFullName, "Seattle");
        pilotObj.heading = 90.0f;
    }
    void TearDown() override {
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        frequencyBusyUntil = 0.0f;
        FreshFlightTest::TearDown();
    }

    // The one queued message, taken off the queue.
    static messaggio take() {
        EXPECT_EQ(pipeline.size(), 1);
        return pipeline.dequeueNext();
    }
};

struct Exchange {
    const char* name;
    void (*request)(pilot*);
    int requestId, approvalId, readbackId;
    ATCPhase askedPhase;
    const char* readback;
    bool engine, pushback;
};

const Exchange kExchanges[] = {
    {"start-up", Ground_RequestEngineStartup, 110, 120, 140, ATCPhase::ENGINE_STARTUP, "Startup approved, N738VL", true,
     false},
    {"start-up and push-back", Ground_RequestEngineStartupAndPushback, 111, 121, 141, ATCPhase::ENGINE_STARTUP,
     "Startup and pushback approved, N738VL", true, true},
    {"push-back", Ground_RequestPushback, 210, 220, 240, ATCPhase::PUSHBACK, "Pushback approved, N738VL", false, true},
};

// Request, approval (and its say-again), fixed readback, approval flags: the flow is ready
// for taxi after each.
TEST_F(GroundStartupTest, EachExchangeRunsFromRequestToApproval) {
    for (const Exchange& x : kExchanges) {
        SCOPED_TRACE(x.name);
        pilotObj.isEngStartApproved = pilotObj.isPBApproved = 0;
        isEngStartApproved = isPBApproved = 0;
        atcFlow.CleanupForNewFlight();

        x.request(&pilotObj);
        EXPECT_EQ(atcFlow.phase, x.askedPhase) << "the flow moves when the pilot asks";
        const messaggio request = take();
        EXPECT_EQ(request.id, x.requestId);
        EXPECT_TRUE(request.isPilot);
        EXPECT_FALSE(request.confirm);
        EXPECT_GE(request.busy, 3) << "speech off: 3 to 12 s";
        EXPECT_LE(request.busy, 12);
        EXPECT_EQ(pilotObj.isRadioBusy, 1);
        ASSERT_NE(request.onProcessed, nullptr);

        request.onProcessed(&pilotObj);
        const messaggio approval = take();
        EXPECT_EQ(approval.id, x.approvalId);
        EXPECT_FALSE(approval.isPilot);
        EXPECT_TRUE(approval.confirm);
        EXPECT_EQ(approval.response[0], '\0') << "the readback is worded by the readback step";
        EXPECT_NE(std::string(approval.text).find("N738VL"), std::string::npos) << approval.text;

        // Say again: the pilot's phrase, answered by a fresh approval of the same exchange.
        ASSERT_NE(approval.onSayAgain, nullptr);
        approval.onSayAgain(&pilotObj);
        const messaggio sayAgain = take();
        EXPECT_EQ(sayAgain.id, x.requestId);
        EXPECT_TRUE(sayAgain.isPilot);
        EXPECT_EQ(sayAgain.onProcessed, request.onProcessed);
        sayAgain.onProcessed(&pilotObj);
        const messaggio again = take();
        EXPECT_EQ(again.id, x.approvalId);
        EXPECT_TRUE(again.confirm);

        again.onProcessed(&pilotObj);
        const messaggio readback = take();
        EXPECT_EQ(readback.id, x.readbackId);
        EXPECT_TRUE(readback.isPilot);
        EXPECT_STREQ(readback.text, x.readback);
        ASSERT_NE(readback.onProcessed, nullptr);
        readback.onProcessed(&pilotObj);
        EXPECT_EQ(atcFlow.phase, ATCPhase::TAXI_READY);
        EXPECT_EQ(pilotObj.isRadioBusy, 0);
        EXPECT_EQ(pilotObj.isEngStartApproved, x.engine ? 1 : 0);
        EXPECT_EQ(isEngStartApproved, x.engine ? 1 : 0);
        EXPECT_EQ(pilotObj.isPBApproved, x.pushback ? 1 : 0);
        EXPECT_EQ(isPBApproved, x.pushback ? 1 : 0);
    }
}

// The push-back readback frees the frequency at once.
TEST_F(GroundStartupTest, PushbackReadbackFreesTheFrequency) {
    xpsim::runSeconds(5.0);
    frequencyBusyUntil = 100.0f;
    Ground_RequestPushbackReadback(&pilotObj);
    EXPECT_FLOAT_EQ(frequencyBusyUntil, XPLMGetElapsedTime());
}

// After a refusal is read back the pilot may ask again only after 20 s: earlier requests
// are dropped without a word and leave the flow alone.
TEST_F(GroundStartupTest, ARefusedPushbackWaitsTwentySeconds) {
    xpsim::runSeconds(2.0);
    pilotObj.isRadioBusy = 1;
    Ground_RequestPushbackRejectedReadback(&pilotObj);
    const messaggio hold = take();
    EXPECT_STREQ(hold.text, "Hold position and wait, N738VL");
    EXPECT_TRUE(hold.isPilot);
    EXPECT_EQ(hold.onProcessed, nullptr);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
    EXPECT_NEAR(pilotObj.pushbackRetryTime, XPLMGetElapsedTime() + 20.0f, 0.01f);

    atcFlow.Transition(ATCPhase::TAXI_READY);
    xpsim::runSeconds(19.0);
    Ground_RequestPushback(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_EQ(atcFlow.phase, ATCPhase::TAXI_READY);

    xpsim::runSeconds(1.5);
    Ground_RequestPushback(&pilotObj);
    EXPECT_EQ(take().id, 210);
    EXPECT_EQ(atcFlow.phase, ATCPhase::PUSHBACK);
    EXPECT_EQ(pilotObj.pushbackRetryTime, 0.0f);
}

// Without non-standard phraseology only the standard phrasings are drawn; with it the longer
// lists are used, whole.
TEST_F(GroundStartupTest, NonStandardPhrasesOnlyWithTheSetting) {
    struct Expect {
        bool nonStandard;
        std::size_t requests, approvals;
    };
    for (const Expect& e : {Expect{false, 2, 3}, Expect{true, 3, 5}}) {
        allowNonStandardPhraseology = e.nonStandard;
        Random_Seed(11);
        std::set<std::string> requests, approvals;
        for (int i = 0; i < 300; ++i) {
            pipeline.clear();
            Ground_RequestEngineStartup(&pilotObj);
            requests.insert(take().text);
            Ground_RequestEngineStartupResponse(&pilotObj);
            approvals.insert(take().text);
        }
        EXPECT_EQ(requests.size(), e.requests) << (e.nonStandard ? "with" : "without");
        EXPECT_EQ(approvals.size(), e.approvals) << (e.nonStandard ? "with" : "without");
        if (!e.nonStandard) {
            EXPECT_EQ(requests.count("Seattle Ground, N738VL, ready to start"), 0u);
            EXPECT_EQ(approvals.count("N738VL, start approved"), 0u);
        }
    }
}

}  // namespace

}  // namespace file_GroundStartupTest
