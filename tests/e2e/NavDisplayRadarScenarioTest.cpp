// The weather radar on the nav display in the demo's departure (data/scenarios/demo.scn),
// run by the xpsim program with the real plugin on the sample scenery: once the plan is
// filed, a thunderstorm builds 25 nm ahead of the aircraft at gate A1 (heading 045) while
// the nav display is open, and its outlines appear on the map north-east of the departure
// runway's marker, where the simulator's own EFIS radar sees the cell: at 100 % and at a
// 200 % interface scale, where a boxel is two pixels of the screen.
#include <gtest/gtest.h>

#include "PngFile.h"
#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

namespace file_NavDisplayRadarScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kDemo = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/demo.scn";
constexpr double kGateLat = 47.44221033, kGateLon = -122.30213657, kHeading = 45.4;
constexpr double kStormNm = 25.0;
constexpr double kPi = 3.14159265358979323846;

// The demo up to the filed plan, then the nav display opened before and after the storm.
std::string scenario() {
    const double lat = kGateLat + kStormNm * std::cos(kHeading * kPi / 180) / 60;
    const double lon = kGateLon + kStormNm * std::sin(kHeading * kPi / 180) / (60 * std::cos(kGateLat * kPi / 180));
    char storm[96];
    std::snprintf(storm, sizeof storm, "storm %.6f %.6f 8 1\n", lat, lon);
    std::string out;
    std::istringstream demo(testsupport::readFile(kDemo));
    for (std::string line; std::getline(demo, line);) {
        out += line + "\n";
        if (line.rfind("click-text \"^Insert Flightplan$\"", 0) == 0) break;
    }
    out +=
        // The filing reads the navigation data's fixes on a worker: waited for at the
        // simulator's own pace before the map shows the filed departure.
        "pace 1\n"
        "expect log \"Flight Plan filed: \\(KSEA\\)\" within 60\n"
        "pace 0\n"
        "frames 3\n"
        // The pilot's own weather radar on, the range knob at 40 nm.
        "set sim/cockpit2/EFIS/EFIS_weather_on 1\n"
        "set sim/cockpit2/EFIS/map_range 3\n"
        "command Vorlane/nav_display\n"
        "expect text \"^Waypoints \xE2\x80\x94 Departure$\" within 2\n"
        // Zoomed out from the departure's first fixes (the map's middle at 1205, 511) to
        // take in the land 25 nm round the gate.
        "wheel 1205 511 -8\n"
        "seconds 3\n"
        "screenshot radar-before.png\n";
    out += storm;
    out +=
        "seconds 5\n"
        "screenshot radar-after.png\n";
    return out;
}

struct Px {
    int r, g, b;
};

Px at(const testsupport::RgbImage& img, int x, int row) {
    const size_t i = (static_cast<size_t>(row) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 3;
    return {img.rgb[i], img.rgb[i + 1], img.rgb[i + 2]};
}

// The outline colours of the two strongest classes (magenta, orange) over the dark map.
bool isStrongReturn(Px p) {
    const bool magenta = p.r > 170 && p.b > 150 && p.g < 70;
    const bool orange = p.r > 190 && p.g > 40 && p.g < 110 && p.b < 60;
    return magenta || orange;
}

// The departure runway's label: green text.
bool isDepartureLabel(Px p) { return p.g > 220 && p.r > 50 && p.r < 110 && p.b > 50 && p.b < 110; }

TEST(NavDisplayRadarScenario, AStormAheadShowsOnTheMapWhereTheRadarSeesIt) {
    for (const int scale : {1, 2}) {
        SCOPED_TRACE("interface scale " + std::to_string(scale * 100) + " %");
        const std::string simRoot = testsupport::copySampleSim("navradar");
        const std::string work = testsupport::makeTempDir("navradar-work");
        testsupport::writeFile(simRoot + "/Resources/plugins/Vorlane", "settings.ini",
                               "[General]\npluginAutostart=true\n");
        const std::string scn = testsupport::writeFile(work, "navradar.scn", scenario());
        const testsupport::ProcessResult run = testsupport::runProcess(
            {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster", "--ui-scale",
             std::to_string(scale), "--sim-root", simRoot, "--plugin", VORLANE_XPL, "--scenario", scn});
        ASSERT_EQ(run.exitCode, 0) << run.output;

        testsupport::RgbImage before, after;
        ASSERT_TRUE(testsupport::readPng(work + "/radar-before.png", &before));
        ASSERT_TRUE(testsupport::readPng(work + "/radar-after.png", &after));
        ASSERT_EQ(after.width, 1920 * scale);
        ASSERT_EQ(after.height, 1080 * scale);

        // The map of the window (left 240 to 1680, top 1020 to bottom 90 boxels on the monitor):
        // right of the waypoint list, below the tabs; PNG rows count from the top.
        const int mapLeft = (240 + 502) * scale, mapRight = (1680 - 12) * scale;
        const int mapTop = (1080 - 1020 + 40) * scale, mapBottom = (1080 - 90 - 12) * scale;
        long stormPixels = 0, stormBefore = 0;
        double sx = 0, sy = 0;
        int labelLeft = after.width;
        double labelY = 0;
        long labelPixels = 0;
        for (int row = mapTop; row < mapBottom; ++row) {
            for (int x = mapLeft; x < mapRight; ++x) {
                const Px p = at(after, x, row);
                if (isStrongReturn(at(before, x, row))) ++stormBefore;
                if (isStrongReturn(p)) {
                    ++stormPixels;
                    sx += x;
                    sy += row;
                }
                if (isDepartureLabel(p)) {
                    labelLeft = std::min(labelLeft, x);
                    labelY += row;
                    ++labelPixels;
                }
            }
        }
        EXPECT_EQ(stormBefore, 0) << "no weather on the map before the storm";
        ASSERT_GT(stormPixels, 40) << "the storm's outlines";
        ASSERT_GT(labelPixels, 0) << "the departure runway's label";
        // The label is drawn 14 boxels right of the runway's marker, near the gate.
        const double markerX = labelLeft - 14 * scale, markerRow = labelY / static_cast<double>(labelPixels);
        const double east = sx / static_cast<double>(stormPixels) - markerX;
        const double north = markerRow - sy / static_cast<double>(stormPixels);
        const double bearing = std::atan2(east, north) * 180 / kPi;
        EXPECT_NEAR(bearing, kHeading, 12.0) << "east " << east << " px, north " << north << " px";
        EXPECT_GT(std::hypot(east, north), 20.0 * scale);
    }
}

}  // namespace

}  // namespace file_NavDisplayRadarScenarioTest
