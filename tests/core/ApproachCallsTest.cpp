// The arrival exchanges before the tower, called directly on a fresh flight: the landing
// information and its facility, the hand-off to the arrival's own Approach, Approach's
// answer to the initial call, the speed instructions and their say-agains; then Approach's
// clearance and hand-off to the tower for landing (610) with its final descent check.
#include "FreshFlight.h"

#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/AltitudeInstruction.h"
#include "atc/ApproachCalls.h"
#include "atc/CenterCalls.h"
#include "atc/TowerHandoff.h"
#include "base/AircraftProfile.h"
#include "base/DataRefs.h"
#include "base/FixedText.h"
#include "base/Random.h"
#include "base/TickState.h"
#include "flightplan/FlightPlanList.h"
#include "radio/ATCPipeline.h"
#include "xpsim/Host.h"

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

namespace file_ApproachCallsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kApproach = 124350, kTower = 118700, kCenter = 125100;

class ApproachCallsTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        transLevelFLDep = transLevelFLArr = 180;
        preciseHeading = false;
        pilotObj.SetPilotName("N1");
        pilotObj.arrFullName = "Portland Intl";
        CopyText(pilotObj.nomeFreqCenter, sizeof pilotObj.nomeFreqCenter, "Seattle Center");
        pilotObj.frequenzaCenter = kCenter;
        pilotObj.actualFrequency = kCenter;
        CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "28L");
        pilotObj.arrivalAirport.towerFrequency = kTower;
        pilotObj.arrivalAirport.approachFrequency = kApproach;
        pilotObj.flightPhase = FlightPhase::Enroute;
        xpsim::runSeconds(1.0);
    }
    void TearDown() override {
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        FreshFlightTest::TearDown();
    }
    static messaggio takeOnly() {
        EXPECT_EQ(pipeline.size(), 1);
        return pipeline.dequeueNext();
    }
    void withStar(const char* name) {
        pilotObj.stars.clear();
        pilot::star s;
        s.name = name;
        pilotObj.stars.push_back(s);
        pilotObj.numeroDiStarTrovate = 1;
        pilotObj.selectedSTAR = 0;
    }
};

}  // namespace

// The landing information names the runway and, with STARs, the selected arrival; it is
// heard on any frequency before the Enroute phase, on the Center en route, and on the
// arrival's own Approach once the pilot is with it.
TEST_F(ApproachCallsTest, LandingInformationWordingAndFacility) {
    struct Case {
        const char* name;
        FlightPhase phase;
        double approach;  // the arrival's approach frequency
        double tuned;
        FrequencyFilterType facility;
    };
    const Case cases[] = {
        {"airborne, before en route", FlightPhase::Airborne, kApproach, kTower, FrequencyFilterType::ALL},
        {"en route on the Center", FlightPhase::Enroute, kApproach, kCenter, FrequencyFilterType::CENTER},
        {"en route, tuned to the approach", FlightPhase::Enroute, kApproach, kApproach, FrequencyFilterType::APPROACH},
        {"approach phase with an own approach", FlightPhase::Approach, kApproach, kCenter,
         FrequencyFilterType::APPROACH},
        {"approach phase, approach is the tower", FlightPhase::Approach, kTower, kCenter, FrequencyFilterType::CENTER},
    };
    allowNonStandardPhraseology = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pilotObj.flightPhase = c.phase;
        pilotObj.arrivalAirport.approachFrequency = c.approach;
        pilotObj.actualFrequency = c.tuned;
        for (const bool star : {false, true}) {
            pilotObj.numeroDiStarTrovate = 0;
            if (star) withStar("KRATR3");
            for (int draw = 0; draw < 10; ++draw) {
                Random_Seed(static_cast<unsigned>(draw));
                pipeline.clear();
                ComunicaInformazioniAtterraggio(&pilotObj);
                const messaggio m = takeOnly();
                EXPECT_EQ(m.id, 550);
                EXPECT_EQ(m.frequencyFilter, c.facility);
                EXPECT_TRUE(m.confirm);
                EXPECT_EQ(m.onProcessed, &CenterDefaultReadback);
                EXPECT_EQ(m.onSayAgain, &CenterDefaultReadbackSayAgain);
                EXPECT_TRUE(std::regex_search(m.text, std::regex("^N1, .*\\*28L\\*"))) << m.text;
                EXPECT_EQ(std::string(m.text).find("#KRATR3#") != std::string::npos, star) << m.text;
                EXPECT_STREQ(m.response,
                             star ? "expect #KRATR3#, runway in use *28L*, N1." : "expect runway *28L*, N1.");
            }
        }
    }
    EXPECT_GT(pilotObj.lastAltitudeCallTime, 0.0f);

    // A flight with no arrival runway (none, or the blanks a reset leaves) hears none.
    for (const char* none : {"", "    "}) {
        CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, none);
        pipeline.clear();
        ComunicaInformazioniAtterraggio(&pilotObj);
        EXPECT_EQ(pipeline.size(), 0) << "'" << none << "'";
    }
}

// The hand-off to Approach needs an approach frequency of the airport's own; it drops the
// Center's queued messages, names the frequency, runway and STAR, and is read back.
TEST_F(ApproachCallsTest, HandOffToApproach) {
    pilotObj.arrivalAirport.approachFrequency = kTower;
    HandOverApproach(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty()) << "no approach of its own: no hand-off";

    pilotObj.arrivalAirport.approachFrequency = kApproach;
    for (const FrequencyFilterType queued : {FrequencyFilterType::CENTER, FrequencyFilterType::TOWER}) {
        messaggio m = kEmptyMessage;
        m.id = queued == FrequencyFilterType::CENTER ? 700 : 701;
        m.frequencyFilter = queued;
        pipeline.enqueue(m);
    }
    withStar("KRATR3");
    HandOverApproach(&pilotObj);
    ASSERT_EQ(pipeline.size(), 2);
    EXPECT_EQ(pipeline.dequeueNext().id, 701) << "only the Center's queued message is dropped";
    messaggio handoff = pipeline.dequeueNext();
    EXPECT_EQ(handoff.id, 1011);
    EXPECT_EQ(handoff.frequencyFilter, FrequencyFilterType::ALL);
    EXPECT_TRUE(handoff.confirm);
    EXPECT_TRUE(std::regex_search(handoff.text, std::regex("^N1, .*#124\\.350#.*#KRATR3#.*runway \\*28L\\*")))
        << handoff.text;
    EXPECT_TRUE(std::regex_search(
        handoff.response,
        std::regex(
            ", contact Portland Intl approach on #124\\.350#, expect #KRATR3#, runway in use \\*28L\\*, N1\\.$")))
        << handoff.response;
    EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, kApproach);
    EXPECT_EQ(pilotObj.handOffTo, "Portland Intl approach");
    EXPECT_EQ(CenterCalls_ArrivalFacility(&pilotObj), FrequencyFilterType::APPROACH);

    // Said again, then read back: 1001, 1011 again, 1021, and the radio is free.
    pipeline.enterWaitingState(handoff);
    pipeline.onSayAgain();
    messaggio ask = takeOnly();
    EXPECT_EQ(ask.id, 1001);
    ask.onProcessed(&pilotObj);
    messaggio again = takeOnly();
    EXPECT_EQ(again.id, 1011);
    CopyText(response, sizeof response, again.response);
    again.onProcessed(&pilotObj);
    messaggio readback = takeOnly();
    EXPECT_EQ(readback.id, 1021);
    EXPECT_STREQ(readback.text, again.response);
    pilotObj.isRadioBusy = 1;
    readback.onProcessed(&pilotObj);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Enroute) << "the phase moves with the initial call";

    // Without a runway yet the readback names only the frequency.
    pilotObj.RunwayArrival.name[0] = '\0';
    pipeline.clear();
    HandOverApproach(&pilotObj);
    const messaggio bare = takeOnly();
    EXPECT_TRUE(std::regex_search(bare.response, std::regex(", contact Portland Intl approach on #124\\.350#, N1\\.$")))
        << bare.response;
}

// Approach answers a call at the level already announced with "radar contact." only (the
// phase moves to Approach, nothing to read back); any other level with its instruction.
TEST_F(ApproachCallsTest, InitialCallAtTheAnnouncedLevelGetsRadarContactOnly) {
    pilotObj.actualFrequency = kApproach;
    pilotObj.alt = 10999.6f;  // the autopilot holding 11000 a hair low
    pilotObj.clearedFL = 110;
    pilotObj.lastAnnouncedTargetAlt = 11000;
    pilotObj.AddToFlightPlan(45.6f, -122.6f, "KRATR", 3, 0, 110, 0, 0, 0, 0);
    ApproachInitialCall(&pilotObj);
    messaggio call = takeOnly();
    EXPECT_EQ(call.id, 515);
    EXPECT_TRUE(call.isPilot);
    EXPECT_EQ(call.frequencyFilter, FrequencyFilterType::APPROACH);
    EXPECT_TRUE(std::regex_search(call.text, std::regex("^Portland Intl approach, .*N1.*11000 feet"))) << call.text;
    EXPECT_EQ(pilotObj.targetAirportApproachInitialCallDone, 1);
    call.onProcessed(&pilotObj);
    messaggio contact = takeOnly();
    EXPECT_EQ(contact.id, 535);
    EXPECT_STREQ(contact.text, "N1, radar contact.");
    EXPECT_FALSE(contact.confirm);
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Approach);
    EXPECT_EQ(atcFlow.phase, ATCPhase::APPROACH);
    pilotObj.frequenzaObiettivoHandoffOnly = kApproach;
    contact.onProcessed(&pilotObj);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
    EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, 0.0);

    // A new level: Approach's altitude instruction, read back on the approach.
    pilotObj.flightPhase = FlightPhase::Enroute;
    pilotObj.clearedFL = 80;
    ApproachInitialCallResponse(&pilotObj);
    messaggio instruction = takeOnly();
    EXPECT_EQ(instruction.id, 525);
    EXPECT_EQ(instruction.onProcessed, &ApproachInitialCallReadback);
    EXPECT_EQ(instruction.onSayAgain, &ApproachInitialCallSayAgain);
    CopyText(response, sizeof response, instruction.response);
    instruction.onProcessed(&pilotObj);
    messaggio readback = takeOnly();
    EXPECT_EQ(readback.id, 535);
    EXPECT_TRUE(readback.isPilot);
    EXPECT_EQ(readback.onProcessed, &ApproachInitialCallGot);
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Approach);
}

// Approach's answer to a first call made passing a level on the way to another: an aircraft
// climbing or descending at a real rate to the level it was cleared to, and reporting it, is
// given that level in the plain words; one level below it, climbing too slowly to be on its
// way, or climbing for a level other than the one given, is told to check its altitude.
TEST_F(ApproachCallsTest, AnAircraftOnItsWayToItsLevelIsNotToldToCheckItsAltitude) {
    pilotObj.actualFrequency = kApproach;
    pilotObj.category = MEDIUM;  // 600 ft tolerance, on its way from 700 fpm
    pilotObj.autopilotaAttivo = true;  // no heading in the answer
    struct Case {
        const char* name;
        float alt, vSpeed;
        int clearedFL, fixFL, fixOrder;
        FlightPhase phase;
        const char* reported;  // the level the pilot's call names as its target
        bool corrected;
        const char* plain;  // the plain instruction when not corrected
    };
    const Case cases[] = {
        {"climbing at 1,500 fpm through 4,200 ft for 5,000", 4200.0f, 1500.0f, 50, 50, 2, FlightPhase::Airborne,
         "5000 feet", false, "^N1, climb (now )?to 5000 feet$"},
        {"descending at 1,200 fpm through 5,800 ft for 5,000", 5800.0f, -1200.0f, 50, 50, 2, FlightPhase::Airborne,
         "5000 feet", false, "^N1, descend (to|and maintain|now to) 5000 feet$"},
        {"levelled off at 4,200 ft below 5,000", 4200.0f, 0.0f, 50, 50, 2, FlightPhase::Airborne, "5000 feet", true,
         ""},
        {"climbing at 300 fpm, too slowly to be on its way", 4200.0f, 300.0f, 50, 50, 2, FlightPhase::Airborne,
         "5000 feet", true, ""},
        {"climbing for 6,000 ft where the level given is the arrival's 5,000", 4200.0f, 1500.0f, 60, 50, 3,
         FlightPhase::Approach, "6000 feet", true, ""},
    };
    const std::regex correction("check your altitude, assigned level is 5000 feet|feet (below|above) your clearance");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pilotObj.FlightPlan.clear();
        pilotObj.AddToFlightPlan(44.6f, -73.5f, "PLB", c.fixOrder, 0, c.fixFL, 0, 0, 0, 0);
        pilotObj.actualFlightPlanIndex = 0;
        for (int draw = 0; draw < 6; ++draw) {
            pipeline.clear();
            expedite = 0;
            pilotObj.belowAbove = 0;
            pilotObj.lastAnnouncedTargetAlt = 0;
            pilotObj.alt = c.alt;
            pilotObj.vSpeed = c.vSpeed;
            pilotObj.clearedFL = c.clearedFL;
            pilotObj.flightPhase = c.phase;
            ApproachInitialCall(&pilotObj);
            messaggio call = takeOnly();
            EXPECT_NE(std::string(call.text).find(c.reported), std::string::npos) << call.text;
            call.onProcessed(&pilotObj);
            const messaggio answer = takeOnly();
            EXPECT_EQ(answer.id, 525);
            if (c.corrected) {
                EXPECT_TRUE(std::regex_search(answer.text, correction)) << answer.text;
            } else {
                EXPECT_TRUE(std::regex_search(answer.text, std::regex(c.plain))) << answer.text;
                EXPECT_EQ(expedite, 0) << "no correction counted";
            }
        }
    }
}

// An initial call within the category's tolerance of the target reports level at the
// cleared level, not at the altitude passed on the way down to it.
TEST_F(ApproachCallsTest, LevelInitialCallNamesTheClearedLevel) {
    allowNonStandardPhraseology = true;  // every variant may be drawn
    pilotObj.actualFrequency = kApproach;
    pilotObj.category = MEDIUM;
    pilotObj.AddToFlightPlan(45.6f, -122.6f, "KRATR", 3, 0, 120, 0, 0, 0, 0);
    struct Case {
        int transitionFL;
        float alt;
        int clearedFL;
        const char* reported;
        const char* notReported;
    };
    const Case cases[] = {
        {50, 12230.0f, 120, "flight level #120#", "#122#"},
        {180, 12230.0f, 120, "12000 feet", "12200 feet"},
        {180, 8450.0f, 80, "8000 feet", "8500 feet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        transLevelFLDep = transLevelFLArr = c.transitionFL;
        pilotObj.alt = c.alt;
        pilotObj.clearedFL = c.clearedFL;
        for (int draw = 0; draw < 12; ++draw) {
            pipeline.clear();
            ApproachInitialCall(&pilotObj);
            const std::string text = takeOnly().text;
            EXPECT_NE(text.find(c.reported), std::string::npos) << text;
            EXPECT_EQ(text.find(c.notReported), std::string::npos) << text;
        }
    }
}

// A plan entry without a level (the runway) and no level cleared: the call names where the
// aircraft is, as a level call, never a descent "to 0 feet".
TEST_F(ApproachCallsTest, WithNoLevelToGoToTheCallReportsTheAircraftLevel) {
    allowNonStandardPhraseology = true;  // every variant may be drawn
    pilotObj.actualFrequency = kApproach;
    pilotObj.category = MEDIUM;
    pilotObj.AddToFlightPlan(52.3f, 4.7f, "RW18R", 3, 0, 0, 0, 0, 0, 0);
    transLevelFLDep = transLevelFLArr = 30;
    pilotObj.alt = 6020.0f;
    pilotObj.clearedFL = 0;
    for (int draw = 0; draw < 12; ++draw) {
        pipeline.clear();
        ApproachInitialCall(&pilotObj);
        const std::string text = takeOnly().text;
        EXPECT_NE(text.find("flight level #60#"), std::string::npos) << text;
        EXPECT_EQ(text.find(" 0 feet"), std::string::npos) << text;
        EXPECT_EQ(text.find(" for "), std::string::npos) << text;
    }
}

// Each speed instruction asked again repeats the speed first given: the reduce speed too
// (not a fixed 250 kt), the minimum speed 210 kt when none was given yet.
TEST_F(ApproachCallsTest, SpeedSayAgainRepeatsTheSpeedGiven) {
    struct Case {
        const char* name;
        bool minimum;
        int given;     // 0: none given before the say-again
        int repeated;  // the speed in the repeat
    };
    const Case cases[] = {
        {"reduce to 220", false, 220, 220},
        {"reduce to 180", false, 180, 180},
        {"minimum 160", true, 160, 160},
        {"minimum, none given", true, 0, 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pipeline.clear();
        pilotObj.lastMinSpeedKnots = pilotObj.lastReduceSpeedKnots = 0;
        pilotObj.flightPhase = FlightPhase::Enroute;
        messaggio held = kEmptyMessage;
        if (c.given > 0) {
            if (c.minimum)
                ApproachAnnounceMaintainMinSpeed(&pilotObj, c.given);
            else
                ApproachAnnounceReduceSpeed(&pilotObj, c.given);
            held = takeOnly();
            EXPECT_EQ(held.id, c.minimum ? 1075 : 1070);
            EXPECT_EQ(held.frequencyFilter, FrequencyFilterType::CENTER) << "before the Approach phase";
            EXPECT_EQ(held.onProcessed, &CenterDefaultReadback);
        } else {
            held.onSayAgain =
                c.minimum ? ApproachAnnounceMaintainMinSpeedSayAgain : ApproachAnnounceReduceSpeedSayAgain;
            held.confirm = true;
        }
        pilotObj.flightPhase = FlightPhase::Approach;
        pipeline.enterWaitingState(held);
        pipeline.onSayAgain();
        messaggio ask = takeOnly();
        EXPECT_EQ(ask.id, c.minimum ? 1075 : 1060);
        EXPECT_TRUE(ask.isPilot);
        EXPECT_EQ(ask.frequencyFilter, FrequencyFilterType::APPROACH);
        ask.onProcessed(&pilotObj);
        const messaggio repeat = takeOnly();
        const std::string knots = std::to_string(c.repeated) + " knots";
        EXPECT_NE(std::string(repeat.text).find(knots), std::string::npos) << repeat.text;
        EXPECT_EQ(std::string(repeat.response),
                  (c.minimum ? "Maintain " + knots + " or greater, N1." : "Speed " + knots + ", N1."));
    }
}

namespace {

// Approach's landing hand-off near Portland 28L: the aircraft 8 nm out, the runway point
// (or the ILS interception point) placed at a chosen bearing.
class LandingHandoffTest : public ApproachCallsTest {
protected:
    void SetUp() override {
        ApproachCallsTest::SetUp();
        pilotObj.lat = 45.60;
        pilotObj.lon = -122.40;
        pilotObj.magneticVariation = 0.0f;
        pilotObj.flightPhase = FlightPhase::Approach;
        pilotObj.RunwayArrival.landingType = 0;  // visual: no final descent needed
        pilotObj.RunwayArrival.heightft = 30;
        pilotObj.informazioniDiAtterraggioComunicate = 1;
        placeRunwayAt(270.0f);
    }
    void placeRunwayAt(float bearing, float nm = 8.0f) {
        double lat = 0, lon = 0;
        ASSERT_TRUE(FlatEarthDestination(pilotObj.lat, pilotObj.lon, bearing, nm, &lat, &lon));
        pilotObj.RunwayArrival.lat = static_cast<float>(lat);
        pilotObj.RunwayArrival.lon = static_cast<float>(lon);
    }
};

}  // namespace

// Eight forms: on the tower or not, with the final descent or not, with a turn (heading
// error above 2.5 degrees) or not; each read back ending with the callsign.
TEST_F(LandingHandoffTest, ClearanceByTowerDescentAndTurn) {
    struct Case {
        bool onTower, descent, turn;
        float altFt;
        const char* text;
        const char* readback;
    };
    const Case cases[] = {
        {false, false, false, 3000,
         "N1, cleared visual runway *28L* approach. Contact tower on #118.700# when established",
         "Cleared visual runway *28L* approach. Contact tower on #118.700#, N1."},
        {false, false, true, 3000,
         "N1, turn left heading #270#. Cleared visual runway *28L* approach. Contact tower on #118.700# when "
         "established",
         "Turn left heading #270#. Cleared visual runway *28L* approach. Contact tower on #118.700#, N1."},
        {false, true, false, 5000,
         "N1, descend to 3000 feet. Cleared visual runway *28L* approach. Contact tower on #118.700# when established",
         "Descend to 3000 feet. Cleared visual runway *28L* approach. Contact tower on #118.700#, N1."},
        {false, true, true, 5000,
         "N1, descend to 3000 feet, turn left heading #270#. Cleared visual runway *28L* approach. Contact tower on "
         "#118.700# when established",
         "Descend to 3000 feet, turn left heading #270#. Cleared visual runway *28L* approach. Contact tower on "
         "#118.700#, N1."},
        {true, false, false, 3000, "N1, cleared visual runway *28L* approach",
         "Cleared visual runway *28L* approach, N1."},
        {true, false, true, 3000, "N1, turn left heading #270#. Cleared visual runway *28L* approach",
         "Turn left heading #270#. Cleared visual runway *28L* approach, N1."},
        {true, true, false, 5000, "N1, descend to 3000 feet. Cleared visual runway *28L* approach",
         "Descend to 3000 feet. Cleared visual runway *28L* approach, N1."},
        {true, true, true, 5000,
         "N1, descend to 3000 feet, turn left heading #270#. Cleared visual runway *28L* approach",
         "Descend to 3000 feet, turn left heading #270#. Cleared visual runway *28L* approach, N1."},
        // An aircraft below the final approach altitude is never told to descend to it: it
        // climbs to it, or maintains it within the category's tolerance (600 ft, MEDIUM).
        {false, true, false, 2000,
         "N1, climb to 3000 feet. Cleared visual runway *28L* approach. Contact tower on #118.700# when established",
         "Climb to 3000 feet. Cleared visual runway *28L* approach. Contact tower on #118.700#, N1."},
        {true, true, true, 2000,
         "N1, climb to 3000 feet, turn left heading #270#. Cleared visual runway *28L* approach",
         "Climb to 3000 feet, turn left heading #270#. Cleared visual runway *28L* approach, N1."},
        {true, true, false, 2700, "N1, maintain 3000 feet. Cleared visual runway *28L* approach",
         "Maintain 3000 feet. Cleared visual runway *28L* approach, N1."},
        {true, true, false, 3100, "N1, descend to 3000 feet. Cleared visual runway *28L* approach",
         "Descend to 3000 feet. Cleared visual runway *28L* approach, N1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pipeline.clear();
        pilotObj.HandoffTorreComunicato = false;
        pilotObj.actualFrequency = c.onTower ? kTower : kApproach;
        pilotObj.frequenzaObiettivoHandoffOnly = c.onTower ? kTower : 0.0;
        pilotObj.nextFrequencyName = c.onTower ? "TOWER" : "";
        pilotObj.finalDescentTargetFeet = c.descent ? 3000 : 0;
        pilotObj.alt = c.altFt;
        pilotObj.category = MEDIUM;
        pilotObj.heading = c.turn ? 300.0f : 270.5f;
        HandOverTowerForLanding(&pilotObj);
        messaggio m = takeOnly();
        EXPECT_EQ(m.id, 610);
        EXPECT_EQ(m.frequencyFilter, FrequencyFilterType::ALL);
        EXPECT_TRUE(m.confirm);
        EXPECT_STREQ(m.text, c.text);
        EXPECT_STREQ(m.response, c.readback);
        EXPECT_TRUE(pilotObj.HandoffTorreComunicato);
        EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Landing);
        EXPECT_EQ(atcFlow.phase, ATCPhase::ARRIVAL_TOWER);
        EXPECT_EQ(pilotObj.handOffTo, "Portland Intl tower");
        EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, c.onTower ? 0.0 : kTower);
        EXPECT_EQ(pilotObj.nextFrequencyName, c.onTower ? "" : "TOWER");

        // The readback ends the final descent's part and frees the radio.
        CopyText(response, sizeof response, m.response);
        pilotObj.isRadioBusy = 1;
        m.onProcessed(&pilotObj);
        EXPECT_STREQ(takeOnly().text, c.readback);
        EXPECT_EQ(pilotObj.finalDescentTargetFeet, 0);
        EXPECT_EQ(pilotObj.isRadioBusy, 0);
    }
}

// Headings are rounded to 5 degrees (357 to 355, 358 to 360); an error of exactly 2.5
// degrees gives no turn; an airport without a tower frequency is handed over on 126.850.
TEST_F(LandingHandoffTest, HeadingRoundingTurnThresholdAndDefaultTower) {
    struct Case {
        float bearing, heading;
        const char* expected;  // the turn part, or "" for none
    };
    const Case cases[] = {
        {357.5f, 20.0f, "turn left heading #355#. "}, {358.5f, 20.0f, "turn left heading #360#. "}, {0.0f, 12.5f, ""},
        {0.0f, 12.6f, "turn left heading #010#. "},   {90.0f, 60.0f, "turn right heading #090#. "},
    };
    pilotObj.actualFrequency = kTower;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bearing);
        pipeline.clear();
        pilotObj.HandoffTorreComunicato = false;
        pilotObj.magneticVariation = 0.0f;
        if (c.bearing == 0.0f) {
            // Due north with 10 degrees of variation added: a bearing of exactly 10.
            pilotObj.magneticVariation = 10.0f;
            pilotObj.lon = -122.5;  // the same longitude in float and double
            pilotObj.RunwayArrival.lat = static_cast<float>(pilotObj.lat + 0.1);
            pilotObj.RunwayArrival.lon = static_cast<float>(pilotObj.lon);
        } else {
            placeRunwayAt(c.bearing);
        }
        pilotObj.heading = c.heading;
        HandOverTowerForLanding(&pilotObj);
        EXPECT_EQ(
            std::string(takeOnly().text),
            std::string("N1, ") + c.expected + (*c.expected ? "Cleared" : "cleared") + " visual runway *28L* approach");
    }

    pipeline.clear();
    pilotObj.HandoffTorreComunicato = false;
    pilotObj.arrivalAirport.towerFrequency = 0.0;
    pilotObj.actualFrequency = kApproach;
    pilotObj.heading = 270.0f;
    pilotObj.magneticVariation = 0.0f;
    placeRunwayAt(270.0f);
    HandOverTowerForLanding(&pilotObj);
    EXPECT_NE(std::string(takeOnly().text).find("Contact tower on #126.850#"), std::string::npos);
    EXPECT_EQ(pilotObj.arrivalAirport.towerFrequency, 126850.0);
    EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, 126850.0);
}

// The heading given with the clearance is the one to the arrival's point flown to next, as
// AutoFly and a user obeying it fly the arrival; it is straight to the threshold only when
// that is the point. Kotzebue (PAOT): arriving over the field's VOR (OTZ), 0.7 nm east of
// the threshold of 27, heading 011, the arrival turns the aircraft round through an
// approximation point 16 nm out to the north-east, so the turn is right to 070, never left
// onto the runway behind it. The turn said is the one onto the heading said, in precise
// headings too (where the heading is not rounded).
TEST_F(LandingHandoffTest, HeadingLeadsToTheArrivalPointFlownToNext) {
    struct Point {
        float bearingTrue, nm;  // from the aircraft
    };
    struct Case {
        const char* geometry;
        int landingType;
        bool precise;
        double lat, lon;
        float variation, heading;
        Point runway;
        Point active;  // the plan entry flown to next (the runway itself when nm is 0)
        const char* expected;
    };
    const Case cases[] = {
        {"PAOT 27 over OTZ, an approximation point ahead", 0, false, 66.88569, -162.53994, -10.0f, 11.0f,
         {272.0f, 0.7f}, {80.0f, 16.0f}, "turn right heading #070#. "},
        {"a localizer's interception point south of the runway", 5, false, 45.60, -122.40, 0.0f, 300.0f,
         {270.0f, 8.0f}, {225.0f, 5.0f}, "turn left heading #225#. "},
        {"a visual approach's final point ahead", 0, false, 45.60, -122.40, 0.0f, 270.0f, {270.0f, 8.0f},
         {200.0f, 6.0f}, "turn left heading #200#. "},
        {"the runway flown to next", 0, false, 45.60, -122.40, 0.0f, 300.0f, {270.0f, 8.0f}, {270.0f, 0.0f},
         "turn left heading #270#. "},
        {"precise heading, a right turn after a left one", 0, true, 45.60, -122.50, 10.0f, 300.0f,
         {250.0f, 8.0f}, {0.0f, 0.0f}, "turn right heading #010#. "},
    };
    pilotObj.actualFrequency = kTower;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        pipeline.clear();
        pilotObj.HandoffTorreComunicato = false;
        pilotObj.RunwayArrival.landingType = c.landingType;
        pilotObj.ilsAltitudeReached = c.landingType != 0;
        preciseHeading = c.precise;
        pilotObj.turnDirectionText = "left";  // from an earlier instruction
        pilotObj.lat = c.lat;
        pilotObj.lon = c.lon;
        pilotObj.magneticVariation = c.variation;
        pilotObj.heading = c.heading;
        placeRunwayAt(c.runway.bearingTrue, c.runway.nm);
        pilotObj.FlightPlan.clear();
        auto add = [&](const char* name, double lat, double lon, int order) {
            pilotObj.AddToFlightPlan(static_cast<float>(lat), static_cast<float>(lon), name, order, 0, 0, 0, 0, 0, 0);
        };
        add("OTZ", c.lat, c.lon, kLegEnroute);
        int active = 2;
        if (c.active.nm > 0.0f) {
            double lat = 0, lon = 0;
            ASSERT_TRUE(FlatEarthDestination(c.lat, c.lon, c.active.bearingTrue, c.active.nm, &lat, &lon));
            add("Approximation", lat, lon, kLegApproach);
            active = 1;
        } else if (c.precise) {
            // Due north with 10 degrees of variation added: a bearing of exactly 10.
            add("ILS", static_cast<float>(c.lat + 0.1), static_cast<float>(c.lon), kLegFinal);
            active = 1;
        } else {
            add("ILS", c.lat, c.lon, kLegFinal);
        }
        add("Runway", pilotObj.RunwayArrival.lat, pilotObj.RunwayArrival.lon, kLegRunway);
        pilotObj.actualFlightPlanIndex = active;
        HandOverTowerForLanding(&pilotObj);
        const char* type = c.landingType == 5 ? "localizer" : "visual";
        EXPECT_EQ(std::string(takeOnly().text),
                  std::string("N1, ") + c.expected + "Cleared " + type + " runway *28L* approach");
    }
    preciseHeading = false;
}

// The heading given with the clearance is corrected for the wind by the one-in-sixty rule (60 x
// crosswind / true airspeed degrees), with the airspeed and the wind as the navigation reads them from the simulator.
// While AutoFly holds the plane path the flight model is off and true_airspeed keeps what it
// had (0 from the start): the airspeed is then the local velocity AutoFly writes less the
// wind. Torrance to Van Nuys, the wind from 250 at 25 kt, 135 kt along a course of 322: about
// 10 degrees into the wind, where an airspeed read as 0 gave 64. The wind's direction is true,
// the heading magnetic; no airspeed above the crosswind gives no correction.
TEST_F(LandingHandoffTest, HeadingSaidIsCorrectedForTheWindByTheAirspeedRead) {
    struct Case {
        const char* what;
        bool pathHeld;     // AutoFly holds the plane path
        float knots;       // over the ground along the course (path held), else true_airspeed
        float courseTrue;  // to the runway
        float variation;   // magnetic = true + variation
        int windFrom, windKnots;
        const char* heading;  // said (precise headings)
    };
    const Case cases[] = {
        {"path held, wind from the left: left into it", true, 135.0f, 322.3f, 0.0f, 250, 25, "312"},
        {"path held, east variation: the wind turned into the magnetic frame", true, 135.0f, 334.1f, -12.0f, 250, 25,
         "311"},
        {"flight model, 120 kt, 20 kt straight from the right", false, 120.0f, 270.3f, 0.0f, 360, 20, "280"},
        {"flight model, an airspeed that reads nothing", false, 0.0f, 322.3f, 0.0f, 250, 25, "322"},
        {"flight model, a crosswind above the airspeed", false, 20.0f, 322.3f, 0.0f, 250, 25, "322"},
    };
    constexpr double kMetresPerSecondPerKnot = 0.514444;
    DataRefs_FindRemaining(12000);
    pilotObj.actualFrequency = kTower;
    preciseHeading = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pipeline.clear();
        pilotObj.HandoffTorreComunicato = false;
        pilotObj.magneticVariation = c.variation;
        pilotObj.heading = 340.0f;
        placeRunwayAt(c.courseTrue);
        cachedWindHeading = c.windFrom;
        cachedWindSpeed = c.windKnots;
        const double mps = c.knots * kMetresPerSecondPerKnot;
        const double course = c.courseTrue * 3.141592653589793 / 180.0;
        std::string error;
        ASSERT_TRUE(
            xpsim::setDatarefValues("sim/operation/override/override_planepath", {c.pathHeld ? 1.0 : 0.0}, &error))
            << error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/flightmodel/position/local_vx", {mps * std::sin(course)}, &error));
        ASSERT_TRUE(xpsim::setDatarefValues("sim/flightmodel/position/local_vz", {-mps * std::cos(course)}, &error));
        ASSERT_TRUE(
            xpsim::setDatarefValues("sim/flightmodel/position/true_airspeed", {c.pathHeld ? 0.0 : mps}, &error));
        NaviCheck_Setup(&pilotObj);
        HandOverTowerForLanding(&pilotObj);
        EXPECT_EQ(std::string(takeOnly().text),
                  std::string("N1, turn left heading #") + c.heading + "#. Cleared visual runway *28L* approach");
    }
    preciseHeading = false;
    std::string error;
    xpsim::setDatarefValues("sim/operation/override/override_planepath", {0.0}, &error);
}

// An instrument approach is handed to the tower only with its final descent (runway +
// 3,000 ft) clear of the highest obstacle by the category's margin less 500 ft (at least
// 1,000 ft); the hand-off then includes the descent.
TEST_F(LandingHandoffTest, FinalDescentCheckAgainstObstacles) {
    struct Case {
        const char* name;
        int landingType;
        bool vfr;
        int category;
        int obstacle;
        bool handedOff;
    };
    // Runway at 500 ft: the final descent is to 3,500 ft.
    const Case cases[] = {
        {"ILS, MEDIUM, obstacle 2,000 ft: safe 3,500", 4, false, MEDIUM, 2000, true},
        {"ILS, MEDIUM, obstacle 2,001 ft: safe 3,600", 4, false, MEDIUM, 2001, false},
        {"localizer, LIGHT margin 1,000 ft, obstacle 2,500", 5, false, LIGHT, 2500, true},
        {"localizer, LIGHT, obstacle 2,550", 5, false, LIGHT, 2550, false},
        {"ILS, SUPER margin 2,000 ft, obstacle 1,500", 4, false, SUPER, 1500, true},
        {"ILS, SUPER, obstacle 1,600", 4, false, SUPER, 1600, false},
        {"visual approach: no final descent", 0, false, MEDIUM, 0, false},
        {"VFR flight: no final descent", 4, true, MEDIUM, 0, false},
    };
    pilotObj.RunwayArrival.heightft = 500;
    pilotObj.heading = 270.0f;
    pilotObj.alt = 6000.0f;  // coming down from above the final approach altitude
    pilotObj.actualFrequency = kApproach;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pipeline.clear();
        atcFlow.Transition(ATCPhase::ENROUTE);
        pilotObj.HandoffTorreComunicato = pilotObj.ilsAltitudeReached = false;
        pilotObj.finalDescentTargetFeet = 0;
        pilotObj.RunwayArrival.landingType = c.landingType;
        pilotObj.vfrFlight = c.vfr;
        pilotObj.category = c.category;
        pilotObj.ostacoloMassimoFt = c.obstacle;
        EXPECT_EQ(Approach_TryFinalDescentTowerHandoff(&pilotObj), c.handedOff);
        EXPECT_EQ(pilotObj.HandoffTorreComunicato, c.handedOff);
        if (!c.handedOff) {
            EXPECT_TRUE(pipeline.isEmpty());
            EXPECT_FALSE(pilotObj.ilsAltitudeReached);
            continue;
        }
        const messaggio m = takeOnly();
        EXPECT_NE(std::string(m.text).find(", descend to 3500 feet"), std::string::npos) << m.text;
        EXPECT_EQ(pilotObj.finalDescentTargetFeet, 3500);
        EXPECT_EQ(pilotObj.altezzaDiscesaFeet, 3500);
        EXPECT_EQ(pilotObj.clearedFL, 35);
        EXPECT_TRUE(pilotObj.ilsAltitudeReached);
        EXPECT_EQ(pilotObj.todReached, 1);
        EXPECT_EQ(atcFlow.phase, ATCPhase::ARRIVAL_TOWER);
    }

    // The instrument hand-off itself waits for the final descent.
    pipeline.clear();
    pilotObj.vfrFlight = false;
    pilotObj.RunwayArrival.landingType = 4;
    pilotObj.HandoffTorreComunicato = pilotObj.ilsAltitudeReached = false;
    HandOverTowerForLanding(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_FALSE(pilotObj.HandoffTorreComunicato);
}

// Whether Approach may clear the flight for the approach from where it is: an IFR flight no
// higher above the runway (30 ft) than a 3-degree path (318 ft a mile) from its distance to
// the threshold plus 1,000 ft, or within 500 ft of the final approach altitude (3,000 ft above
// the runway, or the lowest one clear of the obstacles ahead); a VFR flight always.
TEST_F(LandingHandoffTest, ApproachClearanceOnlyWithinReachOfTheGlidePath) {
    struct Case {
        const char* name;
        float distanceNm;
        float aboveRunwayFt;
        int obstacleFt;
        bool vfr;
        bool within;
    };
    const Case cases[] = {
        {"8 nm out, on the path and margin (3,547 ft)", 8.0f, 3540.0f, 0, false, true},
        {"8 nm out, 6,000 ft up", 8.0f, 6000.0f, 0, false, false},
        {"20 nm out, 6,000 ft up (path and margin 7,368 ft)", 20.0f, 6000.0f, 0, false, true},
        {"20 nm out, 8,000 ft up", 20.0f, 8000.0f, 0, false, false},
        {"2 nm out at the final approach altitude", 2.0f, 3400.0f, 0, false, true},
        {"2 nm out, 600 ft above the final approach altitude", 2.0f, 3600.0f, 0, false, false},
        {"2 nm out at the altitude clear of a 3,000-ft obstacle (4,500 ft)", 2.0f, 4900.0f, 3000, false, true},
        {"VFR, 2 nm out, 10,000 ft up", 2.0f, 10000.0f, 0, true, true},
    };
    pilotObj.RunwayArrival.landingType = 4;
    pilotObj.category = MEDIUM;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double lat = 0, lon = 0;
        ASSERT_TRUE(FlatEarthDestination(pilotObj.lat, pilotObj.lon, 270.0f, c.distanceNm, &lat, &lon));
        pilotObj.RunwayArrival.lat = static_cast<float>(lat);
        pilotObj.RunwayArrival.lon = static_cast<float>(lon);
        pilotObj.alt = pilotObj.RunwayArrival.heightft + c.aboveRunwayFt;
        pilotObj.ostacoloMassimoFt = c.obstacleFt;
        pilotObj.vfrFlight = c.vfr;
        EXPECT_EQ(Approach_WithinGlidePathReach(&pilotObj), c.within);
    }
}

}  // namespace file_ApproachCallsTest
