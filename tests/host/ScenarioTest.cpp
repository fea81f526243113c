// Scenarios and the kinematic aircraft they drive.
#include "HostFixture.h"
#include "PngFile.h"

#include "xpsim/Scenario.h"

#include "XPLMDataAccess.h"
#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMInstance.h"
#include "XPLMNavigation.h"
#include "XPLMProcessing.h"
#include "XPLMUtilities.h"

#include <cmath>
#include <vector>

namespace file_ScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class ScenarioTest : public HostTest {
protected:
    bool run(const std::string& text, std::string* error) {
        xpsim::Scenario s;
        if (!xpsim::parseScenarioText(text, "t.scn", &s, error)) return false;
        return xpsim::runScenario(s, error);
    }
    static double get(const char* name) {
        std::vector<double> v;
        xpsim::getDatarefValues(name, &v, nullptr);
        return v.empty() ? NAN : v[0];
    }
    // An instance of `obj` on the ground, `north` and `east` metres from 0 N 10 E.
    static XPLMInstanceRef lightAt(XPLMObjectRef obj, double north, double east) {
        double x = 0, y = 0, z = 0;
        XPLMWorldToLocal(north / 111320.0, 10.0 + east / 111320.0, 0.05, &x, &y, &z);
        const XPLMDrawInfo_t d{
            sizeof(XPLMDrawInfo_t), static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0, 0, 0};
        const char* none[] = {nullptr};
        XPLMInstanceRef i = XPLMCreateInstance(obj, none);
        XPLMInstanceSetPosition(i, &d, nullptr);
        return i;
    }
};

}  // namespace

TEST_F(ScenarioTest, MalformedLinesAreRejectedWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"frames 1\nwarp 9\n", "t.scn:2: unknown verb 'warp'"},
        {"frames\n", "t.scn:1: 'frames' takes 1 arguments, not 0"},
        {"seconds two\n", "t.scn:1: 'two' is not a number"},
        {"place 47.4\n", "t.scn:1: 'place' takes 2 to 4 arguments, not 1"},
        {"set sim/time/paused 1,x\n", "t.scn:1: 'x' is not a number"},
        {"expect log (unclosed\n", "t.scn:1: bad pattern '(unclosed'"},
        {"expect log x within soon\n", "t.scn:1: 'within' needs a number of seconds"},
        {"expect\n", "t.scn:1: 'expect' needs 'log', 'speech', 'text', 'no-text', 'apart', 'inside', 'fms' or 'file'"},
        {"expect file /etc/passwd root\n", "t.scn:1: 'expect file' needs a path inside the sim root"},
        {"expect file ../Log.txt x\n", "t.scn:1: 'expect file' needs a path inside the sim root"},
        {"expect file Log.txt\n", "t.scn:1: 'expect file' needs a pattern"},
        {"expect file Log.txt x within soon\n", "t.scn:1: 'within' needs a number of seconds"},
        {"expect file-next ../Log.txt x\n", "t.scn:1: 'expect file-next' needs a path inside the sim root"},
        {"expect weather fine\n", "t.scn:1: unknown verb 'expect weather'"},
        {"menu \"Vorlane\n", "t.scn:1: unterminated quote"},
        {"type\n", "t.scn:1: 'type' takes 1 arguments, not 0"},
        {"type caf\xc3\xa9\n", "t.scn:1: cannot type the character"},
        {"fly-to 47.5 -122.3 3000\n", "t.scn:1: 'fly-to' takes 4 to 5 arguments, not 3"},
        {"fly-to 47.5 -122.3 3000 250 in 60\n", "t.scn:1: 'fly-to' takes LAT LON ALT_FT KNOTS [within S]"},
        {"fly-to 47.5 -122.3 3000 250 within soon\n", "t.scn:1: 'soon' is not a number"},
        {"fly-to 47.5 -122.3 high 250\n", "t.scn:1: 'high' is not a number"},
        {"follow-lights fast\n", "t.scn:1: 'fast' is not a number"},
        {"follow-lights 15 within\n", "t.scn:1: 'within' is not a number"},
        {"top-view\n", "t.scn:1: 'top-view' takes 1 to 2 arguments, not 0"},
        {"top-view lights.png fine\n", "t.scn:1: 'fine' is not a number"},
        {"log-lights now\n", "t.scn:1: 'log-lights' takes 0 arguments, not 1"},
        {"land 47.5 -122.3\n", "t.scn:1: 'land' takes 3 arguments, not 2"},
        {"taxi-to 47.5 -122.3 15 in 60\n", "t.scn:1: 'taxi-to' takes LAT LON KNOTS [within S]"},
        {"taxi-to 47.5 -122.3 slow\n", "t.scn:1: 'slow' is not a number"},
        {"mouse-move 10\n", "t.scn:1: 'mouse-move' takes 2 arguments, not 1"},
        {"mouse-move 10 up\n", "t.scn:1: 'up' is not a number"},
        {"wheel 10 20\n", "t.scn:1: 'wheel' takes 3 arguments, not 2"},
        {"wheel 10 20 in\n", "t.scn:1: 'in' is not a number"},
        {"fly-fms 250 until\n", "t.scn:1: 'fly-fms KNOTS until' needs a pattern"},
        {"fly-fms 250 until (unclosed within 60\n", "t.scn:1: bad pattern '(unclosed'"},
        {"fly-fms 250 until Contact within soon\n", "t.scn:1: 'within' needs a number of seconds"},
        {"answer-in-turn\n", "t.scn:1: 'answer-in-turn' takes 1 to 8 arguments, not 0"},
        {"answer-in-turn \"^Runway\" \"(unclosed\"\n", "t.scn:1: bad pattern '(unclosed'"},
    };
    for (const Case& c : cases) {
        xpsim::Scenario s;
        std::string error;
        EXPECT_FALSE(xpsim::parseScenarioText(c.text, "t.scn", &s, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    }
    xpsim::Scenario s;
    std::string error;
    ASSERT_TRUE(xpsim::parseScenarioText("# comment\n\n  frames 2  # trailing\nmenu \"Host Test\" Run command\n",
                                         "t.scn", &s, &error))
        << error;
    ASSERT_EQ(s.steps.size(), 2u);
    EXPECT_EQ(s.steps[0].line, 3);
    EXPECT_EQ(s.steps[1].args, (std::vector<std::string>{"Host Test", "Run command"}));
}

TEST_F(ScenarioTest, ExpectationsConsumeMatchesInOrderAndTimeOut) {
    XPLMDebugString("tower: line up\n");
    XPLMSpeakString("line up and wait");
    std::string error;
    EXPECT_TRUE(run("expect log line up\nexpect speech ^line up", &error)) << error;
    EXPECT_FALSE(run("expect log line up\nexpect log line up", &error)) << "the only match was consumed";
    EXPECT_NE(error.find("t.scn:2:"), std::string::npos) << error;
    const double before = xpsim::simTime();
    EXPECT_FALSE(run("expect speech cleared within 2", &error));
    EXPECT_NEAR(xpsim::simTime() - before, 2.0, 0.05) << "waited the whole time-out";
    EXPECT_NE(error.find("t.scn:1: expected speech matching /cleared/ within 2 s; last lines seen:"), std::string::npos)
        << error;
    EXPECT_NE(error.find("line up and wait"), std::string::npos) << "shows what was seen";
}

// A line of a file under the sim root, such as a plugin's own log beside Log.txt.
TEST_F(ScenarioTest, ExpectFileMatchesALineOfAFileUnderTheSimRoot) {
    testsupport::writeFile(xpsim::simRoot() + "logs", "a.log", "session start\nAIRCRAFT_LOADED cat=MEDIUM\n");
    std::string error;
    EXPECT_TRUE(run("expect file logs/a.log ^AIRCRAFT_LOADED cat=MEDIUM$", &error)) << error;
    EXPECT_FALSE(run("expect file logs/a.log ^cat=", &error));
    EXPECT_NE(error.find("no line of logs/a.log matches /^cat=/"), std::string::npos) << error;
    const double before = xpsim::simTime();
    EXPECT_FALSE(run("expect file logs/none.log x within 1", &error));
    EXPECT_NEAR(xpsim::simTime() - before, 1.0, 0.05) << "waited the whole time-out";
    EXPECT_NE(error.find("(no such file)"), std::string::npos) << error;

    // file-next: a line after the one the last expect on that file matched.
    testsupport::writeFile(xpsim::simRoot() + "logs", "b.log", "PARKED gate 1\nRESTART\nPARKED gate 2\n");
    EXPECT_TRUE(run("expect file-next logs/b.log ^PARKED gate 1$", &error)) << "from the start at first: " << error;
    EXPECT_TRUE(run("expect file logs/b.log ^PARKED\nexpect file-next logs/b.log ^PARKED gate 2$", &error)) << error;
    EXPECT_FALSE(
        run("expect file logs/b.log ^PARKED\nexpect file-next logs/b.log ^PARKED\nexpect file-next logs/b.log ^PARKED",
            &error));
    EXPECT_NE(error.find("t.scn:3:"), std::string::npos) << error;
}

TEST_F(ScenarioTest, RampsRunInTheBackgroundAndSetWritesArrays) {
    std::string error;
    ASSERT_TRUE(run("ramp sim/cockpit/autopilot/altitude 5000 10\nseconds 5\n", &error)) << error;
    EXPECT_NEAR(get("sim/cockpit/autopilot/altitude"), 2500, 30) << "halfway after 5 of 10 s";
    ASSERT_TRUE(run("ramp sim/cockpit/autopilot/altitude 1000 2\nseconds 3\n", &error)) << error;
    EXPECT_DOUBLE_EQ(get("sim/cockpit/autopilot/altitude"), 1000) << "a finished ramp lands on its value";

    ASSERT_TRUE(run("set sim/flightmodel/engine/ENGN_running 1,1\n", &error)) << error;
    std::vector<double> engines;
    xpsim::getDatarefValues("sim/flightmodel/engine/ENGN_running", &engines, nullptr);
    EXPECT_EQ(engines[0], 1);
    EXPECT_EQ(engines[1], 1);
    EXPECT_EQ(engines[2], 0);
    EXPECT_FALSE(run("set sim/no/such 1\n", &error));
    EXPECT_NE(error.find("unknown dataref 'sim/no/such'"), std::string::npos);
}

TEST_F(ScenarioTest, AircraftMovesAlongItsHeadingAndFollowsPluginWrites) {
    std::string error;
    // 120 kt due east at the equator for 60 s is 2 nm = 3704 m = 0.03327 degrees.
    ASSERT_TRUE(run("place 0 10 90 100\nspeed 120\nseconds 60\n", &error)) << error;
    EXPECT_NEAR(get("sim/flightmodel/position/latitude"), 0.0, 1e-6);
    EXPECT_NEAR(get("sim/flightmodel/position/longitude"), 10.0 + 3704.0 / 111319.49, 2e-4);
    EXPECT_NEAR(get("sim/flightmodel/position/elevation"), 103.0, 1e-6) << "resting on its gear";
    EXPECT_EQ(get("sim/flightmodel/failures/onground_any"), 1);
    EXPECT_NEAR(get("sim/flightmodel/position/groundspeed"), 61.73, 0.01);

    // Climbing: off the ground, height above it grows.
    ASSERT_TRUE(run("set sim/flightmodel/position/vh_ind_fpm 1000\nseconds 30\n", &error)) << error;
    EXPECT_NEAR(get("sim/flightmodel/position/y_agl"), 3.0 + 152.4, 1.0);
    EXPECT_EQ(get("sim/flightmodel/failures/onground_any"), 0);

    // With the flight path overridden, a plugin's local_x/z writes move the aircraft.
    XPLMSetDatavi(XPLMFindDataRef("sim/operation/override/override_planepath"), std::vector<int>{1}.data(), 0, 1);
    XPLMDataRef lx = XPLMFindDataRef("sim/flightmodel/position/local_x");
    XPLMDataRef lat = XPLMFindDataRef("sim/flightmodel/position/latitude");
    const double lat0 = XPLMGetDatad(lat);
    const double x0 = XPLMGetDatad(lx);
    XPLMDataRef lz = XPLMFindDataRef("sim/flightmodel/position/local_z");
    XPLMSetDatad(lz, XPLMGetDatad(lz) - 1000.0);  // 1 km north
    XPLMSetDatad(lx, x0);
    xpsim::runFrame();
    EXPECT_NEAR((XPLMGetDatad(lat) - lat0) * 111319.49, 1000.0, 5.0);
    const double frozen = XPLMGetDatad(lat);
    xpsim::runSeconds(5);
    EXPECT_DOUBLE_EQ(XPLMGetDatad(lat), frozen) << "the host does not move an overridden aircraft";
}

// As in X-Plane the position is the aircraft's reference point, which rests on the gear
// sim/aircraft/gear/acf_h_eqlbm above the terrain: y_agl reads that height on the ground,
// and the gear touches the ground (onground_any/_all) until the reference point has risen
// half a metre above it. Every way onto the ground ends at that height.
TEST_F(ScenarioTest, TheAircraftRestsOnItsGearAtItsEquilibriumHeight) {
    std::string error;
    const double rest = get("sim/aircraft/gear/acf_h_eqlbm");
    ASSERT_NEAR(rest, 3.0, 1e-6) << "a 60-tonne twin-jet's";
    EXPECT_NEAR(get("sim/flightmodel/position/y_agl"), rest, 1e-6) << "the flight starts resting on the gear";

    struct Case {
        const char* name;
        const char* script;  // ends with the aircraft on the ground at 100 m
    };
    const Case cases[] = {
        {"placed", "place 0 10 90 100\n"},
        {"come down from the air",
         "place 0 10 0 100\nfly-to 0.01 10 400 120\nset sim/flightmodel/position/vh_ind_fpm -1000\nseconds 30\n"},
        {"taxied", "place 0 10 90 100\ntaxi-to 0 10.001 10\n"},
        {"landed", "place 0.05 9.75 90 100\nfly-to 0.05 9.8 3000 200\nland 0 10 90\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(c.script, &error)) << error;
        EXPECT_NEAR(get("sim/flightmodel/position/elevation"), 100.0 + rest, 0.01);
        EXPECT_NEAR(get("sim/flightmodel/position/y_agl"), rest, 0.01);
        EXPECT_EQ(get("sim/flightmodel/failures/onground_any"), 1);
        EXPECT_EQ(get("sim/flightmodel/failures/onground_all"), 1);
        ASSERT_TRUE(run("set sim/flightmodel/position/vh_ind_fpm 0\nspeed 0\n", &error)) << error;
    }

    // Lifted by a plugin that holds the plane path: the gear leaves the ground once the
    // struts are fully out, and pushed into the ground it still touches it.
    XPLMSetDatavi(XPLMFindDataRef("sim/operation/override/override_planepath"), std::vector<int>{1}.data(), 0, 1);
    XPLMDataRef ly = XPLMFindDataRef("sim/flightmodel/position/local_y");
    const double resting = XPLMGetDatad(ly);
    struct Lift {
        double metres;
        int onGround;
    };
    for (const Lift l : {Lift{0.3, 1}, Lift{2.0, 0}, Lift{-1.0, 1}, Lift{0.0, 1}}) {
        SCOPED_TRACE(l.metres);
        XPLMSetDatad(ly, resting + l.metres);
        xpsim::runFrame();
        EXPECT_NEAR(get("sim/flightmodel/position/y_agl"), rest + l.metres, 0.01);
        EXPECT_EQ(get("sim/flightmodel/failures/onground_any"), l.onGround);
        EXPECT_EQ(get("sim/flightmodel/failures/onground_all"), l.onGround);
    }
    // The flight model is off: the velocity the plugin writes stays, and the ground speed the
    // flight model last computed is left as it was.
    XPLMDataRef vx = XPLMFindDataRef("sim/flightmodel/position/local_vx");
    const double groundSpeed = get("sim/flightmodel/position/groundspeed");
    XPLMSetDataf(vx, 42.0f);
    xpsim::runFrame();
    EXPECT_FLOAT_EQ(XPLMGetDataf(vx), 42.0f);
    EXPECT_EQ(get("sim/flightmodel/position/groundspeed"), groundSpeed);

    // Another aircraft: its own resting height from the next time it is put on the ground.
    XPLMSetDatavi(XPLMFindDataRef("sim/operation/override/override_planepath"), std::vector<int>{0}.data(), 0, 1);
    ASSERT_TRUE(run("set sim/aircraft/gear/acf_h_eqlbm 1.2\nplace 0 10 90 100\nframes 2\n", &error)) << error;
    EXPECT_NEAR(get("sim/flightmodel/position/y_agl"), 1.2, 1e-6);
    EXPECT_EQ(get("sim/flightmodel/failures/onground_any"), 1);
}

// fly-to: from the runway into the air, a straight line to the point, at a rate a
// transport can fly; a descent too; a leg too long for its time-out fails and says where.
TEST_F(ScenarioTest, FlyToFliesAStraightLineInTheAirAtAPlausibleRate) {
    std::string error;
    ASSERT_TRUE(run("place 0 10 0 100\n", &error)) << error;
    ASSERT_EQ(get("sim/flightmodel/failures/onground_any"), 1);
    // 10 nm north (0.16667 degrees) at 240 kt takes 150 s; 5000 ft of climb needs 2000 ft/min.
    // Cut short halfway by its time-out: on the line, halfway up, in the air.
    const double start = xpsim::simTime();
    EXPECT_FALSE(run("fly-to 0.16667 10 5328 240 within 75\n", &error));
    EXPECT_NE(error.find("t.scn:1: fly-to: still "), std::string::npos) << error;
    EXPECT_NE(error.find("after 75 s"), std::string::npos) << error;
    EXPECT_NEAR(get("sim/flightmodel/position/latitude"), 0.08333, 5e-4);
    EXPECT_NEAR(get("sim/flightmodel/position/longitude"), 10.0, 1e-7) << "a straight line";
    EXPECT_NEAR(get("sim/flightmodel/position/elevation"), (100 + 5328 * 0.3048) / 2, 15);
    EXPECT_NEAR(get("sim/flightmodel/position/vh_ind_fpm"), 2000, 50);
    EXPECT_EQ(get("sim/flightmodel/failures/onground_any"), 0);

    ASSERT_TRUE(run("fly-to 0.16667 10 5328 240\n", &error)) << error;
    EXPECT_NEAR(xpsim::simTime() - start, 150.0, 1.0) << "at the given ground speed";
    EXPECT_NEAR(get("sim/flightmodel/position/latitude"), 0.16667, 1e-7);
    EXPECT_NEAR(get("sim/flightmodel/position/longitude"), 10.0, 1e-7);
    EXPECT_NEAR(get("sim/flightmodel/position/elevation"), 5328 * 0.3048, 3.0);
    EXPECT_EQ(get("sim/flightmodel/position/vh_ind_fpm"), 0) << "level at the point";
    EXPECT_NEAR(get("sim/flightmodel/position/groundspeed"), 240 * 0.514444, 0.01);

    // A descent too steep for the leg is flown at 3000 ft/min and arrives high.
    ASSERT_TRUE(run("fly-to 0.18333 10 1000 240\n", &error)) << error;  // 1 nm, 15 s
    EXPECT_NEAR(get("sim/flightmodel/position/elevation") / 0.3048, 5328 - 3000 * 15 / 60.0, 30);
    EXPECT_EQ(get("sim/flightmodel/failures/onground_any"), 0);
}

// A landing from abeam the field: the aircraft joins a 5 nm final, comes down the 3-degree
// path, touches down at the point on the landing heading and rolls out to taxi speed; then
// it taxis to a point and stops there. Too high over the point, it does not land.
TEST_F(ScenarioTest, LandJoinsTheFinalTouchesDownAtThePointAndTaxiToStops) {
    std::string error;
    ASSERT_TRUE(run("place 0.05 9.75 90 30\nfly-to 0.05 9.8 3000 200\n", &error)) << error;
    ASSERT_EQ(get("sim/flightmodel/failures/onground_any"), 0);
    ASSERT_TRUE(run("land 0 10 90\n", &error)) << error;
    // On the 3-degree path 5 nm out: the wheels 1,592 ft above the field (98 ft), the
    // reference point its resting height (3 m, 10 ft) above them.
    EXPECT_TRUE(logHas("land: joined the final 5 nm out, heading 90, at 170")) << "on the path at the join";
    EXPECT_TRUE(logHas("land: touched down at 0.000000 10.000000, heading 90"));
    EXPECT_EQ(get("sim/flightmodel/failures/onground_any"), 1);
    EXPECT_NEAR(get("sim/flightmodel/position/elevation"), 33.0, 0.01) << "on its gear on the field";
    EXPECT_NEAR(get("sim/flightmodel/position/psi"), 90.0, 1e-6);
    EXPECT_NEAR(get("sim/flightmodel/position/groundspeed"), 20 * 0.514444, 0.01) << "rolling at taxi speed";
    EXPECT_NEAR(get("sim/flightmodel/position/latitude"), 0.0, 1e-6) << "rolled out on the centre line";
    // 140 kt to 20 kt at 2 m/s2: about 1,270 m down the runway.
    const double rolled = (get("sim/flightmodel/position/longitude") - 10.0) * 111319.49;
    EXPECT_NEAR(rolled, 1270.0, 40.0);

    // On the ground: straight to the point, stopped there.
    ASSERT_TRUE(run("taxi-to 0.001 10.012 15\n", &error)) << error;
    EXPECT_NEAR(get("sim/flightmodel/position/latitude"), 0.001, 1e-7);
    EXPECT_NEAR(get("sim/flightmodel/position/longitude"), 10.012, 1e-7);
    EXPECT_EQ(get("sim/flightmodel/position/groundspeed"), 0);
    EXPECT_EQ(get("sim/flightmodel/failures/onground_any"), 1);

    // Lined up but far above the 3-degree path 0.6 nm out: no landing, and it says why.
    ASSERT_TRUE(run("fly-to 0 9.98 5000 200\n", &error)) << error;
    EXPECT_FALSE(run("land 0 9.99 90\n", &error));
    EXPECT_NE(error.find("ft above the runway at the touchdown point"), std::string::npos) << error;
    EXPECT_FALSE(run("taxi-to 0 10 15\n", &error));
    EXPECT_NE(error.find("taxi-to needs the aircraft on the ground"), std::string::npos) << error;
}

TEST_F(ScenarioTest, PauseStopsTheAircraftButNotTheClock) {
    std::string error;
    ASSERT_TRUE(run("place 0 0 0\nspeed 100\nset sim/time/paused 1\nseconds 10\n", &error)) << error;
    EXPECT_DOUBLE_EQ(get("sim/flightmodel/position/latitude"), 0.0);
    EXPECT_NEAR(get("sim/time/total_running_time_sec"), 10.0, 0.05);
    EXPECT_NEAR(XPLMGetElapsedTime(), 10.0, 0.05);
}

// The autopilot on the FMS, handed back to the pilot when an instruction is shown: a window
// shows "Contact tower" once the aircraft is east of 0.3; "Contact ground" is on screen from
// the start and stops nothing. The aircraft stops between the entries, level on its track.
TEST_F(ScenarioTest, FlyFmsUntilAShownTextStopsOnTheWayLevelAndFailsWhenNeverShown) {
    static double showTowerEast = 0.3;
    showTowerEast = 0.3;
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = 100;
    params.top = 500;
    params.right = 600;
    params.bottom = 200;
    params.visible = 1;
    params.drawWindowFunc = [](XPLMWindowID, void*) {
        float white[] = {1, 1, 1};
        XPLMDrawString(white, 110, 480, const_cast<char*>("Contact ground"), nullptr, xplmFont_Proportional);
        std::vector<double> lon;
        xpsim::getDatarefValues("sim/flightmodel/position/longitude", &lon, nullptr);
        if (!lon.empty() && lon[0] > showTowerEast)
            XPLMDrawString(white, 110, 460, const_cast<char*>("Contact tower"), nullptr, xplmFont_Proportional);
    };
    params.decorateAsFloatingWindow = xplm_WindowDecorationRoundRectangle;
    params.layer = xplm_WindowLayerFloatingWindows;
    XPLMWindowID window = XPLMCreateWindowEx(&params);
    std::string error;
    ASSERT_TRUE(run("place 0 0 90 0\nfly-to 0 0.01 3000 250\n", &error)) << error;
    XPLMSetFMSEntryLatLon(0, 0, 0.2f, 3000);
    XPLMSetFMSEntryLatLon(1, 0, 0.4f, 9000);
    XPLMSetFMSEntryLatLon(2, 0, 0.6f, 9000);
    XPLMSetDestinationFMSEntry(0);

    ASSERT_TRUE(run("fly-fms 250 until \"^Contact (ground|tower)$\"\n", &error)) << error;
    const double lon = get("sim/flightmodel/position/longitude");
    EXPECT_GT(lon, 0.3) << "not stopped by the text already shown";
    EXPECT_LT(lon, 0.31) << "stopped on the frame that showed the new one";
    EXPECT_EQ(XPLMGetDestinationFMSEntry(), 1) << "between the second and third entries";
    EXPECT_EQ(get("sim/flightmodel/position/vh_ind_fpm"), 0) << "level when the pilot takes over";
    EXPECT_EQ(get("sim/cockpit2/autopilot/servos_on"), 0);
    EXPECT_GT(get("sim/flightmodel/position/elevation") / 0.3048, 3100) << "was climbing toward 9000 ft";
    EXPECT_TRUE(logHas("fly-fms: handed back to the pilot after"));

    // Both texts shown all along: the plan is flown to its end, and that is a failure.
    showTowerEast = -1;
    EXPECT_FALSE(run("fly-fms 250 until \"^Contact (ground|tower)$\"\n", &error));
    EXPECT_NE(error.find("fly-fms: at the last FMS entry after"), std::string::npos) << error;
    EXPECT_NE(error.find("without a drawn text matching /^Contact (ground|tower)$/"), std::string::npos) << error;
    EXPECT_NEAR(get("sim/flightmodel/position/longitude"), 0.6, 1e-6);
    XPLMDestroyWindow(window);
}

// A pilot following a row of lights: north along it, round a right-angle turn, and stopped at
// its last shown light; a hidden light and one beyond a 60 m gap off to the side (45 degrees
// off the nose) are not part of the row.
TEST_F(ScenarioTest, FollowLightsTaxisAlongTheRowToItsEnd) {
    testsupport::writeFile(xpsim::simRoot(), "light.obj", "I\n800\nOBJ\n");
    xpsim::placeAircraft(0.0, 10.0, 0.0, 0.0, true);
    XPLMObjectRef obj = XPLMLoadObject("light.obj");
    ASSERT_NE(obj, nullptr);
    const char* none[] = {nullptr};
    double north = 0, east = 0;
    auto light = [&](double dNorth, double dEast, bool shown = true) {
        north += dNorth;
        east += dEast;
        double x = 0, y = 0, z = 0;
        XPLMWorldToLocal(north / 111320.0, 10.0 + east / 111320.0, shown ? 0.05 : -10000.0, &x, &y, &z);
        XPLMDrawInfo_t d{
            sizeof(XPLMDrawInfo_t), static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0, 0, 0};
        XPLMInstanceSetPosition(XPLMCreateInstance(obj, none), &d, nullptr);
    };
    for (int i = 0; i < 10; ++i) light(5, 0);  // 50 m north
    for (int i = 0; i < 5; ++i) light(0, 5);   // then 25 m east, round a right angle
    const double endNorth = north, endEast = east;
    light(0, 5, false);  // hidden
    light(45, 45);       // beyond the gap, off to the side

    std::string error;
    // The shown lights logged with where each stands, the hidden one left out, and the
    // aircraft's place.
    ASSERT_TRUE(run("log-lights\n", &error)) << error;
    EXPECT_TRUE(logHas("shown instance: 0.0004492 10.0000000 heading 0.0 object light.obj"));
    EXPECT_TRUE(logHas("shown instances: 16, the aircraft at 0.0000000 10.0000000 heading 0.0"));
    ASSERT_TRUE(run("follow-lights 10 within 60\n", &error)) << error;
    EXPECT_NEAR(get("sim/flightmodel/position/latitude") * 111320.0, endNorth, 1.0);
    EXPECT_NEAR((get("sim/flightmodel/position/longitude") - 10.0) * 111320.0, endEast, 1.0);
    EXPECT_NEAR(get("sim/flightmodel/position/groundspeed"), 0.0, 1e-9);
    EXPECT_TRUE(logHas("follow-lights: stopped where the row of lights ends after 7"));  // about 75 m

    // The row from above, round the aircraft at its end: the picture the top view makes.
    const std::string picture = testsupport::makeTempDir("topview") + "/row.png";
    ASSERT_TRUE(run("top-view " + picture + " 0.5\n", &error)) << error;
    testsupport::RgbImage got;
    ASSERT_TRUE(testsupport::readPng(picture, &got));
    const xpsim::TopView want = xpsim::renderTopView(get("sim/flightmodel/position/latitude"),
                                                     get("sim/flightmodel/position/longitude"), 0.5, 512, 512);
    EXPECT_EQ(got.width, 512);
    EXPECT_EQ(got.height, 512);
    EXPECT_TRUE(got.rgb == want.rgb);
    EXPECT_FALSE(run("top-view " + picture + " 0\n", &error));

    // Started facing a row that does not end within the time given: the step fails.
    xpsim::placeAircraft(0.0, 10.0, 0.0, 0.0, true);
    EXPECT_FALSE(run("follow-lights 10 within 2\n", &error));
    EXPECT_EQ(error.rfind("t.scn:1: still following the lights after 2", 0), 0u) << error;
}

// A row that begins some way off: the pilot taxis toward the lights seen in front of the
// nose (within 30 degrees, up to 150 m) and on along them; nothing in front of the nose
// beyond the row's 40 m gap, and the row has ended.
TEST_F(ScenarioTest, FollowLightsTaxisOnToARowSeenAheadPastAGap) {
    testsupport::writeFile(xpsim::simRoot(), "light.obj", "I\n800\nOBJ\n");
    XPLMObjectRef obj = XPLMLoadObject("light.obj");
    ASSERT_NE(obj, nullptr);
    std::vector<XPLMInstanceRef> made;
    auto light = [&](double north, double east) {
        made.push_back(lightAt(obj, north, east));
        return made.back();
    };
    struct Case {
        const char* name;
        double gapM, offDeg;  // where the row begins from the aircraft (facing north)
        bool followed;
    };
    const Case cases[] = {
        {"48 m ahead, 20 degrees off the nose", 48.0, 20.0, true},
        {"120 m dead ahead", 120.0, 0.0, true},
        {"48 m ahead, 60 degrees off the nose", 48.0, 60.0, false},
        {"200 m dead ahead", 200.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (XPLMInstanceRef i : made) XPLMDestroyInstance(i);
        made.clear();
        const double h = c.offDeg * 3.14159265358979 / 180.0;
        const double startNorth = c.gapM * std::cos(h), startEast = c.gapM * std::sin(h);
        xpsim::placeAircraft(0.0, 10.0, 0.0, 0.0, true);
        for (int i = 0; i < 6; ++i) light(startNorth + 5.0 * i, startEast);  // 25 m on north
        std::string error;
        ASSERT_TRUE(run("follow-lights 10 within 120\n", &error)) << error;
        const double north = get("sim/flightmodel/position/latitude") * 111320.0;
        const double east = (get("sim/flightmodel/position/longitude") - 10.0) * 111320.0;
        if (c.followed) {
            EXPECT_NEAR(north, startNorth + 25.0, 1.0);
            EXPECT_NEAR(east, startEast, 1.0);
        } else {
            EXPECT_NEAR(std::hypot(north, east), 0.0, 1e-6);
        }
    }
    for (XPLMInstanceRef i : made) XPLMDestroyInstance(i);
}

namespace {

// A lead-in light that goes out once the nose turns toward it, as one drawn from the nose
// does once the row it leads to lies in front of the nose.
XPLMInstanceRef leadIn = nullptr;
float hideLeadIn(float, float, int, void*) {
    if (XPLMGetDataf(XPLMFindDataRef("sim/flightmodel/position/psi")) < 20.0f) return -1.0f;
    double x = 0, y = 0, z = 0;
    XPLMWorldToLocal(0.0, 10.0, -10000.0, &x, &y, &z);
    const XPLMDrawInfo_t d{
        sizeof(XPLMDrawInfo_t), static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0, 0, 0};
    if (leadIn) XPLMInstanceSetPosition(leadIn, &d, nullptr);
    return 0.0f;  // once
}

}  // namespace

// The pilot steers onto a lead-in light 40 degrees right of the nose, which goes out as the
// nose turns to it; the row it led to begins 48 m off, 5 degrees left of where the nose pointed
// before the turn and 45 right of where it points now. The pilot taxis on to that row, as
// one whose nose swings toward a lead-in sees what lay in front of it a moment before.
TEST_F(ScenarioTest, FollowLightsTaxisOnToARowInFrontOfTheNoseBeforeItsLastTurn) {
    testsupport::writeFile(xpsim::simRoot(), "light.obj", "I\n800\nOBJ\n");
    XPLMObjectRef obj = XPLMLoadObject("light.obj");
    ASSERT_NE(obj, nullptr);
    std::vector<XPLMInstanceRef> made;
    auto light = [&](double north, double east) {
        made.push_back(lightAt(obj, north, east));
        return made.back();
    };
    xpsim::placeAircraft(0.0, 10.0, 0.0, 0.0, true);
    const double h = 40.0 * 3.14159265358979 / 180.0, r = -5.0 * 3.14159265358979 / 180.0;
    leadIn = light(10.0 * std::cos(h), 10.0 * std::sin(h));
    const double startNorth = 48.0 * std::cos(r), startEast = 48.0 * std::sin(r);
    for (int i = 0; i < 6; ++i) light(startNorth + 5.0 * i, startEast);  // 25 m on north
    XPLMRegisterFlightLoopCallback(hideLeadIn, -1.0f, nullptr);
    std::string error;
    ASSERT_TRUE(run("frames 1\nfollow-lights 10 within 120\n", &error)) << error;
    XPLMUnregisterFlightLoopCallback(hideLeadIn, nullptr);
    leadIn = nullptr;
    EXPECT_NEAR(get("sim/flightmodel/position/latitude") * 111320.0, startNorth + 25.0, 1.0);
    EXPECT_NEAR((get("sim/flightmodel/position/longitude") - 10.0) * 111320.0, startEast, 1.0);
    for (XPLMInstanceRef i : made) XPLMDestroyInstance(i);
}

// The wheel turned over a window: one event a notch, each one notch up or down, at the
// pointer, with a frame drawn between them.
TEST_F(ScenarioTest, TheWheelTurnsANotchAnEventAFrameApart) {
    struct Seen {
        std::vector<int> clicks;
        std::vector<int> frames;
        int x = 0, y = 0;
        int drawn = 0;
    };
    static Seen seen;
    seen = Seen();
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = 100;
    params.top = 500;
    params.right = 400;
    params.bottom = 200;
    params.visible = 1;
    params.drawWindowFunc = [](XPLMWindowID, void*) { ++seen.drawn; };
    params.handleMouseClickFunc = [](XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 1; };
    params.handleMouseWheelFunc = [](XPLMWindowID, int x, int y, int, int clicks, void*) {
        seen.clicks.push_back(clicks);
        seen.frames.push_back(seen.drawn);
        seen.x = x, seen.y = y;
        return 1;
    };
    params.decorateAsFloatingWindow = xplm_WindowDecorationRoundRectangle;
    params.layer = xplm_WindowLayerFloatingWindows;
    XPLMWindowID window = XPLMCreateWindowEx(&params);
    std::string error;
    ASSERT_TRUE(run("wheel 250 300 -3\nwheel 260 310 1\n", &error)) << error;
    EXPECT_EQ(seen.clicks, (std::vector<int>{-1, -1, -1, 1}));
    ASSERT_EQ(seen.frames.size(), 4u);
    for (size_t i = 1; i < seen.frames.size(); ++i) EXPECT_GT(seen.frames[i], seen.frames[i - 1]);
    EXPECT_EQ(seen.x, 260);
    EXPECT_EQ(seen.y, 310);
    XPLMDestroyWindow(window);
}

// The pointer moved without a button: the window under it is asked for its cursor (as the
// simulator asks every frame), the plugin reads the new position, and nothing is clicked.
TEST_F(ScenarioTest, MouseMoveMovesThePointerWithoutClicking) {
    struct Seen {
        int cursor = 0, clicks = 0, x = 0, y = 0;
    };
    static Seen seen;
    seen = Seen();
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = 100;
    params.top = 500;
    params.right = 400;
    params.bottom = 200;
    params.visible = 1;
    params.drawWindowFunc = [](XPLMWindowID, void*) {};
    params.handleMouseClickFunc = [](XPLMWindowID, int, int, XPLMMouseStatus, void*) {
        ++seen.clicks;
        return 1;
    };
    params.handleCursorFunc = [](XPLMWindowID, int x, int y, void*) {
        ++seen.cursor;
        seen.x = x, seen.y = y;
        return static_cast<XPLMCursorStatus>(xplm_CursorArrow);
    };
    params.decorateAsFloatingWindow = xplm_WindowDecorationRoundRectangle;
    params.layer = xplm_WindowLayerFloatingWindows;
    XPLMWindowID window = XPLMCreateWindowEx(&params);
    std::string error;
    ASSERT_TRUE(run("mouse-move 250 300\nframes 1\n", &error)) << error;
    int x = 0, y = 0;
    XPLMGetMouseLocationGlobal(&x, &y);
    EXPECT_EQ(x, 250);
    EXPECT_EQ(y, 300);
    EXPECT_GE(seen.cursor, 1);
    EXPECT_EQ(seen.x, 250);
    EXPECT_EQ(seen.y, 300);
    EXPECT_EQ(seen.clicks, 0);
    XPLMDestroyWindow(window);
}

// fly-fms: the altitude the pilot dials bounds the autopilot as in X-Plane: an entry below
// it is not descended to, an entry without an altitude is flown at it; with nothing dialled
// the entries' altitudes are flown.
TEST_F(ScenarioTest, FlyFmsKeepsToTheDialledAltitude) {
    std::string error;
    struct Case {
        double dialFt;
        int firstFt;     // the first entry's altitude, 10 nm on
        double atFirst;  // feet reached by the first entry
        double atLast;   // feet at the last entry (no altitude), 10 nm further
    };
    const Case cases[] = {
        {8000, 5000, 8000, 8000},      // not below the dial
        {4000, 5000, 5000, 4000},      // the entry's altitude, then down to the dial
        {0, 5000, 5000, 5000},         // nothing dialled: the entries alone
        {12000, 11000, 11000, 12000},  // a climb stops at the entry, then on to the dial
    };
    const float start = 0.5f;  // 30 nm north, level at 10000 ft
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialFt);
        ASSERT_TRUE(run("set sim/cockpit/autopilot/altitude 0\nplace 0 10 0 100\nfly-to 0.5 10 10000 240\n", &error))
            << error;
        XPLMSetFMSEntryLatLon(0, start + 10.0f / 60.0f, 10.0f, c.firstFt);
        XPLMSetFMSEntryLatLon(1, start + 20.0f / 60.0f, 10.0f, 0);
        XPLMSetDestinationFMSEntry(0);
        // 10 nm at 240 kt is 150 s: stopped 5 s short of the first entry.
        EXPECT_FALSE(run(
            "set sim/cockpit/autopilot/altitude " + std::to_string(c.dialFt) + "\nfly-fms 240 within 145\n", &error));
        EXPECT_NEAR(get("sim/flightmodel/position/elevation") / 0.3048, c.atFirst, 200);
        ASSERT_TRUE(run("fly-fms 240\n", &error)) << error;
        EXPECT_NEAR(get("sim/flightmodel/position/elevation") / 0.3048, c.atLast, 60);
    }
}

// fly-fms: as X-Plane's VNAV climbs (speed-by-pitch at climb power), a climb goes at the
// climb rate and levels off at the altitude long before the entry; a descent follows the
// path that reaches the entry's altitude at the entry.
TEST_F(ScenarioTest, FlyFmsClimbsAtOnceAndDescendsOnThePathToTheEntry) {
    std::string error;
    struct Case {
        int entryFt;       // the entry's altitude, 40 nm on (600 s at 240 kt)
        double after100s;  // feet 100 s on
    };
    const Case cases[] = {
        {13000, 13000},  // 3000 ft up at 2500 ft/min: level after 72 s
        {7000, 9500},    // 3000 ft down over 600 s: 300 ft/min
    };
    const float start = 0.5f;  // 30 nm north, level at 10000 ft
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entryFt);
        ASSERT_TRUE(run("set sim/cockpit/autopilot/altitude 0\nplace 0 10 0 100\nfly-to 0.5 10 10000 240\n", &error))
            << error;
        XPLMSetFMSEntryLatLon(0, start + 40.0f / 60.0f, 10.0f, c.entryFt);
        XPLMSetDestinationFMSEntry(0);
        EXPECT_FALSE(run("fly-fms 240 within 100\n", &error));
        EXPECT_NEAR(get("sim/flightmodel/position/elevation") / 0.3048, c.after100s, 60);
    }
}

// "key ctrl+KEY" presses the key with Control held, as select-all in a text field needs;
// a plain key carries no Control, and a bad name after "ctrl+" is refused by name.
TEST_F(ScenarioTest, KeyWithControlHeldCarriesTheControlFlag) {
    struct Pressed {
        char key;
        int flags;
        unsigned char vkey;
    };
    static std::vector<Pressed> pressed;
    pressed.clear();
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = 100;
    params.top = 500;
    params.right = 400;
    params.bottom = 200;
    params.visible = 1;
    params.drawWindowFunc = [](XPLMWindowID, void*) {};
    params.handleKeyFunc = [](XPLMWindowID, char key, XPLMKeyFlags flags, char vkey, void*, int losingFocus) {
        if (!losingFocus && (flags & xplm_DownFlag))
            pressed.push_back({key, static_cast<int>(flags), static_cast<unsigned char>(vkey)});
    };
    params.decorateAsFloatingWindow = xplm_WindowDecorationRoundRectangle;
    params.layer = xplm_WindowLayerFloatingWindows;
    XPLMWindowID window = XPLMCreateWindowEx(&params);
    XPLMTakeKeyboardFocus(window);
    std::string error;
    ASSERT_TRUE(run("key ctrl+a\nkey a\n", &error)) << error;
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[0].key, 'a');
    EXPECT_EQ(pressed[0].vkey, 'A');
    EXPECT_TRUE(pressed[0].flags & xplm_ControlFlag);
    EXPECT_EQ(pressed[1].key, 'a');
    EXPECT_FALSE(pressed[1].flags & xplm_ControlFlag);
    EXPECT_FALSE(run("key ctrl+nothing\n", &error));
    EXPECT_NE(error.find("unknown key 'ctrl+nothing'"), std::string::npos) << error;
    XPLMDestroyWindow(window);
}

// traffic: a target in the TCAS arrays (its flight id, a mode S id, its position) moving
// straight on at its speed; on the ground at the terrain's height; traffic-clear empties
// the slot; a slot outside 1..63 or a bad last word is refused.
TEST_F(ScenarioTest, TrafficTargetsMoveStraightOnInTheTcasArraysUntilCleared) {
    std::string error;
    // 120 kt due north for 30 s is 1 nm = 1852 m.
    ASSERT_TRUE(
        run("traffic 5 ASA12 47 -122 3000 0 120\ntraffic 2 DAL7 47 -122.01 0 90 0 ground\nseconds 30\n", &error))
        << error;
    std::vector<double> lat, id, flight, ele, count;
    xpsim::getDatarefValues("sim/cockpit2/tcas/targets/position/lat", &lat, nullptr);
    xpsim::getDatarefValues("sim/cockpit2/tcas/targets/modeS_id", &id, nullptr);
    xpsim::getDatarefValues("sim/cockpit2/tcas/targets/flight_id", &flight, nullptr);
    xpsim::getDatarefValues("sim/cockpit2/tcas/targets/position/ele", &ele, nullptr);
    xpsim::getDatarefValues("sim/cockpit2/tcas/indicators/tcas_num_acf", &count, nullptr);
    ASSERT_EQ(lat.size(), 64u);
    EXPECT_NEAR((lat[5] - 47.0) * 111120.0, 1852.0, 10.0);
    EXPECT_NEAR(ele[5], 3000 * 0.3048, 0.5);
    EXPECT_DOUBLE_EQ(lat[2], 47.0);  // standing still
    EXPECT_NE(id[5], 0);
    EXPECT_NE(id[2], id[5]);
    EXPECT_EQ(id[0], 0);
    EXPECT_EQ(std::string({static_cast<char>(flight[40]), static_cast<char>(flight[41]), static_cast<char>(flight[42]),
                           static_cast<char>(flight[43]), static_cast<char>(flight[44])}),
              "ASA12");
    EXPECT_EQ(count[0], 6);

    ASSERT_TRUE(run("traffic-clear 5\n", &error)) << error;
    xpsim::getDatarefValues("sim/cockpit2/tcas/targets/modeS_id", &id, nullptr);
    xpsim::getDatarefValues("sim/cockpit2/tcas/indicators/tcas_num_acf", &count, nullptr);
    EXPECT_EQ(id[5], 0);
    EXPECT_EQ(count[0], 3);

    for (const char* bad : {"traffic 0 OWN 47 -122 0 0 0\n", "traffic 64 X 47 -122 0 0 0\n",
                            "traffic 3 X 47 -122 0 0 0 airborne\n", "traffic-clear 0\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(run(bad, &error));
    }
}

}  // namespace file_ScenarioTest
