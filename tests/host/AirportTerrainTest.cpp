// The airports terrain on the sample scenery's navigation data (KSEA 433 ft, KBFI 20 ft,
// KRNT 32 ft, KPDX 30 ft, KFAT 335 ft; the heliport WA54 on a roof makes none): each airport flat at its elevation
// within 5 nm, the ground between blending without a step, kept by the scenario's place, ended by other ground.
#include "HostFixture.h"
#include "xpsim/Scenario.h"

#include "XPLMGraphics.h"
#include "XPLMNavigation.h"
#include "XPLMScenery.h"

#include <cmath>

namespace file_AirportTerrainTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kFt = 3.28084;

class AirportTerrainTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        startSampleSim();
    }

    // The terrain height in feet a probe finds at a point, the aircraft flying over it (the
    // scenery is loaded round the aircraft only).
    static double groundFt(double lat, double lon) {
        xpsim::placeAircraft(lat, lon, 0.0, 3000.0, false);
        XPLMProbeRef p = XPLMCreateProbe(xplm_ProbeY);
        double x = 0, y = 0, z = 0;
        XPLMWorldToLocal(lat, lon, 0, &x, &y, &z);
        XPLMProbeInfo_t info{};
        info.structSize = sizeof info;
        const XPLMProbeResult r =
            XPLMProbeTerrainXYZ(p, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), &info);
        XPLMDestroyProbe(p);
        EXPECT_EQ(r, xplm_ProbeHitTerrain);
        double alt = 0;
        XPLMLocalToWorld(info.locationX, info.locationY, info.locationZ, nullptr, nullptr, &alt);
        return alt * kFt;
    }

    // The reference point of an airport of the navigation data.
    static void airport(const char* ident, double* lat, double* lon) {
        const XPLMNavRef ref = XPLMFindNavAid(nullptr, ident, nullptr, nullptr, nullptr, xplm_Nav_Airport);
        ASSERT_NE(ref, XPLM_NAV_NOT_FOUND) << ident;
        float la = 0, lo = 0;
        XPLMGetNavAidInfo(ref, nullptr, &la, &lo, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        *lat = la;
        *lon = lo;
    }

    static void run(const std::string& text, bool ok = true) {
        std::string error;
        xpsim::Scenario scenario;
        ASSERT_TRUE(xpsim::parseScenarioText(text, "t.scn", &scenario, &error)) << error;
        EXPECT_EQ(xpsim::runScenario(scenario, &error), ok) << error;
    }
};

}  // namespace

TEST_F(AirportTerrainTest, EachAirportLiesFlatAtItsElevationAndTheGroundBetweenBlends) {
    double seaLat, seaLon, pdxLat, pdxLon;
    airport("KSEA", &seaLat, &seaLon);
    airport("KPDX", &pdxLat, &pdxLon);
    run("terrain airports\n");

    struct Case {
        const char* name;
        double lat, lon;
        double ft;
    };
    const Case cases[] = {
        {"KSEA's reference point", seaLat, seaLon, 433.0},
        {"4.5 nm south of KSEA", seaLat - 4.5 / 60.0, seaLon, 433.0},
        {"KPDX's reference point", pdxLat, pdxLon, 30.0},
        {"4.5 nm north of KPDX", pdxLat + 4.5 / 60.0, pdxLon, 30.0},
        // A heliport makes no ground: WA54's pad is on a downtown roof at 716 ft, 2.3 nm from
        // KBFI's 13R final 2 nm out, which lies at KBFI's 20 ft.
        {"KBFI's 13R final 2 nm out", 47.5683, -122.3349, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(groundFt(c.lat, c.lon), c.ft, 1.0);
    }

    // Half way from KSEA to KPDX the ground lies between the two fields, and rises toward
    // KSEA without a step: 100 m further north is at most a foot higher.
    const double midLat = (seaLat + pdxLat) / 2, midLon = (seaLon + pdxLon) / 2;
    const double mid = groundFt(midLat, midLon);
    EXPECT_GT(mid, 60.0);
    EXPECT_LT(mid, 400.0);
    const double north = groundFt(midLat + 100.0 / 111120.0, midLon);
    EXPECT_GE(north, mid);
    EXPECT_LT(north - mid, 1.0);
    // 10 nm from KSEA toward KPDX: above the mid-point, below KSEA.
    const double near = groundFt(seaLat + (pdxLat - seaLat) * 10.0 / 113.0, seaLon + (pdxLon - seaLon) * 10.0 / 113.0);
    EXPECT_GT(near, mid);
    EXPECT_LT(near, 433.0);
}

// The scenario's place at KSEA keeps the airports' ground (KPDX stays at 30 ft) where a flat
// world would be raised to KSEA's 433 ft; a peak stands on it; flat ground set afterwards ends
// it; an unknown kind is refused.
TEST_F(AirportTerrainTest, ThePlaceVerbKeepsItAndOtherGroundEndsIt) {
    double seaLat, seaLon, pdxLat, pdxLon;
    airport("KSEA", &seaLat, &seaLon);
    airport("KPDX", &pdxLat, &pdxLon);
    run("terrain airports\nplace 47.44221033 -122.30213657 45.4\nterrain-peak 46.5 -122.5 6000 1\n");
    EXPECT_NEAR(groundFt(pdxLat, pdxLon), 30.0, 1.0);
    EXPECT_NEAR(groundFt(seaLat, seaLon), 433.0, 1.0);
    EXPECT_NEAR(groundFt(46.5, -122.5), 6000.0, 1.0);

    xpsim::setTerrainFlat(100.0);
    EXPECT_NEAR(groundFt(pdxLat, pdxLon), 100.0 * kFt, 1.0);
    run("place 47.44221033 -122.30213657 45.4\n");
    EXPECT_NEAR(groundFt(pdxLat, pdxLon), 433.0, 1.0) << "a flat world again at the airport placed at";

    run("terrain hills\n", false);
}

}  // namespace file_AirportTerrainTest
