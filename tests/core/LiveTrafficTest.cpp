// The live traffic reader against the simulated host's TCAS target arrays, with
// traffic-provider support switched on in the test (the product keeps it off): the
// targets read and those left out, on the ground by the terrain probe and its per-slot
// cache, the slot of a callsign, the runway traffic evaluation fed by the reader; with
// support off, nothing read at all. And the phase of flight of a target.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "InjectedTraffic.h"
#include "base/AutoFlyLink.h"
#include "traffic/LiveTraffic.h"

namespace file_LiveTrafficTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat = 47.0, kLon = -122.0;
constexpr double kMetresPerDegLat = 60.0 * 1852.0;
constexpr float kKnotsPerMs = 1.94384f;

// One TCAS target as the simulator publishes it.
struct Target {
    int slot;
    int modeS;
    std::string id;  // up to 8 bytes as written
    double lat = kLat, lon = kLon;
    double eleM = 100.0;
    double psi = 0.0;
    double vsFpm = 0.0;
    double speedMs = 0.0;
};

void set(const char* name, const std::vector<double>& values) {
    std::string error;
    ASSERT_TRUE(xpsim::setDatarefValues(name, values, &error)) << error;
}

// Writes the targets into the host's arrays (every other slot empty).
void publish(const std::vector<Target>& targets) {
    std::vector<double> ids(64, 0), bytes(512, 0), lat(64, 0), lon(64, 0), ele(64, 0), psi(64, 0), vs(64, 0), v(64, 0);
    for (const Target& t : targets) {
        const auto k = static_cast<std::size_t>(t.slot);
        ids[k] = t.modeS;
        for (std::size_t i = 0; i < t.id.size() && i < 8; ++i) bytes[k * 8 + i] = static_cast<unsigned char>(t.id[i]);
        lat[k] = t.lat, lon[k] = t.lon, ele[k] = t.eleM, psi[k] = t.psi, vs[k] = t.vsFpm, v[k] = t.speedMs;
    }
    set("sim/cockpit2/tcas/targets/modeS_id", ids);
    set("sim/cockpit2/tcas/targets/flight_id", bytes);
    set("sim/cockpit2/tcas/targets/position/lat", lat);
    set("sim/cockpit2/tcas/targets/position/lon", lon);
    set("sim/cockpit2/tcas/targets/position/ele", ele);
    set("sim/cockpit2/tcas/targets/position/psi", psi);
    set("sim/cockpit2/tcas/targets/position/vertical_speed", vs);
    set("sim/cockpit2/tcas/targets/position/V_msc", v);
}

std::vector<LiveFlight> readFlights() {
    std::vector<LiveFlight> flights(3);  // the reader empties the list first
    TrafficReader_GetFlights(flights);
    return flights;
}

const LiveFlight* find(const std::vector<LiveFlight>& flights, const std::string& callsign) {
    for (const LiveFlight& f : flights)
        if (f.callsign == callsign) return &f;
    return nullptr;
}

bool onGround(const Target& t) {
    publish({t});
    const std::vector<LiveFlight> flights = readFlights();
    EXPECT_EQ(flights.size(), 1u);
    return !flights.empty() && flights[0].onGround;
}

}  // namespace

// Support switched on as developer mode would leave it; the user's aircraft (and with it
// the loaded scenery the probe reaches) at the targets, over flat terrain at 100 m.
class TcasReaderTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        gEnableTrafficProviderSupport = true;
        xpsim::placeAircraft(kLat, kLon, 0.0, 100.0, true);
        xpsim::setTerrainFlat(100.0);
    }
};

TEST_F(TcasReaderTest, ReadsTheTargetsAndLeavesOutTheUnusable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    publish({
        {1, 0xABC123, std::string("AB12    ", 8), kLat + 0.01, kLon - 0.02, 3000.0, 271.5, -640.0, 120.0},
        {2, 0x000042, "AB 12"},                       // a blank inside: noisy
        {3, 0x1FEDCBA, "DLH4AB", nan, kLon},          // no position
        {4, 0x000044, ""},                            // no flight id
        {5, 0x000045, std::string("X\x01Z", 3)},      // an unprintable byte
        {6, 0x000046, std::string("N12\0ZZ", 6)},     // the id ends at its NUL
        {7, 0x000047, "ABCDEFGH", kLat, kLon + nan},  // eight characters, no position
        {9, 0x000049, "SWR8"},
        {10, 0x00004A, "NANSPD", kLat, kLon, 3000.0, 90.0, 0.0, nan},         // another plugin's NaN speed
        {12, 0x00004C, "INFALT", kLat, kLon, HUGE_VAL, 90.0, 0.0, 120.0},     // an infinite altitude
        {13, 0x00004D, "NANHDG", kLat, kLon, 3000.0, nan, 0.0, 120.0},        // nor heading
        {14, 0x00004E, "NANVS", kLat, kLon, 3000.0, 90.0, -HUGE_VAL, 120.0},  // nor climb
        {15, 0, "BEHIND"},  // past the highest slot with a mode S id: not read
    });
    const std::vector<LiveFlight> flights = readFlights();
    ASSERT_EQ(flights.size(), 3u);

    const LiveFlight* a = find(flights, "AB12");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->modeS, "abc123");
    EXPECT_EQ(a->tcasSlot, 1);
    EXPECT_NEAR(a->lat, kLat + 0.01, 1e-5);
    EXPECT_NEAR(a->lon, kLon - 0.02, 1e-5);
    EXPECT_NEAR(a->altitudeFt, 3000.0 * 3.28084, 0.1);
    EXPECT_NEAR(a->groundSpeedKt, 120.0 * kKnotsPerMs, 0.01);
    EXPECT_FLOAT_EQ(a->heading, 271.5f);
    EXPECT_FLOAT_EQ(a->verticalSpeedFpm, -640.0f);  // the simulator publishes feet per minute
    EXPECT_FALSE(a->onGround);

    const LiveFlight* n = find(flights, "N12");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->tcasSlot, 6);
    EXPECT_STREQ(n->modeS, "000046");
    EXPECT_TRUE(n->onGround);  // at the terrain, still

    const LiveFlight* s = find(flights, "SWR8");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->tcasSlot, 9);

    // No mode S id at all: no traffic, whatever the other arrays hold.
    publish({{1, 0, "AB12"}});
    EXPECT_TRUE(readFlights().empty());
}

// On the ground by the height above the probed terrain and the vertical speed; above
// 6000 m at more than 80 kt airborne without a probe; without terrain, below 50 m.
TEST_F(TcasReaderTest, OnTheGroundByTheTerrainBelow) {
    struct Case {
        const char* what;
        double terrainM;  // NaN: the probe misses
        double eleM;
        double vsFpm;
        double kt;
        bool onGround;
    };
    const double miss = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"at the terrain, still", 100, 100, 0, 0, true},
        {"3 m up, 850 fpm", 100, 103, 850, 20, true},
        {"3 m up, 950 fpm", 100, 103, 950, 20, false},
        {"3 m up, -850 fpm", 100, 103, -850, 20, true},
        {"10 m up, 200 fpm", 100, 110, 200, 20, true},
        {"10 m up, 300 fpm", 100, 110, 300, 20, false},
        {"11 m up, level", 100, 111, 0, 20, false},
        {"5500 m, 90 kt: the probe says on the ground", 5500, 5500, 0, 90, true},
        {"6500 m, 90 kt: airborne without a probe", 6500, 6500, 0, 90, false},
        {"6500 m, 70 kt: the probe says on the ground", 6500, 6500, 0, 70, true},
        {"no terrain, 40 m", miss, 40, 0, 0, true},
        {"no terrain, 60 m", miss, 60, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrafficReader_Reset();  // no cached terrain from the case before
        gEnableTrafficProviderSupport = true;
        xpsim::setTerrainMiss(std::isnan(c.terrainM));
        if (!std::isnan(c.terrainM)) xpsim::setTerrainFlat(c.terrainM);
        Target t{1, 0x000001, "AB12"};
        t.eleM = c.eleM, t.vsFpm = c.vsFpm, t.speedMs = c.kt / kKnotsPerMs;
        EXPECT_EQ(onGround(t), c.onGround);
    }
}

// The terrain probed below a slot's target serves it again for less than a second of
// simulator time and while it stays within 120 m. The terrain sinks after the first read:
// a target judged by the old terrain is still on the ground, a new probe finds it 100 m up.
TEST_F(TcasReaderTest, TerrainOfASlotIsReusedForASecondWithin120m) {
    struct Case {
        const char* what;
        double seconds;  // simulator time between the reads
        double northM;   // how far the target moved
        int slot;        // of the second read
        bool reused;
    };
    const Case cases[] = {
        {"at once, in place", 0.0, 0.0, 1, true},
        {"0.9 s later, 110 m on", 0.9, 110.0, 1, true},
        {"1.1 s later, in place", 1.1, 0.0, 1, false},
        {"at once, 130 m on", 0.0, 130.0, 1, false},
        {"at once, the same place in another slot", 0.0, 0.0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrafficReader_Reset();
        gEnableTrafficProviderSupport = true;
        xpsim::setTerrainFlat(100.0);
        Target t{1, 0x000001, "AB12"};
        ASSERT_TRUE(onGround(t));
        xpsim::setTerrainFlat(0.0);
        xpsim::runSeconds(c.seconds);
        t.slot = c.slot;
        t.lat += c.northM / kMetresPerDegLat;
        EXPECT_EQ(onGround(t), c.reused);
    }
}

TEST_F(TcasReaderTest, SlotOfACallsignIsFoundExactly) {
    publish({
        {3, 0x000003, std::string("AB12    ", 8)},
        {5, 0x000005, "DLH4AB"},
        {7, 0, "LATE1"},  // found without a mode S id
        {9, 0x000009, "DLH4AB"},
    });
    struct Case {
        const char* callsign;
        int slot;
    };
    const Case cases[] = {
        {"AB12", 3},   {"DLH4AB", 5},   {"LATE1", 7},  {"dlh4ab", -1},
        {"DLH4A", -1}, {"DLH4ABX", -1}, {"AB12 ", -1}, {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(TrafficReader_LookupSlotByCallsign(c.callsign), c.slot) << c.callsign;
    EXPECT_EQ(TrafficReader_LookupSlotByCallsign(nullptr), -1);
}

TEST_F(TcasReaderTest, LiveTrafficFollowsTheUserSetting) {
    publish({{1, 0x000001, "AB12"}});
    std::vector<LiveFlight> flights(2);
    LiveTraffic_SetEnabled(false);
    EXPECT_FALSE(liveTrafficEnabled);
    LiveTraffic_GetFlights(flights);
    EXPECT_TRUE(flights.empty());
    LiveTraffic_SetEnabled(true);
    EXPECT_TRUE(liveTrafficEnabled);
    LiveTraffic_GetFlights(flights);
    ASSERT_EQ(flights.size(), 1u);
    EXPECT_EQ(flights[0].callsign, "AB12");
}

// As in the product: support off, nothing is looked up and nothing is read, whatever the
// simulator publishes.
TEST_F(FreshFlightTest, TrafficReaderWithSupportOffReadsNothing) {
    ASSERT_FALSE(gEnableTrafficProviderSupport);  // as start-up leaves it
    xpsim::placeAircraft(kLat, kLon, 0.0, 100.0, true);
    publish({{1, 0x000001, "AB12"}, {2, 0x000002, "DLH4AB"}});
    TrafficReader_Init();
    EXPECT_FALSE(TrafficReader_IsAvailable());
    std::vector<LiveFlight> flights(2);
    TrafficReader_GetFlights(flights);
    EXPECT_TRUE(flights.empty());
    flights.resize(2);
    LiveTraffic_GetFlights(flights);
    EXPECT_TRUE(flights.empty());
    EXPECT_TRUE(RunwayTraffic_ReadFlights().empty());
    EXPECT_EQ(TrafficReader_LookupSlotByCallsign("AB12"), -1);
    EXPECT_FALSE(logHas("TrafficReader")) << "no dataref looked up";

    // Switched on, the datarefs are bound once and the targets read.
    gEnableTrafficProviderSupport = true;
    EXPECT_TRUE(TrafficReader_IsAvailable());
    EXPECT_EQ(readFlights().size(), 2u);
    EXPECT_EQ(TrafficReader_LookupSlotByCallsign("DLH4AB"), 2);
    int bound = 0;
    for (const std::string& l : xpsim::logLines())
        bound += l.find("Vorlane: TrafficReader \xE2\x80\x94 TCAS datarefs cached") != std::string::npos;
    EXPECT_EQ(bound, 1);
}

// The runway traffic evaluation reads the reader when no test source is installed: a target
// written into the host's arrays, stopped on runway 09 of InjectedTraffic.h's airport.
class LiveRunwayTrafficTest : public InjectedTrafficTest {
protected:
    void SetUp() override {
        InjectedTrafficTest::SetUp();
        RunwayTraffic_SetSource(nullptr);
        gEnableTrafficProviderSupport = true;
        const double fieldM = injected::kField * 0.3048;
        xpsim::placeAircraft(injected::kLat - 0.01, injected::kLon09, 90.0, fieldM, true);
        xpsim::setTerrainFlat(fieldM);
    }
};

TEST_F(LiveRunwayTrafficTest, EvaluationSeesATargetOnTheRunway) {
    char callsign[16] = "x", reason[24] = "x";
    float range = -1.0f;
    EXPECT_FALSE(RunwayTraffic_Evaluate(&pilotObj, "09", callsign, &range, false, reason, 60.0f));

    Target t{12, 0x4CA123, "EIN101"};
    t.lat = injected::kLat, t.lon = (injected::kLon09 + injected::kLon27) / 2.0;
    t.eleM = injected::kField * 0.3048, t.psi = 90.0, t.speedMs = 4.0;
    publish({t});
    EXPECT_TRUE(RunwayTraffic_Evaluate(&pilotObj, "09", callsign, &range, false, reason, 60.0f));
    EXPECT_STREQ(callsign, "EIN101");
    EXPECT_STREQ(reason, "runway-occupied");
}

TEST(ClassifyTraffic, NineClassesAtTheirBoundaries) {
    constexpr double nmNorth = 1.0 / 60.0;  // degrees of latitude a nautical mile (within 0.1 %)
    struct Case {
        const char* what;
        bool ground;
        float kt;
        float altFt;
        float vsFpm;
        double nm;
        TrafficCategory category;
    };
    using C = TrafficCategory;
    const Case cases[] = {
        {"ground, 5 kt", true, 5.0f, 0, 0, 1, C::GROUND},
        {"ground, 5.5 kt", true, 5.5f, 0, 0, 1, C::TAXIING},
        {"ground, 30 kt", true, 30.0f, 0, 0, 1, C::TAXIING},
        {"ground, 31 kt", true, 31.0f, 0, 0, 1, C::LANDED},
        {"ground, 150 kt, far and climbing", true, 150.0f, 0, 2000, 80, C::LANDED},
        {"climbing 501 fpm at 4999 ft, 14.9 nm", false, 180, 4999, 501, 14.9, C::DEPARTING},
        {"climbing 500 fpm", false, 180, 4000, 500, 5, C::UNKNOWN},
        {"climbing at 5000 ft", false, 180, 5000, 1500, 5, C::UNKNOWN},
        {"climbing 15.1 nm out", false, 180, 4000, 1500, 15.1, C::UNKNOWN},
        {"descending slowly below 3000 ft, 11.9 nm", false, 199, 2999, -1, 11.9, C::FINAL},
        {"level below 3000 ft", false, 150, 2000, 0, 5, C::UNKNOWN},
        {"200 kt below 3000 ft, 301 fpm down", false, 200, 2000, -301, 5, C::APPROACH},
        {"at 3000 ft, 301 fpm down", false, 150, 3000, -301, 5, C::APPROACH},
        {"12.1 nm out below 3000 ft, 301 fpm down", false, 150, 2000, -301, 12.1, C::APPROACH},
        {"300 fpm down at 4000 ft", false, 250, 4000, -300, 5, C::UNKNOWN},
        {"5999 ft, 301 fpm down, 24.9 nm", false, 250, 5999, -301, 24.9, C::APPROACH},
        {"5999 ft, 301 fpm down, 25.1 nm", false, 250, 5999, -301, 25.1, C::DESCENDING},
        {"6000 ft, 301 fpm down, near", false, 250, 6000, -301, 5, C::DESCENDING},
        {"35000 ft, 2000 fpm down", false, 450, 35000, -2000, 100, C::DESCENDING},
        {"10001 ft level", false, 300, 10001, 0, 50, C::ENROUTE},
        {"10001 ft climbing", false, 300, 10001, 2500, 5, C::ENROUTE},
        {"10000 ft level", false, 300, 10000, 0, 50, C::UNKNOWN},
    };
    for (const Case& c : cases) {
        LiveFlight f;
        f.onGround = c.ground;
        f.groundSpeedKt = c.kt;
        f.altitudeFt = c.altFt;
        f.verticalSpeedFpm = c.vsFpm;
        f.lat = kLat + c.nm * nmNorth;
        f.lon = kLon;
        EXPECT_EQ(ClassifyTraffic(f, kLat, kLon), c.category) << c.what;
    }
}

}  // namespace file_LiveTrafficTest
