// The Center exchanges under the simulated host, with the plugin started at Seattle-Tacoma:
// the climb-out on the tower frequency handed to the Center 200 ft above the runway, the
// readback, the initial call on the Center frequency and Center's climb by radio, read
// back, until the flow is en route. Also the exchanges' own rules, called directly: the
// initial call's climbing/level wording by the category tolerance, the generic say-again
// repeating what was asked about, and the short flight handed straight to the approach.
#include "StartedPlugin.h"

#include "airport/RouteGeometry.h"
#include "atc/ATCFlowState.h"
#include "atc/CenterCalls.h"
#include "atc/DialogueState.h"
#include "atc/NavigationCheckCalls.h"
#include "core/FixedText.h"
#include "enroute/AircraftProfile.h"
#include "enroute/AltitudeController.h"
#include "flightplan/FilingState.h"
#include "radio/RadioBoxExchanges.h"
#include "xpsim/Scenario.h"

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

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
        "expect text \"Seattle Center on 125.100$\" within 10\n"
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
        "seconds 10\n");
    const std::vector<int> ids = playedIds();
    const std::vector<int> exchange = {1010, 1020, 510, 520, 530};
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
