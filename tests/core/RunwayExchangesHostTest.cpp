// The runway exchanges as a user meets them under the simulated host at Seattle-Tacoma,
// with the plugin started: the aircraft taxis from gate A1 towards runway 16R across 16L and 16C,
// stops at each bar, asks to cross with the radio box's button, reads the clearance back,
// crosses and reports the runway vacated; at the holding point ground hands it to the
// tower; on the tower frequency it calls ready, reads the clearance back and is cleared.
// A take-off without clearance draws the tower's call. The earlier steps of the departure
// (clearance, start-up, taxi clearance) are set up in the flight object.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "DrawnLabels.h"
#include "StartedPlugin.h"
#include "atc/ATCFlowState.h"
#include "atc/RunwayCrossingExchange.h"
#include "atc/TrafficHolds.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiRoute.h"

namespace file_RunwayExchangesHostTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657;  // KSEA gate A1
constexpr double kGround = 121700, kTower = 119900;

class RunwayExchangesHostTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        RunwayCrossingExchange_Reset();
        TrafficHolds_Reset();
        RadioMonitor_Clear();
        startPlugin("[General]\npluginAutostart=false\n", true, 12, 10.0);  // a long taxi: few frames
        namespace fs = std::filesystem;
        for (const char* name : {"taxi_guide_light.obj", "taxi_guide_light_bright.obj"})  // shipped with it
            fs::copy_file(fs::path(VORLANE_SOURCE_DIR) / "data/plugin" / name,
                          fs::path(root_) / "Resources/plugins/Vorlane" / name, fs::copy_options::overwrite_existing);
        xpsim::placeAircraft(kGateLat, kGateLon, 45.4, 0, true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        ASSERT_TRUE(xpsim::setDatarefValues("sim/flightmodel/engine/ENGN_running", {1}, &error)) << error;
        simTimeStampMessages = true;
        radioLogAutoHide = false;
        tune(kGround);
        xpsim::runSeconds(1.0);
    }
    void TearDown() override {
        RunwayCrossingExchange_Reset();
        TrafficHolds_Reset();
        atcFlow.CleanupForNewFlight();
        StartedPluginTest::TearDown();
    }

    static void tune(double khz) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {khz}, &error));
        xpsim::runFrame();
    }
    static const xpsim::DrawnText* drawn(const std::string& text) { return testsupport::drawnLabel(text); }
    static bool click(const std::string& text) { return testsupport::clickLabel(text); }
    // Runs until the label is drawn (at most the given seconds); true when it is.
    static bool waitFor(const std::string& text, double seconds) {
        for (double t = 0; t < seconds; t += 0.25) {
            if (drawn(text) != nullptr) return true;
            xpsim::runSeconds(0.25);
        }
        return drawn(text) != nullptr;
    }
    // Transmissions played on the tuned frequency whose text holds the fragment.
    static int played(const std::string& fragment) {
        int n = 0;
        for (const std::string& l : RadioMonitor_GetSnapshot())
            n += l.find(" PLAY ") != std::string::npos && l.find(fragment) != std::string::npos ? 1 : 0;
        return n;
    }
    // Taxis at the given speed in a straight line to the point, then stops.
    static void taxiTo(double lat, double lon, double knots = 30.0) {
        const double north = (lat - pilotObj.lat) * geo::kMetresPerDegreeNm;
        const double east = (lon - pilotObj.lon) * geo::kMetresPerDegreeNm * std::cos(pilotObj.lat * geo::kDegToRad);
        const double metres = std::hypot(north, east);
        if (metres < 0.5) return;
        const double heading = std::fmod(std::atan2(east, north) * geo::kRadToDeg + 360.0, 360.0);
        xpsim::placeAircraft(pilotObj.lat, pilotObj.lon, heading, 0, true);
        xpsim::setGroundSpeedKnots(knots);
        xpsim::runSeconds(metres / (knots * 0.514444));
        xpsim::setGroundSpeedKnots(0.0);
        xpsim::placeAircraft(lat, lon, heading, 0, true);
        xpsim::runFrame();
    }
    // The departure as earlier exchanges leave it: filed, cleared, taxi approved, the route
    // from the gate to runway 16R with its guide line and crossings.
    void readyToTaxi() {
        pilot& f = pilotObj;
        ASSERT_FALSE(f.departureAirport.runways.empty()) << "Seattle-Tacoma is read at the first frame";
        const Parser::runway* rwy = nullptr;
        for (const auto& r : f.departureAirport.runways)
            if (std::string(r.name) == "16R") rwy = &r;
        ASSERT_NE(rwy, nullptr);
        auto& slot = f.RunwayDeparture;
        slot.id = rwy->number;
        CopyText(slot.name, rwy->name);
        slot.lat = rwy->lat;
        slot.lon = rwy->lon;
        slot.heading = rwy->heading;
        CopyText(f.departureRunway, rwy->name);
        isFPFiled = f.isFPFiled = 1;
        f.isIFRCleared = f.isEngStartApproved = f.isPBApproved = f.isTaxiingApproved = 1;
        f.sidSelezionata = true;
        atcFlow.Transition(ATCPhase::TAXIING);
        f.taxiPoints.clear();
        TracciaTaxiPath(&f);
        taxiGuide.clear();
        TracciaTaxiGuide(&f);
        if (taxiGuide.empty()) {  // without the guide builder: the route itself
            taxiGuide = f.taxiPoints;
            for (std::size_t i = 0; i < taxiGuide.size(); ++i) taxiGuide[i].id = static_cast<int>(i);
        }
        DetectRunwayCrossings(&f);
    }
};

}  // namespace

TEST_F(RunwayExchangesHostTest, CrossingsThenHandOffAndTakeOffClearanceByRadio) {
    readyToTaxi();
    pilot& f = pilotObj;
    const std::vector<pilot::linePoint> guide = taxiGuide;
    std::vector<std::string> names;
    for (const auto& c : f.runwayCrossings) names.push_back(c.name);
    // 16R has no bar near its end: the route stops on taxiway C beside it, at the holding point.
    ASSERT_EQ(names, (std::vector<std::string>{"16L", "16C"}));

    int at = 0;  // guide point reached
    for (std::size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const pilot::runwayCrossing& crossing = f.runwayCrossings[k];
        ASSERT_EQ(f.currentCrossingIndex, static_cast<int>(k));
        ASSERT_GE(crossing.guideIndex, at);

        // Taxi to the bar and stop: the crossing request appears.
        for (; at <= crossing.guideIndex; ++at) taxiTo(guide[at].lat, guide[at].lon);
        xpsim::runSeconds(2.0);
        EXPECT_TRUE(crossing.holdShortReached);
        const std::string request = "Request cross runway " + names[k];
        ASSERT_TRUE(waitFor(request, 5.0));
        ASSERT_TRUE(click(request));

        // The report, then ground's clearance held for the readback.
        ASSERT_TRUE(waitFor("Readback", 30.0));
        EXPECT_EQ(played("holding short runway *" + names[k] + "*."), 1);
        EXPECT_EQ(pipeline.currentMessage().id, 886);
        ASSERT_TRUE(click("Readback"));
        xpsim::runSeconds(8.0);
        EXPECT_TRUE(crossing.crossingCleared);

        // Across the runway until it is vacated; the vacated report appears.
        for (; at < static_cast<int>(guide.size()) && !crossing.runwayVacated; ++at)
            taxiTo(guide[at].lat, guide[at].lon);
        xpsim::runSeconds(2.0);
        EXPECT_TRUE(crossing.runwayVacated);
        const std::string report = "Report runway " + names[k] + " vacated";
        ASSERT_TRUE(waitFor(report, 5.0));
        ASSERT_TRUE(click(report));
        xpsim::runSeconds(15.0);
        EXPECT_EQ(played("runway *" + names[k] + "* vacated."), 1);
        if (k + 1 < names.size()) {
            EXPECT_EQ(played("continue taxi, hold short runway *" + names[k + 1] + "*."), 1);
            EXPECT_EQ(f.currentCrossingIndex, static_cast<int>(k + 1));
        } else {
            EXPECT_EQ(played("continue taxi to runway *16R*."), 1);
            EXPECT_EQ(f.currentCrossingIndex, -1);
        }
    }

    // On to the holding point of 16R: ground hands over to the tower.
    for (; at < static_cast<int>(guide.size()); ++at) taxiTo(guide[at].lat, guide[at].lon);
    ASSERT_TRUE(waitFor("Readback", 30.0));
    EXPECT_EQ(pipeline.currentMessage().id, 882);
    EXPECT_EQ(f.isOnHoldingPoint, 1);
    ASSERT_TRUE(click("Readback"));
    xpsim::runSeconds(8.0);
    EXPECT_EQ(f.frequenzaObiettivoHandoffOnly, kTower);

    // Tuned to the tower with the wind at 270 degrees, 8 knots: ready, cleared, read back.
    std::string error;
    ASSERT_TRUE(xpsim::setDatarefValues("sim/weather/aircraft/wind_now_direction_degt", {270}, &error)) << error;
    ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/gauges/indicators/wind_speed_kts", {8}, &error)) << error;
    xpsim::runSeconds(2.5);  // the main tick reads the wind every 2 s
    tune(kTower);
    ASSERT_TRUE(waitFor("Request takeoff", 10.0));
    ASSERT_TRUE(click("Request takeoff"));
    ASSERT_TRUE(waitFor("Readback", 30.0));
    EXPECT_EQ(played("ready for departure"), 1);
    EXPECT_EQ(pipeline.currentMessage().id, 420);
    EXPECT_NE(std::string(pipeline.currentMessage().text).find("'wind' #270# degrees 8 knots"), std::string::npos)
        << pipeline.currentMessage().text;
    ASSERT_TRUE(click("Readback"));
    xpsim::runSeconds(10.0);
    EXPECT_EQ(f.clearedToTakeOff, 1);
    EXPECT_EQ(atcFlow.phase, ATCPhase::TAKEOFF_CLEARED);
}

namespace {

// Lined up on the start of the guide, as after the push-back, with the lights placed.
void atTheStartOfTheGuide() {
    const pilot::linePoint& g0 = taxiGuide[0];
    const pilot::linePoint& g1 = taxiGuide[3];
    const double heading =
        std::atan2((g1.lon - g0.lon) * std::cos(g0.lat * geo::kDegToRad), g1.lat - g0.lat) * geo::kRadToDeg;
    xpsim::placeAircraft(g0.lat, g0.lon, heading < 0 ? heading + 360.0 : heading, 0, true);
    xpsim::runFrames(3);
}

// Follows the lit row as a pilot does, at taxi speed, until the row ends.
xpsim::FollowResult followTheLights() {
    return xpsim::followLights(15.0, 600.0, [] { xpsim::runFrame(); });
}

// Metres from the stop to the hold-short light of the crossing.
double metresFromBar(const xpsim::FollowResult& r, const pilot::runwayCrossing& c) {
    const pilot::linePoint& bar = taxiGuide[static_cast<std::size_t>(c.guideIndex)];
    return TaxiDistanceNm(r.lat, r.lon, bar.lat, bar.lon) * 1852.0;
}

// No runway of the route was entered without its clearance.
void expectNothingEnteredUncleared() {
    for (const pilot::runwayCrossing& c : pilotObj.runwayCrossings)
        EXPECT_FALSE(c.enteredRunway && !c.crossingCleared) << "runway " << c.name << " entered without clearance";
}

}  // namespace

// A pilot following the lights from gate A1 to 16R, asking for each crossing and reading it
// back in turn: the row ends at each runway's bar until that runway is cleared, also while
// the runway before it is still to be reported vacated, and the flight reaches the holding
// point of 16R with no runway crossed without clearance.
TEST_F(RunwayExchangesHostTest, FollowingTheLightsReachesTheHoldingPointWithEveryCrossingCleared) {
    readyToTaxi();
    pilot& f = pilotObj;
    ASSERT_EQ(f.runwayCrossings.size(), 2u);
    atTheStartOfTheGuide();
    for (std::size_t k = 0; k < 2; ++k) {
        const pilot::runwayCrossing& crossing = f.runwayCrossings[k];
        SCOPED_TRACE(crossing.name);
        const xpsim::FollowResult r = followTheLights();
        ASSERT_TRUE(r.rowEnded);
        EXPECT_LT(metresFromBar(r, crossing), 3.0) << "the row ends at the bar of " << crossing.name;
        expectNothingEnteredUncleared();
        xpsim::runSeconds(2.0);
        if (k > 0) {  // first the runway behind is reported vacated
            const std::string report = "Report runway " + f.runwayCrossings[k - 1].name + " vacated";
            ASSERT_TRUE(waitFor(report, 5.0));
            ASSERT_TRUE(click(report));
            xpsim::runSeconds(15.0);
            EXPECT_EQ(played("continue taxi, hold short runway *" + crossing.name + "*."), 1);
        }
        const std::string request = "Request cross runway " + crossing.name;
        ASSERT_TRUE(waitFor(request, 10.0));
        ASSERT_TRUE(click(request));
        ASSERT_TRUE(waitFor("Readback", 30.0));
        EXPECT_EQ(pipeline.currentMessage().id, 886);
        ASSERT_TRUE(click("Readback"));
        xpsim::runSeconds(8.0);
        EXPECT_TRUE(crossing.crossingCleared);
    }

    // Across 16C the row runs to the end of the route, the holding point of 16R.
    const xpsim::FollowResult r = followTheLights();
    ASSERT_TRUE(r.rowEnded);
    const pilot::linePoint& end = taxiGuide.back();
    EXPECT_LT(TaxiDistanceNm(r.lat, r.lon, end.lat, end.lon) * 1852.0, 3.0);
    expectNothingEnteredUncleared();
    ASSERT_TRUE(waitFor("Report runway 16C vacated", 10.0));
    ASSERT_TRUE(click("Report runway 16C vacated"));
    xpsim::runSeconds(15.0);
    EXPECT_EQ(played("continue taxi to runway *16R*."), 1);
    ASSERT_TRUE(waitFor("Readback", 40.0));
    EXPECT_EQ(pipeline.currentMessage().id, 882);
    EXPECT_EQ(played("not authorized"), 0);
}

// Crossing 16C without clearance while 16L, cleared, is still to be reported vacated: ground
// calls it and names the runway crossed and the way on, and the lights and the radio box go
// on from there to the holding point of 16R.
TEST_F(RunwayExchangesHostTest, AfterAnUnclearedCrossingTheDepartureGoesOnByRadio) {
    readyToTaxi();
    pilot& f = pilotObj;
    ASSERT_EQ(f.runwayCrossings.size(), 2u);
    const std::vector<pilot::linePoint> guide = taxiGuide;
    atTheStartOfTheGuide();
    ASSERT_TRUE(followTheLights().rowEnded);
    xpsim::runSeconds(2.0);
    ASSERT_TRUE(waitFor("Request cross runway 16L", 10.0));
    ASSERT_TRUE(click("Request cross runway 16L"));
    ASSERT_TRUE(waitFor("Readback", 30.0));
    ASSERT_TRUE(click("Readback"));
    xpsim::runSeconds(8.0);
    ASSERT_TRUE(f.runwayCrossings[0].crossingCleared);

    // Straight on across 16L and 16C, past the bar of 16C, until clear of 16C.
    const pilot::runwayCrossing& c16C = f.runwayCrossings[1];
    int at = f.runwayCrossings[0].guideIndex;
    for (; at < static_cast<int>(guide.size()) && !c16C.runwayVacated; ++at) taxiTo(guide[at].lat, guide[at].lon, 15.0);
    ASSERT_TRUE(c16C.runwayVacated);
    ASSERT_LT(at + 40, static_cast<int>(guide.size())) << "far from the holding point of 16R";
    // Ground's calls, each read back: the one for the crossing itself, then the way on.
    int calls = 0;
    while (calls < 4 && waitFor("Readback", 30.0)) {
        EXPECT_EQ(pipeline.currentMessage().id, 889);
        if (click("Readback")) ++calls;
        xpsim::runSeconds(6.0);
    }
    EXPECT_GE(calls, 1);
    xpsim::runSeconds(5.0);
    EXPECT_EQ(played("not authorized to cross runway *16C*. Continue taxi to runway *16R*."), 1);
    EXPECT_EQ(f.currentCrossingIndex, -1);

    // The lights lead on to the holding point of 16R, where ground hands the flight to the tower.
    const xpsim::FollowResult r = followTheLights();
    ASSERT_TRUE(r.rowEnded);
    const pilot::linePoint& end = taxiGuide.back();
    EXPECT_LT(TaxiDistanceNm(r.lat, r.lon, end.lat, end.lon) * 1852.0, 3.0);
    ASSERT_TRUE(waitFor("Readback", 40.0));
    EXPECT_EQ(pipeline.currentMessage().id, 882);
}

// Airborne from Seattle-Tacoma without a take-off clearance, still on the tower frequency:
// the tower's call; Say again repeats it, the readback treats the flight as airborne and
// sends it to the Center.
TEST_F(RunwayExchangesHostTest, TakeOffWithoutClearanceDrawsTheTowersCall) {
    readyToTaxi();
    pilot& f = pilotObj;
    f.frequenzaCenter = 125100;
    CopyText(f.nomeFreqCenter, "Seattle Center");
    tune(kTower);
    xpsim::placeAircraft(47.40, -122.31, 160, 600, false);
    xpsim::setGroundSpeedKnots(160);
    ASSERT_TRUE(waitFor("Say again", 30.0));
    EXPECT_EQ(pipeline.currentMessage().id, 890);
    EXPECT_EQ(played("you were not cleared for departure. Contact Seattle Center on #125.100#."), 1);
    ASSERT_TRUE(click("Say again"));
    xpsim::runFrame();
    EXPECT_FALSE(pipeline.isWaitingForConfirm());
    ASSERT_TRUE(waitFor("Readback", 30.0));
    EXPECT_TRUE(pipeline.isWaitingForConfirm());
    EXPECT_EQ(pipeline.currentMessage().id, 890);
    EXPECT_EQ(played("you were not cleared for departure. Contact Seattle Center on #125.100#."), 2);
    ASSERT_TRUE(click("Readback"));
    xpsim::runSeconds(8.0);
    EXPECT_EQ(played("Contact Seattle Center on #125.100#, N738VL."), 1);
    EXPECT_EQ(f.clearedToTakeOff, 1);
    EXPECT_EQ(f.isIFRCleared, 1);
    EXPECT_EQ(f.handOffTo, "Seattle Center");
    EXPECT_EQ(f.frequenzaObiettivoHandoffOnly, 125100.0);
    EXPECT_EQ(atcFlow.phase, ATCPhase::DEPARTURE);
}

}  // namespace file_RunwayExchangesHostTest
