// The arrival tower's exchanges called directly on a fresh flight: the first call and
// "continue approach", the landing clearance by the wind, the call after touchdown by the
// ground frequency and the parking's name (and the rebuke for a landing on another runway),
// and the missed approach with its altitude, heading and readback.
#include "FreshFlight.h"

#include "XPLMProcessing.h"

#include "atc/ATCFlowState.h"
#include "atc/ArrivalGround.h"
#include "atc/TowerArrival.h"
#include "base/AircraftProfile.h"
#include "base/FixedText.h"
#include "base/Random.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

namespace file_TowerArrivalTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kTower = 118700, kGround = 121900;

class TowerArrivalTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        transLevelFLDep = transLevelFLArr = 180;
        preciseHeading = false;
        pilotObj.SetPilotName("N1");
        pilotObj.arrFullName = "Portland Intl";
        CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "28L");
        pilotObj.arrivalAirport.towerFrequency = kTower;
        pilotObj.arrivalAirport.groundFrequency = kGround;
        pilotObj.actualFrequency = kTower;
        xpsim::runSeconds(1.0);  // a clock past 0
    }
    void TearDown() override {
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        FreshFlightTest::TearDown();
    }
    // The one queued message, taken off the queue.
    static messaggio takeOnly() {
        EXPECT_EQ(pipeline.size(), 1);
        return pipeline.dequeueNext();
    }
};

bool contains(const char* text, const char* part) { return std::string(text).find(part) != std::string::npos; }

}  // namespace

// The pilot's first call on final, answered without a readback: the landing clearance may
// follow once the tower has answered.
TEST_F(TowerArrivalTest, FirstCallOnFinalIsAnsweredWithContinueApproach) {
    allowNonStandardPhraseology = true;
    for (int draw = 0; draw < 20; ++draw) {
        Random_Seed(static_cast<unsigned>(draw));
        pipeline.clear();
        pilotObj.targetAirportTowerInitialCallDone = 0;
        pilotObj.frequenzaObiettivoHandoffOnly = kTower;
        TowerArrival_InitialCall(&pilotObj);
        messaggio call = takeOnly();
        EXPECT_EQ(call.id, 710);
        EXPECT_TRUE(call.isPilot);
        EXPECT_EQ(call.frequencyFilter, FrequencyFilterType::TOWER);
        EXPECT_TRUE(std::regex_search(call.text, std::regex("^(Portland Intl )?Tower, .*N1.*28L")) ||
                    std::regex_search(call.text, std::regex("^Portland Intl Tower, .*N1")))
            << call.text;
        EXPECT_EQ(pilotObj.targetAirportTowerInitialCallDone, 0) << "not before the tower answers";
        ASSERT_EQ(call.onProcessed, &TowerArrival_InitialCallResponse);
        call.onProcessed(&pilotObj);
        const messaggio answer = takeOnly();
        EXPECT_FALSE(answer.isPilot);
        EXPECT_FALSE(answer.confirm);
        EXPECT_TRUE(std::regex_search(answer.text, std::regex("^N1, .*continue"))) << answer.text;
        EXPECT_EQ(pilotObj.targetAirportTowerInitialCallDone, 1);
        EXPECT_EQ(pilotObj.isRadioBusy, 0);
        EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, 0.0);
    }
}

// The clearance gives the wind's direction and speed above 2 kt and "calm" at 2 kt or less;
// its readback is what clears the aircraft to land.
TEST_F(TowerArrivalTest, LandingClearanceGivesTheWindOrCalm) {
    struct Case {
        const char* name;
        int speed, direction;
        const char* wind;  // what every variant says of the wind, or null for "nothing"
    };
    const Case cases[] = {
        {"2 kt", 2, 270, "'wind' calm"},
        {"0 kt", 0, 0, "'wind' calm"},
        {"10 kt from 090", 10, 90, "'wind' #90# degrees 10 knots"},
        {"3 kt from 275", 3, 275, "'wind' #275# degrees 3 knots"},
    };
    allowNonStandardPhraseology = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cachedWindSpeed = c.speed;
        cachedWindHeading = c.direction;
        for (int draw = 0; draw < 30; ++draw) {
            Random_Seed(static_cast<unsigned>(draw));
            pipeline.clear();
            pilotObj.clearedToLand = 0;
            ComunicaClearedToLand(&pilotObj);
            messaggio m = takeOnly();
            EXPECT_EQ(m.id, 760);
            EXPECT_EQ(m.frequencyFilter, FrequencyFilterType::TOWER);
            EXPECT_TRUE(m.confirm);
            EXPECT_TRUE(contains(m.text, "unway *28L*")) << m.text;
            EXPECT_TRUE(contains(m.text, "cleared to land")) << m.text;
            EXPECT_TRUE(contains(m.text, "N1")) << m.text;
            // The calm form of the "no delay" variant does not mention the wind.
            const bool quietVariant = contains(m.text, "no delay") && c.speed <= 2;
            EXPECT_TRUE(quietVariant || contains(m.text, c.wind)) << m.text;
            EXPECT_FALSE(c.speed <= 2 && contains(m.text, "knots")) << m.text;
            EXPECT_EQ(pilotObj.clearedToLand, 0) << "only the readback clears to land";
            ASSERT_EQ(m.onProcessed, &ComunicaClearedToLandReadback);
            pilotObj.cicloMissed = 1;
            pilotObj.destroyMissedApproach = true;
            m.onProcessed(&pilotObj);
            const messaggio readback = takeOnly();
            EXPECT_TRUE(readback.isPilot);
            EXPECT_TRUE(std::regex_search(readback.text, std::regex("(R|r)unway \\*28L\\*.*, N1$"))) << readback.text;
            EXPECT_EQ(pilotObj.clearedToLand, 1);
            EXPECT_EQ(pilotObj.cicloMissed, 0);
            EXPECT_FALSE(pilotObj.destroyMissedApproach);
        }
    }
}

// Asked again, the clearance is given again.
TEST_F(TowerArrivalTest, LandingClearanceSayAgainGivesItAgain) {
    cachedWindSpeed = 12;
    cachedWindHeading = 280;
    ComunicaClearedToLand(&pilotObj);
    pipeline.enterWaitingState(pipeline.dequeueNext());
    pipeline.onSayAgain();
    messaggio ask = takeOnly();
    EXPECT_EQ(ask.id, 750);
    EXPECT_TRUE(ask.isPilot);
    ASSERT_NE(ask.onProcessed, nullptr);
    ask.onProcessed(&pilotObj);
    const messaggio again = takeOnly();
    EXPECT_EQ(again.id, 760);
    EXPECT_TRUE(contains(again.text, "#280# degrees 12 knots")) << again.text;
}

// After touchdown: with a ground frequency the tower hands over to ground (790); without
// one it sends the aircraft to its parking (820), saying a gate, terminal or ramp as named
// (case-sensitive) and any other stand as "parking <name>".
TEST_F(TowerArrivalTest, VacateInstructionByGroundFrequencyAndParkingName) {
    struct Case {
        const char* name;
        double ground;
        const char* parking;
        int id;
        const char* ending;
    };
    const Case cases[] = {
        {"ground frequency", kGround, "gate 12", 790, "vacate runway *28L*, contact ground on #121.900# when vacated"},
        {"no ground, gate 12", 0, "gate 12", 820, "vacate runway *28L*, taxi to gate 12"},
        {"no ground, Gate 12", 0, "Gate 12", 820, "vacate runway *28L*, taxi to parking Gate 12"},
        {"no ground, terminal B", 0, "terminal B", 820, "vacate runway *28L*, taxi to terminal B"},
        {"no ground, west ramp", 0, "west ramp", 820, "vacate runway *28L*, taxi to west ramp"},
        {"no ground, stand 5", 0, "stand 5", 820, "vacate runway *28L*, taxi to parking stand 5"},
        {"no ground, no parking", 0, "", 820, "vacate runway *28L*, taxi to parking"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pipeline.clear();
        atcFlow.Transition(ATCPhase::ARRIVAL_TOWER);
        pilotObj.handOffTo.clear();
        pilotObj.arrivalAirport.groundFrequency = c.ground;
        pilotObj.finalParkingName = c.parking;
        Tower_RunwayVacated(&pilotObj);
        EXPECT_EQ(atcFlow.phase, ATCPhase::LANDED);
        const messaggio m = takeOnly();
        EXPECT_EQ(m.id, c.id);
        EXPECT_EQ(m.frequencyFilter, FrequencyFilterType::TOWER);
        EXPECT_TRUE(m.confirm);
        EXPECT_EQ(std::string(m.text), std::string("N1, ") + c.ending);
        EXPECT_EQ(m.onProcessed, c.id == 790 ? &Tower_RunwayVacatedReadback : &Ground_InitialCallReadback);
        EXPECT_EQ(m.onSayAgain, &Tower_RunwayVacatedSayAgain);
        EXPECT_EQ(pilotObj.handOffTo, c.ground > 0 ? "ground" : "");
    }

    // Non-standard phraseology draws from four forms, each keeping the id and the ending.
    allowNonStandardPhraseology = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pilotObj.arrivalAirport.groundFrequency = c.ground;
        pilotObj.finalParkingName = c.parking;
        for (int draw = 0; draw < 12; ++draw) {
            Random_Seed(static_cast<unsigned>(draw));
            pipeline.clear();
            Tower_RunwayVacated(&pilotObj);
            const messaggio m = takeOnly();
            EXPECT_EQ(m.id, c.id);
            const std::string text = m.text;
            const std::string standardEnd = std::strstr(c.ending, "*28L*, ") + std::strlen("*28L*, ");
            if (c.ground > 0) {
                EXPECT_TRUE(contains(m.text, "ground on #121.900#")) << text;
            } else if (*c.parking == '\0') {
                EXPECT_TRUE(std::regex_search(text, std::regex("taxi to parking( of your choice)?$"))) << text;
            } else {
                EXPECT_EQ(text.substr(text.size() - standardEnd.size()), standardEnd);
            }
        }
    }
}

// A landing on another runway than the one cleared is rebuked naming both; the readback
// says "immediately" and the hand-off to ground waits until the runway is left.
TEST_F(TowerArrivalTest, WrongRunwayIsRebukedAndReadBackImmediately) {
    CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "28R");
    CopyText(pilotObj.clearedRunwayName, sizeof pilotObj.clearedRunwayName, "28L");
    pilotObj.landedOnWrongRunway = true;
    for (const double ground : {kGround, 0.0}) {
        SCOPED_TRACE(ground);
        pipeline.clear();
        pilotObj.arrivalAirport.groundFrequency = ground;
        pilotObj.targetRunwayVacated = 0;
        pilotObj.frequenzaObiettivoHandoffOnly = 0.0;
        pilotObj.nextFrequencyName.clear();
        Tower_RunwayVacated(&pilotObj);
        messaggio m = takeOnly();
        EXPECT_EQ(m.id, 790) << "the rebuke is 790 with or without ground";
        const std::string expected =
            std::string(
                "N1, landing runway *28R* was not authorized, you were cleared runway *28L*. Vacate immediately") +
            (ground > 0 ? ", contact ground on #121.900# when vacated" : "");
        EXPECT_EQ(std::string(m.text), expected);
        ASSERT_EQ(m.onProcessed, &Tower_RunwayVacatedReadback);
        pilotObj.isRadioBusy = 1;
        m.onProcessed(&pilotObj);
        const messaggio readback = takeOnly();
        EXPECT_TRUE(readback.isPilot);
        EXPECT_EQ(std::string(readback.text),
                  ground > 0 ? "Vacating runway *28R* immediately, ground on #121.900# when vacated, N1"
                             : "Vacating runway *28R* immediately, N1");
        EXPECT_EQ(pilotObj.isRadioBusy, 0);
        EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, 0.0) << "still on the runway";
        EXPECT_EQ(pilotObj.nextFrequencyName, ground > 0 ? "GROUND" : "");
    }

    // Read back once off the runway: the hand-off to ground is due at once.
    pipeline.clear();
    pilotObj.landedOnWrongRunway = false;
    pilotObj.arrivalAirport.groundFrequency = kGround;
    pilotObj.targetRunwayVacated = 1;
    Tower_RunwayVacatedReadback(&pilotObj);
    EXPECT_EQ(std::string(takeOnly().text), "Vacating runway *28R*, ground on #121.900#, N1");
    EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, kGround);
}

// A landing the tower was never told of: ground's frequency, or the parking, without the
// vacate part; the flow is left as it is.
TEST_F(TowerArrivalTest, LandingWithoutTheTowerGetsGroundOrTheParking) {
    atcFlow.Transition(ATCPhase::APPROACH);
    Tower_RunwayVacatedResponse(&pilotObj);
    messaggio m = takeOnly();
    EXPECT_EQ(m.id, 790);
    EXPECT_STREQ(m.text, "N1, contact ground on #121.900#");
    EXPECT_EQ(pilotObj.handOffTo, "ground");
    pilotObj.arrivalAirport.groundFrequency = 0.0;
    pilotObj.finalParkingName = "Gate 12";
    Tower_RunwayVacatedResponse(&pilotObj);
    m = takeOnly();
    EXPECT_EQ(m.id, 820);
    EXPECT_STREQ(m.text, "N1, taxi to parking Gate 12");
    EXPECT_EQ(m.onProcessed, &Ground_InitialCallReadback);
    EXPECT_EQ(atcFlow.phase, ATCPhase::APPROACH);
}

// The missed-approach altitude: the runway's elevation + 7,000 ft to the next 1,000 ft,
// the present altitude and the obstacle with its margin, each to the next 500 ft.
TEST_F(TowerArrivalTest, MissedApproachAltitude) {
    struct Case {
        const char* name;
        float runwayFt, airportFt, alt;
        int obstacle, category, expected;
        double terrainSafe;  // obstacle + margin; 0 without an obstacle
    };
    const Case cases[] = {
        {"field 500 ft at 1,800 ft, obstacles lower", 500, 0, 1800, 300, MEDIUM, 8000, 2300},
        {"no runway height: the airport's", 0, 500, 1800, 0, MEDIUM, 8000, 0},
        {"field at sea level", 0, 0, 900, 0, MEDIUM, 7000, 0},
        {"already higher", 500, 0, 8200, 0, MEDIUM, 8500, 0},
        {"flat obstacle: the obstacle clearance is the larger margin", 500, 0, 1800, 4700, MEDIUM, 8000, 6700},
        {"mountain obstacle", 500, 0, 1800, 9000, MEDIUM, 11500, 11500},
        {"mountain obstacle, SUPER", 500, 0, 1800, 9000, SUPER, 12000, 12000},
        {"LIGHT over 3,000 ft: mountainous", 500, 0, 1800, 6900, LIGHT, 8500, 8400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pilotObj.RunwayArrival.heightft = c.runwayFt;
        pilotObj.arrAirportHeightFt = c.airportFt;
        pilotObj.alt = c.alt;
        pilotObj.category = c.category;
        pilotObj.terrainSafeAltitudeFt = 0.0;
        EXPECT_EQ(Tower_MissedApproachAltitude(&pilotObj, c.obstacle), c.expected);
        EXPECT_EQ(pilotObj.terrainSafeAltitudeFt, c.terrainSafe);
    }
}

// Going around: queued landing calls are dropped, the flow is back at DEPARTURE, the tower
// gives the heading to the rebuilt arrival and the committed altitude, and the readback
// makes the flight airborne again with the landing hand-off to come once more.
TEST_F(TowerArrivalTest, MissedApproachPurgesTheLandingCallsAndClimbsTheFlight) {
    atcFlow.Transition(ATCPhase::ARRIVAL_TOWER);
    pilotObj.flightPhase = FlightPhase::Landing;
    pilotObj.HandoffTorreComunicato = pilotObj.ilsAltitudeReached = true;
    pilotObj.clearedToLand = 1;
    pilotObj.RunwayArrival.heightft = 500;
    pilotObj.arrAirportHeightFt = 500;
    pilotObj.alt = 1800;
    pilotObj.agl = 300 / 3.28084f;
    pilotObj.lat = 45.60;
    pilotObj.lon = -122.70;
    pilotObj.heading = 100;
    for (const int id : {760, 750, 610, 600, 525}) {
        messaggio queued = kEmptyMessage;
        queued.id = id;
        pipeline.enqueue(queued);
    }
    Tower_MissedApproach(&pilotObj);
    EXPECT_EQ(atcFlow.phase, ATCPhase::DEPARTURE);
    EXPECT_TRUE(pilotObj.destroyMissedApproach);
    EXPECT_EQ(pilotObj.altezzaDiscesaFeet, 8000);
    EXPECT_EQ(pilotObj.clearedFL, 80);
    EXPECT_GT(pilotObj.lastFixSwitchTime, XPLMGetElapsedTime() + 100.0f) << "no fix skipped for a while";
    ASSERT_EQ(pipeline.size(), 2) << "the queued landing calls are gone";
    EXPECT_EQ(pipeline.dequeueNext().id, 525);
    messaggio call = pipeline.dequeueNext();
    EXPECT_EQ(call.id, 910);
    EXPECT_TRUE(call.isPilot);
    EXPECT_TRUE(std::regex_search(call.text, std::regex("Tower, (N1 going around|N1, missed approach)"))) << call.text;

    // Straight out along the runway: its heading (true in the slot) made magnetic, rounded to 5
    // degrees, with the turn toward it, or "fly heading" on the heading flown; never the way to
    // the active plan fix behind the aircraft (270).
    pilotObj.FlightPlan.clear();
    pilotObj.AddToFlightPlan(45.60f, -122.90f, "WEST", 4, 0, 80, 0, 0, 0, 0);
    pilotObj.actualFlightPlanIndex = 0;
    std::snprintf(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "10");
    pilotObj.RunwayArrival.lat = 45.60f;
    pilotObj.RunwayArrival.lon = -122.68f;
    ASSERT_EQ(call.onProcessed, &Tower_MissedApproachResponse);
    struct Case {
        float trueHeading, variation;
        const char *heading, *response;
    };
    messaggio instruction = kEmptyMessage;
    for (const Case& c :
         {Case{110.0f, -22.0f, "090", "Going around, turn left heading #090#, climb and maintain 8000 feet, N1"},
          Case{98.0f, 0.0f, "100", "Going around, fly heading #100#, climb and maintain 8000 feet, N1"}}) {
        pilotObj.RunwayArrival.heading = c.trueHeading;
        pilotObj.magneticVariation = c.variation;
        call.onProcessed(&pilotObj);
        instruction = takeOnly();
        EXPECT_EQ(instruction.id, 920);
        EXPECT_TRUE(instruction.confirm);
        EXPECT_TRUE(std::regex_search(instruction.text, std::regex(std::string("^N1, go around.*heading #") +
                                                                   c.heading + "#, climb.* 8000 feet$")))
            << instruction.text;
        EXPECT_STREQ(instruction.response, c.response);
    }

    CopyText(response, sizeof response, instruction.response);
    pilotObj.todReached = 1;
    pilotObj.arrivalState = 0;
    pilotObj.isRadioBusy = 1;
    ASSERT_EQ(instruction.onProcessed, &Tower_MissedApproachReadback);
    instruction.onProcessed(&pilotObj);
    EXPECT_STREQ(takeOnly().text, instruction.response);
    EXPECT_EQ(pilotObj.clearedToLand, 0);
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Airborne);
    EXPECT_EQ(atcFlow.phase, ATCPhase::DEPARTURE);
    EXPECT_EQ(pilotObj.cicloMissed, 1);
    EXPECT_FALSE(pilotObj.HandoffTorreComunicato);
    EXPECT_FALSE(pilotObj.ilsAltitudeReached);
    EXPECT_EQ(pilotObj.todReached, 0) << "no arrival built";
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
}

// The vacate readback is heard where the pilot is. On the tower's frequency it goes to the
// tower, and the hand-off to ground is armed once the runway is left. A pilot who switched to
// ground before reading back (as he may once off the runway), or whose ground works on the
// tower's frequency, is heard there, with nothing left to tune: before, his readback waited
// for the tower's frequency and held ground's exchange behind it for good.
TEST_F(TowerArrivalTest, VacateReadbackIsHeardOnTheFrequencyThePilotIsOn) {
    struct Case {
        const char* name;
        double tower, ground, tuned;
        int vacated;
        FrequencyFilterType heardOn;
        double handoff;
    };
    const Case cases[] = {
        {"on the tower, still on the runway", kTower, kGround, kTower, 0, FrequencyFilterType::TOWER, 0.0},
        {"on the tower, off the runway", kTower, kGround, kTower, 1, FrequencyFilterType::TOWER, kGround},
        {"switched to ground once off the runway", kTower, kGround, kGround, 1, FrequencyFilterType::ALL, 0.0},
        {"ground on the tower's frequency, off the runway", 122100, 122100, 122100, 1, FrequencyFilterType::ALL, 0.0},
    };
    pilotObj.targetAirportTowerInitialCallDone = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pipeline.clear();
        pilotObj.arrivalAirport.towerFrequency = c.tower;
        pilotObj.arrivalAirport.groundFrequency = c.ground;
        pilotObj.actualFrequency = c.tuned;
        pilotObj.targetRunwayVacated = c.vacated;
        pilotObj.frequenzaObiettivoHandoffOnly = 0.0;
        Tower_RunwayVacatedReadback(&pilotObj);
        const messaggio m = takeOnly();
        EXPECT_TRUE(m.isPilot);
        EXPECT_TRUE(contains(m.text, "Vacating runway *28L*, ground on #")) << m.text;
        EXPECT_EQ(m.frequencyFilter, c.heardOn);
        EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, c.handoff);
        EXPECT_EQ(pilotObj.nextFrequencyName, "GROUND");
    }
}

// The pilot's say-again of the vacate instruction, and the tower's answer to it, are heard
// where he asks: on the tower's frequency, anywhere once he has switched to ground's (as his
// readback is), and anywhere when he never called the tower (the answer without the vacate
// part). Before, a pilot on ground's frequency never heard either: both waited for the
// tower's.
TEST_F(TowerArrivalTest, VacateSayAgainIsAnsweredOnTheFrequencyThePilotAskedOn) {
    struct Case {
        const char* name;
        double tuned;
        int towerCalled;
        FrequencyFilterType heardOn;
        const char* answer;
    };
    const Case cases[] = {
        {"on the tower", kTower, 1, FrequencyFilterType::TOWER,
         "N1, vacate runway *28L*, contact ground on #121.900# when vacated"},
        {"switched to ground off the runway", kGround, 1, FrequencyFilterType::ALL,
         "N1, vacate runway *28L*, contact ground on #121.900# when vacated"},
        {"the tower never called", kGround, 0, FrequencyFilterType::ALL, "N1, contact ground on #121.900#"},
    };
    pilotObj.targetRunwayVacated = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pipeline.clear();
        pilotObj.actualFrequency = c.tuned;
        pilotObj.targetAirportTowerInitialCallDone = c.towerCalled;
        Tower_RunwayVacatedSayAgain(&pilotObj);
        const messaggio sayAgain = takeOnly();
        EXPECT_TRUE(sayAgain.isPilot);
        EXPECT_EQ(sayAgain.frequencyFilter, c.heardOn);
        ASSERT_NE(sayAgain.onProcessed, nullptr);
        sayAgain.onProcessed(&pilotObj);
        const messaggio answer = takeOnly();
        EXPECT_FALSE(answer.isPilot);
        EXPECT_STREQ(answer.text, c.answer);
        EXPECT_EQ(answer.frequencyFilter, c.heardOn);
        EXPECT_TRUE(answer.confirm);
        EXPECT_EQ(answer.onProcessed, &Tower_RunwayVacatedReadback);
        EXPECT_EQ(answer.onSayAgain, &Tower_RunwayVacatedSayAgain);
    }
}

}  // namespace file_TowerArrivalTest
