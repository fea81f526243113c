// The Fresno flight (data/scenarios/fresno.scn) from Seattle-Tacoma to Fresno's Approach, run
// by the xpsim program with the real plugin on the sample scenery, as the user flies it up to
// the Approach initial call (the autopilot on the FMS plan, every instruction read back), and
// then on in two ways: the pilot who dials every level ATC gives is cleared for the ILS 29R
// only where a normal descent along the route still makes the glide path; the pilot who
// reads the descents back but leaves FL190 dialled is told to descend.
#include <gtest/gtest.h>

#include "PlannedRoute.h"
#include "TestSupport.h"

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_ArrivalDescentScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kFresno = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/fresno.scn";

// Runway 29R's threshold at Fresno and the field's elevation.
constexpr double kThresholdLat = 36.76883823, kThresholdLon = -119.70353406;
constexpr double kFieldFt = 335.0;

struct Flight {
    testsupport::ProcessResult process;
    std::vector<std::pair<double, std::string>> said;  // sim time and what the simulator's voice said
    double lat = 0, lon = 0, elevationM = 0;           // where the aircraft was at the end
    std::string simRoot;
};

// fresno.scn up to the Approach initial call (without the line `follow-levels on` when
// dialLevels is false), then `steps`.
std::string arrival(bool dialLevels, const std::string& steps) {
    std::istringstream in(testsupport::readFile(kFresno));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (!dialLevels && line == "follow-levels on") continue;
        out += line + "\n";
        if (line.rfind("click-text \"^Approach initial call$\"", 0) == 0) return out + steps;
    }
    return "";
}

Flight fly(const std::string& tag, const std::string& scenario) {
    const std::string root = testsupport::copySampleSim(tag);
    const std::string work = testsupport::makeTempDir(tag + "-work");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\nexportGeoJSON=true\n[Radio]\nisSpeechActivated=true\n"
                           "[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\n"
                           "manualParkingSelection=true\n");
    const std::string file = testsupport::writeFile(work, tag + ".scn", scenario);
    Flight f;
    f.simRoot = root;
    f.process = testsupport::runProcess({"/bin/sh",
                                         "-c",
                                         "cd \"$0\" && exec \"$@\"",
                                         work,
                                         XPSIM_EXE,
                                         "--no-raster",
                                         "--sim-root",
                                         root,
                                         "--plugin",
                                         VORLANE_XPL,
                                         "--scenario",
                                         file,
                                         "--fps",
                                         "10",
                                         "--verbose",
                                         "--dataref",
                                         "sim/flightmodel/position/latitude",
                                         "--dataref",
                                         "sim/flightmodel/position/longitude",
                                         "--dataref",
                                         "sim/flightmodel/position/elevation"});
    static const std::regex speech("^\\[speech +([0-9.]+)\\] (.*)$");
    static const std::regex dataref("^sim/flightmodel/position/([a-z]+) = ([-0-9.e]+)$");
    std::istringstream in(f.process.output);
    std::smatch m;
    for (std::string l; std::getline(in, l);) {
        if (std::regex_match(l, m, speech)) {
            f.said.emplace_back(std::stod(m[1]), m[2]);
        } else if (std::regex_match(l, m, dataref)) {
            const double v = std::strtod(m[2].str().c_str(), nullptr);
            (m[1] == "latitude" ? f.lat : m[1] == "longitude" ? f.lon : f.elevationM) = v;
        }
    }
    return f;
}

std::string joined(const Flight& f) {
    std::string out;
    for (const auto& s : f.said) out += std::to_string(static_cast<int>(s.first)) + " " + s.second + "\n";
    return out;
}

// The index of the first transmission from `from` on that matches; -1 when none.
int find(const Flight& f, const std::string& pattern, int from = 0) {
    const std::regex re(pattern);
    for (int i = from; i < static_cast<int>(f.said.size()); ++i)
        if (std::regex_search(f.said[static_cast<size_t>(i)].second, re)) return i;
    return -1;
}

}  // namespace

// The arrival's levels take the aircraft down to 5,000 ft by OCAVI, 7.6 nm east of the
// runway, from where the route turns south to SANGO on the final 10 nm out: some 16 miles
// still to fly. Approach's clearance for the ILS comes once the aircraft is no higher above
// the runway than a 3-degree path along the route it will fly (318 ft a mile) and a margin,
// after the descents that bring it there, with miles to go.
TEST(ArrivalDescentScenario, TheApproachClearanceComesWhereANormalDescentMakesTheGlidePath) {
    const std::string scenario =
        arrival(true, "fly-fms 200 until \"[Cc]leared ILS runway 29R +approach\" within 1800\n");
    ASSERT_FALSE(scenario.empty()) << "fresno.scn no longer calls Approach";
    const Flight f = fly("arrival-glide-path", scenario);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output;

    const int clearance = find(f, "^Delta one two tree four , .*[Cc]leared ILS runway two niner right");
    ASSERT_GE(clearance, 0) << joined(f);
    const int descent = find(f, "^Delta one two tree four , (expedite )?descen[dt]( and maintain| now to| to) ");
    EXPECT_GE(descent, 0) << "descended before the clearance:\n" << joined(f);
    EXPECT_LT(descent, clearance) << joined(f);

    // Where the pilot took over on seeing the clearance drawn: the miles it still had to fly.
    const double routeNm = testsupport::routeLeftNm(testsupport::plannedRoute(f.simRoot), "LIN", f.lat, f.lon,
                                                    kThresholdLat, kThresholdLon);
    const double heightFt = f.elevationM * 3.28084 - kFieldFt;
    EXPECT_GT(routeNm, 6.0) << "the clearance well before the last miles";
    EXPECT_LE(heightFt, routeNm * 318.4 + 1500.0)
        << "cleared " << heightFt << " ft above the runway " << routeNm << " route-nm out\n"
        << joined(f);
}

// The pilot reads every descent back but leaves FL190 dialled, so the aircraft stays there:
// the controller tells it to descend to the level it gave, in a correction's words, within
// minutes of the first descent, and no approach clearance comes meanwhile.
TEST(ArrivalDescentScenario, AnAircraftThatStaysAtCruiseAfterReadingBackADescentIsToldToDescend) {
    const std::string scenario =
        arrival(false, "fly-fms 200 until \"(feet above your clearance altitude|check your altitude)\" within 1200\n");
    ASSERT_FALSE(scenario.empty()) << "fresno.scn no longer calls Approach";
    const Flight f = fly("arrival-stays-high", scenario);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output << "\n" << joined(f);

    static const std::regex levelGiven(
        "^Delta one two tree four , (?:expedite )?descen[dt](?: and maintain| now to| to) flight level ([a-z ]*[a-z])");
    const int first = find(f, "^Delta one two tree four , descend");
    ASSERT_GE(first, 0) << joined(f);
    const int correction =
        find(f, "^Delta one two tree four , (check your altitude|you are [0-9]+ feet above your clearance altitude)",
             first + 1);
    ASSERT_GE(correction, 0) << joined(f);
    EXPECT_LE(f.said[static_cast<size_t>(correction)].first - f.said[static_cast<size_t>(first)].first, 420.0)
        << joined(f);

    // The correction names the level last given.
    std::string level;
    std::smatch m;
    for (int i = first; i < correction; ++i)
        if (std::regex_search(f.said[static_cast<size_t>(i)].second, m, levelGiven)) level = m[1];
    ASSERT_FALSE(level.empty()) << joined(f);
    EXPECT_NE(f.said[static_cast<size_t>(correction)].second.find("descend and maintain flight level " + level),
              std::string::npos)
        << f.said[static_cast<size_t>(correction)].second;
    EXPECT_LT(f.elevationM * 3.28084, 19100.0);
    EXPECT_GT(f.elevationM * 3.28084, 18900.0) << "still at FL190";
    EXPECT_EQ(find(f, "[Cc]leared ILS"), -1) << joined(f);
}

}  // namespace file_ArrivalDescentScenarioTest
