// The waypoint sequencing on synthetic tracks: a flight object flown along straight legs
// in simulated time, the sequencing run every 0.2 s as the navigation check runs it, and
// what it starts elsewhere (nav display, direct-to, tower hand-off) recorded in place of
// those areas.
#include "FreshFlight.h"

#include "XPLMProcessing.h"

#include "atc/ATCFlowState.h"
#include "base/AircraftProfile.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "enroute/NavigationCheck.h"
#include "enroute/WaypointSequencing.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioState.h"
#include "xpsim/Host.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <regex>
#include <string>
#include <vector>

namespace file_WaypointSequencingTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kBaseLat = 10.0, kBaseLon = 10.0;
constexpr double kPi = 3.14159265358979323846;
constexpr float kStep = 0.2f;

// What the sequencing started, in order.
struct Recorded {
    std::vector<std::string> events;
    std::vector<float> finalDescentTries;  // seconds since the track began
    std::deque<int> draws;                 // answers of the random draw, then 99
    int directTo = -1;
    int towerForLanding = 0;
    int landingClearances = 0;
    float start = 0.0f;
};
Recorded rec;

float now() { return XPLMGetElapsedTime(); }

void installRecorders() {
    WaypointSequencingCalls& c = WaypointSequencing_Calls();
    c.postStatus = [](const char* text, int) { rec.events.push_back(std::string("status ") + text); };
    c.notifyFixPassed = [](const char* name) { rec.events.push_back(std::string("passed ") + name); };
    c.setCountdown = [](const char* label, int) { rec.events.push_back(std::string("countdown ") + label); };
    c.clearCountdown = []() {
        if (!rec.events.empty() && rec.events.back().rfind("countdown ", 0) == 0) rec.events.push_back("cleared");
    };
    c.announceDirectTo = [](pilot*, int target) { rec.directTo = target; };
    c.handOverTowerForLanding = [](pilot* f) {
        ++rec.towerForLanding;
        f->HandoffTorreComunicato = true;
    };
    c.clearedToLand = [](pilot* f) {
        ++rec.landingClearances;
        f->clearedToLand = 1;
    };
    c.tryFinalDescentTowerHandoff = [](pilot*) {
        rec.finalDescentTries.push_back(now() - rec.start);
        return false;
    };
    c.headingUpdate = [](pilot*) {};
    c.headingDebugOSD = [](pilot*) {};
    c.random = [](int n) {
        if (rec.draws.empty()) return n - 1;
        const int r = rec.draws.front();
        rec.draws.pop_front();
        return r;
    };
}

// A point north and east of the base point, in nautical miles.
void at(double northNm, double eastNm, double* lat, double* lon) {
    *lat = kBaseLat + northNm / 60.0;
    *lon = kBaseLon + eastNm / (60.0 * std::cos(kBaseLat * kPi / 180.0));
}

void addFix(const char* name, double northNm, double eastNm, int order) {
    double lat, lon;
    at(northNm, eastNm, &lat, &lon);
    pilotObj.AddToFlightPlan(static_cast<float>(lat), static_cast<float>(lon), name, order, 512, 100, 0, 0, 0, 0);
}

// The cause of the last advance, from its log line (from the log's line `from` on).
std::string lastCause(size_t from = 0) {
    static const std::regex cause("Waypoint switch cause: (.*)\\. Old navigation point");
    std::string found;
    const std::vector<std::string> lines = xpsim::logLines();
    for (size_t i = from; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::smatch m;
        if (std::regex_search(line, m, cause)) found = m[1];
    }
    return found;
}

class SequencingTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        developerDEBUG = true;
        WaypointSequencing_Reset();
        WaypointSequencing_DefaultCalls();
        rec = Recorded();
        installRecorders();
        pipeline.clear();
        readbackWinIsOpen = dialogIsOpen = 0;
        atcFlow.CleanupForNewFlight();
        xpsim::runSeconds(100.0);  // a clock well past 0, which marks "never"
        pilot& f = pilotObj;
        f.onGround = 0;
        f.flightPhase = FlightPhase::Enroute;
        f.category = MEDIUM;
        f.clearedToTakeOff = 1;
        f.isIFRCleared = 1;
        f.distanzaDestinazioneLinear = 200.0f;
        f.speed = 123.0f;
        f.alt = 20000.0f;
        f.prossimoFixTrigged = true;
    }
    void TearDown() override {
        WaypointSequencing_DefaultCalls();
        WaypointSequencing_Reset();
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        FreshFlightTest::TearDown();
    }

    // Flies from (north, east) on a true heading at knots for seconds, one sequencing run
    // every 0.2 s; returns the seconds from the start at which the active index first
    // changed (-1 for never).
    static float fly(double north, double east, double heading, double knots, double seconds) {
        rec.start = now();
        const int index = pilotObj.actualFlightPlanIndex;
        float advancedAt = -1.0f;
        const double step = knots / 3600.0 * kStep;
        for (double t = 0; t < seconds; t += kStep) {
            double lat, lon;
            at(north, east, &lat, &lon);
            pilotObj.lat = lat;
            pilotObj.lon = lon;
            pilotObj.heading = static_cast<float>(heading);
            NaviCheck_SequenceWaypoints(&pilotObj);
            if (advancedAt < 0 && pilotObj.actualFlightPlanIndex != index) advancedAt = now() - rec.start;
            north += step * std::cos(heading * kPi / 180.0);
            east += step * std::sin(heading * kPi / 180.0);
            xpsim::runSeconds(kStep);
        }
        return advancedAt;
    }
};

}  // namespace

// Each track passes (or loses) the active fix FIX, index 1, and advances to NEXT; the
// category is MEDIUM (reached at 0.4 nm head-on, 1.5 nm abeam).
TEST_F(SequencingTest, SyntheticTracksPassTheActiveFixAsTheRulesSay) {
    struct Case {
        const char* name;
        int order;                   // leg order of FIX
        double nextNorth, nextEast;  // NEXT's position
        double north, east, heading, seconds;
        float sinceAdvance;  // seconds since the last advance onto FIX (ultimaAnnuncioNuovoFix)
        float sinceSwitch;   // since lastFixSwitchTime (-1: none)
        bool autopilot;      // vector calls reduced: prossimoFixTrigged is cleared
        const char* cause;   // "" for no advance
        float from, to;      // when the advance comes, seconds from the start
        bool countdown;      // the lost-fix countdown shows before it
    };
    const Case cases[] = {
        // Flies by 0.3 nm east: passed as it comes within reach (at the latest abeam, 75 s).
        {"0.3 nm pass", 2, 60, 0, -5, 0.3, 0, 120, 1000, -1, false, "fix reached", 60, 75, false},
        // 1.2 nm abeam: once within 1.5 nm and more than 45 degrees off the nose.
        {"1.2 nm abeam", 2, 60, 0, -5, 1.2, 0, 120, 1000, -1, false, "fix reached", 50, 75, false},
        // The same abeam pass of a final fix counts only once the distance grows again.
        {"1.2 nm abeam, final fix", 5, 60, 0, -5, 1.2, 0, 120, 1000, -1, false, "fix reached", 75, 77, false},
        // 0.8 nm by a final fix, abeam 20 s after the advance onto it: the close pass waits
        // for 40 s after the advance.
        {"0.8 nm head-on, final fix", 5, 60, 0, -1.333, 0.8, 0, 90, 0, -1, false, "fix reached", 40, 40.8, false},
        // 8 nm wide, heading for NEXT: skipped 60 s after it started moving away (150 s).
        {"8 nm wide pass", 2, 60, 8, -10, 8, 0, 260, 1000, -1, false, "smart skip (heading toward next fix)", 209, 212,
         false},
        // 8 nm wide, NEXT 35 degrees off, on autopilot: lost 45 s after moving away.
        {"lost fix after 45 s", 2, 82, 65, -10, 8, 0, 260, 1000, -1, true, "lost fix", 194, 197, true},
        // Moving away 20 s after the last switch: lost only 90 s after the switch.
        {"lost fix after 90 s", 2, 82, 65, -1.333, 8, 0, 160, 1000, 0, true, "lost fix", 90, 91, true},
        // Wide and heading elsewhere, vectors being given: not passed.
        {"8 nm wide, vectored away", 2, 60, -60, -10, 8, 0, 230, 1000, -1, false, "", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        SetUp();
        pilotObj.FlightPlan.clear();
        addFix("START", -30, 0, 2);
        addFix("FIX", 0, 0, c.order);
        addFix("NEXT", c.nextNorth, c.nextEast, c.order == 5 ? 6 : 2);
        addFix("END", 100, 100, c.order == 5 ? 6 : 2);
        pilotObj.actualFlightPlanIndex = 1;
        pilotObj.ultimaAnnuncioNuovoFix = now() - c.sinceAdvance;
        pilotObj.lastFixSwitchTime = c.sinceSwitch < 0 ? 0.0f : now() - c.sinceSwitch;
        reduceVectorCalls = c.autopilot;
        const float advancedAt = fly(c.north, c.east, c.heading, 240, c.seconds);
        reduceVectorCalls = false;
        if (c.cause[0] == '\0') {
            EXPECT_EQ(advancedAt, -1.0f);
            EXPECT_EQ(pilotObj.actualFlightPlanIndex, 1);
            continue;
        }
        EXPECT_GE(advancedAt, c.from);
        EXPECT_LE(advancedAt, c.to);
        EXPECT_EQ(pilotObj.actualFlightPlanIndex, 2);
        EXPECT_EQ(lastCause(), c.cause);
        bool passed = false, counted = false;
        int lastLeft = 46;
        bool decreasing = true;
        for (const std::string& e : rec.events) {
            passed = passed || e == "passed FIX";
            std::smatch m;
            static const std::regex count("^countdown Skipping FIX in (\\d+)s, already heading for NEXT$");
            if (std::regex_search(e, m, count)) {
                counted = true;
                const int left = std::stoi(m[1]);
                decreasing = decreasing && left <= lastLeft && left > 0;
                lastLeft = left;
            }
        }
        EXPECT_TRUE(passed);
        EXPECT_EQ(counted, c.countdown);
        if (c.countdown) {
            EXPECT_TRUE(decreasing);
            EXPECT_EQ(lastLeft, 1) << "counted down to the last second";
            EXPECT_NE(std::find(rec.events.begin(), rec.events.end(), "status Skipped FIX, heading to NEXT"),
                      rec.events.end());
        }
    }
}

// A slew past the active fix jumps to the later fix nearest to the aircraft; a climb-out
// away from the active fix does not: taking off from a runway that points away from the
// route (the first fix 90 nm behind, the next 270 nm on), the first fix stays active and
// the aircraft turns back to it.
TEST_F(SequencingTest, SlewAheadJumpsToTheNearestLaterFixButATurnAwayDoesNot) {
    struct Case {
        const char* name;
        double fixNorth[5];  // FIX, B, C, D, END; 0 0 for a plan of fewer fixes
        double north, east;  // where the aircraft flies from, on a northerly heading
        double seconds;      // how long it flies on
        int index;           // the active index afterwards
        const char* cause;   // "" for no advance
        bool departure;      // whether the departure runway is known ...
        double depNorth;     // ... and how far north of the base point it lies
    };
    const Case cases[] = {
        // Slewed 21 nm north, past B: FIX is 21 nm behind, C 1 nm ahead.
        {"slewed past B", {0, 10, 20, 30, 40}, 21, 0.5, 0.2, 2, "jump-ahead (teleport/slew)", false, 0},
        // The same from a known runway 10 nm south of FIX: past FIX on its leg.
        {"slewed past B from a runway", {0, 10, 20, 30, 40}, 21, 0.5, 0.2, 2, "jump-ahead (teleport/slew)", true, -10},
        // Climbing out northward from a runway 2 nm north of the base point; the route goes
        // south: FIX 92 nm behind, END 276 nm behind it.
        {"climb-out away from the route", {-90, -274, 0, 0, 0}, 2, 0, 30, 0, "", false, 0},
        // A round trip: the first fix 34 nm south, the plan ends on the runway the aircraft
        // climbs out northward from. FIX is behind, the home runway (END) 1 nm away, but
        // the aircraft has not yet flown its first leg.
        {"round trip climbing out away from its first fix", {-34, 1, 0, 0, 0}, 0, 0, 30, 0, "", true, 0},
    };
    const char* const names[] = {"FIX", "B", "C", "D", "END"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        SetUp();
        pilotObj.FlightPlan.clear();
        for (int i = 0; i < 5 && (i < 2 || c.fixNorth[i] != 0); ++i) addFix(names[i], c.fixNorth[i], 0, 2);
        pilotObj.actualFlightPlanIndex = 0;
        if (c.departure) {
            double lat, lon;
            at(c.depNorth, 0, &lat, &lon);
            pilotObj.RunwayDeparture.lat = static_cast<float>(lat);
            pilotObj.RunwayDeparture.lon = static_cast<float>(lon);
        } else {
            pilotObj.RunwayDeparture.lat = pilotObj.RunwayDeparture.lon = 0.0f;
        }
        const size_t logged = xpsim::logLines().size();
        fly(c.north, c.east, 0, 240, c.seconds);
        EXPECT_EQ(pilotObj.actualFlightPlanIndex, c.index);
        EXPECT_EQ(lastCause(logged), c.cause);
    }
}

TEST_F(SequencingTest, DirectToCooldownHoldsTheFixAndItsPendingSwitch) {
    addFix("START", -30, 0, 2);
    addFix("FIX", 0, 0, 2);
    addFix("NEXT", 60, 0, 2);
    pilotObj.actualFlightPlanIndex = 1;
    pilotObj.FlightPlan[1].forced = true;  // the user's direct-to target, chosen just now
    pilotObj.lastFixSwitchTime = now();
    pilotObj.ultimaAnnuncioNuovoFix = now();
    pilotObj.switchToNextPoint = 1;  // an automatic switch pending from before
    // Through the fix at 7.5 s: held until the 12 s cooldown ends, 0.3 nm past it.
    const float advancedAt = fly(-0.5, 0, 0, 240, 20);
    EXPECT_GE(advancedAt, 12.0f);
    EXPECT_LE(advancedAt, 12.6f);
    EXPECT_EQ(lastCause(), "fix reached");
    EXPECT_FALSE(pilotObj.FlightPlan[1].forced) << "the passed fix loses its direct-to mark";
}

// Passing the route's last fix onto the approximation point moves the flight to Approach
// only once the arrival airport's own Approach has it (tuned or handed to): while it is
// still with the Center, the Center's hand-off to Approach is still to come. An airport
// without an Approach of its own leaves the flight with the Center, and the phase moves.
TEST_F(SequencingTest, EnteringTheApproachPartWaitsForTheHandOffToApproach) {
    struct Case {
        const char* what;
        double approach;  // the arrival airport's approach frequency
        double tuned;
        double pending;  // a hand-off instruction's frequency, 0 for none
        FlightPhase phase;
    };
    const Case cases[] = {
        {"with the Center", 118100, 124200, 0, FlightPhase::Enroute},
        {"handed to Approach", 118100, 124200, 118100, FlightPhase::Approach},
        {"on Approach", 118100, 118100, 0, FlightPhase::Approach},
        {"no Approach of its own", 0, 124200, 0, FlightPhase::Approach},
        {"Approach on the tower frequency", 118700, 124200, 0, FlightPhase::Approach},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pilot& f = pilotObj;
        f.FlightPlan.clear();
        addFix("LAST", 0, 0, 2);
        addFix("APX", 30, 0, 4);
        addFix("ILS", 40, 0, 5);
        addFix("RWY", 50, 0, 6);
        f.actualFlightPlanIndex = 0;
        f.flightPhase = FlightPhase::Enroute;
        f.arrivalState = 2;
        f.arrivalAirport.approachFrequency = c.approach;
        f.arrivalAirport.towerFrequency = 118700;
        f.frequenzaCenter = 124200;
        f.actualFrequency = c.tuned;
        f.frequenzaObiettivoHandoffOnly = c.pending;
        f.switchToNextPoint = 0;
        f.lastFixSwitchTime = 0.0f;
        fly(-0.5, 0, 0, 240, 15);
        ASSERT_EQ(f.actualFlightPlanIndex, 1) << "LAST passed";
        EXPECT_EQ(f.flightPhase, c.phase);
    }
}

// The user's Skip fix after the tower's hand-off for landing advances the fix, and the
// hand-off stays given: it never comes a second time.
TEST_F(SequencingTest, UserSkipAfterTheLandingHandOffKeepsIt) {
    pilotObj.flightPhase = FlightPhase::Approach;
    addFix("APP1", 0, 0, 4);
    addFix("APP2", 5, 0, 4);
    addFix("FINAL", 10, 0, 5);
    addFix("RWY", 15, 0, 6);
    pilotObj.actualFlightPlanIndex = 1;
    double lat, lon;
    at(15, 0, &lat, &lon);
    pilotObj.RunwayArrival.lat = static_cast<float>(lat);
    pilotObj.RunwayArrival.lon = static_cast<float>(lon);
    pilotObj.LatDestino = pilotObj.RunwayArrival.lat;
    pilotObj.LonDestino = pilotObj.RunwayArrival.lon;
    pilotObj.arrivalState = 2;
    pilotObj.informazioniDiAtterraggioComunicate = 1;
    pilotObj.RunwayArrival.landingType = 0;  // no instrument approach: the hand-off is given at once
    pilotObj.alt = 5000.0f;                  // low enough for the glide path 20 nm out
    fly(-5, 0.1, 0, 120, 1);
    ASSERT_EQ(rec.towerForLanding, 1);
    ASSERT_TRUE(pilotObj.HandoffTorreComunicato);

    pilotObj.switchToNextPoint = 1;
    pilotObj.switchToNextPointFromUser = true;
    fly(-5, 0.1, 0, 120, 30);
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 2);
    EXPECT_EQ(lastCause(), "user request");
    EXPECT_TRUE(pilotObj.HandoffTorreComunicato);
    EXPECT_EQ(rec.towerForLanding, 1) << "the hand-off for landing is given once";
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Landing);
    EXPECT_EQ(atcFlow.phase, ATCPhase::ARRIVAL_TOWER);
}

// On the last fix of an instrument approach, 20 nm from the runway, landing information
// given, the ILS altitude not reached: approach retries the final-descent hand-off every
// 5 s at 4,000 ft above the runway; at 16,000 ft (far above a 3-degree path from there) it
// is not tried at all: the aircraft must come down first.
TEST_F(SequencingTest, FinalDescentHandOffIsRetriedByHeightToLose) {
    const struct {
        float aboveRunwayFt;
        float interval;  // 0: never tried
    } cases[] = {{4000.0f, 5.0f}, {16000.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aboveRunwayFt);
        testsupport::resetFlight();
        SetUp();
        pilotObj.flightPhase = FlightPhase::Approach;
        addFix("RWY", 20, 0, 6);
        pilotObj.actualFlightPlanIndex = 0;
        double lat, lon;
        at(20, 0, &lat, &lon);
        pilotObj.RunwayArrival.lat = pilotObj.LatDestino = static_cast<float>(lat);
        pilotObj.RunwayArrival.lon = pilotObj.LonDestino = static_cast<float>(lon);
        pilotObj.RunwayArrival.heightft = 400.0f;
        pilotObj.RunwayArrival.landingType = 4;
        pilotObj.arrivalState = 2;
        pilotObj.informazioniDiAtterraggioComunicate = 1;
        pilotObj.alt = 400.0f + c.aboveRunwayFt;
        fly(0, 0, 0, 0, 20.1);  // holding 20 nm out
        EXPECT_EQ(rec.towerForLanding, 0) << "no hand-off before the ILS altitude";
        if (c.interval == 0.0f) {
            EXPECT_TRUE(rec.finalDescentTries.empty()) << rec.finalDescentTries.size();
            continue;
        }
        ASSERT_GE(rec.finalDescentTries.size(), 3u);
        EXPECT_NEAR(rec.finalDescentTries.front(), 0.0f, 0.01f) << "the first try at once";
        // Runs come every 0.2 s, so a try comes at most one run after its interval.
        for (size_t i = 1; i < rec.finalDescentTries.size(); ++i) {
            const float gap = rec.finalDescentTries[i] - rec.finalDescentTries[i - 1];
            EXPECT_GE(gap, c.interval - 0.01f) << i;
            EXPECT_LE(gap, c.interval + kStep + 0.01f) << i;
        }
    }
}

// The shortcut is offered, with 15 chances in 100, only to an enroute fix one or two places
// after the new active one, more than 20 nm ahead and within 45 degrees of the heading.
TEST_F(SequencingTest, DirectToOfferGoesOnlyToAFarEnrouteFixAhead) {
    struct Case {
        const char* name;
        int chance, place;   // the two draws: 0..99 and 0 (one place on) or 1 (two)
        double north, east;  // the target's position (the aircraft is at 0/0 heading north)
        int order;
        bool offered;
        bool deviating = false;  // a weather waypoint is in the plan
    };
    const Case cases[] = {
        {"far ahead", 14, 1, 40, 5, 2, true},
        {"draw 15 of 100", 15, 1, 40, 5, 2, false},
        {"one place on", 0, 0, 40, 5, 2, true},
        {"20 nm or less", 0, 1, 19, 0, 2, false},
        {"60 degrees off", 0, 1, 20, 35, 2, false},
        {"a STAR fix", 0, 1, 40, 5, 3, false},
        {"during a weather deviation", 0, 1, 40, 5, 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        SetUp();
        addFix("PASSED", -0.1, 0, 2);
        addFix("NEWACT", 30, 0, 2);
        // With one place on the target is NEWACT's successor, else the one after.
        addFix(c.place == 0 ? "TARGET" : "MID", c.place == 0 ? c.north : 35, c.place == 0 ? c.east : 0,
               c.place == 0 ? c.order : 2);
        if (c.place == 1) addFix("TARGET", c.north, c.east, c.order);
        addFix("END", 200, 0, 2);
        pilotObj.actualFlightPlanIndex = 0;
        pilotObj.switchToNextPoint = 1;  // PASSED was reached
        pilotObj.weatherDeviation.deviating = c.deviating;
        rec.draws = {c.chance, c.place};
        fly(0, 0, 0, 240, 0.2);
        ASSERT_EQ(pilotObj.actualFlightPlanIndex, 1);
        EXPECT_EQ(rec.directTo, c.offered ? 2 + c.place : -1);
    }
}

// The landing clearance after a go-around, the runway 15 nm north of the base point with a
// northerly course, the active fix a final fix: none while the go-around is flown, none
// once Approach has cleared the approach again while the aircraft is still short of the
// threshold (it has not flown out) nor while it climbs out past it or is turned away on
// the final fix; given once it is lined up short of the threshold again. Before any
// go-around the final fix alone is enough.
TEST_F(SequencingTest, ALandingClearanceAfterAGoAroundWaitsUntilTheAircraftIsEstablishedAgain) {
    pilot& f = pilotObj;
    f.flightPhase = FlightPhase::Landing;
    addFix("FINAL", 10, 0, 5);
    addFix("RWY", 15, 0, 6);
    f.actualFlightPlanIndex = 0;
    double lat, lon;
    at(15, 0, &lat, &lon);
    f.RunwayArrival.lat = f.LatDestino = static_cast<float>(lat);
    f.RunwayArrival.lon = f.LonDestino = static_cast<float>(lon);
    f.RunwayArrival.heading = 0.0f;
    f.arrivalState = 2;
    f.targetAirportTowerInitialCallDone = 1;
    f.HandoffTorreComunicato = true;
    const struct Step {
        const char* name;
        double north, east, heading;
        bool goneAround;    // the go-around read back, the approach not yet given again
        bool newClearance;  // a landing clearance comes on this leg
    } steps[] = {
        {"first approach, on the final fix, turning onto the course", 13, 0.5, 315, false, true},
        {"going around at 0.8 nm", 14.2, 0, 0, true, false},
        {"approach given again, still short of the threshold", 14.4, 0, 0, false, false},
        {"climbing out past the threshold", 15.5, 0, 0, false, false},
        {"back on the final fix, turned away", 13, 0.5, 180, false, false},
        {"lined up 2 nm out", 13, 0, 0, false, true},
    };
    int clearances = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.goneAround) {
            f.clearedToLand = 0;
            f.cicloMissed = 1;
            f.HandoffTorreComunicato = false;
        } else if (f.cicloMissed) {
            f.cicloMissed = 0;
            f.HandoffTorreComunicato = true;
        }
        f.actualFlightPlanIndex = 0;
        fly(s.north, s.east, s.heading, 140, 2);
        if (s.newClearance) ++clearances;
        EXPECT_EQ(rec.landingClearances, clearances);
    }
}

// The landing clearance within 3 nm of the threshold (runway heading 0, true), in a field
// whose variation is 15 degrees east: the flight object's heading is magnetic, 15 less than
// the true one. A final fix (or the runway) flown to, or a true heading within 30 degrees of
// the runway's, counts only for an aircraft short of the threshold heading for it; never for
// one over the field or past it heading away, nor for one on an approach fix heading 40
// degrees off the runway (25 degrees by its magnetic heading). Flying out past the field to
// the final fix, 160 m beside the threshold, the threshold swings through 90 degrees off the
// nose as the aircraft passes it: a metre past abeam, its track half a degree closing on the
// centre line, it lies 89.7 degrees off, and the aircraft is still flying away.
TEST_F(SequencingTest, TheLandingClearanceWantsAFinalShortOfTheThresholdHeadingForIt) {
    pilot& f = pilotObj;
    const struct Case {
        const char* name;
        double north, east, trueHeading;
        int order;  // of the fix flown to
        bool cleared;
    } cases[] = {
        {"lined up 2 nm out", 13, 0, 0, 5, true},
        {"on the final fix, turning onto the course", 13, 0.5, 315, 5, true},
        {"on the runway, 1 nm past the threshold, heading on", 16, 0, 0, 6, false},
        {"abeam the field, heading away", 15.5, 2, 120, 6, false},
        {"on an approach fix, 40 degrees off the runway", 13, 0, 40, 4, false},
        {"on an approach fix, 20 degrees off the runway", 13, 0, 20, 4, true},
        {"flying out, a metre past abeam the threshold", 15 - 1.0 / 1852, 160.0 / 1852, 180.5, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        SetUp();
        f.flightPhase = FlightPhase::Landing;
        f.magneticVariation = -15.0f;
        addFix("FIX", 14, 1, c.order);  // ahead of the aircraft: still the one flown to
        addFix("RWY", 15, 0, 6);
        double lat, lon;
        at(15, 0, &lat, &lon);
        f.RunwayArrival.lat = f.LatDestino = static_cast<float>(lat);
        f.RunwayArrival.lon = f.LonDestino = static_cast<float>(lon);
        f.RunwayArrival.heading = 0.0f;
        f.arrivalState = 2;
        f.targetAirportTowerInitialCallDone = 1;
        f.HandoffTorreComunicato = true;
        f.actualFlightPlanIndex = c.order == 6 ? 1 : 0;
        fly(c.north, c.east, c.trueHeading - 15.0, 140, 2);
        EXPECT_EQ(rec.landingClearances, c.cleared ? 1 : 0);
    }
}

// The aircraft left on the FMS plan flies the route through the cell, 13 nm from the
// weather waypoint beside it: the plan moves past the waypoint as soon as the aircraft is out
// of the cell (8 nm past its centre), and the Center says to resume own navigation towards
// the fix behind it.
TEST_F(SequencingTest, AWeatherWaypointIsPassedOnceTheAircraftIsThroughTheCell) {
    pilotObj.SetPilotName("Vorlane one two three");
    addFix("PREV", -0.1, 0, 2);
    addFix("WX02", 34, 13, 2);
    addFix("REJOIN", 80, 0, 2);
    addFix("END", 200, 0, 2);
    pilotObj.FlightPlan[1].forced = true;
    pilotObj.actualFlightPlanIndex = 1;
    WeatherDeviationState& s = pilotObj.weatherDeviation;
    s.deviating = true;
    s.wxFixIndex = 1;
    s.rejoinIndex = 2;
    std::snprintf(s.wxFixName, sizeof s.wxFixName, "WX02");
    std::snprintf(s.rejoinFixName, sizeof s.rejoinFixName, "REJOIN");
    at(30, 0, &s.cellLat, &s.cellLon);
    s.cellRadiusNm = 8.0f;
    at(34, 13, &s.deviationPointLat, &s.deviationPointLon);
    at(80, 0, &s.rejoinLat, &s.rejoinLon);

    const float advancedAt = fly(0, 0, 0, 420, 400);
    EXPECT_NEAR(advancedAt, 38.0 / 420.0 * 3600.0, 1.0);  // 38 nm out
    EXPECT_EQ(lastCause(), "weather waypoint behind");
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 2);
    ASSERT_TRUE(s.resumeQueued);
    EXPECT_STREQ(pipeline.peekNext().response, "Direct #REJOIN#, resume own navigation, Vorlane one two three.");
}

// A STAR fix's speed limit (210 kt or below) 8 nm ahead at 250 kt: given on Approach when
// the frequency is free, also while the pilot holds the tower hand-off given "when
// established"; not while any other hand-off is pending, nor on the tower.
TEST_F(SequencingTest, AStarSpeedLimitIsGivenWhileTheTowerHandOffIsHeld) {
    struct Case {
        const char* name;
        const char* tunedName;
        double tuned, handoff;
        bool called;
    };
    constexpr double kApproach = 124500.0, kTower = 118200.0, kCenter = 125100.0;
    const Case cases[] = {
        {"on Approach, nothing pending", "APPROACH", kApproach, 0.0, true},
        {"on Approach, tower hand-off held", "APPROACH", kApproach, kTower, true},
        {"on the Center, handed to Approach", "CENTER", kCenter, kApproach, false},
        {"on the tower", "TOWER", kTower, 0.0, false},
    };
    static int called;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetFlight();
        SetUp();
        called = 0;
        WaypointSequencing_Calls().reduceSpeed = [](pilot*, int knots) { called = knots; };
        WaypointSequencing_Calls().headingShouldAnnounce = [](pilot*) { return false; };  // on course
        pilot& f = pilotObj;
        f.flightPhase = FlightPhase::Approach;
        f.arrivalAirport.approachFrequency = kApproach;
        f.arrivalAirport.towerFrequency = kTower;
        f.actualFrequency = c.tuned;
        f.actualFrequencyName = c.tunedName;
        f.frequenzaObiettivoHandoffOnly = c.handoff;
        f.distanzaDestinazioneLinear = 20.0f;
        f.alt = 6000.0f;
        f.kias = 250.0f;
        f.isRadioBusy = 0;
        double lat, lon;
        at(8, 0, &lat, &lon);
        f.AddToFlightPlan(static_cast<float>(lat), static_cast<float>(lon), "SANGO", 3, 512, 40, 0, 0, 210, '-');
        addFix("END", 30, 0, 5);
        f.actualFlightPlanIndex = 0;
        fly(0, 0, 0, 250, 2.0);
        EXPECT_EQ(called, c.called ? 210 : 0);
    }
}

// Close in, the hand-off check runs on every sequencing pass, on through the landing and
// the roll-out; its developer line is written at the throttled rate, not once per pass.
TEST_F(SequencingTest, TheTowerHandOffCheckLineIsThrottledCloseIn) {
    pilot& f = pilotObj;
    f.flightPhase = FlightPhase::Arrival;
    f.onGround = 1;
    f.HandoffTorreComunicato = true;
    f.clearedToLand = 1;
    f.arrivalState = 2;  // the arrival is built
    f.alt = 500.0f;
    addFix("END", 1, 0, 5);
    double lat, lon;
    at(1, 0, &lat, &lon);
    f.LatDestino = lat;
    f.LonDestino = lon;
    f.actualFlightPlanIndex = 0;
    const std::size_t from = xpsim::logLines().size();
    const double seconds = 60.0;
    fly(0, 0, 0, 0, seconds);
    int checks = 0;
    const std::vector<std::string> lines = xpsim::logLines();
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].find("TowerHandoff check") != std::string::npos) ++checks;
    EXPECT_GE(checks, 1);
    EXPECT_LE(checks, 2 * static_cast<int>(seconds / kLogThrottleSeconds) + 2)
        << "in " << seconds << " s of passes every " << kStep << " s";
}

// The landing clearance on a runway of true course 120, its threshold 15 nm north of the base
// point: given only on the extended centre line short of the threshold, lined up or turning
// onto it from the final fix. Abeam the field, on a downwind or a base leg, or lined up on a
// line a mile beside the centre line, the aircraft is on no final, even heading for the
// threshold with the runway or the final fix as the fix it flies to. Each position is given
// along and across the runway (nm short of the threshold, nm right of the centre line) with a
// heading relative to the runway's course, and flown on at 140 kt.
TEST_F(SequencingTest, TheLandingClearanceComesOnTheExtendedCentreLineNotInThePattern) {
    pilot& f = pilotObj;
    constexpr double kCourse = 120.0;
    const double c = std::cos(kCourse * kPi / 180.0), s = std::sin(kCourse * kPi / 180.0);
    // The point `out` nm short of the threshold and `right` nm right of the centre line.
    const auto place = [&](double out, double right, double* north, double* east) {
        *north = 15.0 - out * c - right * s;
        *east = -out * s + right * c;
    };
    const struct Case {
        const char* name;
        double out, right, heading;  // heading relative to the runway's course
        int order;                   // of the fix flown to
        double seconds;
        bool cleared;
    } cases[] = {
        {"straight in from 5 nm, cleared once inside 3 nm", 5, 0, 0, 6, 70, true},
        {"on the centre line 2 nm out", 2, 0, 0, 6, 2, true},
        {"on the centre line 0.5 nm out", 0.5, 0, 0, 6, 2, true},
        {"0.3 nm out, 0.1 nm right, crabbing 10 degrees", 0.3, 0.1, -10, 6, 2, true},
        {"intercepting at 30 degrees 2.5 nm out, 0.4 nm right", 2.5, 0.4, -30, 5, 2, true},
        {"turning final off a 45 degree base, 1.4 nm out", 1.4, -0.4, 40, 5, 2, true},
        {"abeam the threshold 1.5 nm left, heading for the runway", 0.1, -1.5, 90, 6, 2, false},
        {"abeam the threshold 1.5 nm right, heading for the runway", 0.1, 1.5, -90, 6, 2, false},
        {"downwind 1.5 nm left, 1 nm short of the threshold", 1, -1.5, 180, 6, 2, false},
        {"base leg 2.5 nm out, 1.5 nm left", 2.5, -1.5, 90, 6, 2, false},
        {"a light aircraft's base leg 1 nm out, 0.75 nm left", 1, -0.75, 90, 5, 2, false},
        {"lined up 1 nm left of the centre line, 2 nm out", 2, -1, 0, 6, 2, false},
        {"on the centre line 2 nm out, turned 60 degrees off it", 2, 0, 60, 5, 2, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testsupport::resetFlight();
        SetUp();
        f.flightPhase = FlightPhase::Landing;
        double north, east;
        place(0.2, 0, &north, &east);
        addFix("FIX", north, east, k.order);
        addFix("RWY", 15, 0, 6);
        double lat, lon;
        at(15, 0, &lat, &lon);
        f.RunwayArrival.lat = f.LatDestino = static_cast<float>(lat);
        f.RunwayArrival.lon = f.LonDestino = static_cast<float>(lon);
        f.RunwayArrival.heading = static_cast<float>(kCourse);
        f.arrivalState = 2;
        f.targetAirportTowerInitialCallDone = 1;
        f.HandoffTorreComunicato = true;
        f.actualFlightPlanIndex = k.order == 6 ? 1 : 0;
        place(k.out, k.right, &north, &east);
        fly(north, east, std::fmod(kCourse + k.heading + 360.0, 360.0), 140, k.seconds);
        EXPECT_EQ(rec.landingClearances, k.cleared ? 1 : 0);
    }
}

}  // namespace file_WaypointSequencingTest
