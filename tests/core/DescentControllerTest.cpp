// The descent controller in process: the top-of-descent model, the decision rules with
// their reasons and targets, the descent target's rounding, restriction clamps, floors and
// minimum steps, and the route terrain scan spread over navigation runs.
#include "FreshFlight.h"

#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/AltitudeInstruction.h"
#include "base/AircraftProfile.h"
#include "base/FixedText.h"
#include "base/Random.h"
#include "enroute/AltitudeController.h"
#include "enroute/DescentController.h"
#include "radio/ATCPipeline.h"
#include "radio/DialogueState.h"
#include "radio/RadioState.h"
#include "xpsim/Host.h"

#include "XPLMProcessing.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace file_DescentControllerTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kKnots = 1.0 / 1.9438444924406;  // m/s per knot
constexpr double kFeetPerMetre = 3.28084;
constexpr float kMediumKg = 20000.0f;

class DescentControllerTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        resetAll();
    }
    void TearDown() override {
        resetAll();
        FreshFlightTest::TearDown();
    }
    static void resetAll() {
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        expedite = 0;
        requestedFLChange = false;
        firstCallToThisCenter = false;
        readbackWinIsOpen = dialogIsOpen = 0;
        DescentController_Reset();
    }

    // An IFR MEDIUM flight in cruise at FL350 on the Center, 450 kt, arriving at a 500-ft
    // runway; the arrival path built. No terrain scans unless a test turns them on.
    static void cruise() {
        testsupport::resetFlight();
        resetAll();
        checkGroundElevation = false;
        respectRestrictions = false;
        transLevelFLDep = transLevelFLArr = 400;  // plain descent wording
        CopyText(pilotObj.nomeVolo, sizeof pilotObj.nomeVolo, "N1");
        std::snprintf(pilotObj.nomeFreqCenter, sizeof pilotObj.nomeFreqCenter, "Seattle Center");
        pilotObj.frequenzaCenter = pilotObj.actualFrequency = 125100;
        pilotObj.isFPFiled = 1;
        pilotObj.isIFRCleared = 1;
        pilotObj.flightPhase = FlightPhase::Enroute;
        atcFlow.Transition(ATCPhase::ENROUTE);
        pilotObj.aircraftMassKg = kMediumKg;
        pilotObj.category = MEDIUM;
        pilotObj.autopilotaAttivo = true;
        pilotObj.plannedFL = pilotObj.clearedFL = 350;
        pilotObj.alt = 35000.0f;
        pilotObj.speed = static_cast<float>(450.0 * kKnots);
        pilotObj.heading = 90.0f;
        pilotObj.lat = 45.0;
        pilotObj.lon = -122.0;
        pilotObj.RunwayArrival.heightft = 500.0f;
        pilotObj.arrivalState = 2;
        pilotObj.distanzaDestinazioneTotale = 300;
    }
    // STAR fixes due north of the aircraft, 0.5 degree (30 nm) apart.
    static void star(const std::vector<std::pair<int, char>>& restrictions) {
        pilotObj.FlightPlan.clear();
        float lat = 45.0f;
        int n = 0;
        for (const auto& r : restrictions) {
            lat += 0.5f;
            pilotObj.AddToFlightPlan(lat, -122.0f, "STAR" + std::to_string(++n), 3, 512, 0, r.first, r.second, 0, 0);
        }
        pilotObj.actualFlightPlanIndex = 0;
    }
    static std::string queuedText() { return pipeline.isEmpty() ? "" : pipeline.peekNext().text; }
};

}  // namespace

TEST_F(DescentControllerTest, TopOfDescentFromSpeedBandsWindAndDeceleration) {
    struct Case {
        const char* name;
        float altFt;
        double gsKt;
        double windKt;  // headwind component
        double expectedNm;
    };
    const Case cases[] = {
        // 7000/1500 x 250/60 + 24500/1500 x 450/60 + (450 - 250)/10 x 1.0
        {"two bands from FL350", 35000.0f, 450.0, 0.0, 19.444 + 122.5 + 20.0},
        // one band below 10,000 ft: 230 x 4500 / 1500 / 60 x 1.1
        {"one band at 8,000 ft", 8000.0f, 230.0, 0.0, 12.65},
        // the headwind slows both bands; the deceleration keeps the speed flown
        {"30 kt headwind", 35000.0f, 450.0, 30.0, 7000.0 / 1500 * 220 / 60 + 24500.0 / 1500 * 420 / 60 + 20.0},
        {"below the target", 3000.0f, 230.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cruise();
        pilotObj.alt = c.altFt;
        pilotObj.speed = static_cast<float>(c.gsKt * kKnots);
        pilotObj.windComponentKt = c.windKt;
        EXPECT_NEAR(DescentController_TopOfDescentNm(&pilotObj), c.expectedNm, 0.01);
    }

    // A fix level ahead more than 1,000 ft below is the target; the route after it counts.
    cruise();
    pilotObj.AddToFlightPlan(45.5f, -122.0f, "ENR1", 2, 512, 240, 0, 0, 0, 0);
    pilotObj.lastDistanceToActWP = 50.0f;
    // One band from FL350 to FL240: 450 x 11000 / 1500 / 60 x 1.1 = 60.5, plus 250 nm after.
    EXPECT_NEAR(DescentController_TopOfDescentNm(&pilotObj), 60.5 + 250.0, 0.01);
}

TEST_F(DescentControllerTest, UpdateTakesTheWindFromTheMainTickAndClassifiesTheAircraft) {
    cruise();
    pilotObj.category = LIGHT;
    cachedWindHeading = 90;  // straight on the nose
    cachedWindSpeed = 30;
    DescentController_Update(&pilotObj);
    EXPECT_EQ(pilotObj.category, MEDIUM);
    EXPECT_NEAR(pilotObj.windComponentKt, 30.0, 1e-6);
    EXPECT_LT(pilotObj.todDistanceNm, 161.9);
    EXPECT_NEAR(pilotObj.todDistanceNm, 151.44, 0.01);
    EXPECT_EQ(pilotObj.approachAltitudeFt, 3500.0);
    EXPECT_EQ(pilotObj.effectiveDescentRate, 1500.0);
    EXPECT_EQ(pilotObj.distRemainingNm, 300.0);

    // Recomputed at most every 2 s.
    cachedWindSpeed = 0;
    DescentController_Update(&pilotObj);
    EXPECT_NEAR(pilotObj.windComponentKt, 30.0, 1e-6);
    xpsim::runSeconds(2.2);
    DescentController_Update(&pilotObj);
    EXPECT_NEAR(pilotObj.todDistanceNm, 161.94, 0.01);

    // Nothing before a plan is filed or while on the ground phase.
    cruise();
    pilotObj.isFPFiled = 0;
    DescentController_Update(&pilotObj);
    EXPECT_EQ(pilotObj.todDistanceNm, 0.0);
    pilotObj.isFPFiled = 1;
    pilotObj.flightPhase = FlightPhase::Departure;
    DescentController_Update(&pilotObj);
    EXPECT_EQ(pilotObj.todDistanceNm, 0.0);
    DescentController_Update(nullptr);
}

// The wind's direction is true; the flight's heading is magnetic. With 15 degrees of east
// variation a wind from 090 true meets an aircraft on 075 magnetic (090 true) on the nose, and
// one on 090 magnetic (105 true) 15 degrees off it.
TEST_F(DescentControllerTest, TheWindOnTheNoseIsTakenAgainstTheTrueHeading) {
    struct Case {
        float magneticHeading;
        double wantKt;
    };
    for (const Case& c : {Case{75.0f, 30.0}, Case{90.0f, 30.0 * std::cos(15.0 * 3.14159265358979 / 180.0)},
                          Case{345.0f, 0.0}}) {
        cruise();
        pilotObj.magneticVariation = -15.0f;  // east variation reads negative
        pilotObj.heading = c.magneticHeading;
        cachedWindHeading = 90;
        cachedWindSpeed = 30;
        xpsim::runSeconds(2.2);  // past the last recomputation
        DescentController_Update(&pilotObj);
        EXPECT_NEAR(pilotObj.windComponentKt, c.wantKt, 1e-3) << "heading " << c.magneticHeading << " magnetic";
    }
}

TEST_F(DescentControllerTest, DecisionRulesGiveTheirReasonAndTarget) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* reason;  // regex
        int target;          // altezzaDiscesaFeet after; -1 for "any of the random steps"
        int todReached;
    };
    const Case cases[] = {
        {"ILS altitude reached", [] { pilotObj.ilsAltitudeReached = true; }, "^ILS altitude reached", 0, 0},
        {"no distance yet", [] { pilotObj.distanzaDestinazioneTotale = 0; }, "^Distance not yet calculated", 0, 0},
        {"teleport altitude", [] { pilotObj.alt = 70000.0f; }, "^Altitude reading out of range", 0, 0},
        {"no arrival path", [] { pilotObj.arrivalState = 0; }, "^Waiting for arrival path", 0, 0},
        {"already at the approach altitude",
         [] {
             pilotObj.distanzaDestinazioneTotale = 20;
             pilotObj.alt = 3600.0f;
             pilotObj.altezzaDiscesaFeet = 3500;
         },
         "^Already at/below approach altitude", 3500, 1},
        {"before the top of descent", [] {}, R"(^Before TOD: 138\.1 nm to go \(need 161\.9 nm)", 0, 0},
        {"radio busy past the top of descent",
         [] {
             pilotObj.distanzaDestinazioneTotale = 150;
             pilotObj.isRadioBusy = 1;
         },
         "^Radio busy, waiting for frequency", 0, 1},
        {"no fix left",
         [] {
             pilotObj.distanzaDestinazioneTotale = 150;
             pilotObj.actualFlightPlanIndex = 3;
         },
         "^No fixes remaining in flight plan", 0, 1},
        {"forced final descent near the runway",
         [] {
             pilotObj.todReached = 1;
             pilotObj.distanzaDestinazioneTotale = 20;
             pilotObj.alt = 9000.0f;
             pilotObj.FlightPlan[0].order = 4;
         },
         "^Forced final approach descent", 3500, 1},
        {"hold high at 150 ft/nm",
         [] {
             pilotObj.todReached = 1;
             pilotObj.alt = 20000.0f;
             pilotObj.distanzaDestinazioneTotale = 110;  // 16500 ft over 110 nm
         },
         R"(^Hold high: approach blw FL35 in 110\.0nm \(need 16500ft, slope 150 ft/nm < 200\) — staying at FL200)", 0,
         1},
        {"waiting for a stable descent",
         [] {
             pilotObj.todReached = 1;
             pilotObj.alt = 20000.0f;
             pilotObj.altezzaDiscesaFeet = 15000;
             pilotObj.distanzaDestinazioneTotale = 40;  // 11500 ft over 40 nm
         },
         R"(^Descending to 15000ft \(currently 20000ft, diff 5000ft\) — waiting for stable)", 15000, 1},
        {"already at the next ceiling",
         [] {
             pilotObj.todReached = 1;
             pilotObj.alt = 3500.0f;
             pilotObj.altezzaDiscesaFeet = 3500;
             pilotObj.distanzaDestinazioneTotale = 50;
         },
         "^Clearance already at/below next ceiling", 3500, 1},
        {"progressive descent to a restriction ahead",
         [] {
             star({{0, 0}, {110, '-'}, {0, 0}});
             pilotObj.todReached = 1;
             pilotObj.lat = 45.7;
             pilotObj.alt = 15000.0f;
             pilotObj.altezzaDiscesaFeet = 15000;
             pilotObj.distanzaDestinazioneTotale = 100;
             // 4,000 ft over 18 nm to STAR2: urgency 0, and every step of that band is
             // larger, so the target is the restriction.
         },
         R"(^Descent called: targetFL110 requiredFL110 \(to STAR2\) reqSlope=222 ft/nm urg=0 isLast=0)", 11000, 1},
        {"approach-owned final instrument descent (low enough for the glide path: 7,368 ft above the runway "
         "20 nm out)",
         [] {
             pilotObj.RunwayArrival.landingType = 4;
             pilotObj.informazioniDiAtterraggioComunicate = 1;
             pilotObj.flightPhase = FlightPhase::Approach;
             pilotObj.FlightPlan[0].order = 4;
             pilotObj.distanzaDestinazioneTotale = 20;
             pilotObj.alt = 7800.0f;
         },
         "^Tower handoff armed: Approach owns final instrument descent retry", 0, 0},
        {"final instrument descent too high for the glide path: the controller descends the aircraft first",
         [] {
             pilotObj.RunwayArrival.landingType = 4;
             pilotObj.informazioniDiAtterraggioComunicate = 1;
             pilotObj.flightPhase = FlightPhase::Approach;
             pilotObj.FlightPlan[0].order = 4;
             pilotObj.distanzaDestinazioneTotale = 20;
             pilotObj.todReached = 1;
             pilotObj.alt = 12000.0f;
         },
         "^Forced final approach descent", 3500, 1},
        {"a straight-in from high up (FL190 45 nm out, above a 3-degree path): the final descent at once",
         [] {
             pilotObj.FlightPlan[0].order = 5;
             pilotObj.distanzaDestinazioneTotale = 45;
             pilotObj.todReached = 1;
             pilotObj.alt = 19000.0f;
         },
         "^Forced final approach descent", 3500, 1},
        {"the same 45 nm out at 11,000 ft, below a 3-degree path: no forced descent",
         [] {
             pilotObj.FlightPlan[0].order = 5;
             pilotObj.distanzaDestinazioneTotale = 45;
             pilotObj.todReached = 1;
             pilotObj.alt = 11000.0f;
         },
         "^(?!Forced final)", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cruise();
        star({{0, 0}, {0, 0}, {0, 0}});
        c.setUp();
        DescentController_Update(&pilotObj);
        const std::string reason = DescentController_LastDecisionReason();
        EXPECT_TRUE(std::regex_search(reason, std::regex(c.reason))) << reason;
        EXPECT_EQ(pilotObj.altezzaDiscesaFeet, c.target);
        EXPECT_EQ(pilotObj.todReached, c.todReached);
    }
}

TEST_F(DescentControllerTest, SteepDescentIsExpeditedAndMovesTheFlowToDescent) {
    Random_Seed(7);
    cruise();
    star({{0, 0}, {0, 0}, {0, 0}});
    pilotObj.todReached = 1;
    pilotObj.alt = 20000.0f;
    pilotObj.distanzaDestinazioneTotale = 21;  // 16500 ft over 21 nm: 786 ft/nm
    DescentController_Update(&pilotObj);
    const std::string reason = DescentController_LastDecisionReason();
    EXPECT_TRUE(std::regex_search(reason, std::regex("urg=3 isLast=0"))) << reason;
    // Urgency 3 steps down 11,000 or 12,000 ft from 20,000 ft.
    EXPECT_TRUE(pilotObj.altezzaDiscesaFeet == 9000 || pilotObj.altezzaDiscesaFeet == 8000)
        << pilotObj.altezzaDiscesaFeet;
    EXPECT_EQ(expedite, 10);
    EXPECT_EQ(atcFlow.phase, ATCPhase::DESCENT);
    const std::string text = queuedText();
    EXPECT_NE(text.find("expedite descent to"), std::string::npos) << text;
    EXPECT_EQ(pilotObj.clearedFL * 100, pilotObj.altezzaDiscesaFeet);
    EXPECT_EQ(pipeline.peekNext().id, 520);
}

// A level the descent gave is not given again while the aircraft comes down to it slower
// than the altitude controller likes: only a correction in its own words (check your
// altitude) is said, for an aircraft that stays off the level. Each call is read back at
// once; the altitude controller checks every 5 s.
TEST_F(DescentControllerTest, ALevelTheDescentGaveIsNotRepeatedOnTheWayDownToIt) {
    xpsim::runSeconds(1.0);  // a clock past 0, which marks "no check yet"
    // Flying to an arrival fix at or above 4,000 ft, 10,700 ft high near the runway: the
    // final descent is held at 4,000 ft by that restriction.
    auto restrictedFinalDescent = [] {
        cruise();
        respectRestrictions = true;
        star({{0, 0}, {50, '+'}, {40, '+'}});
        pilotObj.actualFlightPlanIndex = 2;
        pilotObj.alt = 10700.0f;
        NaviCheck_impostafaseDiscesa(&pilotObj, 3000, true, true, true);
    };
    // A steep descent, expedited.
    auto steepDescent = [] {
        Random_Seed(7);
        cruise();
        star({{0, 0}, {0, 0}, {0, 0}});
        pilotObj.todReached = 1;
        pilotObj.alt = 20000.0f;
        pilotObj.distanzaDestinazioneTotale = 21;
        DescentController_Update(&pilotObj);
    };
    struct Case {
        const char* name;
        std::function<void()> descend;
        const char* first;  // the descent instruction
        float fromFt;       // where the aircraft then is, and its vertical speed
        float vSpeedFpm;
        const char* laterCalls;  // regex every later call matches; nullptr: none
    };
    const Case cases[] = {
        {"restricted final descent, 600 ft/min down", restrictedFinalDescent,
         "^N1, descend( and maintain| now to| to) 4000 feet$", 10700.0f, -600.0f, nullptr},
        {"expedited descent, 600 ft/min down", steepDescent, "^N1, expedite descent to [89]000 feet$", 20000.0f,
         -600.0f, nullptr},
        {"restricted final descent, level 1,000 ft above it", restrictedFinalDescent,
         "^N1, descend( and maintain| now to| to) 4000 feet$", 5000.0f, 0.0f,
         "^N1, (check your altitude, assigned level is 4000 feet|you are 1000 feet above your clearance altitude), "
         "descend and maintain 4000 feet$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.descend();
        EXPECT_TRUE(std::regex_search(queuedText(), std::regex(c.first))) << queuedText();
        pipeline.clear();
        pilotObj.isRadioBusy = 0;
        pilotObj.alt = c.fromFt;
        pilotObj.vSpeed = c.vSpeedFpm;
        std::vector<std::string> later;
        for (int check = 0; check < 120; ++check) {  // ten minutes, the deviation sampled every 5 s
            AltitudeController_Update(&pilotObj);
            if (!pipeline.isEmpty()) {
                later.push_back(pipeline.peekNext().text);
                pipeline.clear();
                pilotObj.isRadioBusy = 0;
            }
            xpsim::runSeconds(5.0);
            pilotObj.alt += c.vSpeedFpm / 12.0f;
        }
        if (!c.laterCalls) {
            EXPECT_TRUE(later.empty()) << later.size() << " later, first: " << later.front();
            continue;
        }
        ASSERT_FALSE(later.empty());
        for (const std::string& text : later) EXPECT_TRUE(std::regex_search(text, std::regex(c.laterCalls))) << text;
    }
    respectRestrictions = false;
}

// The final descent of an arrival whose next two fixes are at or above 5,000 and at or above
// 4,000 ft: the floor of the fix flown to holds the aircraft at 5,000 ft until it is passed,
// a hair below 5,000 ft too; only then is 4,000 ft given. An aircraft already under a floor
// is not sent back up to it.
TEST_F(DescentControllerTest, AFloorOfTheFixFlownToHoldsTheDescentUntilItIsPassed) {
    struct Case {
        const char* name;
        int flyingTo;  // 1: the 5,000-ft floor, 2: the 4,000-ft one
        float altFt;
        int targetFt;       // the descent target before the call
        int expectedFt;     // and after it
        const char* heard;  // regex of the instruction; nullptr: none
    };
    const Case cases[] = {
        {"level at the floor ahead", 1, 5000.0f, 5000, 5000, nullptr},
        {"a hair below the floor ahead", 1, 4999.6f, 5000, 5000, nullptr},
        {"that fix passed: the next floor", 2, 5000.0f, 5000, 4000,
         "^N1, descend( and maintain| now to| to) 4000 feet$"},
        {"already under the floor ahead", 1, 4500.0f, 4500, 3500, "^N1, descend( and maintain| now to| to) 3500 feet$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cruise();
        respectRestrictions = true;
        star({{0, 0}, {50, '+'}, {40, '+'}});
        pilotObj.actualFlightPlanIndex = c.flyingTo;
        pilotObj.alt = c.altFt;
        pilotObj.todReached = 1;
        pilotObj.altezzaDiscesaFeet = c.targetFt;
        pilotObj.clearedFL = c.targetFt / 100;
        pilotObj.lastAnnouncedTargetAlt = c.targetFt;
        NaviCheck_impostafaseDiscesa(&pilotObj, 3000, true, true, true);  // the final descent
        EXPECT_EQ(pilotObj.altezzaDiscesaFeet, c.expectedFt);
        if (c.heard)
            EXPECT_TRUE(std::regex_search(queuedText(), std::regex(c.heard))) << queuedText();
        else
            EXPECT_TRUE(pipeline.isEmpty()) << queuedText();
    }
    respectRestrictions = false;
}

TEST_F(DescentControllerTest, DescentTargetRoundingRestrictionsFloorsAndSteps) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        int level;
        bool last;
        bool applyCeiling;
        int target;  // altezzaDiscesaFeet after
        bool ilsReached;
    };
    const Case cases[] = {
        {"raised to the next 1,000 ft", [] {}, 3000, false, true, 5000, false},
        {"the last descent keeps the 100 ft", [] {}, 3000, true, true, 4200, true},
        {"800 ft below 8,800: too small", [] { pilotObj.altezzaDiscesaFeet = 8800; }, 6766, false, true, 8800, false},
        {"1,000 ft below 9,000: taken", [] { pilotObj.altezzaDiscesaFeet = 9000; }, 6766, false, true, 8000, false},
        {"2,500 ft below 14,500: too small", [] { pilotObj.altezzaDiscesaFeet = 14500; }, 10766, false, true, 14500,
         false},
        {"3,000 ft below 15,000: taken", [] { pilotObj.altezzaDiscesaFeet = 15000; }, 10766, false, true, 12000, false},
        {"not below the current target", [] { pilotObj.altezzaDiscesaFeet = 5000; }, 3500, false, true, 5000, false},
        {"ceiling 11,000 applied", [] { respectRestrictions = true; }, 11766, false, true, 11000, false},
        {"ceiling 11,000 deferred", [] { respectRestrictions = true; }, 11766, false, false, 13000, false},
        {"exactly the ceiling, 2,000 ft below 13,000: given",
         [] {
             respectRestrictions = true;
             pilotObj.altezzaDiscesaFeet = 13000;
         },
         9766, false, true, 11000, false},
        {"ceiling ignored without the setting", [] { respectRestrictions = false; }, 11766, false, true, 13000, false},
        {"at-or-above 12,000 raises the target",
         [] {
             respectRestrictions = true;
             pilotObj.FlightPlan[1].rest = 120;
             pilotObj.FlightPlan[1].restT = '+';
         },
         8766, false, true, 12000, false},
        {"at-or-above skipped below it",
         [] {
             respectRestrictions = true;
             pilotObj.alt = 11000.0f;
             pilotObj.FlightPlan[1].rest = 120;
             pilotObj.FlightPlan[1].restT = '+';
         },
         8766, false, true, 10000, false},
        {"obstacle floor", [] { pilotObj.ostacoloMassimoFt = 9000; }, 3000, false, true, 11000, false},
        {"terrain-safe clamp", [] { pilotObj.terrainSafeAltitudeFt = 12700.0; }, 3000, false, true, 13000, false},
        {"last descent over high obstacles", [] { pilotObj.ostacoloMassimoFt = 3000; }, 3000, true, true, 4500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cruise();
        pilotObj.RunwayArrival.heightft = 1234.0f;
        star({{0, 0}, {110, '-'}, {0, 0}});
        c.setUp();
        NaviCheck_impostafaseDiscesa(&pilotObj, c.level, true, c.last, c.applyCeiling);
        EXPECT_EQ(pilotObj.altezzaDiscesaFeet, c.target);
        EXPECT_EQ(pilotObj.ilsAltitudeReached, c.ilsReached);
        EXPECT_EQ(pilotObj.todReached, 1) << "marked on every call";
        EXPECT_EQ(atcFlow.phase, ATCPhase::DESCENT);
    }
    respectRestrictions = false;
}

TEST_F(DescentControllerTest, DescentTargetIsCommittedOnlyWhenItCanBeSaid) {
    // A busy radio defers the whole target.
    cruise();
    star({{0, 0}});
    pilotObj.isRadioBusy = 1;
    NaviCheck_impostafaseDiscesa(&pilotObj, 8000, true, false, true);
    EXPECT_EQ(pilotObj.altezzaDiscesaFeet, 0);
    EXPECT_TRUE(pipeline.isEmpty());

    // Free: committed and worded.
    pilotObj.isRadioBusy = 0;
    expedite = 3;
    NaviCheck_impostafaseDiscesa(&pilotObj, 8000, true, false, true);
    EXPECT_EQ(pilotObj.altezzaDiscesaFeet, 9000);
    EXPECT_EQ(expedite, 0);
    EXPECT_EQ(pilotObj.clearedFL, 90);
    EXPECT_TRUE(std::regex_search(queuedText(), std::regex("^N1, descend( and maintain| now to| to) 9000 feet")))
        << queuedText();

    // Without announce: committed, nothing said; the next altitude instruction says it.
    cruise();
    star({{0, 0}});
    NaviCheck_impostafaseDiscesa(&pilotObj, 8000, false, false, true);
    EXPECT_EQ(pilotObj.altezzaDiscesaFeet, 9000);
    EXPECT_TRUE(pilotObj.nuovaAltitudineAnnunciata);
    EXPECT_TRUE(pipeline.isEmpty());
    NaviCheck_impostafaseDiscesa(nullptr, 8000, true, false, true);
}

TEST_F(DescentControllerTest, HandedArrivalDescendsFromTheTopOfDescentToTheApproachAltitude) {
    // A hand-built arrival: STAR fixes with restrictions, the ILS fix and the runway.
    Random_Seed(3);
    cruise();
    respectRestrictions = true;
    pilotObj.FlightPlan.clear();
    pilotObj.AddToFlightPlan(45.0f, -122.0f, "ENRTE", 2, 512, 350, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(46.5f, -122.0f, "STARA", 3, 512, 0, 240, '-', 0, 0);
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "STARB", 3, 512, 0, 110, '-', 0, 0);
    pilotObj.AddToFlightPlan(47.3f, -122.0f, "ILS", 5, 512, 0, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(47.5f, -122.0f, "RW16", 6, 512, 0, 0, 0, 0, 0);
    pilotObj.actualFlightPlanIndex = 0;
    pilotObj.RunwayArrival.lat = 47.5f;
    pilotObj.RunwayArrival.lon = -122.0f;
    pilotObj.lat = 44.0;

    // Distance along the plan from the aircraft (flat, due north), as the navigation check
    // computes it.
    auto flyTo = [](double lat) {
        pilotObj.lat = lat;
        double along = 0;
        double from = lat;
        for (size_t k = static_cast<size_t>(pilotObj.actualFlightPlanIndex); k < pilotObj.FlightPlan.size(); ++k) {
            along += std::fabs(pilotObj.FlightPlan[k].lat - from) * 60.0;
            from = pilotObj.FlightPlan[k].lat;
        }
        pilotObj.distanzaDestinazioneTotale = static_cast<int>(along);
        pilotObj.lastDistanceToActWP = static_cast<float>(
            std::fabs(pilotObj.FlightPlan[static_cast<size_t>(pilotObj.actualFlightPlanIndex)].lat - lat) * 60.0);
    };

    std::vector<int> targets;
    double todAt = -1;
    for (double lat = 44.0; lat < 47.45; lat += 1.0 / 60.0) {
        if (pilotObj.actualFlightPlanIndex + 1 < static_cast<int>(pilotObj.FlightPlan.size()) &&
            lat >= pilotObj.FlightPlan[static_cast<size_t>(pilotObj.actualFlightPlanIndex)].lat)
            ++pilotObj.actualFlightPlanIndex;
        flyTo(lat);
        xpsim::runSeconds(2.1);
        DescentController_Update(&pilotObj);
        if (todAt < 0 && pilotObj.todReached == 1) {
            todAt = pilotObj.distanzaDestinazioneTotale;
            // The top of descent falls where the model puts it: FL350 to the first level
            // more than 1,000 ft below, the approach altitude here (no fix levels ahead).
            EXPECT_NEAR(todAt, pilotObj.todDistanceNm, 1.5);
            EXPECT_EQ(atcFlow.phase, ATCPhase::ENROUTE) << "nothing said before the first descent";
        }
        if (pilotObj.altezzaDiscesaFeet != 0 && (targets.empty() || targets.back() != pilotObj.altezzaDiscesaFeet)) {
            targets.push_back(pilotObj.altezzaDiscesaFeet);
            // The aircraft flies the descent and the pilot reads it back.
            pilotObj.alt = static_cast<float>(pilotObj.altezzaDiscesaFeet);
            pipeline.clear();
            pilotObj.isRadioBusy = 0;
        }
        if (pilotObj.ilsAltitudeReached) break;
    }
    ASSERT_GT(todAt, 0);
    EXPECT_NEAR(todAt, 161.9, 1.5);
    EXPECT_EQ(atcFlow.phase, ATCPhase::DESCENT);
    ASSERT_GE(targets.size(), 3u) << "stepped down";
    for (size_t i = 1; i < targets.size(); ++i) EXPECT_LT(targets[i], targets[i - 1]);
    for (int t : targets) EXPECT_GE(t, 3500);
    // The last descent: the approach altitude, or within its 500 ft.
    EXPECT_LE(targets.back(), 4000);
    EXPECT_TRUE(pilotObj.ilsAltitudeReached);
    respectRestrictions = false;
}

TEST_F(DescentControllerTest, LongRouteScanIsSpreadOverRunsAndFindsTheOnePassMaximum) {
    cruise();
    checkGroundElevation = true;
    xpsim::placeAircraft(47.0, -122.0, 0.0, 30000.0 / kFeetPerMetre, true);
    pilotObj.lat = 47.0;
    pilotObj.lon = -122.0;
    // Rolling ground with one high spot, all inside the loaded scenery.
    xpsim::setTerrainHeightField([](double lat, double lon) {
        const double rolling = 800.0 + 300.0 * std::sin(lat * 40.0) * std::cos(lon * 30.0);
        const double spot = std::hypot(lat - 47.61, (lon + 121.95) * 0.68) < 0.02 ? 4200.0 : 0.0;
        return (rolling + spot) / kFeetPerMetre;
    });
    // A zigzag of 48-nm legs: about 600 nm of route.
    pilotObj.FlightPlan.clear();
    for (int i = 0; i < 13; ++i)
        pilotObj.AddToFlightPlan(i % 2 ? 47.8f : 47.0f, -122.0f + 0.05f * static_cast<float>(i),
                                 "Z" + std::to_string(i), 2, 512, 0, 0, 0, 0, 0);
    pilotObj.actualFlightPlanIndex = 0;
    const int onePass = CalcolaAltezzaOstacoliPercorso(&pilotObj, 0.5f);
    ASSERT_GT(onePass, 4000);

    DescentTerrainScan_Start(&pilotObj, 0.5f);
    int highest = -1, runs = 0, probes = 0, total = 0;
    bool done = false;
    while (!done && runs < 20) {
        done = DescentTerrainScan_Step(&highest, &probes);
        EXPECT_LE(probes, kDescentScanProbesPerRun);
        total += probes;
        ++runs;
    }
    ASSERT_TRUE(done);
    EXPECT_GE(runs, 2) << "more than one run's probes";
    EXPECT_GT(total, kDescentScanProbesPerRun);
    EXPECT_EQ(highest, onePass);
    EXPECT_FALSE(DescentTerrainScan_Running());

    // Through the controller: the obstacle height arrives after the runs it takes.
    pilotObj.distanzaDestinazioneTotale = 600;
    pilotObj.distRemainingNm = 600;
    pilotObj.ostacoloMassimoFt = 0;
    int updates = 0;
    while (pilotObj.ostacoloMassimoFt == 0 && updates < 10) {
        DescentController_Update(&pilotObj);
        ++updates;
    }
    EXPECT_GE(updates, 2);
    EXPECT_EQ(pilotObj.ostacoloMassimoFt, onePass);
    EXPECT_EQ(pilotObj.terrainMaxAheadFt, onePass);
    const bool mountainous = onePass > 5000;  // MEDIUM's threshold
    EXPECT_EQ(pilotObj.terrainIsMountainous, mountainous);
    EXPECT_EQ(pilotObj.terrainSafeAltitudeFt, onePass + (mountainous ? 2500.0 : 1500.0));
}

TEST_F(DescentControllerTest, NamesOfThePhases) {
    EXPECT_STREQ(DescentController_PhaseName(0), "CRUISE");
    EXPECT_STREQ(DescentController_PhaseName(4), "ILS");
    EXPECT_STREQ(DescentController_PhaseName(5), "UNKNOWN");
    EXPECT_STREQ(DescentController_PhaseName(-1), "UNKNOWN");
}

}  // namespace file_DescentControllerTest
