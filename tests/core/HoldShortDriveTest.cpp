// The hold-short monitor under the simulated host: the plugin runs at Seattle-Tacoma and the
// aircraft is driven along its departure route from gate A1 to 16R, steered frame by frame
// through the simulator's heading and ground speed, across 16L and 16C.
#include "RealTaxiAirports.h"
#include "StartedPlugin.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/FixedText.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiRoute.h"

namespace file_HoldShortDriveTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr const char* kCom1 = "sim/cockpit2/radios/actuators/com1_frequency_hz_833";
constexpr double kTaxiKnots = 15.0;

class HoldShortDriveTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        startPlugin("[General]\npluginAutostart=true\n", true);
        xpsim::placeAircraft(47.44221033, -122.30213657, 45.4, 0, true);
        xpsim::runFrames(3);
        const Parser& ksea = pilotObj.departureAirport;
        ASSERT_GT(ksea.groundFrequency, 0.0);
        const Parser::parking* a1 = nullptr;
        for (const auto& p : ksea.parkings)
            if (p.name == "A1") a1 = &p;
        ASSERT_NE(a1, nullptr);
        xpsim::placeAircraft(a1->lat, a1->lon, a1->heading, 0, true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues(kCom1, {ksea.groundFrequency}, &error)) << error;
        xpsim::runFrames(3);
        ASSERT_EQ(pilotObj.onGround, 1);

        // Taxi cleared to 16R: the route, its guide and its crossings.
        const Parser::runway* r = nullptr;
        for (const auto& e : ksea.runways)
            if (std::string(e.name) == "16R") r = &e;
        ASSERT_NE(r, nullptr);
        realtaxi::departOn(*r, &pilotObj);
        CopyText(pilotObj.nomeVolo, "N738VL");
        pilotObj.taxiPoints.clear();
        pilotObj.runwayCrossings.clear();
        TracciaTaxiPath(&pilotObj);
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        // The guide line is the route itself here, one guide point per route point.
        taxiGuide = pilotObj.taxiPoints;
        for (std::size_t i = 0; i < taxiGuide.size(); ++i) taxiGuide[i].id = static_cast<int>(i);
        DetectRunwayCrossings(&pilotObj);
        ASSERT_GE(pilotObj.runwayCrossings.size(), 2u);
        ASSERT_EQ(pilotObj.runwayCrossings[0].name, "16L");
        ASSERT_EQ(pilotObj.runwayCrossings[1].name, "16C");
        ASSERT_EQ(pilotObj.currentCrossingIndex, 0);
        pilotObj.isTaxiingApproved = 1;
        pipeline.clear();
    }
    void TearDown() override {
        taxiGuide.clear();
        StartedPluginTest::TearDown();
    }

    static double position(const char* name) {
        std::vector<double> v;
        std::string error;
        EXPECT_TRUE(xpsim::getDatarefValues(name, &v, &error)) << error;
        return v.empty() ? 0.0 : v[0];
    }
    static double lat() { return position("sim/flightmodel/position/latitude"); }
    static double lon() { return position("sim/flightmodel/position/longitude"); }

    // Rolls along the guide from the current target point at taxi speed, steering at each
    // frame towards the next guide point, until stop() holds or frames run out; then brakes
    // to a halt. False when it ran out of frames or route.
    template <typename Stop>
    bool drive(Stop stop, int maxFrames = 30 * 600) {
        xpsim::setGroundSpeedKnots(kTaxiKnots);
        bool stopped = false;
        for (int frame = 0; frame < maxFrames && target_ < taxiGuide.size(); ++frame) {
            const auto& p = taxiGuide[target_];
            const double north = (p.lat - lat()) * 60.0 * 1852.0;
            const double east = (p.lon - lon()) * 60.0 * 1852.0 * std::cos(lat() * M_PI / 180.0);
            if (std::hypot(north, east) < 3.0) {
                ++target_;
                continue;
            }
            std::string error;
            EXPECT_TRUE(xpsim::setDatarefValues("sim/flightmodel/position/psi",
                                                {std::fmod(std::atan2(east, north) * 180.0 / M_PI + 360.0, 360.0)},
                                                &error))
                << error;
            xpsim::runFrame();
            if (stop()) {
                stopped = true;
                break;
            }
        }
        xpsim::setGroundSpeedKnots(0.0);
        xpsim::runFrames(3);
        return stopped;
    }

    // The calls "not authorized to cross" given so far: the one held for the readback and
    // those queued (taken out of the queue).
    static int unauthorizedCrossingCalls(std::string* text) {
        int calls = 0;
        if (pipeline.isWaitingForConfirm() && pipeline.currentMessage().id == 889) {
            *text = pipeline.currentMessage().text;
            ++calls;
        }
        if (pipeline.peekNext().id == 889) *text = pipeline.peekNext().text;
        return calls + pipeline.purgeByMessageId(889);
    }

    std::size_t target_ = 1;
};

// The aircraft stops where the monitor holds it short of 16L; it then crosses 16L without
// clearance: ground calls it once, and once clear of the runway the monitor watches 16C. An
// aircraft that rolls onto 16C past its bar is called once too.
TEST_F(HoldShortDriveTest, StopsAtTheBarAndAnUnclearedCrossingIsCalledOnceThenTheNextRunwayIsWatched) {
    auto& first = pilotObj.runwayCrossings[0];
    ASSERT_GE(first.guideIndex, 0);
    ASSERT_TRUE(drive([&] { return first.holdShortReached; }));
    const auto& bar = taxiGuide[first.guideIndex];
    EXPECT_LT(TaxiDistanceNm(lat(), lon(), bar.lat, bar.lon), 0.0035 + 0.001) << "stopped at the bar";
    EXPECT_EQ(pilotObj.speed, 0.0f);
    std::string text;
    EXPECT_EQ(unauthorizedCrossingCalls(&text), 0) << "holding short is no crossing";
    EXPECT_EQ(pilotObj.currentCrossingIndex, 0);
    xpsim::runSeconds(2.0);
    EXPECT_TRUE(first.holdShortReached) << "held short while standing";

    // On across 16L with no clearance, until the monitor has moved on to 16C.
    ASSERT_TRUE(drive([&] { return pilotObj.currentCrossingIndex != 0; }));
    xpsim::runSeconds(5.0);
    EXPECT_TRUE(first.runwayVacated);
    EXPECT_FALSE(first.crossingCleared);
    EXPECT_EQ(pilotObj.currentCrossingIndex, 1);
    EXPECT_EQ(unauthorizedCrossingCalls(&text), 1);
    EXPECT_EQ(text, "N738VL, you were not authorized to cross runway *16L*. Continue taxi, hold short runway *16C*.");
    const auto& second = pilotObj.runwayCrossings[1];
    EXPECT_FALSE(second.holdShortReached);
    EXPECT_GT(second.distHoldShort, 0.0035) << "16C is watched from 16L on";

    // With that call still waiting for its readback the aircraft rolls on past the 16C bar
    // (the monitor keeps quiet while the radio is busy). The readback comes as it nears the
    // runway: the monitor calls the crossing of 16C, once, however long it keeps rolling.
    ASSERT_TRUE(drive([&] { return TaxiDistanceNm(lat(), lon(), second.isectLat, second.isectLon) < 0.012; }));
    EXPECT_FALSE(second.holdShortReached);
    ASSERT_EQ(readbackWinIsOpen, 1);
    xpsim::setGroundSpeedKnots(kTaxiKnots);
    ASSERT_TRUE(xpsim::commandOnce("Vorlane/handoff"));  // the readback, by the hand-off key
    xpsim::runSeconds(6.0);
    EXPECT_TRUE(second.holdShortReached);
    EXPECT_LT(TaxiDistanceNm(lat(), lon(), second.isectLat, second.isectLon), 0.016) << "still on 16C";
    EXPECT_EQ(unauthorizedCrossingCalls(&text), 1);
    EXPECT_EQ(text, "N738VL, you were not authorized to cross runway *16C*. Hold short runway *16C*.");
    EXPECT_EQ(pilotObj.currentCrossingIndex, 1);
}

}  // namespace

}  // namespace file_HoldShortDriveTest
