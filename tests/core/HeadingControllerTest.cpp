// The heading controller's decisions and the vector's wording, on a fresh flight under the
// simulated host's clock: when a vector is due (first heading, cooldown, radio and
// hand-off, phase, turn, fly-by, the 30 s observation and its "improving" test), the
// heading rounded and worded with seeded draws, and the refusals off the radar
// frequencies.
#include "FreshFlight.h"

#include "XPLMProcessing.h"
#include "airport/RouteGeometry.h"
#include "atc/CenterCalls.h"
#include "atc/HeadingInstruction.h"
#include "base/AircraftProfile.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "enroute/HeadingController.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace file_HeadingControllerTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kBaseLat = 47.0, kBaseLon = -122.0;
constexpr double kPi = 3.141592653589793;

// A point north and east of the aircraft, in nautical miles.
void at(double northNm, double eastNm, float* lat, float* lon) {
    *lat = static_cast<float>(kBaseLat + northNm / 60.0);
    *lon = static_cast<float>(kBaseLon + eastNm / (60.0 * std::cos(kBaseLat * kPi / 180.0)));
}

void addFix(const char* name, double northNm, double eastNm, int order) {
    float lat, lon;
    at(northNm, eastNm, &lat, &lon);
    pilotObj.AddToFlightPlan(lat, lon, name, order, 512, 100, 0, 0, 0, 0);
}

float now() { return XPLMGetElapsedTime(); }

class HeadingControllerTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        pipeline.clear();
        readbackWinIsOpen = dialogIsOpen = showSkipFix = 0;
        calculateWCA = false;
        lastHeadingVariant = -1;
        xpsim::runSeconds(1000.0);  // a clock well past 0, which marks "never"
    }
    void TearDown() override {
        pipeline.clear();
        readbackWinIsOpen = dialogIsOpen = showSkipFix = 0;
        lastHeadingVariant = -1;
        FreshFlightTest::TearDown();
    }

    // A MEDIUM aircraft en route at the base point on the Center, its active fix FIX 20 nm
    // ahead (north) on a leg from PREV 20 nm behind, flying routeErr degrees right of it.
    static void onTheCenter(int order, float routeErr) {
        pilot& f = pilotObj;
        f.FlightPlan.clear();
        addFix("PREV", -20.0, 0.0, order);
        addFix("FIX", 20.0, 0.0, order);
        f.actualFlightPlanIndex = 1;
        f.lat = kBaseLat;
        f.lon = kBaseLon;
        f.onGround = 0;
        f.category = MEDIUM;
        f.flightPhase = FlightPhase::Enroute;
        f.actualFrequencyName = "CENTER";
        f.primoHeadingAnnunciato = true;
        f.headingController = HeadingControllerState();
        f.headingController.vectoringPhase = HeadingController_ClassifyPhase(order);
        fly(routeErr);
    }
    // Track and heading routeErr degrees right of due north (the bearing to FIX).
    static void fly(float routeErr) { pilotObj.groundTrack = pilotObj.heading = routeErr; }
};

}  // namespace

// Each row: one evaluation from a fresh controller, en route (threshold 25, interval 180 s)
// 30 degrees off unless the row says otherwise.
TEST_F(HeadingControllerTest, ShouldAnnounceGatesInOrder) {
    struct Case {
        const char* name;
        std::function<void(pilot&)> set;
        bool result;
        const char* reason;  // the reason line begins with this
    };
    const auto arrivalFlyBy = [](pilot& f, bool previousFix) {
        // 2.5 nm from the fix, 0.3 nm off the leg, the bearing turning at 4 degrees a second.
        f.FlightPlan.clear();
        addFix("PREV", -20.0, 0.3, 3);
        addFix("FIX", 2.5, 0.3, 3);
        f.actualFlightPlanIndex = previousFix ? 1 : 0;
        if (!previousFix) f.FlightPlan.erase(f.FlightPlan.begin());
        f.autopilotaAttivo = true;
        const float bearing = static_cast<float>(std::atan2(0.3, 2.5) * 180.0 / kPi);
        HeadingControllerState& hc = f.headingController;
        hc.prevBearing = bearing + 2.0f;
        hc.prevBearingTime = now() - 0.5f;
        f.groundTrack = f.heading = bearing + 30.0f;
    };
    // The active fix made the weather waypoint WX02 of a deviation, beside a cell 4 nm short
    // of it on the route north to REJOIN.
    const auto weatherWaypoint = [](pilot& f, double north, double east) {
        float lat, lon;
        at(north, east, &lat, &lon);
        f.FlightPlan[1].name = "WX02";
        f.FlightPlan[1].lat = lat;
        f.FlightPlan[1].lon = lon;
        addFix("REJOIN", 60.0, 0.0, 2);
        WeatherDeviationState& s = f.weatherDeviation;
        s.deviating = true;
        s.wxFixIndex = 1;
        s.rejoinIndex = 2;
        std::snprintf(s.wxFixName, sizeof s.wxFixName, "WX02");
        s.deviationPointLat = lat;
        s.deviationPointLon = lon;
        at(north - 4.0, 0.0, &lat, &lon);
        s.cellLat = lat;
        s.cellLon = lon;
        at(60.0, 0.0, &lat, &lon);
        s.rejoinLat = lat;
        s.rejoinLon = lon;
    };
    const Case cases[] = {
        {"tower hand-off fix", [](pilot& f) { f.headingController.vectoringPhase = AutoFlyVectoringPhase::HANDOFF; },
         false, "SUPPRESSED: HANDOFF phase"},
        {"a weather waypoint behind: no vector back to it",
         [&](pilot& f) {
             weatherWaypoint(f, -2.0, 13.0);
             fly(0.0f);
         },
         false, "SUPPRESSED: weather waypoint WX02 behind"},
        {"a weather waypoint ahead is watched as any fix",
         [&](pilot& f) {
             weatherWaypoint(f, 20.0, 13.0);
             fly(0.0f);
         },
         false, "OBSERVING: err=33° > threshold=25°"},
        {"below the threshold", [](pilot&) { fly(20.0f); }, false, "BELOW THRESHOLD: routeErr=20° < threshold=25°"},
        {"first heading on contact, on track",
         [](pilot& f) {
             f.primoHeadingAnnunciato = false;
             fly(20.0f);
         },
         true, "ANNOUNCE: First heading (initial contact)"},
        {"first heading skips cooldown and busy radio",
         [](pilot& f) {
             f.primoHeadingAnnunciato = false;
             f.isRadioBusy = 1;
             f.headingController.lastVectorTime = now() - 1.0f;
             fly(5.0f);
         },
         true, "ANNOUNCE: First heading"},
        {"first heading waits while Airborne",
         [](pilot& f) {
             f.primoHeadingAnnunciato = false;
             f.flightPhase = FlightPhase::Airborne;
             fly(5.0f);
         },
         false, "BELOW THRESHOLD"},
        {"off track at first contact: observed", [](pilot& f) { f.primoHeadingAnnunciato = false; }, false,
         "OBSERVING: err=30° > threshold=25°"},
        {"cooldown", [](pilot& f) { f.headingController.lastVectorTime = now() - 100.0f; }, false,
         "COOLDOWN: 100s since last call < 180s interval"},
        {"cooldown over", [](pilot& f) { f.headingController.lastVectorTime = now() - 200.0f; }, false,
         "OBSERVING: err=30°"},
        {"a window open", [](pilot&) { dialogIsOpen = 1; }, false, "BLOCKED: Radio busy"},
        {"hand-off pending", [](pilot& f) { f.frequenzaObiettivoHandoffOnly = 127000.0; }, false,
         "BLOCKED: Radio busy"},
        {"pilot copying", [](pilot& f) { f.isRadioBusy = 1; }, false, "BLOCKED: Radio busy"},
        {"climbing out", [](pilot& f) { f.flightPhase = FlightPhase::Airborne; }, false,
         "BLOCKED: Flight phase 1 not in {ENROUTE, APPROACH}"},
        {"approach phase", [](pilot& f) { f.flightPhase = FlightPhase::Approach; }, false, "OBSERVING: err=30°"},
        {"turning", [](pilot& f) { f.angoloDiVirata = 0.5f; }, false,
         "TURNING: aircraft turning at 0.5°/sample > 0.3° threshold"},
        {"autopilot fly-by in ARRIVAL",
         [&](pilot& f) {
             arrivalFlyBy(f, true);
             f.headingController.vectoringPhase = AutoFlyVectoringPhase::ARRIVAL;
         },
         false, "FLY-BY: FMS cutting fix FIX"},
        {"the same in ENROUTE",
         [&](pilot& f) {
             arrivalFlyBy(f, true);
             f.headingController.vectoringPhase = AutoFlyVectoringPhase::ENROUTE;
         },
         false, "OBSERVING: err=30° > threshold=25°"},
        {"the same with the hand flying",
         [&](pilot& f) {
             arrivalFlyBy(f, true);
             f.autopilotaAttivo = false;
             f.headingController.vectoringPhase = AutoFlyVectoringPhase::ARRIVAL;
         },
         false, "OBSERVING: err=30° > threshold=15°"},
        {"fly-by geometry without a leg (first fix)",
         [&](pilot& f) {
             arrivalFlyBy(f, false);
             f.headingController.vectoringPhase = AutoFlyVectoringPhase::ARRIVAL;
         },
         false, "OBSERVING"},
        {"bearing steady near the fix",
         [&](pilot& f) {
             arrivalFlyBy(f, true);
             f.headingController.prevBearingTime = now() - 10.0f;
             f.headingController.vectoringPhase = AutoFlyVectoringPhase::ARRIVAL;
         },
         false, "OBSERVING"},
        {"reduced calls: 37 degrees is below 37.5",
         [](pilot&) {
             reduceVectorCalls = true;
             fly(37.0f);
         },
         false, "BELOW THRESHOLD: routeErr=37° < threshold=38°"},
        {"reduced calls: the interval is 360 s",
         [](pilot& f) {
             reduceVectorCalls = true;
             f.headingController.lastVectorTime = now() - 300.0f;
             fly(38.0f);
         },
         false, "COOLDOWN: 300s since last call < 360s interval"},
        {"observation running, one sample",
         [](pilot& f) {
             HeadingControllerState& hc = f.headingController;
             hc.observationActive = true;
             hc.observationFixIndex = 1;
             hc.observationStart = hc.lastObservationSample = now() - 5.0f;
             hc.observationSamples[0] = 30.0f;
             hc.observationSampleCount = 1;
         },
         false, "OBSERVING: 5s/30s elapsed, 1/3 samples [30]"},
        {"observation of another fix restarts",
         [](pilot& f) {
             HeadingControllerState& hc = f.headingController;
             hc.observationActive = true;
             hc.observationFixIndex = 0;
             hc.observationStart = now() - 40.0f;
         },
         false, "OBSERVATION RESET: fix changed from idx 0 to 1 during observation"},
        {"observation ended, three equal samples",
         [](pilot& f) {
             HeadingControllerState& hc = f.headingController;
             hc.observationActive = true;
             hc.observationFixIndex = 1;
             hc.observationStart = now() - 30.0f;
             hc.lastObservationSample = now() - 10.0f;
             hc.observationSamples[0] = hc.observationSamples[1] = 30.0f;
             hc.observationSampleCount = 2;
         },
         true, "OBSERVATION COMPLETE — CALLING VECTORING: no improvement after 30s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reduceVectorCalls = false;
        dialogIsOpen = 0;
        pilotObj.weatherDeviation = WeatherDeviationState();
        onTheCenter(2, 30.0f);
        pilotObj.isRadioBusy = 0;
        pilotObj.frequenzaObiettivoHandoffOnly = 0.0;
        pilotObj.autopilotaAttivo = false;
        pilotObj.angoloDiVirata = 0.0f;
        c.set(pilotObj);
        EXPECT_EQ(HeadingController_ShouldAnnounce(&pilotObj), c.result);
        EXPECT_EQ(pilotObj.headingController.callNow, c.result);
        ASSERT_NE(pilotObj.headingController.decisionReason, nullptr);
        const std::string reason = pilotObj.headingController.decisionReason;
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
        if (c.result) {
            EXPECT_TRUE(pilotObj.primoHeadingAnnunciato);
        }
        EXPECT_EQ(pilotObj.headingController.flyBySuppressed, std::string(c.reason).rfind("FLY-BY", 0) == 0);
    }
    reduceVectorCalls = false;
    dialogIsOpen = 0;
    pilotObj.weatherDeviation = WeatherDeviationState();
}

// The 30 s window: samples at about 0, 10 and 20 s, judged at 30 s. "Improving" means the
// last sample is more than 2 degrees below the first or more than 1 below the one before.
TEST_F(HeadingControllerTest, ObservationCallsOnlyWhenTheErrorDoesNotImprove) {
    struct Case {
        const char* name;
        float first, second, third;
        bool call;
    };
    const Case cases[] = {
        {"30 -> 27: improving", 30.0f, 27.5f, 27.0f, false},
        {"30 -> 29.5 -> 29: a call", 30.0f, 29.5f, 29.0f, true},
        {"30 -> 30.5 -> 29.4: improving on the last sample", 30.0f, 30.5f, 29.4f, false},
        {"growing", 30.0f, 35.0f, 40.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onTheCenter(2, c.first);
        const float start = now();
        int calls = 0;
        float calledAt = 0.0f;
        while (now() - start < 40.0f) {
            const float t = now() - start;
            fly(t < 5.0f ? c.first : t < 15.0f ? c.second : c.third);
            if (HeadingController_ShouldAnnounce(&pilotObj)) {
                ++calls;
                calledAt = t;
            }
            xpsim::runSeconds(0.5);
        }
        EXPECT_EQ(calls, c.call ? 1 : 0) << pilotObj.headingController.decisionReasonText;
        if (c.call) {
            EXPECT_GE(calledAt, 30.0f);
            EXPECT_LT(calledAt, 31.0f);
        }
    }
}

// Vectored off track at first contact and back on course: no second vector as "first
// heading".
TEST_F(HeadingControllerTest, BackOnCourseAfterAnObservedVectorTheAircraftIsLeftAlone) {
    onTheCenter(2, 40.0f);
    pilotObj.primoHeadingAnnunciato = false;
    pilotObj.actualFrequency = pilotObj.frequenzaCenter = 125100.0;
    pilotObj.SetPilotName("N1");
    std::vector<float> vectors;
    const float start = now();
    while (now() - start < 300.0f) {
        const float t = now() - start;
        fly(t < 60.0f ? 40.0f : 2.0f);
        pilotObj.isRadioBusy = 0;
        HeadingController_Update(&pilotObj);
        if (HeadingController_ShouldAnnounce(&pilotObj)) {
            HeadingController_Announce(&pilotObj);
            vectors.push_back(t);
        }
        xpsim::runSeconds(0.5);
    }
    ASSERT_EQ(vectors.size(), 1u);
    EXPECT_GE(vectors[0], 30.0f);
    EXPECT_TRUE(pilotObj.headingController.halfThresholdReached);
    EXPECT_TRUE(pilotObj.headingController.vectorIssued);
}

// The route error ring: one sample every 4 s, the trend over the 16 s it spans.
TEST_F(HeadingControllerTest, UpdateKeepsTheErrorRingAndItsTrend) {
    onTheCenter(3, 0.0f);
    pilotObj.headingController.vectoringPhase = AutoFlyVectoringPhase::DEPARTURE;
    const float errors[] = {40.0f, 35.0f, 30.0f, 25.0f, 20.0f};
    for (float e : errors) {
        pilotObj.headingError = e;
        HeadingController_Update(&pilotObj);
        HeadingController_Update(&pilotObj);  // within 4 s: no second sample
        xpsim::runSeconds(4.0);
    }
    const HeadingControllerState& hc = pilotObj.headingController;
    EXPECT_EQ(hc.vectoringPhase, AutoFlyVectoringPhase::ARRIVAL);
    EXPECT_EQ(hc.errorRingIndex, 0);
    EXPECT_FLOAT_EQ(hc.errorTrend, (20.0f - 40.0f) * 0.0625f);
    EXPECT_TRUE(hc.converging);
}

// An active index outside the plan (-1, past the end, an empty plan) is left alone by every
// reader of the active fix.
TEST_F(HeadingControllerTest, AnIndexOutsideThePlanChangesNothing) {
    developerDEBUG = true;
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        onTheCenter(2, 40.0f);
        pilotObj.primoHeadingAnnunciato = false;
        if (variant == 0) pilotObj.actualFlightPlanIndex = -1;
        if (variant == 1) pilotObj.actualFlightPlanIndex = 2;
        if (variant == 2) pilotObj.FlightPlan.clear(), pilotObj.actualFlightPlanIndex = 0;
        pilotObj.headingToTarget = 123.0f;
        pilotObj.headingError = 7.0f;
        pilotObj.nameOfTarget = "OLD";
        CalcolaHeadingError(&pilotObj);
        HeadingController_Update(&pilotObj);
        EXPECT_FALSE(HeadingController_ShouldAnnounce(&pilotObj));
        HeadingController_Announce(&pilotObj);
        HeadingController_DebugOSD(&pilotObj);
        EXPECT_EQ(pilotObj.headingToTarget, 123.0f);
        EXPECT_EQ(pilotObj.headingError, 7.0f);
        EXPECT_EQ(pilotObj.nameOfTarget, "OLD");
        EXPECT_FALSE(pilotObj.primoHeadingAnnunciato);
        EXPECT_EQ(pilotObj.headingController.lastVectorTime, 0.0f);
        EXPECT_TRUE(pipeline.isEmpty());
    }
}

// The measurement towards the active fix: route error from the ground track, the heading
// to fly from the wind correction when one applies, the turn side from the heading.
TEST_F(HeadingControllerTest, HeadingErrorComparesTheTrackWithTheBearing) {
    onTheCenter(2, 0.0f);
    pilotObj.groundTrack = 350.0f;  // 10 degrees left of the bearing (360)
    pilotObj.heading = 20.0f;       // crabbing right
    CalcolaHeadingError(&pilotObj);
    EXPECT_NEAR(pilotObj.headingError, 10.0f, 0.1f);
    EXPECT_NEAR(std::fmod(pilotObj.headingToTarget, 360.0f), 0.0f, 0.1f);
    EXPECT_EQ(pilotObj.destraSinistra, 1);
    EXPECT_EQ(pilotObj.turnDirectionText, "left");
    EXPECT_EQ(pilotObj.nameOfTarget, "FIX");

    // A 40 kt wind from the west (true air speed 250 kt): the heading to fly turns into it,
    // the route error still reads the raw bearing.
    calculateWCA = true;
    pilotObj.windHeading = 270;
    pilotObj.windSpeed = 40;
    pilotObj.trueAirSpeed = 250.0f / 1.94384f;
    pilotObj.groundTrack = pilotObj.heading = 350.0f;
    CalcolaHeadingError(&pilotObj);
    EXPECT_TRUE(pilotObj.windCorrectionActive);
    EXPECT_GT(GetHeadingDifference(pilotObj.headingToTarget, 360.0f), 3.0f);
    EXPECT_NEAR(pilotObj.headingError, 10.0f, 0.1f);
}

// The vector on the Center: the heading rounded to 5 degrees and spoken as three digits, the
// SID fix named, the skip-fix offer except on a final fix, and the refusals.
TEST_F(HeadingControllerTest, CallVectoringRoundsWordsAndRefuses) {
    struct Case {
        const char* name;
        std::function<void(pilot&)> set;
        float heading;
        const char* text;      // the whole text, or "" when nothing may be queued
        const char* readback;  // the whole expected readback
        FrequencyFilterType facility;
        int skipFix;
    };
    const Case cases[] = {
        {"358.6 gives 360", [](pilot& f) { f.FlightPlan.clear(); }, 358.6f, "N1, turn right heading #360#",
         "turn right heading #360#, N1", FrequencyFilterType::CENTER, 0},
        // North is said 360 from either side, never 000.
        {"1.9 gives 360", [](pilot& f) { f.FlightPlan.clear(); }, 1.9f, "N1, turn right heading #360#",
         "turn right heading #360#, N1", FrequencyFilterType::CENTER, 0},
        {"precise heading keeps 3 and the direction",
         [](pilot& f) {
             f.FlightPlan.clear();
             preciseHeading = true;
             f.turnDirectionText = "left";
         },
         3.4f, "N1, turn left heading #003#", "turn left heading #003#, N1", FrequencyFilterType::CENTER, 0},
        // A say-again repeats the heading given for an earlier fix; the turn word the navigation
        // worked out since, for the fix flown to now, is no turn onto that heading.
        {"precise heading says the turn onto it, not the one left from the navigation",
         [](pilot& f) {
             f.FlightPlan.clear();
             preciseHeading = true;
             f.turnDirectionText = "left";
         },
         200.4f, "N1, turn right heading #200#", "turn right heading #200#, N1", FrequencyFilterType::CENTER, 0},
        {"a SID fix is named",
         [](pilot& f) {
             f.FlightPlan.clear();
             addFix("SID1", 20.0, 0.0, 1);
             f.actualFlightPlanIndex = 0;
             f.nameOfTarget = "SID1";
             lastHeadingVariant = HEADING_VARIANT_DIRECT;  // turn or direct: the redraws avoid direct
         },
         90.0f, "N1, turn left heading #090# for #SID1#", "turn left heading #090#, N1", FrequencyFilterType::CENTER,
         1},
        {"a direct to a SID fix names it once",
         [](pilot& f) {
             f.FlightPlan.clear();
             addFix("SID1", 20.0, 0.0, 1);
             f.actualFlightPlanIndex = 0;
             f.nameOfTarget = "SID1";
             lastHeadingVariant = HEADING_VARIANT_TURN;  // turn or direct: the redraws avoid turn
         },
         90.0f, "N1, proceed direct to #SID1#", "direct #SID1#, N1", FrequencyFilterType::CENTER, 1},
        {"a final fix offers no skip",
         [](pilot& f) {
             f.FlightPlan.clear();
             addFix("FIN", 20.0, 0.0, 5);
             f.actualFlightPlanIndex = 0;
             lastHeadingVariant = HEADING_VARIANT_DIRECT;
         },
         90.0f, "N1, turn left heading #090#", "turn left heading #090#, N1", FrequencyFilterType::CENTER, 0},
        {"on the arrival's approach",
         [](pilot& f) {
             f.FlightPlan.clear();
             f.arrivalAirport.approachFrequency = 124500.0;
             f.arrivalAirport.towerFrequency = 118300.0;
             f.actualFrequency = 124500.0;
             f.actualFrequencyName = "APPROACH";
             f.flightPhase = FlightPhase::Approach;
         },
         200.0f, "N1, turn right heading #200#", "turn right heading #200#, N1", FrequencyFilterType::APPROACH, 0},
        {"climbing out: refused", [](pilot& f) { f.flightPhase = FlightPhase::Airborne; }, 90.0f, "", "",
         FrequencyFilterType::NONE, 0},
        {"hand-off pending: refused", [](pilot& f) { f.frequenzaObiettivoHandoffOnly = 127000.0; }, 90.0f, "", "",
         FrequencyFilterType::NONE, 0},
        {"on the tower: refused",
         [](pilot& f) {
             f.actualFrequencyName = "TOWER";
             f.actualFrequency = 119900.0;
         },
         90.0f, "", "", FrequencyFilterType::NONE, 0},
        {"the Center's frequency tuned by number",
         [](pilot& f) {
             f.FlightPlan.clear();
             f.actualFrequencyName = "";
             f.actualFrequency = 125100.0;
         },
         90.0f, "N1, turn left heading #090#", "turn left heading #090#, N1", FrequencyFilterType::CENTER, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Random_Seed(3);
        pipeline.clear();
        showSkipFix = 0;
        preciseHeading = false;
        onTheCenter(2, 0.0f);
        pilotObj.SetPilotName("N1");
        pilotObj.frequenzaCenter = 125100.0;
        pilotObj.actualFrequency = 125100.0;
        pilotObj.heading = 180.0f;  // far from every new heading: always "turn" without a fix
        pilotObj.isRadioBusy = 0;
        pilotObj.lastCenterExchangeTime = 0.0f;
        pilotObj.frequenzaObiettivoHandoffOnly = 0.0;
        pilotObj.arrivalAirport.approachFrequency = pilotObj.arrivalAirport.towerFrequency = 0.0;
        c.set(pilotObj);
        CallVectoring(&pilotObj, c.heading, 0);
        if (c.text[0] == '\0') {
            EXPECT_TRUE(pipeline.isEmpty());
            EXPECT_EQ(pilotObj.isRadioBusy, 0);
            EXPECT_EQ(pilotObj.lastCenterExchangeTime, 0.0f);
            continue;
        }
        ASSERT_EQ(pipeline.size(), 1);
        const messaggio& m = pipeline.peekNext();
        EXPECT_STREQ(m.text, c.text);
        EXPECT_STREQ(m.response, c.readback);
        EXPECT_EQ(m.id, 550);
        EXPECT_EQ(m.frequencyFilter, c.facility);
        EXPECT_TRUE(m.confirm);
        EXPECT_FALSE(m.isPilot);
        EXPECT_EQ(m.speak, 1);
        EXPECT_EQ(m.busy, isSpeechActivated ? static_cast<int>(std::strlen(m.text)) / 7 : 3);
        EXPECT_EQ(m.onProcessed, &CenterDefaultReadback);
        EXPECT_EQ(m.onSayAgain, &CenterDefaultReadbackSayAgain);
        EXPECT_STREQ(m.src, "CallVectoring");
        EXPECT_EQ(pilotObj.isRadioBusy, 1);
        EXPECT_EQ(pilotObj.lastCenterExchangeTime, now());
        EXPECT_EQ(showSkipFix, c.skipFix);
    }
    preciseHeading = false;
}

// Announcing stamps the cooldown, the instruction and exchange times whether or not the
// vector could be queued, and keeps the heading for a say-again.
TEST_F(HeadingControllerTest, AnnounceStartsTheCooldownAndKeepsTheHeading) {
    onTheCenter(2, 30.0f);
    pilotObj.SetPilotName("N1");
    pilotObj.actualFrequency = pilotObj.frequenzaCenter = 125100.0;
    pilotObj.prossimoFixTrigged = pilotObj.annuncioVirata = true;
    HeadingController_Announce(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_NEAR(std::fmod(pilotObj.headingTarget, 360.0f), 0.0f, 0.1f);
    const HeadingControllerState& hc = pilotObj.headingController;
    EXPECT_EQ(hc.lastVectorTime, now());
    EXPECT_EQ(pilotObj.lastInstructionTime, now());
    EXPECT_TRUE(hc.vectorIssued);
    EXPECT_FALSE(pilotObj.prossimoFixTrigged);
    EXPECT_FALSE(pilotObj.annuncioVirata);

    // Refused on the tower: the timers are stamped all the same.
    pipeline.clear();
    xpsim::runSeconds(5.0);
    pilotObj.actualFrequencyName = "TOWER";
    pilotObj.actualFrequency = 119900.0;
    HeadingController_Announce(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_EQ(hc.lastVectorTime, now());
}

// The wording, with seeded draws.
TEST_F(HeadingControllerTest, InstructionWordingAndFixSpelling) {
    char text[128], readback[128];
    const auto direct = [&](const char* fix) {
        // Draw until the direct wording comes up (a fix and a large change: turn or direct).
        Random_Seed(5);
        for (int i = 0; i < 50; ++i) {
            BuildHeadingInstruction(text, readback, "left", "090", 40, fix);
            if (lastHeadingVariant == HEADING_VARIANT_DIRECT) return true;
        }
        return false;
    };
    struct Spelling {
        const char* fix;
        const char* text;
        const char* readback;
    };
    const Spelling spellings[] = {
        {"ABC12", "proceed direct to #ABC12#", "direct #ABC12#"},
        {"RW27 L", "proceed direct to RW27 L", "direct RW27 L"},
        {"abc", "proceed direct to abc", "direct abc"},
    };
    for (const Spelling& s : spellings) {
        SCOPED_TRACE(s.fix);
        ASSERT_TRUE(direct(s.fix));
        EXPECT_STREQ(text, s.text);
        EXPECT_STREQ(readback, s.readback);
    }

    struct Draws {
        const char* name;
        const char* fix;
        int delta;
        std::vector<int> allowed;
    };
    const Draws draws[] = {
        {"no fix, 10 degrees: always turn", nullptr, 10, {HEADING_VARIANT_TURN}},
        {"empty fix, 90 degrees: always turn", "", 90, {HEADING_VARIANT_TURN}},
        {"no fix, 9 degrees", nullptr, 9, {HEADING_VARIANT_TURN, HEADING_VARIANT_FLY, HEADING_VARIANT_CONTINUE}},
        {"a fix, 5 degrees",
         "ABC12",
         5,
         {HEADING_VARIANT_TURN, HEADING_VARIANT_FLY, HEADING_VARIANT_CONTINUE, HEADING_VARIANT_DIRECT}},
        {"a fix, 30 degrees", "ABC12", 30, {HEADING_VARIANT_TURN, HEADING_VARIANT_DIRECT}},
        // The heading the aircraft flies already (within 2.5 degrees) is never a turn.
        {"no fix, 2 degrees", nullptr, 2, {HEADING_VARIANT_FLY, HEADING_VARIANT_CONTINUE}},
        {"a fix, 0 degrees", "ABC12", 0, {HEADING_VARIANT_FLY, HEADING_VARIANT_CONTINUE, HEADING_VARIANT_DIRECT}},
    };
    const char* const expected[] = {"turn left heading #090#", "fly heading #090#", "continue heading #090#",
                                    "proceed direct to #ABC12#"};
    for (const Draws& d : draws) {
        SCOPED_TRACE(d.name);
        Random_Seed(11);
        lastHeadingVariant = -1;
        std::vector<int> seen(4, 0);
        int repeats = 0, previous = -1;
        for (int i = 0; i < 200; ++i) {
            BuildHeadingInstruction(text, readback, "left", "090", d.delta, d.fix);
            const int v = lastHeadingVariant;
            ASSERT_GE(v, 0);
            ASSERT_LT(v, 4);
            ++seen[static_cast<std::size_t>(v)];
            EXPECT_STREQ(text, expected[v]);
            if (v == previous) ++repeats;
            previous = v;
        }
        for (int v = 0; v < 4; ++v) {
            const bool allowed = std::find(d.allowed.begin(), d.allowed.end(), v) != d.allowed.end();
            EXPECT_EQ(seen[static_cast<std::size_t>(v)] > 0, allowed) << "variant " << v;
        }
        // Small changes draw among three or four wordings: none twice in a row (the redraws
        // would have to hit it nine times).
        if (d.allowed.size() > 2) {
            EXPECT_EQ(repeats, 0) << "no wording twice in a row";
        }
    }
}

TEST_F(HeadingControllerTest, PhaseTableAndProfiles) {
    struct Row {
        int order;
        AutoFlyVectoringPhase phase;
        const char* name;
        float threshold, interval;
    };
    const Row rows[] = {
        {-1, AutoFlyVectoringPhase::HANDOFF, "HANDOFF", 999.0f, 9999.0f},
        {0, AutoFlyVectoringPhase::DEPARTURE, "DEPARTURE", 12.0f, 45.0f},
        {1, AutoFlyVectoringPhase::DEPARTURE, "DEPARTURE", 12.0f, 45.0f},
        {2, AutoFlyVectoringPhase::ENROUTE, "ENROUTE", 25.0f, 180.0f},
        {3, AutoFlyVectoringPhase::ARRIVAL, "ARRIVAL", 15.0f, 90.0f},
        {4, AutoFlyVectoringPhase::APPROACH, "APPROACH", 8.0f, 60.0f},
        {5, AutoFlyVectoringPhase::FINAL, "FINAL", 5.0f, 45.0f},
        {6, AutoFlyVectoringPhase::HANDOFF, "HANDOFF", 999.0f, 9999.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.order);
        const AutoFlyVectoringPhase p = HeadingController_ClassifyPhase(r.order);
        EXPECT_EQ(p, r.phase);
        EXPECT_STREQ(HeadingController_PhaseName(p), r.name);
        EXPECT_EQ(HeadingController_GetProfile(p)->thresholdDeg, r.threshold);
        EXPECT_EQ(HeadingController_GetProfile(p)->intervalS, r.interval);
    }
    EXPECT_STREQ(HeadingController_PhaseName(static_cast<AutoFlyVectoringPhase>(6)), "UNKNOWN");
    EXPECT_EQ(HeadingController_GetProfile(static_cast<AutoFlyVectoringPhase>(-1)),
              HeadingController_GetProfile(AutoFlyVectoringPhase::HANDOFF));
}

}  // namespace file_HeadingControllerTest
