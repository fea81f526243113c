// The readers of an outside traffic provider against the test plugin that publishes one
// from a script file (tests/plugins/traffic_provider_plugin.cpp), with traffic-provider
// support on as developer mode leaves it; the reservations text's format; and the clearance
// back-channel, which stays disabled.
#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "FreshFlight.h"
#include "base/AutoFlyLink.h"
#include "display/FlightInformation.h"
#include "display/Overlay.h"
#include "traffic/ClearanceChannel.h"
#include "traffic/TrafficProviderReaders.h"
#include "xpsim/Scenario.h"

namespace file_TrafficProviderReadersTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class TrafficProviderTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        gEnableTrafficProviderSupport = true;
        VFT_Init();
    }
    void TearDown() override {
        Clearance_SetForTest(false, 0);
        FreshFlightTest::TearDown();
    }

    // Writes the provider's script and lets it publish (one frame).
    static void publish(const std::string& script) {
        std::ofstream(xpsim::simRoot() + "traffic-provider.txt") << script;
        xpsim::runFrames(1);
    }
    void startProvider(const std::string& script) {
        std::ofstream(xpsim::simRoot() + "traffic-provider.txt") << script;
        ASSERT_GE(load("traffic_provider_plugin"), 0);
        xpsim::runFrames(1);
    }

    static std::vector<VFTIntentSlot> slots(int capacity = 64) {
        std::vector<VFTIntentSlot> out(64);
        const int n = VFT_GetIntentSlots(out.data(), capacity);
        out.resize(static_cast<std::size_t>(std::clamp(n, 0, capacity)));
        return out;
    }
};

const char* const kThreeSlots =
    "intent-seq 1\n"
    "slot 0 1 OWNSHIP 1 2 1 16L 0 0\n"  // slot 0 is the user's aircraft: never reported
    "slot 3 1 ABCDEFGHIJKL 4 3 3 34RRRRRR 1 7\n"
    "slot 1 1 ASA12 2 2 1 16L 0 5\n"
    "slot 9 0 INACTIVE 0 0 0 - 0 0\n"
    "slot 63 1 DAL7 6 6 1 16C 1 0\n";

}  // namespace

TEST_F(TrafficProviderTest, ActiveSlotsComeInSlotOrderWithTheirTextsCut) {
    startProvider(kThreeSlots);
    const std::vector<VFTIntentSlot> got = slots();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].slot, 1);
    EXPECT_STREQ(got[0].callsign, "ASA12");
    EXPECT_EQ(got[0].capabilities, 5);
    EXPECT_STREQ(got[0].runway, "16L");
    // 12 bytes of callsign without a zero: the first 11; 8 bytes of runway: the first 7.
    EXPECT_EQ(got[1].slot, 3);
    EXPECT_STREQ(got[1].callsign, "ABCDEFGHIJK");
    EXPECT_STREQ(got[1].runway, "34RRRRR");
    EXPECT_EQ(got[1].phase, 4);
    EXPECT_EQ(got[1].taxiState, 3);
    EXPECT_EQ(got[1].runwayRole, 3);
    EXPECT_EQ(got[1].controllable, 1);
    EXPECT_EQ(got[1].capabilities, 7);
    EXPECT_EQ(got[2].slot, 63);
    EXPECT_STREQ(VFT_TaxiStateName(got[2].taxiState), "takeoff-roll");
    EXPECT_STREQ(VFT_RunwayRoleName(got[2].runwayRole), "dep");
}

// A caller's array smaller than the active slots: the count says how many there are, and
// nothing is written past the capacity (a null array gets the count alone).
TEST_F(TrafficProviderTest, CountExceedsTheCallersArrayAndNothingIsWrittenPastIt) {
    startProvider(kThreeSlots);
    EXPECT_EQ(VFT_GetIntentSlots(nullptr, 64), 3);
    VFTIntentSlot two[3];
    std::strcpy(two[2].callsign, "GUARD");
    EXPECT_EQ(VFT_GetIntentSlots(two, 2), 3);
    EXPECT_EQ(two[1].slot, 3);
    EXPECT_STREQ(two[2].callsign, "GUARD");
    EXPECT_EQ(VFT_GetIntentSlots(two, 0), 3);
}

// What is read depends on the sequence number and the spec version, and an absent provider
// is looked up again, so a later one is picked up.
TEST_F(TrafficProviderTest, SequenceVersionAndLateProvider) {
    EXPECT_EQ(VFT_GetIntentSlots(nullptr, 0), 0);  // no provider loaded yet
    VFTReservation r[2];
    EXPECT_EQ(VFT_GetReservations(r, 2), 0);
    startProvider("intent-seq 5\nslot 2 1 ASA12 0 2 1 16L 0 0\n");
    ASSERT_EQ(slots().size(), 1u);

    struct Step {
        const char* script;
        std::vector<std::string> callsigns;
    };
    const Step steps[] = {
        // a changed text under the same sequence number is not seen
        {"intent-seq 5\nslot 2 1 NEW1 0 2 1 16L 0 0\nslot 4 1 NEW2 0 0 0 - 0 0\n", {"ASA12"}},
        // a new number reads it
        {"intent-seq 6\nslot 2 1 NEW1 0 2 1 16L 0 0\nslot 4 1 NEW2 0 0 0 - 0 0\n", {"NEW1", "NEW2"}},
        // another spec version reads empty
        {"intent-version 2\nintent-seq 7\nslot 2 1 NEW1 0 2 1 16L 0 0\n", {}},
        // back to version 1 under the same number: read again, the cache was emptied
        {"intent-seq 7\nslot 2 1 NEW1 0 2 1 16L 0 0\n", {"NEW1"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.script);
        publish(s.script);
        std::vector<std::string> got;
        for (const VFTIntentSlot& v : slots()) got.push_back(v.callsign);
        EXPECT_EQ(got, s.callsigns);
    }
}

TEST_F(TrafficProviderTest, SupportOffReadsNothingAndTheOwnCallsignIsSlotZero) {
    startProvider(std::string(kThreeSlots) + "reservations-seq 1\nreservation A|B|C|eta=1..2|at=3|hdg=4|5|6\n");
    std::strcpy(pilotObj.nomeVolo, "N738VL");
    gEnableTrafficProviderSupport = false;
    VFTReservation r[4];
    EXPECT_EQ(VFT_GetIntentSlots(nullptr, 0), 0);
    EXPECT_EQ(VFT_GetReservations(r, 4), 0);
    VFT_Tick();  // refreshes nothing and does not fail
    EXPECT_EQ(VFT_LookupSlotByCallsign("N738VL"), 0);
    EXPECT_EQ(VFT_LookupSlotByCallsign("ASA12"), -1);  // the TCAS reader is off too
    EXPECT_EQ(VFT_LookupSlotByCallsign(""), -1);
    EXPECT_EQ(VFT_LookupSlotByCallsign(nullptr), -1);
    gEnableTrafficProviderSupport = true;
    EXPECT_EQ(VFT_GetIntentSlots(nullptr, 0), 3);
    EXPECT_EQ(VFT_GetReservations(r, 4), 1);
}

TEST(TrafficProviderFormat, ReservationLines) {
    struct Case {
        const char* what;
        const char* text;
        int count;
        const char* callsign;
        const char* text3;
        float etaFrom, etaTo, at, hdg;
        double v7, v8;
    };
    const Case cases[] = {
        {"a whole line", "ASA12|RWY16L|departure roll|eta=12.5..40|at=3|hdg=163|1.5|-2\n", 1, "ASA12", "departure roll",
         12.5f, 40.0f, 3.0f, 163.0f, 1.5, -2.0},
        {"fields past the 8th ignored, blank lines vanish", "\n\nA|B|C|eta=1..2|at=3|hdg=4|5|6|7|8\n\n", 1, "A", "C",
         1.0f, 2.0f, 3.0f, 4.0f, 5.0, 6.0},
        {"a doubled separator loses the empty field and shifts the rest forward",
         "AB1|NAME||eta=1..2|at=3|hdg=4|5|6|7\n", 1, "AB1", "eta=1..2", 0.0f, 0.0f, 0.0f, 0.0f, 6.0, 7.0},
        {"a doubled separator leaving 7 fields skips the line", "AB1||TEXT|eta=1..2|at=3|hdg=4|5|6\n", 0, "", "", 0, 0,
         0, 0, 0, 0},
        {"without prefixes and with bad numbers: 0", "X|Y|Z|1..2|3|4|abc|9x\n", 1, "X", "Z", 0, 0, 0, 0, 0.0, 9.0},
        {"whole numbers either side of the dots", "A|B|C|eta=3..7|at=1|hdg=2|3|4\n", 1, "A", "C", 3, 7, 1, 2, 3, 4},
        {"callsign cut to 11", "ABCDEFGHIJKLMNOP|N|T|eta=1..2|at=1|hdg=2|3|4", 1, "ABCDEFGHIJK", "T", 1, 2, 1, 2, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VFTReservation r[4];
        ASSERT_EQ(VFT_ParseReservations(c.text, r, 4), c.count);
        if (c.count == 0) continue;
        EXPECT_STREQ(r[0].callsign, c.callsign);
        EXPECT_STREQ(r[0].text, c.text3);
        EXPECT_FLOAT_EQ(r[0].etaFrom, c.etaFrom);
        EXPECT_FLOAT_EQ(r[0].etaTo, c.etaTo);
        EXPECT_FLOAT_EQ(r[0].at, c.at);
        EXPECT_FLOAT_EQ(r[0].hdg, c.hdg);
        EXPECT_DOUBLE_EQ(r[0].value7, c.v7);
        EXPECT_DOUBLE_EQ(r[0].value8, c.v8);
    }
}

// 97 lines keep the first 96; a text past the reading buffer is cut there, not overrun; the
// caller's array of 10 gets 10 of them and the count says 96.
TEST_F(TrafficProviderTest, ReservationsAreBoundedAndFollowTheirSequence) {
    std::string script = "reservations-seq 1\n";
    for (int i = 1; i <= 97; ++i)
        script += "reservation R" + std::to_string(i) + "|N|T|eta=1..2|at=3|hdg=4|" + std::to_string(i) + "|0\n";
    startProvider(script);
    VFTReservation ten[11];
    std::strcpy(ten[10].callsign, "GUARD");
    EXPECT_EQ(VFT_GetReservations(ten, 10), kVFTMaxReservations);
    EXPECT_STREQ(ten[9].callsign, "R10");
    EXPECT_STREQ(ten[10].callsign, "GUARD");
    std::vector<VFTReservation> all(kVFTMaxReservations);
    VFT_GetReservations(all.data(), kVFTMaxReservations);
    EXPECT_STREQ(all.back().callsign, "R96");

    // Same sequence, other text: not seen; new sequence, same text: parsed again.
    publish("reservations-seq 1\nreservation NEW|N|T|eta=1..2|at=3|hdg=4|5|6\n");
    EXPECT_EQ(VFT_GetReservations(nullptr, 0), kVFTMaxReservations);
    publish("reservations-seq 2\nreservation NEW|N|T|eta=1..2|at=3|hdg=4|5|6\n");
    EXPECT_EQ(VFT_GetReservations(ten, 10), 1);
    EXPECT_STREQ(ten[0].callsign, "NEW");

    // A text four times the buffer: the lines that fit in it are read, nothing more.
    std::string huge = "reservations-seq 3\n";
    const std::string pad(200, 'x');
    for (int i = 0; i < 4 * kVFTReservationsTextCap / 250; ++i) huge += "reservation BIG|N|" + pad + "|a|b|c|1|2\n";
    publish(huge);
    EXPECT_EQ(VFT_GetReservations(nullptr, 0), kVFTMaxReservations);
    publish("reservations-seq 4\n");  // an empty text
    EXPECT_EQ(VFT_GetReservations(ten, 10), 0);
}

TEST_F(TrafficProviderTest, ClearanceBackChannelStaysDisabledAndItsCounterWraps) {
    Clearance_PublishHeading(1, 90.0f, 1, 0);
    Clearance_PublishDiscrete(1, "16L", "R1", -1, -1, -1, -1, "FIX", 47.0f, -122.0f);
    EXPECT_FALSE(Clearance_View().enabled);
    EXPECT_EQ(Clearance_View().sequence, 0);
    EXPECT_STREQ(Clearance_View().runway, "");

    Clearance_SetForTest(true, INT_MAX);
    Clearance_PublishAltitude(1, 5000.0f, 0.0f, 0);
    EXPECT_EQ(Clearance_View().sequence, 0);
    Clearance_PublishDiscrete(1, "16LXXXXXXX", "ROUTE-1234567890", -1, -1, -1, -1, "FIX", 0, 0);
    EXPECT_STREQ(Clearance_View().runway, "16LXXXX");
    EXPECT_STREQ(Clearance_View().route, "ROUTE-123456789");
    Clearance_PublishDiscrete(1, nullptr, "", -1, -1, -1, -1, nullptr, 0, 0);
    EXPECT_STREQ(Clearance_View().runway, "16LXXXX");  // null keeps, empty empties
    EXPECT_STREQ(Clearance_View().route, "");
    EXPECT_STREQ(Clearance_View().fixName, "FIX");
    EXPECT_EQ(Clearance_View().sequence, 2);
    Clearance_Shutdown();
    EXPECT_FALSE(Clearance_View().enabled);
    EXPECT_EQ(Clearance_View().sequence, 0);
}

// The traffic self-test, once a second: a target moving at its speed passes, one that
// jumps 11 km is named; each run writes a summary with the provider's slots beside the
// simulator's targets. Without the AutoFly start switch it writes nothing.
TEST_F(TrafficProviderTest, SelfTestNamesATargetThatJumpsAndSummarisesEachSecond) {
    startProvider("intent-seq 1\nslot 4 1 ASA12 0 0 0 - 0 0\nslot 9 1 GONE1 0 0 0 - 0 0\n");
    developerDEBUG = true;
    const auto scenario = [](const std::string& text) {
        xpsim::Scenario s;
        std::string error;
        ASSERT_TRUE(xpsim::parseScenarioText(text, "t.scn", &s, &error)) << error;
        ASSERT_TRUE(xpsim::runScenario(s, &error)) << error;
    };
    const auto lines = [](const char* text) {
        int n = 0;
        for (const std::string& l : xpsim::logLines()) n += l.find(text) != std::string::npos;
        return n;
    };
    scenario("traffic 4 ASA12 47 -122 3000 0 250\nseconds 1\n");
    TrafficAutotestFlightLoop(1.0f, 1.0f, 1, nullptr);
    EXPECT_EQ(lines("AUTOTEST_TFC_SUMMARY"), 0) << "written without the AutoFly start switch";

    autoFlyOnStart = true;
    TrafficAutotestFlightLoop(1.0f, 1.0f, 1, nullptr);
    scenario("seconds 1\n");
    TrafficAutotestFlightLoop(1.0f, 1.0f, 2, nullptr);
    EXPECT_EQ(lines("AUTOTEST_WARN_TFC_JUMP"), 0) << "250 kt for a second is no jump";
    EXPECT_TRUE(logHas("AUTOTEST_TFC_SUMMARY tcas=1 provider=2 providerWithoutTarget=1 jumps=0"));

    scenario("traffic 4 ASA12 47.1 -122 3000 0 250\nseconds 1\n");
    TrafficAutotestFlightLoop(1.0f, 1.0f, 3, nullptr);
    EXPECT_TRUE(logHas("AUTOTEST_WARN_TFC_JUMP slot=4 cs=ASA12"));
    EXPECT_TRUE(logHas("jumps=1"));
    autoFlyOnStart = false;
}

// The developer panel lists at most 8 intent slots and 10 reservations under counts that
// say how many there are.
TEST_F(TrafficProviderTest, DeveloperPanelListsWhatItsArraysHoldUnderTheWholeCounts) {
    std::string script = "intent-seq 1\nreservations-seq 1\n";
    for (int s = 1; s <= 9; ++s)
        script += "slot " + std::to_string(s) + " 1 TFC" + std::to_string(s) + " 3 2 1 16L 1 10\n";
    for (int r = 1; r <= 11; ++r)
        script += "reservation RES" + std::to_string(r) + "|RWY16L|behind|eta=1..2|at=3|hdg=163|0|0\n";
    startProvider(script);
    developerDEBUG = true;
    flightStatsIsActive = true;  // the panel shown
    DebugPanel_Prepare();
    DebugPanel_StateGroups(&pilotObj);
    const auto items = [](const char* name) {
        std::vector<std::string> out;
        for (int i = 0; i < debugInfoOSD.sectionCount; ++i)
            if (std::strcmp(debugInfoOSD.sections[i].name, name) == 0)
                for (int k = 0; k < debugInfoOSD.sections[i].itemCount; ++k)
                    out.push_back(debugInfoOSD.sections[i].items[k].text);
        return out;
    };
    const std::vector<std::string> intents = items("Traffic Intent");
    ASSERT_EQ(intents.size(), 9u);
    EXPECT_EQ(intents[0], "active intent slots: 9");
    EXPECT_EQ(intents[1], "s01 TFC1       ctrl=1 phase=3 taxi=taxi-out rwy=dep/16L caps=a");
    const std::vector<std::string> reservations = items("Traffic Reservations");
    ASSERT_EQ(reservations.size(), 11u);
    EXPECT_EQ(reservations[0], "active reservations: 11");
    EXPECT_EQ(reservations[10], "RES10      RWY16L           eta 1.0..2.0 at 3.0 hdg 163 behind");
}

}  // namespace file_TrafficProviderReadersTest
