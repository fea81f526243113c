// The taxi guide line (corner curves and resampling) and the guide lights placed along it
// in the simulated scenery: where they stand, how far the row goes, the running light, the
// connector, and what hides or rebuilds them.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "FreshFlight.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "base/GeoConstants.h"
#include "base/TextUtils.h"
#include "base/TickState.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiRoute.h"
#include "xpsim/Host.h"

namespace file_TaxiGuideTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat0 = 47.45;
constexpr double kLon0 = -122.30;
constexpr double kHidden = -1000.0;  // instances below this are hidden

double cosLat0() { return std::cos(kLat0 * geo::kDegToRad); }
double latAt(double northNm) { return kLat0 + northNm / 60.0; }
double lonAt(double eastNm) { return kLon0 + eastNm / 60.0 / cosLat0(); }

pilot::linePoint routePoint(double northNm, double eastNm, const std::string& name = "A", int index = 0) {
    pilot::linePoint p;
    p.id = 0;
    p.index = index;
    p.name = name;
    p.lat = latAt(northNm);
    p.lon = lonAt(eastNm);
    return p;
}

double nmBetween(double lat1, double lon1, double lat2, double lon2) {
    const double n = (lat2 - lat1) * 60.0;
    const double e = (lon2 - lon1) * 60.0 * cosLat0();
    return std::hypot(n, e);
}

class TaxiGuideTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        xpsim::setTerrainFlat(120.0);
        xpsim::placeAircraft(kLat0, kLon0, 0.0, 120.0, true);
        pilotObj.lat = kLat0;
        pilotObj.lon = kLon0;
    }

    // A straight route north from the origin, lengthNm long.
    void straightRoute(double lengthNm) { pilotObj.taxiPoints = {routePoint(0, 0), routePoint(lengthNm, 0)}; }
};

// Points 0.003 nm apart along the route from its start; the end point is added when the
// last one falls more than 0.00075 nm short of it, else the last one moves onto it.
TEST_F(TaxiGuideTest, ResamplingSpacesThePointsAndEndsOnTheRoute) {
    struct Case {
        double lengthNm;
        std::vector<double> along;
    };
    const Case cases[] = {{0.01, {0.0, 0.003, 0.006, 0.009, 0.01}}, {0.0035, {0.0, 0.0035}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengthNm);
        taxiGuide.clear();
        straightRoute(c.lengthNm);
        TracciaTaxiGuide(&pilotObj);
        ASSERT_EQ(taxiGuide.size(), c.along.size());
        for (std::size_t i = 0; i < taxiGuide.size(); ++i) {
            EXPECT_EQ(taxiGuide[i].id, static_cast<int>(i));
            EXPECT_NEAR(nmBetween(kLat0, kLon0, taxiGuide[i].lat, taxiGuide[i].lon), c.along[i], 1e-7);
            EXPECT_NEAR(taxiGuide[i].lon, kLon0, 1e-12);
        }
    }
}

// A right-angle corner of two 0.1 nm legs becomes a 13-point curve that starts and ends
// 0.0035 nm from the corner, 0.0025 nm on the departure runway near its threshold. Whether
// a point is on the runway is the flag of the node it came from (its index) in the model
// the route was built on, whatever node 0 is.
TEST_F(TaxiGuideTest, CornerRadiusFollowsTheNodeEachPointCameFrom) {
    struct Case {
        const char* what;
        double thresholdEastNm;  // the departure threshold, on the corner's parallel
        const char* cornerName;
        bool cornerNodeIsRunway;
        bool arrivalModel;
        double radiusNm;
    };
    const Case cases[] = {
        {"taxiway corner far from the runway", 0.5, "A", false, false, 0.0035},
        {"runway node near the threshold", 0.0, "A", true, false, 0.0025},
        {"taxiway node near the threshold, node 0 a runway node", 0.0, "A", false, false, 0.0035},
        {"runway node but 400 m from the threshold", 0.216, "A", true, false, 0.0035},
        {"point named after the departure runway", 0.0, "16L", false, false, 0.0025},
        {"centre-line point", 0.0, "CL", false, false, 0.0025},
        {"runway node of the arrival model after landing", 0.0, "A", true, true, 0.0025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::resetFlight();
        Parser& built = c.arrivalModel ? pilotObj.arrivalAirport : pilotObj.departureAirport;
        pilotObj.departureAirport.puntiTaxi.assign(8, Parser::linePoint{});
        pilotObj.departureAirport.puntiTaxi[0].isRunway = true;  // never the points' node
        built.puntiTaxi.assign(8, Parser::linePoint{});
        built.puntiTaxi[0].isRunway = true;
        built.puntiTaxi[5].isRunway = c.cornerNodeIsRunway;
        if (c.arrivalModel) pilotObj.flightPhase = FlightPhase::Landing;
        pilotObj.RunwayDeparture.lat = static_cast<float>(latAt(0.1));
        pilotObj.RunwayDeparture.lon = static_cast<float>(lonAt(c.thresholdEastNm));
        CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "16L");
        pilotObj.taxiPoints = {routePoint(0, 0, "A", 3), routePoint(0.1, 0, c.cornerName, 5),
                               routePoint(0.1, 0.1, "A", 6)};

        const std::vector<TaxiGuideCurvePoint> s = TaxiGuide_SmoothCorners(&pilotObj);
        ASSERT_EQ(s.size(), 15u);  // start, 13 curve points, end
        const pilot::linePoint& v = pilotObj.taxiPoints[1];
        EXPECT_NEAR(nmBetween(s[1].lat, s[1].lon, v.lat, v.lon), c.radiusNm, 2e-6);
        EXPECT_NEAR(nmBetween(s[13].lat, s[13].lon, v.lat, v.lon), c.radiusNm, 2e-6);
        EXPECT_NEAR(s[1].lon, v.lon, 1e-9) << "the curve starts on the first leg";
        EXPECT_NEAR(s[13].lat, v.lat, 1e-9) << "and ends on the second";
    }
}

// Corners that keep their point or their side: a route doubling back stays sharp, a leg
// shorter than 0.001 nm gives the curve no room on that side.
TEST_F(TaxiGuideTest, SharpCornersAndShortLegs) {
    pilotObj.taxiPoints = {routePoint(0, 0), routePoint(0.1, 0), routePoint(0.0, 0.004)};  // about 2 degrees
    std::vector<TaxiGuideCurvePoint> s = TaxiGuide_SmoothCorners(&pilotObj);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_DOUBLE_EQ(s[1].lat, latAt(0.1));

    pilotObj.taxiPoints = {routePoint(0, 0), routePoint(0.0008, 0), routePoint(0.0008, 0.1)};
    s = TaxiGuide_SmoothCorners(&pilotObj);
    ASSERT_EQ(s.size(), 15u);
    EXPECT_NEAR(nmBetween(s[1].lat, s[1].lon, latAt(0.0008), kLon0), 0.0, 1e-12) << "starts at the corner";
    EXPECT_NEAR(nmBetween(s[13].lat, s[13].lon, latAt(0.0008), kLon0), 0.0035, 2e-6);
}

// The guide is built once per route; after the take-off clearance the builder empties the
// route and the guide instead.
TEST_F(TaxiGuideTest, BuiltOnceAndRemovedAfterTakeOffClearance) {
    straightRoute(0.05);
    TracciaTaxiGuide(&pilotObj);
    const std::size_t first = taxiGuide.size();
    ASSERT_GT(first, 10u);
    pilotObj.taxiPoints = {routePoint(0, 0), routePoint(0.2, 0)};
    TracciaTaxiGuide(&pilotObj);
    EXPECT_EQ(taxiGuide.size(), first) << "a guide that exists is kept";

    pilotObj.clearedToTakeOff = 1;
    pilotObj.flightPhase = FlightPhase::Departure;
    TracciaTaxiGuide(&pilotObj);
    EXPECT_TRUE(taxiGuide.empty());
    EXPECT_TRUE(pilotObj.taxiPoints.empty());
}

// In developer mode the guide is dumped as GeoJSON, named after the departure airport and
// runway: the line, its points, the crossings and the airport's bars near the guide only.
TEST_F(TaxiGuideTest, DeveloperDumpOfTheGuide) {
    pilotObj.depICAO = "KXYZ";
    CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "16L");
    pilot::runwayCrossing crossing;
    crossing.name = "16C";
    crossing.holdShortLat = latAt(0.02);
    crossing.holdShortLon = kLon0;
    pilotObj.runwayCrossings = {crossing};
    pilotObj.departureAirport.holdShortPoints = {{latAt(0.03), lonAt(0.02)}, {latAt(0.03), lonAt(0.5)}};
    std::filesystem::create_directories(xpsim::simRoot() + "Resources/plugins/Vorlane");
    const std::string path = GeoJSON_FilePath("TaxiGuide-KXYZ-16L.geojson", "");
    std::filesystem::remove(path);

    straightRoute(0.05);
    TracciaTaxiGuide(&pilotObj);
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing outside developer mode";

    developerDEBUG = true;
    taxiGuide.clear();
    TracciaTaxiGuide(&pilotObj);
    const std::string text = testsupport::readFile(path);
    EXPECT_NE(text.find("\"name\":\"TaxiGuide-KXYZ-16L\""), std::string::npos);
    EXPECT_NE(text.find("\"name\":\"GuidePath\""), std::string::npos);
    EXPECT_NE(text.find("\"name\":\"G" + std::to_string(taxiGuide.size() - 1) + "\",\"type\":\"guide\""),
              std::string::npos);
    EXPECT_NE(text.find("\"name\":\"CROSS RWY 16C\",\"type\":\"crossing\""), std::string::npos);
    std::size_t bars = 0;
    for (std::size_t at = text.find("\"type\":\"holdshort\""); at != std::string::npos;
         at = text.find("\"type\":\"holdshort\"", at + 1))
        ++bars;
    EXPECT_EQ(bars, 1u) << "only the bar within 100 m of the guide";
}

// ---- the guide lights -------------------------------------------------------------------

class GuideLightsTest : public TaxiGuideTest {
protected:
    void SetUp() override {
        TaxiGuideTest::SetUp();
        installObjects(true);
        pilotObj.isFPFiled = 1;
        pilotObj.isTaxiingApproved = 1;
        // The simulator's clock only runs forward: the lights remember when they were last
        // reset for an aircraft leaving the guide, through clean-ups too.
        static float clock = 0.0f;
        clock += 100.0f;
        cachedElapsedTime = clock;
    }

    void installObjects(bool plugin) {
        namespace fs = std::filesystem;
        const fs::path dir = fs::path(xpsim::simRoot()) / "Resources/plugins/Vorlane";
        fs::create_directories(dir);
        for (const char* name : {"taxi_guide_light.obj", "taxi_guide_light_bright.obj"}) {
            const fs::path to = dir / name;
            fs::remove(to);
            if (plugin) fs::copy_file(fs::path(VORLANE_SOURCE_DIR) / "data/plugin" / name, to);
        }
    }

    // A guide straight north from the aircraft, lengthNm long.
    void northGuide(double lengthNm) {
        straightRoute(lengthNm);
        TracciaTaxiGuide(&pilotObj);
    }

    void frame(float seconds = 1.0f / 30.0f) {
        cachedElapsedTime += seconds;
        TaxiArrows_Update(&pilotObj);
    }

    static bool isGuideObject(const xpsim::InstanceInfo& i) {
        return i.objectPath.find("taxi_guide_light.obj") != std::string::npos;
    }
    static bool isBright(const xpsim::InstanceInfo& i) {
        return i.objectPath.find("taxi_guide_light_bright.obj") != std::string::npos;
    }
    // The shown instances of the guide light object, in creation (slot) order; slots 0..39
    // are the connector.
    std::vector<xpsim::InstanceInfo> guideSlots() const {
        std::vector<xpsim::InstanceInfo> out;
        for (const auto& i : xpsim::listInstances())
            if (isGuideObject(i)) out.push_back(i);
        return out;
    }
    // Indices (guide light k) of the shown row lights.
    std::vector<int> shownRow() const {
        std::vector<int> out;
        const auto slots = guideSlots();
        for (std::size_t s = 40; s < slots.size(); ++s)
            if (slots[s].altM > kHidden) out.push_back(static_cast<int>(s) - 40);
        return out;
    }
    int shownConnector() const {
        int n = 0;
        const auto slots = guideSlots();
        for (std::size_t s = 0; s < std::min<std::size_t>(40, slots.size()); ++s)
            if (slots[s].altM > kHidden) ++n;
        return n;
    }
    const xpsim::InstanceInfo* brightLight() const {
        static xpsim::InstanceInfo found;
        for (const auto& i : xpsim::listInstances())
            if (isBright(i)) {
                found = i;
                return &found;
            }
        return nullptr;
    }
    void moveAircraftTo(int guideIndex) {
        pilotObj.lat = taxiGuide[guideIndex].lat;
        pilotObj.lon = taxiGuide[guideIndex].lon;
    }
};

// One light per guide point on the terrain (5 cm above it), heading along the guide, and
// 40 connector slots before them; nothing behind the aircraft.
TEST_F(GuideLightsTest, LightsStandOnTheGuideOverTheTerrain) {
    pilotObj.taxiPoints = {routePoint(0, 0), routePoint(0.05, 0), routePoint(0.05, 0.05)};
    TracciaTaxiGuide(&pilotObj);
    frame();
    const auto slots = guideSlots();
    ASSERT_EQ(slots.size(), taxiGuide.size() + 40);
    const std::vector<int> row = shownRow();
    ASSERT_EQ(row.size(), taxiGuide.size());
    for (std::size_t k = 0; k < taxiGuide.size(); ++k) {
        const auto& light = slots[40 + k];
        EXPECT_LT(nmBetween(light.lat, light.lon, taxiGuide[k].lat, taxiGuide[k].lon) * 1852.0, 0.05) << k;
        EXPECT_NEAR(light.altM, 120.05, 0.01) << k;
    }
    EXPECT_NEAR(slots[41].heading, 0.0, 0.5) << "first leg north";
    EXPECT_NEAR(slots[40 + taxiGuide.size() - 2].heading, 90.0, 0.5) << "last leg east";
    EXPECT_EQ(slots.back().heading, 0.0) << "the last light has no next point";
}

// A terrain spike under one light is smoothed to its neighbours' median; points before the
// first terrain hit get no light.
TEST_F(GuideLightsTest, HeightsAreSmoothedAndLeadingMissesSkipped) {
    northGuide(0.05);
    const double spikeLat = taxiGuide[8].lat;
    xpsim::setTerrainHeightField([spikeLat](double lat, double) {
        if (lat < latAt(0.0035)) return std::nan("");  // a hole: the probe misses
        return std::fabs(lat - spikeLat) < 1e-6 ? 135.0 : 120.0;
    });
    frame();
    const auto slots = guideSlots();
    ASSERT_EQ(slots.size(), taxiGuide.size() - 2 + 40) << "the first two points have no light";
    for (std::size_t s = 40; s < slots.size(); ++s) EXPECT_NEAR(slots[s].altM, 120.05, 0.01) << s;
}

// The row ends at the light on the hold-short bar of the next crossing not yet cleared;
// once cleared it runs to the end of the guide.
TEST_F(GuideLightsTest, RowStopsAtTheNextUnclearedHoldShort) {
    northGuide(0.1);
    pilot::runwayCrossing crossing;
    crossing.name = "16C";
    crossing.guideIndex = 20;
    pilotObj.runwayCrossings = {crossing};
    pilotObj.currentCrossingIndex = 0;
    frame();
    std::vector<int> row = shownRow();
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.front(), 0);
    EXPECT_EQ(row.back(), 20);

    pilotObj.runwayCrossings[0].crossingCleared = true;
    frame();
    row = shownRow();
    EXPECT_EQ(row.back(), static_cast<int>(taxiGuide.size()) - 1);
}

// Lights the aircraft has passed stay off, even when it turns back, until the placement is
// made again.
TEST_F(GuideLightsTest, ProgressOnlyMovesForward) {
    northGuide(0.1);
    frame();
    moveAircraftTo(12);
    frame();
    EXPECT_EQ(shownRow().front(), 12);
    moveAircraftTo(4);
    frame();
    EXPECT_EQ(shownRow().front(), 12) << "turning back does not light the passed ones again";
    TaxiArrows_InvalidateCache();
    frame();
    EXPECT_EQ(shownRow().front(), 4);
}

// The bright light runs 19 steps a second from the first shown light to the last and
// starts again; with 5 lights or fewer shown there is none.
TEST_F(GuideLightsTest, RunningLightCyclesAlongTheShownRow) {
    northGuide(0.1);
    pilot::runwayCrossing crossing;
    crossing.guideIndex = 9;  // lights 0..9 shown
    pilotObj.runwayCrossings = {crossing};
    pilotObj.currentCrossingIndex = 0;
    frame();
    const auto* bright = brightLight();
    ASSERT_NE(bright, nullptr);
    auto brightAt = [&]() {
        const auto* b = brightLight();
        for (int k = 0; k < static_cast<int>(taxiGuide.size()); ++k)
            if (nmBetween(b->lat, b->lon, taxiGuide[k].lat, taxiGuide[k].lon) * 1852.0 < 0.05 && b->altM > kHidden)
                return k;
        return -1;
    };
    std::vector<int> seen;
    for (int i = 0; i < 12; ++i) {
        frame(0.0527f);
        seen.push_back(brightAt());
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}));

    pilotObj.runwayCrossings[0].guideIndex = 4;  // lights 0..4: five shown
    frame();
    EXPECT_EQ(brightAt(), -1);
}

// The connector leads from ahead of the aircraft onto the first shown light when the aircraft
// heads away from it: shown from 30 degrees off (50 once it was hidden), one light about
// every 5 m, never within 20 m of that light.
TEST_F(GuideLightsTest, ConnectorShowsWithHysteresis) {
    northGuide(0.2);
    // The aircraft 100 m south of the guide's first point.
    pilotObj.lat = kLat0 - 100.0 / 111120.0;
    pilotObj.lon = kLon0;
    struct Step {
        double headingDeg;
        bool shown;
    };
    const Step steps[] = {{60.0, true}, {40.0, true}, {25.0, false}, {40.0, false}, {55.0, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.headingDeg);
        pilotObj.heading = static_cast<float>(s.headingDeg);
        frame();
        if (s.shown) {
            EXPECT_GE(shownConnector(), 17);
            EXPECT_LE(shownConnector(), 21);
        } else {
            EXPECT_EQ(shownConnector(), 0);
        }
    }
    // The heading the flight carries includes the magnetic variation; the connector starts
    // 15 m ahead along the true heading.
    pilotObj.magneticVariation = 20.0f;
    pilotObj.heading = 80.0f;  // true 60
    frame();
    const auto first = guideSlots()[0];
    const double north = (first.lat - pilotObj.lat) * 111120.0,
                 east = (first.lon - pilotObj.lon) * 111120.0 * cosLat0();
    EXPECT_NEAR(std::atan2(east, north) * geo::kRadToDeg, 60.0, 12.0);

    pilotObj.magneticVariation = 0.0f;
    pilotObj.heading = 90.0f;
    pilotObj.lat = kLat0 - 15.0 / 111120.0;
    frame();
    EXPECT_EQ(shownConnector(), 0) << "within 20 m of the first light";
}

// An aircraft moved 1 km sees no light for one frame, and the row placed anew on the next.
TEST_F(GuideLightsTest, TeleportHidesForOneFrameThenPlacesAgain) {
    northGuide(1.0);
    frame();
    ASSERT_EQ(shownRow().front(), 0);
    pilotObj.lat = taxiGuide[0].lat + 1000.0 / 111120.0;  // about 0.54 nm along the guide
    frame(1.5f);
    EXPECT_TRUE(shownRow().empty());
    frame();
    const std::vector<int> row = shownRow();
    ASSERT_FALSE(row.empty());
    EXPECT_NEAR(row.front(), 180, 2);
}

// The guide toggle hides the lights and keeps the progress; guidance without a clearance
// hides them and forgets it; after the take-off clearance the route, guide and lights go.
TEST_F(GuideLightsTest, ToggleClearanceAndTakeOffClearance) {
    northGuide(0.1);
    frame();
    moveAircraftTo(10);
    frame();
    drawTaxiGuide = 0;
    moveAircraftTo(3);
    frame();
    EXPECT_TRUE(shownRow().empty());
    drawTaxiGuide = 1;
    frame();
    EXPECT_EQ(shownRow().front(), 10) << "same progress";

    pilotObj.isTaxiingApproved = 0;
    frame();
    EXPECT_TRUE(shownRow().empty());
    pilotObj.isTaxiingApproved = 1;
    frame();
    EXPECT_EQ(shownRow().front(), 3) << "placed anew from the aircraft";

    pilotObj.clearedToTakeOff = 1;
    frame();
    EXPECT_TRUE(xpsim::listInstances().empty());
    EXPECT_TRUE(taxiGuide.empty());
    EXPECT_TRUE(pilotObj.taxiPoints.empty());
}

// At most 1000 instances: of a longer guide only the first 960 lights can be shown.
TEST_F(GuideLightsTest, LongGuideShowsItsFirst960Lights) {
    northGuide(3.7);  // about 1234 points
    ASSERT_GT(taxiGuide.size(), 1000u);
    frame();
    EXPECT_EQ(guideSlots().size(), 1000u);
    const std::vector<int> row = shownRow();
    ASSERT_EQ(row.size(), 960u);
    EXPECT_EQ(row.back(), 959);
}

// Without the plugin's light object the default scenery's light is used; without either no
// light is placed and loading is not tried again until clean-up.
TEST_F(GuideLightsTest, LightObjectFallbackAndFailure) {
    installObjects(false);
    northGuide(0.05);
    frame();
    EXPECT_TRUE(xpsim::listInstances().empty());
    const auto failures = [] {
        int n = 0;
        for (const auto& l : xpsim::logLines())
            if (l.find("XPLMLoadObject: cannot load") != std::string::npos) ++n;
        return n;
    };
    const int tried = failures();
    frame();
    EXPECT_EQ(failures(), tried) << "not tried again";

    namespace fs = std::filesystem;
    const fs::path fallback =
        fs::path(xpsim::simRoot()) / "Resources/default scenery/sim objects/apt_lights/fast/elevated_helipad_Y.obj";
    fs::create_directories(fallback.parent_path());
    fs::copy_file(fs::path(VORLANE_SOURCE_DIR) / "data/plugin/taxi_guide_light.obj", fallback);
    TaxiArrows_Cleanup();
    frame();
    const auto all = xpsim::listInstances();
    ASSERT_EQ(all.size(), taxiGuide.size() + 40);
    EXPECT_NE(all.front().objectPath.find("elevated_helipad_Y.obj"), std::string::npos);
}

// The light objects are looked up in the plugin's own folder, whatever it is called.
TEST(TaxiArrowsPluginFolder, FolderOfThePluginFile) {
    struct Case {
        const char* file;
        const char* root;
        const char* folder;
    };
    const Case cases[] = {
        {"/xp/Resources/plugins/VorlaneATC/lin_x64/Vorlane.xpl", "/xp/", "Resources/plugins/VorlaneATC/"},
        {"/xp/Resources/plugins/Vorlane/64/lin.xpl", "/xp/", "Resources/plugins/Vorlane/"},
        {"/xp/Resources/plugins/Flat/Vorlane.xpl", "/xp/", "Resources/plugins/Flat/"},
        {"C:\\X-Plane 12\\Resources\\plugins\\My ATC\\win_x64\\Vorlane.xpl", "C:\\X-Plane 12\\",
         "Resources\\plugins\\My ATC\\"},
        {"/elsewhere/Vorlane/mac_x64/Vorlane.xpl", "/xp/", "/elsewhere/Vorlane/"},
        {"", "/xp/", "Resources/plugins/Vorlane/"},
    };
    for (const Case& c : cases) EXPECT_EQ(TaxiArrows_PluginFolder(c.file, c.root), c.folder) << c.file;
}

}  // namespace

}  // namespace file_TaxiGuideTest
