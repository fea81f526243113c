// The Center exchanges under the simulated host, with the plugin started at Seattle-Tacoma:
// the climb-out on the tower frequency handed to the Center 200 ft above the runway, the
// readback, the initial call on the Center frequency and Center's climb by radio, read
// back, until the flow is en route. Also the exchanges' own rules, called directly: the
// initial call's climbing/level wording by the category tolerance, the generic say-again
// repeating what was asked about, and the short flight handed straight to the approach.
#include "StartedPlugin.h"

#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/AltitudeInstruction.h"
#include "atc/CenterCalls.h"
#include "base/AircraftProfile.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "enroute/AltitudeController.h"
#include "enroute/DescentController.h"
#include "radio/DialogueState.h"
#include "xpsim/Scenario.h"

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace file_CenterCallsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kRunwayLat = 47.4440, kRunwayLon = -122.3010;  // Seattle-Tacoma 16L, heading 160
constexpr float kRunwayFt = 433.0f;
constexpr double kTower = 119900, kCenter = 125100;

class CenterCallsTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        resetExchangeState();
    }
    void TearDown() override {
        resetExchangeState();
        StartedPluginTest::TearDown();
    }
    static void resetExchangeState() {
        expedite = 0;
        requestedFLChange = false;
        firstCallToThisCenter = false;
        atcFlow.CleanupForNewFlight();
    }
    static void tune(double khz) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {khz}, &error))
            << error;
        xpsim::runFrame();
    }
    static void runScenario(const std::string& text) {
        xpsim::Scenario scenario;
        std::string error;
        ASSERT_TRUE(xpsim::parseScenarioText(text, "center.scn", &scenario, &error)) << error;
        ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
    }
    // The ids of the messages played so far, in order.
    static std::vector<int> playedIds() {
        std::vector<int> ids;
        const std::regex played(R"(PLAY .* msg=(\d+) )");
        for (const std::string& line : RadioMonitor_GetSnapshot()) {
            std::smatch m;
            if (std::regex_search(line, m, played)) ids.push_back(std::stoi(m[1]));
        }
        return ids;
    }
    // A MEDIUM IFR flight on the runway, cleared for take-off, its SID to 5000 ft.
    void clearedForTakeOff() {
        startPlugin("[General]\npluginAutostart=false\n", true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        xpsim::placeAircraft(kRunwayLat, kRunwayLon, 160, kRunwayFt * 0.3048, true);
        tune(kTower);
        xpsim::runSeconds(1.0);
        ASSERT_FALSE(pilotObj.departureAirport.runways.empty());
        ASSERT_EQ(pilotObj.departureAirport.towerFrequency, kTower);
        pilotObj.frequenzaCenter = kCenter;
        CopyText(pilotObj.nomeFreqCenter, sizeof pilotObj.nomeFreqCenter, "Seattle Center");
        pilotObj.RunwayDeparture.heightft = kRunwayFt;
        isFPFiled = pilotObj.isFPFiled = 1;
        pilotObj.isIFRCleared = 1;
        pilotObj.clearedToTakeOff = 1;
        pilotObj.plannedFL = 300;
        pilotObj.clearedFL = 50;
        pilotObj.FlightPlan.clear();
        pilotObj.AddToFlightPlan(47.20f, -122.20f, "SID1", 1, 512, 50, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(46.50f, -121.50f, "ENR1", 2, 512, 300, 0, 0, 0, 0);
        pilotObj.actualFlightPlanIndex = 0;
        atcFlow.Transition(ATCPhase::TAKEOFF_CLEARED);
    }
};

}  // namespace

TEST_F(CenterCallsTest, ClimbOutIsHandedToTheCenterWhichClimbsTheFlightByRadio) {
    clearedForTakeOff();
    // Lift off and climb to 600 ft (167 ft above the runway): still with the tower.
    runScenario("fly-to 47.4330 -122.2950 600 160\n");
    EXPECT_EQ(pilotObj.onGround, 0);
    EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, 0.0) << "no hand-off below 200 ft above the runway";
    // Through 633 ft: the tower hands the flight to the Center.
    runScenario(
        "fly-to 47.4300 -122.2935 700 160\n"
        "expect text \"Seattle Center.* on 125.100\" within 10\n"
        "click-text ^Readback$ within 10\n"
        "seconds 8\n");
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Airborne);
    EXPECT_EQ(atcFlow.phase, ATCPhase::DEPARTURE);
    EXPECT_TRUE(firstCallToThisCenter);
    EXPECT_EQ(pilotObj.handOffTo, "Seattle Center");

    // The pilot tunes the Center and calls in; the Center climbs the flight to the SID level.
    tune(kCenter);
    runScenario(
        "fly-to 47.4000 -122.2800 2500 200\n"
        "click-text \"^Seattle Center initial call$\" within 10\n"
        "click-text ^Readback$ within 30\n"
        "seconds 10\n"
        // On track to the SID fix: the Center's first heading follows; read back too.
        "click-text ^Readback$ within 30\n"
        "seconds 5\n");
    const std::vector<int> ids = playedIds();
    const std::vector<int> exchange = {1010, 1020, 510, 520, 530, 550};
    auto at = ids.begin();
    for (int id : exchange) {
        at = std::find(at, ids.end(), id);
        ASSERT_NE(at, ids.end()) << "message " << id << " was not played in order";
    }
    bool climb = false;
    const std::string level = Utils_FeetsOrFL(5000);
    for (const std::string& line : RadioMonitor_GetSnapshot())
        if (line.find("msg=520") != std::string::npos && line.find("climb to " + level) != std::string::npos)
            climb = true;
    EXPECT_TRUE(climb) << "Center's answer climbs to the cleared level " << level;
    EXPECT_EQ(pilotObj.clearedFL, 50);
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Enroute);
    EXPECT_EQ(atcFlow.phase, ATCPhase::ENROUTE);
    EXPECT_FALSE(firstCallToThisCenter);
    EXPECT_FALSE(pipeline.isWaitingForConfirm());
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
}

namespace {

// The exchanges called directly on a fresh flight, without the plugin started.
class CenterExchangeTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        pipeline.clear();
        expedite = 0;
        requestedFLChange = false;
        firstCallToThisCenter = false;
        allowNonStandardPhraseology = true;  // every variant may be drawn
        transLevelFLDep = transLevelFLArr = 180;
        pilotObj.SetPilotName("N1");
        CopyText(pilotObj.nomeFreqCenter, sizeof pilotObj.nomeFreqCenter, "Seattle Center");
        pilotObj.frequenzaCenter = pilotObj.actualFrequency = kCenter;
        xpsim::runSeconds(1.0);  // a clock past 0, which marks "never"
    }
    void TearDown() override {
        pipeline.clear();
        firstCallToThisCenter = false;
        FreshFlightTest::TearDown();
    }
};

}  // namespace

// Climbing or descending is told apart from level flight by the category's tolerance;
// past the end of the plan the call always reports level.
TEST_F(CenterExchangeTest, InitialCallReportsClimbingOnlyBeyondTheCategoryTolerance) {
    const std::regex moving(
        "passing .* for |passing .*, (climbing|descending) to |leaving .* for |out of .* for |(climbing|descending) "
        "to .*, passing ");
    const std::regex level("level |maintaining |with you, [0-9]|checking in, ");
    struct Case {
        const char* name;
        int category;
        float alt;
        int clearedFL;
        bool pastPlan;
        bool movingCall;
    };
    const Case cases[] = {
        {"MEDIUM 400 ft below", MEDIUM, 9600, 100, false, false},
        {"MEDIUM 700 ft below", MEDIUM, 9300, 100, false, true},
        {"MEDIUM 700 ft above", MEDIUM, 10700, 100, false, true},
        {"LIGHT 550 ft below", LIGHT, 9450, 100, false, true},
        {"LIGHT 450 ft below", LIGHT, 9550, 100, false, false},
        {"far below but past the plan", MEDIUM, 5000, 100, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pilotObj.FlightPlan.clear();
        pilotObj.AddToFlightPlan(47.0f, -122.0f, "ALPHA", 2, 512, 300, 0, 0, 0, 0);
        pilotObj.actualFlightPlanIndex = c.pastPlan ? 1 : 0;
        pilotObj.category = c.category;
        pilotObj.alt = c.alt;
        pilotObj.clearedFL = c.clearedFL;
        for (int draw = 0; draw < 12; ++draw) {
            pipeline.clear();
            CenterInitialCall(&pilotObj);
            ASSERT_EQ(pipeline.size(), 1);
            const messaggio& m = pipeline.peekNext();
            EXPECT_EQ(m.id, 510);
            EXPECT_TRUE(m.isPilot);
            EXPECT_EQ(m.frequencyFilter, FrequencyFilterType::CENTER);
            EXPECT_EQ(m.onProcessed, &CenterInitialCallResponse);
            EXPECT_EQ(std::regex_search(m.text, moving), c.movingCall) << m.text;
            EXPECT_EQ(std::regex_search(m.text, level), !c.movingCall) << m.text;
        }
    }
    EXPECT_EQ(atcFlow.phase, ATCPhase::DEPARTURE);
}

// The altitude reported is the nearest hundred feet: an autopilot holding its level a
// fraction of a foot low reports that level, not the hundred below.
TEST_F(CenterExchangeTest, InitialCallReportsTheAltitudeToTheNearestHundredFeet) {
    struct Case {
        float alt;
        int clearedFL;
        const char* reported;
        const char* notReported;
    };
    const Case cases[] = {
        {20999.6f, 210, "flight level #210#", "#209#"},
        {21040.0f, 210, "flight level #210#", "#211#"},
        {8951.0f, 90, "9000 feet", "8900 feet"},
    };
    pilotObj.category = MEDIUM;
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "ALPHA", 2, 512, 210, 0, 0, 0, 0);
    pilotObj.actualFlightPlanIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        pilotObj.alt = c.alt;
        pilotObj.clearedFL = c.clearedFL;
        pipeline.clear();
        CenterInitialCall(&pilotObj);
        ASSERT_EQ(pipeline.size(), 1);
        const std::string text = pipeline.peekNext().text;
        EXPECT_NE(text.find(c.reported), std::string::npos) << text;
        EXPECT_EQ(text.find(c.notReported), std::string::npos) << text;
    }
}

// Within the category's tolerance of its target the aircraft calls in level, and the level it
// names is the one it was cleared to, not its altitude on the way there (a pilot descending
// to FL120 and passing 12,200 ft does not report "maintaining flight level 122"). With no
// target (past the end of the plan) it names its own altitude.
TEST_F(CenterExchangeTest, LevelInitialCallNamesTheClearedLevel) {
    struct Case {
        const char* name;
        int transitionFL;
        float alt;
        int clearedFL;
        bool pastPlan;
        const char* reported;
        const char* notReported;
    };
    const Case cases[] = {
        {"descending, 230 ft above FL120", 50, 12230.0f, 120, false, "flight level #120#", "#122#"},
        {"descending, 230 ft above 12000 ft", 180, 12230.0f, 120, false, "12000 feet", "12200 feet"},
        {"climbing, 420 ft below FL200", 180, 19580.0f, 200, false, "flight level #200#", "#196#"},
        {"350 ft above 6000 ft", 180, 6350.0f, 60, false, "6000 feet", "6400 feet"},
        {"past the plan", 50, 12230.0f, 120, true, "flight level #122#", "#120#"},
    };
    pilotObj.category = MEDIUM;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transLevelFLDep = transLevelFLArr = c.transitionFL;
        pilotObj.FlightPlan.clear();
        pilotObj.AddToFlightPlan(47.0f, -122.0f, "ALPHA", 2, 512, c.clearedFL, 0, 0, 0, 0);
        pilotObj.actualFlightPlanIndex = c.pastPlan ? 1 : 0;
        pilotObj.alt = c.alt;
        pilotObj.clearedFL = c.clearedFL;
        for (int draw = 0; draw < 12; ++draw) {
            pipeline.clear();
            CenterInitialCall(&pilotObj);
            ASSERT_EQ(pipeline.size(), 1);
            const std::string text = pipeline.peekNext().text;
            EXPECT_NE(text.find(c.reported), std::string::npos) << text;
            EXPECT_EQ(text.find(c.notReported), std::string::npos) << text;
        }
    }
}

// The pilot's say-again of a Center instruction is answered with that same instruction,
// not with whatever heading happens to be current.
TEST_F(CenterExchangeTest, GenericSayAgainRepeatsTheInstructionAskedAbout) {
    pilotObj.flightPhase = FlightPhase::Enroute;
    messaggio descent = kEmptyMessage;
    descent.id = 700;
    std::snprintf(descent.text, sizeof descent.text, "N1, descend and maintain flight level #120#");
    std::snprintf(descent.response, sizeof descent.response, "descending to flight level #120#, N1.");
    descent.frequencyFilter = FrequencyFilterType::CENTER;
    descent.confirm = true;
    descent.onProcessed = CenterDefaultReadback;
    descent.onSayAgain = CenterDefaultReadbackSayAgain;
    pipeline.enterWaitingState(descent);
    pilotObj.headingTarget = 270.0f;

    pipeline.onSayAgain();
    ASSERT_EQ(pipeline.size(), 1);
    messaggio ask = pipeline.dequeueNext();
    EXPECT_EQ(ask.id, 540);
    EXPECT_TRUE(ask.isPilot);
    EXPECT_EQ(ask.frequencyFilter, FrequencyFilterType::CENTER);
    ASSERT_NE(ask.onProcessed, nullptr);
    ask.onProcessed(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1);
    const messaggio& repeat = pipeline.peekNext();
    EXPECT_STREQ(repeat.text, descent.text);
    EXPECT_STREQ(repeat.response, descent.response);
    EXPECT_TRUE(repeat.confirm);
    EXPECT_EQ(repeat.onSayAgain, &CenterDefaultReadbackSayAgain) << "it can be asked about again";

    // The generic readback: no further step, the radio free, the time noted.
    pipeline.clear();
    pilotObj.isRadioBusy = 1;
    CopyText(response, sizeof response, descent.response);
    CenterDefaultReadback(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_STREQ(pipeline.peekNext().text, descent.response);
    EXPECT_EQ(pipeline.peekNext().onProcessed, nullptr);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
    EXPECT_GT(pilotObj.lastReadbackTime, 0.0f);
}

// Near the destination the Center is skipped for an airport with an approach frequency of
// its own; one whose approach is its tower keeps the Center hand-off.
TEST_F(CenterExchangeTest, ShortFlightGoesStraightToItsOwnApproach) {
    developerDEBUG = true;
    struct Case {
        const char* name;
        double approach;
        float distanceNm;
        bool centerHandoff;
    };
    const Case cases[] = {
        {"own approach, 30 nm out", 124200, 30, false},
        {"approach on the tower frequency, 30 nm out", 118300, 30, true},
        {"own approach, 60 nm out", 124200, 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pipeline.clear();
        pilotObj.flightPhase = FlightPhase::Airborne;
        pilotObj.frequenzaObiettivoHandoffOnly = 0.0;
        pilotObj.arrICAO = "KPDX";
        pilotObj.arrivalAirport.runways.resize(1);
        pilotObj.arrivalAirport.towerFrequency = 118300;
        pilotObj.arrivalAirport.approachFrequency = c.approach;
        pilotObj.distanzaDestinazioneLinear = c.distanceNm;
        HandOverCenter(&pilotObj);
        ASSERT_EQ(pipeline.size(), 1);
        EXPECT_EQ(pipeline.peekNext().id, c.centerHandoff ? 1010 : 1011);
        if (c.centerHandoff) {
            ASSERT_EQ(pipeline.size(), 1);
            const messaggio& m = pipeline.peekNext();
            EXPECT_EQ(m.id, 1010);
            EXPECT_EQ(m.frequencyFilter, FrequencyFilterType::ALL);
            EXPECT_TRUE(m.confirm);
            EXPECT_TRUE(std::regex_search(m.text, std::regex("^N1, .*\\. .*Seattle Center.* on #125\\.100#")))
                << m.text;
            EXPECT_TRUE(std::regex_search(m.response, std::regex(". Contact Seattle Center on #125\\.100#, N1\\.$")))
                << m.response;
            EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, kCenter);
        } else {
            EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, c.approach);
            EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Enroute);
            EXPECT_EQ(atcFlow.phase, ATCPhase::ENROUTE);
        }
    }
}

// Center's answer completes the contact at once; the pilot radio stays busy while the
// altitude instruction still waits to be played.
TEST_F(CenterExchangeTest, ContactIsEstablishedBeforeTheInstructionPlaysAndKeepsTheRadioBusy) {
    pilotObj.flightPhase = FlightPhase::Airborne;
    pilotObj.clearedToTakeOff = 1;
    pilotObj.alt = 4000;
    pilotObj.clearedFL = 80;
    pilotObj.plannedFL = 300;
    pilotObj.autopilotaAttivo = true;
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "ALPHA", 1, 512, 80, 0, 0, 0, 0);
    firstCallToThisCenter = true;
    CenterInitialCallResponse(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_EQ(pipeline.peekNext().id, 520);
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Enroute);
    EXPECT_EQ(atcFlow.phase, ATCPhase::ENROUTE);
    EXPECT_EQ(pilotObj.isRadioBusy, 1) << "the instruction is still to be played";
    EXPECT_GT(pilotObj.orarioDiDecollo, 0.0f);

    pipeline.clear();
    CenterInitialCallGot(&pilotObj);
    EXPECT_EQ(pilotObj.isRadioBusy, 0) << "nothing left to play";

    // The level-change request names the planned level and is answered by the same path.
    pilotObj.plannedFL = 340;
    CenterInitialCallFlightLevelChange(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_EQ(pipeline.peekNext().id, 510);
    EXPECT_NE(std::string(pipeline.peekNext().text).find("flight level #340#"), std::string::npos)
        << pipeline.peekNext().text;
    EXPECT_EQ(pipeline.peekNext().onProcessed, &CenterInitialCallResponse);
}

// The flow enters DESCENT once, with the Center's first descent; reading that descent back
// (the same completion as the initial call's) keeps it there. A sector change on the way
// down goes back through DEPARTURE to ENROUTE, and the next descent moves it on again.
TEST_F(CenterExchangeTest, ADescentReadBackStaysInDescentAndASectorChangeComesBackToIt) {
    pilotObj.flightPhase = FlightPhase::Enroute;
    pilotObj.category = MEDIUM;
    pilotObj.isFPFiled = 1;
    pilotObj.alt = 20000;
    pilotObj.clearedFL = pilotObj.plannedFL = 200;
    pilotObj.autopilotaAttivo = true;
    pilotObj.RunwayArrival.heightft = 500.0f;
    pilotObj.AddToFlightPlan(47.0f, -122.0f, "ALPHA", 3, 512, 0, 0, 0, 0, 0);
    atcFlow.Transition(ATCPhase::ENROUTE);
    std::vector<ATCPhase> seen;
    auto readBackTheInstruction = [&seen] {
        ASSERT_EQ(pipeline.size(), 1);
        EXPECT_EQ(pipeline.peekNext().id, 520);
        pipeline.enterWaitingState(pipeline.dequeueNext());
        pipeline.onUserConfirm();
        ASSERT_EQ(pipeline.size(), 1);
        messaggio readback = pipeline.dequeueNext();
        ASSERT_NE(readback.onProcessed, nullptr);
        readback.onProcessed(&pilotObj);
        seen.push_back(atcFlow.phase);
    };

    NaviCheck_impostafaseDiscesa(&pilotObj, 9500, true, false, true);  // 10,000 ft
    seen.push_back(atcFlow.phase);
    readBackTheInstruction();

    HandOverCenterGot(&pilotObj);  // the next sector, taken on the way down
    seen.push_back(atcFlow.phase);
    CenterInitialCall(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1);
    messaggio call = pipeline.dequeueNext();
    call.onProcessed(&pilotObj);  // Center's answer: the contact, and the level it holds
    seen.push_back(atcFlow.phase);
    readBackTheInstruction();

    pilotObj.alt = 10000;
    NaviCheck_impostafaseDiscesa(&pilotObj, 3000, true, false, true);  // 4,000 ft
    seen.push_back(atcFlow.phase);
    readBackTheInstruction();

    const std::vector<ATCPhase> expected = {ATCPhase::DESCENT, ATCPhase::DESCENT, ATCPhase::DEPARTURE,
                                            ATCPhase::ENROUTE, ATCPhase::ENROUTE, ATCPhase::DESCENT,
                                            ATCPhase::DESCENT};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_STREQ(ATCFlowState::PhaseName(seen[i]), ATCFlowState::PhaseName(expected[i])) << i;
}

// The hand-off asked again is issued again; read back, the new sector is taken and the
// pilot owes it the initial call.
TEST_F(CenterExchangeTest, HandOffSayAgainReissuesItAndTheReadbackTakesTheNewSector) {
    pilotObj.flightPhase = FlightPhase::Enroute;
    pilotObj.lastAnnouncedTargetAlt = 24000;
    HandOverCenter(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1);
    pipeline.enterWaitingState(pipeline.dequeueNext());
    pipeline.onSayAgain();
    ASSERT_EQ(pipeline.size(), 1);
    messaggio ask = pipeline.dequeueNext();
    EXPECT_EQ(ask.id, 1000);
    EXPECT_EQ(ask.frequencyFilter, FrequencyFilterType::ALL);
    ASSERT_NE(ask.onProcessed, nullptr);
    ask.onProcessed(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_EQ(pipeline.peekNext().id, 1010) << "the hand-off again";

    const messaggio handoff = pipeline.dequeueNext();
    pipeline.enterWaitingState(handoff);
    pipeline.onUserConfirm();
    ASSERT_EQ(pipeline.size(), 1);
    messaggio readback = pipeline.dequeueNext();
    EXPECT_EQ(readback.id, 1020);
    EXPECT_TRUE(readback.isPilot);
    EXPECT_STREQ(readback.text, handoff.response);
    ASSERT_NE(readback.onProcessed, nullptr);
    readback.onProcessed(&pilotObj);
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Airborne);
    EXPECT_EQ(atcFlow.phase, ATCPhase::DEPARTURE);
    EXPECT_EQ(pilotObj.handOffTo, "Seattle Center");
    EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, kCenter) << "until the pilot tunes it";
    EXPECT_EQ(pilotObj.lastAnnouncedTargetAlt, 0) << "the new sector announces its level";
    EXPECT_TRUE(firstCallToThisCenter);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
}

}  // namespace file_CenterCallsTest
