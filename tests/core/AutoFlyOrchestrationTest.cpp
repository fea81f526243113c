// The random flight's set-up without a user: the departure drawn from the region files,
// the move onto one of its parkings, the plan, and the restart once the aircraft has stood
// still for a minute after landing. Each step is called here as its loop calls it.
#include "StartedPlugin.h"

#include "airport/NavDataFixCache.h"
#include "atc/PilotRequests.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyOrchestration.h"
#include "base/AutoFlyLink.h"
#include "base/DeveloperMode.h"
#include "base/FilingState.h"
#include "base/FirstFrameState.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "taxi/TaxiRoute.h"
#include "xpsim/Host.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace file_AutoFlyOrchestrationTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kStandLat = 47.44221, kStandLon = -122.30214;  // a Seattle-Tacoma stand
constexpr double kSeaFieldM = 433 / 3.28084;

double dref(const char* name) {
    std::vector<double> v;
    xpsim::getDatarefValues(name, &v, nullptr);
    return v.empty() ? NAN : v[0];
}

class AutoFlyOrchestrationTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        // Paine Field as well: the one field within a VFR plan's reach of Seattle's.
        startPlugin("[General]\npluginAutostart=false\n", true, 12, 30.0, [this](xpsim::Options&) {
            testsupport::writeFile(
                root_ + "/Custom Scenery/KPAE/Earth nav data", "apt.dat",
                testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/apt/KPAE.dat"));
        });
        randomFlightGenerationEnabled = true;
        developerDEBUG = true;  // the steps' log lines
        savedRegions_ = {regionEurope, regionNorthAmerica, regionSouthAmerica, regionAfrica, regionAsia, regionOceania};
        savedPlanOnly_ = headlessRandomPlanOnly;
        for (bool* r :
             {&regionEurope, &regionNorthAmerica, &regionSouthAmerica, &regionAfrica, &regionAsia, &regionOceania})
            *r = false;
        autoFlyOrchestration = AutoFlyOrchestrationState{};
        xpsim::placeAircraft(kStandLat, kStandLon, 45.0, 0.0, true);
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues("sim/aircraft/view/acf_tailnum", {'N', '7', '3', '8', 'V', 'L'}, &error));
        xpsim::runSeconds(2.0);  // the first frame reads Seattle-Tacoma
    }
    void TearDown() override {
        randomFlightGenerationEnabled = false;
        autoFlyOrchestration = AutoFlyOrchestrationState{};
        // The reset between flights turns plan-only filing on; the next test's flight is the
        // user's own again, with the regions it started with.
        headlessRandomPlanOnly = savedPlanOnly_;
        bool* regions[] = {&regionEurope, &regionNorthAmerica, &regionSouthAmerica,
                           &regionAfrica, &regionAsia,         &regionOceania};
        for (std::size_t i = 0; i < savedRegions_.size(); ++i) *regions[i] = savedRegions_[i];
        StartedPluginTest::TearDown();
    }
    std::array<bool, 6> savedRegions_{};
    bool savedPlanOnly_ = false;
    void writeRegion(const char* region, const std::string& text) {
        testsupport::writeFile(root_ + kSettingsDir + "/regions", std::string(region) + ".dat", text);
    }
    // Step 0 asked for a departure once more.
    static void pickAgain() {
        autoFlyOrchestration.setupActive = true;
        autoFlyOrchestration.departurePicked = false;
        AutoFlyOrchestration_PickDepartureLoop(0, 0, 0, nullptr);
    }
    // Step 1 with Seattle-Tacoma picked and loaded.
    static void relocatingAtSeattle() {
        AutoFlyOrchestrationState& s = autoFlyOrchestration;
        s.setupActive = s.departurePicked = true;
        s.relocated = false;
        s.pickedIcao = "KSEA";
        s.relocateDeferCount = 0;
    }
};

}  // namespace

TEST_F(AutoFlyOrchestrationTest, RegionFileLinesGiveUpperCaseIdentsAndSkipCommentsAndShortLines) {
    const struct {
        const char* line;
        const char* ident;  // nullptr: the line gives nothing
    } rows[] = {
        {"  \tlirf \t\r\n", "LIRF"},
        {"EDDF", "EDDF"},
        {"# the capitals", nullptr},
        {"  # indented comment", nullptr},
        {"LF", nullptr},
        {"  ab \r", nullptr},
        {"", nullptr},
        {" \t\r", nullptr},
        {"lfpg paris", "LFPG PARIS"},
        {"k1g4", "K1G4"},
    };
    std::string file;
    std::vector<std::string> want;
    for (const auto& row : rows) {
        std::string ident = "unchanged";
        EXPECT_EQ(AutoFlyOrchestration_RegionLine(row.line, &ident), row.ident != nullptr) << '"' << row.line << '"';
        if (row.ident) {
            EXPECT_EQ(ident, row.ident);
            want.push_back(row.ident);
        }
        file += std::string(row.line) + "\n";
    }
    // The same lines read from the region file in the plugin folder, appended to the pool.
    writeRegion("asia", file);
    autoFlyOrchestration.airportPool = {"KSEA"};
    EXPECT_EQ(AutoFlyOrchestration_LoadRegionFile("asia"), static_cast<int>(want.size()));
    want.insert(want.begin(), "KSEA");
    EXPECT_EQ(autoFlyOrchestration.airportPool, want);
    EXPECT_EQ(AutoFlyOrchestration_LoadRegionFile("oceania"), 0);
    EXPECT_TRUE(logHas("airport region file MISSING:")) << "a missing file is named in the log";

    // A file far larger than any region's list is refused before it is read, so it cannot
    // hold the frame for seconds; the pool keeps what it had.
    std::string huge;
    for (int i = 0; i < 300000; ++i) huge += "KSEA\n";
    writeRegion("africa", huge);
    const std::size_t before = autoFlyOrchestration.airportPool.size();
    EXPECT_EQ(AutoFlyOrchestration_LoadRegionFile("africa"), 0);
    EXPECT_EQ(autoFlyOrchestration.airportPool.size(), before);
    EXPECT_TRUE(logHas("larger than 1048576 bytes"));
}

// The pool follows the region switches: none on reads Europe; a change empties and rebuilds
// it on the next draw; unchanged switches reuse it; with every file missing the draw is
// retried without moving the aircraft.
TEST_F(AutoFlyOrchestrationTest, ThePoolFollowsTheRegionSwitches) {
    AutoFlyOrchestrationState& s = autoFlyOrchestration;
    pickAgain();
    EXPECT_TRUE(s.airportPool.empty());
    EXPECT_FALSE(s.departurePicked) << "no file at all: nothing picked";
    EXPECT_TRUE(logHas("Step 0: airport pool empty after region filter — retry in 2s"));

    writeRegion("europe", "KSEA\n");
    writeRegion("northAmerica", "KBFI\nKRNT\n");
    pickAgain();
    EXPECT_EQ(s.airportPoolMask, 0);
    EXPECT_EQ(s.airportPool, std::vector<std::string>{"KSEA"}) << "all regions off reads Europe";
    EXPECT_EQ(s.pickedIcao, "KSEA");

    regionNorthAmerica = true;
    pickAgain();
    EXPECT_EQ(s.airportPoolMask, 2);
    EXPECT_EQ(s.airportPool, (std::vector<std::string>{"KBFI", "KRNT"})) << "rebuilt for the new switches";

    writeRegion("northAmerica", "KPDX\n");
    pickAgain();
    EXPECT_EQ(s.airportPool, (std::vector<std::string>{"KBFI", "KRNT"})) << "unchanged switches reuse the pool";

    regionEurope = true;
    pickAgain();
    EXPECT_EQ(s.airportPool, (std::vector<std::string>{"KSEA", "KPDX"})) << "Europe first, then North America";
}

// An ident the navigation data does not know, or knows only as part of a longer one, is
// drawn again; at most five draws a call.
TEST_F(AutoFlyOrchestrationTest, UnknownOrMismatchedIdentsAreDrawnAgain) {
    AutoFlyOrchestrationState& s = autoFlyOrchestration;
    const struct {
        std::vector<std::string> pool;
        const char* picked;  // "" for none
        const char* logLine;
    } rows[] = {
        {{"KSE"}, "", "Step 0: ID mismatch for 'KSE' — got 'KSEA' instead, skipping"},
        {{"ZZZZ"}, "", "Step 0: could not resolve any EU airport — retry in 2s"},
        {{"ZZZZ", "KSE", "KBFI"}, "KBFI", "Step 0 random EU dep: KBFI"},
    };
    Random_Seed(7);
    for (const auto& row : rows) {
        s = AutoFlyOrchestrationState{};
        s.airportPool = row.pool;
        s.airportPoolMask = AutoFlyOrchestration_RegionMask();
        for (int call = 0; call < 4 && !s.departurePicked; ++call) pickAgain();
        EXPECT_EQ(s.pickedIcao, row.picked) << row.pool[0];
        EXPECT_EQ(s.departurePicked, *row.picked != '\0') << row.pool[0];
        EXPECT_TRUE(logHas(row.logLine)) << row.logLine;
    }
}

// The first teleport leaves the aircraft above the picked field, which at Seattle-Tacoma
// lies 132 m above the sea.
TEST_F(AutoFlyOrchestrationTest, TheFirstTeleportGoesAboveTheFieldNotBelowIt) {
    writeRegion("europe", "KSEA\n");
    pickAgain();
    ASSERT_EQ(autoFlyOrchestration.pickedIcao, "KSEA");
    const double elevation = dref("sim/flightmodel/position/elevation");
    EXPECT_GT(elevation, kSeaFieldM + 100.0);
    EXPECT_GT(dref("sim/flightmodel/position/y_agl"), 100.0);
    EXPECT_NEAR(dref("sim/flightmodel/position/latitude"), 47.449, 0.01);
}

TEST_F(AutoFlyOrchestrationTest, TheSeedFixesTheDraws) {
    writeRegion("europe", "KSEA\nKBFI\nKPDX\nKFAT\nKRNT\n");
    auto draws = [this](unsigned seed) {
        Random_Seed(seed);
        std::string picked;
        for (int i = 0; i < 4; ++i) {
            pickAgain();
            picked += autoFlyOrchestration.pickedIcao + " ";
        }
        return picked;
    };
    const std::string seven = draws(7);
    EXPECT_EQ(draws(7), seven);
    bool differs = false;
    for (unsigned seed = 1; seed < 6 && !differs; ++seed) differs = draws(seed) != seven;
    EXPECT_TRUE(differs) << "the draws do depend on the seed";
}

// Around the runway (or the aircraft): 5 nm with the longitude scaled by the cosine of the
// latitude, so at 60 degrees north a parking 4 nm east is kept and one 6 nm east dropped.
TEST(AutoFlyOrchestrationFilter, KeepsParkingsWithinFiveNauticalMilesOnTheGround) {
    auto at = [](double lat, double lon) {
        Parser::parking p;
        p.lat = static_cast<float>(lat);
        p.lon = static_cast<float>(lon);
        return p;
    };
    const double eastNm60 = 1.0 / 60.0 / 0.5;  // degrees of longitude for 1 nm at 60 degrees
    const struct {
        const char* what;
        double centreLat, centreLon;
        Parser::parking parking;
        bool kept, zero;
    } rows[] = {
        {"60N, 4 nm east", 60.0, 10.0, at(60.0, 10.0 + 4 * eastNm60), true, false},
        {"60N, 6 nm east", 60.0, 10.0, at(60.0, 10.0 + 6 * eastNm60), false, false},
        {"60N, 4 nm north", 60.0, 10.0, at(60.0 + 4.0 / 60.0, 10.0), true, false},
        {"60N, 5.2 nm north", 60.0, 10.0, at(60.0 + 5.2 / 60.0, 10.0), false, false},
        {"equator, 4.9 nm east", 0.5, 30.0, at(0.5, 30.0 + 4.9 / 60.0), true, false},
        {"at 0,0 near a centre at 0,0", 0.01, 0.01, at(0.0, 0.0), false, true},
    };
    for (const auto& row : rows) {
        const AutoFlyParkingFilter r = AutoFlyOrchestration_FilterParkings({row.parking}, row.centreLat, row.centreLon);
        EXPECT_EQ(r.kept.size(), row.kept ? 1u : 0u) << row.what;
        EXPECT_EQ(r.zeroRejects, row.zero ? 1 : 0) << row.what;
        EXPECT_EQ(r.farRejects, !row.kept && !row.zero ? 1 : 0) << row.what;
    }
}

// Step 1 puts the aircraft on one of the picked airport's parkings near its position, its
// wheels on the terrain, through the local coordinates (no reload of the flight), and
// takes the aircraft's category.
TEST_F(AutoFlyOrchestrationTest, RelocatesOntoAParkingOfThePickedAirportOnTheGround) {
    ASSERT_STREQ(actualAptICAO, "KSEA");
    ASSERT_GT(pilotObj.departureAirport.parkings.size(), 10u);
    xpsim::placeAircraft(47.449, -122.309, 0.0, kSeaFieldM + 300.0, false);  // where step 0 leaves it
    xpsim::runFrames(2);
    relocatingAtSeattle();
    pilotObj.category = -1;
    const int placedBefore = logCount("aircraft placed at");
    EXPECT_EQ(AutoFlyOrchestration_RelocateLoop(0, 0, 0, nullptr), 2.0f);
    EXPECT_FALSE(autoFlyOrchestration.relocated) << "read back on the next call";
    xpsim::runFrames(2);
    EXPECT_EQ(AutoFlyOrchestration_RelocateLoop(0, 0, 0, nullptr), 2.0f);
    ASSERT_TRUE(autoFlyOrchestration.relocated);
    EXPECT_EQ(logCount("aircraft placed at"), placedBefore) << "no new flight loaded";
    const double lat = dref("sim/flightmodel/position/latitude"), lon = dref("sim/flightmodel/position/longitude");
    bool atAParking = false;
    for (const Parser::parking& p : pilotObj.departureAirport.parkings)
        atAParking = atAParking || (std::fabs(p.lat - lat) < 1e-5 && std::fabs(p.lon - lon) < 1e-5);
    EXPECT_TRUE(atAParking) << lat << "," << lon;
    // The reference point at its resting height over the ground: the gear on the ground,
    // neither sunk into it nor lifted above it.
    EXPECT_NEAR(dref("sim/flightmodel/position/y_agl"), dref("sim/aircraft/gear/acf_h_eqlbm"), 0.2);
    EXPECT_EQ(dref("sim/flightmodel/failures/onground_any"), 1.0);
    EXPECT_GE(pilotObj.category, 0);
    EXPECT_TRUE(logHas("post-teleport readback: pos=(" + std::to_string(lat).substr(0, 7))) << "the new position";
}

// A parking the taxi network does not come near (as Boeing Field's north-east tie-downs,
// 450 m from its network) is no place to start a random flight: no departure route can
// begin there and the flight would never taxi. Step 1 draws among those near the network.
TEST_F(AutoFlyOrchestrationTest, RelocatesOnlyOntoAParkingTheTaxiNetworkComesNear) {
    pilot& f = pilotObj;
    const std::vector<Parser::parking> parkings = f.departureAirport.parkings;
    ASSERT_FALSE(parkings.empty());
    ASSERT_FALSE(f.departureAirport.puntiTaxi.empty());
    Parser::parking remote = parkings.front();
    remote.name = "Remote tiedown";
    remote.lat = 47.4490f;  // west of the field, 1.5 nm beyond 16R/34L
    remote.lon = -122.3450f;
    double nearestM = 1e9;
    for (const auto& n : f.departureAirport.puntiTaxi)
        nearestM = std::min(nearestM, std::hypot((n.lat - remote.lat) * 111120.0,
                                                 (n.lon - remote.lon) * 111120.0 * std::cos(remote.lat * M_PI / 180)));
    ASSERT_GT(nearestM, 400.0) << "the fixture's parking lies off the network";
    f.departureAirport.parkings = {remote, parkings.front()};
    for (unsigned seed = 1; seed <= 8; ++seed) {
        Random_Seed(seed);
        relocatingAtSeattle();
        AutoFlyOrchestration_RelocateLoop(0, 0, 0, nullptr);
        xpsim::runFrames(2);
        AutoFlyOrchestration_RelocateLoop(0, 0, 0, nullptr);
        ASSERT_TRUE(autoFlyOrchestration.relocated) << "seed " << seed;
        EXPECT_NEAR(dref("sim/flightmodel/position/longitude"), parkings.front().lon, 1e-5) << "seed " << seed;
    }
    EXPECT_TRUE(logHas("off-network=1")) << "the parking left out is counted";
    // With none near the network the draw is among all of them, as before.
    f.departureAirport.parkings = {remote};
    relocatingAtSeattle();
    AutoFlyOrchestration_RelocateLoop(0, 0, 0, nullptr);
    xpsim::runFrames(2);
    AutoFlyOrchestration_RelocateLoop(0, 0, 0, nullptr);
    ASSERT_TRUE(autoFlyOrchestration.relocated);
    EXPECT_NEAR(dref("sim/flightmodel/position/longitude"), remote.lon, 1e-5);
    f.departureAirport.parkings = parkings;
}

// Each way the relocation cannot go ahead counts toward the 16 in a row after which the
// airport is given up and step 0 draws another; a parking list with none near the runway
// is one of them.
TEST_F(AutoFlyOrchestrationTest, SixteenDeferralsInARowGiveUpTheAirport) {
    pilot& f = pilotObj;
    const double lat = f.lat, lon = f.lon;
    const pilot::runwayInfo runway = f.RunwayDeparture;
    const std::vector<Parser::parking> parkings = f.departureAirport.parkings;
    auto restore = [&] {
        f.lat = lat;
        f.lon = lon;
        f.RunwayDeparture = runway;
        f.departureAirport.parkings = parkings;
    };
    const struct {
        const char* what;
        void (*setUp)();
    } rows[] = {
        {"no parking near the runway",
         [] {
             pilotObj.RunwayDeparture.lat = 47.70f;  // 15 nm north of the field
             pilotObj.RunwayDeparture.lon = -122.31f;
         }},
        {"no parkings", [] { pilotObj.departureAirport.parkings.clear(); }},
        {"position at 0,0", [] { pilotObj.lat = pilotObj.lon = 0.0f; }},
        {"the model is still another airport", [] { autoFlyOrchestration.pickedIcao = "KBFI"; }},
    };
    for (const auto& row : rows) {
        restore();
        relocatingAtSeattle();
        row.setUp();
        const std::string picked = autoFlyOrchestration.pickedIcao;
        for (int call = 1; call <= 15; ++call) {
            // The main tick keeps the position fresh between the calls.
            if (std::string(row.what) == "position at 0,0") pilotObj.lat = pilotObj.lon = 0.0f;
            AutoFlyOrchestration_RelocateLoop(0, 0, 0, nullptr);
        }
        EXPECT_TRUE(autoFlyOrchestration.departurePicked) << row.what << ": still trying after 15";
        EXPECT_EQ(autoFlyOrchestration.pickedIcao, picked) << row.what;
        if (std::string(row.what) == "position at 0,0") pilotObj.lat = pilotObj.lon = 0.0f;
        AutoFlyOrchestration_RelocateLoop(0, 0, 0, nullptr);
        EXPECT_FALSE(autoFlyOrchestration.departurePicked) << row.what << ": given up at the 16th";
        EXPECT_TRUE(autoFlyOrchestration.pickedIcao.empty()) << row.what;
        EXPECT_EQ(autoFlyOrchestration.relocateDeferCount, 0) << row.what;
        EXPECT_FALSE(autoFlyOrchestration.relocated) << row.what;
    }
    restore();
}

// A failed filing gives the airport up and step 0 draws again after 5 s; a filed one ends
// the set-up with a VFR plan.
TEST_F(AutoFlyOrchestrationTest, AFailedFilingRerollsAndAFiledOneEndsTheSetUp) {
    AutoFlyOrchestrationState& s = autoFlyOrchestration;
    relocatingAtSeattle();
    s.relocated = true;
    pilotObj.isFPFiled = isFPFiled = 1;  // the random plan is refused: one is filed already
    EXPECT_EQ(AutoFlyOrchestration_FilePlanLoop(0, 0, 0, nullptr), 5.0f);
    EXPECT_FALSE(s.departurePicked);
    EXPECT_FALSE(s.relocated);
    EXPECT_TRUE(s.pickedIcao.empty());
    EXPECT_TRUE(s.setupActive);

    pilotObj.isFPFiled = isFPFiled = 0;
    // This installation's navigation fixes read, so the armed filing runs at its third frame.
    NavDataFixCache_Forget();
    EnsureNavDataCacheLoaded();
    relocatingAtSeattle();
    s.relocated = true;
    EXPECT_TRUE(AutoFlyOrchestration_SetupPending());
    EXPECT_EQ(AutoFlyOrchestration_FilePlanLoop(0, 0, 0, nullptr), 2.0f);
    EXPECT_TRUE(s.planFiled);
    EXPECT_FALSE(s.setupActive);
    EXPECT_TRUE(pilotObj.vfrFlight);
    EXPECT_TRUE(headlessRandomPlanOnly) << "plan only: no runway dialogs, no clearance request";
    EXPECT_TRUE(AutoFlyOrchestration_SetupPending()) << "until the armed plan is in";
    xpsim::runFrames(5);
    EXPECT_EQ(isFPFiled, 1);
    EXPECT_FALSE(AutoFlyOrchestration_SetupPending());
}

// Landed, on the ground and slower than 1 kt for 60 s with the taxi in over: one restart per
// landing, after which step 0 draws the next departure; rolling faster, or a stop on the way
// in (the taxi guide still ahead), starts the count again.
TEST_F(AutoFlyOrchestrationTest, RestartsOnceSixtySecondsAfterComingToRestFromALanding) {
    AutoFlyOrchestrationState& s = autoFlyOrchestration;
    writeRegion("europe", "KBFI\n");
    s.restartAfterLanding = true;
    pilotObj.landedNotified = true;
    auto watch = [&](double seconds) {
        xpsim::runSeconds(seconds);
        AutoFlyOrchestration_RestartLoop(0, 0, 0, nullptr);
    };
    taxiGuide.assign(2, pilot::linePoint{});  // stopped on the way in
    for (int i = 0; i < 15; ++i) watch(5.0);
    ASSERT_EQ(pilotObj.onGround, 1);
    EXPECT_EQ(s.atRestSince, 0.0f) << "stopped 75 s while taxiing in";
    EXPECT_FALSE(s.setupActive);
    taxiGuide.clear();  // at the stand
    watch(0.1);
    EXPECT_GT(s.atRestSince, 0.0f);
    watch(40.0);
    xpsim::setGroundSpeedKnots(3.0);
    watch(0.5);
    EXPECT_EQ(s.atRestSince, 0.0f) << "rolling at 3 kt";
    xpsim::setGroundSpeedKnots(0.8);
    watch(0.5);
    const float restFrom = s.atRestSince;
    EXPECT_GT(restFrom, 0.0f) << "0.8 kt counts as at rest";
    watch(55.0);
    EXPECT_FALSE(s.setupActive) << "55 s since the roll: not yet";
    watch(5.0);
    EXPECT_TRUE(s.setupActive) << "restarted";
    EXPECT_EQ(s.atRestSince, 0.0f);
    EXPECT_FALSE(pilotObj.landedNotified);
    xpsim::runSeconds(2.5);
    EXPECT_EQ(s.pickedIcao, "KBFI") << "the next departure drawn by step 0's own loop";
    // Back on the ground at rest, and no set-up running: no second restart without a landing.
    s = AutoFlyOrchestrationState{};
    s.restartAfterLanding = true;
    xpsim::placeAircraft(kStandLat, kStandLon, 45.0, 0.0, true);
    for (int i = 0; i < 15; ++i) watch(5.0);
    EXPECT_EQ(pilotObj.onGround, 1);
    EXPECT_FALSE(s.setupActive) << "once per landing";
}

// The reset between random flights: AutoFly off, the flight's state cleared, plan-only
// filing on, the simulator running again, and step 0 to pick a new airport.
TEST_F(AutoFlyOrchestrationTest, TheResetClearsTheFlightUnpausesAndStartsOver) {
    AutoFlyOrchestrationState& s = autoFlyOrchestration;
    s.pickedIcao = "KSEA";
    s.departurePicked = s.relocated = s.planFiled = true;
    s.restartAfterLanding = true;
    pilot& f = pilotObj;
    f.AddToFlightPlan(47.5f, -122.3f, "FIX", 2, 0, 0, 0, 0, 0, 0);
    f.isFPFiled = isFPFiled = 1;
    f.clearedToLand = 1;
    f.landedNotified = true;
    f.depICAO = "KSEA";
    f.arrICAO = "KPDX";
    f.currentCrossingIndex = 2;
    f.distanzaDestinazioneTotale = 40;
    f.flightPhase = FlightPhase::Landing;
    headlessRandomPlanOnly = false;
    AutoFly_Toggle();
    ASSERT_TRUE(AutoFly_IsActive());
    xpsim::runFrames(2);
    xpsim::commandOnce("sim/operation/pause_toggle");
    ASSERT_EQ(dref("sim/time/paused"), 1.0);

    AutoFlyOrchestration_ResetForNewFlight();
    xpsim::runFrames(1);
    EXPECT_FALSE(AutoFly_IsActive());
    EXPECT_EQ(dref("sim/time/paused"), 0.0) << "running again";
    EXPECT_TRUE(f.FlightPlan.empty());
    EXPECT_EQ(isFPFiled, 0);
    EXPECT_EQ(f.clearedToLand, 0);
    EXPECT_FALSE(f.landedNotified);
    EXPECT_TRUE(f.depICAO.empty() && f.arrICAO.empty());
    EXPECT_EQ(f.currentCrossingIndex, -1);
    EXPECT_EQ(f.distanzaDestinazioneTotale, -1);
    EXPECT_EQ(f.flightPhase, FlightPhase::Departure);
    EXPECT_TRUE(headlessRandomPlanOnly);
    EXPECT_TRUE(s.setupActive && s.restartAfterLanding);
    EXPECT_FALSE(s.departurePicked || s.relocated || s.planFiled);
    EXPECT_TRUE(s.pickedIcao.empty());
}

// What the last flight's radio exchange latched does not hold the next one back: with its
// clearance still marked requested, the next flight would never be offered its own; with
// its service still terminated, the next arrival would never call ground off the runway.
TEST_F(AutoFlyOrchestrationTest, TheResetLeavesTheNextFlightsExchangeOpen) {
    pilot& f = pilotObj;
    f.isIFRRequested = f.isIFRCleared = 1;
    f.serviceTerminated = true;

    AutoFlyOrchestration_ResetForNewFlight();
    EXPECT_EQ(f.isIFRRequested, 0) << "the next clearance can be requested";
    // The next flight, landed and off its runway after the tower's hand-off.
    f.HandoffTorreComunicato = true;
    f.onGround = 1;
    f.targetRunwayVacated = 1;
    EXPECT_TRUE(PilotRequests_ArrivalGroundContext(f)) << "the ground call is due";
}

// The menu's "Generate random flight" starts over only with random-flight generation on.
TEST_F(AutoFlyOrchestrationTest, TheTriggerStartsOverOnlyWithRandomFlightsOn) {
    for (bool on : {false, true}) {
        randomFlightGenerationEnabled = on;
        autoFlyOrchestration = AutoFlyOrchestrationState{};
        pilotObj.depICAO = "KSEA";
        AutoFlyOrchestration_TriggerRandomFlight();
        EXPECT_EQ(autoFlyOrchestration.setupActive, on);
        EXPECT_EQ(pilotObj.depICAO.empty(), on);
    }
}

}  // namespace file_AutoFlyOrchestrationTest
