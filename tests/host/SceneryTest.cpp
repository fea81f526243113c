// Terrain probes, world <-> local coordinates, objects and instances.
#include "HostFixture.h"
#include "Internal.h"
#include "xpsim/Scenario.h"
#include "../plugins/HostPluginState.h"
#include "../plugins/WorldPluginState.h"

#include "XPLMCamera.h"
#include "XPLMGraphics.h"
#include "XPLMInstance.h"
#include "XPLMPlanes.h"
#include "XPLMScenery.h"

#include <dlfcn.h>

#include <cmath>

namespace file_SceneryTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Path relative to the simulator root: the tests write the object there with writeObject and hand
// the same string to XPLMLoadObject.
constexpr char kMarker[] = "xpsim_test/marker.obj";
// The smallest text the tests use as a loadable object: a line-end letter, version 800, the word
// OBJ and a row of zero counts. ObjectsLoadOnlyFromObjFilesAndAreCounted shows that version 700 or
// a lost OBJ line makes the load fail, so keep these three header lines when editing it.
constexpr char kObjText[] = "I\n800\nOBJ\n\nPOINT_COUNTS 0 0 0 0\n";

// Fixture for the terrain, coordinate, object and instance tests. Its helpers work in world
// coordinates and convert with the local origin of the moment, so a test places the aircraft or
// moves the origin first and probes afterwards.
class SceneryTest : public HostTest {
protected:
    // Probes the ground under a world position and leaves the hit in info, in local coordinates. A
    // fresh probe is made and destroyed on every call, so nothing carries over from one lookup to
    // the next and no probe is left behind for the shutdown checks to count.
    XPLMProbeResult probe(double lat, double lon, XPLMProbeInfo_t* info) {
        XPLMProbeRef p = XPLMCreateProbe(xplm_ProbeY);
        double x = 0, y = 0, z = 0;
        // Altitude 0 gives the probe a starting point at sea level. The y passed in does not limit
        // the result: ground at 120 m or 1,800 m is still found above it.
        XPLMWorldToLocal(lat, lon, 0, &x, &y, &z);
        *info = XPLMProbeInfo_t{};
        // Has to follow the clearing above, which sets the size to zero. A size that is too small
        // makes the probe answer xplm_ProbeError, as BadProbeCallsAnswerErrorOrNull checks.
        info->structSize = sizeof *info;
        const XPLMProbeResult r =
            XPLMProbeTerrainXYZ(p, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), info);
        XPLMDestroyProbe(p);
        return r;
    }

    // The height (m MSL) a probe hit, through XPLMLocalToWorld as the SDK asks.
    static double altitudeOf(const XPLMProbeInfo_t& hit) {
        double alt = 0;
        // Latitude and longitude are not wanted, hence the null pointers. Reading locationY
        // directly would be wrong away from the origin: ground at 120 m that lies 10 km out has a
        // local y of about 112.16.
        XPLMLocalToWorld(hit.locationX, hit.locationY, hit.locationZ, nullptr, nullptr, &alt);
        return alt;
    }

    // Writes text under the simulator root at rel. The default makes a loadable object; the
    // refusal tests pass their own malformed text.
    std::string writeObject(const std::string& rel, const std::string& text = kObjText) {
        return testsupport::writeFile(xpsim::simRoot(), rel, text);
    }

    // Looks up a function that world_plugin exports, or returns null if the library is not loaded
    // or lacks the name. T must be the exact pointer type of that function, because the cast
    // checks nothing.
    template <typename T>
    T worldFn(const char* name) {
        // RTLD_NOLOAD finds a library that is already in memory and does not bring it in. The test
        // therefore has to load the plugin through the host first, and gets the same copy the host
        // runs, with its live state.
        void* handle = dlopen(testsupport::testPlugin("world_plugin").c_str(), RTLD_NOW | RTLD_NOLOAD);
        T fn = handle ? reinterpret_cast<T>(dlsym(handle, name)) : nullptr;
        // Gives back the reference that dlopen added. The host's own reference keeps the library
        // mapped, so the returned function is usable until the host unloads the plugin.
        if (handle) dlclose(handle);
        return fn;
    }
};

// Fixture for the tests that move the user's aircraft. They observe a move in two ways: through
// the position datarefs, and through the messages that host_plugin records in its state.
class PlanesTest : public HostTest {
protected:
    // Loads host_plugin and returns the state its exported function hands out, or null if the
    // library or the symbol is not found. Use the pointer while the plugin is loaded; a test that
    // restarts the simulator calls this after the restart.
    HostPluginState* loadHostPlugin() {
        load("host_plugin");
        void* handle = dlopen(testsupport::testPlugin("host_plugin").c_str(), RTLD_NOW | RTLD_NOLOAD);
        auto fn = handle ? reinterpret_cast<HostPluginState* (*)()>(dlsym(handle, "xpsim_test_host_state")) : nullptr;
        if (handle) dlclose(handle);
        return fn ? fn() : nullptr;
    }
    static double pos(const char* name) {
        // Appends name to the position prefix. The temporary string lives until the whole
        // expression ends, so its c_str() is valid during the call.
        return xpsim::simGetd((std::string("sim/flightmodel/position/") + name).c_str());
    }
};

}  // namespace

TEST_F(SceneryTest, ProbeFindsTheTerrainOfEachMode) {
    XPLMProbeInfo_t info;
    xpsim::placeAircraft(47.0, 8.0, 0.0, 1000.0, false);  // the scenery loads round the aircraft
    xpsim::setTerrainFlat(120.0);
    ASSERT_EQ(probe(47.0, 8.0, &info), xplm_ProbeHitTerrain);
    EXPECT_NEAR(info.locationY, 120.0, 1e-3);
    EXPECT_FLOAT_EQ(info.normalY, 1.0f);
    EXPECT_EQ(info.is_wet, 0);
    EXPECT_EQ(info.velocityX, 0.0f);
    double lat = 0, lon = 0, alt = 0;
    XPLMLocalToWorld(info.locationX, info.locationY, info.locationZ, &lat, &lon, &alt);
    EXPECT_NEAR(lat, 47.0, 1e-5);
    EXPECT_NEAR(lon, 8.0, 1e-5);

    // A slope rising 0.2 m per metre east: the height under the point and a normal
    // leaning west.
    xpsim::localOriginNear(47.0, 8.0);
    // Length of one degree of longitude at 47 north, about 75,920 m. The point at 8.01 thus lies
    // some 759 m east and stands about 151.8 m higher, at 651.8 m.
    const double metresPerDegLon = 6378137.0 * std::cos(47.0 * M_PI / 180.0) * M_PI / 180.0;
    xpsim::setTerrainHeightField([&](double, double lo) { return 500.0 + 0.2 * (lo - 8.0) * metresPerDegLon; });
    ASSERT_EQ(probe(47.0, 8.01, &info), xplm_ProbeHitTerrain);
    // Compares a local y with a height, which works because the origin is close: 759 m away the
    // tangent plane is about 0.045 m above the earth's curve, just inside the tolerance of 0.05.
    EXPECT_NEAR(info.locationY, 500.0 + 0.2 * 0.01 * metresPerDegLon, 0.05);
    // The normal of a surface rising 0.2 per metre along x is (-0.2, 1, 0) divided by its length
    // of 1.0198, which gives about -0.196 for x and 0.981 for y.
    const double len = std::sqrt(1 + 0.2 * 0.2);
    EXPECT_NEAR(info.normalX, -0.2 / len, 1e-3);
    EXPECT_NEAR(info.normalY, 1.0 / len, 1e-3);
    EXPECT_NEAR(info.normalZ, 0.0, 1e-3);

    // A miss hides the terrain from both the probes and terrainHeightAt, but does not discard it:
    // switching it off brings the sloping field back without setting it again.
    xpsim::setTerrainMiss(true);
    EXPECT_EQ(probe(47.0, 8.0, &info), xplm_ProbeMissed);
    double h = 0;
    EXPECT_FALSE(xpsim::terrainHeightAt(47.0, 8.0, &h));
    xpsim::setTerrainMiss(false);
    EXPECT_EQ(probe(47.0, 8.0, &info), xplm_ProbeHitTerrain) << "the height field is back";
    EXPECT_NEAR(info.locationY, 500.0, 0.05);
}

TEST_F(SceneryTest, ProbesReachOnlyTheSceneryLoadedRoundTheAircraft) {
    xpsim::setTerrainFlat(300.0);
    xpsim::placeAircraft(47.0, 8.0, 0.0, 1000.0, false);
    struct Case {
        double lat, lon;
        double height;
    };
    // 1 degree of latitude is 111 km: 0.85 lies inside the 100 km, 0.95 outside.
    const Case cases[] = {{47.85, 8.0, 300.0}, {47.95, 8.0, 0.0}, {46.0, 8.0, 0.0}, {47.0, 10.0, 0.0}};
    // The first two points lie about 94.6 and 105.8 km north, the third 111 km south and the last
    // about 152 km east. Ground outside the loaded area reads 0 m although the flat terrain is set
    // to 300 m.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon));
        XPLMProbeInfo_t info;
        ASSERT_EQ(probe(c.lat, c.lon, &info), xplm_ProbeHitTerrain) << "a sea-level sphere outside, never a miss";
        // The conversion matters here: near 95 km from the aircraft the earth has dropped some 700
        // m below the local plane, so the raw locationY would be far from 300.
        EXPECT_NEAR(altitudeOf(info), c.height, 0.05);
        EXPECT_FLOAT_EQ(info.normalY, 1.0f);
    }
    // The loaded area moves with the aircraft.
    xpsim::placeAircraft(48.0, 8.0, 0.0, 1000.0, false);
    XPLMProbeInfo_t info;
    // The same point that read 0 m before is now about 5.6 km from the aircraft, and so shows the
    // 300 m ground.
    ASSERT_EQ(probe(47.95, 8.0, &info), xplm_ProbeHitTerrain);
    EXPECT_NEAR(altitudeOf(info), 300.0, 0.05);
}

TEST_F(SceneryTest, TerrainPeakIsAConeOnTheGroundThatProbesSee) {
    xpsim::placeAircraft(47.0, 8.0, 0.0, 1000.0, false);
    xpsim::setTerrainFlat(300.0);
    // 1,800 m summit, 1 nm radius, 0.1 degree of latitude (6 nm) north of the aircraft.
    xpsim::addTerrainPeak(47.1, 8.0, 1800.0, 1852.0);
    // One degree of latitude is about 111,319.5 m, so the radius of 1852 m spans some 0.0166
    // degrees and half of it 0.0083.
    const double metresPerDegLat = 6378137.0 * M_PI / 180.0;
    struct Case {
        const char* name;
        double lat, lon;
        double height;
    };
    // The height falls in a straight line from the summit to the ground at the radius. Half way
    // down is 300 + (1800 - 300) / 2 = 1050 m, and from the radius outwards the flat 300 m
    // remains.
    const Case cases[] = {
        {"summit", 47.1, 8.0, 1800.0},
        {"half way down", 47.1 + 926.0 / metresPerDegLat, 8.0, 1050.0},
        {"at the radius", 47.1 - 1852.0 / metresPerDegLat, 8.0, 300.0},
        {"beyond", 47.2, 8.0, 300.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XPLMProbeInfo_t info;
        ASSERT_EQ(probe(c.lat, c.lon, &info), xplm_ProbeHitTerrain);
        EXPECT_NEAR(altitudeOf(info), c.height, 1.0);
    }
    // The north slope's normal leans north (local -z), away from the summit.
    XPLMProbeInfo_t info;
    ASSERT_EQ(probe(47.1 + 926.0 / metresPerDegLat, 8.0, &info), xplm_ProbeHitTerrain);
    // The slope is 1500 / 1852, about 0.81, which gives a normal of roughly 0.78 up and -0.63
    // along z. The limits are loose on purpose: they check the direction and that the ground is
    // clearly not level.
    EXPECT_LT(info.normalZ, -0.3f);
    EXPECT_LT(info.normalY, 0.95f);
    // The peak stays when the ground under it changes, and never lowers higher ground.
    xpsim::setTerrainFlat(2000.0);
    // The result is the higher of peak and ground: 2000 m hides the 1800 m summit, and once the
    // ground drops to 0 the summit is back at its own height.
    ASSERT_EQ(probe(47.1, 8.0, &info), xplm_ProbeHitTerrain);
    EXPECT_NEAR(altitudeOf(info), 2000.0, 1.0);
    xpsim::setTerrainFlat(0.0);
    ASSERT_EQ(probe(47.1, 8.0, &info), xplm_ProbeHitTerrain);
    EXPECT_NEAR(altitudeOf(info), 1800.0, 1.0);
    // A scenario places one in feet and nautical miles; a bad one is refused.
    std::string error;
    xpsim::Scenario scenario;
    // 3000 ft is 914.4 m, and the radius of 0.5 nm is 926 m. The spot lies 0.2 degrees, about 22
    // km, south of the first peak, so that one adds nothing to the height here.
    ASSERT_TRUE(xpsim::parseScenarioText("terrain-peak 46.9 8.0 3000 0.5\n", "p.scn", &scenario, &error)) << error;
    ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
    ASSERT_EQ(probe(46.9, 8.0, &info), xplm_ProbeHitTerrain);
    EXPECT_NEAR(altitudeOf(info), 914.4, 1.0);
    // The two kinds of bad line fail at different stages. A radius of 0 is well formed, so it
    // parses and is refused when the scenario runs, with an error naming the radius; a line
    // without a radius is refused by the parser.
    ASSERT_TRUE(xpsim::parseScenarioText("terrain-peak 46.9 8.0 3000 0\n", "p.scn", &scenario, &error)) << error;
    EXPECT_FALSE(xpsim::runScenario(scenario, &error));
    EXPECT_NE(error.find("radius"), std::string::npos) << error;
    EXPECT_FALSE(xpsim::parseScenarioText("terrain-peak 46.9 8.0 3000\n", "p.scn", &scenario, &error));
}

TEST_F(SceneryTest, BadProbeCallsAnswerErrorOrNull) {
    // 7 is no probe type, so no handle comes back.
    EXPECT_EQ(XPLMCreateProbe(7), nullptr);
    XPLMProbeRef p = XPLMCreateProbe(xplm_ProbeY);
    ASSERT_NE(p, nullptr);
    XPLMProbeInfo_t info{};
    info.structSize = sizeof info - 4;  // an older, shorter struct
    EXPECT_EQ(XPLMProbeTerrainXYZ(p, 0, 0, 0, &info), xplm_ProbeError);
    info.structSize = sizeof info;
    EXPECT_EQ(XPLMProbeTerrainXYZ(p, 0, 0, 0, nullptr), xplm_ProbeError);
    // The address of a plain int stands for a handle that XPLMCreateProbe never gave out. It has
    // to be told apart from a real probe and answered with an error.
    int notAProbe = 0;
    EXPECT_EQ(XPLMProbeTerrainXYZ(&notAProbe, 0, 0, 0, &info), xplm_ProbeError);
    XPLMDestroyProbe(p);
    EXPECT_EQ(XPLMProbeTerrainXYZ(p, 0, 0, 0, &info), xplm_ProbeError) << "a destroyed probe";
    // Destroying the same probe a second time has to be harmless and leave a log line naming the
    // call.
    XPLMDestroyProbe(p);
    EXPECT_TRUE(logHas("XPLMDestroyProbe"));
}

TEST_F(SceneryTest, LocalCoordinatesRoundTripAndFollowTheOrigin) {
    xpsim::localOriginNear(51.47, -0.46);
    // Near the origin the axes are metres east, up and south.
    double x = 0, y = 0, z = 0;
    // 1000 / 111319.49 degrees is 1000 m north. South is positive z, so z comes out as -1000; the
    // drop of 0.078 m is 1000² / (2 × 6378137).
    XPLMWorldToLocal(51.47 + 1000.0 / 111319.49, -0.46, 80.0, &x, &y, &z);
    EXPECT_NEAR(x, 0.0, 1e-6);
    EXPECT_NEAR(y, 80.0 - 0.078, 0.001) << "sea level falls away from the tangent plane";
    EXPECT_NEAR(z, -1000.0, 0.01);

    struct Point {
        double lat, lon, alt;
        bool recentre;  // call localOriginNear first, as the aircraft does
    } points[] = {
        {51.47, -0.46, 0, false}, {51.60, -0.30, 3000, false},  // within 20 km
        {40.64, -73.78, 4, true}, {-33.94, 151.17, 6, true},    // other continents
        {64.0, 179.99, 10, true}, {64.0, -179.99, 10, false},   // across the date line
        {89.5, 0.0, 0, true},
    };
    // A point without the recentre flag is converted in the frame of the point before it. That is
    // how 51.60 north is tested off the origin, and how -179.99 is seen from an origin at +179.99.
    // The order of the table therefore matters.
    for (const Point& p : points) {
        if (p.recentre) xpsim::localOriginNear(p.lat, p.lon);
        XPLMWorldToLocal(p.lat, p.lon, p.alt, &x, &y, &z);
        if (p.recentre) {
            EXPECT_LT(std::hypot(x, z), 1.0) << "origin moved onto " << p.lat << "," << p.lon;
        }
        double lat = 0, lon = 0, alt = 0;
        XPLMLocalToWorld(x, y, z, &lat, &lon, &alt);
        EXPECT_NEAR(lat, p.lat, 1e-9) << p.lat << "," << p.lon;
        EXPECT_NEAR(lon, p.lon, 1e-9) << p.lat << "," << p.lon;
        EXPECT_NEAR(alt, p.alt, 1e-9);
    }
    // Across the date line the two points are 1 km apart, not half the world.
    xpsim::localOriginNear(64.0, 179.99);
    XPLMWorldToLocal(64.0, -179.99, 0, &x, &y, &z);
    // The longitudes differ by 0.02 degrees across the line, which at 64 north is about 976 m. The
    // positive sign says the second point lies east of the first.
    EXPECT_NEAR(x, 0.02 * 111319.49 * std::cos(64.0 * M_PI / 180.0), 1.0);

    // A point within 20 km does not move the origin.
    xpsim::localOriginNear(51.47, -0.46);
    XPLMWorldToLocal(51.47, -0.46, 0, &x, &y, &z);
    // This point is about 7 km away. Had the origin moved, the first place would no longer convert
    // to the same x and z.
    xpsim::localOriginNear(51.52, -0.40);
    double x2 = 0, z2 = 0;
    XPLMWorldToLocal(51.47, -0.46, 0, &x2, &y, &z2);
    // Exact equality is right here: with an unchanged origin the same input goes through the same
    // arithmetic.
    EXPECT_DOUBLE_EQ(x, x2);
    EXPECT_DOUBLE_EQ(z, z2);
}

// The local frame is a plane tangent to the earth at the origin: y is the altitude only
// there, and sea level falls away below the plane with the square of the distance. A probe
// answers in that frame, so its Y is no altitude away from the origin.
TEST_F(SceneryTest, TheLocalFrameIsATangentPlaneThatTheEarthFallsAwayFrom) {
    xpsim::setTerrainFlat(120.0);
    xpsim::placeAircraft(47.45, -122.31, 0.0, 120.0, true);
    // The drops in the table are measured from this very point, so the origin must sit on it.
    // localOriginNear would not do, as it leaves an origin within 20 km where it is.
    xpsim::moveLocalOrigin(47.45, -122.31);
    // Each drop is the squared distance over twice the earth's radius: 10,000² / 12,756,274 is
    // 7.84 m, and doubling the distance gives four times that, 31.36 m. The case of 6000 north and
    // 8000 east is also 10 km out, which shows that the direction does not matter.
    const struct {
        double northM, eastM, drop;
    } cases[] = {{0, 0, 0.0}, {1000, 0, 0.078}, {0, -10000, 7.84}, {6000, 8000, 7.84}, {-20000, 0, 31.36}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.northM) + " m north, " + std::to_string(c.eastM) + " m east");
        const double lat = 47.45 + c.northM / 111319.49;
        const double lon = -122.31 + c.eastM / (111319.49 * std::cos(47.45 * M_PI / 180.0));
        double x = 0, y = 0, z = 0;
        XPLMWorldToLocal(lat, lon, 0.0, &x, &y, &z);
        EXPECT_NEAR(y, -c.drop, 0.01) << "sea level";
        XPLMWorldToLocal(lat, lon, 3000.0, &x, &y, &z);
        // Raising the point by 3000 m raises y by the same amount; the drop depends on the
        // horizontal distance.
        EXPECT_NEAR(y, 3000.0 - c.drop, 0.01);
        double back = 0;
        XPLMLocalToWorld(x, y, z, nullptr, nullptr, &back);
        EXPECT_NEAR(back, 3000.0, 1e-6);

        XPLMProbeInfo_t hit{};
        ASSERT_EQ(probe(lat, lon, &hit), xplm_ProbeHitTerrain);
        EXPECT_NEAR(hit.locationY, 120.0 - c.drop, 0.01) << "the probe answers in local y";
        XPLMLocalToWorld(hit.locationX, hit.locationY, hit.locationZ, nullptr, nullptr, &back);
        // The tolerance is wider than the 1e-6 above because a probe takes and returns floats,
        // which near 20,000 m are about 0.002 m apart.
        EXPECT_NEAR(back, 120.0, 0.01) << "the terrain height comes back through XPLMLocalToWorld";
    }
}

TEST_F(SceneryTest, ObjectsLoadOnlyFromObjFilesAndAreCounted) {
    writeObject(kMarker);
    // Each file breaks one header line: the version, the whole header, or the missing OBJ in the
    // third line.
    writeObject("bad/wrong_version.obj", "I\n700\nOBJ\n");
    writeObject("bad/not_obj.obj", "hello\n");
    writeObject("bad/short.obj", "A\n800\n");
    for (const char* path : {"no/such.obj", "bad/wrong_version.obj", "bad/not_obj.obj", "bad/short.obj", ""}) {
        EXPECT_EQ(XPLMLoadObject(path), nullptr) << path;
        EXPECT_TRUE(logHas(std::string("XPLMLoadObject")));
    }
    EXPECT_EQ(XPLMLoadObject(nullptr), nullptr);
    writeObject("dos.obj", "A\r\n800\r\nOBJ\r\n");
    EXPECT_NE(XPLMLoadObject("dos.obj"), nullptr) << "CRLF line ends";

    XPLMObjectRef a = XPLMLoadObject(kMarker);
    ASSERT_NE(a, nullptr);
    // Returning the same handle still counts as a load. With the absolute path below, the object
    // now has three loads, and each needs its own XPLMUnloadObject.
    EXPECT_EQ(XPLMLoadObject(kMarker), a) << "the same file gives the same handle";
    EXPECT_EQ(XPLMLoadObject((xpsim::simRoot() + kMarker).c_str()), a) << "an absolute path to it too";
    // The dataref list ends at a null pointer, so an array holding just that asks for no datarefs.
    const char* none[] = {nullptr};
    XPLMUnloadObject(a);
    XPLMUnloadObject(a);
    XPLMInstanceRef inst = XPLMCreateInstance(a, none);
    ASSERT_NE(inst, nullptr) << "one load is left";
    // Drops the third and last load. From here the object lives on through its instance alone, and
    // that is enough to create a second one from it.
    XPLMUnloadObject(a);
    // The instance holds its own reference.
    EXPECT_EQ(xpsim::listInstances().size(), 1u);
    XPLMInstanceRef second = XPLMCreateInstance(a, none);
    ASSERT_NE(second, nullptr);
    XPLMDestroyInstance(inst);
    XPLMDestroyInstance(second);
    // With no load and no instance left, the handle is dead: creating from it gives null, and
    // unloading it again is logged.
    EXPECT_EQ(XPLMCreateInstance(a, none), nullptr) << "the last reference is gone";
    XPLMUnloadObject(a);
    EXPECT_TRUE(logHas("XPLMUnloadObject"));
    // This instance was destroyed above; a second destroy leaves a log line too.
    XPLMDestroyInstance(inst);
    EXPECT_TRUE(logHas("XPLMDestroyInstance"));
}

TEST_F(SceneryTest, InstancesStandWhereSetWithTheirValues) {
    writeObject(kMarker);
    XPLMObjectRef obj = XPLMLoadObject(kMarker);
    ASSERT_NE(obj, nullptr);
    // An origin close by keeps the local coordinates small, so the floats of XPLMDrawInfo_t hold
    // them finely enough for the 1e-6 degree checks below.
    xpsim::localOriginNear(42.36, -71.01);
    // Two names before the null, so XPLMInstanceSetPosition expects two floats in values, in the
    // same order.
    const char* refs[] = {"a/b", "c/d", nullptr};
    XPLMInstanceRef inst = XPLMCreateInstance(obj, refs);
    double x = 0, y = 0, z = 0;
    XPLMWorldToLocal(42.37, -71.00, 35.0, &x, &y, &z);
    // After the size and the position come pitch, heading and roll, here 2, 270 and -5.
    XPLMDrawInfo_t pos = {sizeof pos, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 2, 270, -5};
    const float values[] = {1.5f, -3.0f};
    XPLMInstanceSetPosition(inst, &pos, values);

    std::vector<xpsim::InstanceInfo> list = xpsim::listInstances();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].objectPath, kMarker);
    EXPECT_NEAR(list[0].lat, 42.37, 1e-6);
    EXPECT_NEAR(list[0].lon, -71.00, 1e-6);
    EXPECT_NEAR(list[0].altM, 35.0, 1e-3);
    EXPECT_FLOAT_EQ(list[0].x, pos.x);
    EXPECT_DOUBLE_EQ(list[0].pitch, 2);
    EXPECT_DOUBLE_EQ(list[0].heading, 270);
    EXPECT_DOUBLE_EQ(list[0].roll, -5);
    EXPECT_EQ(list[0].values, (std::vector<float>{1.5f, -3.0f}));
    // Calls made outside a PluginCall belong to the test process itself and not to a plugin.
    EXPECT_EQ(list[0].owner, xpsim::kInProcessPluginId);

    // Bad calls change nothing.
    XPLMDrawInfo_t shortPos = pos;
    shortPos.structSize = 12;
    // A recognisable x: if the call with the short struct were accepted, the check below would
    // read 999.
    shortPos.x = 999;
    XPLMInstanceSetPosition(inst, &shortPos, values);
    XPLMInstanceSetPosition(inst, nullptr, values);
    XPLMInstanceSetPosition(nullptr, &pos, values);
    // The instance was created with two datarefs, so a null value array is refused as a whole. The
    // position is not applied either, and the log says why.
    XPLMInstanceSetPosition(inst, &pos, nullptr);
    EXPECT_FLOAT_EQ(xpsim::listInstances()[0].x, pos.x);
    EXPECT_EQ(xpsim::listInstances()[0].values, (std::vector<float>{1.5f, -3.0f}));
    EXPECT_TRUE(logHas("no values were given"));
}

TEST_F(SceneryTest, PluginPlacesInstancesOnTheGroundAndLosesThemWhenUnloaded) {
    writeObject(kMarker);
    xpsim::setTerrainFlat(250.0);
    const int id = load("world_plugin");
    ASSERT_GT(id, 0);
    auto state = worldFn<WorldPluginState* (*)()>("xpsim_test_world_state")();
    auto add = worldFn<void* (*)(double, double, float, float)>("xpsim_test_world_add_instance");
    auto release = worldFn<void (*)()>("xpsim_test_world_release_object");
    ASSERT_TRUE(state && add && release);
    ASSERT_NE(state->object, nullptr);
    ASSERT_NE(state->probe, nullptr);

    xpsim::placeAircraft(46.0, 7.0, 0.0, 1000.0, false);
    {
        // While this object lives, the calls below count as made by the plugin, which is what
        // gives the two instances its ID as owner. It ends with the block, so the instance created
        // after it belongs to the test.
        xpsim::PluginCall as(id);
        ASSERT_NE(add(46.0, 7.0, 90.0f, 1.0f), nullptr);
        ASSERT_NE(add(46.05, 7.05, 180.0f, 2.0f), nullptr);
        release();  // the instances keep the object
    }
    // One of our own, which must outlive the plugin.
    const char* none[] = {nullptr};
    XPLMObjectRef mine = XPLMLoadObject(kMarker);
    ASSERT_NE(XPLMCreateInstance(mine, none), nullptr);

    std::vector<xpsim::InstanceInfo> list = xpsim::listInstances();
    // The list is in order of creation: the plugin's two first, then the one made by the test.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].owner, id);
    EXPECT_NEAR(list[0].lat, 46.0, 1e-5);
    EXPECT_NEAR(list[0].lon, 7.0, 1e-5);
    EXPECT_NEAR(list[1].lat, 46.05, 1e-5);
    EXPECT_NEAR(list[1].lon, 7.05, 1e-5);
    EXPECT_NEAR(list[1].altM, 250.0, 1e-3) << "stands on the terrain the probe found";
    EXPECT_EQ(list[1].values, std::vector<float>{2.0f});
    EXPECT_DOUBLE_EQ(list[1].heading, 180.0);

    xpsim::stop();  // unloads the plugin, which released nothing itself
    list = xpsim::listInstances();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].owner, xpsim::kInProcessPluginId);
    // The object count is 0 because release() already gave up the plugin's load, while its two
    // instances and its probe were still held when it was unloaded.
    EXPECT_TRUE(logHas("holding 2 instance(s), 0 object load(s) and 1 probe(s)"));
}

TEST_F(PlanesTest, PlaceUserAtLocationMovesTheAircraftAndAnnouncesTheScenery) {
    HostPluginState* plugin = loadHostPlugin();
    ASSERT_NE(plugin, nullptr);
    // Three frames deliver the three load messages; five leave a margin. The recorded lists are
    // cleared afterwards, so the later checks see this move's messages alone.
    xpsim::runFrames(5);  // the flight the simulator starts with
    ASSERT_EQ(plugin->messageId, (std::vector<int>{102, 103, 104}));
    plugin->messageId.clear();
    plugin->messageFrom.clear();
    plugin->messageParam.clear();
    XPLMPlaceUserAtLocation(47.5, -122.3, 1500.0f, 450.0f, 100.0f);
    EXPECT_TRUE(plugin->messageId.empty()) << "the flight loads over the next frames, not inside the call";
    EXPECT_NEAR(pos("latitude"), 47.5, 1e-9);
    EXPECT_NEAR(pos("longitude"), -122.3, 1e-9);
    EXPECT_NEAR(pos("elevation"), 1500.0, 1e-3) << "in the air, not on the terrain";
    EXPECT_NEAR(pos("psi"), 90.0, 1e-3);
    EXPECT_NEAR(pos("groundspeed"), 100.0, 1e-3) << "m/s";
    double x = 0, y = 0, z = 0;
    XPLMWorldToLocal(47.5, -122.3, 1500.0, &x, &y, &z);
    EXPECT_LT(std::hypot(x, z), 1.0) << "the local origin followed the aircraft";

    // The camera chases the aircraft: behind it (west, for a heading of east) and above.
    XPLMCameraPosition_t cam{};
    XPLMReadCameraPosition(&cam);
    // With the nose to the east, behind is towards negative x: 40 m back and 12 m up, at the same
    // z. The negative pitch checked below means the camera looks down at the aircraft.
    EXPECT_NEAR(cam.x, x - 40.0, 0.01);
    EXPECT_NEAR(cam.z, z, 0.01);
    EXPECT_NEAR(cam.y, y + 12.0, 0.01);
    EXPECT_NEAR(cam.heading, 90.0, 1e-3);
    EXPECT_LT(cam.pitch, 0.0f);
    EXPECT_FLOAT_EQ(cam.zoom, 1.0f);
    // Passing null must simply return.
    XPLMReadCameraPosition(nullptr);

    // The position has changed already, but the flight counts as loaded once the third message is
    // out.
    EXPECT_FALSE(xpsim::flightLoaded());
    // The lists grow because the plugin keeps what it has received: after the first frame 102,
    // after the second 102 and 103, after the third all three.
    for (const std::vector<int>& seen : {std::vector<int>{102}, {102, 103}, {102, 103, 104}}) {
        xpsim::runFrame();
        EXPECT_EQ(plugin->messageId, seen) << "plane, airport, scenery: one a frame";
    }
    EXPECT_TRUE(xpsim::flightLoaded());
    EXPECT_EQ(plugin->messageFrom, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(plugin->messageParam, (std::vector<long>{0, 0, 0})) << "the user's plane";

    // 91 is beyond the pole, and NaN fails every ordinary comparison, so a range check has to be
    // written to catch it as well. Both calls must leave the aircraft at 47.5 and start no new
    // message sequence.
    for (double lat : {91.0, std::nan("")}) {
        XPLMPlaceUserAtLocation(lat, 8.0, 100.0f, 0.0f, 0.0f);
        EXPECT_NEAR(pos("latitude"), 47.5, 1e-9) << "not a place: nothing moves";
    }
    xpsim::runFrames(3);
    EXPECT_EQ(plugin->messageId.size(), 3u) << "and no flight loads";
    EXPECT_TRUE(logHas("XPLMPlaceUserAtLocation"));
}

// The move loads the scenery there: near an airport the ground lies at its elevation. An
// in-air start runs the engines once the plane has loaded, whatever they were.
TEST_F(PlanesTest, PlaceUserAtLocationLoadsTheGroundThereAndStartsTheEngines) {
    // Swaps the fixture's simulator for one with the sample data, which this test needs for its
    // airports. It comes before loadHostPlugin so that the plugin is loaded into the simulator
    // under test.
    startSampleSim();
    HostPluginState* plugin = loadHostPlugin();
    ASSERT_NE(plugin, nullptr);
    xpsim::runFrames(5);
    plugin->messageId.clear();
    // Shuts all eight engines down first, so that a running engine later can be credited to the
    // move.
    for (int e = 0; e < 8; ++e) xpsim::simSetd("sim/flightmodel/engine/ENGN_running", 0.0, e);

    XPLMPlaceUserAtLocation(47.44221033, -122.30213657, 132.0f, 45.0f, 0.0f);  // Seattle-Tacoma, 433 ft
    XPLMProbeRef probe = XPLMCreateProbe(xplm_ProbeY);
    double x = 0, y = 0, z = 0;
    XPLMWorldToLocal(47.44221033, -122.30213657, 0, &x, &y, &z);
    XPLMProbeInfo_t hit{};
    hit.structSize = sizeof hit;
    // No frame has run since the move, so the terrain must be in place as soon as
    // XPLMPlaceUserAtLocation returns. 433 ft is about 132 m.
    ASSERT_EQ(XPLMProbeTerrainXYZ(probe, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), &hit),
              xplm_ProbeHitTerrain);
    XPLMDestroyProbe(probe);
    double alt = 0;
    XPLMLocalToWorld(hit.locationX, hit.locationY, hit.locationZ, nullptr, nullptr, &alt);
    EXPECT_NEAR(alt, 433.0 / 3.28084, 1.0) << "the field elevation of Seattle-Tacoma";

    EXPECT_EQ(xpsim::simGetd("sim/flightmodel/engine/ENGN_running", 0), 0.0) << "not inside the call";
    // The frame that reports the plane as loaded, message 102, is also the one that starts the
    // engines.
    xpsim::runFrame();
    ASSERT_EQ(plugin->messageId, std::vector<int>{102});
    for (int e = 0; e < 8; ++e) EXPECT_EQ(xpsim::simGetd("sim/flightmodel/engine/ENGN_running", e), 1.0) << e;

    // A start on the ground at an airport leaves the engines as they are.
    for (int e = 0; e < 8; ++e) xpsim::simSetd("sim/flightmodel/engine/ENGN_running", 0.0, e);
    XPLMPlaceUserAtAirport("KBFI");
    // Three frames let the whole load sequence pass, so an engine start at any stage of it would
    // show.
    xpsim::runFrames(3);
    EXPECT_EQ(xpsim::simGetd("sim/flightmodel/engine/ENGN_running", 0), 0.0);
}

TEST_F(PlanesTest, AtTheMainMenuNoFlightLoadsUntilAScenarioPlacesTheAircraft) {
    // The fixture has already started a simulator; it has to stop before another can start with
    // different options.
    xpsim::stop();
    xpsim::Options o;
    o.simRoot = testsupport::copySampleSim("menu");
    o.startAtMainMenu = true;
    std::string error;
    ASSERT_TRUE(xpsim::start(o, &error)) << error;
    HostPluginState* plugin = loadHostPlugin();
    ASSERT_NE(plugin, nullptr);
    // Thirty frames are ten times what a load sequence takes, so silence here means that none was
    // begun.
    xpsim::runFrames(30);
    EXPECT_TRUE(plugin->messageId.empty());
    EXPECT_FALSE(xpsim::flightLoaded());

    // A plugin placing the aircraft while the flight loads starts the sequence over.
    xpsim::Scenario scenario;
    // Two frames after the placing are one short of a full sequence, which leaves it cut off after
    // 103.
    ASSERT_TRUE(xpsim::parseScenarioText("place 47.4490 -122.3093 160\nframes 2\n", "menu.scn", &scenario, &error))
        << error;
    ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
    EXPECT_EQ(plugin->messageId, (std::vector<int>{102, 103}));
    XPLMPlaceUserAtAirport("KSEA");
    xpsim::runFrames(5);
    // The second placing begins again at 102. The 104 of the first sequence does not turn up
    // later, and the flight is loaded after the new 104.
    EXPECT_EQ(plugin->messageId, (std::vector<int>{102, 103, 102, 103, 104}));
    EXPECT_TRUE(xpsim::flightLoaded());
}

TEST_F(PlanesTest, MagneticVariationFollowsTheAircraftWithTheSimulatorsSign) {
    startSampleSim();
    // Slaved variations east of true north: SEA 19, BTG 21 (nav.dat). X-Plane gives an
    // east variation as a negative number: magnetic heading = true heading + variation.
    struct Case {
        double lat, lon;
        double variation;
    };
    for (const Case& c : {Case{47.45, -122.30, -19.0}, Case{45.75, -122.59, -21.0}}) {
        xpsim::placeAircraft(c.lat, c.lon, 100.0, 0.0, true);
        EXPECT_NEAR(xpsim::simGetd("sim/flightmodel/position/magnetic_variation"), c.variation, 1e-6);
        // At true heading 100 the magnetic heading is 100 - 19 = 81 near SEA and 100 - 21 = 79
        // near BTG.
        EXPECT_NEAR(pos("mag_psi"), 100.0 + c.variation, 1e-4);
    }
    xpsim::setGroundSpeedKnots(400);  // from BTG north towards SEA
    xpsim::placeAircraft(45.75, -122.59, 0.0, 0.0, true);
    // 400 knots for 1000 seconds is 111.1 nm, about 1.85 degrees of latitude, which takes the
    // aircraft from 45.75 to 47.60. The variation must change during the flight and not just when
    // the aircraft is placed.
    xpsim::runSeconds(1000);  // 111 nm north: SEA is the nearest VOR there
    EXPECT_NEAR(pos("latitude"), 47.60, 0.01);
    EXPECT_NEAR(xpsim::simGetd("sim/flightmodel/position/magnetic_variation"), -19.0, 1e-6);

    startHost(testsupport::makeTempDir("novor"));
    EXPECT_EQ(xpsim::simGetd("sim/flightmodel/position/magnetic_variation"), 0.0) << "no VOR in the database";

    // A slaved variation written from 0 to 360: 356.7 is 3.3 degrees west, +3.3 in X-Plane.
    const std::string dir = testsupport::makeTempDir("westvor");
    testsupport::writeFile(dir, "Resources/default data/earth_nav.dat",
                           "I\r\n1100 Version - made for a test\r\n"
                           "3  43.30111111 -2.90611111 148 11260 130 356.7 BLV ENRT LE BILBAO VOR/DME\r\n99\r\n");
    startHost(dir);
    // Next to the one VOR in the file. Its 356.7 becomes 360 - 356.7 = 3.3, so true heading 100
    // reads 103.3 magnetic.
    xpsim::placeAircraft(43.30, -2.91, 100.0, 0.0, true);
    EXPECT_NEAR(xpsim::simGetd("sim/flightmodel/position/magnetic_variation"), 3.3, 1e-4);
    EXPECT_NEAR(pos("mag_psi"), 103.3, 1e-3);
}

// A push-back: X-Plane's ground speed is a magnitude; rolling backwards shows in the track
// (hpath opposite the heading) and the velocity vector, and the pitot reads nothing.
TEST_F(PlanesTest, RollingBackwardsKeepsTheSpeedsPositiveAndTurnsTheTrack) {
    startSampleSim();
    xpsim::placeAircraft(47.44, -122.30, 90.0, 0.0, true);  // nose east
    xpsim::setGroundSpeedKnots(-3);
    xpsim::runSeconds(10.0);
    // The datarefs differ in unit: ground speed and true airspeed are in m/s, so 3 knots reads
    // 1.543, while the indicated airspeed is in knots, as the check for 10 at the end shows.
    EXPECT_NEAR(pos("groundspeed"), 3 * 0.514444, 1e-4);
    EXPECT_NEAR(pos("true_airspeed"), 3 * 0.514444, 1e-4);
    EXPECT_EQ(pos("indicated_airspeed"), 0.0);
    EXPECT_NEAR(pos("hpath"), 270.0, 1e-4);
    EXPECT_NEAR(pos("psi"), 90.0, 1e-6);
    EXPECT_LT(pos("local_vx"), 0.0) << "moving west";
    EXPECT_LT(pos("longitude"), -122.30) << "rolled back, tail first";

    xpsim::setGroundSpeedKnots(10);  // forward again
    // One frame at the new speed is enough to turn the track back to the heading and bring the
    // indicated airspeed up.
    xpsim::runFrame();
    EXPECT_NEAR(pos("hpath"), 90.0, 1e-4);
    EXPECT_NEAR(pos("indicated_airspeed"), 10.0, 1e-4);
}

TEST_F(PlanesTest, PlaceUserAtAirportPutsTheAircraftOnItsGround) {
    startSampleSim();
    // Deliberately not the field's elevation. If this terrain survived the move, the aircraft
    // would stand at 133.0 m instead of the 134.98 m checked below.
    xpsim::setTerrainFlat(130.0);
    // Starts high, fast and heading south-west, so that the zero speed and the heading of 0 at the
    // airport must come from the second move.
    XPLMPlaceUserAtLocation(40.0, -100.0, 3000.0f, 200.0f, 120.0f);
    XPLMPlaceUserAtAirport("KSEA");
    EXPECT_NEAR(pos("latitude"), 47.45, 0.02);
    EXPECT_NEAR(pos("longitude"), -122.31, 0.02);
    EXPECT_NEAR(pos("elevation"), 433.0 / 3.28084 + 3.0, 0.01)
        << "on its gear on the terrain, loaded with the move at the field's elevation";
    EXPECT_NEAR(pos("y_agl"), 3.0, 0.01) << "the reference point at its resting height";
    EXPECT_NEAR(pos("psi"), 0.0, 1e-6);
    EXPECT_NEAR(pos("groundspeed"), 0.0, 1e-6);

    // An airport is found by its full ID; a prefix must not match KSEA. This call and the one with
    // null leave the aircraft where it stands.
    XPLMPlaceUserAtAirport("KSE");  // only part of an ID
    XPLMPlaceUserAtAirport(nullptr);
    EXPECT_NEAR(pos("latitude"), 47.45, 0.02);
    EXPECT_TRUE(logHas("XPLMPlaceUserAtAirport: unknown airport 'KSE'"));
}

}  // namespace file_SceneryTest
