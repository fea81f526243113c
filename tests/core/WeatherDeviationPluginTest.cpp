// The weather deviation's changes to the simulator's weather as the started plugin makes
// them: X-Plane takes a weather change only in a before-flight-model flight loop, so the
// developer storm's cell and its erasing after a reset picked from the menu reach the
// simulator's weather from the plugin's own flight loop, never from the navigation check
// or the menu where they are decided (the host refuses those and fails the run).
#include "StartedPlugin.h"
#include "airport/AptDatIndex.h"
#include "atc/ATCFlowState.h"
#include "base/DeveloperMode.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "base/HostVersions.h"
#include "enroute/WeatherDeviation.h"

#include <string>

namespace file_WeatherDeviationPluginTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kCenter = 125100;
constexpr double kAirLat = 47.30, kAirLon = -122.30;  // south of Seattle-Tacoma, heading south

class WeatherDeviationPluginTest : public StartedPluginTest {
protected:
    void TearDown() override {
        developerDEBUG = false;
        atcFlow.CleanupForNewFlight();
        StartedPluginTest::TearDown();
        WeatherSim_Forget();
    }

    // The plugin started at Seattle-Tacoma, then in the air on the Center at FL350 with a
    // filed plan of fixes straight ahead.
    void cruiseOnTheCenter() {
        startPlugin("[General]\npluginAutostart=true\n", true);
        WeatherSim_Forget();  // looked up again on this simulator
        xpsim::placeAircraft(47.4490, -122.3093, 160, 132, true);
        xpsim::runSeconds(1.0);
        xpsim::placeAircraft(kAirLat, kAirLon, 180, 35000 * 0.3048, false);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {kCenter}, &error));
        xpsim::runSeconds(0.5);
        pilot& f = pilotObj;
        f.SetPilotName("N1");
        CopyText(f.nomeFreqCenter, sizeof f.nomeFreqCenter, "Seattle Center");
        f.frequenzaCenter = kCenter;
        f.flightPhase = FlightPhase::Enroute;
        atcFlow.Transition(ATCPhase::ENROUTE);
        f.plannedFL = f.clearedFL = 350;
        f.FlightPlan.clear();
        for (int i = 0; i < 3; ++i) {
            const std::string name = "FIX" + std::to_string(i);
            f.AddToFlightPlan(static_cast<float>(kAirLat - 1.0 * (i + 1)), static_cast<float>(kAirLon), name.c_str(),
                              2, 512, 350, 0, 0, 0, 0);
        }
        f.FlightPlanBackup = f.FlightPlan;
        f.actualFlightPlanIndex = 0;
        isFPFiled = f.isFPFiled = 1;
        f.isIFRCleared = 1;
    }

    static float severityAt(double lat, double lon) {
        WeatherSample w;
        EXPECT_TRUE(WeatherSim_Sample(lat, lon, 35000 * 0.3048, &w));
        return WeatherDeviation_Severity(w);
    }
};

}  // namespace

TEST_F(WeatherDeviationPluginTest, TheStormCellIsSetAndErasedFromTheWeatherFlightLoop) {
    cruiseOnTheCenter();
    ASSERT_TRUE(WeatherSim_CanInject());
    developerDEBUG = true;
    WeatherDeviation_DeveloperCreateStormAhead(&pilotObj, 30.0f);
    const double lat = pilotObj.weatherDeviation.stormLat, lon = pilotObj.weatherDeviation.stormLon;
    ASSERT_LT(severityAt(lat, lon), 0.01f) << "clear weather there before";

    xpsim::runSeconds(2.0);  // a navigation run decides the injection, the next frame makes it
    ASSERT_TRUE(pilotObj.weatherDeviation.cellInjected);
    EXPECT_GE(severityAt(lat, lon), kWeatherCellSeverity) << "the cell in the simulator's weather";

    std::string error;
    ASSERT_TRUE(xpsim::pickMenu({"Vorlane", "Reset plugin"}, &error)) << error;
    xpsim::runFrames(2);
    EXPECT_LT(severityAt(lat, lon), 0.01f) << "erased after the reset";
    EXPECT_TRUE(xpsim::forbiddenCalls().empty());
}

}  // namespace file_WeatherDeviationPluginTest
