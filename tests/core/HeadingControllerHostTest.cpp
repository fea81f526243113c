// Heading vectors under the simulated host, with the plugin started at Seattle-Tacoma: the
// departure climbs out, is handed to the Center, the pilot tunes the Center and calls in
// by clicking the drawn labels, and then flies on or off the bearing to the SID fix with
// xpsim's fly-to. On track at first contact the Center gives its one heading at once, read
// back with the generic readback, and no further vector while the aircraft stays on course.
// An altitude instruction given off track carries its heading part.
#include "StartedPlugin.h"

#include "atc/ATCFlowState.h"
#include "atc/AltitudeInstruction.h"
#include "atc/HeadingInstruction.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "display/Overlay.h"
#include "enroute/AltitudeController.h"
#include "enroute/HeadingController.h"
#include "radio/DialogueState.h"
#include "xpsim/Scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace file_HeadingControllerHostTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kRunwayLat = 47.4440, kRunwayLon = -122.3010;  // Seattle-Tacoma 16L, heading 160
constexpr float kRunwayFt = 433.0f;
constexpr double kTower = 119900, kCenter = 125100;
constexpr double kPi = 3.141592653589793;
// The climb-out's direction (about 160 degrees) per step, and the SID fix 55 nm along it.
constexpr double kStepLat = -0.044, kStepLon = 0.021;
constexpr double kSidLat = kRunwayLat + 20 * kStepLat, kSidLon = kRunwayLon + 20 * kStepLon;

class HeadingControllerHostTest : public StartedPluginTest {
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
        lastHeadingVariant = -1;
        atcFlow.CleanupForNewFlight();
        RadioMonitor_Clear();  // the played messages of this test only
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
        ASSERT_TRUE(xpsim::parseScenarioText(text, "heading.scn", &scenario, &error)) << error;
        ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
    }
    // The texts of the played messages with this id, in order.
    static std::vector<std::string> played(int id) {
        std::vector<std::string> texts;
        const std::regex line(R"(PLAY .* msg=(\d+) .*\| (.*)$)");
        for (const std::string& l : RadioMonitor_GetSnapshot()) {
            std::smatch m;
            if (std::regex_search(l, m, line) && std::stoi(m[1]) == id) texts.push_back(m[2]);
        }
        return texts;
    }
    // "fly-to" the point reached after seconds on a true course at knots.
    static std::string flyCourse(double courseDeg, double seconds, double altFt, double knots) {
        const double nm = knots * seconds / 3600.0;
        const double rad = courseDeg * kPi / 180.0;
        const double lat = pilotObj.lat + nm * std::cos(rad) / 60.0;
        const double lon = pilotObj.lon + nm * std::sin(rad) / (60.0 * std::cos(pilotObj.lat * kPi / 180.0));
        char text[160];
        std::snprintf(text, sizeof text, "fly-to %.6f %.6f %.0f %.0f\n", lat, lon, altFt, knots);
        return text;
    }
    // The true course from the aircraft to the SID fix.
    static double courseToSid() {
        const double dn = (kSidLat - pilotObj.lat) * 60.0;
        const double de = (kSidLon - pilotObj.lon) * 60.0 * std::cos(pilotObj.lat * kPi / 180.0);
        return std::atan2(de, dn) * 180.0 / kPi;
    }

    // A MEDIUM IFR flight on 16L cleared for take-off, climbed out and handed to the Center,
    // the hand-off read back; its SID fix straight ahead, then an enroute fix.
    void handedToTheCenter() {
        // The runway chosen without the Arrival Runway dialog, which would keep the radio
        // quiet once the last-fix safety net builds the arrival.
        startPlugin("[General]\npluginAutostart=false\n[Runway & SID/STAR Selection]\nmanualRunwaySelection=false\n",
                    true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        xpsim::placeAircraft(kRunwayLat, kRunwayLon, 160, kRunwayFt * 0.3048, true);
        tune(kTower);
        xpsim::runSeconds(1.0);
        ASSERT_EQ(pilotObj.departureAirport.towerFrequency, kTower);
        pilotObj.frequenzaCenter = kCenter;
        CopyText(pilotObj.nomeFreqCenter, sizeof pilotObj.nomeFreqCenter, "Seattle Center");
        pilotObj.RunwayDeparture.heightft = kRunwayFt;
        isFPFiled = pilotObj.isFPFiled = 1;
        pilotObj.isIFRCleared = 1;
        pilotObj.clearedToTakeOff = 1;
        pilotObj.plannedFL = 50;  // cruising at the SID's level: no level change to read back
        pilotObj.clearedFL = 50;
        pilotObj.FlightPlan.clear();
        pilotObj.AddToFlightPlan(static_cast<float>(kSidLat), static_cast<float>(kSidLon), "SID1", 1, 512, 50, 0, 0, 0,
                                 0);
        pilotObj.AddToFlightPlan(46.50f, -121.50f, "ENR1", 2, 512, 50, 0, 0, 0, 0);
        pilotObj.actualFlightPlanIndex = 0;
        atcFlow.Transition(ATCPhase::TAKEOFF_CLEARED);
        char climb[256];
        std::snprintf(climb, sizeof climb,
                      "fly-to %.5f %.5f 700 160\n"
                      "expect text \"Seattle Center.* on 125.100\" within 10\n"
                      "click-text ^Readback$ within 10\n"
                      "seconds 8\n",
                      kRunwayLat + 0.3 * kStepLat, kRunwayLon + 0.3 * kStepLon);
        runScenario(climb);
        ASSERT_TRUE(firstCallToThisCenter);
        tune(kCenter);
    }
    // The initial call and the readback of Center's level; the flight is en route after it.
    void callIn() {
        runScenario(
            "click-text \"^Seattle Center initial call$\" within 10\n"
            "click-text ^Readback$ within 30\n"
            "seconds 3\n");
        ASSERT_EQ(pilotObj.flightPhase, FlightPhase::Enroute);
        ASSERT_EQ(played(520).size(), 1u);
    }
};

}  // namespace

TEST_F(HeadingControllerHostTest, OnTrackAtFirstContactTheCenterGivesItsOneHeadingAtOnce) {
    handedToTheCenter();
    // Some time on the Center before calling in, still on the climb-out's line.
    runScenario("fly-to " + std::to_string(kRunwayLat + 0.6 * kStepLat) + " " +
                std::to_string(kRunwayLon + 0.6 * kStepLon) + " 1500 180\n");
    ASSERT_TRUE(played(550).empty()) << "no heading before the contact is established";
    callIn();
    EXPECT_EQ(played(520)[0].find("heading"), std::string::npos) << "on track: " << played(520)[0];

    // On track: the first heading comes at once, from the Center, naming the SID fix.
    runScenario(flyCourse(courseToSid(), 60, 4000, 220));
    std::vector<std::string> vectors = played(550);
    ASSERT_EQ(vectors.size(), 1u) << "the first heading on initial contact";
    EXPECT_TRUE(std::regex_search(vectors[0], std::regex("^N738VL, (proceed direct to #SID1#|.* heading #[0-9]{3}# for "
                                                         "#SID1#)$")))
        << vectors[0];
    // It waited for the end of the pilot's readback, over several navigation runs: its
    // readback still offers Skip fix.
    const auto held = std::find_if(outputDialogues.rbegin(), outputDialogues.rend(),
                                   [](const DialogueEntry& e) { return e.hasReadbackButtons; });
    ASSERT_NE(held, outputDialogues.rend());
    EXPECT_TRUE(held->hasSkipFixButton) << held->text;
    runScenario("click-text ^Readback$ within 10\nseconds 5\n");
    EXPECT_EQ(pilotObj.isRadioBusy, 0);

    // On course for three minutes more: no further vector.
    runScenario(flyCourse(courseToSid(), 180, 5000, 240));
    EXPECT_EQ(played(550).size(), 1u) << pilotObj.headingController.decisionReasonText;
}

TEST_F(HeadingControllerHostTest, OffTrackAtFirstContactTheLevelCarriesAHeading) {
    handedToTheCenter();
    // Off to the right of the SID fix's bearing when calling in.
    runScenario(flyCourse(courseToSid() + 40.0, 40, 2500, 200));
    callIn();
    const std::string level = played(520)[0];
    EXPECT_TRUE(std::regex_search(level, std::regex("(turn left heading #\\d{3}#|proceed direct to #SID1#), ")))
        << level;
}

// In developer mode the vector's readback entry offers Skip fix: the pilot skips the SID
// fix instead of reading back, and the next navigation run makes the enroute fix active.
// In the air on the SID, the developer's "Skip fix" is the automated flight's fix skip: the
// aircraft is moved along the leg toward the active fix (or onto it when nearer).
TEST_F(HeadingControllerHostTest, SkipFixOnTheVectorMovesTheAircraftTowardTheFix) {
    handedToTheCenter();
    callIn();
    developerDEBUG = true;
    runScenario(flyCourse(courseToSid(), 30, 2500, 200));
    ASSERT_EQ(played(550).size(), 1u);
    ASSERT_EQ(pilotObj.actualFlightPlanIndex, 0);
    hudOSD.message[0] = '\0';
    runScenario("click-text \"^Skip fix$\" within 10\n");
    const std::string flashed = hudOSD.message;
    EXPECT_TRUE(flashed.rfind("FIX SKIP", 0) == 0 || flashed.rfind("TELEPORT", 0) == 0) << flashed;
}

}  // namespace file_HeadingControllerHostTest
