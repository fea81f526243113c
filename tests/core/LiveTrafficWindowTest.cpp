// The live-traffic list under the simulated host with the plugin started in this process:
// with no traffic, and with TCAS targets written into the host's arrays while
// traffic-provider support is on (the product keeps it off); "Refresh" builds it again on
// the next frame at the place it stood.
#include "StartedPlugin.h"

#include "base/Settings.h"
#include "traffic/LiveTraffic.h"
#include "windows/InfoWindows.h"
#include "windows/LiveTrafficWindow.h"

#include <string>
#include <vector>

namespace file_LiveTrafficWindowTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Drives the traffic list from the host's data to its drawn text: publish() fills the host's
// target arrays through set(), a click on "Refresh" closes the window and asks for another, and
// drawnIn() reads back what the next frames drew. The arrays and the plugin's traffic switches
// outlive a window, so the fixture puts the switches back after a test. New targets must be
// published before the click, because the rebuilt list is what shows them.
constexpr double kLat = 47.0, kLon = -122.0;

// One TCAS target as the simulator publishes it.
struct Target {
    // Index into the 64-entry arrays, not range-checked by publish(), so it must stay within 0 to
    // 63.
    int slot;
    int modeS;
    std::string id;
    double lat, lon, eleM, psi, vsFpm, speedMs;
};

// A failed assertion here leaves only this helper: the test is marked failed, but publish() and
// the test body run on.
void set(const char* name, const std::vector<double>& values) {
    std::string error;
    ASSERT_TRUE(xpsim::setDatarefValues(name, values, &error)) << error;
}

// Writes whole arrays, so a slot not named in the call goes back to zero and targets from an
// earlier call vanish.
void publish(const std::vector<Target>& targets) {
    std::vector<double> ids(64, 0), bytes(512, 0), lat(64, 0), lon(64, 0), ele(64, 0), psi(64, 0), vs(64, 0), v(64, 0);
    for (const Target& t : targets) {
        const auto k = static_cast<std::size_t>(t.slot);
        ids[k] = t.modeS;
        // The ids share one flat array with 8 bytes for a slot: "AB12" in slot 1 fills elements 8
        // to 11 and leaves 12 to 15 zero. Longer ids are cut at 8, and the unsigned cast keeps
        // bytes above 127 from turning negative as doubles.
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

class LiveTrafficWindowTest : public StartedPluginTest {
protected:
    // Runs after a failed assertion too, so an open window, a pending refresh or the support
    // switches can't reach the next test. The window goes first, before the base class takes down
    // what it set up.
    void TearDown() override {
        MUI_DestroyWindow(&muiLiveTrafficWin);
        liveTrafficRefreshRequested = 0;
        gEnableTrafficProviderSupport = false;
        liveTrafficEnabled = false;
        TrafficReader_Reset();
        StartedPluginTest::TearDown();
    }
    // Keeps the host's recorded order and drops text of other windows. Without a window id the
    // result is empty, so a closed window can't match anything.
    static std::vector<std::string> drawnIn(const MUI_Window& w) {
        std::vector<std::string> texts;
        for (const xpsim::DrawnText& t : xpsim::drawnText())
            if (w.windowId && t.window == w.windowId) texts.push_back(t.text);
        return texts;
    }
};

TEST_F(LiveTrafficWindowTest, TheListNamesEachFlightsPhaseAndRefreshRebuildsItInPlace) {
    startPlugin("[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n");
    xpsim::placeAircraft(kLat, kLon, 0.0, 100.0, true);
    xpsim::setTerrainFlat(100.0);
    xpsim::runFrames(2);
    CreateLiveTrafficDialog();
    // The text exists only once a frame has drawn the new window.
    xpsim::runFrame();
    EXPECT_EQ(drawnIn(muiLiveTrafficWin),
              (std::vector<std::string>{"Live Traffic \u2014 All Flights", "0 flights tracked",
                                        "No flights with valid callsigns", "Refresh", "Close"}));

    // Support on, as in developer mode: two targets, one descending high, one standing.
    gEnableTrafficProviderSupport = true;
    liveTrafficEnabled = true;
    publish({{1, 0xABC123, "AB12", kLat + 0.01, kLon - 0.02, 3000.0, 271.5, -640.0, 120.0},
             {2, 0x000042, "N12", kLat, kLon, 100.0, 0.0, 0.0, 0.0}});
    // The expected numbers are converted: 3000 m is about 9843 ft, hence FL098, 120 m/s is about
    // 233 kt, and 271.5 degrees rounds to 272. The second target's 100 m is 328 ft, hence FL003.
    const std::vector<std::string> listed = {"Live Traffic \u2014 All Flights",
                                             "2 flights tracked",
                                             "AB12  [abc123]  \u2014  DESCENDING  @CTR",
                                             "  FL098  233kt  hdg272  vr=-640pm  AIRBORNE",
                                             "  pos: 47.0100 / -122.0200",
                                             "N12  [000042]  \u2014  GROUND  @GND",
                                             "  FL003  0kt  hdg0  vr=+0pm  ON_GND",
                                             "  pos: 47.0000 / -122.0000",
                                             "Refresh",
                                             "Close"};
    ASSERT_TRUE(testsupport::clickLabel("Refresh"));
    EXPECT_FALSE(muiLiveTrafficWin.isOpen) << "closed at once";
    // The first frame serves the request; the second leaves room for the rebuilt window to be
    // drawn.
    xpsim::runFrames(2);
    ASSERT_TRUE(muiLiveTrafficWin.isOpen) << "built again on the next frame";
    EXPECT_EQ(drawnIn(muiLiveTrafficWin), listed);

    // A second "Refresh" builds the same list where the window stands.
    int left = 0, top = 0;
    // Taken before the click, which closes this window. By now the list already has its ten lines,
    // so both positions belong to windows with the same content.
    XPLMGetWindowGeometry(muiLiveTrafficWin.windowId, &left, &top, nullptr, nullptr);
    ASSERT_TRUE(testsupport::clickLabel("Refresh"));
    xpsim::runFrames(2);
    ASSERT_TRUE(muiLiveTrafficWin.isOpen);
    int left2 = 0, top2 = 0;
    // Asks through the current windowId again, since the rebuild made a new window.
    XPLMGetWindowGeometry(muiLiveTrafficWin.windowId, &left2, &top2, nullptr, nullptr);
    EXPECT_EQ(left2, left);
    EXPECT_EQ(top2, top);
    EXPECT_EQ(drawnIn(muiLiveTrafficWin), listed);
    ASSERT_TRUE(testsupport::clickLabel("Close"));
    xpsim::runFrames(2);
    EXPECT_FALSE(muiLiveTrafficWin.isOpen);
}

}  // namespace

}  // namespace file_LiveTrafficWindowTest
