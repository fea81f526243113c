// The climb controller in process: the profile planned at the IFR clearance, the rounded
// steps toward the planned level as the aircraft nears each cleared level, the active SID
// fix's level, restriction ceilings, the Center deferral, the disarm cases, and the
// immediate terrain climb.
#include "FreshFlight.h"

#include "atc/ATCFlowState.h"
#include "atc/AltitudeInstruction.h"
#include "base/AircraftProfile.h"
#include "base/FixedText.h"
#include "base/Random.h"
#include "enroute/AltitudeController.h"
#include "enroute/ClimbController.h"
#include "radio/ATCPipeline.h"
#include "radio/DialogueState.h"
#include "radio/RadioState.h"
#include "xpsim/Host.h"

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace file_ClimbControllerTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kFeetPerMetre = 3.28084;

// The flight, the pipeline, the flow state and the flags behind the controller are globals shared
// by all these tests, so they are reset both before and after each one; a value left behind would
// change the next test's first Tick.
class ClimbControllerTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        resetAll();
    }
    void TearDown() override {
        resetAll();
        FreshFlightTest::TearDown();
    }
    // Clears what lies outside pilotObj. climbing() calls it too, so a loop over cases starts each
    // case with an empty pipeline, no expedite mark and fresh controller timers; an old timer
    // could hold back the scan a case expects.
    static void resetAll() {
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        expedite = 0;
        requestedFLChange = false;
        firstCallToThisCenter = false;
        readbackWinIsOpen = dialogIsOpen = 0;
        ClimbController::ResetTimers();
    }

    // An IFR MEDIUM flight on the Center after take-off, cleared FL50, planned FL350, an
    // armed profile, over flat ground at sea level; SID and enroute fixes due north.
    static void climbing(int clearedFL = 50, int plannedFL = 350) {
        testsupport::resetFlight();
        resetAll();
        checkGroundElevation = true;
        xpsim::setTerrainFlat(0.0);
        // placeAircraft gets metres: FL50 is 5,000 ft, or 1,524 m.
        xpsim::placeAircraft(47.0, -122.0, 0.0, clearedFL * 100.0 / kFeetPerMetre, false);
        transLevelFLDep = transLevelFLArr = 180;
        CopyText(pilotObj.nomeVolo, sizeof pilotObj.nomeVolo, "N1");
        std::snprintf(pilotObj.nomeFreqCenter, sizeof pilotObj.nomeFreqCenter, "Seattle Center");
        pilotObj.frequenzaCenter = pilotObj.actualFrequency = 125100;
        pilotObj.isFPFiled = 1;
        pilotObj.isIFRCleared = 1;
        pilotObj.clearedToTakeOff = 1;
        pilotObj.flightPhase = FlightPhase::Enroute;
        pilotObj.category = MEDIUM;
        pilotObj.autopilotaAttivo = true;
        pilotObj.lat = 47.0;
        pilotObj.lon = -122.0;
        pilotObj.clearedFL = clearedFL;
        pilotObj.plannedFL = plannedFL;
        // Must follow the two levels above: the altitude is worked out from clearedFL.
        atLevel();
        pilotObj.AddToFlightPlan(47.2f, -122.0f, "SID1", 1, 512, 0, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(47.4f, -122.0f, "SID2", 1, 512, 0, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(48.0f, -122.0f, "ENR1", 2, 512, 0, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(49.0f, -122.0f, "STAR1", 3, 512, 0, 0, 0, 0, 0);
        pilotObj.actualFlightPlanIndex = 0;
        // The order matters: the clearance plans the number of steps but leaves the climb unarmed,
        // and becoming airborne arms it.
        ClimbController::OnIFRClearanceIssued(&pilotObj);
        ClimbController::OnAirborne(&pilotObj);
    }
    // Level at the cleared level, as the aircraft is after reading it back.
    static void atLevel() {
        pilotObj.alt = pilotObj.clearedFL * 100.0f;
        pilotObj.agl = static_cast<float>(pilotObj.alt / kFeetPerMetre);
        pilotObj.vSpeed = 0.0f;
        pilotObj.isRadioBusy = 0;
        pipeline.clear();
    }
    // Looks at the next instruction without removing it, and gives an empty text when nothing
    // waits, so a failed expectation can still print it.
    static std::string queuedText() { return pipeline.isEmpty() ? "" : pipeline.peekNext().text; }
};

}  // namespace

TEST_F(ClimbControllerTest, StepsOfFiftyRoundedToThePlannedLevelEachTimeTheAircraftNearsItsLevel) {
    climbing(50, 350);
    ASSERT_TRUE(pilotObj.climbArmed);
    std::vector<int> steps;
    // Six passes are expected, from FL50 to FL350; the limit of 10 ends the loop if the profile
    // never reaches -1.
    for (int i = 0; i < 10 && pilotObj.plannedSteps != -1; ++i) {
        ClimbController::Tick(&pilotObj);
        steps.push_back(pilotObj.clearedFL);
        EXPECT_NE(queuedText().find("climb"), std::string::npos) << queuedText();
        EXPECT_EQ(pipeline.peekNext().id, 520);
        // Puts the aircraft at the level just cleared; without this it would be 5,000 ft below and
        // the next Tick would give no step.
        atLevel();
    }
    EXPECT_EQ(steps, (std::vector<int>{100, 150, 200, 250, 300, 350}));
    EXPECT_EQ(pilotObj.plannedSteps, -1) << "the profile ends at the planned level";
    EXPECT_FALSE(pilotObj.climbArmed);

    // Rounded to a multiple of 5: FL53 steps to FL105, FL347 to FL350.
    climbing(53, 350);
    // 53 + 50 = 103, which goes to 105. From FL347 a full step would pass the plan, so FL350
    // limits it.
    ClimbController::Tick(&pilotObj);
    EXPECT_EQ(pilotObj.clearedFL, 105);
    climbing(347, 350);
    ClimbController::Tick(&pilotObj);
    EXPECT_EQ(pilotObj.clearedFL, 350);
}

TEST_F(ClimbControllerTest, NextStepWaitsUntilTheAircraftNearsItsLevel) {
    struct Case {
        const char* name;
        float altFt;
        float vSpeed;
        int clearedAfter;
    };
    // Either nearness in feet or in time is enough: 1,000 ft releases the step even with no climb
    // rate, while 2,000 ft needs 3,000 fpm, 2,000 / 3,000 x 60 = 40 s. The limits themselves lie
    // somewhere between the tested values, 1,000 to 2,000 ft and 40 to 60 s.
    const Case cases[] = {
        {"2,000 ft below, level", 3000.0f, 0.0f, 50},
        {"2,000 ft below, 2,000 fpm: 60 s away", 3000.0f, 2000.0f, 50},
        {"2,000 ft below, 3,000 fpm: 40 s away", 3000.0f, 3000.0f, 100},
        {"1,000 ft below", 4000.0f, 0.0f, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        climbing(50, 350);
        pilotObj.alt = c.altFt;
        // Keeps the height above ground in step with the new altitude: 3,000 ft is about 914 m
        // over ground at sea level.
        pilotObj.agl = static_cast<float>(c.altFt / kFeetPerMetre);
        pilotObj.vSpeed = c.vSpeed;
        ClimbController::Tick(&pilotObj);
        EXPECT_EQ(pilotObj.clearedFL, c.clearedAfter);
    }
}

TEST_F(ClimbControllerTest, FixLevelsAndRestrictionsShapeTheStep) {
    struct Case {
        const char* name;
        // A function rather than values, because climbing() rewrites the flight and the change has
        // to be made after it.
        std::function<void()> setUp;
        int clearedAfter;
    };
    // A plain step from FL50 would give FL100, so 70 shows that the fix level was taken, and 50
    // that no step was given.
    const Case cases[] = {
        {"active SID fix at FL120, far below FL80",
         [] {
             // The aircraft is 5,000 ft below its level, too far for an ordinary step, and that
             // step would be 80 + 50 = 130; FL120 can only come from the active fix.
             pilotObj.clearedFL = 80;
             pilotObj.alt = 3000.0f;
             pilotObj.FlightPlan[0].fl = 120;
         },
         120},
        {"at-or-below FL110 on a later SID fix caps the step",
         [] {
             pilotObj.clearedFL = 80;
             // Needed after the change of clearedFL: at 8,000 ft the step is due and would go to
             // FL130, which the restriction cuts to FL110.
             atLevel();
             pilotObj.FlightPlan[1].rest = 110;
             pilotObj.FlightPlan[1].restT = '-';
         },
         110},
        {"a later fix level above is the next step", [] { pilotObj.FlightPlan[1].fl = 70; }, 70},
        {"no step while the radio is busy", [] { pilotObj.isRadioBusy = 1; }, 50},
        {"no step before the Center's initial call", [] { pilotObj.flightPhase = FlightPhase::Airborne; }, 50},
        {"no step on the ground", [] { pilotObj.onGround = 1; }, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        climbing(50, 350);
        c.setUp();
        ClimbController::Tick(&pilotObj);
        EXPECT_EQ(pilotObj.clearedFL, c.clearedAfter);
    }
}

TEST_F(ClimbControllerTest, DisarmedAtTheTopOfDescentTheArrivalOrTheLandingClearance) {
    // Each function sets one condition on an otherwise armed climb, so each must end the profile
    // by itself. Index 3 is STAR1, the only STAR fix in the plan.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"top of descent", [] { pilotObj.todReached = 1; }},
        {"STAR fix active", [] { pilotObj.actualFlightPlanIndex = 3; }},
        {"approach phase", [] { pilotObj.flightPhase = FlightPhase::Approach; }},
        {"cleared to land", [] { pilotObj.clearedToLand = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        climbing(50, 350);
        c.second();
        ClimbController::Tick(&pilotObj);
        // -1 means finished, as against 0, not planned yet. The profile ends silently: the cleared
        // level stays at FL50 and nothing is queued.
        EXPECT_EQ(pilotObj.plannedSteps, -1);
        EXPECT_FALSE(pilotObj.climbArmed);
        EXPECT_EQ(pilotObj.clearedFL, 50);
        EXPECT_TRUE(pipeline.isEmpty());
    }

    // A finished profile starts again when a higher level is planned.
    climbing(50, 350);
    // The state a completed profile leaves, set by hand while FL350 is still above the cleared
    // FL50. The first Tick plans and arms again; the step to FL100 is checked after the second.
    pilotObj.plannedSteps = -1;
    pilotObj.climbArmed = false;
    ClimbController::Tick(&pilotObj);
    EXPECT_GT(pilotObj.plannedSteps, 0);
    EXPECT_TRUE(pilotObj.climbArmed);
    ClimbController::Tick(&pilotObj);
    EXPECT_EQ(pilotObj.clearedFL, 100);
}

TEST_F(ClimbControllerTest, ProfilePlannedFromTheClearedLevel) {
    struct Case {
        int plannedFL;
        // The number of steps varies with the random seed, so a case lists the allowed values. The
        // test checks that each result is among them, not that every one turns up.
        std::set<int> steps;
    };
    const Case cases[] = {
        {0, {0}}, {40, {1}}, {100, {1, 2}}, {200, {1, 2, 3}}, {320, {2, 3, 4}}, {370, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plannedFL);
        for (unsigned seed = 1; seed < 40; ++seed) {
            Random_Seed(seed);
            testsupport::resetFlight();
            pilotObj.plannedFL = c.plannedFL;
            ClimbController::OnIFRClearanceIssued(&pilotObj);
            EXPECT_EQ(c.steps.count(pilotObj.plannedSteps), 1u) << pilotObj.plannedSteps;
            EXPECT_FALSE(pilotObj.climbArmed);
            ClimbController::OnAirborne(&pilotObj);
            // With no planned level there are no steps, and becoming airborne leaves the climb
            // unarmed.
            EXPECT_EQ(pilotObj.climbArmed, c.plannedFL > 0);
        }
    }
    // Waiting for the clearance: the profile is planned and armed once it is given.
    testsupport::resetFlight();
    pilotObj.plannedFL = 370;
    pilotObj.clearedFL = 50;
    ClimbController::Tick(&pilotObj);
    EXPECT_EQ(pilotObj.plannedSteps, 0);
    pilotObj.isIFRCleared = 1;
    // Neither event function is called here: Tick itself sees the clearance, then plans and arms
    // in one run. FL370 has 4 as its only allowed count, so no seed is needed.
    ClimbController::Tick(&pilotObj);
    EXPECT_EQ(pilotObj.plannedSteps, 4);
    EXPECT_TRUE(pilotObj.climbArmed);
    ClimbController::Reset(&pilotObj);
    EXPECT_EQ(pilotObj.plannedSteps, 0);
    EXPECT_FALSE(pilotObj.climbArmed);
    // Nothing to compare: the test passes if a null aircraft is simply ignored.
    ClimbController::Tick(nullptr);
}

TEST_F(ClimbControllerTest, TerrainClimbToTheSafeLevelAtOnce) {
    struct Case {
        const char* name;
        double terrainFt;
        float altFt;
        int plannedFL;
        int safeFL;
        int expedite;
        int plannedAfter;
    };
    // The .3 ft is dropped before the threshold is applied: 5000.3 still counts as 5,000 and adds
    // 2,000 ft, while 5001.3 counts as 5,001 and adds 2,500.
    const Case cases[] = {
        // 4321 + max(2000, 1500) = 6321 -> 64 -> FL065; 679 ft above the ground
        {"4,321 ft, low: expedited", 4321.3, 5000.0f, 40, 65, 5, 65},
        // 1,529 ft above the ground: not below 0.75 x 2000
        {"4,321 ft, high enough", 4321.3, 5850.0f, 350, 65, 0, 350},
        // exactly the mountain threshold is not mountainous: 5000 + 2000 -> FL070
        {"5,000 ft is not mountainous", 5000.3, 6600.0f, 350, 70, 0, 350},
        // above it: 5001 + 2500 -> 76 -> FL080
        {"5,001 ft is mountainous", 5001.3, 6000.0f, 350, 80, 5, 350},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        climbing(50, c.plannedFL);
        // Has to come after climbing(), which lays the ground flat at sea level.
        xpsim::setTerrainFlat(c.terrainFt / kFeetPerMetre);
        pilotObj.alt = c.altFt;
        // For the first case (5000 - 4321.3) / 3.28084 is about 207 m, well under the 1,500 ft
        // below which the climb is expedited.
        pilotObj.agl = static_cast<float>((c.altFt - c.terrainFt) / kFeetPerMetre);
        ClimbController::Tick(&pilotObj);
        EXPECT_EQ(pilotObj.clearedFL, c.safeFL);
        EXPECT_EQ(pilotObj.plannedFL, c.plannedAfter);
        EXPECT_EQ(expedite, c.expedite);
        // A safe level below the plan is held as a step target and the profile goes on. In the
        // first case the safe FL65 lies above the planned FL40, so the plan is raised to it, the
        // target is 0 and the profile ends.
        EXPECT_EQ(pilotObj.climbStepTarget, c.plannedAfter == c.safeFL ? 0 : c.safeFL);
        EXPECT_EQ(pilotObj.plannedSteps == -1, c.plannedAfter == c.safeFL) << "ends when the safe level is the plan";
        const std::string text = queuedText();
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find("expedite climb to") != std::string::npos, c.expedite == 5) << text;
    }
}

TEST_F(ClimbControllerTest, TerrainClimbWaitsForTheRadioThenGoesAtOnce) {
    climbing(50, 350);
    xpsim::setTerrainFlat(4321.3 / kFeetPerMetre);
    pilotObj.alt = 3000.0f;  // far below the level: no step would be due
    // 100 m is about 328 ft, under 0.75 x 2,000 ft, so the climb is expedited once it is given.
    pilotObj.agl = 100.0f;
    pilotObj.isRadioBusy = 1;
    // The busy radio holds even a terrain climb: the level stays and nothing is queued, but the
    // need is remembered for the next run.
    ClimbController::Tick(&pilotObj);
    EXPECT_EQ(pilotObj.clearedFL, 50);
    EXPECT_TRUE(pipeline.isEmpty());
    // The next run, the pending climb rescans at once although 2 s have not passed.
    pilotObj.isRadioBusy = 0;
    ClimbController::Tick(&pilotObj);
    EXPECT_EQ(pilotObj.clearedFL, 65);
    EXPECT_EQ(expedite, 5);
    EXPECT_NE(queuedText().find("expedite climb to"), std::string::npos) << queuedText();

    // With the terrain check off there is no terrain climb.
    climbing(50, 350);
    // Set after climbing(), which turns the check on.
    checkGroundElevation = false;
    xpsim::setTerrainFlat(4321.3 / kFeetPerMetre);
    pilotObj.alt = 3000.0f;
    // At 3,000 ft and level, no ordinary step is due either, so a change from FL50 could only be a
    // terrain climb.
    ClimbController::Tick(&pilotObj);
    EXPECT_EQ(pilotObj.clearedFL, 50);
}

}  // namespace file_ClimbControllerTest
