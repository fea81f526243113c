// The guide lights of a Seattle-Tacoma departure under the simulated host, with the plugin
// started: the lights lie on the route, a pilot following them stops at the hold-short bar
// of the first runway crossing, and the lit guide seen from above matches a reviewed golden
// image. At Bratislava a pilot following them from a stand stops at the painted bar of the
// departure runway.
#include "StartedPlugin.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "AptDatFixtures.h"
#include "PngFile.h"
#include "atc/TaxiClearance.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiRoute.h"

namespace file_GuideLightsHostTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Distance in metres from a point to the segment a-b (flat earth around the point).
double metresToSegment(double lat, double lon, const pilot::linePoint& a, const pilot::linePoint& b) {
    const double k = std::cos(lat * geo::kDegToRad);
    const double ax = (a.lon - lon) * k, ay = a.lat - lat, bx = (b.lon - lon) * k, by = b.lat - lat;
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(ax + t * dx, ay + t * dy) * geo::kMetresPerDegreeNm;
}

class GuideLightsHostTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        startPlugin("[General]\npluginAutostart=true\n", true);
        namespace fs = std::filesystem;
        for (const char* name : {"taxi_guide_light.obj", "taxi_guide_light_bright.obj"})
            fs::copy_file(fs::path(VORLANE_SOURCE_DIR) / "data/plugin" / name,
                          fs::path(root_) / "Resources/plugins/Vorlane" / name, fs::copy_options::overwrite_existing);
        // Gate A1, east of the three parallels; the departure runway 16R, across 16L and 16C.
        xpsim::placeAircraft(47.44221033, -122.30213657, 45.4, 0, true);
        xpsim::runFrames(3);
        ASSERT_FALSE(pilotObj.departureAirport.runways.empty());
        const Parser::runway* r16R = nullptr;
        for (const auto& r : pilotObj.departureAirport.runways)
            if (std::string(r.name) == "16R") r16R = &r;
        ASSERT_NE(r16R, nullptr);
        auto& slot = pilotObj.RunwayDeparture;
        slot.id = r16R->number;
        CopyText(slot.name, sizeof slot.name, r16R->name);
        slot.lat = r16R->lat;
        slot.lon = r16R->lon;
        slot.heading = r16R->heading;
        CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "16R");
        const Parser::parking* a1 = nullptr;
        for (const auto& p : pilotObj.departureAirport.parkings)
            if (p.name == "A1") a1 = &p;
        ASSERT_NE(a1, nullptr);

        // Pushed back at the gate, nose along the route; the route, guide and crossings as the
        // taxi clearance builds them, and taxi approved.
        xpsim::placeAircraft(a1->lat, a1->lon, 0.0, 0, true);
        xpsim::runFrames(2);
        pilotObj.taxiPoints.clear();
        taxiGuide.clear();
        TracciaTaxiPath(&pilotObj);
        TracciaTaxiGuide(&pilotObj);
        DetectRunwayCrossings(&pilotObj);
        ASSERT_GE(taxiGuide.size(), 3u);
        ASSERT_FALSE(pilotObj.runwayCrossings.empty());
        ASSERT_EQ(pilotObj.currentCrossingIndex, 0);
        const auto& g0 = taxiGuide[0];
        const auto& g1 = taxiGuide[3];
        const double heading =
            std::atan2((g1.lon - g0.lon) * std::cos(g0.lat * geo::kDegToRad), g1.lat - g0.lat) * geo::kRadToDeg;
        xpsim::placeAircraft(g0.lat, g0.lon, heading < 0 ? heading + 360.0 : heading, 0, true);
        pilotObj.isFPFiled = 1;
        pilotObj.isIFRCleared = 1;
        pilotObj.isTaxiingApproved = 1;
        xpsim::runFrames(2);
    }

    static bool isRowLight(const xpsim::InstanceInfo& i) {
        return i.objectPath.find("taxi_guide_light.obj") != std::string::npos && i.altM > -1000.0;
    }
};

TEST_F(GuideLightsHostTest, LightsLieOnTheRouteAndEndAtTheFirstHoldShort) {
    const pilot::runwayCrossing first = pilotObj.runwayCrossings[0];
    EXPECT_EQ(first.name, "16L");
    ASSERT_GT(first.guideIndex, 0);
    const auto& bar = taxiGuide[first.guideIndex];

    int shown = 0;
    double nearestToBar = 1e9;
    for (const auto& i : xpsim::listInstances()) {
        if (!isRowLight(i)) continue;
        ++shown;
        double best = 1e9;
        for (std::size_t s = 0; s + 1 < pilotObj.taxiPoints.size(); ++s)
            best = std::min(best, metresToSegment(i.lat, i.lon, pilotObj.taxiPoints[s], pilotObj.taxiPoints[s + 1]));
        EXPECT_LT(best, 7.0) << "a light off the route at " << i.lat << " " << i.lon;
        nearestToBar = std::min(nearestToBar, TaxiDistanceNm(i.lat, i.lon, bar.lat, bar.lon) * 1852.0);
    }
    EXPECT_GE(shown, first.guideIndex);  // the row, and connector lights if any
    EXPECT_LT(nearestToBar, 0.1);

    const xpsim::FollowResult r = xpsim::followLights(15.0, 300.0, [] { xpsim::runFrame(); });
    ASSERT_TRUE(r.rowEnded);
    const double stopToBarM = TaxiDistanceNm(r.lat, r.lon, bar.lat, bar.lon) * 1852.0;
    EXPECT_LT(stopToBarM, 2.0) << "stopped " << stopToBarM << " m from the hold-short light";
    // The bar itself, which the guide's hold-short point was matched to.
    EXPECT_LT(TaxiDistanceNm(r.lat, r.lon, first.holdShortLat, first.holdShortLon) * 1852.0, 30.0);
    EXPECT_GT(r.metres, first.guideIndex * 5.0);
    EXPECT_EQ(logCount("follow-lights: stopped where the row of lights ends"), 1);
}

// The simulator shifts its local origin when the aircraft has gone far, and instances keep
// their local coordinates: the lights must be placed again, not left kilometres away.
TEST_F(GuideLightsHostTest, LightsStayOnTheRouteAfterTheLocalOriginShifts) {
    auto farthestFromRoute = [] {
        double worst = 0.0;
        int shown = 0;
        for (const auto& i : xpsim::listInstances()) {
            if (!isRowLight(i)) continue;
            ++shown;
            double best = 1e9;
            for (std::size_t s = 0; s + 1 < pilotObj.taxiPoints.size(); ++s)
                best =
                    std::min(best, metresToSegment(i.lat, i.lon, pilotObj.taxiPoints[s], pilotObj.taxiPoints[s + 1]));
            worst = std::max(worst, best);
        }
        EXPECT_GT(shown, 3);
        return worst;
    };
    // The terrain here is flat at sea level; each light stands 5 cm above it. Local y is no
    // altitude away from the origin (the earth falls away from the local plane, 2 m at 5 km,
    // 17.7 m at 15 km), so heights must go through the simulator's conversions.
    auto worstHeightOffGround = [] {
        double worst = 0.0;
        for (const auto& i : xpsim::listInstances())
            if (isRowLight(i)) worst = std::max(worst, std::fabs(i.altM - 0.05));
        return worst;
    };
    ASSERT_LT(farthestFromRoute(), 7.0);
    EXPECT_LT(worstHeightOffGround(), 0.1);
    std::vector<double> before, after;
    ASSERT_TRUE(xpsim::getDatarefValues("sim/flightmodel/position/latitude", &before, nullptr));

    xpsim::shiftLocalOrigin(3000.0, -4000.0);
    EXPECT_GT(farthestFromRoute(), 1000.0);  // the simulator moved them with the origin
    ASSERT_TRUE(xpsim::getDatarefValues("sim/flightmodel/position/latitude", &after, nullptr));
    EXPECT_EQ(after, before);  // the aircraft stays where it is in the world
    xpsim::runFrame();
    EXPECT_LT(farthestFromRoute(), 7.0) << "the lights were not placed again after the shift";
    EXPECT_LT(worstHeightOffGround(), 0.1);

    // A second shift, back near the aircraft, while it taxies on; a third one 15 km off.
    xpsim::runFrames(30);
    xpsim::shiftLocalOrigin(-500.0, 800.0);
    xpsim::runFrame();
    EXPECT_LT(farthestFromRoute(), 7.0);
    EXPECT_LT(worstHeightOffGround(), 0.1);
    xpsim::shiftLocalOrigin(12000.0, -9000.0);
    xpsim::runFrame();
    EXPECT_LT(farthestFromRoute(), 7.0);
    EXPECT_LT(worstHeightOffGround(), 0.1) << "the lights stand on the ground, not on the local plane";
}

// The reviewed look of the lit guide from above at the gate: the green row from the
// aircraft (red cross) to the hold-short bar, and the running light. With
// VORLANE_UPDATE_GOLDEN set the image is written anew (review it before committing).
TEST_F(GuideLightsHostTest, LitGuideFromAboveMatchesTheGoldenImage) {
    // The part of the guide up to the bar, framed with a margin.
    double south = 90, north = -90, west = 180, east = -180;
    for (int g = 0; g <= pilotObj.runwayCrossings[0].guideIndex; ++g) {
        south = std::min(south, taxiGuide[g].lat);
        north = std::max(north, taxiGuide[g].lat);
        west = std::min(west, taxiGuide[g].lon);
        east = std::max(east, taxiGuide[g].lon);
    }
    const double cosLat = std::cos(south * geo::kDegToRad);
    const double spanM = std::max(north - south, (east - west) * cosLat) * 111320.0;
    constexpr int kSize = 480;
    const xpsim::TopView view =
        xpsim::renderTopView((south + north) / 2, (west + east) / 2, spanM * 1.1 / kSize, kSize, kSize);
    testsupport::RgbImage got;
    got.width = view.width;
    got.height = view.height;
    got.rgb.assign(view.rgb.begin(), view.rgb.end());
    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/taxi_guide_lights.png";
    if (std::getenv("VORLANE_UPDATE_GOLDEN")) {
        ASSERT_TRUE(testsupport::writePng(golden, got));
        GTEST_SKIP() << "golden image written to " << golden;
    }
    testsupport::RgbImage want;
    ASSERT_TRUE(testsupport::readPng(golden, &want)) << golden;
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < got.rgb.size(); i += 3)
        if (got.rgb[i] != want.rgb[i] || got.rgb[i + 1] != want.rgb[i + 1] || got.rgb[i + 2] != want.rgb[i + 2])
            ++differing;
    EXPECT_LE(differing, got.rgb.size() / 3 / 500) << "pixels differing from the golden image: " << differing;
}

// Bratislava, stand 9 to runway 04 (the airport from its excerpt in the fixtures): taxiway
// D meets the runway just beyond its end, and its painted hold-short bar lies beside the
// runway 35 m past the end. The route ends at that bar, its clearance names the taxiways
// only, and a pilot who follows the lights from the stand stops there, off the runway.
class BratislavaGuideLightsHostTest : public GuideLightsHostTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        startPlugin("[General]\npluginAutostart=true\n", true);
        namespace fs = std::filesystem;
        for (const char* name : {"taxi_guide_light.obj", "taxi_guide_light_bright.obj"})
            fs::copy_file(fs::path(VORLANE_SOURCE_DIR) / "data/plugin" / name,
                          fs::path(root_) / "Resources/plugins/Vorlane" / name, fs::copy_options::overwrite_existing);
    }
};

TEST_F(BratislavaGuideLightsHostTest, FollowingTheLightsEndsAtThePaintedBarOfRunway04) {
    const std::string path = aptfixture::fixturePath("LZIB.dat");
    xpsim::placeAircraft(48.16893361, 17.20051846, 0.0, 0, true);
    xpsim::runFrames(3);
    Parser& m = pilotObj.departureAirport;
    m = Parser();
    ASSERT_EQ(m.readAptDat("LZIB", path, aptfixture::headerOffset(path, "LZIB"), 0.0f), 1);
    const Parser::runway* r04 = nullptr;
    for (const auto& r : m.runways)
        if (std::string(r.name) == "04") r04 = &r;
    ASSERT_NE(r04, nullptr);
    const Parser::runway end04 = *r04;
    auto& slot = pilotObj.RunwayDeparture;
    slot.id = end04.number;
    CopyText(slot.name, sizeof slot.name, end04.name);
    slot.lat = end04.lat;
    slot.lon = end04.lon;
    slot.heading = end04.heading;
    CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "04");
    // The painted bar of the 04 end: the one hold-short point within 100 m of it.
    int bars = 0;
    double barLat = 0.0, barLon = 0.0;
    for (const auto& b : m.holdShortPoints)
        if (TaxiDistanceNm(b.lat, b.lon, end04.lat, end04.lon) * 1852.0 < 100.0) {
            ++bars;
            barLat = b.lat;
            barLon = b.lon;
        }
    ASSERT_EQ(bars, 1);
    // Metres from the runway's centre line (the runway is 45 m wide, the bar 89 m out).
    const double h = end04.heading * geo::kDegToRad;
    auto aside = [&](double lat, double lon) {
        const double north = (lat - end04.lat) * 111320.0;
        const double east = (lon - end04.lon) * 111320.0 * std::cos(end04.lat * geo::kDegToRad);
        return std::fabs(north * std::sin(h) - east * std::cos(h));
    };

    pilotObj.taxiPoints.clear();
    taxiGuide.clear();
    TracciaTaxiPath(&pilotObj);
    ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
    const auto& last = pilotObj.taxiPoints.back();
    EXPECT_EQ(last.name, "D");
    EXPECT_LT(TaxiDistanceNm(last.lat, last.lon, barLat, barLon) * 1852.0, 15.0) << "the route ends at the bar";
    EXPECT_GT(aside(last.lat, last.lon), 80.0) << "off the runway";
    EXPECT_EQ(BuildTaxiViaText(&pilotObj), "A, B, C, D") << "the unnamed edges (\".\") are not said";
    TracciaTaxiGuide(&pilotObj);
    DetectRunwayCrossings(&pilotObj);
    ASSERT_GE(taxiGuide.size(), 3u);
    EXPECT_TRUE(pilotObj.runwayCrossings.empty()) << "no runway on the way, nor the departure runway entered";

    const auto& g0 = taxiGuide[0];
    const auto& g1 = taxiGuide[3];
    const double heading =
        std::atan2((g1.lon - g0.lon) * std::cos(g0.lat * geo::kDegToRad), g1.lat - g0.lat) * geo::kRadToDeg;
    xpsim::placeAircraft(g0.lat, g0.lon, heading < 0 ? heading + 360.0 : heading, 0, true);
    pilotObj.isFPFiled = 1;
    pilotObj.isIFRCleared = 1;
    pilotObj.isTaxiingApproved = 1;
    xpsim::runFrames(2);
    int shown = 0;
    for (const auto& i : xpsim::listInstances()) shown += isRowLight(i) ? 1 : 0;
    EXPECT_GT(shown, 100) << "the row is lit from the stand";

    const xpsim::FollowResult r = xpsim::followLights(15.0, 600.0, [] { xpsim::runFrame(); });
    ASSERT_TRUE(r.rowEnded);
    const double stopToBarM = TaxiDistanceNm(r.lat, r.lon, barLat, barLon) * 1852.0;
    EXPECT_LT(stopToBarM, 15.0) << "stopped " << stopToBarM << " m from the bar";
    EXPECT_GT(aside(r.lat, r.lon), 80.0) << "stopped short of the runway";
    EXPECT_GT(r.metres, 1000.0) << "the whole way from the stand";
}

}  // namespace

}  // namespace file_GuideLightsHostTest
