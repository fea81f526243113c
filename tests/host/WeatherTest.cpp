// Weather records set by plugins: where they apply, who owns them, and how the versioned
// XPLMWeatherInfo_t is copied.
// The weather calls are declared for X-Plane 12 plugins only.
#define XPLM400 1
// The SDK headers test this macro as they are read, so it must stand before the includes. The
// asserts on the struct's size and layout below hold for the declarations it selects.
#define XPLM420 1
#include "HostFixture.h"
#include "IdleWindowCallbacks.h"
#include "Internal.h"

#include "XPLMDisplay.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"
#include "XPLMWeather.h"

#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace file_WeatherTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Sizes in bytes, used as structSize values to play a caller of either version. The asserts tie
// both numbers to the header, so a changed struct stops the build instead of quietly shifting what
// the tests check.
constexpr int kV1 = 424;
constexpr int kV2 = 548;
static_assert(sizeof(XPLMWeatherInfo_t) == kV2, "our struct is the second version");
static_assert(offsetof(XPLMWeatherInfo_t, temp_layers) == kV1, "the first version ends at the temperature layers");

// Builds a full-size record whose unset fields are zero. radius_nm and max_altitude_msl_ft stay
// zero too, and the tests read such a record back with 30 nm and 10000 ft. Tests that need other
// limits or a shorter struct change the returned copy.
XPLMWeatherInfo_t sample(float visibility, float temperature = 25.0f) {
    XPLMWeatherInfo_t w;
    std::memset(&w, 0, sizeof w);
    w.structSize = sizeof w;
    w.temperature_alt = temperature;
    w.dewpoint_alt = 10.0f;
    w.pressure_sl = 100000.0f;
    w.visibility = visibility;
    for (XPLMWeatherInfoWinds_t& l : w.wind_layers) l.speed = -1;  // undefined
    w.wind_layers[0] = {500.0f, 12.0f, 270.0f, 0, 0, 0.1f};
    w.wind_layers[1] = {3000.0f, 30.0f, 300.0f, 0, 0, 0};
    // Below absolute zero (-273.15), so it cannot be mistaken for a real layer temperature.
    for (float& t : w.temp_layers) t = -274.0f;
    for (float& t : w.dewp_layers) t = -274.0f;
    return w;
}

// structSize has to be filled in before the call, because it tells the host how much it may write.
// The result is no success flag: it is 1 for an airport's weather and 0 for a location record or
// the standard atmosphere, so callers judge by the fields.
XPLMWeatherInfo_t readAt(double lat, double lon, double alt, int* result = nullptr) {
    XPLMWeatherInfo_t w;
    std::memset(&w, 0, sizeof w);
    w.structSize = sizeof w;
    const int r = XPLMGetWeatherAtLocation(lat, lon, alt, &w);
    if (result) *result = r;
    return w;
}

// Runs one complete update within a single frame, which the host requires. The record is placed at
// a height of 100 m, so reads at 100 m see its temperature unchanged. With incremental 1 the
// plugin's other records stay; with 0 this record replaces them all. Taking w by value gives the
// call its own copy to point at.
void setAt(double lat, double lon, XPLMWeatherInfo_t w, int incremental = 1) {
    XPLMBeginWeatherUpdate();
    XPLMSetWeatherAtLocation(lat, lon, 100.0, &w);
    XPLMEndWeatherUpdate(incremental, 1);
}

using WeatherTest = HostTest;

}  // namespace

TEST_F(WeatherTest, RecordAppliesWithinItsRadiusAndHeight) {
    int result = -1;
    XPLMWeatherInfo_t calm = readAt(47.0, 8.0, 0.0, &result);
    EXPECT_EQ(result, 0);
    EXPECT_FLOAT_EQ(calm.temperature_alt, 15.0f) << "standard atmosphere without records";
    EXPECT_FLOAT_EQ(calm.pressure_sl, 101325.0f);
    EXPECT_FLOAT_EQ(calm.visibility, 10000.0f);
    EXPECT_FLOAT_EQ(calm.wind_spd_alt, 0.0f);
    // The standard atmosphere cools by 6.5 degrees per 1000 m: 15 - 6.5 = 8.5.
    EXPECT_NEAR(readAt(47.0, 8.0, 1000.0).temperature_alt, 8.5f, 1e-3);

    setAt(47.0, 8.0, sample(5000.0f));
    setAt(47.6, 8.0, sample(2000.0f));                                 // 36 nm north, its own 30 nm circle
    const XPLMWeatherInfo_t near = readAt(47.1, 8.0, 100.0, &result);  // 6 nm from the first
    EXPECT_EQ(result, 0) << "not an airport's weather";
    EXPECT_FLOAT_EQ(near.visibility, 5000.0f);
    EXPECT_NEAR(near.temperature_alt, 25.0f, 1e-3) << "at the station's height";
    EXPECT_FLOAT_EQ(near.pressure_sl, 100000.0f);
    EXPECT_FLOAT_EQ(near.wind_spd_alt, 12.0f) << "the layer at 500 m is nearest";
    EXPECT_FLOAT_EQ(near.wind_dir_alt, 270.0f);
    EXPECT_FLOAT_EQ(near.wind_layers[5].speed, 0.0f) << "undefined layers read as calm";
    // sample() left both limits at zero, so these are the defaults the host filled in.
    EXPECT_FLOAT_EQ(near.radius_nm, 30.0f);
    EXPECT_FLOAT_EQ(near.max_altitude_msl_ft, 10000.0f);
    // 2600 m is 400 m from the layer at 3000 m but 2100 m from the one at 500 m, so the upper wind
    // of 30 is read. It is also about 8500 ft, still under the record's ceiling.
    EXPECT_NEAR(readAt(47.1, 8.0, 2600.0).wind_spd_alt, 30.0f, 1e-3);

    // A degree of latitude is 60 nm, so this point is 27 nm from the first record and 9 nm from
    // the second. Both circles cover it, and only the distance decides.
    EXPECT_FLOAT_EQ(readAt(47.45, 8.0, 100.0).visibility, 2000.0f) << "the nearer record wins";
    // 90 nm from the first record and 54 nm from the second.
    EXPECT_FLOAT_EQ(readAt(48.5, 8.0, 100.0).visibility, 10000.0f) << "beyond both radii";
    EXPECT_FLOAT_EQ(readAt(47.0, 8.0, 4000.0).visibility, 10000.0f) << "above 10000 ft";

    XPLMWeatherInfo_t wide = sample(800.0f);
    wide.radius_nm = 100.0f;
    wide.max_altitude_msl_ft = 20000.0f;
    setAt(50.0, 8.0, wide);
    EXPECT_FLOAT_EQ(readAt(51.0, 8.0, 5000.0).visibility, 800.0f) << "60 nm and 16400 ft, inside its own limits";
}

TEST_F(WeatherTest, RecordsBelongToThePluginThatSetThem) {
    const int other = xpsim::addScriptedPlugin("xpsim.test.other", "Other");
    setAt(47.0, 8.0, sample(5000.0f));
    {
        // Calls made while this object lives count as the other plugin's. The braces end that, so
        // the reads and updates after the block are the test's own again.
        xpsim::PluginCall as(other);
        setAt(45.0, 8.0, sample(3000.0f));
        XPLMEraseWeatherAtLocation(47.0, 8.0);  // not its record: ignored
    }
    EXPECT_FLOAT_EQ(readAt(47.0, 8.0, 0).visibility, 5000.0f);

    // A full update replaces all of this plugin's records and none of the other's.
    setAt(46.0, 8.0, sample(4000.0f), /*incremental*/ 0);
    // The records lie a degree apart, 60 nm against a radius of 30 nm, so a removed one reads as
    // the default visibility and not as its neighbour's.
    EXPECT_FLOAT_EQ(readAt(47.0, 8.0, 0).visibility, 10000.0f);
    EXPECT_FLOAT_EQ(readAt(46.0, 8.0, 0).visibility, 4000.0f);
    EXPECT_FLOAT_EQ(readAt(45.0, 8.0, 0).visibility, 3000.0f);

    // Setting the same spot again edits it; erase needs the exact spot.
    setAt(46.0, 8.0, sample(4500.0f));
    EXPECT_FLOAT_EQ(readAt(46.0, 8.0, 0).visibility, 4500.0f);
    XPLMBeginWeatherUpdate();
    XPLMEraseWeatherAtLocation(46.0001, 8.0);
    // The update must be incremental here. A full one would drop the record by itself, since
    // nothing was set in it, and would hide whether the erase had matched.
    XPLMEndWeatherUpdate(1, 0);
    EXPECT_FLOAT_EQ(readAt(46.0, 8.0, 0).visibility, 4500.0f);
    XPLMBeginWeatherUpdate();
    XPLMEraseWeatherAtLocation(46.0, 8.0);
    EXPECT_FLOAT_EQ(readAt(46.0, 8.0, 0).visibility, 4500.0f) << "nothing changes before the update ends";
    XPLMEndWeatherUpdate(1, 0);
    EXPECT_FLOAT_EQ(readAt(46.0, 8.0, 0).visibility, 10000.0f);

    // An update begun in one frame and ended in another is dropped.
    XPLMBeginWeatherUpdate();
    XPLMWeatherInfo_t w = sample(1000.0f);
    XPLMSetWeatherAtLocation(44.0, 8.0, 0, &w);
    xpsim::runFrame();
    XPLMEndWeatherUpdate(1, 1);
    EXPECT_FLOAT_EQ(readAt(44.0, 8.0, 0).visibility, 10000.0f);
    EXPECT_TRUE(logHas("XPLMEndWeatherUpdate: the update began in another frame"));
    // The End before this one already dropped the stale update, so this one finds none open and
    // logs the other message.
    XPLMEndWeatherUpdate(1, 1);
    EXPECT_TRUE(logHas("did not call XPLMBeginWeatherUpdate"));
    // Outside an update a call applies at once, with a warning.
    XPLMSetWeatherAtLocation(44.0, 8.0, 0, &w);
    EXPECT_FLOAT_EQ(readAt(44.0, 8.0, 0).visibility, 1000.0f);
    EXPECT_TRUE(logHas("outside XPLMBeginWeatherUpdate"));

    // An unloaded plugin's records go with it.
    const int loaded = load("world_plugin");
    {
        xpsim::PluginCall as(loaded);
        setAt(40.0, 8.0, sample(700.0f));
    }
    EXPECT_FLOAT_EQ(readAt(40.0, 8.0, 0).visibility, 700.0f);
    // Stopping unloads the plugin and its record at 40 degrees. The record at 44 degrees was set
    // by the test itself, so it must survive.
    xpsim::stop();
    EXPECT_FLOAT_EQ(readAt(40.0, 8.0, 0).visibility, 10000.0f);
    EXPECT_FLOAT_EQ(readAt(44.0, 8.0, 0).visibility, 1000.0f);
}

TEST_F(WeatherTest, StructSizeLimitsWhatIsReadAndWritten) {
    // A first-version struct: the host must not read past it when setting...
    XPLMWeatherInfo_t in = sample(3000.0f);
    in.structSize = kV1;
    in.radius_nm = 1.0f;  // beyond the caller's struct: must be ignored
    in.temp_layers[0] = 99.0f;
    setAt(47.0, 8.0, in);
    // If the host had taken the 1 nm radius from beyond the short struct, this point would read
    // the default 10000.
    XPLMWeatherInfo_t out = readAt(47.3, 8.0, 100.0);  // 18 nm: inside the default radius only
    EXPECT_FLOAT_EQ(out.visibility, 3000.0f);
    EXPECT_FLOAT_EQ(out.radius_nm, 30.0f);

    // ...nor write past it when reading.
    unsigned char buf[sizeof(XPLMWeatherInfo_t)];
    std::memset(buf, 0xAB, sizeof buf);
    // Set after the fill, which would otherwise overwrite it. Bytes 424 to 547 must then keep the
    // pattern, while the visibility check shows that the call did write the part before them.
    reinterpret_cast<XPLMWeatherInfo_t*>(buf)->structSize = kV1;
    XPLMGetWeatherAtLocation(47.0, 8.0, 100.0, reinterpret_cast<XPLMWeatherInfo_t*>(buf));
    EXPECT_FLOAT_EQ(reinterpret_cast<XPLMWeatherInfo_t*>(buf)->visibility, 3000.0f);
    for (size_t i = kV1; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0xAB) << "byte " << i << " written";
    EXPECT_EQ(reinterpret_cast<XPLMWeatherInfo_t*>(buf)->structSize, kV1);

    // Too small or missing: nothing is read or written.
    reinterpret_cast<XPLMWeatherInfo_t*>(buf)->structSize = 100;
    // The fill starts behind structSize, so the size of 100 stays in place for the call.
    std::memset(buf + sizeof(int), 0xCD, sizeof buf - sizeof(int));
    EXPECT_EQ(XPLMGetWeatherAtLocation(47.0, 8.0, 0, reinterpret_cast<XPLMWeatherInfo_t*>(buf)), 0);
    EXPECT_EQ(buf[sizeof(int)], 0xCD);
    EXPECT_EQ(XPLMGetWeatherAtLocation(47.0, 8.0, 0, nullptr), 0);
    XPLMWeatherInfo_t tiny = sample(50.0f);
    tiny.structSize = 16;
    setAt(46.0, 8.0, tiny);
    XPLMBeginWeatherUpdate();
    XPLMSetWeatherAtLocation(46.0, 8.0, 0, nullptr);
    XPLMEndWeatherUpdate(1, 1);
    EXPECT_FLOAT_EQ(readAt(46.0, 8.0, 0).visibility, 10000.0f);
    EXPECT_TRUE(logHas("structSize 16"));
}

TEST_F(WeatherTest, AirportWeatherIsFoundByTheAirportsPosition) {
    startSampleSim();
    XPLMWeatherInfo_t w = sample(1500.0f);
    XPLMBeginWeatherUpdate();
    // Lower case on purpose: the airport is found all the same, and the later erase as "KSEA"
    // removes this record.
    XPLMSetWeatherAtAirport("ksea", &w);
    XPLMSetWeatherAtAirport("ZZZZ", &w);
    XPLMEndWeatherUpdate(1, 1);
    EXPECT_TRUE(logHas("airport 'ZZZZ' is not in the navigation database"));
    int result = -1;
    EXPECT_FLOAT_EQ(readAt(47.45, -122.31, 200.0, &result).visibility, 1500.0f);
    EXPECT_EQ(result, 1) << "an airport's weather";
    setAt(47.60, -122.31, sample(900.0f));  // 9 nm north of KSEA
    EXPECT_FLOAT_EQ(readAt(47.58, -122.31, 200.0, &result).visibility, 900.0f);
    EXPECT_EQ(result, 0) << "the location record is nearer";

    XPLMBeginWeatherUpdate();
    XPLMEraseWeatherAtAirport("KSEA");
    XPLMEndWeatherUpdate(1, 1);
    // With the airport's record gone, the location record 9 nm away still covers this point, so
    // its 900 shows instead of the default.
    EXPECT_FLOAT_EQ(readAt(47.45, -122.31, 200.0, &result).visibility, 900.0f);
    EXPECT_EQ(result, 0);

    XPLMFixedString150_t metar;
    // Filled with a non-zero character so that an empty string can only come from the call itself.
    std::memset(&metar, 'x', sizeof metar);
    XPLMGetMETARForAirport("KSEA", &metar);
    EXPECT_EQ(metar.buffer[0], '\0') << "no real weather downloaded";
}

namespace {

double contextLat = 0.0;  // where the callback under test sets its weather
void setHere() { setAt(contextLat, 8.0, sample(1234.0f)); }
// Returning 0 stops further calls, so the setter runs once per case even though two frames are
// run.
float setInLoop(float, float, int, void*) {
    setHere();
    return 0.0f;
}

}  // namespace

// X-Plane takes weather changes only in a before-flight-model flight loop, one made with
// that phase or registered the legacy way (which installs only those). From any other
// callback every setting call is refused, changes nothing and is kept to fail the run.
TEST_F(WeatherTest, SettersAreTakenOnlyInABeforeFlightModelFlightLoop) {
    auto inCreatedLoop = [](int phase) {
        XPLMCreateFlightLoop_t p{sizeof(XPLMCreateFlightLoop_t), phase, setInLoop, nullptr};
        const XPLMFlightLoopID loop = XPLMCreateFlightLoop(&p);
        XPLMScheduleFlightLoop(loop, -1.0f, 1);
        xpsim::runFrames(2);  // the next frame
        XPLMDestroyFlightLoop(loop);
    };
    struct Case {
        // More than a label: the host's refusal text must contain this wording, as in " in its
        // window draw: refused".
        const char* where;
        std::function<void()> run;
        bool taken;
    } cases[] = {
        {"before-flight-model flight loop", [&] { inCreatedLoop(xplm_FlightLoop_Phase_BeforeFlightModel); }, true},
        {"legacy before-flight-model flight loop",
         [] {
             XPLMRegisterFlightLoopCallback(setInLoop, -1.0f, nullptr);
             xpsim::runFrames(2);
             XPLMUnregisterFlightLoopCallback(setInLoop, nullptr);
         },
         true},
        {"after-flight-model flight loop", [&] { inCreatedLoop(xplm_FlightLoop_Phase_AfterFlightModel); }, false},
        {"window draw",
         [] {
             XPLMCreateWindow_t p{};
             p.structSize = sizeof p;
             p.left = 0, p.top = 100, p.right = 100, p.bottom = 0;
             p.visible = 1;
             p.drawWindowFunc = [](XPLMWindowID, void*) { setHere(); };
             testsupport::setIdleWindowCallbacks(p);
             const XPLMWindowID w = XPLMCreateWindowEx(&p);
             xpsim::runFrame();
             XPLMDestroyWindow(w);
         },
         false},
        {"command handler",
         [] {
             const XPLMCommandRef c = XPLMCreateCommand("xpsim_test/set_weather", "Sets weather");
             XPLMRegisterCommandHandler(
                 c,
                 [](XPLMCommandRef, XPLMCommandPhase phase, void*) {
                     // The handler is also called when the command ends. Without this test the
                     // weather would be set again and there would be more than the three refusals
                     // expected.
                     if (phase == xplm_CommandBegin) setHere();
                     return 1;
                 },
                 1, nullptr);
             XPLMCommandOnce(c);
         },
         false},
    };
    xpsim::takeForbiddenCalls();  // the earlier tests'
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.where);
        // Each case gets its own latitude, 40 to 44. They are 60 nm apart, outside the default
        // radius, so a record accepted in one case cannot pass for success in the next.
        contextLat = 40.0 + static_cast<double>(i);
        c.run();
        EXPECT_EQ(readAt(contextLat, 8.0, 0.0).visibility == 1234.0f, c.taken);
        // Taking the list also empties it, so each case counts only its own refusals and the
        // expected ones do not fail the run.
        const std::vector<std::string> refused = xpsim::takeForbiddenCalls();
        EXPECT_EQ(refused.size(), c.taken ? 0u : 3u) << "Begin, Set and End each refused";
        for (const std::string& r : refused)
            EXPECT_NE(r.find(std::string(" in its ") + c.where + ": refused"), std::string::npos) << r;
    }
}

}  // namespace file_WeatherTest
