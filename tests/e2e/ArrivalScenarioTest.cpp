// A VFR hop from Boeing Field (KBFI) to Seattle-Tacoma (KSEA) run by the xpsim program with
// the real plugin, to the parking picked on the map: filed with the SID/STAR search off (a
// whole STAR would be spliced into a five-mile hop) and manual parking selection on. The
// clearance, the taxi to 13L and the departure; the approach hands the flight to the KSEA
// tower, which clears it to land on 16C once it is lined up on its final; off the runway
// onto taxiway M and on the ground frequency the map opens, the pointer over gate A5 shows
// its path, its label and Confirm assign it; the ground call names it, ground's instruction
// and the readback light the guide from where the aircraft stands, which stops at the 16L
// bar until the crossing is cleared and then runs on from it to the gate, where the
// aircraft following it stops. The map with the preview and the lights up to the bar are
// compared with reviewed golden images. A second flight lands on 16L, 16C's close
// parallel, and is rebuked for it; a third lands at a Seattle-Tacoma whose first runway a
// scenery pack misplaces.
#include <gtest/gtest.h>

#include "PngFile.h"
#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_ArrivalScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const char* const kScenario = R"(# KBFI to KSEA, VFR, to a gate picked on the parking map.
# At the terminal of Boeing Field with COM1 on delivery.
place 47.53788653 -122.30497779 321.18
set sim/flightmodel/engine/ENGN_running 1,1
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 132400
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
expect log found 'KBFI' within 1
seconds 3
click-text "^File flight plan$" within 10
frames 2
click-text "^KBFI$"
key TAB
type KSEA
key TAB
key TAB
key TAB
key END
key BACK
type 15
click-text "^VFR$"
click-text "^Manual runway selection$"
click-text "^Insert Flightplan$"
answer-readbacks on
click-text "^Request VFR Clearance$" within 600
expect speech "readback correct" within 90
seconds 2

# The taxi to 13L: the guide starts at the taxi network's node nearest the terminal.
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121900
answer-readbacks off
click-text "^Request taxi$" within 30
click-text "^Readback$" within 30
seconds 15
taxi-to 47.53801554 -122.30679466 10
answer-readbacks on
follow-lights 15 within 600

# Tower, the take-off and the climb-out; the tower hands the flight to Seattle approach,
# which hands it to the KSEA tower.
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 120600
click-text "^Request takeoff$" within 30
expect text "cleared for takeoff" within 60
fly-to 47.52916792 -122.30000000 50 60 within 120
fly-to 47.5150 -122.2900 1500 120 within 300
expect speech "one two zero decimal one zero zero" within 60
seconds 15
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 120100
click-text "^Approach initial call$" within 30
expect speech "one one niner decimal niner zero zero" within 60
seconds 20
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 119900
click-text "^Tower initial call$" within 30
# Onto 16C's final, 2 nm out on its centre line and down it: the tower clears the flight
# once it is lined up short of the threshold.
fly-to 47.4971 -122.3108 1300 100 within 300
fly-to 47.4850 -122.3109 1000 90 within 300
expect text "cleared to land" within 60
seconds 15

# Down on 16C, off it onto taxiway M, and over to ground.
land 47.46200000 -122.31100000 180.3
taxi-to 47.44870929 -122.31114577 20
taxi-to 47.44742741 -122.31001021 15
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700
answer-readbacks off
expect text "Click a parking spot to select" within 30

# The pointer over gate A5 previews its path; a click on its dot and Confirm pick it.
mouse-move 1043 435
frames 3
screenshot parking-map.png
click 1043 435
expect text "^Selected: A5  \(gate\)$" within 30
click-text "^Confirm$"
click-text "^Ground initial call$" within 30
expect speech "request taxi to parking alfa five" within 60
expect speech "taxi to .*a5" within 60
click-text "^Readback$" within 60
seconds 15

# The lights begin where the aircraft stands on taxiway M and stop at the 16L bar; across
# once cleared, then on from the bar to their end at the gate.
top-view arrival-lights.png 2
follow-lights 15 within 600
click-text "^Request cross runway 16L$" within 30
click-text "^Readback$" within 60
seconds 15
follow-lights 15 within 600
click-text "^Report runway 16L vacated$" within 30
seconds 10
)";

// The flight above up to the landing clearance for 16C.
std::string untilTheLanding() {
    const std::string all = kScenario;
    return all.substr(0, all.find("# Down on 16C"));
}

// Gate A5 at Seattle-Tacoma.
constexpr double kGateLat = 47.44094825, kGateLon = -122.30024878;

double metresBetween(double lat1, double lon1, double lat2, double lon2) {
    const double north = (lat1 - lat2) * 111320.0;
    const double east = (lon1 - lon2) * 111320.0 * std::cos(lat2 * 3.14159265358979 / 180.0);
    return std::hypot(north, east);
}

// The part of a screenshot from column x, row y (top row 0), width w and height h.
testsupport::RgbImage crop(const testsupport::RgbImage& in, int x, int y, int w, int h) {
    testsupport::RgbImage out;
    out.width = w;
    out.height = h;
    for (int row = y; row < y + h; ++row) {
        const auto from = in.rgb.begin() + (static_cast<long>(row) * in.width + x) * 3;
        out.rgb.insert(out.rgb.end(), from, from + static_cast<long>(w) * 3);
    }
    return out;
}

void expectGolden(const std::string& name, const testsupport::RgbImage& got) {
    const std::string golden = std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/" + name;
    if (testsupport::updateGoldenIfAsked(golden, got)) return;
    testsupport::expectMatchesGolden(golden, got);
}

}  // namespace

// With VORLANE_UPDATE_GOLDEN set the images are written anew (review them before committing).
TEST(ArrivalScenario, FromBoeingFieldToAGatePickedOnTheMap) {
    const std::string work = testsupport::makeTempDir("arrival");
    const std::string root = testsupport::copySampleSim("arrival");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Runway & SID/STAR Selection]\nskipSIDSTAR=true\n"
                           "manualParkingSelection=true\n");
    const std::string scenario = testsupport::writeFile(work, "arrival.scn", kScenario);
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scenario, "--verbose"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Where the aircraft following the lights stopped, each time.
    static const std::regex stopped(
        "follow-lights: stopped where the row of lights ends after ([0-9.]+) m in [0-9.]+ s "
        "at (-?[0-9.]+) (-?[0-9.]+)");
    std::vector<std::vector<double>> stops;
    std::istringstream out(run.output);
    for (std::string line; std::getline(out, line);) {
        std::smatch m;
        if (std::regex_search(line, m, stopped)) stops.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3])});
    }
    ASSERT_EQ(stops.size(), 3u) << run.output;
    // At the 16L bar, short of the runway (its centre line at -122.3078), then by the gate.
    EXPECT_GT(stops[1][0], 50.0) << "the lights up to the bar were followed";
    EXPECT_LT(stops[1][2], -122.3082) << "stopped short of 16L";
    EXPECT_GT(stops[2][0], 500.0);
    EXPECT_LT(metresBetween(stops[2][1], stops[2][2], kGateLat, kGateLon), 15.0) << "the lights end at gate A5";

    // The map window alone (left 510 to 1410, top 890 to bottom 190 on the 1920 x 1080
    // screen), with the aircraft on taxiway M and the preview to A5.
    testsupport::RgbImage screen;
    ASSERT_TRUE(testsupport::readPng(work + "/parking-map.png", &screen));
    ASSERT_EQ(screen.width, 1920);
    ASSERT_EQ(screen.height, 1080);
    expectGolden("arrival_parking_map_a5.png", crop(screen, 510, 1080 - 890, 900, 700));
    // The lights seen from above at 2 m a pixel, the 320 m square round the aircraft: the
    // row from taxiway M, where the aircraft left 16C, to the 16L bar.
    testsupport::RgbImage lights;
    ASSERT_TRUE(testsupport::readPng(work + "/arrival-lights.png", &lights));
    ASSERT_EQ(lights.width, 512);
    ASSERT_EQ(lights.height, 512);
    expectGolden("arrival_lights_to_16l.png", crop(lights, 176, 176, 160, 160));
}

// Cleared for 16C, the pilot lands on 16L, its close parallel 244 m east: the tower sees the
// runway the aircraft rolled on and rebukes the landing, naming both runways.
TEST(ArrivalScenario, ALandingOnTheCloseParallelIsSeen) {
    const std::string work = testsupport::makeTempDir("arrival-parallel");
    const std::string root = testsupport::copySampleSim("arrival-parallel");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Runway & SID/STAR Selection]\nskipSIDSTAR=true\n"
                           "manualParkingSelection=true\n");
    const std::string scenario = testsupport::writeFile(work, "arrival-parallel.scn", untilTheLanding() + R"(
# Down on 16L instead, on its centre line.
land 47.46200000 -122.30776800 180.34
expect text "landing runway 16L was not authorized, you were cleared runway 16C\. Vacate immediately, contact ground on 121\.700 when vacated" within 60
expect text "^Vacating runway 16L immediately, ground on 121\.700 when vacated" within 60
seconds 5
)");
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scenario, "--verbose"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

// A scenery pack whose Seattle-Tacoma has its first runway's 34R end 20 km south along
// 16L/34R, where no runway is: the airport's reference point, which the simulator takes
// from its first runway, moves 6 nm south of the field. Landed on 16C as cleared, the tower
// still says to vacate and call ground, and ground still answers: the flow never stops
// where the user can do nothing but reset.
TEST(ArrivalScenario, ARunwayEndAPackMisplacesLeavesNoDeadEndAfterTheLanding) {
    const std::string work = testsupport::makeTempDir("arrival-misplaced");
    const std::string root = testsupport::copySampleSim("arrival-misplaced");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Runway & SID/STAR Selection]\nskipSIDSTAR=true\n");
    // KSEA as the global file has it, but for the 34R end.
    const std::string global = testsupport::readFile(root + "/Global Scenery/Global Airports/Earth nav data/apt.dat");
    const size_t header = global.find(" KSEA Seattle Tacoma");
    ASSERT_NE(header, std::string::npos);
    const size_t from = global.rfind('\n', header) + 1;
    size_t to = global.size();
    for (const char* next : {"\n1 ", "\n16 ", "\n17 ", "\n99"}) to = std::min(to, global.find(next, header));
    std::string ksea = global.substr(from, to + 1 - from);
    const std::string end34R = "34R  47.43117533 -122.30804122";
    const size_t at = ksea.find(end34R);
    ASSERT_NE(at, std::string::npos);
    ksea.replace(at, end34R.size(), "34R  47.25151632 -122.30963283");
    testsupport::writeFile(root + "/Custom Scenery/KSEA Misplaced/Earth nav data", "apt.dat",
                           "I\n1000 Version\n\n" + ksea + "99\n");
    const std::string scenario = testsupport::writeFile(work, "arrival-misplaced.scn", untilTheLanding() + R"scn(
land 47.46200000 -122.31100000 180.3
expect text "vacate runway 16C, contact ground on 121\.700" within 60
taxi-to 47.44870929 -122.31114577 20
taxi-to 47.44742741 -122.31001021 15
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700
click-text "^Ground initial call$" within 30
expect text "^N738VL, taxi to " within 60
)scn");
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scenario, "--verbose"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

// Down on 16C, the pilot reads back the tower's "vacate, contact ground when vacated" and
// tunes ground at once, still on the runway, as many do: his radio stays on ground and
// ground offers the way to a gate once the runway is vacated. The tuning was undone to
// the tower, where nothing was offered after the runway was left.
TEST(ArrivalScenario, GroundTunedOnTheRollOutAfterTheVacateReadbackAnswersOnceVacated) {
    const std::string work = testsupport::makeTempDir("arrival-ground-early");
    const std::string root = testsupport::copySampleSim("arrival-ground-early");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Runway & SID/STAR Selection]\nskipSIDSTAR=true\n"
                           "manualParkingSelection=true\n");
    const std::string scenario = testsupport::writeFile(work, "arrival-ground-early.scn", untilTheLanding() + R"scn(
land 47.46200000 -122.31100000 180.3
expect speech "ground on one two one decimal seven zero zero , november" within 120
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700
taxi-to 47.44870929 -122.31114577 20
taxi-to 47.44742741 -122.31001021 15
expect text "Click a parking spot to select" within 60
)scn");
    const testsupport::ProcessResult run =
        testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                 "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scenario, "--verbose"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace file_ArrivalScenarioTest
