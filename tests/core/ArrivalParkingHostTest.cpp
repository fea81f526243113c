// After landing at Seattle-Tacoma, as the user meets it under the simulated host with the
// plugin started: with manual parking selection the map opens once the runway is vacated
// and the tower has handed the flight to ground; the pointer over gate A5 previews its
// path, a click on its label and Confirm assign it; the ground call names it, ground's
// instruction and the readback light the guide, and the aircraft following the lights
// stops where they end, at the taxi network's end by the gate.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "StartedPlugin.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"
#include "base/Random.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "taxi/TaxiRoute.h"
#include "windows/ParkingMap.h"

namespace file_ArrivalParkingHostTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// On taxiway B, east of runway 16L, just off the runway after landing.
constexpr double kExitLat = 47.44590415, kExitLon = -122.30632100;
constexpr double kSeattleGround = 121700;

class ArrivalParkingHostTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        startPlugin(
            "[General]\npluginAutostart=false\n[Runway & SID/STAR Selection]\nmanualParkingSelection=true\n"
            "[Radio Log]\nradioLogAutoHide=false\n",
            true);
        namespace fs = std::filesystem;
        for (const char* name : {"taxi_guide_light.obj", "taxi_guide_light_bright.obj"})
            fs::copy_file(fs::path(VORLANE_SOURCE_DIR) / "data/plugin" / name,
                          fs::path(root_) / "Resources/plugins/Vorlane" / name, fs::copy_options::overwrite_existing);
        xpsim::placeAircraft(kExitLat, kExitLon, 180.0, 0.0, true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        ASSERT_TRUE(
            xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {kSeattleGround}, &error));
        xpsim::runSeconds(2.0);
    }
    void TearDown() override {
        ParkingMap_Destroy();
        StartedPluginTest::TearDown();
    }

    // The flight as the tower leaves it after the landing on 16L at Seattle-Tacoma: filed,
    // landed, the runway vacated and handed to ground.
    static void landedAtSeattle() {
        pilot& f = pilotObj;
        f.isFPFiled = isFPFiled = 1;
        f.arrICAO = "KSEA";
        f.arrFullName = "Seattle Tacoma Intl";
        f.arrivalAirport = f.departureAirport;
        CopyText(f.RunwayArrival.name, sizeof f.RunwayArrival.name, "16L");
        f.flightPhase = FlightPhase::Landing;
        f.HandoffTorreComunicato = true;
        f.landedNotified = true;
        f.targetRunwayVacated = 1;
        arrivalParkingMapDone = 0;  // no parking chosen yet on this arrival
    }
    static bool runUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0.0; t < seconds; t += 0.25) {
            if (done()) return true;
            xpsim::runSeconds(0.25);
        }
        return done();
    }
    static bool clickWhenDrawn(const std::string& text, double seconds = 30.0) {
        return runUntil([&] { return click(text); }, seconds);
    }
    static bool saidMatching(const std::string& part) {
        for (const xpsim::SpeechLine& l : xpsim::speechLines())
            if (l.text.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(ArrivalParkingHostTest, PickAGateOnTheMapAndFollowTheLightsThere) {
    ASSERT_EQ(pilotObj.departureAirport.parkings.size(), 81u) << "Seattle-Tacoma read at the first frame";
    landedAtSeattle();
    ASSERT_TRUE(runUntil([] { return ParkingMap_IsVisible(); }, 5.0)) << "the map opens on the ground frequency";

    int a5 = -1;
    for (std::size_t i = 0; i < pilotObj.arrivalAirport.parkings.size(); ++i)
        if (pilotObj.arrivalAirport.parkings[i].name == "A5") a5 = static_cast<int>(i);
    ASSERT_GE(a5, 0);
    const auto& gate = pilotObj.arrivalAirport.parkings[static_cast<std::size_t>(a5)];
    int x = 0, y = 0;
    ASSERT_TRUE(ParkingMap_Project(gate.lat, gate.lon, &x, &y));
    xpsim::moveMouse(x, y);
    xpsim::runFrames(2);
    ASSERT_EQ(ParkingMap_HoveredIndex(), a5);
    ASSERT_GE(ParkingMap_HoverPath().size(), 3u) << "the preview from the aircraft to the gate";

    ASSERT_TRUE(xpsim::click(x, y)) << "on the gate's dot";
    xpsim::runFrame();
    ASSERT_TRUE(click("Confirm"));
    ASSERT_TRUE(runUntil([] { return pilotObj.finalParkingName == "a5"; }, 3.0));
    EXPECT_FLOAT_EQ(pilotObj.RunwayParking.lat, gate.lat);
    EXPECT_FALSE(ParkingMap_IsVisible());

    ASSERT_TRUE(clickWhenDrawn("Ground initial call"));
    ASSERT_TRUE(runUntil([] { return saidMatching("request taxi to parking"); }, 60.0));
    ASSERT_TRUE(runUntil([] { return saidMatching("a5"); }, 60.0));
    EXPECT_TRUE(saidMatching("taxi to")) << "ground's instruction";
    ASSERT_TRUE(clickWhenDrawn("Readback", 60.0));
    ASSERT_TRUE(runUntil([] { return pilotObj.isTaxiingApproved == 1; }, 30.0));
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Arrival);
    EXPECT_TRUE(pilotObj.serviceTerminated);
    ASSERT_FALSE(taxiGuide.empty());
    EXPECT_TRUE(pilotObj.runwayCrossings.empty()) << "no runway lies between taxiway B and the A gates";

    // The route starts where taxiway B's edge ahead meets the next node: the pilot rolls
    // there along the taxiway, then follows the lights.
    const pilot::linePoint start = pilotObj.taxiPoints.front();
    ASSERT_TRUE(xpsim::taxiTo(start.lat, start.lon, 10.0, 300.0, [] { xpsim::runFrame(); }).arrived);
    xpsim::runSeconds(1.0);  // the lights placed from there
    const xpsim::FollowResult r = xpsim::followLights(10.0, 600.0, [] { xpsim::runFrame(); });
    ASSERT_TRUE(r.rowEnded);
    // The lights end where the route does: at the taxi network's end nearest the gate.
    const pilot::linePoint end = pilotObj.taxiPoints.back();
    const auto metres = [](double lat1, double lon1, double lat2, double lon2) {
        const double north = (lat1 - lat2) * geo::kMetresPerDegreeRounded;
        const double east = (lon1 - lon2) * geo::kMetresPerDegreeRounded * std::cos(lat2 * geo::kDegToRad);
        return std::hypot(north, east);
    };
    EXPECT_LT(metres(r.lat, r.lon, end.lat, end.lon), 15.0) << "stopped at " << r.lat << ", " << r.lon;
    EXPECT_LT(metres(end.lat, end.lon, gate.lat, gate.lon), 150.0) << "the route's end serves gate A5";
}

// Landed at Renton on 34 and rolling south on the west parallel taxiway, the pilot calls
// ground without picking a stand: ground draws one, and it is one the lights lead to (across
// 34 once cleared, where the stand lies east of it). Renton's stands are older ramp starts
// and its taxiways painted lines alone; West Ramp lies 129 m from any painted line, out of
// any route's reach, and so are the assembly hangars.
class RentonGroundHostTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        startPlugin("[General]\npluginAutostart=false\n[Radio Log]\nradioLogAutoHide=false\n", true);
        namespace fs = std::filesystem;
        for (const char* name : {"taxi_guide_light.obj", "taxi_guide_light_bright.obj"})
            fs::copy_file(fs::path(VORLANE_SOURCE_DIR) / "data/plugin" / name,
                          fs::path(root_) / "Resources/plugins/Vorlane" / name, fs::copy_options::overwrite_existing);
        xpsim::placeAircraft(47.49600, -122.21740, 175.0, 0.0, true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {121600}, &error));
        xpsim::runSeconds(2.0);
    }
    void TearDown() override {
        ParkingMap_Destroy();  // the next test's arrival opens a map of its own
        StartedPluginTest::TearDown();
    }
    static bool runUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0.0; t < seconds; t += 0.25) {
            if (done()) return true;
            xpsim::runSeconds(0.25);
        }
        return done();
    }
    static bool clickWhenDrawn(const std::string& text, double seconds = 30.0) {
        return runUntil([&] { return click(text); }, seconds);
    }
};

TEST_F(RentonGroundHostTest, GroundsOwnStandIsOneTheLightsLeadTo) {
    pilot& f = pilotObj;
    ASSERT_EQ(f.departureAirport.parkings.size(), 14u) << "Renton read at the first frame";
    f.isFPFiled = isFPFiled = 1;
    f.arrICAO = "KRNT";
    f.arrFullName = "Renton Muni";
    f.arrivalAirport = f.departureAirport;
    CopyText(f.RunwayArrival.name, sizeof f.RunwayArrival.name, "34");
    f.flightPhase = FlightPhase::Landing;
    f.HandoffTorreComunicato = true;
    f.landedNotified = true;
    f.targetRunwayVacated = 1;
    arrivalParkingMapDone = 0;  // no stand chosen yet on this arrival
    xpsim::runFrame();
    // A draw that falls on Assembly Hanger 2, out of every route's reach, among all fourteen
    // stands.
    Random_Seed(5);
    ASSERT_TRUE(clickWhenDrawn("Ground initial call"));
    ASSERT_TRUE(runUntil([&] { return !f.finalParkingName.empty(); }, 5.0));
    const std::string stand = f.finalParkingName;
    const double standLat = f.RunwayParking.lat, standLon = f.RunwayParking.lon;
    EXPECT_NE(stand, "assembly hanger 2");
    ASSERT_TRUE(clickWhenDrawn("Readback", 60.0)) << stand;
    ASSERT_TRUE(runUntil([&] { return f.isTaxiingApproved == 1; }, 30.0));
    ASSERT_GE(f.taxiPoints.size(), 2u) << "a route to " << stand;
    xpsim::runSeconds(1.0);
    xpsim::FollowResult r = xpsim::followLights(10.0, 600.0, [] { xpsim::runFrame(); });
    ASSERT_TRUE(r.rowEnded);
    if (!f.runwayCrossings.empty()) {
        ASSERT_TRUE(clickWhenDrawn("Request cross runway 34", 30.0)) << stand;
        ASSERT_TRUE(clickWhenDrawn("Readback", 60.0)) << stand;
        xpsim::runSeconds(5.0);
        r = xpsim::followLights(10.0, 600.0, [] { xpsim::runFrame(); });
        ASSERT_TRUE(r.rowEnded);
    }
    const double north = (r.lat - standLat) * geo::kMetresPerDegreeRounded;
    const double east = (r.lon - standLon) * geo::kMetresPerDegreeRounded * std::cos(standLat * geo::kDegToRad);
    EXPECT_LT(std::hypot(north, east), 15.0) << "stopped at " << r.lat << ", " << r.lon << " for " << stand;
}

}  // namespace

}  // namespace file_ArrivalParkingHostTest
