// The message queue: which message is due, what dispatch fills in, the order after a
// readback or a say again, the reminder after a time-out, the facility fall-back and the
// radio monitor. Also the flow state's log lines.
#include "HostFixture.h"

#include "atc/ATCFlowState.h"
#include "base/DeveloperMode.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace file_ATCPipelineTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Exercises the global message pipeline, the radio monitor and the ATC flow state. The pipeline
// tests need no simulated host: they set the clock, the settings and the pilot record by hand,
// queue or hold messages, and then check what comes out and in which order. Handlers attached to a
// held message queue further messages themselves, which is how the jump ahead of waiting traffic
// is tested. The flow state tests do run under the simulated host, because they check log lines
// and elapsed time. All of this state is global, so both fixtures reset it before and after a
// test.
messaggio makeMessage(const char* text, int id = 0) {
    messaggio m = kEmptyMessage;
    std::snprintf(m.text, sizeof m.text, "%s", text);
    m.id = id;
    m.speak = 1;
    return m;
}

// Lists the queue from front to back by emptying a copy, so the real queue stays as it is. Entries
// are removed by id, so the messages in one listing need ids that differ; two sharing an id could
// show up as one.
std::vector<std::string> queuedTexts() {
    std::vector<std::string> texts;
    ATCPipeline copy = pipeline;
    while (!copy.isEmpty()) {
        texts.push_back(copy.peekNext().text);
        const int id = copy.peekNext().id;
        copy.purgeByMessageId(id);
    }
    return texts;
}

class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        pipeline.clear();
        RadioMonitor_Clear();
        // The tests' fixed present moment. Deferrals and queue ages are judged against it, so 101
        // is still to come and 100 is due.
        cachedElapsedTime = 100.0f;
        isSpeechActivated = true;
        developerDEBUG = false;
        allowNonStandardPhraseology = false;
        pilotObj.isRadioBusy = 0;
        pilotObj.departureAirport = Parser();
        std::snprintf(pilotObj.nomeVolo, sizeof pilotObj.nomeVolo, "N738VL");
        std::memset(response, 0, sizeof response);
        calls.clear();
    }
    // Static, so that message handlers that capture nothing can still record that they ran.
    static std::vector<std::string> calls;
};
std::vector<std::string> PipelineTest::calls;

TEST_F(PipelineTest, DequeueTakesTheFirstDueMessageAndLetsAmbientOnesWait) {
    struct Entry {
        const char* text;
        bool ambient;
        float deferUntil;   // 0: not deferred
        float queuedSince;  // seconds before now
    };
    struct Case {
        const char* what;
        std::vector<Entry> queue;
        const char* taken;  // "" for nothing
    };
    const Case cases[] = {
        {"a deferred message lets the next one by", {{"A", false, 101, 0}, {"B", false, 0, 0}}, "B"},
        {"a deferred message alone: nothing", {{"A", false, 101, 0}}, ""},
        {"a deferral that has come is due", {{"A", false, 100, 0}}, "A"},
        {"ambient waits behind a deferred message", {{"X", true, 0, 0}, {"Y", false, 101, 0}}, ""},
        {"ambient alone is taken", {{"X", true, 0, 0}}, "X"},
        {"ambient yields to any other message", {{"X", true, 0, 0}, {"Y", false, 0, 0}}, "Y"},
        {"ambient older than 60 s is dropped", {{"X", true, 0, 61}, {"Z", true, 0, 0}}, "Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pipeline.clear();
        for (const Entry& e : c.queue) {
            messaggio m = makeMessage(e.text, 1);
            m.ambient = e.ambient;
            m.deferUntil = e.deferUntil;
            // enqueue notes the time at which a message came in, so the clock is set back while
            // queuing: an entry 61 s old goes in at 39 and is over the 60 s limit once the clock
            // is at 100 again.
            cachedElapsedTime = 100.0f - e.queuedSince;
            pipeline.enqueue(m);
        }
        // Must come before the dequeue; otherwise the last entry's queuing time would count as
        // now, and neither ages nor deferrals would match the table.
        cachedElapsedTime = 100.0f;
        const messaggio m = pipeline.dequeueNext();
        EXPECT_STREQ(m.text, c.taken);
        EXPECT_EQ(m.deferUntil, 0.0f) << "a taken message is never deferred";
        if (!c.taken[0]) {
            EXPECT_TRUE(IsEmptyMessage(m));
        }
    }
}

TEST_F(PipelineTest, DispatchFillsTheTalkTimeAndMarksThePilotRadioBusy) {
    struct Case {
        const char* what;
        int busy;
        bool speech, developer, ambient;
        int expectedBusy;
    };
    // The 20 characters divided by 7 give 2 in whole numbers. The developer case starts from -1,
    // so its 0 must have been written by dispatch and cannot be left over from the input; it also
    // shows that a negative busy time does not count as given.
    const Case cases[] = {
        {"a busy time given is kept", 5, true, false, false, 5},
        {"speech on: length / 7", 0, true, false, false, 2},
        {"speech off: 3 s", 0, false, false, false, 3},
        {"speech off in developer mode: 0", -1, false, true, false, 0},
        {"ambient messages leave the radio alone", 0, true, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the queue and frees the radio between cases; without it the size of 1 and the
        // ambient case's idle radio would fail after the first case.
        reset();
        isSpeechActivated = c.speech;
        developerDEBUG = c.developer;
        messaggio m = makeMessage("twenty characters ok");  // 20 characters
        m.busy = c.busy;
        m.speak = 0;
        m.ambient = c.ambient;
        // dispatch fills in the caller's own message, which is why m is checked afterwards as well
        // as the queue. The source name has 70 characters, of which 63 are kept.
        pipeline.dispatch(&pilotObj, m, "a_source_name_longer_than_sixty_three_characters_is_cut_at_that_length");
        EXPECT_EQ(m.busy, c.expectedBusy);
        EXPECT_EQ(m.speak, 1);
        EXPECT_EQ(std::strlen(m.src), 63u);
        EXPECT_EQ(pilotObj.isRadioBusy, c.ambient ? 0 : 1);
        EXPECT_EQ(pipeline.size(), 1);
        EXPECT_EQ(pipeline.peekNext().enqueuedAt, 100.0f);
    }
}

TEST_F(PipelineTest, ReadbackCopiesTheWholeTextAndItsMessagesJumpTheQueue) {
    messaggio held = makeMessage("Taxi to holding point", 300);
    const std::string readback(400, 'r');  // longer than 255 characters
    std::snprintf(held.response, sizeof held.response, "%s", readback.c_str());
    held.confirm = true;
    // The recorded length shows that the global response text is already filled in when the
    // handler runs: 400 means complete, a shorter number would mean it was cut on the way.
    held.onProcessed = [](pilot* p) {
        calls.push_back(std::string("readback:") + std::to_string(std::strlen(response)));
        messaggio p1 = makeMessage("P1", 340);
        messaggio p2 = makeMessage("P2", 341);
        // Dispatched from inside the handler, these two go ahead of M1 and M2, which were queued
        // earlier, and keep their own order: P1 before P2.
        pipeline.dispatch(p, p1, "readback");
        pipeline.dispatch(p, p2, "readback");
    };
    pipeline.enterWaitingState(held);
    pipeline.enqueue(makeMessage("M1", 1));
    pipeline.enqueue(makeMessage("M2", 2));

    pipeline.onUserConfirm();
    EXPECT_FALSE(pipeline.isWaitingForConfirm());
    EXPECT_EQ(std::string(response), readback) << "the whole readback reaches the handler";
    EXPECT_EQ(calls, std::vector<std::string>{"readback:400"});
    EXPECT_EQ(queuedTexts(), (std::vector<std::string>{"P1", "P2", "M1", "M2"}));

    // A late second click changes nothing.
    pipeline.onUserConfirm();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(PipelineTest, SayAgainRunsItsHandlerOnlyWhileWaitingAndItsMessagesJumpTheQueue) {
    messaggio held = makeMessage("Cleared to land", 700);
    held.confirm = true;
    held.onSayAgain = [](pilot*) { calls.push_back("sayagain"); };
    // Nothing is held yet, so this call must not reach any handler.
    pipeline.onSayAgain();
    EXPECT_TRUE(calls.empty());
    pipeline.enterWaitingState(held);
    pipeline.onSayAgain();
    EXPECT_EQ(calls, std::vector<std::string>{"sayagain"});
    EXPECT_FALSE(pipeline.isWaitingForConfirm());
    EXPECT_TRUE(pipeline.isEmpty()) << "the held message is not queued again by the pipeline";

    // A vector that came in while the clearance was held waits behind the pilot's "say
    // again" and the repeat its handler queues, as it does behind a readback.
    held.onSayAgain = [](pilot* p) {
        messaggio ask = makeMessage("Say again", 3001);
        messaggio repeat = makeMessage("Cleared to land again", 700);
        pipeline.dispatch(p, ask, "sayagain");
        pipeline.dispatch(p, repeat, "sayagain");
    };
    // The first say again ended the wait, so the message has to be held anew, this time with the
    // handler that queues two messages.
    pipeline.enterWaitingState(held);
    // Queued before the say again, yet expected last in the listing.
    pipeline.enqueue(makeMessage("Fly heading 160", 550));
    pipeline.onSayAgain();
    EXPECT_EQ(queuedTexts(), (std::vector<std::string>{"Say again", "Cleared to land again", "Fly heading 160"}));
    pipeline.clear();

    messaggio sayAgain = kEmptyMessage;
    FormatPilotSayAgain(sayAgain, "N738VL");
    const std::string text = sayAgain.text;
    // Any of the three wordings passes, so the test does not depend on which one is picked.
    EXPECT_TRUE(text == "Say again, N738VL" || text == "Say again last transmission, N738VL" ||
                text == "Repeat last, N738VL")
        << text;
}

TEST_F(PipelineTest, TimeoutQueuesTheReminderAndASilentRepeatInFront) {
    pipeline.handleReadbackTimeout();
    EXPECT_TRUE(pipeline.isEmpty()) << "nothing happens while not waiting";

    messaggio held = makeMessage("Line up and wait runway *16L*", 610);
    std::snprintf(held.response, sizeof held.response, "Line up and wait *16L*");
    held.confirm = true;
    // The tower filter and the busy time of 6 differ from what the repeat must carry (ALL and 0),
    // so the checks below fail if the held message is queued again unchanged.
    held.frequencyFilter = FrequencyFilterType::TOWER;
    held.busy = 6;
    held.onProcessed = [](pilot*) {};
    pipeline.enterWaitingState(held);
    pipeline.enqueue(makeMessage("M1", 1));

    pipeline.handleReadbackTimeout();
    EXPECT_FALSE(pipeline.isWaitingForConfirm());
    // An ASSERT, because the three dequeues that follow take exactly these messages: the reminder,
    // the repeat and M1.
    ASSERT_EQ(pipeline.size(), 3);
    const messaggio reminder = pipeline.dequeueNext();
    // Searching backwards from position 0 finds the call sign only at the very start. The rest of
    // the reminder's wording is left open.
    EXPECT_EQ(std::string(reminder.text).rfind("N738VL, ", 0), 0u) << reminder.text;
    EXPECT_EQ(reminder.id, 0);
    EXPECT_EQ(reminder.frequencyFilter, FrequencyFilterType::ALL);
    EXPECT_EQ(reminder.speak, 1);
    // The same length / 7 rule as for a dispatched message with speech on, which reset() has
    // switched on.
    EXPECT_EQ(reminder.busy, static_cast<int>(std::strlen(reminder.text)) / 7);
    EXPECT_STREQ(reminder.src, "handleReadbackTimeout");
    const messaggio repeat = pipeline.dequeueNext();
    EXPECT_EQ(repeat.id, 610);
    EXPECT_STREQ(repeat.text, held.text);
    EXPECT_STREQ(repeat.response, held.response);
    EXPECT_TRUE(repeat.confirm);
    EXPECT_TRUE(repeat.onProcessed);
    EXPECT_EQ(repeat.frequencyFilter, FrequencyFilterType::ALL);
    // The repeat is neither spoken nor given talk time, but it keeps its text, readback and
    // handler, so the pilot can still confirm it after the reminder.
    EXPECT_EQ(repeat.speak, 0);
    EXPECT_EQ(repeat.busy, 0);
    EXPECT_STREQ(repeat.src, "handleReadbackTimeout_requeue");
    EXPECT_STREQ(pipeline.dequeueNext().text, "M1");
}

TEST_F(PipelineTest, FacilitiesFallBackToWhatTheDepartureAirportHas) {
    struct Case {
        double delivery, ground;
        FrequencyFilterType wanted, stored;
    };
    // Delivery falls back to ground and then to tower. Ground falls back to tower even when the
    // airport has a delivery frequency, so the search never goes back up. Center is stored as
    // asked, whatever the airport has.
    const Case cases[] = {
        {128000, 121700, FrequencyFilterType::DELIVERY, FrequencyFilterType::DELIVERY},
        {0, 121700, FrequencyFilterType::DELIVERY, FrequencyFilterType::GROUND},
        {0, 0, FrequencyFilterType::DELIVERY, FrequencyFilterType::TOWER},
        {128000, 0, FrequencyFilterType::GROUND, FrequencyFilterType::TOWER},
        {0, 0, FrequencyFilterType::CENTER, FrequencyFilterType::CENTER},
    };
    for (const Case& c : cases) {
        pilotObj.departureAirport.deliveryFrequency = c.delivery;
        pilotObj.departureAirport.groundFrequency = c.ground;
        // No case expects ALL, so a call that stored nothing would be caught.
        FrequencyFilterType stored = FrequencyFilterType::ALL;
        SetFrequencyFilter(stored, c.wanted);
        EXPECT_EQ(stored, c.stored) << FreqFilterToString(c.wanted) << " " << c.delivery << " " << c.ground;
    }
    EXPECT_EQ(FreqFilterFromString(""), FrequencyFilterType::NONE);
    // Names are matched by case: "all" is not recognised and gives NONE, while "ALL" gives the
    // filter.
    EXPECT_EQ(FreqFilterFromString("all"), FrequencyFilterType::NONE);
    EXPECT_EQ(FreqFilterFromString("ALL"), FrequencyFilterType::ALL);
    EXPECT_EQ(FreqFilterFromString("DEPARTURE"), FrequencyFilterType::DEPARTURE);
    EXPECT_STREQ(FreqFilterToString(static_cast<FrequencyFilterType>(9)), "UNKNOWN");
}

TEST_F(PipelineTest, PurgesAndBlockingState) {
    for (int id : {10, 25, 60, 61}) {
        messaggio m = makeMessage("x", id);
        m.frequencyFilter = id == 61 ? FrequencyFilterType::CENTER : FrequencyFilterType::DELIVERY;
        pipeline.enqueue(m);
    }
    EXPECT_TRUE(pipeline.hasBlockingNonAmbientPending());
    // Removes only 61, the one message for center, and leaves 10, 25 and 60 for the purges by id.
    EXPECT_EQ(pipeline.purgeByFrequency(FrequencyFilterType::CENTER), 1);
    const int clearance[] = {10, 60};
    const int waitingForDelivery[] = {25, 60};
    // With a filter, a message must match both the id list and the frequency. 25 and 60 are in the
    // queue, but for delivery, so none goes.
    EXPECT_EQ(pipeline.purgeByMessageIds(waitingForDelivery, 2, FrequencyFilterType::GROUND), 0)
        << "none waits for ground";
    // Without a filter the ids alone decide: 10 and 60 go and 25 stays. The count of 0 in the next
    // call makes the list empty, so nothing more is removed.
    EXPECT_EQ(pipeline.purgeByMessageIds(clearance, 2), 2);
    EXPECT_EQ(pipeline.purgeByMessageIds(clearance, 0), 0);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_EQ(pipeline.peekNext().id, 25);

    // A message deferred once no longer blocks.
    messaggio m = pipeline.dequeueNext();
    // One second ahead of the test clock. The message still counts as pending but does not block
    // until its time comes, which is the difference between the two queries below.
    m.deferUntil = 101.0f;
    pipeline.enqueue(m);
    EXPECT_FALSE(pipeline.hasBlockingNonAmbientPending());
    EXPECT_TRUE(pipeline.hasNonAmbientPending());
}

TEST_F(PipelineTest, RadioMonitorRecordsWhatWasPlayedOrSkipped) {
    messaggio m = makeMessage("", 42);
    std::snprintf(m.response, sizeof m.response, "Readback\twith a tab");
    RadioMonitor_RecordDispatch(m, FrequencyFilterType::GROUND, FrequencyFilterType::TOWER, FrequencyFilterType::TOWER,
                                false);
    RadioMonitor_RecordDispatch(makeMessage("", 43), FrequencyFilterType::ALL, FrequencyFilterType::ALL,
                                FrequencyFilterType::ALL, true);
    std::vector<std::string> lines = RadioMonitor_GetSnapshot();
    ASSERT_EQ(lines.size(), 1u) << "a message without text or readback is not recorded";
    // With no text, the readback is shown in its place, its tab turned into a space. The false
    // passed last gives SKIP, and a message without a source shows a question mark.
    EXPECT_EQ(lines[0], "  100.0s SKIP ATC   msg=42 ALL>GROUND cur=TOWER>TOWER src=? | Readback with a tab");

    for (int i = 0; i < 300; ++i)
        RadioMonitor_RecordDispatch(makeMessage("later", i), FrequencyFilterType::ALL, FrequencyFilterType::ALL,
                                    FrequencyFilterType::ALL, true);
    lines = RadioMonitor_GetSnapshot();
    // One line was there and 300 were added, so 301 were recorded and 300 are kept; the line for
    // message 42 is the one pushed out.
    EXPECT_EQ(lines.size(), 300u);
    EXPECT_EQ(lines.front().find("msg=42"), std::string::npos) << "the oldest line goes first";
}

// The flow record's moves, as the simulator log shows them.
class FlowStateTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        atcFlow = ATCFlowState{};
    }
    void TearDown() override {
        atcFlow = ATCFlowState{};
        HostTest::TearDown();
    }
};

TEST_F(FlowStateTest, EveryMoveIsLoggedAndLeavingTaxiClearsTheCrossing) {
    atcFlow.Transition(ATCPhase::PUSHBACK);
    // Logged with one decimal, so 12.34 s must appear as 12.3s.
    xpsim::runSeconds(12.34);
    atcFlow.Transition(ATCPhase::TAXI_READY);
    EXPECT_TRUE(logHas("Vorlane [ATCFlow] Transition: PUSHBACK -> TAXI_READY (was in PUSHBACK for 12.3s)"));
    EXPECT_EQ(atcFlow.previousPhase, ATCPhase::PUSHBACK);

    const float started = atcFlow.phaseStartTime;
    const size_t lines = xpsim::logLines().size();
    // Time has to pass before the repeated transition; otherwise a restarted phase timer would
    // hold the same value and go unnoticed.
    xpsim::runSeconds(1.0);
    atcFlow.Transition(ATCPhase::TAXI_READY);
    EXPECT_EQ(xpsim::logLines().size(), lines) << "no move, no line";
    EXPECT_EQ(atcFlow.phaseStartTime, started);

    // The crossing must survive the move from TAXI_READY to TAXIING and be cleared only by the one
    // from TAXIING to HOLDING_POINT.
    atcFlow.crossingIndex = 2;
    atcFlow.crossing = CrossingSubState::HOLDING;
    atcFlow.Transition(ATCPhase::TAXIING);
    EXPECT_EQ(atcFlow.crossingIndex, 2);
    atcFlow.Transition(ATCPhase::HOLDING_POINT);
    EXPECT_EQ(atcFlow.crossingIndex, 0);
    EXPECT_EQ(atcFlow.crossing, CrossingSubState::NONE);

    // A value without a name is logged as UNKNOWN instead of failing on the name lookup.
    atcFlow.Transition(static_cast<ATCPhase>(42));
    EXPECT_TRUE(logHas("Transition: HOLDING_POINT -> UNKNOWN"));
    atcFlow.Transition(ATCPhase::APPROACH);
    atcFlow.CleanupForNewFlight();
    EXPECT_TRUE(logHas("Vorlane [ATCFlow] Full reset from APPROACH"));
    // The log names the phase that was left, but the record does not keep it: the previous phase
    // is IDLE as well.
    EXPECT_EQ(atcFlow.phase, ATCPhase::IDLE);
    EXPECT_EQ(atcFlow.previousPhase, ATCPhase::IDLE);

    // Set directly, so that the call below is the one that ends the crossing and stamps the time.
    // More than 13 simulated seconds have run by now, so a real stamp is above 0.
    atcFlow.crossing = CrossingSubState::VACATING;
    atcFlow.SetCrossingState(CrossingSubState::NONE);
    EXPECT_GT(atcFlow.crossingVacatedAt, 0.0f);
}

}  // namespace

}  // namespace file_ATCPipelineTest
