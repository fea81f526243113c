// The weather radar on the nav display with the plugin started under the simulated host
// at Seattle-Tacoma: a storm cell north of the aircraft shows as outlines north of it on
// the map, from the simulator's own radar picture; and however the nav display goes away
// (the command, the close box, a reset, the plugin's stop), the user's EFIS radar settings
// are as they were before it opened.
#include "StartedPlugin.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "display/NavDisplay.h"
#include "display/NavDisplayMap.h"
#include "display/NavDisplayRadar.h"
#include "display/NavDisplayState.h"
#include "plugin/Reset.h"
#include "xpsim/Scenario.h"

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
};

TEST_F(NavDisplayRadarHostTest, AStormNorthOfTheAircraftIsOutlinedNorthOfItOnTheMap) {
    addStorm(kGateA1Lat + 40.0 / 60.0, kGateA1Lon, 10.0, 1.0);
    toggle();
    ASSERT_TRUE(navDisplayVisible);
    ASSERT_EQ(navDisplayMode, kNavModeDeparture);
    xpsim::runSeconds(3);
    // The radar on at its longest range with the layer's settings.
    EXPECT_EQ(dataref("sim/cockpit2/EFIS/EFIS_weather_on"), 1);
    EXPECT_EQ(dataref("sim/cockpit2/EFIS/map_range"), 6);
    EXPECT_EQ(dataref("sim/cockpit2/EFIS/EFIS_weather_on_copilot"), 1);
    ASSERT_TRUE(navDisplayRadar.stored);
    EXPECT_GT(navDisplayRadar.returns, 0);
    EXPECT_GE(navDisplayRadar.maxRed, 250);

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
        EXPECT_EQ(dataref("sim/cockpit2/EFIS/EFIS_weather_on"), 1) << stop.first;
        EXPECT_EQ(dataref("sim/cockpit2/EFIS/map_range_copilot"), 6) << stop.first;
        EXPECT_FLOAT_EQ(static_cast<float>(dataref("sim/cockpit2/EFIS/EFIS_weather_tilt")), 0.0f) << stop.first;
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
