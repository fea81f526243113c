// The landing at Portland under the simulated host, the plugin started in process: a
// flight cleared to land on 28L lands with xpsim's `land` verb, and the main tick's landing
// detection and landing-runway watch bring the tower's call after touchdown: vacate and
// contact ground on the cleared runway, the rebuke naming both runways on the other one.
#include "StartedPlugin.h"

#include "airport/AptDatIndex.h"
#include "atc/ATCFlowState.h"
#include "atc/TowerArrival.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "xpsim/Scenario.h"

#include <cstring>
#include <string>

namespace file_TowerArrivalHostTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class TowerArrivalHostTest : public StartedPluginTest {
protected:
    void TearDown() override {
        atcFlow.CleanupForNewFlight();
        StartedPluginTest::TearDown();
    }
    static void runScenario(const std::string& text) {
        xpsim::Scenario scenario;
        std::string error;
        ASSERT_TRUE(xpsim::parseScenarioText(text, "landing.scn", &scenario, &error)) << error;
        ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
    }
    static void tune(double khz) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {khz}, &error))
            << error;
        xpsim::runFrame();
    }
    static const Parser::runway* end(const char* name) {
        for (const Parser::runway& r : pilotObj.arrivalAirport.runways)
            if (std::strcmp(r.name, name) == 0) return &r;
        return nullptr;
    }
    // A flight on final to Portland 28L, handed to the tower, its first call answered and
    // cleared to land.
    void clearedToLandOn28L() {
        startPlugin("[General]\npluginAutostart=false\n", true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        xpsim::placeAircraft(45.5805, -122.4500, 283, 700.0, false);
        xpsim::runSeconds(2.0);
        pilotObj.arrICAO = "KPDX";
        pilotObj.arrFullName = "Portland Intl";
        const auto it = IcaoMap.find("KPDX");
        ASSERT_NE(it, IcaoMap.end());
        pilotObj.arrivalAirport.readAptDat("KPDX", it->second.path, it->second.offset, pilotObj.magneticVariation);
        const Parser::runway* rwy = end("28L");
        ASSERT_NE(rwy, nullptr);
        ASSERT_GT(pilotObj.arrivalAirport.towerFrequency, 0.0);
        ASSERT_GT(pilotObj.arrivalAirport.groundFrequency, 0.0);
        CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "28L");
        pilotObj.RunwayArrival.id = 1;
        pilotObj.RunwayArrival.lat = rwy->lat;
        pilotObj.RunwayArrival.lon = rwy->lon;
        pilotObj.RunwayArrival.heading = rwy->heading;
        pilotObj.RunwayArrival.heightft = 30;
        pilotObj.LatDestino = 45.5887f;
        pilotObj.LonDestino = -122.5975f;
        isFPFiled = pilotObj.isFPFiled = 1;
        pilotObj.isIFRCleared = pilotObj.clearedToTakeOff = 1;
        pilotObj.orarioDiDecollo = 1.0f;
        pilotObj.todReached = 1;
        pilotObj.arrivalState = 2;  // the arrival is in the plan, its landing information given
        pilotObj.informazioniDiAtterraggioComunicate = 1;
        pilotObj.flightPhase = FlightPhase::Landing;
        pilotObj.HandoffTorreComunicato = true;
        pilotObj.targetAirportTowerInitialCallDone = 1;
        pilotObj.clearedToLand = 1;
        atcFlow.Transition(ATCPhase::ARRIVAL_TOWER);
        tune(pilotObj.arrivalAirport.towerFrequency);
    }
};

}  // namespace

TEST_F(TowerArrivalHostTest, LandedOnTheClearedRunwayTheTowerSaysVacateAndContactGround) {
    clearedToLandOn28L();
    const Parser::runway* rwy = end("28L");
    ASSERT_NE(rwy, nullptr);
    runScenario("land " + std::to_string(rwy->lat) + " " + std::to_string(rwy->lon) + " " +
                std::to_string(rwy->heading) +
                "\nexpect text \"vacate runway 28L, contact ground on [0-9.]+ when vacated|exit runway|next available "
                "exit\" within 60\n");
    EXPECT_EQ(atcFlow.phase, ATCPhase::LANDED);
    EXPECT_FALSE(pilotObj.landedOnWrongRunway);
    EXPECT_EQ(pilotObj.handOffTo, "ground");
    EXPECT_TRUE(pilotObj.towerVacateMessageSent);
}

TEST_F(TowerArrivalHostTest, LandedOnTheOtherRunwayTheTowerNamesBoth) {
    clearedToLandOn28L();
    const Parser::runway* rwy = end("28R");
    ASSERT_NE(rwy, nullptr);
    runScenario("land " + std::to_string(rwy->lat) + " " + std::to_string(rwy->lon) + " " +
                std::to_string(rwy->heading) +
                "\nexpect text \"landing runway 28R was not authorized, you were cleared runway 28L\\. Vacate "
                "immediately, contact ground on [0-9.]+ when vacated\" within 60\n");
    EXPECT_TRUE(pilotObj.landedOnWrongRunway);
    EXPECT_EQ(atcFlow.phase, ATCPhase::LANDED);
}

}  // namespace file_TowerArrivalHostTest
