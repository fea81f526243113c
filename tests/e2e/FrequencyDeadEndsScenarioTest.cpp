// Requests that must be answered where the world's data gives one frequency to two
// facilities, or none to one, flown by the xpsim program with the real plugin in simulator
// roots that scripts/real-sim-root cuts from the world's data at test time (skipped
// without it):
//  - Lisbon (LPPT), whose clearance delivery works on the tower's frequency (118.950): a
//    user gets the clearance there, starts up and taxies with ground, is handed back to that
//    frequency at the holding point and departs; the robot user does the same from the
//    runway (data/scenarios/autofly-lppt-runway.scn);
//  - Bilbao (LEBB), whose delivery works on ground's frequency, and Airlake (KLVN), whose
//    delivery has no ground beside it: the start-up asked where delivery sent the pilot;
//  - Bratislava (LZIB), which has no ground frequency: a pilot who lands without ever
//    calling the tower reads back the tower's taxi instruction;
//  - Kleine Brogel (EBBL) and Boscombe Down (EGDM), whose ground and tower share one
//    frequency: the pilot sent to ground on the frequency he is on asks for the taxi there,
//    and at Kleine Brogel crosses 05L and departs from 05R without tuning anything; arriving
//    at Kleine Brogel, the pilot sent to ground on the frequency the tower gave him calls
//    ground there once off the runway, and is answered;
//  - off the script: from Zoersel (EBZR) to Kleine Brogel without a clearance, every call
//    naming the arrival; at Flying Cloud (KFCM) a "say again" asked from ground's frequency
//    after the landing, answered there.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cmath>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_FrequencyDeadEndsScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// The end of a run's output, where the scenario says why it stopped.
std::string tail(const std::string& output) {
    return output.size() > 6000 ? output.substr(output.size() - 6000) : output;
}

const std::string kWorld = std::string(VORLANE_SOURCE_DIR) + "/../shared/data/xplane-format";

bool haveWorld() { return std::filesystem::exists(kWorld + "/apt.dat.gz"); }

// A simulator root of the airports, with the settings given.
std::string realRoot(const std::string& tag, const std::vector<std::string>& airports, const std::string& settings) {
    const std::string root = testsupport::makeTempDir(tag) + "/root";
    std::vector<std::string> argv = {std::string(VORLANE_SOURCE_DIR) + "/scripts/real-sim-root"};
    argv.insert(argv.end(), airports.begin(), airports.end());
    argv.insert(argv.end(), {"--out", root});
    const testsupport::ProcessResult built = testsupport::runProcess(argv);
    EXPECT_EQ(built.exitCode, 0) << built.output;
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini", settings);
    return root;
}

// A flight: the process, what the simulator was asked to say in order, and the flow's phases
// from the log.
struct Flight {
    testsupport::ProcessResult process;
    std::vector<std::string> said;
    std::string phases;
};

// A flight of `plugin` from the simulator root `root`: what the simulator was asked to say,
// and the flow's phases from the log.
Flight flyFrom(const std::string& root, const std::string& tag, const std::string& scenario,
               const std::string& plugin) {
    const std::string file = testsupport::writeFile(testsupport::makeTempDir(tag + "-scn"), "s.scn", scenario);
    Flight f;
    f.process = testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", plugin, "--scenario",
                                         file, "--fps", "10", "--verbose"});
    static const std::regex speech("^\\[speech +[0-9.]+\\] (.*)$");
    std::istringstream in(f.process.output);
    std::smatch m;
    for (std::string l; std::getline(in, l);)
        if (std::regex_match(l, m, speech)) f.said.push_back(m[1]);
    const std::string log = testsupport::readFile(root + "/Log.txt");
    static const std::regex transition("\\[ATCFlow\\] Transition: ([A-Z_]+) -> ([A-Z_]+)");
    for (std::sregex_iterator it(log.begin(), log.end(), transition), end; it != end; ++it)
        f.phases += (f.phases.empty() ? (*it)[1].str() + " " : " ") + (*it)[2].str();
    return f;
}

// A user's flight (the plugin as shipped, speech on, no SID or STAR), with `moreSettings`
// added to the last section of the settings.
Flight fly(const std::string& tag, const std::vector<std::string>& airports, const std::string& scenario,
           const std::string& moreSettings = "") {
    const std::string root = realRoot(tag, airports,
                                      "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n"
                                      "[Runway & SID/STAR Selection]\nskipSIDSTAR=true\n" +
                                          moreSettings);
    return flyFrom(root, tag, scenario, VORLANE_XPL);
}

std::string transcript(const Flight& f) {
    std::string out;
    for (const std::string& s : f.said) out += s + "\n";
    return out;
}

// The transmissions matching the patterns, each after the one before.
void expectInOrder(const Flight& f, const std::vector<std::string>& patterns) {
    size_t at = 0;
    for (const std::string& p : patterns) {
        const std::regex re(p);
        while (at < f.said.size() && !std::regex_search(f.said[at], re)) ++at;
        ASSERT_LT(at, f.said.size()) << "no \"" << p << "\" after the transmissions before it\n" << transcript(f);
        ++at;
    }
}

// The form filled for a VFR flight from `from` to `to`, the runway left to the plugin.
std::string filedVfr(const std::string& from, const std::string& to) {
    return "expect log found '" + from +
           "' within 1\nseconds 3\n"
           "click-text \"^File flight plan$\" within 10\nframes 2\n"
           "click-text \"^" +
           from + "$\"\nkey TAB\ntype " + to +
           "\nkey TAB\nkey TAB\nkey TAB\nkey END\nkey BACK\ntype 45\n"
           "click-text \"^VFR$\"\nclick-text \"^Manual runway selection$\"\nclick-text \"^Insert Flightplan$\"\n";
}

// The form filled for a VFR flight from `from` to `to`, then its clearance asked on the
// frequency tuned.
std::string filedAndCleared(const std::string& from, const std::string& to) {
    return filedVfr(from, to) +
           "answer-readbacks on\nclick-text \"^Request VFR Clearance$\" within 600\n"
           "expect speech \"readback correct\" within 90\nseconds 2\n";
}

// The aircraft placed at `place` ("lat lon heading"), engines running, COM1 on `com1`, the
// wind from 050 degrees at 8 kt.
std::string placedInWind50(const std::string& place, const std::string& com1) {
    return "place " + place +
           "\nset sim/weather/aircraft/wind_now_direction_degt 50\nset sim/weather/wind_direction_degt 50\n"
           "set sim/cockpit2/gauges/indicators/wind_speed_kts 8\nset sim/flightmodel/engine/ENGN_running 1,1\n"
           "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 " +
           com1 + "\nset sim/aircraft/view/acf_tailnum 78,55,51,56,86,76\n";
}

// The opening of a flight from a stand of `from` on COM1 `com1`, engines running: a VFR
// plan to `to` filed with runway `runway` picked in the dialog the filing opens, its
// clearance read back.
std::string clearedForRunway(const std::string& place, const std::string& com1, const std::string& from,
                             const std::string& to, const std::string& runway) {
    return placedInWind50(place, com1) + "expect log found '" + from +
           "' within 1\nseconds 3\nclick-text \"^File flight plan$\" within 10\nframes 2\nclick-text \"^" + from +
           "$\"\nkey TAB\ntype " + to +
           "\nkey TAB\nkey TAB\nkey TAB\nkey END\nkey BACK\ntype 45\nclick-text \"^VFR$\"\n"
           "click-text \"^Insert Flightplan$\"\nclick-text \"^Runway " +
           runway +
           "$\" within 600\nseconds 2\nclick-text \"^Confirm$\" within 600\nanswer-readbacks on\n"
           "expect speech \"readback correct\" within 90\nseconds 2\n";
}

}  // namespace

// Lisbon's delivery and tower share 118.950: the clearance is asked there, ground (121.750)
// approves the start-up and the taxi, hands the flight to the tower on 118.950 at the
// holding point of 03, where the take-off is asked, cleared and flown into the departure.
TEST(FrequencyDeadEndsScenario, AtLisbonAUserIsClearedOnTheTowersFrequencyAndDepartsOnIt) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const Flight f = fly("lppt-user", {"LPPT", "LPPR"},
                         "place 38.77277100 -9.13193700 0\n"
                         "set sim/weather/aircraft/wind_now_direction_degt 30\n"
                         "set sim/weather/wind_direction_degt 30\n"
                         "set sim/cockpit2/gauges/indicators/wind_speed_kts 10\n"
                         "set sim/flightmodel/engine/ENGN_running 0,0\n"
                         "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118950\n"
                         "set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76\n" +
                             filedAndCleared("LPPT", "LPPR") +
                             "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121750\n"
                             "click-text \"^Request engine startup\" within 30\n"
                             "expect speech \"[Ss]tartup (is )?approved\" within 60\nseconds 2\n"
                             "set sim/flightmodel/engine/ENGN_running 1,1\n"
                             "click-text \"^Request taxi$\" within 30\n"
                             "expect speech \"holding point\" within 90\n"
                             "taxi-to 38.76550 -9.14300 12\n"
                             "expect speech \"^november seven tree eight victor lima , ((switch to|contact) tower|tower now) on\" within 60\n"
                             "seconds 5\n"
                             "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118950\n"
                             "click-text \"^(Request takeoff|Report ready for takeoff)$\" within 30\n"
                             "expect text \"cleared for takeoff\" within 60\n"
                             "fly-to 38.7800 -9.1360 50 70 within 120\n"
                             "fly-to 38.8300 -9.1000 3000 150 within 300\n"
                             "seconds 10\n");
    ASSERT_EQ(f.process.exitCode, 0) << tail(f.process.output) << "\n" << transcript(f);
    expectInOrder(f, {"^Lisboa [Dd]elivery, .*request VFR clearance", "[Cc]ontact ground on one two one decimal seven",
                      "^Lisboa Ground, .*request startup", "[Ss]tartup (is )?approved",
                      "^november seven tree eight victor lima , ((switch to|contact) tower|tower now) on one one eight decimal niner",
                      "^Lisboa Tower, .*ready for departure",
                      "cleared for takeoff"});
    EXPECT_NE(f.phases.find("TAXIING HOLDING_POINT TAKEOFF_CLEARED DEPARTURE"), std::string::npos) << f.phases;
}

// Where delivery sends the pilot to call it again for the start-up (Bilbao's delivery is on
// ground's frequency; Airlake has a delivery and no ground), the start-up asked there is
// approved.
TEST(FrequencyDeadEndsScenario, TheStartUpIsAnsweredWhereDeliveryToldThePilotToCallAgain) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    struct Case {
        std::vector<std::string> airports;
        std::string place, com1, called;
    };
    const Case cases[] = {
        {{"LEBB", "LESO"}, "43.30478929 -2.90808553 27", "121700", "Bilbao Ground"},  // Finger 1
        {{"KLVN", "KMSP"}, "44.62785800 -93.22809700 120", "118950", "AIRLAKE Delivery"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.airports[0]);
        const Flight f = fly("startup-" + c.airports[0], c.airports,
                             "place " + c.place +
                                 "\nset sim/flightmodel/engine/ENGN_running 0,0\n"
                                 "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 " +
                                 c.com1 +
                                 "\nset sim/aircraft/view/acf_tailnum 78,55,51,56,86,76\n" +
                                 filedAndCleared(c.airports[0], c.airports[1]) +
                                 "click-text \"^Request engine startup\" within 30\n"
                                 "expect speech \"[Ss]tartup (is )?approved\" within 60\nseconds 2\n");
        ASSERT_EQ(f.process.exitCode, 0) << tail(f.process.output) << "\n" << transcript(f);
        expectInOrder(f, {"[Rr]eport ready for startup|[Cc]ontact me again", "^" + c.called + ", .*request startup",
                          "[Ss]tartup (is )?approved"});
    }
}

// The robot user at Lisbon (AutoFly engaged on runway 03, data/scenarios/autofly-lppt-runway.scn,
// the test build in developer mode): clearance and take-off clearance on the one frequency
// delivery and the tower share, the flight climbing out into its departure, no hand-off
// left stuck.
TEST(FrequencyDeadEndsScenario, TheRobotUserDepartsFromLisbonOnTheFrequencyDeliveryAndTowerShare) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const std::string root = realRoot("lppt-robot", {"LPPT", "LPPR"},
                                      "[General]\npluginAutostart=true\nwelcomeMessage_v3=false\n"
                                      "[Radio]\ncheckSquawkCode=false\n");
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer,seed=1");
    const testsupport::ProcessResult run = testsupport::runProcess(
        {XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_TEST_XPL, "--scenario",
         std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/autofly-lppt-runway.scn", "--fps", "10"});
    const std::string autopilot = testsupport::readFile(root + "/Vorlane.autopilot.log");
    ASSERT_EQ(run.exitCode, 0) << tail(run.output) << "\n--- autopilot log ---\n"
                               << autopilot.substr(0, 20000);
    size_t at = 0;
    for (const char* event : {"[EVENT=IFR_CLEARED]", "[EVENT=TAKEOFF_CLEARANCE]", "[EVENT=AIRBORNE]"}) {
        const size_t found = autopilot.find(event, at);
        ASSERT_NE(found, std::string::npos) << event << " after the events before it";
        at = found;
    }
    EXPECT_EQ(autopilot.find("HANDOFF_STUCK"), std::string::npos) << "a request nobody answered";
    const std::string log = testsupport::readFile(root + "/Log.txt");
    EXPECT_NE(log.find("Transition: TAKEOFF_CLEARED -> DEPARTURE"), std::string::npos);
    EXPECT_EQ(log.find("src=handleReadbackTimeout"), std::string::npos) << "no readback timed out";
}

// Malacky (LZMC) to Bratislava (LZIB), which has no ground frequency: the pilot, handed to
// the tower by Approach, lands without calling it; the tower, heard on every frequency,
// sends the aircraft to the parking, and the pilot's readback is heard too.
TEST(FrequencyDeadEndsScenario, WithoutGroundAPilotWhoNeverCalledTheTowerReadsBackItsTaxiInstruction) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const Flight f = fly("lzib-notower", {"LZMC", "LZIB"},
                         "place 48.41250 17.12480 200\n"
                         "set sim/weather/aircraft/wind_now_direction_degt 224\n"
                         "set sim/weather/wind_direction_degt 224\n"
                         "set sim/cockpit2/gauges/indicators/wind_speed_kts 8\n"
                         "set sim/flightmodel/engine/ENGN_running 1,1\n"
                         "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118250\n"
                         "set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76\n" +
                             filedAndCleared("LZMC", "LZIB") +
                             "click-text \"^(Request takeoff|Report ready for takeoff)$\" within 30\n"
                             "expect text \"cleared for takeoff\" within 60\n"
                             "fly-to 48.3950 17.1150 50 60 within 120\n"
                             "fly-to 48.3000 17.1000 2500 150 within 300\n"
                             "expect speech \"one tree four decimal niner tree\" within 300\n"
                             "seconds 10\n"
                             "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 134930\n"
                             "click-text \"^Approach initial call$\" within 30\n"
                             "fly-to 48.2395 17.3133 2500 150 within 600\n"
                             "expect speech \"[Tt]ower on one one eight decimal tree\" within 300\n"
                             "fly-to 48.2035 17.2612 1200 140 within 300\n"
                             "land 48.177617 17.223697 224\n"
                             "seconds 20\n"
                             "taxi-to 48.175648 17.21899666 10\n"
                             "expect speech \"^november seven tree eight victor lima , .*taxi to\" within 120\n"
                             "expect speech \"^[Tt]axi to .*november seven tree eight victor lima\" within 120\n"
                             "seconds 5\n");
    ASSERT_EQ(f.process.exitCode, 0) << tail(f.process.output) << "\n" << transcript(f);
    expectInOrder(f, {"approach on one tree four decimal niner tree", "[Tt]ower on one one eight decimal tree",
                      "^november seven tree eight victor lima , .*taxi to", "^[Tt]axi to .*november seven"});
    EXPECT_EQ(transcript(f).find("Stefanik Tower, "), std::string::npos) << "the tower was never called";
}

// Kleine Brogel's ground and tower share 122.100. The clearance sends the pilot to ground
// on it; without tuning anything he asks for the taxi and is told to hold short of 05L on
// the way to 05R, asks to cross it and is cleared, reports it vacated at the holding point
// of 05R (ground answers there) and is cleared for take-off on the same frequency. Before,
// the hand-off to ground waited for a tune that never came and the taxi request went
// unanswered; then the crossing, asked of the tower while ground had the flight, was never
// heard.
TEST(FrequencyDeadEndsScenario, WhereGroundAndTowerShareAFrequencyTheUserTaxiesCrossesAndDepartsOnIt) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const Flight f = fly("ebbl-shared", {"EBBL", "EBLG"},
                         clearedForRunway("51.16340524 5.45460890 73.36", "122100", "EBBL", "EBLG", "05R") +
                             R"scn(click-text "^Request taxi$" within 30
expect speech "[Hh]old short runway zero five left , november seven tree eight victor lima \.$" within 90
seconds 2
follow-lights 15 within 600
click-text "^Request cross runway 05L$" within 30
expect speech "^Cross runway zero five left , (will [^,]*, )?november seven tree eight victor lima \.$" within 60
seconds 2
follow-lights 15 within 600
click-text "^Report runway 05L vacated$" within 30
expect speech "continue taxi to runway zero five right" within 60
seconds 5
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    ASSERT_EQ(f.process.exitCode, 0) << tail(f.process.output) << "\n" << transcript(f);
    expectInOrder(f, {"[Cc]ontact ground on one two two decimal one", "^KLEINE BROGEL Ground, .*taxi",
                      "^KLEINE BROGEL Ground, .*holding short runway zero five left", "^Cross runway zero five left",
                      "^KLEINE BROGEL Tower, .*ready", "cleared for takeoff"});
}

// Boscombe Down's ground and tower share 130.750: the pilot sent to ground on it asks for
// the taxi without tuning anything, and ground answers.
TEST(FrequencyDeadEndsScenario, AtBoscombeDownTheTaxiIsAnsweredOnTheFrequencyGroundSharesWithTheTower) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const Flight f = fly(
        "egdm-shared", {"EGDM", "EGHH"},
        clearedForRunway("51.1576120 -1.7508417 56", "130750", "EGDM", "EGHH", "05") +
            "click-text \"^Request taxi$\" within 30\n"
            "expect speech \"^([Tt]axi|[Hh]old short) .*, november seven tree eight victor lima \\.$\" within 90\n");
    ASSERT_EQ(f.process.exitCode, 0) << tail(f.process.output) << "\n" << transcript(f);
    expectInOrder(f, {"[Cc]ontact ground on one tree zero decimal seven five", "^Boscombe Down Ground, .*taxi",
                      "([Tt]axi |[Hh]old short runway zero five left)"});
}

namespace {

// From Zoersel's Center, 134.65, on to Kleine Brogel: handed to its Approach (122.500) and the
// first call made, then handed to its tower (122.100) and the first call made there.
const std::string kOnToKleineBrogelsTower = R"scn(fly-to 51.2000 5.0000 2500 140 within 400
expect speech "one two two decimal five" within 300
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 122500
click-text "^Approach initial call$" within 60
fly-fms 140 until "[Tt]ower on 122\.100" within 900
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 122100
click-text "^Tower initial call$" within 60
)scn";

// Kleine Brogel's stand Alpha1, north-west of 05L.
constexpr double kAlpha1Lat = 51.16340524, kAlpha1Lon = 5.45460890;

// Metres between two points a few kilometres apart at most.
double metresBetween(double lat1, double lon1, double lat2, double lon2) {
    const double north = (lat2 - lat1) * 111120.0;
    const double east = (lon2 - lon1) * 111120.0 * std::cos(lat1 * 3.14159265358979 / 180.0);
    return std::hypot(north, east);
}

// Where the last follow-lights of a run stopped ("lat lon"), empty when none ran.
std::string lightsEnd(const std::string& output) {
    static const std::regex stopped("follow-lights: stopped [^\n]* at ([0-9.-]+ [0-9.-]+) heading");
    std::string at;
    for (std::sregex_iterator it(output.begin(), output.end(), stopped), end; it != end; ++it) at = (*it)[1];
    return at;
}

}  // namespace

// Zoersel (a tower alone, 123.800) to Kleine Brogel, whose ground and tower share 122.100.
// The user files a VFR plan at Zoersel's 05 and is cleared there, takes off, and calls Center,
// then Kleine Brogel's Approach (122.500) and its tower as each hands him on; flying the
// approach along the FMS he is cleared to land on 05L, lands, and leaves it to the north-west
// by the taxiway 1,750 m down. The tower told him to contact ground on 122.100 once off the
// runway, the frequency he is on: without tuning anything he picks Alpha1 on the parking map,
// calls ground, is told the way, reads it back and follows the lights to the stand.
TEST(FrequencyDeadEndsScenario, WhereGroundAndTowerShareAFrequencyAUserLandsAndTaxiesInOnIt) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const Flight f = fly("ebbl-arrival", {"EBZR", "EBBL"},
                         placedInWind50("51.25700 4.73970 50", "123800") + filedAndCleared("EBZR", "EBBL") +
                             R"scn(click-text "^(Request takeoff|Report ready for takeoff)$" within 30
expect text "cleared for takeoff" within 60
fly-to 51.2650 4.7560 500 80 within 120
expect speech "[Cc]enter on one tree four decimal six five" within 120
seconds 10
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 134650
)scn" + kOnToKleineBrogelsTower +
                             R"scn(fly-fms 120 until "cleared to land" within 900
fly-to 51.143713 5.422314 600 100 within 300
land 51.16247694 5.45860908 50.5
taxi-to 51.16960363 5.47239429 20
taxi-to 51.17067737 5.47080135 10
expect text "Click a parking spot to select" within 60
point-beside-text -8 3 "^Alpha1$"
frames 3
click-beside-text -8 3 "^Alpha1$"
expect text "^Selected: Alpha1" within 30
click-text "^Confirm$"
click-text "^Ground initial call$" within 30
expect speech "^[Tt]axi to .*november seven tree eight victor lima" within 120
seconds 5
follow-lights 15 within 900
)scn",
                         "manualParkingSelection=true\n");
    ASSERT_EQ(f.process.exitCode, 0) << tail(f.process.output) << "\n" << transcript(f);
    expectInOrder(f,
                  {"^KLEINE BROGEL Tower, ", "cleared to land",
                   "vacate runway zero five left , contact ground on one two two decimal one zero zero +when vacated",
                   "^Vacating runway zero five left , ground on one two two decimal one zero zero",
                   "^KLEINE BROGEL Ground, .*runway zero five left +vacated, request taxi to parking alfa lima papa",
                   "^november seven tree eight victor lima , taxi to (parking |stand )?alpha1",
                   "^[Tt]axi to (parking )?alpha1, november seven tree eight victor lima"});
    EXPECT_NE(f.phases.find("LANDED"), std::string::npos) << f.phases;
    const std::string end = lightsEnd(f.process.output);
    ASSERT_FALSE(end.empty()) << tail(f.process.output);
    double lat = 0, lon = 0;
    std::istringstream(end) >> lat >> lon;
    EXPECT_LT(metresBetween(lat, lon, kAlpha1Lat, kAlpha1Lon), 25.0) << "the lights ended at " << end;
}

namespace {

// The plan from Airlake filed in the air 9 nm west of Flying Cloud (KFCM: ground 121.700,
// tower 119.150) through STUBR, on 10R's extended centre line 5 nm out, the wind from 100
// degrees at 10 kt; AutoFly and its robot user fly it until the tower clears the landing on
// 10R. The user then takes the aircraft, lands it 150 m past 10R's threshold, rolls out
// without reading anything back, and taxies off the runway to the south.
const char* const kLandedAtFlyingCloud = R"scn(place 44.86000 -93.80000 100
terrain airports
set sim/weather/aircraft/wind_now_direction_degt 100
set sim/weather/wind_direction_degt 100
set sim/cockpit2/gauges/indicators/wind_speed_kts 10
set sim/flightmodel/engine/ENGN_running 1,1
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
expect log found 'KFCM' within 1
seconds 2
click-text "^File flight plan$" within 10
frames 2
click-text "^KFCM$"
key ctrl+a
type KLVN
key TAB
key ctrl+a
type KFCM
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
type "STUBR"
click-text "^Manual runway selection$"
fly-to 44.8580 -93.7800 2500 140 within 120
pace 1
click-text "^Insert Flightplan$"
expect log "Flight Plan filed: " within 60
pace 0
seconds 2
command Vorlane/autofly_toggle
expect file Vorlane.autopilot.log "\[EVENT=CLEARED_TO_LAND\] \[agent=USER\]" within 1200
command Vorlane/autofly_toggle
command sim/operation/pause_toggle
land 44.82880 -93.46880 101
seconds 20
taxi-to 44.82636 -93.46082 10
seconds 5
)scn";

}  // namespace

// Flying Cloud: told after touchdown to vacate 10R and contact ground on 121.700 when
// vacated, the user leaves the runway, tunes ground as told and only then reads the
// instruction back; he calls ground there and is given the way to a parking. Before, his
// readback waited for the tower's frequency he had left, the radio box offered nothing and
// ground was never called.
TEST(FrequencyDeadEndsScenario, AtFlyingCloudAUserWhoTunedGroundOffTheRunwayReadsTheVacateBackThere) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const std::string root = realRoot("kfcm-vacate", {"KLVN", "KFCM"},
                                      "[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n"
                                      "[Radio]\ncheckSquawkCode=false\nisSpeechActivated=true\n");
    const std::string scenario = std::string(kLandedAtFlyingCloud) +
                                 "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700\n"
                                 "seconds 5\n"
                                 "answer-readbacks on\n"
                                 "click-text \"^Ground initial call$\" within 60\n"
                                 "expect speech \"^Delta one two tree four , taxi to\" within 120\n"
                                 "seconds 10\n";
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer,seed=1");
    const Flight f = flyFrom(root, "kfcm-vacate", scenario, VORLANE_TEST_XPL);
    ASSERT_EQ(f.process.exitCode, 0) << tail(f.process.output) << "\n" << transcript(f);
    expectInOrder(f, {"cleared to land",
                      "vacate runway one zero right , contact ground on one two one decimal seven zero zero +when "
                      "vacated",
                      "^Vacating runway one zero right , ground on one two one decimal seven",
                      "Ground, .*runway one zero right +vacated, request taxi to parking",
                      "^Delta one two tree four , taxi to", "^[Tt]axi to .*, Delta one two tree four"});
}

// Zoersel (a tower alone, 123.800) to Kleine Brogel. The user files a VFR plan at the stand,
// the runway left to the plugin, and takes off without calling anyone. Told he was not
// cleared for departure, he reads that back and tunes the Center he is sent to; it hands him
// to Kleine Brogel's Approach (122.500), which hands him to its tower (122.100), and he makes
// the first call to each that the radio box offers. Every call and hand-off names Kleine
// Brogel, as when the clearance was asked at the stand. Before, only the clearance named the
// arrival: the calls began " approach," and " Tower," and Approach was Zoersel's.
TEST(FrequencyDeadEndsScenario, AUserWhoTookOffUnclearedCallsTheArrivalsFacilitiesByItsName) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const Flight f = fly("ebzr-uncleared", {"EBZR", "EBBL"},
                         placedInWind50("51.25700 4.73970 50", "123800") + filedVfr("EBZR", "EBBL") +
                             R"scn(answer-readbacks on
seconds 5
fly-to 51.2650 4.7560 500 80 within 120
expect speech "not cleared for departure" within 120
seconds 20
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 134650
)scn" + kOnToKleineBrogelsTower +
                             R"scn(expect speech "Tower, .*november seven tree eight victor lima" within 60
seconds 10
)scn");
    ASSERT_EQ(f.process.exitCode, 0) << tail(f.process.output) << "\n" << transcript(f);
    expectInOrder(
        f, {"^november seven tree eight victor lima , you were not cleared for departure",
            "contact KLEINE BROGEL approach on one two two decimal five",
            "^KLEINE BROGEL approach, .*november seven tree eight victor lima", "[Tt]ower on one two two decimal one",
            "^KLEINE BROGEL Tower, .*november seven tree eight victor lima"});
    for (const std::string& s : f.said) {
        EXPECT_FALSE(!s.empty() && s[0] == ' ') << "a call without its facility's name: " << s;
        EXPECT_EQ(s.find("Zoersel approach"), std::string::npos) << s;
    }
}

// Flying Cloud: told after touchdown to vacate 10R and contact ground on 121.700 when
// vacated, the user leaves the runway, tunes ground as told and there asks for the
// instruction again. His "say again" and the tower's repeat are heard on ground's frequency,
// where he reads the repeat back, calls ground and is given the way to a parking. Before,
// both waited for the tower's frequency he had left and nothing more was said.
TEST(FrequencyDeadEndsScenario, AtFlyingCloudAUserWhoTunedGroundOffTheRunwayIsAnsweredThereWhenHeSaysAgain) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const std::string root = realRoot("kfcm-say-again", {"KLVN", "KFCM"},
                                      "[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n"
                                      "[Radio]\ncheckSquawkCode=false\nisSpeechActivated=true\n");
    const std::string scenario = std::string(kLandedAtFlyingCloud) +
                                 "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700\n"
                                 "seconds 5\n"
                                 "click-text \"^Say again$\" within 60\n"
                                 "expect speech \"^(Say again|Repeat last|Missed that)\" within 60\n"
                                 "answer-readbacks on\n"
                                 "expect speech \"^Vacating runway one zero right\" within 90\n"
                                 "click-text \"^Ground initial call$\" within 60\n"
                                 "expect speech \"^Delta one two tree four , taxi to\" within 120\n"
                                 "seconds 10\n";
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer,seed=1");
    const Flight f = flyFrom(root, "kfcm-say-again", scenario, VORLANE_TEST_XPL);
    ASSERT_EQ(f.process.exitCode, 0) << tail(f.process.output) << "\n" << transcript(f);
    expectInOrder(f, {"vacate runway one zero right , contact ground on one two one decimal seven zero zero +when "
                      "vacated",
                      "^(Say again|Repeat last|Missed that)[^,]*, Delta one two tree four",
                      "vacate runway one zero right , contact ground on one two one decimal seven zero zero +when "
                      "vacated",
                      "^Vacating runway one zero right , ground on one two one decimal seven",
                      "Ground, .*runway one zero right +vacated, request taxi to parking",
                      "^Delta one two tree four , taxi to", "^[Tt]axi to .*, Delta one two tree four"});
}

}  // namespace file_FrequencyDeadEndsScenarioTest
