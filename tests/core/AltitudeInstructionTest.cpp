// ATC's altitude instruction: its target, verb and wording for each situation, the cases
// where nothing is sent (and then nothing changes: no cleared level, no busy radio), and
// the altitude controller's gates, corrections and climbs along the SID.
#include "FreshFlight.h"

#include "atc/AltitudeInstruction.h"
#include "atc/HeadingInstruction.h"
#include "base/AircraftProfile.h"
#include "base/Altimeter.h"
#include "base/Random.h"
#include "enroute/AltitudeController.h"
#include "radio/ATCPipeline.h"
#include "radio/DialogueState.h"
#include "radio/RadioState.h"

#include "XPLMProcessing.h"

#include <cmath>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace file_AltitudeInstructionTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class AltitudeInstructionTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        resetInstructionState();
    }
    void TearDown() override {
        resetInstructionState();
        FreshFlightTest::TearDown();
    }
    static void resetInstructionState() {
        pipeline.clear();
        expedite = 0;
        requestedFLChange = false;
        firstCallToThisCenter = false;
        readbackWinIsOpen = dialogIsOpen = 0;
    }
    // An IFR flight climbing out on the Center, at MEDIUM weight, plan FL300.
    static void enroute(float altFt) {
        testsupport::resetFlight();
        resetInstructionState();
        transLevelFLDep = transLevelFLArr = 50;
        pilotObj.SetPilotName("N1");
        pilotObj.category = MEDIUM;
        pilotObj.flightPhase = FlightPhase::Enroute;
        pilotObj.plannedFL = 300;
        pilotObj.alt = altFt;
        pilotObj.autopilotaAttivo = true;
        std::snprintf(pilotObj.nomeFreqCenter, sizeof pilotObj.nomeFreqCenter, "Seattle Center");
        pilotObj.frequenzaCenter = pilotObj.actualFrequency = 125100;
    }
    static void fix(const char* name, int order, int fl) {
        pilotObj.AddToFlightPlan(47.0f, -122.0f, name, order, 512, fl, 0, 0, 0, 0);
    }
};

// text as a regex that matches it literally.
std::string literal(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

struct Case {
    const char* name;
    std::function<void()> setUp;
    std::string text;      // regex of the controller's words
    std::string readback;  // regex of the expected readback
    int id;
    FrequencyFilterType facility;
    int clearedFL;  // after the call
    int expediteAfter;
};

}  // namespace

TEST_F(AltitudeInstructionTest, WordingTargetAndFacilityForEachSituation) {
    const std::string altimeter = printAltimeter(true);
    const Case cases[] = {
        {"climb to the active fix's level",
         [] {
             enroute(5000);
             fix("ALPHA", 2, 200);
         },
         "^N1, climb (now )?to flight level #200#$", "^climbing to flight level #200#, N1\\.$", 520,
         FrequencyFilterType::CENTER, 200, 0},
        {"a fix below the cleared level never lowers it in the climb",
         [] {
             enroute(12000);
             pilotObj.clearedFL = 240;
             fix("ALPHA", 2, 180);
         },
         "^N1, climb (now )?to flight level #240#$", "^climbing to flight level #240#, N1\\.$", 520,
         FrequencyFilterType::CENTER, 240, 0},
        {"descent to the active fix, no transition level in the way",
         [] {
             enroute(25000);
             pilotObj.todReached = 2;
             fix("BRAVO", 3, 150);
         },
         "^N1, descend (to|and maintain|now to) flight level #150#$", "^descending to flight level #150#, N1\\.$", 520,
         FrequencyFilterType::CENTER, 150, 0},
        {"descent through the arrival's transition level gives the altimeter",
         [] {
             enroute(12000);
             transLevelFLArr = 100;
             pilotObj.todReached = 1;
             pilotObj.altezzaDiscesaFeet = 8000;
             fix("CHARLIE", 3, 80);
         },
         "^" + literal("N1, descend to 8000 feet, " + altimeter + ", transition level #100#") + "$",
         "^" + literal("descend to 8000 feet, " + altimeter + ", transition level #100#, N1") + "$", 520,
         FrequencyFilterType::CENTER, 80, 0},
        {"the same descent with the transition level below the fix: the plain wording",
         [] {
             enroute(12000);
             pilotObj.todReached = 1;
             pilotObj.altezzaDiscesaFeet = 8000;
             fix("CHARLIE", 3, 80);
         },
         "^N1, descend (to|and maintain|now to) flight level #80#$", "^descending to flight level #80#, N1\\.$", 520,
         FrequencyFilterType::CENTER, 80, 0},
        {"first call on a new sector at the cleared level: preamble and maintain",
         [] {
             enroute(10040);
             pilotObj.clearedFL = 100;
             pilotObj.lastAnnouncedTargetAlt = 10000;
             firstCallToThisCenter = true;
             fix("DELTA", 2, 100);
         },
         "^N1, (radar contact, |identified, |roger, )?maintain flight level #100#$",
         "^maintaining flight level #100#, N1\\.$", 520, FrequencyFilterType::CENTER, 100, 0},
        {"first call on a new sector on the arrival: a route level above the cleared one is no climb",
         [] {
             enroute(8000);
             pilotObj.clearedFL = 80;
             pilotObj.lastAnnouncedTargetAlt = 8000;
             firstCallToThisCenter = true;
             fix("OLM", 3, 230);
         },
         "^N1, (radar contact, |identified, |roger, )?maintain flight level #80#$",
         "^maintaining flight level #80#, N1\\.$", 520, FrequencyFilterType::CENTER, 80, 0},
        {"LIGHT aircraft 1200 ft low: check your altitude, expedite counts up",
         [] {
             enroute(8800);
             pilotObj.category = LIGHT;
             pilotObj.clearedFL = 100;
             fix("ECHO", 2, 100);
         },
         "^N1, (check your altitude, assigned level is flight level #100#, climb and maintain|you are 1200 feet "
         "below your clearance altitude, climb and maintain) flight level #100#$",
         "^climbing to flight level #100#, N1\\.$", 520, FrequencyFilterType::CENTER, 100, 1},
        {"after five corrections the climb is expedited",
         [] {
             enroute(8800);
             pilotObj.category = LIGHT;
             pilotObj.clearedFL = 100;
             expedite = 5;
             fix("ECHO", 2, 100);
         },
         "^N1, expedite climb to flight level #100#$", "^expedite climb to flight level #100#, N1\\.$", 520,
         FrequencyFilterType::CENTER, 100, 5},
        {"a requested lower cruise level with expedite: plain descend to, read back the same",
         [] {
             enroute(30000);
             pilotObj.plannedFL = 240;
             pilotObj.clearedFL = 240;
             requestedFLChange = true;
             expedite = 6;
             fix("FOXTROT", 2, 0);
         },
         "^N1, cruise altitude flight level #240# approved, descend to flight level #240#$",
         "^cruise altitude flight level #240# approved, descend to flight level #240#, N1$", 520,
         FrequencyFilterType::CENTER, 240, 6},
        {"a requested higher cruise level a hair below the cleared one: maintain the nearest level",
         [] {
             enroute(18998);
             pilotObj.plannedFL = 230;
             pilotObj.clearedFL = 190;
             requestedFLChange = true;
             fix("FOXTROT", 2, 0);
         },
         "^N1, cruise altitude flight level #230# approved, maintain flight level #190#$",
         "^cruise altitude flight level #230# approved, maintaining flight level #190#, N1$", 520,
         FrequencyFilterType::CENTER, 190, 0},
        {"in the approach phase: the approach form on the arrival's own approach",
         [] {
             enroute(9000);
             pilotObj.flightPhase = FlightPhase::Approach;
             transLevelFLArr = 60;
             pilotObj.arrivalAirport.approachFrequency = 124200;
             pilotObj.arrivalAirport.towerFrequency = 118300;
             pilotObj.todReached = 1;
             pilotObj.altezzaDiscesaFeet = 5000;
             fix("GOLF", 4, 50);
             fix("HOTEL", 4, 30);
         },
         "^N1, descend (to|and maintain|now to) 5000 feet$", "^descending to 5000 feet, N1\\.$", 525,
         FrequencyFilterType::APPROACH, 50, 0},
        {"past the top of descent, no descent target nor cleared level: a route level above is no climb",
         [] {
             enroute(2720);
             pilotObj.flightPhase = FlightPhase::Airborne;
             pilotObj.plannedFL = 60;
             pilotObj.todReached = 1;
             fix("SPL", 2, 60);
         },
         "^N1, maintain 2700 feet$", "^maintaining 2700 feet, N1\\.$", 520, FrequencyFilterType::CENTER, 27, 0},
        {"past the top of descent a route level below still takes the aircraft down",
         [] {
             enroute(9000);
             pilotObj.todReached = 1;
             fix("KILO", 3, 70);
         },
         "^N1, descend (to|and maintain|now to) flight level #70#$", "^descending to flight level #70#, N1\\.$", 520,
         FrequencyFilterType::CENTER, 70, 0},
        {"no fix left, below the cleared level: radar contact, climb",
         [] {
             enroute(5000);
             pilotObj.clearedFL = 100;
         },
         "^N1, radar contact, climb and maintain flight level #100#\\.$",
         "^Climb and maintain flight level #100#, N1\\.$", 520, FrequencyFilterType::CENTER, 100, 0},
        {"no fix left, above the cleared level: radar contact, descend",
         [] {
             enroute(14000);
             pilotObj.clearedFL = 100;
         },
         "^N1, radar contact, descend and maintain flight level #100#\\.$",
         "^Descend and maintain flight level #100#, N1\\.$", 520, FrequencyFilterType::CENTER, 100, 0},
        {"flying to the runway with neither a descent target nor a clearance: the field's elevation "
         "is never the level given",
         [] {
             enroute(2176);
             pilotObj.flightPhase = FlightPhase::Approach;
             pilotObj.targetAirportApproachInitialCallDone = 1;
             pilotObj.todReached = 1;
             pilotObj.plannedFL = 30;
             fix("Runway 05L", 6, 1);
         },
         "^N1, maintain 2200 feet$", "^maintaining 2200 feet, N1\\.$", 525, FrequencyFilterType::CENTER, 22, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        ControlloAltitudine(&pilotObj, 0);
        ASSERT_EQ(pipeline.size(), 1);
        const messaggio& m = pipeline.peekNext();
        EXPECT_TRUE(std::regex_search(m.text, std::regex(c.text))) << m.text;
        EXPECT_TRUE(std::regex_search(m.response, std::regex(c.readback))) << m.response;
        EXPECT_EQ(m.id, c.id);
        EXPECT_EQ(m.frequencyFilter, c.facility);
        EXPECT_TRUE(m.confirm);
        EXPECT_FALSE(m.isPilot);
        EXPECT_EQ(pilotObj.clearedFL, c.clearedFL);
        EXPECT_EQ(expedite, c.expediteAfter);
        EXPECT_EQ(pilotObj.isRadioBusy, 1) << "busy while the instruction is on the air";
        EXPECT_FALSE(firstCallToThisCenter);
        EXPECT_FALSE(requestedFLChange);
    }
}

// Whatever keeps an instruction from going out leaves the flight as it was: no cleared
// level, no cooldown, no radio held busy with nothing on the air.
TEST_F(AltitudeInstructionTest, AnInstructionNotSentChangesNothing) {
    struct Skip {
        const char* name;
        std::function<void()> setUp;
    };
    const Skip cases[] = {
        {"the level was already given",
         [] {
             enroute(9700);
             pilotObj.clearedFL = 100;
             pilotObj.lastAnnouncedTargetAlt = 10000;
             fix("ALPHA", 2, 100);
         }},
        {"a climb during an emergency",
         [] {
             enroute(5000);
             pilotObj.clearedFL = 80;
             pilotObj.emergencyDeclared = true;
             fix("ALPHA", 2, 200);
         }},
        {"on the arrival's approach before its initial call",
         [] {
             enroute(9000);
             pilotObj.clearedFL = 80;
             pilotObj.arrivalAirport.approachFrequency = 124200;
             pilotObj.arrivalAirport.towerFrequency = 118300;
             pilotObj.actualFrequency = 124200;
             fix("GOLF", 4, 50);
         }},
        {"IFR departure still on the tower, the Center not tuned",
         [] {
             enroute(3000);
             pilotObj.flightPhase = FlightPhase::Airborne;
             pilotObj.clearedToTakeOff = 1;
             pilotObj.clearedFL = 50;
             pilotObj.actualFrequency = 119900;
             fix("ALPHA", 1, 100);
         }},
        {"VFR departure still on the departure tower",
         [] {
             enroute(3000);
             pilotObj.vfrFlight = true;
             pilotObj.flightPhase = FlightPhase::Airborne;
             pilotObj.clearedToTakeOff = 1;
             pilotObj.clearedFL = 50;
             pilotObj.departureAirport.towerFrequency = 119900;
             pilotObj.actualFrequency = 119900;
             fix("ALPHA", 1, 100);
         }},
        {"no fix left and the level already given",
         [] {
             enroute(5000);
             pilotObj.clearedFL = 100;
             pilotObj.lastAnnouncedTargetAlt = 10000;
         }},
    };
    for (const Skip& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        const int cleared = pilotObj.clearedFL;
        const int announced = pilotObj.lastAnnouncedTargetAlt;
        pilotObj.lastAltitudeCallTime = -1.0f;
        ControlloAltitudine(&pilotObj, 0);
        EXPECT_TRUE(pipeline.isEmpty());
        EXPECT_EQ(pilotObj.isRadioBusy, 0);
        EXPECT_EQ(pilotObj.clearedFL, cleared);
        EXPECT_EQ(pilotObj.lastAnnouncedTargetAlt, announced);
        EXPECT_EQ(pilotObj.lastAltitudeCallTime, -1.0f) << "the cooldown did not start";
    }
}

// The controller corrects a large deviation after two checks a minute apart that find it
// not converging, a smaller one only after three; a converging aircraft (climbing or
// descending at its category's rate, or its deviation shrinking steadily) is left alone.
TEST_F(AltitudeInstructionTest, ControllerCorrectsLargeDeviationsAfterTwoChecksAndSmallOnesAfterThree) {
    xpsim::runSeconds(1.0);  // a clock past 0, which marks "no check yet"
    auto offLevel = [](float altFt, float vSpeed) {
        enroute(altFt);
        pilotObj.clearedFL = 100;
        pilotObj.lastAltitudeCallTime = XPLMGetElapsedTime() - 1000.0f;  // cooldown over
        pilotObj.vSpeed = vSpeed;
        fix("ALPHA", 2, 100);
    };
    offLevel(7500, 0);
    AltitudeController_Update(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_EQ(pilotObj.lowVspeedCount, 1);
    xpsim::runSeconds(60.0);
    AltitudeController_Update(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1) << pilotObj.altMonitorReason;
    EXPECT_NE(std::string(pipeline.peekNext().text).find("flight level #100#"), std::string::npos);
    EXPECT_NE(pilotObj.altMonitorReason.find("correction issued"), std::string::npos);

    offLevel(8500, 1000);  // 1500 ft low, climbing faster than 700 ft/min
    AltitudeController_Update(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_TRUE(pilotObj.convergingToLevel);
    EXPECT_NE(pilotObj.altMonitorReason.find("converging, call suppressed"), std::string::npos);

    // A HEAVY aircraft coming down 600 ft/min (under its 900 ft/min minimum) on a path
    // descent: the deviation, sampled every 5 s, shrinks steadily, so it converges.
    offLevel(15000, -600);
    pilotObj.category = HEAVY;
    for (int sample = 0; sample < 24; ++sample) {  // two minutes
        AltitudeController_Update(&pilotObj);
        xpsim::runSeconds(5.0);
        pilotObj.alt -= 50.0f;
    }
    EXPECT_TRUE(pipeline.isEmpty()) << pipeline.peekNext().text;
    EXPECT_TRUE(pilotObj.convergingToLevel) << pilotObj.altMonitorReason;

    // On its way up to FL100 at 400 ft/min by the shrinking deviation alone while the active
    // fix asks for FL230: that level is due, and given in the plain words.
    offLevel(6500, 400);
    pilotObj.FlightPlan.clear();
    fix("BRAVO", 2, 230);
    std::vector<std::string> said;
    for (int sample = 0; sample < 24; ++sample) {  // two minutes
        AltitudeController_Update(&pilotObj);
        if (!pipeline.isEmpty()) {
            said.push_back(pipeline.peekNext().text);
            pipeline.clear();
            pilotObj.isRadioBusy = 0;
        }
        xpsim::runSeconds(5.0);
        pilotObj.alt += 400.0f / 12.0f;
    }
    ASSERT_EQ(said.size(), 1u) << pilotObj.altMonitorReason;
    EXPECT_TRUE(std::regex_search(said[0], std::regex("^N1, climb (now )?to flight level #230#$"))) << said[0];
    EXPECT_EQ(pilotObj.clearedFL, 230);

    offLevel(8500, 0);
    for (int check = 1; check <= 3; ++check) {
        AltitudeController_Update(&pilotObj);
        AltitudeController_Update(&pilotObj);  // within the same minute: not a new check
        if (check < 3) {
            EXPECT_TRUE(pipeline.isEmpty()) << check;
            EXPECT_EQ(pilotObj.lowVspeedCount, check);
            xpsim::runSeconds(60.0);
        }
    }
    ASSERT_EQ(pipeline.size(), 1) << pilotObj.altMonitorReason;
    EXPECT_TRUE(std::regex_search(pipeline.peekNext().text,
                                  std::regex("check your altitude|1500 feet below your clearance altitude")))
        << pipeline.peekNext().text;
    EXPECT_EQ(pilotObj.lowVspeedCount, 0);

    // Gates: nothing while the radio is busy or the aircraft is low.
    offLevel(7500, 0);
    pilotObj.isRadioBusy = 1;
    AltitudeController_Update(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_NE(pilotObj.altMonitorReason.find("freq unavailable"), std::string::npos) << pilotObj.altMonitorReason;
    offLevel(1200, 0);
    pilotObj.clearedFL = 50;
    AltitudeController_Update(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_NE(pilotObj.altMonitorReason.find("too low"), std::string::npos) << pilotObj.altMonitorReason;
}

// An aircraft left off the level it was told (the level already announced) is corrected in
// a correction's words: a small deviation after three checks a minute apart, a large one at
// once, each again after every interval while it stays off, and after five corrections the
// climb is expedited, once. Each call is read back before the next.
TEST_F(AltitudeInstructionTest, AnAircraftOffItsAnnouncedLevelIsCorrectedUntilItClimbs) {
    xpsim::runSeconds(1.0);  // a clock past 0, which marks "no check yet"
    auto offAnnouncedLevel = [](float altFt) {
        enroute(altFt);
        pilotObj.clearedFL = 100;
        pilotObj.lastAnnouncedTargetAlt = 10000;
        pilotObj.lastAltitudeCallTime = XPLMGetElapsedTime() - 1000.0f;
        fix("ALPHA", 2, 100);
    };
    // The calls of `minutes` minutes, one check every 20 s, each call read back at once.
    auto calls = [](int minutes) {
        std::vector<std::string> said;
        for (int check = 0; check < minutes * 3; ++check) {
            AltitudeController_Update(&pilotObj);
            if (!pipeline.isEmpty()) {
                said.push_back(pipeline.peekNext().text);
                pipeline.clear();
                pilotObj.isRadioBusy = 0;
            }
            xpsim::runSeconds(20.0);
        }
        return said;
    };

    offAnnouncedLevel(9000);  // 1000 ft low for 30 minutes
    const std::vector<std::string> small = calls(30);
    ASSERT_EQ(small.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_TRUE(std::regex_search(small[i], std::regex("^N1, (check your altitude, assigned level is flight level "
                                                           "#100#|you are 1000 feet below your clearance altitude), "
                                                           "climb and maintain flight level #100#$")))
            << i << ": " << small[i];
    EXPECT_EQ(small[5], "N1, expedite climb to flight level #100#");

    // Large deviations, below and above, however far off: the first correction on the check a
    // minute after the first that found the aircraft off, the next once the interval (150 s en
    // route) has passed and a check a minute later still finds it off.
    struct Large {
        float altFt;
        const char* words;
    };
    const Large large[] = {
        {7500,
         "(check your altitude, assigned level is flight level #100#|you are 2500 feet below your clearance "
         "altitude), climb and maintain flight level #100#$"},
        {19000,
         "(check your altitude, assigned level is flight level #100#|you are 9000 feet above your clearance "
         "altitude), descend and maintain flight level #100#$"},
    };
    for (const Large& l : large) {
        SCOPED_TRACE(l.altFt);
        offAnnouncedLevel(l.altFt);
        AltitudeController_Update(&pilotObj);
        EXPECT_TRUE(pipeline.isEmpty()) << pipeline.peekNext().text;
        xpsim::runSeconds(60.0);
        AltitudeController_Update(&pilotObj);
        ASSERT_EQ(pipeline.size(), 1) << pilotObj.altMonitorReason;
        EXPECT_TRUE(std::regex_search(pipeline.peekNext().text, std::regex(std::string("^N1, ") + l.words)))
            << pipeline.peekNext().text;
        pipeline.clear();
        pilotObj.isRadioBusy = 0;
        const std::vector<std::string> next = calls(5);
        ASSERT_EQ(next.size(), 1u) << "5 minutes, checked every 20 s: the next call at 220 s";
        EXPECT_TRUE(std::regex_search(next[0], std::regex(std::string("^N1, ") + l.words))) << next[0];
        EXPECT_EQ(pilotObj.clearedFL, 100);
    }
}

// Along the SID the controller clears the next restriction level when the aircraft is at
// its level, without touching the active fix; after the SID it clears the cruise level once.
TEST_F(AltitudeInstructionTest, ControllerStepsUpTheSidAndThenClimbsToCruise) {
    developerDEBUG = true;
    enroute(8000);
    pilotObj.flightPhase = FlightPhase::Airborne;
    pilotObj.clearedFL = 80;
    pilotObj.lastAltitudeCallTime = XPLMGetElapsedTime() - 1000.0f;
    fix("SID1", 1, 80);
    fix("SID2", 1, 140);
    fix("SID3", 1, 120);
    fix("ENR1", 2, 0);
    AltitudeController_Update(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1) << pilotObj.altMonitorReason;
    EXPECT_TRUE(std::regex_search(pipeline.peekNext().text, std::regex("^N1, climb (now )?to flight level #120#$")))
        << pipeline.peekNext().text;
    EXPECT_EQ(pilotObj.clearedFL, 120) << "the lowest level above the cleared one";
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, 0) << "the active fix stays";
    for (const std::string& line : xpsim::logLines())
        EXPECT_EQ(line.find("FPIDX WRITE"), std::string::npos) << "the route never changed: " << line;

    // The next update inside the cooldown says nothing.
    pipeline.clear();
    pilotObj.isRadioBusy = 0;
    pilotObj.alt = 12000;
    AltitudeController_Update(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_NE(pilotObj.altMonitorReason.find("cooldown"), std::string::npos) << pilotObj.altMonitorReason;

    // The SID flown: the first enroute fix becomes active and the cruise level is cleared.
    pilotObj.actualFlightPlanIndex = 3;
    pilotObj.clearedFL = 140;
    pilotObj.alt = 14000;
    pilotObj.lastFixOrder = 1;
    AltitudeController_Update(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1) << pilotObj.altMonitorReason;
    EXPECT_TRUE(std::regex_search(pipeline.peekNext().text, std::regex("^N1, climb (now )?to flight level #300#$")))
        << pipeline.peekNext().text;
    EXPECT_EQ(pilotObj.clearedFL, 300);
    EXPECT_TRUE(pilotObj.cruiseClimbIssued);
    EXPECT_EQ(pilotObj.sidTopFL, 80);
    pipeline.clear();
    pilotObj.isRadioBusy = 0;
    pilotObj.lastFixOrder = 1;
    pilotObj.lastAltitudeCallTime = XPLMGetElapsedTime() - 1000.0f;
    pilotObj.alt = 30000;
    AltitudeController_Update(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty()) << "the cruise climb is given once";
}

// A descent cleared takes the arrival's levels ahead above it down to it, so that an
// aircraft on its FMS path descends when told: not the fixes already passed, not the
// enroute ones, not below an at-or-above restriction, and levels already lower stay.
// A climb cleared above the level the plan picked for the route's first fix (or a SID's "at
// or above" level) raises those levels ahead to it, so the FMS written from them does not
// level the aircraft off below the clearance; an "at or below" restriction stays a ceiling,
// levels above the clearance and the arrival's levels stay as they are.
TEST_F(AltitudeInstructionTest, AClimbClearedRaisesTheDepartureAndRouteLevelsAheadBelowIt) {
    enroute(12000);
    pilotObj.clearedFL = 160;
    pilotObj.nuovaAltitudineAnnunciata = true;
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "PASSED", 1, 512, 50, 40, '+', 0, 0);
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "SIDUP", 1, 512, 70, 50, '+', 0, 0);
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "SIDCAP", 1, 512, 120, 140, '-', 0, 0);
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "HQM", 2, 512, 125, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "HIGH", 2, 512, 300, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "STAR", 3, 512, 100, 0, 0, 0, 0);
    pilotObj.actualFlightPlanIndex = 1;
    ControlloAltitudine(&pilotObj, 0);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_NE(std::string(pipeline.peekNext().text).find("climb"), std::string::npos) << pipeline.peekNext().text;
    std::string levels;
    for (const auto& e : pilotObj.FlightPlan) levels += e.name + ":" + std::to_string(e.fl) + " ";
    EXPECT_EQ(levels, "PASSED:50 SIDUP:160 SIDCAP:140 HQM:160 HIGH:300 STAR:100 ");
}

TEST_F(AltitudeInstructionTest, ADescentClearedLowersTheArrivalLevelsAheadAboveIt) {
    enroute(19000);
    pilotObj.flightPhase = FlightPhase::Approach;
    pilotObj.todReached = 1;
    pilotObj.clearedFL = 190;
    pilotObj.altezzaDiscesaFeet = 9000;
    pilotObj.nuovaAltitudineAnnunciata = true;
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "PASSED", 3, 512, 190, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "ENR", 2, 512, 190, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "BEREN", 3, 512, 190, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "CZQ", 3, 512, 120, 100, '+', 0, 0);
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "OCAVI", 3, 512, 80, 50, '+', 0, 0);
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "RWY", 6, 0, 3, 0, 0, 0, 0);
    pilotObj.actualFlightPlanIndex = 1;
    ControlloAltitudine(&pilotObj, 0);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_NE(std::string(pipeline.peekNext().text).find("descend"), std::string::npos) << pipeline.peekNext().text;
    std::string levels;
    for (const auto& e : pilotObj.FlightPlan) levels += e.name + ":" + std::to_string(e.fl) + " ";
    EXPECT_EQ(levels, "PASSED:190 ENR:190 BEREN:90 CZQ:100 OCAVI:80 RWY:3 ");

    // A climb leaves them as they are.
    pipeline.clear();
    pilotObj.isRadioBusy = 0;
    pilotObj.alt = 5000.0f;
    pilotObj.altezzaDiscesaFeet = 0;
    pilotObj.clearedFL = 60;
    pilotObj.todReached = 0;
    pilotObj.nuovaAltitudineAnnunciata = true;
    ControlloAltitudine(&pilotObj, 0);
    levels.clear();
    for (const auto& e : pilotObj.FlightPlan) levels += e.name + ":" + std::to_string(e.fl) + " ";
    EXPECT_EQ(levels, "PASSED:190 ENR:190 BEREN:90 CZQ:100 OCAVI:80 RWY:3 ");
}

// The heading that goes with an altitude instruction is worded by how far the aircraft turns
// to it, the short way round: a heading a few degrees across north is flown on ("fly" or
// "continue heading", or direct to the fix named), never a turn; a real turn says its side.
TEST_F(AltitudeInstructionTest, TheHeadingWithTheLevelIsWordedByTheTurnTheShortWayRound) {
    struct Turn {
        const char* name;
        float heading;  // the aircraft's heading and track
        float bearing;  // to the active fix
        int order;      // the fix's leg: an enroute fix is named, a point of no leg is not
        const char* allowed;  // regex of the heading part
    };
    const Turn cases[] = {
        {"358 to 001: north is 360", 358.0f, 1.5f, 0, "^N1, (fly|continue) heading #360#, "},
        {"002 to 360, no fix named", 2.0f, 358.5f, 0, "^N1, (fly|continue) heading #360#, "},
        {"358 to 001, the fix named", 358.0f, 1.5f, 2,
         "^N1, ((fly|continue) heading #360#|proceed direct to #ALPHA#), "},
        {"350 to 030: a turn right across north", 350.0f, 30.0f, 0, "^N1, turn right heading #030#, "},
        {"010 to 330: a turn left across north", 10.0f, 330.0f, 0, "^N1, turn left heading #330#, "},
        {"090 to 095 away from north", 90.0f, 94.0f, 0, "^N1, (turn right|fly|continue) heading #095#, "},
    };
    const bool wca = calculateWCA, precise = preciseHeading;
    calculateWCA = preciseHeading = false;
    for (const Turn& c : cases) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            enroute(5000);
            pilotObj.autopilotaAttivo = false;
            pilotObj.heading = pilotObj.groundTrack = c.heading;
            // 0.3 degrees short of the fix at 47N 122W on the bearing.
            const double b = c.bearing * 3.14159265358979323846 / 180.0;
            pilotObj.lat = 47.0 - 0.3 * std::cos(b);
            pilotObj.lon = -122.0 - 0.3 * std::sin(b) / std::cos(47.0 * 3.14159265358979323846 / 180.0);
            fix("ALPHA", c.order, 200);
            lastHeadingVariant = -1;
            Random_Seed(seed);
            ControlloAltitudine(&pilotObj, 1);
            ASSERT_EQ(pipeline.size(), 1);
            EXPECT_NEAR(pilotObj.headingToTarget, c.bearing, 0.5f) << "the fixture's bearing";
            const std::string text = pipeline.peekNext().text;
            EXPECT_TRUE(std::regex_search(text, std::regex(c.allowed))) << text;
        }
    }
    calculateWCA = wca;
    preciseHeading = precise;
}

// Past the top of descent with neither a descent target nor a cleared level, a plan level
// above the aircraft is no climb: it keeps the level it holds, the hundred feet nearest, the
// one it reports. An aircraft a hair below 2000 ft is never told 1900 ft.
TEST_F(AltitudeInstructionTest, PastTheTopOfDescentTheLevelHeldIsTheNearestHundredFeet) {
    const struct {
        float alt;
        int held;  // feet
    } cases[] = {{1999.0f, 2000}, {1950.0f, 2000}, {1949.0f, 1900}, {2000.0f, 2000},
                 {2049.9f, 2000}, {5999.0f, 6000}, {99.0f, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE("at " + std::to_string(c.alt) + " ft");
        enroute(c.alt);
        transLevelFLArr = 100;  // every level here in feet
        pilotObj.flightPhase = FlightPhase::Airborne;
        pilotObj.plannedFL = 60;
        pilotObj.todReached = 1;
        fix("SPL", 2, 60);
        ControlloAltitudine(&pilotObj, 0);
        ASSERT_EQ(pipeline.size(), 1);
        const std::string level = std::to_string(c.held) + " feet";
        EXPECT_EQ(pipeline.peekNext().text, "N1, maintain " + level);
        EXPECT_EQ(pipeline.peekNext().response, "maintaining " + level + ", N1.");
        EXPECT_EQ(pilotObj.clearedFL * 100, c.held);
        EXPECT_EQ(pilotObj.lastAnnouncedTargetAlt, c.held);
    }
}

}  // namespace file_AltitudeInstructionTest
