// A plan filed in the air a few miles from the destination, flown by the xpsim program with
// the plugin in a simulator root that scripts/real-sim-root cuts from the world's data at
// test time (skipped without it): Antwerp (EBAW) to Kleine Brogel (EBBL, field elevation
// about 200 ft), whose plan ends at the runway's own point, placed at the field's height.
// The pilot calls Approach only once that point is the one flown to; every altitude said
// on the radio, by ATC or by the pilot, stays well clear of the field.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_InFlightFilingArrivalScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kWorld = std::string(VORLANE_SOURCE_DIR) + "/../shared/data/xplane-format";

std::string tail(const std::string& output) {
    return output.size() > 6000 ? output.substr(output.size() - 6000) : output;
}

// The plan filed over Antwerp's east at 600 ft (EBAW to EBBL by BBL09, cruise 3000 ft,
// callsign DAL1234); Approach hands the aircraft over at once, and the pilot, who answers
// every readback, tunes Approach but flies on along the plan past BBL09 and the final
// point at 2000 ft before he calls it.
const char* const kFiledLateScenario = R"scn(place 51.011197 5.165986 50
set sim/weather/aircraft/wind_now_direction_degt 50
set sim/weather/wind_direction_degt 50
set sim/cockpit2/gauges/indicators/wind_speed_kts 8
set sim/flightmodel/engine/ENGN_running 1,1
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 122100
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
terrain airports
expect log found 'EBBL' within 1
seconds 2
click-text "^File flight plan$" within 10
frames 2
click-text "^EBBL$"
key ctrl+a
type EBAW
key TAB
key ctrl+a
type EBBL
key TAB
key TAB
key TAB
key ctrl+a
type 30
key TAB
key ctrl+a
type DAL
key TAB
key ctrl+a
type 1234
click-beside-text 50 -25 "^Flight Plan Waypoints$"
key ctrl+a
type "BBL09"
click-text "^Manual runway selection$"
fly-to 51.016497 5.176239 600 140 within 60
pace 1
click-text "^Insert Flightplan$"
expect log "In-flight FP filing: departure runway set" within 60
pace 0
answer-readbacks on
fly-to 51.043 5.227505 2000 140 within 120
seconds 20
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 122500
fly-to 51.061821 5.301932 2000 140 within 200
fly-to 51.116703 5.371774 2000 140 within 200
fly-to 51.1280 5.3900 2000 140 within 100
click-text "^Approach initial call$" within 60
expect speech "^KLEINE BROGEL approach, " within 60
expect speech "^Delta one two tree four , .*(maintain|descend|climb)" within 60
expect speech "[Cc]leared visual runway zero five left" within 120
seconds 5
)scn";

}  // namespace

TEST(InFlightFilingArrivalScenario, ApproachCalledOnTheWayToTheRunwayGivesNoAltitudeNearTheField) {
    if (!std::filesystem::exists(kWorld + "/apt.dat.gz")) GTEST_SKIP() << "no world data at " << kWorld;
    const std::string root = testsupport::makeTempDir("ebbl-filed-late") + "/root";
    const testsupport::ProcessResult built = testsupport::runProcess(
        {std::string(VORLANE_SOURCE_DIR) + "/scripts/real-sim-root", "EBAW", "EBBL", "--out", root});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    testsupport::writeFile(
        root + "/Resources/plugins/Vorlane", "settings.ini",
        "[General]\npluginAutostart=true\nwelcomeMessage_v3=false\n[Radio]\ncheckSquawkCode=false\n");
    const std::string scenario =
        testsupport::writeFile(testsupport::makeTempDir("ebbl-filed-late-scn"), "s.scn", kFiledLateScenario);
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer,seed=1");
    const testsupport::ProcessResult run =
        testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_TEST_XPL,
                                 "--scenario", scenario, "--fps", "10", "--verbose"});
    ASSERT_EQ(run.exitCode, 0) << tail(run.output);

    static const std::regex speech("^\\[speech +[0-9.]+\\] (.*)$");
    static const std::regex feet("([0-9]+) feet");
    std::istringstream in(run.output);
    std::string line, said;
    std::smatch m;
    int altitudes = 0;
    while (std::getline(in, line)) {
        if (!std::regex_match(line, m, speech)) continue;
        const std::string text = m[1];
        said += text + "\n";
        for (std::sregex_iterator it(text.begin(), text.end(), feet), end; it != end; ++it) {
            ++altitudes;
            EXPECT_GE(std::stoi((*it)[1]), 1000) << "an altitude near the field: " << text;
        }
    }
    EXPECT_GE(altitudes, 2) << "the pilot's call and Approach's answer give their levels\n" << said;
}

}  // namespace file_InFlightFilingArrivalScenarioTest
