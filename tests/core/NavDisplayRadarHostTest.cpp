// The weather radar on the nav display with the plugin started under the simulated host
// at Seattle-Tacoma: a storm cell north of the aircraft shows as outlines north of it on
// the map, in every intensity class, from the simulator's own radar picture, the coloured
// one of the EFIS map or the return strengths an aircraft set to plugin output gets; the
// cockpit's radar is left as it is set (only a radar nobody has on is switched on, once,
// and never against an aircraft that switches it off); one side's picture is read back,
// through a pixel buffer, at most once an antenna sweep; and however the nav display goes
// away (the command, the close box, a reset, the plugin's stop), the user's EFIS radar
// settings are as they were before it opened.
#include "StartedPlugin.h"

#include <GL/gl.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "display/NavDisplay.h"
#include "display/NavDisplayMap.h"
#include "display/NavDisplayRadar.h"
#include "display/NavDisplayState.h"
#include "plugin/Reset.h"
#include "xpsim/Scenario.h"

namespace file_NavDisplayRadarHostTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

// Every texture read-back of this process, by the texture bound when it was made: the
// simulator's GL entry point, counted on the way.
namespace radarreads {
long count = 0;
long intoBuffer = 0;  // of them, read into a pixel pack buffer
std::multiset<GLint> textures;
}  // namespace radarreads

extern "C" void glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels) {
    using Fn = void (*)(GLenum, GLint, GLenum, GLenum, GLvoid*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "glGetTexImage"));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLint packBuffer = 0;
    glGetIntegerv(0x88ED /* GL_PIXEL_PACK_BUFFER_BINDING */, &packBuffer);
    ++radarreads::count;
    if (packBuffer != 0) ++radarreads::intoBuffer;
    radarreads::textures.insert(bound);
    real(target, level, format, type, pixels);
}

namespace {

constexpr double kGateA1Lat = 47.44221033, kGateA1Lon = -122.30213657;
constexpr double kPi = 3.14159265358979323846;

// A storm cell in the simulator's weather, as a scenario's "storm" line puts it there.
void addStorm(double lat, double lon, double radiusNm, double severity) {
    char text[160];
    std::snprintf(text, sizeof text, "storm %.6f %.6f %.3f %.3f\n", lat, lon, radiusNm, severity);
    xpsim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(xpsim::parseScenarioText(text, "wx.scn", &scenario, &error)) << error;
    ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
}

// The aircraft's radar output: "plugin" for the return-strength picture, "display" for the
// EFIS map's colours.
void radarOutput(const char* output) {
    xpsim::Scenario scenario;
    std::string error;
    ASSERT_TRUE(xpsim::parseScenarioText(std::string("radar-output ") + output + "\n", "out.scn", &scenario, &error))
        << error;
    ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
}

// The user's own radar set-up, which the nav display must hand back.
const struct {
    const char* name;
    double value;
} kUserEfis[] = {
    {"sim/cockpit2/EFIS/EFIS_weather_on", 0},
    {"sim/cockpit2/EFIS/map_range", 2},
    {"sim/cockpit2/EFIS/EFIS_weather_gain", 0.6},
    {"sim/cockpit2/EFIS/EFIS_weather_tilt", -3.5},
    {"sim/cockpit2/EFIS/EFIS_weather_mode", 1},
    {"sim/cockpit2/EFIS/EFIS_weather_sector_width", 60},
    {"sim/cockpit2/EFIS/EFIS_weather_sweeps_per_sec", 0.5},
    {"sim/cockpit2/EFIS/EFIS_weather_on_copilot", 0},
    {"sim/cockpit2/EFIS/map_range_copilot", 1},
    {"sim/cockpit2/EFIS/EFIS_weather_multiscan_copilot", 0},
};

double dataref(const char* name) {
    std::vector<double> v;
    std::string error;
    EXPECT_TRUE(xpsim::getDatarefValues(name, &v, &error)) << error;
    return v.empty() ? -999 : v[0];
}

class NavDisplayRadarHostTest : public StartedPluginTest {
protected:
    void SetUp() override {
        StartedPluginTest::SetUp();
        startAtGate();
    }
    // The plugin started at gate A1 facing north, the user's radar set up their own way.
    void startAtGate() {
        NavDisplay_ResetState();
        startPlugin("[General]\npluginAutostart=true\n", true);
        xpsim::placeAircraft(kGateA1Lat, kGateA1Lon, 0.0, 0, true);
        xpsim::runFrames(3);
        ASSERT_STREQ(actualAptICAO, "KSEA");
        std::string error;
        for (const auto& e : kUserEfis) ASSERT_TRUE(xpsim::setDatarefValues(e.name, {e.value}, &error)) << error;
    }
    void TearDown() override {
        StartedPluginTest::TearDown();
        NavDisplay_ResetState();
    }

    static void toggle() {
        ASSERT_TRUE(xpsim::commandOnce("Vorlane/nav_display"));
        xpsim::runFrame();
    }

    static void expectUserEfis(const std::string& what) {
        for (const auto& e : kUserEfis) EXPECT_NEAR(dataref(e.name), e.value, 1e-4) << what << ": " << e.name;
    }
    static void setDataref(const char* name, double value) {
        std::string error;
        ASSERT_TRUE(xpsim::setDatarefValues(name, {value}, &error)) << error;
    }
};

class NavDisplayRadarPictureTest : public NavDisplayRadarHostTest, public testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(RadarOutput, NavDisplayRadarPictureTest, testing::Values("display", "plugin"));

TEST_P(NavDisplayRadarPictureTest, AStormNorthOfTheAircraftIsOutlinedNorthOfItOnTheMap) {
    radarOutput(GetParam());
    addStorm(kGateA1Lat + 40.0 / 60.0, kGateA1Lon, 10.0, 1.0);
    setDataref("sim/cockpit2/EFIS/map_range_copilot", 4);  // the copilot's knob at 80 nm
    toggle();
    ASSERT_TRUE(navDisplayVisible);
    ASSERT_EQ(navDisplayMode, kNavModeDeparture);
    xpsim::runSeconds(3);
    // With neither radar on, the copilot's is switched on, at the range its knob selects.
    EXPECT_EQ(dataref("sim/cockpit2/EFIS/EFIS_weather_on_copilot"), 1);
    EXPECT_EQ(dataref("sim/cockpit2/EFIS/EFIS_weather_on"), 0);
    EXPECT_EQ(dataref("sim/cockpit2/EFIS/map_range_copilot"), 4);
    ASSERT_TRUE(navDisplayRadar.stored);
    EXPECT_GT(navDisplayRadar.returns, 0);
    EXPECT_GE(navDisplayRadar.maxRed, 150);

    // The lines the nav display draws in the radar's colours, from GL's feedback.
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetWindowGeometry(navDisplayWindow, &l, &t, &r, &b);
    NavDisplayMapView v = NavDisplay_MapFrame(l, t, r, b);
    float base = 0.0f;
    ASSERT_EQ(
        NavDisplay_FitView(pilotObj, navDisplayMode, navDisplayZoom, navDisplayPanLat, navDisplayPanLon, &v, &base),
        NavMapExtent::Placed);
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    NavDisplay_DrawCB(navDisplayWindow, nullptr);
    const GLint n = glRenderMode(GL_RENDER);
    ASSERT_GT(n, 0);

    float rgb[5][3];
    for (int k = 1; k <= 4; ++k) NavDisplay_RadarColour(k, rgb[k]);
    auto radarClass = [&](const GLfloat* vertex) {
        for (int k = 1; k <= 4; ++k)
            if (std::fabs(vertex[3] - rgb[k][0]) < 0.005f && std::fabs(vertex[4] - rgb[k][1]) < 0.005f &&
                std::fabs(vertex[5] - rgb[k][2]) < 0.005f && std::fabs(vertex[6] - 0.88f) < 0.005f)
                return k;
        return 0;
    };
    const float ax = static_cast<float>(NavDisplay_ProjectX(v, static_cast<float>(kGateA1Lon)));
    const float ay = static_cast<float>(NavDisplay_ProjectY(v, static_cast<float>(kGateA1Lat)));
    const float pxPerNm = v.scale / 60.0f;
    int lines = 0, strongest = 0, ends = 0;
    std::set<int> classes;
    float sumEast = 0.0f;
    for (GLint i = 0; i < n;) {
        const GLint token = static_cast<GLint>(buffer[static_cast<size_t>(i)]);
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            for (int end = 0; end < 2; ++end) {
                const GLfloat* vertex = &buffer[static_cast<size_t>(i) + 1 + static_cast<size_t>(end) * 7];
                const int k = radarClass(vertex);
                if (k == 0) continue;
                if (end == 0) ++lines;
                strongest = std::max(strongest, k);
                classes.insert(k);
                // Round the cell 40 nm north (10 nm of returns, a 3.75 nm block beyond), not
                // turned by Seattle's 16 degrees of variation (11 nm east at that distance).
                const float northNm = (vertex[1] - ay) / pxPerNm, eastNm = (vertex[0] - ax) / pxPerNm;
                EXPECT_GT(northNm, 25.0f);
                EXPECT_LT(northNm, 55.0f);
                EXPECT_LT(std::fabs(eastNm), 14.5f);
                sumEast += eastNm;
                ++ends;
            }
            i += 15;
        } else if (token == GL_POLYGON_TOKEN) {
            i += 2 + static_cast<GLint>(buffer[static_cast<size_t>(i) + 1]) * 7;
        } else if (token == GL_POINT_TOKEN || token == GL_BITMAP_TOKEN || token == GL_DRAW_PIXEL_TOKEN ||
                   token == GL_COPY_PIXEL_TOKEN) {
            i += 8;
        } else {
            i += 2;
        }
    }
    EXPECT_GE(lines, 12) << "the outlines of the cell's rings";
    ASSERT_GT(ends, 0);
    EXPECT_LT(std::fabs(sumEast / static_cast<float>(ends)), 2.0f) << "centred on the cell, straight north";
    EXPECT_EQ(strongest, 4) << "the cell's core";
    // The cell fades from its core to its edge: every class has its ring.
    EXPECT_EQ(classes, (std::set<int>{1, 2, 3, 4}));
}

// What the cockpit does with its radar stays as it is: a radar switched on is read at the
// range its knob selects and nothing of it is written; with both off one is switched on,
// once, and stays off when the cockpit (or the aircraft's own radar system) switches it off.
TEST_F(NavDisplayRadarHostTest, TheCockpitsRadarIsLeftAsItIsSet) {
    const struct {
        const char* what;
        int pilotOn, copilotOn;
        int sideRead;
        bool switchedOffByTheAircraft;
    } cases[] = {
        {"the pilot's radar on", 1, 0, xplm_Tex_Radar_Pilot, false},
        {"the copilot's radar on", 0, 1, xplm_Tex_Radar_Copilot, false},
        {"both on", 1, 1, xplm_Tex_Radar_Copilot, false},
        {"both off", 0, 0, xplm_Tex_Radar_Copilot, false},
        {"both off, the aircraft switches the radar off", 0, 0, xplm_Tex_Radar_Copilot, true},
    };
    bool first = true;
    for (const auto& c : cases) {
        if (!first) {
            stopPlugin();
            startAtGate();
        }
        first = false;
        addStorm(kGateA1Lat + 30.0 / 60.0, kGateA1Lon, 10.0, 1.0);
        setDataref("sim/cockpit2/EFIS/EFIS_weather_on", c.pilotOn);
        setDataref("sim/cockpit2/EFIS/EFIS_weather_on_copilot", c.copilotOn);
        setDataref("sim/cockpit2/EFIS/map_range", 4);  // 80 nm on both sides
        setDataref("sim/cockpit2/EFIS/map_range_copilot", 4);
        auto expectCockpit = [&](int pilotOn, int copilotOn, const std::string& when) {
            EXPECT_EQ(dataref("sim/cockpit2/EFIS/EFIS_weather_on"), pilotOn) << c.what << when;
            EXPECT_EQ(dataref("sim/cockpit2/EFIS/EFIS_weather_on_copilot"), copilotOn) << c.what << when;
            EXPECT_EQ(dataref("sim/cockpit2/EFIS/map_range"), 4) << c.what << when;
            EXPECT_EQ(dataref("sim/cockpit2/EFIS/map_range_copilot"), 4) << c.what << when;
            for (const auto& e : kUserEfis) {
                const std::string name = e.name;
                if (name.find("EFIS_weather_on") != std::string::npos || name.find("map_range") != std::string::npos)
                    continue;
                EXPECT_NEAR(dataref(e.name), e.value, 1e-4) << c.what << when << ": " << e.name;
            }
        };
        radarreads::textures.clear();
        toggle();
        ASSERT_TRUE(navDisplayVisible) << c.what;
        const bool bothOff = c.pilotOn == 0 && c.copilotOn == 0;
        xpsim::runSeconds(4);
        expectCockpit(c.pilotOn, bothOff ? 1 : c.copilotOn, ", open 4 s");
        EXPECT_EQ(std::set<GLint>(radarreads::textures.begin(), radarreads::textures.end()),
                  std::set<GLint>{XPLMGetTexture(c.sideRead)})
            << c.what << ": the side read";
        EXPECT_GT(navDisplayRadar.returns, 0) << c.what << ": the storm seen at the cockpit's range";
        if (c.switchedOffByTheAircraft) {
            setDataref("sim/cockpit2/EFIS/EFIS_weather_on_copilot", 0);
            xpsim::runSeconds(6);
            expectCockpit(0, 0, ", switched off 6 s ago");
        } else {
            xpsim::runSeconds(6);
            expectCockpit(c.pilotOn, bothOff ? 1 : c.copilotOn, ", open 10 s");
        }
        toggle();
        xpsim::runFrames(2);
        expectCockpit(c.pilotOn, c.copilotOn, ", closed");
    }
}

// In clear weather and with a storm, with the radar on either side or both: the picture of
// one side only is read back, never twice within an antenna sweep (2 s here).
TEST_F(NavDisplayRadarHostTest, OneSidesPictureIsReadBackAtMostOnceASweep) {
    const struct {
        const char* what;
        bool storm;
        int pilotOn, copilotOn;
    } cases[] = {
        {"clear weather, both off", false, 0, 0},
        {"clear weather, both on", false, 1, 1},
        {"a storm, both on", true, 1, 1},
        {"a storm, the pilot's on", true, 1, 0},
    };
    bool first = true;
    for (const auto& c : cases) {
        if (!first) {
            stopPlugin();
            startAtGate();
        }
        first = false;
        if (c.storm) addStorm(kGateA1Lat + 8.0 / 60.0, kGateA1Lon, 4.0, 1.0);
        setDataref("sim/cockpit2/EFIS/EFIS_weather_on", c.pilotOn);
        setDataref("sim/cockpit2/EFIS/EFIS_weather_on_copilot", c.copilotOn);
        setDataref("sim/cockpit2/EFIS/EFIS_weather_sweeps_per_sec", 0.5);
        toggle();
        ASSERT_TRUE(navDisplayVisible) << c.what;
        radarreads::count = 0;
        radarreads::intoBuffer = 0;
        radarreads::textures.clear();
        constexpr double kSeconds = 30.0;
        xpsim::runSeconds(kSeconds);
        EXPECT_GE(radarreads::count, 1) << c.what;
        // Into the simulator's pixel buffer, taken in a draw later: none stalls the frame.
        EXPECT_EQ(radarreads::intoBuffer, radarreads::count) << c.what;
        EXPECT_LE(radarreads::count, static_cast<long>(kSeconds / 2.0) + 1) << c.what;
        EXPECT_EQ(std::set<GLint>(radarreads::textures.begin(), radarreads::textures.end()).size(), 1u) << c.what;
        toggle();
    }
}

TEST_F(NavDisplayRadarHostTest, TheUsersEfisSettingsComeBackWhenTheLayerStops) {
    const std::vector<std::pair<std::string, std::function<void()>>> stops = {
        {"the nav_display command", [] { toggle(); }},
        {"the close box", [] { XPLMSetWindowIsVisible(navDisplayWindow, 0); }},
        {"a reset", [] { System_ResetPlugin(); }},
        {"the plugin's stop", [this] { stopPlugin(); }},
    };
    bool first = true;
    for (const auto& stop : stops) {
        if (!first) startAtGate();
        first = false;
        toggle();
        ASSERT_TRUE(navDisplayVisible) << stop.first;
        xpsim::runSeconds(1);
        // Neither radar was on: the copilot's is switched on, the rest left alone.
        EXPECT_EQ(dataref("sim/cockpit2/EFIS/EFIS_weather_on_copilot"), 1) << stop.first;
        EXPECT_EQ(dataref("sim/cockpit2/EFIS/EFIS_weather_on"), 0) << stop.first;
        EXPECT_EQ(dataref("sim/cockpit2/EFIS/map_range_copilot"), 1) << stop.first;
        EXPECT_FLOAT_EQ(static_cast<float>(dataref("sim/cockpit2/EFIS/EFIS_weather_tilt")), -3.5f) << stop.first;
        stop.second();
        // The close box is noticed on the next frame; a reset leaves the display open.
        if (started_ && !XPLMGetWindowIsVisible(navDisplayWindow)) xpsim::runFrames(2);
        expectUserEfis(stop.first);
        // Nothing writes them again while the nav display stays away.
        if (started_ && !navDisplayVisible) {
            xpsim::runSeconds(3);
            expectUserEfis(stop.first + ", 3 s later");
        }
    }
}

}  // namespace

}  // namespace file_NavDisplayRadarHostTest
