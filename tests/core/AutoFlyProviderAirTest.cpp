// The automated flight's target provider in the air: where the target altitude comes from,
// the terrain clamp with its scan ahead and the scan's cache, the automatic missed approach on
// a final that is no longer landable and its re-arm after a new landing clearance, and the
// en-route point, each through the provider's frame as the flight loop calls it, with the
// simulator's datarefs and terrain probes.
#include "AutoFlyLogFile.h"
#include "FreshFlight.h"

#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyProvider.h"
#include "autofly/AutoFlyProviderAir.h"
#include "atc/TowerArrival.h"
#include "base/DataRefs.h"
#include "base/Pilot.h"
#include "base/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace file_AutoFlyProviderAirTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFt = 3.28084;
constexpr double kLat = 46.50, kLon = 8.00;  // somewhere over the Alps
constexpr float kLightKg = 1000.0f, kMediumKg = 20000.0f;

// A point distNm from (lat, lon) on a true course.
void offset(double lat, double lon, double courseDeg, double distNm, double* outLat, double* outLon) {
    const double c = courseDeg * kPi / 180.0;
    *outLat = lat + distNm / 60.0 * std::cos(c);
    *outLon = lon + distNm / 60.0 * std::sin(c) / std::cos(lat * kPi / 180.0);
}

class AutoFlyProviderAirTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        xpsim::setTerrainFlat(0.0);
        DataRefs_FindAttitude();
        DataRefs_FindRemaining(12000);
        AutoFlyProvider_ResetForTest();
        AutoFly_SetSpeed(1.0f);
        developerDEBUG = true;
        checkGroundElevation = true;
        afLog_.open("afair");
    }
    void TearDown() override {
        AutoFly_SetSpeed(1.0f);
        afLog_.close();
        AutoFlyProvider_ResetForTest();
        FreshFlightTest::TearDown();
    }

    // A fresh flight and provider for one case of a table; the log is read from here on.
    void freshCase() {
        testsupport::resetFlight();
        AutoFlyProvider_ResetForTest();
        afLog_.mark();
    }

    // The aircraft in the air at altFt over ground groundFt high, in the simulator and in the
    // flight object, in the en-route phase.
    static void airborne(double lat, double lon, float heading, float altFt, float groundFt, float massKg) {
        xpsim::setTerrainFlat(groundFt / kFt);
        xpsim::placeAircraft(lat, lon, heading, altFt / kFt, false);
        xpsim::runFrames(1);
        pilot& p = pilotObj;
        p.lat = lat;
        p.lon = lon;
        p.heading = heading;
        p.speed = 120.0f;
        p.onGround = 0;
        p.alt = altFt;
        p.agl = static_cast<float>((altFt - groundFt) / kFt);
        p.aircraftMassKg = massKg;
        p.flightPhase = FlightPhase::Enroute;
        p.isFPFiled = p.isIFRCleared = 1;
        p.clearedToTakeOff = 1;
    }

    static void addFix(const char* name, double lat, double lon, int order) {
        pilotObj.AddToFlightPlan(static_cast<float>(lat), static_cast<float>(lon), name, order, 0, 0, 0, 0, 0, 0);
    }

    static AutoFlyTarget frame() {
        AutoFlyTarget t;
        AutoFlyProvider_Update(&t, nullptr);
        return t;
    }

    int logCount(const std::string& part) const { return afLog_.count(part); }
    // The log written since the case began.
    std::string log() const { return afLog_.text(); }
    // The text of the last log line holding part; empty for none.
    std::string lastLine(const std::string& part) const {
        const std::string text = log();
        const size_t at = text.rfind(part);
        if (at == std::string::npos) return "";
        const size_t begin = text.rfind('\n', at);
        const size_t end = text.find('\n', at);
        return text.substr(begin == std::string::npos ? 0 : begin + 1,
                           end == std::string::npos ? std::string::npos : end - begin - 1);
    }

    testsupport::AutoFlyLogFile afLog_;
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

// ---- the target altitude ------------------------------------------------------------------

// The first source that applies gives the target and names it in the log: the ground hold
// before the take-off clearance, the take-off, ATC's descent target, the cleared level, the
// planned level once airborne (or cleared for take-off), else where the aircraft is; without
// the simulator's elevation dataref the flight object's altitude counts. Past the top of
// descent the planned level is no longer climbed to: an aircraft whose plan was filed close
// to its destination, with no level from ATC, holds where it is instead of climbing to cruise.
TEST_F(AutoFlyProviderAirTest, TheTargetAltitudeComesFromTheFirstSourceThatApplies) {
    struct Case {
        const char* name;
        FlightPhase phase;
        bool onGround;
        int cleared;  // take-off clearance
        int descent, clearedFL, plannedFL;
        bool noElevationDataref;
        float altFt;
        const char* source;
        int todReached = 0;
    };
    const Case cases[] = {
        {"on the ground before the take-off clearance", FlightPhase::Departure, true, 0, 0, 120, 210, false, 3000.0f,
         "ground-hold"},
        {"on the ground cleared for take-off", FlightPhase::Departure, true, 1, 0, 120, 210, false, 3000.0f,
         "takeoff-lineup"},
        {"ATC's descent target first", FlightPhase::Enroute, false, 1, 7000, 120, 210, false, 7000.0f, "ATC-descent"},
        {"then the cleared level", FlightPhase::Enroute, false, 1, 0, 120, 210, false, 12000.0f, "clearedFL"},
        {"then the planned level en route", FlightPhase::Airborne, false, 1, 0, 0, 210, false, 21000.0f, "plannedFL"},
        {"the planned level in the departure once cleared", FlightPhase::Departure, false, 1, 0, 0, 210, false,
         21000.0f, "plannedFL"},
        {"not in the approach phase", FlightPhase::Approach, false, 1, 0, 0, 210, false, 3000.0f, "curAlt-fallback"},
        {"without the elevation dataref: the flight object's", FlightPhase::Approach, false, 1, 0, 0, 0, true, 3300.0f,
         "curAlt-fallback"},
        {"past the top of descent the planned level above is not climbed to", FlightPhase::Airborne, false, 1, 0, 0,
         210, false, 3000.0f, "curAlt-fallback", 1},
        {"past the top of descent en route too", FlightPhase::Enroute, false, 1, 0, 0, 60, false, 3000.0f,
         "curAlt-fallback", 1},
        {"past the top of descent a cleared level still stands", FlightPhase::Enroute, false, 1, 0, 60, 210, false,
         6000.0f, "clearedFL", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        airborne(kLat, kLon, 90.0f, 3000.0f, 0.0f, kMediumKg);
        pilot& p = pilotObj;
        if (c.onGround) {
            xpsim::setTerrainFlat(3000.0 / kFt);
            xpsim::placeAircraft(kLat, kLon, 90.0, 3000.0 / kFt, true);
            xpsim::runFrames(1);
            p.onGround = 1;
            p.agl = 0.0f;
        }
        p.flightPhase = c.phase;
        p.clearedToTakeOff = c.cleared;
        p.altezzaDiscesaFeet = c.descent;
        p.clearedFL = c.clearedFL;
        p.plannedFL = c.plannedFL;
        p.todReached = c.todReached;
        addFix("FIX", kLat, kLon + 0.5, 2);
        p.actualFlightPlanIndex = 0;
        const XPLMDataRef elevation = acfHightRef;
        if (c.noElevationDataref) {
            acfHightRef = nullptr;
            p.alt = 3300.0f;
        }
        const AutoFlyTarget t = frame();
        acfHightRef = elevation;
        // On the ground the aircraft stands where the simulator puts its wheels.
        const float want = c.onGround ? t.presentAltFt : c.altFt;
        const std::string line = lastLine("TARGET_ALT");
        char part[64];
        std::snprintf(part, sizeof part, "0→%.0fft src=%s ", want, c.source);
        EXPECT_TRUE(has(line, part)) << line << "\nwanted " << part;
        if (!c.onGround) {
            EXPECT_NEAR(t.targetAltFt, c.altFt, 1.0f);
        }
    }
}

// ---- the terrain clamp ---------------------------------------------------------------------

// Terrain ahead whose safe altitude (highest terrain + the category's margin, at least its
// obstacle offset) lies more than 50 ft above the target raises the target to that altitude
// rounded up to 100 ft and then to 500 ft, climbing at least at the category's terrain climb
// rate (2,500 fpm when the ground is closer than three quarters of the margin) and slower;
// within 50 ft the level stands. Not in the approach, cleared to land, or with the setting off.
TEST_F(AutoFlyProviderAirTest, TerrainAheadAboveTheTargetRaisesItToAClearLevel) {
    struct Case {
        const char* name;
        float massKg;
        float groundFt;
        FlightPhase phase;
        int clearedToLand;
        bool setting;
        float targetFt;
        float safeFt;  // 0: no scan expected
        float climbFpm;
        float speedCapKt;
    };
    const Case cases[] = {
        // LIGHT: above 3,000 ft the margin is 1,500 ft; 5,710 + 1,500 = 7,210 -> 7,500.
        {"light, safe 7,210 ft over 5,000 ft", kLightKg, 5710.0f, FlightPhase::Enroute, 0, true, 7500.0f, 7210.0f,
         2500.0f, 110.0f},
        // Within 50 ft the level stands, but the aircraft, still below the safe altitude,
        // climbs to it as steeply as under the clamp.
        {"light, safe 5,040 ft: within 50 ft", kLightKg, 3540.0f, FlightPhase::Enroute, 0, true, 5000.0f, 5040.0f,
         2500.0f, 110.0f},
        // MEDIUM: flat ground's 1,500 ft margin is raised to the 2,000 ft obstacle offset.
        {"medium, flat ground at 3,900 ft", kMediumKg, 3900.0f, FlightPhase::Airborne, 0, true, 6000.0f, 5900.0f,
         2800.0f, 180.0f},
        {"in the approach phase", kLightKg, 5710.0f, FlightPhase::Approach, 0, true, 5000.0f, 0.0f, 700.0f, 110.0f},
        {"cleared to land", kLightKg, 5710.0f, FlightPhase::Enroute, 1, true, 5000.0f, 0.0f, 700.0f, 110.0f},
        {"with the setting off", kLightKg, 5710.0f, FlightPhase::Enroute, 0, false, 5000.0f, 0.0f, 700.0f, 110.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        checkGroundElevation = c.setting;
        airborne(kLat, kLon, 90.0f, c.groundFt + 290.0f, c.groundFt, c.massKg);
        pilot& p = pilotObj;
        p.flightPhase = c.phase;
        p.clearedToLand = c.clearedToLand;
        p.clearedFL = 50;
        addFix("ALPS", kLat, kLon + 0.15, 2);  // 6 nm east
        p.actualFlightPlanIndex = 0;
        const AutoFlyTarget t = frame();
        EXPECT_NEAR(t.targetAltFt, c.targetFt, 1.0f);
        EXPECT_NEAR(t.climbRateFpm, c.climbFpm, 1.0f);
        EXPECT_NEAR(t.climbCruiseSpeedCapKt, c.speedCapKt, 0.5f);
        const bool clamped = c.targetFt > 5000.0f;
        EXPECT_EQ(p.terrainClampActive, clamped);
        EXPECT_EQ(logCount("TERRAIN_CLAMP"), clamped ? 1 : 0);
        if (c.safeFt > 0.0f) {
            EXPECT_NEAR(p.terrainSafeAltitudeFt, c.safeFt, 1.0);
        }
        if (clamped) {
            const std::string line = lastLine("TERRAIN_CLAMP");
            char want[64];
            std::snprintf(want, sizeof want, "target 5000→%.0fft safe=%.0fft", c.targetFt, c.safeFt);
            EXPECT_TRUE(has(line, want)) << line;
            EXPECT_TRUE(has(lastLine("TARGET_ALT"), "src=terrain-safe")) << lastLine("TARGET_ALT");
        }
    }
}

// The scan runs from the aircraft toward the active fix (else the arrival runway, else 8 nm
// along the heading) over the distance held to 4..12 nm, a sample every 0.5 nm; a target
// closer than 0.5 nm is no direction, and the scan runs 8 nm along the heading instead. A peak
// 2 nm north shows which way each scan looked.
TEST_F(AutoFlyProviderAirTest, TheScanLooksTowardTheFixOrAlongTheHeadingWhenTheFixIsTooClose) {
    struct Case {
        const char* name;
        double fixCourse, fixNm;  // fixNm 0: no fix
        bool runway;              // an arrival runway 6 nm north, without a fix
        const char* scan;         // the clamp line's scan, samples and label; null: no clamp
    };
    const Case cases[] = {
        {"a fix 6 nm north", 0.0, 6.0, false, "scan=6.0nm samples=12 fix=PEAKY "},
        {"a fix 3 nm north: 4 nm at least", 0.0, 3.0, false, "scan=4.0nm samples=8 fix=PEAKY "},
        {"a fix 30 nm north: 12 nm at most", 0.0, 30.0, false, "scan=12.0nm samples=24 fix=PEAKY "},
        {"a fix 0.3 nm east: along the heading", 90.0, 0.3, false, "scan=8.0nm samples=16 fix=<heading> "},
        {"no fix, the arrival runway", 0.0, 0.0, true, "scan=6.0nm samples=12 fix=arrival-rwy "},
        {"no fix, no runway: ahead", 0.0, 0.0, false, "scan=8.0nm samples=16 fix=<ahead> "},
        {"a fix 6 nm east: the peak is not on the way", 90.0, 6.0, false, nullptr},
    };
    double peakLat, peakLon;
    offset(kLat, kLon, 0.0, 2.0, &peakLat, &peakLon);
    xpsim::addTerrainPeak(peakLat, peakLon, 5710.0 / kFt, 1852.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        airborne(kLat, kLon, 0.0f, 5000.0f, 0.0f, kLightKg);
        pilot& p = pilotObj;
        p.clearedFL = 50;
        if (c.fixNm > 0.0) {
            double lat, lon;
            offset(kLat, kLon, c.fixCourse, c.fixNm, &lat, &lon);
            addFix("PEAKY", lat, lon, 2);
            p.actualFlightPlanIndex = 0;
        }
        if (c.runway) {
            double lat, lon;
            offset(kLat, kLon, 0.0, 6.0, &lat, &lon);
            std::strcpy(p.RunwayArrival.name, "36");
            p.RunwayArrival.lat = static_cast<float>(lat);
            p.RunwayArrival.lon = static_cast<float>(lon);
        }
        const AutoFlyTarget t = frame();
        if (!c.scan) {
            EXPECT_EQ(logCount("TERRAIN_CLAMP"), 0);
            EXPECT_FLOAT_EQ(t.targetAltFt, 5000.0f);
            continue;
        }
        const std::string line = lastLine("TERRAIN_CLAMP");
        EXPECT_TRUE(has(line, c.scan)) << line;
        EXPECT_TRUE(has(line, "maxTerrain=57")) << line;
        EXPECT_FLOAT_EQ(t.targetAltFt, 7500.0f);
    }
}

// The flight object keeps the magnetic heading; the scan along the heading looks along the
// true one. Where the variation is large (40 degrees here), a peak 2 nm dead ahead lies
// 1.3 nm off the magnetic line, beyond its own 1 nm foot.
TEST_F(AutoFlyProviderAirTest, TheScanAlongTheHeadingLooksAlongTheTrueHeading) {
    struct Case {
        const char* name;
        bool closeFix;  // a fix 0.3 nm east, too close to give a direction
        const char* scan;
    };
    const Case cases[] = {
        {"no fix, no runway: ahead", false, "scan=8.0nm samples=16 fix=<ahead> "},
        {"a fix too close: along the heading", true, "scan=8.0nm samples=16 fix=<heading> "},
    };
    double peakLat, peakLon;
    offset(kLat, kLon, 0.0, 2.0, &peakLat, &peakLon);
    xpsim::addTerrainPeak(peakLat, peakLon, 5710.0 / kFt, 1852.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        airborne(kLat, kLon, 0.0f, 5000.0f, 0.0f, kLightKg);
        pilot& p = pilotObj;
        p.magneticVariation = 40.0f;
        p.heading = 40.0f;  // true north
        p.clearedFL = 50;
        if (c.closeFix) {
            double lat, lon;
            offset(kLat, kLon, 90.0, 0.3, &lat, &lon);
            addFix("NEAR", lat, lon, 2);
            p.actualFlightPlanIndex = 0;
        }
        const AutoFlyTarget t = frame();
        const std::string line = lastLine("TERRAIN_CLAMP");
        EXPECT_TRUE(has(line, c.scan)) << line;
        EXPECT_TRUE(has(line, "maxTerrain=57")) << line;
        EXPECT_FLOAT_EQ(t.targetAltFt, 7500.0f);
    }
}

// A scan is reused for a second while the aircraft stays within 0.5 nm of where it was made,
// on the same fix and in the same phase; moving on, time passing, a new fix or a new phase
// scans again. Probes are counted where the terrain is asked for, away from the aircraft.
TEST_F(AutoFlyProviderAirTest, TheScanIsReusedForASecondNearWhereItWasMade) {
    airborne(kLat, kLon, 90.0f, 8000.0f, 0.0f, kMediumKg);
    pilot& p = pilotObj;
    p.clearedFL = 80;
    addFix("EAST1", kLat, kLon + 0.15, 2);
    addFix("EAST2", kLat, kLon + 0.30, 2);
    p.actualFlightPlanIndex = 0;

    double acLat = kLat, acLon = kLon;
    long farProbes = 0;
    xpsim::setTerrainHeightField([&](double lat, double lon) {
        if (AutoFlyProvider_DistanceNm(lat, lon, acLat, acLon) > 0.4f) ++farProbes;
        return 0.0;
    });
    auto moveTo = [&](double eastNm) {
        offset(kLat, kLon, 90.0, eastNm, &acLat, &acLon);
        xpsim::placeAircraft(acLat, acLon, 90.0, 8000.0 / kFt, false);
        p.lat = acLat;
        p.lon = acLon;
    };
    auto scanned = [&]() {
        farProbes = 0;
        frame();
        return farProbes > 0;
    };

    EXPECT_TRUE(scanned()) << "the first frame scans";
    EXPECT_FALSE(scanned()) << "the next frame, in the same place";
    moveTo(0.3);
    EXPECT_FALSE(scanned()) << "0.3 nm on";
    xpsim::runFrames(10);  // a third of a second
    EXPECT_FALSE(scanned()) << "0.3 nm on, a third of a second later";
    moveTo(0.6);
    EXPECT_TRUE(scanned()) << "0.6 nm from where the scan was made";
    xpsim::runFrames(40);  // more than a second
    EXPECT_TRUE(scanned()) << "more than a second later";
    EXPECT_FALSE(scanned());
    p.actualFlightPlanIndex = 1;
    EXPECT_TRUE(scanned()) << "a new active fix";
    p.flightPhase = FlightPhase::Airborne;
    EXPECT_TRUE(scanned()) << "a new phase";
    EXPECT_FALSE(scanned());
}

// Past the terrain the clamp lets go: the target falls back to its source and the end of the
// clamp is logged once; the clamp line is repeated only when its level changes or after 10 s.
TEST_F(AutoFlyProviderAirTest, TheClampIsLoggedOnChangeAndItsEndOnce) {
    airborne(kLat, kLon, 90.0f, 6000.0f, 5710.0f, kLightKg);
    pilot& p = pilotObj;
    p.clearedFL = 50;
    addFix("ALPS", kLat, kLon + 0.15, 2);
    p.actualFlightPlanIndex = 0;
    EXPECT_FLOAT_EQ(frame().targetAltFt, 7500.0f);
    for (int i = 0; i < 3; ++i) {
        xpsim::runFrames(40);
        frame();
    }
    EXPECT_EQ(logCount("TERRAIN_CLAMP"), 1) << "the same level, within 10 s";
    xpsim::runFrames(300);
    frame();
    EXPECT_EQ(logCount("TERRAIN_CLAMP"), 2) << "10 s on";

    xpsim::setTerrainFlat(0.0);
    p.agl = static_cast<float>(6000.0 / kFt);
    xpsim::runFrames(40);
    const AutoFlyTarget past = frame();
    EXPECT_FLOAT_EQ(past.targetAltFt, 5000.0f);
    EXPECT_FALSE(p.terrainClampActive);
    xpsim::runFrames(40);
    frame();
    EXPECT_EQ(logCount("TERRAIN_CLEAR"), 1);
    EXPECT_TRUE(has(lastLine("TERRAIN_CLEAR"), "target=5000ft safe=1500ft maxTerrain=0ft fix=ALPS"))
        << lastLine("TERRAIN_CLEAR");
}

// ---- the final approach and the automatic missed approach ----------------------------------

namespace {

struct Runway {
    const char* name;
    double lat, lon;
    float heading, elevationFt;
};

// The aircraft on the final of a runway, alongNm past its threshold (negative: before),
// rightM off its centre line, heightFt above it, cleared to land and on the tower frequency.
void onFinal(const Runway& r, double alongNm, double rightM, float heightFt, float massKg) {
    double lat, lon;
    offset(r.lat, r.lon, r.heading, alongNm, &lat, &lon);
    offset(lat, lon, r.heading + 90.0, rightM / 1852.0, &lat, &lon);
    xpsim::setTerrainFlat(r.elevationFt / kFt);
    xpsim::placeAircraft(lat, lon, r.heading, (r.elevationFt + heightFt) / kFt, false);
    xpsim::runFrames(1);
    pilot& p = pilotObj;
    p.lat = lat;
    p.lon = lon;
    p.heading = r.heading;
    p.speed = 70.0f;
    p.onGround = 0;
    p.alt = r.elevationFt + heightFt;
    p.agl = static_cast<float>(heightFt / kFt);
    p.aircraftMassKg = massKg;
    p.flightPhase = FlightPhase::Landing;
    p.isFPFiled = p.isIFRCleared = 1;
    std::strcpy(p.RunwayArrival.name, r.name);
    p.RunwayArrival.lat = static_cast<float>(r.lat);
    p.RunwayArrival.lon = static_cast<float>(r.lon);
    p.RunwayArrival.heading = r.heading;
    p.RunwayArrival.heightft = r.elevationFt;
    p.FlightPlan.clear();
    p.AddToFlightPlan(static_cast<float>(r.lat), static_cast<float>(r.lon), r.name, 5, 0, 0, 0, 0, 0, 0);
    p.actualFlightPlanIndex = 0;
    p.targetAirportTowerInitialCallDone = 1;
    p.clearedToLand = 1;
    p.actualFrequencyName = "TOWER";
}

// Bratislava's 31, taken at 400 ft; Schiphol's 36L at its own -11 ft, and at sea level.
const Runway kHigh = {"31", 48.1600, 17.2200, 310.0f, 400.0f};
const Runway kSchiphol = {"36L", 52.328458, 4.708905, 3.2f, -11.0f};
const Runway kSeaLevel = {"36L", 52.328458, 4.708905, 3.2f, 0.0f};

}  // namespace

// 200 ft above the runway over its threshold the approach cannot be landed: the aircraft goes
// around by itself. The pilot's call goes out, the landing clearance is dropped, the flight is
// airborne again in a missed-approach cycle, and the target climbs at least 1,500 fpm to the
// runway + 1,500 ft or the aircraft + 1,500 ft, whichever is higher, or to the descent target
// (an IFR flight's is the missed-approach altitude the tower commits) when that is higher. A
// runway at or below sea level is as much a runway as any.
TEST_F(AutoFlyProviderAirTest, AnUnlandableFinalGoesAroundByItself) {
    struct Case {
        const char* name;
        const Runway* runway;
        bool vfr;
        int descentFt;
        float targetFt;
    };
    const Case cases[] = {
        {"runway 400 ft, aircraft 600 ft", &kHigh, true, 0, 2100.0f},
        {"a descent target above the go-around", &kHigh, true, 3000, 3000.0f},
        {"IFR: the tower's missed-approach altitude", &kHigh, false, 0, 0.0f},
        {"Schiphol at -11 ft", &kSchiphol, true, 0, 1689.0f},
        {"a runway at sea level", &kSeaLevel, true, 0, 1700.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        onFinal(*c.runway, 0.1, 0.0, 200.0f, kLightKg);
        pilot& p = pilotObj;
        p.vfrFlight = c.vfr;
        p.altezzaDiscesaFeet = c.descentFt;
        const AutoFlyTarget t = frame();
        EXPECT_EQ(logCount("MISSED_APPROACH_AUTO"), 1);
        EXPECT_TRUE(has(lastLine("MISSED_APPROACH_AUTO"), std::string("[TOO_HIGH] rwy=") + c.runway->name))
            << lastLine("MISSED_APPROACH_AUTO");
        EXPECT_EQ(p.flightPhase, FlightPhase::Airborne);
        EXPECT_EQ(p.cicloMissed, 1);
        EXPECT_EQ(p.clearedToLand, 0);
        EXPECT_TRUE(p.destroyMissedApproach) << "the tower's missed-approach exchange began";
        if (c.targetFt > 0.0f) {
            EXPECT_NEAR(t.targetAltFt, c.targetFt, 1.0f);
        } else {
            EXPECT_GT(p.altezzaDiscesaFeet, 2100);
            EXPECT_FLOAT_EQ(t.targetAltFt, static_cast<float>(p.altezzaDiscesaFeet));
        }
        EXPECT_GE(t.climbRateFpm, 1500.0f);
        EXPECT_FALSE(AutoFlyProviderAir_FinalMonitorArmed());
        EXPECT_TRUE(has(lastLine("TARGET_ALT"), "src=MISSED-goaround")) << lastLine("TARGET_ALT");
    }
}

// A landable final is flown on the glide path and left alone: on the centre line 3 nm out at
// 1,000 ft; and the check waits for the landing clearance and the tower frequency.
TEST_F(AutoFlyProviderAirTest, ALandableFinalOrOneNotYetClearedIsFlownWithoutAGoAround) {
    struct Case {
        const char* name;
        double alongNm, rightM;
        float heightFt;
        int cleared;
        const char* frequency;
    };
    const Case cases[] = {
        {"3 nm out, a little above the glide path", -3.0, 0.0, 1000.0f, 1, "TOWER"},
        {"over the threshold, not cleared", 0.1, 0.0, 200.0f, 0, "TOWER"},
        {"over the threshold, still on approach", 0.1, 0.0, 200.0f, 1, "APPROACH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        onFinal(kHigh, c.alongNm, c.rightM, c.heightFt, kLightKg);
        pilot& p = pilotObj;
        p.vfrFlight = true;
        p.clearedToLand = c.cleared;
        p.actualFrequencyName = c.frequency;
        const AutoFlyTarget t = frame();
        EXPECT_EQ(logCount("MISSED_APPROACH_AUTO"), 0);
        EXPECT_EQ(p.flightPhase, FlightPhase::Landing);
        EXPECT_EQ(p.cicloMissed, 0);
        EXPECT_LT(t.targetAltFt, kHigh.elevationFt + c.heightFt) << "on the way down";
        EXPECT_TRUE(has(lastLine("TARGET_ALT"), "src=FINAL-gs")) << lastLine("TARGET_ALT");
    }
}

// The go-around's line measures the aircraft's true heading against the final course: an
// aircraft aligned with the final reads no heading difference, whatever its compass says.
TEST_F(AutoFlyProviderAirTest, TheGoAroundMeasuresTheTrueHeadingAgainstTheFinal) {
    onFinal(kHigh, 0.1, 0.0, 200.0f, kLightKg);
    pilot& p = pilotObj;
    p.vfrFlight = true;
    p.magneticVariation = -16.0f;
    p.heading = kHigh.heading - 16.0f;  // aligned with the final
    frame();
    ASSERT_EQ(logCount("MISSED_APPROACH_AUTO"), 1);
    EXPECT_TRUE(has(lastLine("MISSED_APPROACH_AUTO"), "hdgDiff=+0 ")) << lastLine("MISSED_APPROACH_AUTO");
}

// After a go-around the monitor stays off until a new landing clearance on the final re-arms
// it; then the next unlandable final goes around again.
TEST_F(AutoFlyProviderAirTest, ANewLandingClearanceRearmsTheMonitor) {
    onFinal(kHigh, 0.1, 0.0, 200.0f, kLightKg);
    pilot& p = pilotObj;
    p.vfrFlight = true;
    frame();
    ASSERT_EQ(p.cicloMissed, 1);

    // Back on final in the landing phase, not yet cleared: nothing is armed.
    onFinal(kHigh, -2.0, 0.0, 640.0f, kLightKg);
    p.clearedToLand = 0;
    frame();
    EXPECT_EQ(logCount("MISSED_REARM"), 0);
    EXPECT_EQ(p.cicloMissed, 1);
    EXPECT_FALSE(AutoFlyProviderAir_FinalMonitorArmed());

    p.clearedToLand = 1;
    frame();
    EXPECT_EQ(logCount("MISSED_REARM"), 1);
    EXPECT_TRUE(has(lastLine("MISSED_REARM"), "cleared-to-land rearmed final monitor rwy=31 idx=0 order=5 phase=4"))
        << lastLine("MISSED_REARM");
    EXPECT_EQ(p.cicloMissed, 0);
    EXPECT_FALSE(p.destroyMissedApproach);
    EXPECT_TRUE(AutoFlyProviderAir_FinalMonitorArmed());

    onFinal(kHigh, 0.1, 0.0, 200.0f, kLightKg);
    frame();
    EXPECT_EQ(logCount("MISSED_APPROACH_AUTO"), 2) << "the second approach goes around as well";
}

// The tower's readback of the new landing clearance ends the missed-approach cycle itself:
// the monitor is armed again all the same, by that clearance and not before (climbing out,
// gone around, it stays off), and the next unlandable final goes around again.
TEST_F(AutoFlyProviderAirTest, TheTowersNewClearanceRearmsTheMonitorThoughItsReadbackEndedTheCycle) {
    onFinal(kHigh, 0.1, 0.0, 200.0f, kLightKg);
    pilot& p = pilotObj;
    p.vfrFlight = true;
    frame();
    ASSERT_EQ(p.cicloMissed, 1);

    // Climbing out, the cycle ended by Approach's new clearance: still off.
    p.cicloMissed = 0;
    frame();
    EXPECT_FALSE(AutoFlyProviderAir_FinalMonitorArmed());

    onFinal(kHigh, -2.0, 0.0, 640.0f, kLightKg);
    p.clearedToLand = 0;
    p.cicloMissed = 1;
    ComunicaClearedToLandReadback(&p);
    ASSERT_EQ(p.clearedToLand, 1);
    ASSERT_EQ(p.cicloMissed, 0);
    frame();
    EXPECT_EQ(logCount("MISSED_REARM"), 1);
    EXPECT_TRUE(AutoFlyProviderAir_FinalMonitorArmed());
    frame();
    EXPECT_EQ(logCount("MISSED_REARM"), 1) << "once";

    onFinal(kHigh, 0.1, 0.0, 200.0f, kLightKg);
    frame();
    EXPECT_EQ(logCount("MISSED_APPROACH_AUTO"), 2);
}

// Cleared to land beside the runway's far half, 0.5 nm off its centre line at 960 ft, the
// approach cannot be landed: the aircraft goes around whether the plan's active entry is the
// final or still an approach fix far behind (flown off the plan, straight to the runway: the
// final landing takes it down all the same). Without the landing clearance it flies on, and
// flying the other way there, on a downwind leg, it has no approach yet to give up.
TEST_F(AutoFlyProviderAirTest, AbeamTheRunwayWhenClearedTheApproachGoesAroundWhereverThePlanStands) {
    struct Case {
        const char* name;
        int order;  // of the plan's active entry
        int cleared;
        bool downwind;  // flying the reciprocal of the runway's heading
        int goArounds;
    };
    const Case cases[] = {
        {"the final active", 5, 1, false, 1},
        {"an approach fix 20 nm behind still active", 4, 1, false, 1},
        {"an approach fix active, not cleared", 4, 0, false, 0},
        {"downwind, the final active", 5, 1, true, 0},
        {"downwind, an approach fix 20 nm behind still active", 4, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        onFinal(kHigh, 1.5, -926.0, 960.0f, kLightKg);
        pilot& p = pilotObj;
        if (c.downwind) {
            p.heading = kHigh.heading - 180.0f;
            xpsim::placeAircraft(p.lat, p.lon, p.heading, p.alt / kFt, false);
            xpsim::runFrames(1);
        }
        p.vfrFlight = true;
        p.clearedToLand = c.cleared;
        if (c.order != 5) {
            double lat, lon;
            offset(kHigh.lat, kHigh.lon, kHigh.heading + 180.0, 20.0, &lat, &lon);
            p.FlightPlan.clear();
            addFix("APPR", lat, lon, c.order);
            p.actualFlightPlanIndex = 0;
        }
        const AutoFlyTarget t = frame();
        EXPECT_EQ(logCount("MISSED_APPROACH_AUTO"), c.goArounds);
        if (c.goArounds == 0) {
            EXPECT_EQ(p.flightPhase, FlightPhase::Landing);
            continue;
        }
        EXPECT_TRUE(has(lastLine("MISSED_APPROACH_AUTO"), "[PAST_RUNWAY] rwy=31")) << lastLine("MISSED_APPROACH_AUTO");
        EXPECT_EQ(p.flightPhase, FlightPhase::Airborne);
        EXPECT_EQ(p.cicloMissed, 1);
        EXPECT_EQ(p.clearedToLand, 0);
        EXPECT_GE(t.targetAltFt, kHigh.elevationFt + 960.0f + 1500.0f);
        EXPECT_GE(t.climbRateFpm, 1500.0f);
    }
}

// ---- the intercept of the final -------------------------------------------------------------

namespace {

// An IFR approach into Bratislava's 31 at the tower: the plan's active entry the final's
// intercept 10 nm out on the extended centre line (then the runway), Approach's intercept
// altitude 3,000 ft, the tower called. The aircraft alongNm past the threshold (negative:
// before), rightM off the centre line, at altFt on a true heading.
constexpr float kInterceptFt = 3000.0f;

void approachAt(double alongNm, double rightM, float heading, float altFt) {
    const Runway& r = kHigh;
    onFinal(r, alongNm, rightM, altFt - r.elevationFt, kLightKg);
    double lat, lon;
    offset(r.lat, r.lon, r.heading, alongNm, &lat, &lon);
    offset(lat, lon, r.heading + 90.0, rightM / 1852.0, &lat, &lon);
    xpsim::placeAircraft(lat, lon, heading, altFt / kFt, false);
    xpsim::runFrames(1);
    pilot& p = pilotObj;
    p.heading = heading;
    p.speed = 70.0f;
    p.vfrFlight = false;
    p.altezzaDiscesaFeet = static_cast<int>(kInterceptFt);
    double fLat, fLon;
    offset(r.lat, r.lon, r.heading + 180.0, 10.0, &fLat, &fLon);
    p.FlightPlan.clear();
    p.AddToFlightPlan(static_cast<float>(fLat), static_cast<float>(fLon), "ILS", 5, 0, 0, 0, 0, 0, 0);
    p.AddToFlightPlan(r.lat, r.lon, r.name, 6, 0, 0, 0, 0, 0, 0);
    p.actualFlightPlanIndex = 0;
}

}  // namespace

// The glide path's distance is the distance to the threshold: beside the runway, past it,
// flying out to the intercept or miles to the side of a long final it would take the aircraft
// down where no final is. Until the aircraft is established on the final course (short of the
// threshold within 45 degrees of the extended centre line and no more than 1 nm beside it,
// heading less than 90 degrees off the course) it holds the intercept altitude, and a landing
// clearance already given waits: the plan's way to the intercept is flown, and it is no
// approach to give up, however high the aircraft passes over the runway or the extended
// centre line on its way out (from a fix beyond the field, Kenai's VOR north of its 01L).
// Established, on the centre line, a little beside it or intercepting it from the side, the
// glide path takes the aircraft down as it always did.
TEST_F(AutoFlyProviderAirTest, ShortOfTheFinalCourseTheInterceptAltitudeIsHeld) {
    struct Case {
        const char* name;
        double alongNm, rightM;
        float heading;
        int cleared;
        bool established;
    };
    const Case cases[] = {
        {"beside the runway flying away, the tower called early", 1.5, -2000.0, 130.0f, 0, false},
        {"abeam the threshold flying away, cleared to land", -0.3, -2000.0, 130.0f, 1, false},
        {"outbound on the extended centre line", -5.0, 0.0, 130.0f, 1, false},
        {"outbound 2 nm beyond the runway from a fix past its far end", 2.0, 100.0, 130.0f, 1, false},
        {"outbound over the runway on its centre line", 0.6, 50.0, 130.0f, 1, false},
        {"outbound 0.8 nm past the threshold, 140 m off the centre line", -0.78, 140.0, 130.0f, 1, false},
        {"a close base leg outside the final's sector", -1.0, 5000.0, 250.0f, 1, false},
        {"7 km beside a 7 nm final, heading for the threshold", -7.0, 7000.0, 282.0f, 1, false},
        {"2 nm beside a 5 nm final, intercepting at 60 degrees", -5.0, 3700.0, 250.0f, 1, false},
        {"straight in on the centre line", -6.0, 0.0, 310.0f, 1, true},
        {"300 m beside a 5 nm final", -5.0, -300.0, 310.0f, 1, true},
        {"1,500 m beside an 8 nm final, closing at 20 degrees", -8.0, 1500.0, 290.0f, 1, true},
        {"intercepting from the side at 60 degrees, 1,200 m off", -5.0, 1200.0, 250.0f, 1, true},
        {"over the threshold on the centre line", 0.1, 30.0, 310.0f, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        approachAt(c.alongNm, c.rightM, c.heading, kInterceptFt);
        pilot& p = pilotObj;
        p.clearedToLand = c.cleared;
        const pilot::flightPlanLoc intercept = p.FlightPlan[0];  // a go-around would take it away
        const AutoFlyTarget t = frame();
        EXPECT_EQ(logCount("MISSED_APPROACH_AUTO"), 0);
        if (c.established) {
            EXPECT_LT(t.targetAltFt, kInterceptFt) << "down the glide path";
            EXPECT_TRUE(has(lastLine("TARGET_ALT"), "src=FINAL-gs")) << lastLine("TARGET_ALT");
            continue;
        }
        EXPECT_FLOAT_EQ(t.targetAltFt, kInterceptFt);
        EXPECT_NEAR(t.targetLat, intercept.lat, 1e-5) << "toward the intercept";
        EXPECT_NEAR(t.targetLon, intercept.lon, 1e-5);
        EXPECT_TRUE(has(lastLine("FINAL_INTERCEPT"), "not established rwy=31 idx=0(ILS,o=5)"))
            << lastLine("FINAL_INTERCEPT");
    }
}

// The way a user meets it: cleared to land abeam the threshold, flying away from the runway
// to the intercept 10 nm out. Nothing takes the aircraft below the intercept altitude on the
// way out or in the turn onto the final; from where it is established the glide path takes
// it down, and it stays established to the runway, the threshold passed.
TEST_F(AutoFlyProviderAirTest, ClearedToLandFlyingAwayTheDescentStartsWhereTheFinalIsEstablished) {
    struct Pose {
        double alongNm, rightM;
        float heading;
        float altFt;
    };
    const Pose outbound[] = {
        {-0.3, -2000.0, 150.0f, 3000.0f}, {-2.0, -1700.0, 130.0f, 3000.0f}, {-5.0, -1000.0, 130.0f, 3000.0f},
        {-8.0, -400.0, 130.0f, 3000.0f},  {-10.3, 300.0, 200.0f, 3000.0f},  {-10.5, 900.0, 215.0f, 3000.0f},
    };
    pilot& p = pilotObj;
    float lowest = kInterceptFt;
    for (const Pose& pose : outbound) {
        approachAt(pose.alongNm, pose.rightM, pose.heading, pose.altFt);
        p.clearedToLand = 1;
        const AutoFlyTarget t = frame();
        lowest = std::min(lowest, t.targetAltFt);
        EXPECT_NEAR(t.targetLat, p.FlightPlan[0].lat, 1e-5) << "toward the intercept, along " << pose.alongNm;
    }
    EXPECT_FLOAT_EQ(lowest, kInterceptFt) << "lowest target before the final is established";
    EXPECT_EQ(logCount("FINAL_ESTABLISHED"), 0);

    // Turned onto the final: the glide path, from here down to the runway.
    approachAt(-9.5, 600.0, 300.0f, 3000.0f);
    p.clearedToLand = 1;
    frame();
    EXPECT_EQ(logCount("FINAL_ESTABLISHED"), 1);
    approachAt(-6.0, 50.0, 310.0f, 3000.0f);
    p.clearedToLand = 1;
    EXPECT_LT(frame().targetAltFt, kInterceptFt - 200.0f) << "down the glide path";
    approachAt(0.2, 10.0, 310.0f, kHigh.elevationFt + 40.0f);
    p.clearedToLand = 1;
    const AutoFlyTarget flare = frame();
    EXPECT_LT(flare.targetAltFt, kHigh.elevationFt + 40.0f) << "the flare past the threshold";
    EXPECT_EQ(logCount("MISSED_APPROACH_AUTO"), 0);
    EXPECT_EQ(logCount("FINAL_INTERCEPT"), 1);
}

// The way a user met it: a straight-in plan whose last fix lies 7 nm out and 30 degrees off
// the final (a visual approach from a VOR beside the field), flown frame by frame by an
// aircraft that steers for the target point and takes the target altitude (descending no
// faster than 600 ft in 0.1 nm); the tower clears it to land inside 3 nm. It joins the
// extended centre line before it comes down, is on it well before the runway and reaches
// the threshold on the glide path, without a go-around.
TEST_F(AutoFlyProviderAirTest, AStraightInFromAFixOffTheFinalJoinsTheCentreLineBeforeTheDescent) {
    const Runway& r = kHigh;
    constexpr double kStepNm = 0.1;
    constexpr float kHoldFt = 3000.0f;
    // The fix: 6.5 nm out along the final, 3.8 nm (7 km) to its right.
    double lat, lon;
    offset(r.lat, r.lon, r.heading, -6.5, &lat, &lon);
    offset(lat, lon, r.heading + 90.0, 3.8, &lat, &lon);
    onFinal(r, 0.0, 0.0, kHoldFt - r.elevationFt, kMediumKg);
    pilot& p = pilotObj;
    p.vfrFlight = false;
    p.clearedToLand = 0;
    p.altezzaDiscesaFeet = static_cast<int>(kHoldFt);
    p.FlightPlan.clear();
    p.AddToFlightPlan(static_cast<float>(lat), static_cast<float>(lon), "VOR", 5, 0, 0, 0, 0, 0, 0);
    p.AddToFlightPlan(r.lat, r.lon, r.name, 6, 0, 0, 0, 0, 0, 0);
    p.actualFlightPlanIndex = 1;

    // Along and beside (right, nm) the final of a position.
    auto place = [&](double la, double lo, double* along, double* right) {
        const double c = r.heading * kPi / 180.0;
        const double dLat = (la - r.lat) * 60.0, dLon = (lo - r.lon) * 60.0 * std::cos(r.lat * kPi / 180.0);
        *along = std::cos(c) * dLat + std::sin(c) * dLon;
        *right = std::cos(c) * dLon - std::sin(c) * dLat;
    };
    float heading = static_cast<float>(r.heading) - 30.0f;  // from the fix toward the threshold
    float alt = kHoldFt;
    double along = -6.5, right = 3.8;
    double besideAtDescent = -1.0, besideAt3Nm = -1.0;
    for (int step = 0; step < 400 && along < -0.5; ++step) {
        xpsim::placeAircraft(lat, lon, heading, alt / kFt, false);
        xpsim::runFrames(1);
        p.lat = lat;
        p.lon = lon;
        p.heading = heading;
        p.alt = alt;
        p.agl = static_cast<float>((alt - r.elevationFt) / kFt);
        if (along > -3.0) p.clearedToLand = 1;
        const AutoFlyTarget t = frame();
        if (besideAtDescent < 0.0 && t.targetAltFt < kHoldFt - 50.0f) besideAtDescent = std::fabs(right);
        if (besideAt3Nm < 0.0 && along > -3.0) besideAt3Nm = std::fabs(right);
        // Steer for the target and fly a step.
        const double dN = t.targetLat - lat, dE = (t.targetLon - lon) * std::cos(lat * kPi / 180.0);
        heading = static_cast<float>(std::fmod(std::atan2(dE, dN) * 180.0 / kPi + 360.0, 360.0));
        offset(lat, lon, heading, kStepNm, &lat, &lon);
        alt = std::max(t.targetAltFt, alt - 600.0f);
        place(lat, lon, &along, &right);
    }
    ASSERT_GE(along, -0.5) << "the aircraft reached the runway";
    EXPECT_GE(besideAtDescent, 0.0) << "it came down";
    EXPECT_LE(besideAtDescent, 1.0) << "nm beside the centre line where the descent began";
    EXPECT_GE(besideAt3Nm, 0.0);
    EXPECT_LT(besideAt3Nm * 1852.0, 150.0) << "m beside the centre line 3 nm out";
    EXPECT_LT(std::fabs(right) * 1852.0, 30.0) << "m beside the centre line at the runway";
    EXPECT_NEAR(alt - r.elevationFt, 0.5 * 318.0, 120.0) << "ft above the runway 0.5 nm out";
    EXPECT_EQ(logCount("MISSED_APPROACH_AUTO"), 0);
    EXPECT_EQ(logCount("FINAL_JOIN"), 1);
    EXPECT_EQ(logCount("FINAL_ESTABLISHED"), 1);
}

// ---- the en-route point --------------------------------------------------------------------

// In the air the target is the active fix, else the arrival runway, else the destination, at
// the target altitude; a fix change is logged once by the turn-cut line (the shipped
// categories lead no turn).
TEST_F(AutoFlyProviderAirTest, InTheAirTheTargetIsTheActiveFixElseTheRunwayElseTheDestination) {
    struct Case {
        const char* name;
        bool fix, runway, destination;
        double lat, lon;
    };
    const Case cases[] = {
        {"the active fix", true, true, true, 46.6, 8.1},
        {"the arrival runway", false, true, true, 46.7, 8.2},
        {"the destination", false, false, true, 46.8, 8.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshCase();
        airborne(kLat, kLon, 0.0f, 9000.0f, 0.0f, kMediumKg);
        pilot& p = pilotObj;
        p.clearedFL = 90;
        if (c.fix) {
            addFix("ONE", 46.6, 8.1, 2);
            addFix("TWO", 46.65, 8.15, 4);
            p.actualFlightPlanIndex = 0;
        }
        if (c.runway) {
            std::strcpy(p.RunwayArrival.name, "28");
            p.RunwayArrival.lat = 46.7f;
            p.RunwayArrival.lon = 8.2f;
        }
        if (c.destination) {
            p.LatDestino = 46.8f;
            p.LonDestino = 8.3f;
        }
        AutoFlyTarget t = frame();
        EXPECT_NEAR(t.targetLat, c.lat, 1e-5);
        EXPECT_NEAR(t.targetLon, c.lon, 1e-5);
        EXPECT_FLOAT_EQ(t.targetAltFt, 9000.0f);
        EXPECT_FALSE(t.onGround);
        t = frame();
        EXPECT_EQ(logCount("TURN_CUT"), 1);
        if (c.fix) {
            EXPECT_TRUE(has(lastLine("TURN_CUT"), "off idx=0 cur=ONE next=TWO")) << lastLine("TURN_CUT");
            p.actualFlightPlanIndex = 1;
            t = frame();
            EXPECT_NEAR(t.targetLat, 46.65, 1e-5);
            EXPECT_EQ(logCount("TURN_CUT"), 2);
            EXPECT_TRUE(has(lastLine("TURN_CUT"), "off idx=1 cur=TWO next=<end>")) << lastLine("TURN_CUT");
        }
    }
}

}  // namespace file_AutoFlyProviderAirTest
