// Flights from real airports, in a simulator root that scripts/real-sim-root builds at test
// time from the world's data beside the repository (../shared/data/xplane-format): the
// plugin indexes the airports and reads the navigation data there, a plan typed into the
// form is filed and cleared, and the taxi clearance lights a route the pilot follows to
// the departure runway's holding point. Skipped when the world's data is missing. One
// arrival, to Seattle-Tacoma, is flown in the sample scenery, whose Seattle-Tacoma is the
// world's.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace file_RealAirportsScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kWorld = std::string(VORLANE_SOURCE_DIR) + "/../shared/data/xplane-format";
const std::string kScript = std::string(VORLANE_SOURCE_DIR) + "/scripts/real-sim-root";
const std::string kGlobalXp12 = "/Global Scenery/Global Airports/Earth nav data/apt.dat";
const std::string kGlobalXp11 = "/Resources/default scenery/default apt dat/Earth nav data/apt.dat";
const std::string kNavdata = "/Resources/plugins/Vorlane/navdata/";

bool haveWorld() { return std::filesystem::exists(kWorld + "/apt.dat.gz"); }

testsupport::ProcessResult realSimRoot(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kScript};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::runProcess(argv);
}

std::vector<std::vector<std::string>> rows(const std::string& path) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(testsupport::readFile(path));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (!w.empty()) out.push_back(w);
    }
    return out;
}

// The flow's phases from the "Transition:" lines, the first one's source included.
std::string phases(const std::string& log) {
    std::string out;
    static const std::regex line("Vorlane \\[ATCFlow\\] Transition: ([A-Z_]+) -> ([A-Z_]+)");
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        out += (out.empty() ? (*it)[1].str() + " " : " ") + (*it)[2].str();
    return out;
}

// The plugin's settings the tests start it with: started by itself and speaking; the same
// with no SID or STAR to pick; and as AutoFly flies it, with no welcome and no squawk check.
const char* const kSpeech = "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n";
const char* const kSpeechNoSidStar =
    "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n"
    "[Runway & SID/STAR Selection]\nskipSIDSTAR=true\n";
const char* const kAutoFly =
    "[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n[Radio]\ncheckSquawkCode=false\n";

// A simulator root cut for `airports` in a fresh folder named after `name` (the root is the
// folder's "root"), with `settings` as the plugin's settings once the cut succeeded.
struct CutRoot {
    std::string work, root;
    testsupport::ProcessResult built;
};

CutRoot cutRoot(const std::string& name, std::vector<std::string> airports, const std::string& settings) {
    CutRoot cut;
    cut.work = testsupport::makeTempDir(name);
    cut.root = cut.work + "/root";
    airports.insert(airports.end(), {"--out", cut.root});
    cut.built = realSimRoot(airports);
    if (cut.built.exitCode == 0)
        testsupport::writeFile(cut.root + "/Resources/plugins/Vorlane", "settings.ini", settings);
    return cut;
}

// A scenario's opening lines: the aircraft placed at `place` ("lat lon heading"), the wind
// from `windFrom` at `windKts` (no wind set when `windFrom` is empty), the engines, COM1 and
// the tail number set; once the plugin found `icao`, the plan form opened with the departure
// field left behind.
std::string scenarioOpening(const std::string& place, const std::string& windFrom, const std::string& windKts,
                            const std::string& engines, const std::string& com1, const std::string& icao) {
    std::string out = "place " + place + "\n";
    if (!windFrom.empty())
        out += "set sim/weather/aircraft/wind_now_direction_degt " + windFrom +
               "\nset sim/weather/wind_direction_degt " + windFrom +
               "\nset sim/cockpit2/gauges/indicators/wind_speed_kts " + windKts + "\n";
    out += "set sim/flightmodel/engine/ENGN_running " + engines +
           "\nset sim/cockpit2/radios/actuators/com1_frequency_hz_833 " + com1 +
           "\nset sim/aircraft/view/acf_tailnum 78,55,51,56,86,76\nexpect log found '" + icao +
           "' within 1\nseconds 3\nclick-text \"^File flight plan$\" within 10\nframes 2\nclick-text \"^" + icao +
           "$\"\nkey TAB\n";
    return out;
}

// After scenarioOpening, a VFR plan to `to` at `altitude` hundred feet filed and its
// clearance read back: with `runway` empty the runway chosen by hand and the clearance asked
// for, else runway `runway` picked in the dialog the filing opens; then COM1 set to `com1`
// where one is given.
std::string vfrCleared(const std::string& to, const std::string& altitude, const std::string& runway,
                       const std::string& com1 = "") {
    std::string out =
        "type " + to + "\nkey TAB\nkey TAB\nkey TAB\nkey END\nkey BACK\ntype " + altitude + "\nclick-text \"^VFR$\"\n";
    if (runway.empty())
        out +=
            "click-text \"^Manual runway selection$\"\nclick-text \"^Insert Flightplan$\"\nanswer-readbacks on\n"
            "click-text \"^Request VFR Clearance$\" within 600\n";
    else
        out += "click-text \"^Insert Flightplan$\"\nclick-text \"^Runway " + runway +
               "$\" within 600\nseconds 2\nclick-text \"^Confirm$\" within 600\nanswer-readbacks on\n";
    out += "expect speech \"[Rr]eadback correct\" within 90\nseconds 2\n";
    if (!com1.empty()) out += "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 " + com1 + "\n";
    return out;
}

// The VFR pilot's callsign, N7378VL, as ground says it, and his readback ending in it.
const std::string kVfrCallsign = "november seven tree eight victor lima";
const std::string kVfrReadbackEnd = " , " + kVfrCallsign + " \\.$";

// The airline flights' callsign, DAL1234, as ground says it.
const std::string kDeltaCallsign = "Delta one two tree four";

// The taxi asked for, its instruction read back with the words `holdShort` (a pattern), and
// the lights followed to where they end.
std::string taxiHeldShort(const std::string& holdShort) {
    return "click-text \"^Request taxi$\" within 30\nexpect speech \"" + holdShort + kVfrReadbackEnd +
           "\" within 90\nseconds 2\nfollow-lights 15 within 600\n";
}

// The button `request` (a pattern after "Request ") pressed, and the clearance across runway
// `spoken` read back by `callsign`.
std::string crossingCleared(const std::string& request, const std::string& spoken,
                            const std::string& callsign = kVfrCallsign) {
    return "click-text \"^Request " + request + "$\" within 30\nexpect speech \"^Cross runway " + spoken +
           " , (will [^,]*, )?" + callsign + " \\.$\" within 60\n";
}

// The lights followed on (at `kts`) once a crossing is cleared, runway `runway` (a pattern)
// reported vacated, and ground's answer `heard` (a pattern).
std::string vacatedReported(const std::string& runway, const std::string& heard, const std::string& kts = "15") {
    return "seconds 2\nfollow-lights " + kts + " within 600\nclick-text \"^Report runway " + runway +
           " vacated$\" within 30\nexpect speech \"" + heard + "\" within 60\n";
}

// Flies `scenario` in xpsim in the simulator root `root` with the plugin, from the folder `work`.
testsupport::ProcessResult fly(const std::string& work, const std::string& root, const std::string& scenario,
                               const std::string& xp) {
    return testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                    "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scenario, "--fps", "10",
                                    "--xp", xp, "--verbose"});
}

// A flight with AutoFly in xpsim: the test build of the plugin (its developer switches on, as
// AutoFly's own log needs them) flies `scenario` in the root `root` from the folder `work`;
// the autopilot's log and the simulator's once it has ended.
struct AutoFlyRun {
    testsupport::ProcessResult run;
    std::string af, log;
};

AutoFlyRun flyAutoFly(const std::string& work, const std::string& root, const std::string& scenario) {
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer");
    AutoFlyRun r;
    r.run = testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster",
                                     "--sim-root", root, "--plugin", VORLANE_TEST_XPL, "--scenario", scenario, "--fps",
                                     "10", "--verbose"});
    r.af = testsupport::readFile(root + "/Vorlane.autopilot.log");
    r.log = testsupport::readFile(root + "/Log.txt");
    return r;
}

// The ends of the run's output and of the autopilot's log, for a failure's message.
std::string endsOf(const testsupport::ProcessResult& run, const std::string& af) {
    return run.output.substr(run.output.size() > 6000 ? run.output.size() - 6000 : 0) +
           "\n--- autopilot log (end) ---\n" + af.substr(af.size() > 20000 ? af.size() - 20000 : 0);
}
}  // namespace

// Bad arguments end with a line saying what is wrong and leave nothing behind: an ident is
// letters and digits as apt.dat writes them (never a path), an airport the world's apt.dat
// lacks is named (a zero typed for an O among them), a folder
// that already holds something is never written into, and world data that cannot be read
// leaves no half-built root.
TEST(RealSimRoot, BadArgumentsAreRefusedWithALineSayingWhy) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const std::string work = testsupport::makeTempDir("realroot-bad");
    const std::string full = work + "/full";
    testsupport::writeFile(full, "keep.txt", "mine\n");
    // World data that cannot be read: an apt.dat.gz that is no gzip file.
    const std::string broken = work + "/broken";
    testsupport::writeFile(broken, "apt.dat.gz", "no gzip here\n");
    struct Case {
        std::vector<std::string> args;
        std::string out;  // the folder given, checked afterwards
        const char* says;
    };
    const Case cases[] = {
        {{"LZ-B", "--out", work + "/a"}, work + "/a", "not an airport ident: 'LZ-B'"},
        {{"LZIB", "../../etc", "--out", work + "/b"}, work + "/b", "not an airport ident: '../../etc'"},
        {{"L0WW", "--out", work + "/c"}, work + "/c", "no airport L0WW in the apt.dat"},
        {{"LZIB", "ZZZQ", "--out", work + "/d"}, work + "/d", "no airport ZZZQ in the apt.dat"},
        {{"LZIB", "--out", full}, full, "exists and is not an empty folder"},
        {{"LZIB", "--out", work + "/e", "--data", work + "/nowhere"}, work + "/e", "no world data folder"},
        {{"LZIB", "--out", work + "/f", "--data", broken}, work + "/f", "cannot build the root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const testsupport::ProcessResult run = realSimRoot(c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.output.rfind("real-sim-root: ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Traceback"), std::string::npos) << run.output;
        if (c.out == full) {
            EXPECT_EQ(testsupport::readFile(full + "/keep.txt"), "mine\n");
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(full), {}), 1);
        } else {
            EXPECT_FALSE(std::filesystem::exists(c.out)) << "left behind: " << c.out;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(VORLANE_SOURCE_DIR "/../etc")) << "an ident was taken as a path";
}

// Puerto Montt, Balmaceda and Punta Arenas (270 and 430 nm legs): the airports whole in both
// simulator layouts; the navigation data of the way between them, also where it lies far
// from both ends of a leg (the fixes MANTI and PANOD, 186 nm and more from either end of
// the second), and no airway segment whose point the plugin's files lack; the localizer
// rows that the plugin's approaches are built from, in the plugin's layout, and none from
// far away.
TEST(RealSimRoot, TheAirportsAndTheWayBetweenThemInEveryLayout) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const std::string root = testsupport::makeTempDir("realroot-files") + "/root";
    const testsupport::ProcessResult run = realSimRoot({"SCTE", "SCBA", "SCCI", "--out", root});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("airway segments without"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(root + "\n"), std::string::npos) << run.output;

    const std::string apt = testsupport::readFile(root + kGlobalXp12);
    EXPECT_EQ(apt, testsupport::readFile(root + kGlobalXp11));
    EXPECT_EQ(apt.rfind("I\n1000 Version", 0), 0u) << apt.substr(0, 200);
    EXPECT_EQ(apt.substr(apt.size() - 4), "\n99\n");
    std::vector<std::string> airports;
    std::map<std::string, int> taxiNodes;
    std::string current;
    for (const auto& w : rows(root + kGlobalXp12)) {
        if ((w[0] == "1" || w[0] == "16" || w[0] == "17") && w.size() >= 5) airports.push_back(current = w[4]);
        if (w[0] == "1201") ++taxiNodes[current];
    }
    EXPECT_EQ(airports, (std::vector<std::string>{"SCTE", "SCBA", "SCCI"}));
    // Each record whole, to its last taxi node (the counts of the world's file).
    EXPECT_EQ(taxiNodes["SCTE"], 46);
    EXPECT_EQ(taxiNodes["SCBA"], 12);

    // Points by ident in the plugin's files: fixes (ident, region) and navaids.
    std::set<std::pair<std::string, std::string>> points;
    for (const auto& w : rows(root + kNavdata + "earth_fix.dat"))
        if (w.size() >= 5) points.insert({w[2], w[4]});
    std::map<std::string, std::vector<std::string>> ils;
    for (const auto& w : rows(root + kNavdata + "earth_nav.dat")) {
        if ((w[0] == "2" || w[0] == "3") && w.size() >= 10) points.insert({w[7], w[9]});
        if (w[0] == "4" && w.size() >= 11) ils[w[8]].push_back(w[10]);
    }
    for (const char* ident : {"MON", "TEN", "BAL", "MANTI", "PANOD"})
        EXPECT_TRUE(std::any_of(points.begin(), points.end(), [&](const auto& p) { return p.first == ident; }))
            << ident;
    int segments = 0;
    for (const auto& w : rows(root + kNavdata + "earth_awy.dat")) {
        if (w.size() != 11 || w[0] == "1100") continue;  // not a segment: the version line
        ++segments;
        EXPECT_TRUE(points.count({w[0], w[1]})) << w[0] << " " << w[1];
        EXPECT_TRUE(points.count({w[3], w[4]})) << w[3] << " " << w[4];
    }
    EXPECT_GT(segments, 50);
    // The ILS of Puerto Montt and Punta Arenas by their runways, where the plugin's ILS
    // table reads them; Frankfurt's is not in a root for Chile.
    EXPECT_EQ(ils["SCTE"], (std::vector<std::string>{"35"}));
    EXPECT_EQ(ils["SCCI"], (std::vector<std::string>{"25"}));
    EXPECT_EQ(ils.count("EDDF"), 0u);
}

namespace {

// A departure from a real airport's stand: the plan typed into the form with its route
// generated along the airways there, the IFR clearance, start-up and push-back, the taxi
// clearance read back and its lights followed to where they end.
struct Departure {
    std::vector<std::string> airports;  // the root's airports, the departure first
    std::string xp;                     // the simulator's layout: "11" or "12"
    std::string stand;                  // place LAT LON HDG
    std::string com1;                   // kHz of the facility the clearance is asked of
    std::string level;                  // the cruise level typed
    std::string ground = {};            // kHz tuned after the clearance, where delivery sends there
    bool pushBack = true;               // pushed back before the taxi (else taxies out ahead)
};

std::string departureScenario(const Departure& d) {
    const std::string& from = d.airports[0];
    const std::string& to = d.airports[1];
    return "place " + d.stand +
           "\nset sim/flightmodel/engine/ENGN_running 0,0\n"
           "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 " +
           d.com1 +
           "\nset sim/aircraft/view/acf_tailnum 78,55,51,56,86,76\n"
           "expect log found '" +
           from +
           "' within 1\n"
           // The navigation data's versions are read: no warning that SID and STAR will
           // not work, which the plugin flashes 5 s after start without them.
           "expect no-text \"navdata not found\" within 8\n"
           "click-text \"^File flight plan$\" within 10\nframes 2\n"
           "click-text \"^" +
           from + "$\"\nkey TAB\nkey ctrl+a\ntype " + to + "\nkey TAB\nkey TAB\nkey TAB\nkey ctrl+a\ntype " + d.level +
           "\nkey TAB\nkey ctrl+a\ntype DAL\nkey TAB\nkey ctrl+a\ntype 1234\n"
           // The airway graph and, at the filing, the fix cache are read on workers, whose
           // time is the wall clock's while xpsim runs frames as fast as they go: what waits
           // on them is given many simulated seconds.
           "click-text \"^Generate Random Flight Plan$\"\n"
           "expect text \"Generated [0-9]+ fix\\(es\\) via airways: " +
           from + " -> " + to +
           "\" within 600\n"
           "click-text \"^Manual runway selection$\"\n"
           "click-text \"^Insert Flightplan$\"\n"
           "answer-readbacks on\n"
           "click-text \"^Request IFR Clearance$\" within 600\n"
           "expect speech \"[Rr]eadback correct\" within 120\nseconds 3\n" +
           (d.ground.empty()
                ? std::string()
                : "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 " + d.ground + "\nseconds 2\n") +
           "click-text \"^Request engine startup\" within 30\n"
           "expect speech \"^Startup approved.*Delta one two tree four\" within 60\nseconds 2\n"
           "set sim/flightmodel/engine/ENGN_running 1,1\n" +
           std::string(d.pushBack ? "speed -3\nseconds 20\nspeed 0\n" : "") +
           "seconds 3\n"
           "click-text \"^Request taxi$\" within 30\n"
           // The readback (ground's own words may begin the same way, without the callsign last).
           "expect speech \"^Taxi to holding point runway .*Delta one two tree four *\\.\\s*$\" within 90\nseconds 3\n"
           "follow-lights 20 within 600\n";
}

// "zero four" -> "04", "tree five left" -> "35L".
std::string designator(const std::string& spoken) {
    static const std::map<std::string, std::string> words = {
        {"zero", "0"}, {"one", "1"},   {"two", "2"},   {"tree", "3"},  {"four", "4"}, {"five", "5"},  {"fife", "5"},
        {"six", "6"},  {"seven", "7"}, {"eight", "8"}, {"niner", "9"}, {"left", "L"}, {"right", "R"}, {"center", "C"}};
    std::string out;
    std::istringstream in(spoken);
    for (std::string w; in >> w;)
        if (words.count(w)) out += words.at(w);
    return out;
}

struct RunwayEnd {
    double lat = 0, lon = 0;            // the threshold
    double otherLat = 0, otherLon = 0;  // the opposite end
};

// The land runway ends of `ident` in an apt.dat, by designator.
std::map<std::string, RunwayEnd> runwayEnds(const std::string& aptDat, const std::string& ident) {
    std::map<std::string, RunwayEnd> out;
    std::string current;
    for (const auto& w : rows(aptDat)) {
        if ((w[0] == "1" || w[0] == "16" || w[0] == "17") && w.size() >= 5) current = w[4];
        if (current != ident || w[0] != "100" || w.size() < 20) continue;
        const double aLat = std::stod(w[9]), aLon = std::stod(w[10]), bLat = std::stod(w[18]), bLon = std::stod(w[19]);
        out[w[8]] = {aLat, aLon, bLat, bLon};
        out[w[17]] = {bLat, bLon, aLat, aLon};
    }
    return out;
}

}  // namespace

// Bratislava (X-Plane 12 layout), Puerto Montt (X-Plane 11 layout, southern and western
// hemispheres) and Halifax (a network of painted lines, whose numbers the taxi clearance never
// says as taxiways): the plugin indexes the departure and the destination, reads the navigation
// data's versions and generates a route along the real airways; the plan is cleared, and
// the taxi clearance lights a route from the stand to the holding point of the runway
// cleared, which is one of the airport's own, where the pilot following the lights stops:
// beside that runway, off its centreline, on its departure half.
TEST(RealAirportsScenario, FromARealStandThePlanIsClearedAndTheLightsLeadToTheRunwayCleared) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const Departure departures[] = {
        {{"LZIB", "LOWW"}, "12", "48.17011030 17.20221904 313.41", "118300", "90"},     // Stand 5
        {{"SCTE", "SCBA"}, "11", "-41.43340026 -73.09846180 260.19", "121900", "190"},  // Terminal 3
        // A network of painted lines named "Linear Feature 86" and the like.
        {{"CYHZ", "CYQI"}, "12", "44.88549805 -63.51427930 263.99", "123950", "180", "121900", false},
    };
    for (const Departure& d : departures) {
        SCOPED_TRACE(d.airports[0] + " -> " + d.airports[1] + ", X-Plane " + d.xp);
        const auto& [work, root, built] = cutRoot("realdep-" + d.airports[0], d.airports, kSpeech);
        ASSERT_EQ(built.exitCode, 0) << built.output;
        const std::string scenario = testsupport::writeFile(work, "departure.scn", departureScenario(d));
        const testsupport::ProcessResult run = fly(work, root, scenario, d.xp);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string log = testsupport::readFile(root + "/Log.txt");

        // Both airports indexed from the layout's global apt.dat.
        const std::string global = root + (d.xp == "11" ? kGlobalXp11 : kGlobalXp12);
        EXPECT_NE(run.output.find(d.airports[0] + " found in " + global), std::string::npos);
        EXPECT_NE(log.find("Arrival airport found: " + d.airports[1]), std::string::npos);
        EXPECT_NE(phases(log).find("IDLE PREFLIGHT CLEARANCE_ISSUED GROUND_READY ENGINE_STARTUP TAXI_READY TAXIING"),
                  std::string::npos)
            << phases(log);

        // The generated route's fixes are points of the plugin's navigation data.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            log, m,
            std::regex("Flight Plan filed: \\(" + d.airports[0] + "\\) ([A-Z0-9 ]+) \\(" + d.airports[1] + "\\)")))
            << log.substr(0, 6000);
        std::set<std::string> idents;
        for (const auto& w : rows(root + kNavdata + "earth_fix.dat"))
            if (w.size() >= 3) idents.insert(w[2]);
        for (const auto& w : rows(root + kNavdata + "earth_nav.dat"))
            if (w.size() >= 8) idents.insert(w[7]);
        std::istringstream route(m[1].str());
        int fixes = 0;
        for (std::string fix; route >> fix; ++fixes) EXPECT_TRUE(idents.count(fix)) << fix;
        EXPECT_GT(fixes, 0) << m[1];

        // The runway of the taxi clearance is the departure's own and the one cleared.
        ASSERT_TRUE(
            std::regex_search(run.output, m, std::regex("\\] Taxi to holding point runway ([a-z ]+?) +(via|\\.|,)")))
            << run.output;
        const std::string runway = designator(m[1]);
        // The taxiways it names are taxiways, never a painted line's number.
        std::smatch via;
        if (std::regex_search(run.output, via,
                              std::regex("\\] Taxi to holding point runway [a-z ]+? +via ([^.\n]*)\\."))) {
            EXPECT_FALSE(std::regex_search(via[1].str(), std::regex("(^|, )[0-9]+(,|$)"))) << via[0];
        }
        EXPECT_TRUE(std::regex_search(run.output, std::regex("cleared to .*[Rr]unway " + m[1].str()))) << runway << "\n"
                                                                                                       << run.output;
        const std::map<std::string, RunwayEnd> ends = runwayEnds(global, d.airports[0]);
        ASSERT_TRUE(ends.count(runway)) << runway;
        const RunwayEnd& end = ends.at(runway);

        // Where the lights ended: beside that runway, on its departure half.
        ASSERT_TRUE(
            std::regex_search(run.output, m,
                              std::regex("follow-lights: stopped where the row of lights ends after ([0-9.]+) m in "
                                         "[0-9.]+ s at (-?[0-9.]+) (-?[0-9.]+)")))
            << run.output;
        EXPECT_GT(std::stod(m[1]), 300.0) << "the lights lead from the stand";
        const double lat = std::stod(m[2]), lon = std::stod(m[3]);
        const double cosLat = std::cos(end.lat * M_PI / 180.0);
        const double runN = (end.otherLat - end.lat) * 111195.0, runE = (end.otherLon - end.lon) * 111195.0 * cosLat;
        const double length = std::hypot(runN, runE);
        const double n = (lat - end.lat) * 111195.0, e = (lon - end.lon) * 111195.0 * cosLat;
        const double along = (n * runN + e * runE) / length, across = std::fabs(n * runE - e * runN) / length;
        EXPECT_GT(across, 30.0) << "stopped on the runway";
        EXPECT_LT(across, 200.0) << "stopped away from runway " << runway;
        EXPECT_GT(along, -200.0) << runway;
        EXPECT_LT(along, length / 2) << "stopped by the far half of runway " << runway;
    }
}

namespace {

// The parking stands of `ident` in an apt.dat (rows 15 and 1300), by their names in lower
// case as ATC speaks them.
std::map<std::string, std::pair<double, double>> stands(const std::string& aptDat, const std::string& ident) {
    std::map<std::string, std::pair<double, double>> out;
    std::string current;
    std::istringstream in(testsupport::readFile(aptDat));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        if ((w[0] == "1" || w[0] == "16" || w[0] == "17") && w.size() >= 5) current = w[4];
        if (current != ident) continue;
        const size_t nameFrom = w[0] == "15" ? 4 : w[0] == "1300" ? 6 : 0;
        if (nameFrom == 0 || w.size() <= nameFrom) continue;
        std::string name;
        for (size_t i = nameFrom; i < w.size(); ++i) name += (name.empty() ? "" : " ") + w[i];
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        out[name] = {std::stod(w[1]), std::stod(w[2])};
    }
    return out;
}

}  // namespace

// Puerto Montt to Balmaceda gate to gate (data/scenarios/autofly-scte-scba.scn, X-Plane 11
// layout, a 9,000-ft peak on the way): the plan typed into the form at a cold stand, AutoFly
// and its robot user do the rest. The milestones come in order, no fault line is written,
// the flow runs from IDLE to LANDED, the landing is on the runway cleared, and the aircraft
// stops at the parking ATC named. At the departure runway's holding point the hand-off key
// keeps the tower it was handed to; after the touchdown the aircraft rolls on its gear.
TEST(RealAirportsScenario, AWholeFlightFromPuertoMonttToBalmacedaStopsAtItsParking) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realflight-scte", {"SCTE", "SCBA"}, kAutoFly);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer");
    const testsupport::ProcessResult run = testsupport::runProcess(
        {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin",
         VORLANE_TEST_XPL, "--scenario", std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/autofly-scte-scba.scn",
         "--fps", "10", "--xp", "11", "--quiet"});
    const std::string af = testsupport::readFile(root + "/Vorlane.autopilot.log");
    const std::string log = testsupport::readFile(root + "/Log.txt");
    ASSERT_EQ(run.exitCode, 0) << run.output << "\n--- autopilot log (end) ---\n"
                               << af.substr(af.size() > 20000 ? af.size() - 20000 : 0);

    size_t at = 0;
    for (const char* event :
         {"IFR_CLEARED", "TAXI_APPROVED", "TAKEOFF_CLEARANCE", "AIRBORNE", "CLEARED_FL", "CENTER_HANDOFF",
          "CLEARED_TO_LAND", "TOUCHDOWN", "LANDED", "RUNWAY_VACATED", "PARKING_REACHED"}) {
        const size_t found = af.find(std::string("[EVENT=") + event + "] ", at);
        ASSERT_NE(found, std::string::npos) << event << " after the events before it";
        at = found;
    }
    for (const char* fault : {"HANDOFF_STUCK", "TAXI_SHARED_TARGET_MISSING", "GROUND_TAXI_AIRBORNE", "TOUCHDOWN_MISSED",
                              "TAXI_RAIL_SYNC_REJECT", "MISSED_APPROACH_AUTO", "WARNING_AUTODISMISS"})
        EXPECT_EQ(af.find(fault), std::string::npos) << fault;
    EXPECT_NE(phases(log).find("IDLE PREFLIGHT CLEARANCE_ISSUED"), std::string::npos) << phases(log);
    EXPECT_NE(phases(log).find("TAXIING HOLDING_POINT TAKEOFF_CLEARED DEPARTURE ENROUTE"), std::string::npos)
        << phases(log);
    EXPECT_NE(phases(log).find("APPROACH ARRIVAL_TOWER LANDED"), std::string::npos) << phases(log);
    EXPECT_EQ(log.find("LandingRunway ----: landed on"), std::string::npos) << "no other runway than the cleared one";
    EXPECT_EQ(log.find("src=handleReadbackTimeout"), std::string::npos) << "no readback timed out";

    // Stopped at the parking ATC named, one of Balmaceda's stands.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        af, m, std::regex("EVENT=PARKING_REACHED\\] \\[agent=USER\\] hold at parking=([^\\n]+?) dist=")));
    const auto named = stands(root + kGlobalXp11, "SCBA");
    ASSERT_TRUE(named.count(m[1].str())) << m[1];
    const auto [standLat, standLon] = named.at(m[1].str());
    const size_t report = log.rfind("Test build: aircraft paused=");
    ASSERT_NE(report, std::string::npos);
    const std::string line = log.substr(report, log.find('\n', report) - report);
    ASSERT_TRUE(std::regex_search(line, m, std::regex("lat=([-0-9.]+) lon=([-0-9.]+)"))) << line;
    const double north = (std::stod(m[1]) - standLat) * 111195.0;
    const double east = (std::stod(m[2]) - standLon) * 111195.0 * std::cos(standLat * M_PI / 180.0);
    EXPECT_LT(std::hypot(north, east), 15.0) << line;
}

namespace {

using LatLon = std::pair<double, double>;

// Metres north and east of `from`, on a plane tangent there.
std::pair<double, double> metresFrom(const LatLon& from, const LatLon& to) {
    return {(to.first - from.first) * 111195.0,
            (to.second - from.second) * 111195.0 * std::cos(from.first * M_PI / 180.0)};
}

double metresBetween(const LatLon& a, const LatLon& b) {
    const auto [north, east] = metresFrom(a, b);
    return std::hypot(north, east);
}

// How far `at` lies along the runway from its threshold `end`, and off its centre line, in
// metres.
std::pair<double, double> alongAndAcross(const RunwayEnd& end, const LatLon& at) {
    const auto [runN, runE] = metresFrom({end.lat, end.lon}, {end.otherLat, end.otherLon});
    const auto [n, e] = metresFrom({end.lat, end.lon}, at);
    const double length = std::hypot(runN, runE);
    return {(n * runN + e * runE) / length, std::fabs(n * runE - e * runN) / length};
}

double runwayLength(const RunwayEnd& end) { return metresBetween({end.lat, end.lon}, {end.otherLat, end.otherLon}); }

// Where each row of lights ended, in order, from a run's follow-lights lines.
std::vector<std::pair<double, double>> lightStops(const std::string& output) {
    std::vector<std::pair<double, double>> stops;
    static const std::regex stopped("follow-lights: stopped where the row of lights ends after [0-9.]+ m in [0-9.]+ s "
                                    "at (-?[0-9.]+) (-?[0-9.]+)");
    for (std::sregex_iterator it(output.begin(), output.end(), stopped), end; it != end; ++it)
        stops.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    return stops;
}

// The lines the run's speech said, in order.
std::string spokenLines(const std::string& output) {
    std::string said;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[speech ", 0) == 0) said += line + "\n";
    return said;
}

// Metres north of the centre line of a runway whose end e faces west.
double northOf(const RunwayEnd& e, const std::pair<double, double>& at) {
    const double cosLat = std::cos(e.lat * M_PI / 180.0);
    const double runN = (e.otherLat - e.lat) * 111195.0, runE = (e.otherLon - e.lon) * 111195.0 * cosLat;
    const double n = (at.first - e.lat) * 111195.0, east = (at.second - e.lon) * 111195.0 * cosLat;
    return (runN * east - runE * n) / std::hypot(runN, runE);
}

// From the taxi instruction on: the lights followed (at `kts`) to the bar of runway `runway`
// (`spoken` as ground says it, to `callsign`), its crossing asked for and cleared, the lights
// followed on, the runway reported vacated, and ground's "continue taxi, hold short" of the
// same runway once more.
std::string crossedAndHeldShortAgain(const std::string& runway, const std::string& spoken, const std::string& callsign,
                                     const std::string& kts) {
    return "follow-lights " + kts + " within 600\n" + crossingCleared("cross runway " + runway, spoken, callsign) +
           vacatedReported(runway, "continue taxi, hold short runway " + spoken, kts) + "seconds 2\n";
}

// The run's rows of lights ended twice: at the bar of runway end `end` (of `ident` in the
// apt.dat `aptDat`) on the side its route came from (`fromSide`, the sign of northOf there),
// and, once the runway was crossed and reported vacated, on its far side, held short of it
// again.
void expectHeldShortOnBothSides(const testsupport::ProcessResult& run, const std::string& aptDat,
                                const std::string& ident, const std::string& end, double fromSide) {
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_EQ(stops.size(), 2u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(aptDat, ident);
    ASSERT_TRUE(ends.count(end)) << end;
    EXPECT_GT(fromSide * northOf(ends.at(end), stops[0]), 20.0) << "held short of " << end;
    EXPECT_LT(fromSide * northOf(ends.at(end), stops[1]), -20.0)
        << "across " << end << ", held short of it again on its far side";
}

}  // namespace

// Flying Cloud (X-Plane 12 layout): from the stand "FBO - Executive", south of both
// parallels, to 28R, the far one, the route crosses 10R/28L at its threshold and then 28R
// a hundred metres from its own threshold, to the holding point on 28R's north side. A user
// who files the plan (delivery and ground share 121.700) and follows the lights is told to
// hold short of 10R, is cleared across it, is told to hold short of 28R once 10R is
// reported vacated, stops at 28R's bar, and crosses 28R only after its own crossing
// clearance: the runway the flight is about to take off from is crossed as any other.
TEST(RealAirportsScenario, AtFlyingCloudTheDepartureRunwayIsCrossedOnlyOnceGroundClearsIt) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realcross-kfcm", {"KFCM", "KSTP"}, kSpeech);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    // The readbacks the pilot gives (the ground's instruction, then each crossing clearance)
    // are waited for before the lights are followed: the lights lead on once they are given.
    const std::string scenario = testsupport::writeFile(
        work, "kfcm.scn",
        scenarioOpening("44.82487341 -93.45127169 219.61", "280", "8", "0,0", "121700", "KFCM") + R"scn(key ctrl+a
type KSTP
key TAB
key TAB
key TAB
key ctrl+a
type 50
key TAB
key ctrl+a
type DAL
key TAB
key ctrl+a
type 1234
click-beside-text 50 -25 "^Flight Plan Waypoints$"
key ctrl+a
type "MSP"
click-text "^Insert Flightplan$"
click-text "^Runway 28R$" within 600
seconds 2
click-text "^Confirm$" within 600
answer-readbacks on
expect speech "[Rr]eadback correct" within 120
seconds 2
click-text "^Request engine startup" within 30
expect speech "[Ss]tartup (is )?approved" within 60
seconds 2
set sim/flightmodel/engine/ENGN_running 1,1
click-text "^Request taxi$" within 30
expect speech "^(Via [^.]*, h|H)old short runway one zero right , Delta one two tree four \.$" within 90
seconds 2
follow-lights 20 within 600
)scn" + crossingCleared("cross runway (10R|28L)", "one zero right", kDeltaCallsign) +
            vacatedReported("(10R|28L)", "continue taxi, hold short runway two eight right", "20") + "seconds 2\n" +
            crossingCleared("cross runway 28R", "two eight right", kDeltaCallsign) +
            "seconds 2\nfollow-lights 20 within 600\n");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Where each row of lights ended: at the bar of 10R, at the bar of 28R (after 10R), and
    // at the holding point beyond 28R.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_EQ(stops.size(), 3u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KFCM");
    ASSERT_TRUE(ends.count("28R") && ends.count("28L"));
    const RunwayEnd& r28R = ends.at("28R");
    const RunwayEnd& r28L = ends.at("28L");
    EXPECT_LT(northOf(r28L, stops[0]), -20.0) << "held short of 10R, south of it";
    EXPECT_GT(northOf(r28L, stops[1]), 20.0) << "across 10R";
    EXPECT_LT(northOf(r28R, stops[1]), -20.0) << "held short of 28R, south of it, until its crossing was cleared";
    EXPECT_GT(northOf(r28R, stops[2]), 20.0) << "across 28R once cleared";
}

// Balmaceda (X-Plane 11 layout): runway 09/27's own links in the taxi network are broken in
// its middle, so the way from 'Aeroclub 1', south of the runway, to 27 comes onto the runway,
// leaves it to the north and comes back onto it from taxiway N. A user who files the plan,
// picks 27 and follows the lights is told to hold short of 27, is cleared across it, is told
// to hold short of it again once it is reported vacated, and stops north of it: the aircraft
// comes back onto the runway only on a clearance of its own.
TEST(RealAirportsScenario, AtBalmacedaARunwayLeftToItsFarSideIsClearedAgainBeforeItIsEntered) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realcross-scba", {"SCBA", "SCTE"}, kSpeech);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario = testsupport::writeFile(
        work, "scba.scn",
        scenarioOpening("-45.91889698 -71.69799441 115.85", "", "", "0,0", "121900", "SCBA") + R"scn(key ctrl+a
type SCTE
key TAB
key TAB
key TAB
key ctrl+a
type 190
key TAB
key ctrl+a
type DAL
key TAB
key ctrl+a
type 1234
click-text "^Generate Random Flight Plan$"
expect text "Generated [0-9]+ fix\(es\) via airways: SCBA -> SCTE" within 600
click-text "^Insert Flightplan$"
click-text "^Runway 27$" within 600
seconds 2
click-text "^Confirm$" within 600
answer-readbacks on
expect speech "[Rr]eadback correct" within 120
seconds 3
click-text "^Request engine startup" within 30
expect speech "^Startup approved.*Delta one two tree four" within 60
seconds 2
set sim/flightmodel/engine/ENGN_running 1,1
speed -3
seconds 10
speed 0
seconds 3
click-text "^Request taxi$" within 30
expect speech "[Hh]old short runway two seven , Delta one two tree four \.$" within 90
seconds 2
)scn" + crossedAndHeldShortAgain("27", "two seven", kDeltaCallsign, "20"));
    const testsupport::ProcessResult run = fly(work, root, scenario, "11");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Where each row of lights ended: at the bar south of 09/27, then north of it.
    expectHeldShortOnBothSides(run, root + kGlobalXp11, "SCBA", "27", -1.0);
}

// At Punta Arenas, where the route ends on the departure runway: ground's hand-off to the
// tower heard and read back, COM1 set to the tower, and the take-off asked for and cleared.
const std::string kTakeoffFromPuntaArenasTower =
    "expect speech \"^Contact tower on one one eight decimal seven zero zero , november seven tree eight victor "
    "lima \\.$\" within 90\nseconds 2\nset sim/cockpit2/radios/actuators/com1_frequency_hz_833 118700\n"
    "click-text \"^(Report ready for takeoff|Request takeoff)$\" within 60\nexpect text \"cleared for takeoff\" "
    "within 60\n";

// Punta Arenas (X-Plane 12 layout): the taxi network has no hold-short line, and its way to
// 07 runs along runway 12 from taxiway N onto 07, where it ends 600 m from the threshold (an
// intersection departure). From N west of runway 01, a VFR pilot who follows the lights is
// told to hold short of 12 and is cleared across it; the lights lead along 12 onto 07 with
// no place to hold short of 07 between them. Once 12 is reported vacated, ground hands the
// aircraft to the tower (it is on 07: no "continue taxi" to it), where the take-off exchange
// is offered and answered. The pilot sat on 07 with nothing to ask for: the entry onto 07
// waited for a clearance of its own that could only be asked for at its bar, on runway 12
// behind the aircraft.
TEST(RealAirportsScenario, AtPuntaArenasARouteOffRunway12Onto07EndsWithTheTakeoffExchange) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realentry-scci", {"SCCI", "SCBA"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario =
        testsupport::writeFile(work, "scci.scn",
                               scenarioOpening("-53.00349400 -70.85861600 254.0", "70", "8", "1,1", "121900", "SCCI") +
                                   vfrCleared("SCBA", "45", "") + taxiHeldShort("[Hh]old short runway one two") +
                                   crossingCleared("cross runway 12", "one two") +
                                   "seconds 2\nfollow-lights 15 within 600\nclick-text \"^Report runway 12 vacated$\" "
                                   "within 30\n" +
                                   kTakeoffFromPuntaArenasTower);
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Off 12 the aircraft is on 07: ground hands it to the tower, and sends it on to no runway.
    EXPECT_EQ(run.output.find("continue taxi to runway"), std::string::npos) << run.output;

    // The lights ended at 12's bar, then on 07's centre line where the route ends.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_EQ(stops.size(), 2u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "SCCI");
    ASSERT_TRUE(ends.count("07") && ends.count("12"));
    EXPECT_GT(std::fabs(northOf(ends.at("12"), stops[0])), 20.0) << "held short of 12";
    EXPECT_LT(std::fabs(northOf(ends.at("07"), stops[1])), 15.0) << "on 07 where the route ends";
}

// Chiang Rai (X-Plane 12 layout): the taxi network is painted lines alone, and the apron's
// lines meet runway 03/21 about 1.3 km down 03, nowhere near its end. The route a user at
// the ramp is cleared along ends there, on 03's pavement: the lights lead to the bar, the
// runway is entered once the tower (the airport's only controller) clears it, and the
// take-off goes from where the lines meet it. Without a route the taxi was cleared, no
// lights were laid and nothing more was offered.
TEST(RealAirportsScenario, AtChiangRaiTheLightsLeadOntoTheRunwayWhereThePaintedLinesMeetIt) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realentry-vtct", {"VTCT", "VTCC"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario =
        testsupport::writeFile(work, "vtct.scn",
                               scenarioOpening("19.95434538 99.88005442 299.0", "30", "8", "1,1", "118400", "VTCT") +
                                   vfrCleared("VTCC", "45", "") + taxiHeldShort("[Hh]old short runway zero tree") +
                                   crossingCleared("(runway entry|cross runway) 03", "zero tree") + R"scn(seconds 2
follow-lights 15 within 600
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The lights ended at 03's bar, then on 03's pavement well down it, where the lines meet it.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_EQ(stops.size(), 2u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "VTCT");
    ASSERT_TRUE(ends.count("03"));
    const RunwayEnd& r03 = ends.at("03");
    EXPECT_GT(std::fabs(northOf(r03, stops[0])), 22.5) << "held short of 03, off its pavement";
    EXPECT_LT(std::fabs(northOf(r03, stops[1])), 22.5) << "on 03's pavement (45 m wide)";
    const double down = alongAndAcross(r03, stops[1]).first;
    EXPECT_GT(down, 1000.0) << "where the lines meet 03, not at its end";
    EXPECT_LT(down, runwayLength(r03)) << "short of 21's end";
}

// Yarmouth (X-Plane 12 layout), in a north-west wind: the painted lines from the Terminal
// meet runway 33 only past its middle, and the route comes onto it there and back-tracks
// along it to its threshold. The user is told to hold short of 33, then to enter it and
// backtrack: never to cross the runway he takes off from, nor to report at a holding point he
// never meets. The lights lead to the bar, then along 33 to its threshold, where the tower
// clears the take-off.
TEST(RealAirportsScenario, AtYarmouthTheRunwayEnteredPastItsMiddleIsBackTrackedNotCrossed) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realbacktrack-cyqi", {"CYQI", "CYHZ"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario = testsupport::writeFile(
        work, "cyqi.scn",
        scenarioOpening("43.83015911 -66.08773777 267.67", "315", "12", "1,1", "123000", "CYQI") +
            vfrCleared("CYHZ", "45", "33") + taxiHeldShort("[Hh]old short runway tree tree") +
            R"scn(click-text "^Request (runway entry|cross runway) 33$" within 30
expect speech "^Enter runway tree tree +and backtrack, will report ready, november seven tree eight victor lima \.$" within 60
seconds 2
follow-lights 15 within 600
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // What was said: no crossing of 33 and no report at a holding point on the way along it
    // (the one he is taxied to is where he holds short of 33, before he enters it).
    std::string said;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[speech ", 0) == 0) said += line + "\n";
    EXPECT_TRUE(std::regex_search(said, std::regex("lima , (enter runway tree tree +and backtrack|backtrack runway tree tree ), report ready"))) << said;
    EXPECT_EQ(said.find("ross runway tree tree"), std::string::npos) << said;
    EXPECT_FALSE(std::regex_search(said, std::regex("(on|at the) holding point"))) << said;

    // The lights ended at 33's bar, off its pavement, then on it at its threshold.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_EQ(stops.size(), 2u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "CYQI");
    ASSERT_TRUE(ends.count("33"));
    const RunwayEnd& r33 = ends.at("33");
    EXPECT_GT(std::fabs(northOf(r33, stops[0])), 23.0) << "held short of 33, off its pavement";
    EXPECT_LT(std::fabs(northOf(r33, stops[1])), 23.0) << "on 33's pavement (46 m wide)";
    EXPECT_LT(alongAndAcross(r33, stops[1]).first, 100.0) << "at 33's threshold, back-tracked to it";
}

// Bergen (X-Plane 12 layout): the taxi network is painted lines alone, and the node nearest
// 35's end that the apron reaches lies on a taxiway line 245 m east of the runway.
// The route a user at Ramp 42 is cleared along goes on to where the lines meet 35, some 330 m
// from its threshold: the lights lead to the bar, ground clears the runway, and once the
// aircraft stands on 35 at the end of the lights the tower clears the take-off. Before, the
// lights stopped on that line beside the runway, off it and short of any bar.
TEST(RealAirportsScenario, AtBergenTheLightsLeadOntoTheRunwayNotToALineBesideIt) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realentry-enbr", {"ENBR", "ENVA"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario =
        testsupport::writeFile(work, "enbr.scn",
                               scenarioOpening("60.29093611 5.22842062 178.41", "350", "8", "1,1", "121900", "ENBR") +
                                   vfrCleared("ENVA", "45", "") + taxiHeldShort("[Hh]old short runway tree five") +
                                   crossingCleared("(runway entry|cross runway) 35", "tree five") + R"scn(seconds 2
follow-lights 15 within 600
expect speech "^Contact tower on one one niner decimal one zero zero , november seven tree eight victor lima \.$" within 60
seconds 2
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 119100
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The lights ended at 35's bar, then on 35's centre line, the runway's far half ahead.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_EQ(stops.size(), 2u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "ENBR");
    ASSERT_TRUE(ends.count("35"));
    const RunwayEnd& r35 = ends.at("35");
    EXPECT_GT(std::fabs(northOf(r35, stops[0])), 22.5) << "held short of 35, off its pavement (45 m wide)";
    EXPECT_LT(std::fabs(northOf(r35, stops[0])), 150.0) << "at 35's bar, not on a line beside the runway";
    EXPECT_LT(std::fabs(northOf(r35, stops[1])), 22.5) << "on 35's pavement";
    const double down = alongAndAcross(r35, stops[1]).first;
    EXPECT_GT(down, 0.0) << "past 35's threshold";
    EXPECT_LT(down, runwayLength(r35) / 2.0) << "half the runway or more ahead";
}

// North Bay (X-Plane 12 layout): the taxi network is painted lines alone, and from the
// Voyageur Apron, pushed back, the nodes the way to 08 may begin at lie west of runway 18/36:
// the apron's lines stop at its edge. A user who files the plan, asks for taxi and follows
// the lights is told to hold short of 18, stops east of it, off its pavement, and is cleared
// across it. Before, the taxi clearance named no hold-short and the lights ran straight from
// the aircraft over the runway.
TEST(RealAirportsScenario, AtNorthBayTheWayOntoThePaintedLinesAcrossARunwayIsHeldShortAndCleared) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realjoin-cyyb", {"CYYB", "CYSB"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario = testsupport::writeFile(
        work, "cyyb.scn",
        scenarioOpening("46.3605344 -79.4213029 77.69", "65", "8", "1,1", "122950", "CYYB") +
            vfrCleared("CYSB", "45", "") + taxiHeldShort("(Via [^.]*, h|H)old short runway one eight") +
            crossingCleared("cross runway (18|36)", "one eight"));
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The lights ended east of 18/36, off its pavement (46 m wide), until it was cleared.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_GE(stops.size(), 1u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "CYYB");
    ASSERT_TRUE(ends.count("18"));
    EXPECT_LT(northOf(ends.at("18"), stops[0]), -23.0) << "held short of 18, east of its pavement";
}

// Boscombe Down (X-Plane 12 layout): the taxi network is painted lines alone, and from the
// shelter HAS 14, pushed back, the way to 05 begins where the line "rwy 05" does: on the 23R
// threshold of the narrow runway 05L/23R (its node a few centimetres out past the runway's
// end), and runs along that runway end to end. A user who asks for taxi is told to hold
// short of 05L, the lights end where the aircraft stands, on the shelter's side off the
// runway's pavement, and the crossing is offered to ask for. Before, the taxi clearance named
// no hold-short and the lights led straight onto the runway. (Ground and tower share one
// frequency here; the scenario tunes away and back for the hand-off to ground.)
TEST(RealAirportsScenario, AtBoscombeDownTheRunwayTheRouteBeginsOnIsHeldShortOf) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realjoin-egdm", {"EGDM", "EGHH"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario =
        testsupport::writeFile(work, "egdm.scn",
                               scenarioOpening("51.1576120 -1.7508417 56", "50", "8", "1,1", "130750", "EGDM") +
                                   vfrCleared("EGHH", "45", "05", "126700") +
                                   "seconds 2\nset sim/cockpit2/radios/actuators/com1_frequency_hz_833 130750\n" +
                                   taxiHeldShort("(Via [^.]*, h|H)old short runway zero five left") +
                                   "expect text \"^Request (runway entry|cross runway) (05L|23R)$\" within 30\n");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The lights ended off 05L/23R's pavement (12 m wide), on the shelter's side.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_GE(stops.size(), 1u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "EGDM");
    ASSERT_TRUE(ends.count("23R"));
    const double shelterSide = northOf(ends.at("23R"), {51.1576120, -1.7508417});
    const double stop = northOf(ends.at("23R"), stops[0]);
    EXPECT_GT(stop * shelterSide, 0.0) << "held on the shelter's side";
    EXPECT_GT(std::fabs(stop), 6.0) << "held off the runway's pavement";
}

// Waukesha (X-Plane 12 layout): the taxi network is painted lines alone, and the way from the
// North Ramp, east of runway 18/36, to 10 crosses 18/36 near its 18 end, runs 40 m clear of
// it on the west side and crosses back 90 m further down, then crosses it once more on to
// 10. A user who asks for taxi is told to hold short of 18, is cleared across it, is told to
// hold short of it again once it is reported vacated, and stops west of it: the aircraft
// comes back onto the runway only on a clearance of its own. Before, the second meeting, so
// near the first, was taken for the first again: the lights led back across 18 with no hold
// short and no clearance.
TEST(RealAirportsScenario, AtWaukeshaARunwayCrossedBackSoonAfterIsClearedAgainBeforeItIsEntered) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realcross-kues", {"KUES", "KMWC"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario =
        testsupport::writeFile(work, "kues.scn",
                               scenarioOpening("43.0423961 -88.2313238 40.0", "100", "8", "1,1", "128700", "KUES") +
                                   vfrCleared("KMWC", "45", "", "121600") +
                                   R"scn(seconds 2
click-text "^Request taxi$" within 30
expect speech "(Via [^.]*, h|H)old short runway one eight , november seven tree eight victor lima \.$" within 90
seconds 2
)scn" + crossedAndHeldShortAgain("18", "one eight", kVfrCallsign, "15"));
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Where each row of lights ended: at the bar east of 18/36, then west of it.
    expectHeldShortOnBothSides(run, root + kGlobalXp12, "KUES", "18", -1.0);
}

// Willow Run (X-Plane 12 layout): the taxi network is painted lines alone, and 05R/23L and
// 09R/27L begin side by side there. From the hold short at B, north-west of both, the way to
// 09R crosses 05L, then 05R and 09R by their ends to the holding point south of them, both
// held short of at one bar. A user who follows the lights is told to hold short of 05L, is
// cleared across it, is told to hold short of 05R and 09R once 05L is reported vacated, asks
// for both at that bar and is cleared across both at once, and reports both vacated once
// clear of them. Before, ground cleared 05R alone; the lights then ended at 09R's bar a few
// metres on, at the same painted line, where the pilot had nothing to ask for: 09R's
// crossing was not current while 05R, not yet crossed, was not reported vacated.
TEST(RealAirportsScenario, AtWillowRunTwoRunwaysHeldShortOfAtOneBarAreClearedTogether) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realcross-kyip", {"KYIP", "KARB"}, kSpeech);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string both = "zero five right +and runway zero niner right";
    const std::string scenario = testsupport::writeFile(
        work, "kyip.scn",
        scenarioOpening("42.23290910 -83.54234771 138.00", "090", "8", "1,1", "121750", "KYIP") +
            vfrCleared("KARB", "45", "09R") + taxiHeldShort("[Hh]old short runway zero five left") +
            crossingCleared("cross runway 05L", "zero five left") + "seconds 2\nfollow-lights 15 within 600\n" +
            "click-text \"^Report runway 05L vacated$\" within 30\nexpect speech \"continue taxi, hold short runway " +
            both + " \\.\" within 60\nseconds 2\nfollow-lights 15 within 600\n" +
            crossingCleared("cross runway 05R and runway 09R", both) + "seconds 2\nfollow-lights 15 within 600\n" +
            "click-text \"^Report runway 05R and runway 09R vacated$\" within 60\nexpect speech \"runway " + both +
            " +vacated\\.$\" within 60\nseconds 10\n");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("not authorized to cross"), std::string::npos) << run.output;

    // Where the rows of lights ended: short of both runways at their bar (north of 09R,
    // north-west of 05R), then at the holding point beyond both.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_GE(stops.size(), 3u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KYIP");
    ASSERT_TRUE(ends.count("27L") && ends.count("23L"));
    const std::pair<double, double>& bar = stops[stops.size() - 2];
    EXPECT_GT(northOf(ends.at("27L"), bar), 20.0) << "held short of 09R";
    EXPECT_GT(northOf(ends.at("23L"), bar), 20.0) << "held short of 05R";
    EXPECT_LT(northOf(ends.at("27L"), stops.back()), -20.0) << "across 09R";
    EXPECT_LT(northOf(ends.at("23L"), stops.back()), -20.0) << "across 05R";
}

// AutoFly with the robot user, VFR from a stand of `icao` (COM1 on its ground `ground`) to
// `to` off `runway`: the runways at one bar are asked for and cleared together (`cleared`,
// the pilot's readback), then the take-off; nobody says a runway was crossed without a
// clearance, and no hand-off is left stuck.
void clearedTogetherAtOneBar(const std::string& tag, const std::string& icao, const std::string& to,
                             const std::string& place, const std::string& heading, const std::string& ground,
                             const std::string& runway, const std::string& cleared) {
    const auto& [work, root, built] = cutRoot(tag, {icao, to}, kAutoFly);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scn = testsupport::writeFile(work, tag + ".scn",
                                                   scenarioOpening(place, heading, "8", "1,1", ground, icao) +
                                                       vfrCleared(to, "45", runway) +
                                                       R"scn(answer-readbacks off
command Vorlane/autofly_toggle
command Vorlane/autofly_speed_cycle
command Vorlane/autofly_speed_cycle
expect file Vorlane.autopilot.log "\[EVENT=TAXI_APPROVED\] \[agent=USER\]" within 900
expect speech ")scn" + cleared + R"scn(" within 900
expect file Vorlane.autopilot.log "\[EVENT=TAKEOFF_CLEARANCE\] \[agent=USER\]" within 900
seconds 5
)scn");
    const auto [run, af, log] = flyAutoFly(work, root, scn);
    ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);
    EXPECT_EQ(run.output.find("not authorized to cross"), std::string::npos) << endsOf(run, af);
    for (const char* fault : {"HANDOFF_STUCK", "TAXI_SHARED_TARGET_MISSING"})
        EXPECT_EQ(af.find(fault), std::string::npos) << fault;
}

// The same way at Willow Run with AutoFly and its robot user, engaged once the plan is filed
// (to 09R, picked in the runway dialog) and cleared, up to the take-off clearance: it asks
// for 05R and 09R at their bar and is cleared across both. Before, it was cleared across 05R
// alone, the lights went on past 09R's bar with nothing it could ask for there, and ground
// told it that it had not been authorized to cross 09R.
TEST(RealAirportsScenario, AtWillowRunAutoFlyIsClearedAcrossTwoRunwaysHeldShortOfAtOneBar) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    clearedTogetherAtOneBar(
        "realflight-kyip", "KYIP", "KARB", "42.23290910 -83.54234771 138.00", "090", "121750", "09R",
        "^Cross runway zero five right +and runway zero niner right , (will [^,]*, )?november seven "
        "tree eight victor lima \\.$");
}

// Palma de Mallorca (X-Plane 12 layout): the taxi network is painted lines alone, and the way
// from Gate 01 to 24R comes up a line in line with runway 06C/24C from beyond its 06C end,
// runs along it end to end and leaves it beyond 24C for 24R. A user who asks for taxi is
// told to hold short of 06C, stops short of its end and rolls on only once cleared across.
// Before, the lights ran onto 06C/24C with no crossing: no hold short, no clearance.
TEST(RealAirportsScenario, AtPalmaARunwayComeOntoOverItsEndIsHeldShortOfAndCleared) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realend-lepa", {"LEPA", "LEIB"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario = testsupport::writeFile(
        work, "lepa.scn",
        scenarioOpening("39.54803458 2.72221224 31.92", "240", "8", "1,1", "121600", "LEPA") +
            vfrCleared("LEIB", "45", "24R", "121700") + taxiHeldShort("[Hh]old short runway zero six center") +
            crossingCleared("cross runway 06C", "zero six center") + R"scn(seconds 2
follow-lights 15 within 600
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The lights ended short of 06C's end, then on beyond it once the crossing was cleared.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_GE(stops.size(), 2u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "LEPA");
    ASSERT_TRUE(ends.count("06C"));
    const RunwayEnd& r06C = ends.at("06C");
    const auto down = [&](const LatLon& p) { return alongAndAcross(r06C, p).first; };
    EXPECT_LT(down(stops[0]), -10.0) << "held short of 06C's end";
    EXPECT_GT(down(stops[1]), 0.0) << "on past 06C's end once cleared";
}

// Long Beach (X-Plane 12 layout): the taxi network is painted lines alone, and taxiways J and
// C meet on the pavement of runway 12/30, 61 m wide, 28 m from its centre line. The way from
// Terminal Gate 10 to 25R comes along J and turns up C there, over the runway's pavement and
// off it again on the side it came from. A user who asks for taxi is told to hold short of
// 12/30, stops at J's bar short of the corner, and rolls on only once cleared round it; the
// crossing is reported vacated once off the pavement, and the lights lead on to 25R. Before,
// the lights ran over the runway's pavement with no crossing: no hold short, no clearance.
TEST(RealAirportsScenario, AtLongBeachACornerOnAWideRunwaysPavementIsHeldShortOfAndCleared) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realedge-klgb", {"KLGB", "KSNA"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario = testsupport::writeFile(
        work, "klgb.scn",
        scenarioOpening("33.81979253 -118.14624485 74.74", "250", "8", "1,1", "118150", "KLGB") +
            vfrCleared("KSNA", "45", "25R", "133000") + taxiHeldShort("[Hh]old short runway (one two|tree zero)") +
            crossingCleared("cross runway (12|30)", "(one two|tree zero)") + vacatedReported("(12|30)", "[Vv]acated"));
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The lights ended short of 12/30's pavement, then led on round the corner once cleared.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_GE(stops.size(), 2u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KLGB");
    ASSERT_TRUE(ends.count("30"));
    EXPECT_GT(northOf(ends.at("30"), stops[0]), 35.0) << "held short of 12/30, north of its pavement";
    EXPECT_GT(northOf(ends.at("30"), stops[1]), 35.0) << "led off 12/30's pavement";
    EXPECT_GT(std::hypot((stops[1].first - stops[0].first) * 111195.0,
                         (stops[1].second - stops[0].second) * 111195.0 * std::cos(stops[0].first * M_PI / 180.0)),
              300.0)
        << "on towards 25R once cleared";
}

// Miami (X-Plane 12 layout): the taxi network is painted lines alone, and the way from the
// UPS ramp, north of runway 08L, to 08L runs over the runway 10 m in from its threshold to
// the holding point on its south side. A user who asks for taxi is told to hold short of
// 08L, stops north of it, off its pavement (46 m wide), and rolls on only once cleared
// across. Before, the meeting was taken for the line-up at the threshold, left to the
// take-off clearance: the lights ran over the active runway with no hold short and no
// clearance.
TEST(RealAirportsScenario, AtMiamiTheDepartureRunwayCrossedAtItsThresholdIsHeldShortOfAndCleared) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realowncross-kmia", {"KMIA", "KFLL"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario = testsupport::writeFile(
        work, "kmia.scn",
        scenarioOpening("25.8054760 -80.3029314 160.0", "080", "8", "1,1", "120350", "KMIA") +
            vfrCleared("KFLL", "25", "08L", "121800") + taxiHeldShort("[Hh]old short runway zero eight left") +
            crossingCleared("cross runway 08L", "zero eight left"));
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The lights ended north of 08L, off its pavement, until it was cleared.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_GE(stops.size(), 1u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KMIA");
    ASSERT_TRUE(ends.count("08L"));
    EXPECT_LT(northOf(ends.at("08L"), stops[0]), -23.0) << "held short of 08L, north of its pavement";
}

// Barcelona (X-Plane 12 layout, a network of painted lines alone): the way from stand 11 of
// T2, pushed back 30 m, to 02 crosses 07L, then crosses 02 slantwise 390 m from its threshold, runs south beside
// it and crosses back over the threshold to the holding point on the side it came from. A user
// who asks for taxi and follows the lights is cleared across 02 to report it vacated, and once
// it is, held short of it again before the threshold. Before, the first crossing of 02 was
// cleared as its entry ("report ready at the holding point"), and the aircraft beside the
// runway, short of the threshold, was taken to be at its holding point, with 02 still to cross.
TEST(RealAirportsScenario, AtBarcelonaTheDepartureRunwayCrossedAndCrossedBackIsClearedEachTime) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realtwice-lebl", {"LEBL", "LERS"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    // Each crossing of 02 is cleared to be reported vacated.
    const std::string across02 =
        "seconds 2\nclick-text \"^Request cross runway 02$\" within 30\nexpect speech "
        "\"^Cross runway zero two , will report vacated, " +
        kVfrCallsign + " \\.$\" within 60\n";
    const std::string scenario = testsupport::writeFile(
        work, "lebl.scn",
        scenarioOpening("41.30415738 2.08719740 245.50", "020", "8", "1,1", "121800", "LEBL") +
            vfrCleared("LERS", "45", "02", "121700") + "speed -3\nseconds 10\nspeed 0\nseconds 3\n" +
            taxiHeldShort("[Hh]old short runway zero seven left") +
            crossingCleared("cross runway 07L", "zero seven left") +
            vacatedReported("07L", "[Hh]old short runway zero two") + across02 +
            vacatedReported("02", "[Hh]old short runway zero two") + across02 +
            "seconds 2\nfollow-lights 15 within 600\n");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Held short west of 02 (45 m wide), then east of it short of its threshold, then on over
    // the threshold to the west once cleared again.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_GE(stops.size(), 4u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "LEBL");
    ASSERT_TRUE(ends.count("02"));
    // Metres east of 02's centre line: to the right of its heading, as north of a westward one's.
    const auto east = [&](const std::pair<double, double>& p) { return northOf(ends.at("02"), p); };
    EXPECT_LT(east(stops[1]), -22.5) << "held short of 02 west of its pavement";
    EXPECT_GT(east(stops[2]), 22.5) << "held short of 02 again east of its pavement";
    EXPECT_LT(east(stops[3]), -22.5) << "on over the threshold once cleared";
}

namespace {

// The last light of each row of lights off the runway AutoFly laid, in the order laid.
std::vector<LatLon> exitLightEnds(const std::string& af) {
    static const std::regex guide("\\[EVENT=LANDING_VACATE_TAXI_GUIDE\\] .* last=\\(([-0-9.]+),([-0-9.]+)\\)");
    std::vector<LatLon> ends;
    for (std::sregex_iterator i(af.begin(), af.end(), guide), end; i != end; ++i)
        ends.emplace_back(std::stod((*i)[1]), std::stod((*i)[2]));
    return ends;
}

double bearingDeg(const LatLon& from, const LatLon& to) {
    const auto [north, east] = metresFrom(from, to);
    return std::atan2(east, north) * 180.0 / M_PI;
}

// The angle between two bearings, 0 to 180 degrees.
double turnDeg(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

// The pavement of `ident` in an apt.dat: the rings of each pavement polygon (row 110), the
// first its outline and the others its holes, their Bezier edges cut into straight pieces.
using Ring = std::vector<LatLon>;
std::vector<std::vector<Ring>> pavement(const std::string& aptDat, const std::string& ident) {
    struct Node {
        LatLon at, control;
        bool curved;
    };
    std::vector<std::vector<Ring>> out;
    std::vector<Node> nodes;
    bool inAirport = false, inPavement = false;
    const auto closeRing = [&]() {
        Ring ring;
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Node& a = nodes[i];
            const Node& b = nodes[(i + 1) % nodes.size()];
            // A curved node's control point leads out of it; its mirror leads into it.
            const LatLon p1 = a.curved ? a.control : a.at;
            const LatLon p2 =
                b.curved ? LatLon{2 * b.at.first - b.control.first, 2 * b.at.second - b.control.second} : b.at;
            for (int k = 0; k < 8; ++k) {
                const double t = k / 8.0, u = 1 - t;
                const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
                ring.push_back({w0 * a.at.first + w1 * p1.first + w2 * p2.first + w3 * b.at.first,
                                w0 * a.at.second + w1 * p1.second + w2 * p2.second + w3 * b.at.second});
            }
        }
        if (ring.size() >= 3 && !out.empty()) out.back().push_back(ring);
        nodes.clear();
    };
    for (const auto& w : rows(aptDat)) {
        if ((w[0] == "1" || w[0] == "16" || w[0] == "17") && w.size() >= 5) inAirport = w[4] == ident;
        if (!inAirport) continue;
        if (w[0] == "110") {
            inPavement = true;
            out.emplace_back();
            nodes.clear();
            continue;
        }
        const int row = std::atoi(w[0].c_str());
        if (row < 111 || row > 116) {
            inPavement = false;
            continue;
        }
        if (!inPavement || w.size() < 3) continue;
        const bool curved = (row == 112 || row == 114 || row == 116) && w.size() >= 5;
        const LatLon at{std::stod(w[1]), std::stod(w[2])};
        nodes.push_back({at, curved ? LatLon{std::stod(w[3]), std::stod(w[4])} : at, curved});
        if (row >= 113) closeRing();
    }
    return out;
}

bool insideRing(const Ring& ring, const LatLon& p) {
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const LatLon &a = ring[i], &b = ring[j];
        if ((a.first > p.first) != (b.first > p.first) &&
            p.second < a.second + (p.first - a.first) * (b.second - a.second) / (b.first - a.first))
            in = !in;
    }
    return in;
}

bool paved(const std::vector<std::vector<Ring>>& polygons, const LatLon& p) {
    for (const auto& rings : polygons)
        if (!rings.empty() && insideRing(rings[0], p) &&
            std::none_of(rings.begin() + 1, rings.end(), [&](const Ring& hole) { return insideRing(hole, p); }))
            return true;
    return false;
}

// The longest stretch of the straight way from a to b that leaves the pavement, in metres.
double longestOffPavementM(const std::vector<std::vector<Ring>>& polygons, const LatLon& a, const LatLon& b) {
    const auto [north, east] = metresFrom(a, b);
    const int steps = std::max(1, static_cast<int>(std::hypot(north, east) * 2));
    double longest = 0, run = 0;
    for (int k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        run = paved(polygons, {a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)})
                  ? 0
                  : run + std::hypot(north, east) / steps;
        longest = std::max(longest, run);
    }
    return longest;
}

// The lights shown when log-lights ran first in a run (xpsim --verbose): each light's place
// and heading (toward the next light of its row), and where the aircraft stood.
struct ShownLight {
    LatLon at;
    double heading;
};
struct Shown {
    std::vector<ShownLight> lights;
    LatLon aircraft;
};
Shown firstLightsShown(const std::string& output) {
    Shown shown;
    static const std::regex light("shown instance: (-?[0-9.]+) (-?[0-9.]+) heading ([0-9.]+)");
    static const std::regex summary("shown instances: [0-9]+, the aircraft at (-?[0-9.]+) (-?[0-9.]+)");
    std::smatch m;
    if (!std::regex_search(output, m, summary)) return shown;
    shown.aircraft = {std::stod(m[1]), std::stod(m[2])};
    const std::string block = output.substr(0, static_cast<size_t>(m.position(0)));
    for (std::sregex_iterator it(block.begin(), block.end(), light), end; it != end; ++it)
        shown.lights.push_back({{std::stod((*it)[1]), std::stod((*it)[2])}, std::stod((*it)[3])});
    return shown;
}

// Whether the light `before` leads into `l`: it lies a few metres behind l and its heading
// points at it.
bool leadsInto(const ShownLight& before, const ShownLight& l) {
    const double d = metresBetween(before.at, l.at);
    return d > 1.0 && d < 8.0 && turnDeg(bearingDeg(before.at, l.at), before.heading) < 45.0;
}

// Where the lights begin: the shown lights that no other light leads into, nearest the
// aircraft first.
std::vector<ShownLight> rowStarts(const Shown& shown) {
    std::vector<ShownLight> starts;
    for (const ShownLight& l : shown.lights) {
        const bool led = std::any_of(shown.lights.begin(), shown.lights.end(),
                                     [&](const ShownLight& before) { return leadsInto(before, l); });
        if (!led) starts.push_back(l);
    }
    const auto gap = [&](const ShownLight& l) { return metresBetween(shown.aircraft, l.at); };
    std::sort(starts.begin(), starts.end(), [&](const ShownLight& a, const ShownLight& b) { return gap(a) < gap(b); });
    return starts;
}

// The row of lights that begins at `start`, in order: each light followed by the nearest one
// it leads into that is not in the row yet.
std::vector<ShownLight> rowFrom(const Shown& shown, const ShownLight& start) {
    std::vector<ShownLight> row{start};
    std::vector<bool> taken(shown.lights.size(), false);
    for (size_t i = 0; i < shown.lights.size(); ++i) taken[i] = shown.lights[i].at == start.at;
    for (;;) {
        const ShownLight& last = row.back();
        size_t next = shown.lights.size();
        for (size_t i = 0; i < shown.lights.size(); ++i)
            if (!taken[i] && leadsInto(last, shown.lights[i]) &&
                (next == shown.lights.size() ||
                 metresBetween(last.at, shown.lights[i].at) < metresBetween(last.at, shown.lights[next].at)))
                next = i;
        if (next == shown.lights.size()) return row;
        taken[next] = true;
        row.push_back(shown.lights[next]);
    }
}

// From a stand (@STAND@: LAT LON HDG) of @FROM@ to @TO@ by @WAYPOINT@ at @LEVEL@ hundred
// feet: the plan filed through the form with the runway picked (@RUNWAY@, said "@SPOKEN@",
// the wind from @WIND@) and cleared on @COM1@ kHz, start-up and push-back asked on @GROUND@
// kHz, 30 m pushed back, the taxi clearance read back, the lights logged as they are first
// shown and followed to where they end.
const char* const kPushedBackDeparture = R"scn(place @STAND@
set sim/weather/aircraft/wind_now_direction_degt @WIND@
set sim/weather/wind_direction_degt @WIND@
set sim/cockpit2/gauges/indicators/wind_speed_kts 8
set sim/flightmodel/engine/ENGN_running 0,0
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 @COM1@
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
expect log found '@FROM@' within 1
seconds 3
click-text "^File flight plan$" within 10
frames 2
click-text "^@FROM@$"
key TAB
key ctrl+a
type @TO@
key TAB
key TAB
key TAB
key ctrl+a
type @LEVEL@
key TAB
key ctrl+a
type DAL
key TAB
key ctrl+a
type 1234
click-beside-text 50 -25 "^Flight Plan Waypoints$"
key ctrl+a
type "@WAYPOINT@"
click-text "^Insert Flightplan$"
click-text "^Runway @RUNWAY@$" within 600
seconds 2
click-text "^Confirm$" within 600
answer-readbacks on
expect speech "[Rr]eadback correct" within 120
seconds 2
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 @GROUND@
seconds 2
click-text "^Request engine startup and pushback$" within 30
expect speech "[Ss]tartup and push(back)? (is )?approved" within 60
seconds 2
set sim/flightmodel/engine/ENGN_running 1,1
speed -3
seconds 20
speed 0
seconds 3
click-text "^Request taxi$" within 30
expect speech "runway @SPOKEN@ .*Delta one two tree four \.$" within 120
seconds 2
log-lights
follow-lights 20 within 600
)scn";

// A departure pushed back from a stand: kPushedBackDeparture's words.
struct PushedBack {
    std::string from, to;  // the airports; the root holds these two
    std::string waypoint;  // the plan's one navaid on the way
    std::string level;     // hundreds of feet
    std::string com1;      // kHz of the facility that clears the plan
    std::string ground;    // kHz of the one asked for start-up and taxi
    LatLon stand;          // where X-Plane puts the aircraft
    double standHeading;
    std::string runway, spoken;  // the runway picked, as ATC says it
    std::string wind;            // from, degrees
};

// Flies `d` in xpsim (X-Plane 12 layout) in the simulator root `root`, from the folder `dir`:
// the plugin started by itself, speech on.
testsupport::ProcessResult flyPushedBack(const PushedBack& d, const std::string& root, const std::string& dir) {
    std::filesystem::create_directories(dir);
    std::filesystem::remove(root + "/Log.txt");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini", kSpeech);
    std::ostringstream stand;
    stand.precision(10);
    stand << d.stand.first << " " << d.stand.second << " " << d.standHeading;
    std::string text = kPushedBackDeparture;
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{{"@STAND@", stand.str()},
                                                                                     {"@FROM@", d.from},
                                                                                     {"@TO@", d.to},
                                                                                     {"@WAYPOINT@", d.waypoint},
                                                                                     {"@LEVEL@", d.level},
                                                                                     {"@COM1@", d.com1},
                                                                                     {"@GROUND@", d.ground},
                                                                                     {"@RUNWAY@", d.runway},
                                                                                     {"@SPOKEN@", d.spoken},
                                                                                     {"@WIND@", d.wind}})
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
            text.replace(at, key.size(), value);
    const std::string scenario = testsupport::writeFile(dir, "departure.scn", text);
    return testsupport::runProcess({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir, XPSIM_EXE, "--no-raster",
                                    "--sim-root", root, "--plugin", VORLANE_XPL, "--scenario", scenario, "--fps", "10",
                                    "--xp", "12", "--verbose"});
}

}  // namespace

// Newport (X-Plane 12 layout), from 'Ramp Start', where X-Plane puts the aircraft, to 16 and
// to 04: a user who asks for start-up and push-back, pushes back 30 m onto the apron's west
// edge and asks for taxi sees the lights begin where the aircraft reaches its route. Where
// they are first shown (a lead-in from the nose, or the row itself), the way there from the
// aircraft keeps to the pavement (no stretch off it longer than the 5 m a pavement's edge
// may be missed by), the lights there turn from that way by no more than 120 degrees, and
// the pilot following them stops beside the runway asked, at its holding point. To 04 the
// row runs south along taxiway B; it began at B's node south of the apron, across 10 m of
// grass, before routes were joined where the aircraft reaches them.
TEST(RealAirportsScenario, AtNewportTheLightsBeginWhereThePushedBackAircraftReachesItsRoute) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const std::string work = testsupport::makeTempDir("realstart-kuuu");
    const std::string root = work + "/root";
    const testsupport::ProcessResult built = realSimRoot({"KUUU", "KBID", "--out", root});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KUUU");
    const std::vector<std::vector<Ring>> polygons = pavement(root + kGlobalXp12, "KUUU");
    ASSERT_GT(polygons.size(), 3u);

    const LatLon rampStart{41.53114240, -71.28261188};  // 'Ramp Start'
    const PushedBack cases[] = {
        {"KUUU", "KBID", "SEY", "30", "127250", "127250", rampStart, 105.64, "16", "one six", "160"},
        {"KUUU", "KBID", "SEY", "30", "127250", "127250", rampStart, 105.64, "04", "zero four", "040"},
    };
    for (const PushedBack& c : cases) {
        SCOPED_TRACE("Ramp Start to " + c.runway);
        const testsupport::ProcessResult run = flyPushedBack(c, root, work + "/" + c.runway);
        ASSERT_EQ(run.exitCode, 0) << run.output;

        const Shown shown = firstLightsShown(run.output);
        EXPECT_NEAR(metresBetween(c.stand, shown.aircraft), 30.0, 5.0) << "pushed back from the stand";
        const std::vector<ShownLight> starts = rowStarts(shown);
        ASSERT_FALSE(starts.empty()) << run.output;
        const ShownLight& first = starts.front();
        EXPECT_LE(turnDeg(bearingDeg(shown.aircraft, first.at), first.heading), 120.0)
            << "the lights turn back at their first light, " << first.at.first << " " << first.at.second;
        EXPECT_LE(longestOffPavementM(polygons, shown.aircraft, first.at), 5.0)
            << "grass on the way to the first light, " << first.at.first << " " << first.at.second;

        // Where the lights ended: beside the runway asked, off it, along it.
        const std::vector<LatLon> stops = lightStops(run.output);
        ASSERT_EQ(stops.size(), 1u) << run.output;
        ASSERT_TRUE(ends.count(c.runway));
        const RunwayEnd& end = ends.at(c.runway);
        const auto [along, across] = alongAndAcross(end, stops[0]);
        EXPECT_GT(across, 20.0) << "stopped on runway " << c.runway;
        EXPECT_LT(across, 100.0) << "stopped away from runway " << c.runway;
        EXPECT_GT(along, -100.0) << c.runway;
        EXPECT_LT(along, runwayLength(end)) << c.runway;
    }
}

// Bratislava (X-Plane 12 layout), from 'GA Ramp 31' to 13: the network links the GA ramp's
// taxi node to the node of a lit centre line 5 m off rather than making one node of them, and
// the route that came to the one and went on along the other ran out to it and turned back
// by 141 degrees. A user who asks for start-up and push-back, pushes back 30 m and asks for
// taxi sees a row of lights from behind the aircraft to beside 13 that bends, within any
// 12 m, by no more than 120 degrees all told. With lights 5.6 m apart such a fold showed as
// a jog rather than a turn back: the lights stepped 3 m aside and back, bending by 60 and
// then 87 degrees.
TEST(RealAirportsScenario, AtBratislavaTheLightsFromTheGARampNeverRunPastAJunctionAndBack) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const std::string work = testsupport::makeTempDir("realfold-lzib");
    const std::string root = work + "/root";
    const LatLon ramp31{48.17252211, 17.20392851};  // 'GA Ramp 31'
    const PushedBack d{"LZIB", "LOWW", "FMD", "50", "118300", "118300", ramp31, 133.53, "13", "one tree", "130"};
    const testsupport::ProcessResult built = realSimRoot({d.from, d.to, "--out", root});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const testsupport::ProcessResult run = flyPushedBack(d, root, work + "/flight");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const Shown shown = firstLightsShown(run.output);
    EXPECT_NEAR(metresBetween(d.stand, shown.aircraft), 30.0, 5.0) << "pushed back from the stand";
    // The longest row (a lead-in from the nose, if drawn, is a row of its own).
    std::vector<ShownLight> row;
    for (const ShownLight& start : rowStarts(shown)) {
        std::vector<ShownLight> from = rowFrom(shown, start);
        if (from.size() > row.size()) row = std::move(from);
    }
    ASSERT_GE(row.size(), 10u) << run.output;

    // The bend at each light, between the ways in from the light before and out to the next;
    // the most they add up to within 12 m of the row, and where.
    std::vector<double> bend(row.size(), 0.0);
    for (size_t k = 1; k + 1 < row.size(); ++k)
        bend[k] = turnDeg(bearingDeg(row[k - 1].at, row[k].at), bearingDeg(row[k].at, row[k + 1].at));
    double most = 0;
    LatLon where;
    for (size_t i = 1; i + 1 < row.size(); ++i) {
        double sum = 0;
        for (size_t j = i; j + 1 < row.size() && metresBetween(row[i].at, row[j].at) < 12.0; ++j) sum += bend[j];
        if (sum > most) {
            most = sum;
            where = row[i].at;
        }
    }
    EXPECT_LE(most, 120.0) << std::setprecision(9) << "the lights turn back from " << where.first << " "
                           << where.second;

    // The row ends beside 13, by its departure end.
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, d.from);
    ASSERT_TRUE(ends.count(d.runway));
    const auto [along, across] = alongAndAcross(ends.at(d.runway), row.back().at);
    EXPECT_GT(across, 20.0) << "the lights end on the runway";
    EXPECT_LT(across, 150.0) << "the lights end away from the runway";
    EXPECT_GT(along, -150.0);
    EXPECT_LT(along, runwayLength(ends.at(d.runway)) / 2) << "the lights end by the runway's far half";
}

// Punta Gorda (X-Plane 12 layout), from 'HngrTA4Stt' to 04: a user who asks for start-up and
// push-back, pushes back 30 m straight out of the stand (the nose still toward the hangar)
// and asks for taxi sees lights that begin where the aircraft reaches them and run to
// taxiway A without bending back past the aircraft.
TEST(RealAirportsScenario, AtPuntaGordaTheLightsAfterAPushBackNeverBendBackPastTheAircraft) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const std::string work = testsupport::makeTempDir("realpush-kpgd");
    const std::string root = work + "/root";
    const LatLon hangar{26.91909689, -82.00129114};  // 'HngrTA4Stt'
    const PushedBack d{"KPGD", "KRSW", "RSW", "50", "127050", "119550", hangar, 149.0, "04", "zero four", "040"};
    const testsupport::ProcessResult built = realSimRoot({d.from, d.to, "--out", root});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const testsupport::ProcessResult run = flyPushedBack(d, root, work + "/flight");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const Shown shown = firstLightsShown(run.output);
    EXPECT_NEAR(metresBetween(d.stand, shown.aircraft), 30.0, 5.0) << "pushed back from the stand";
    const std::vector<ShownLight> starts = rowStarts(shown);
    ASSERT_FALSE(starts.empty()) << run.output;
    // The lights begin ahead of the aircraft (its nose still along the stand's heading), the
    // way there turning onto them by no more than 120 degrees, and none within 60 m of the
    // aircraft lies behind it. They began 20 m ahead of the nose and bent back past the
    // aircraft (by 101, then 26 degrees) to a route that began 30 m behind it, on the taxiway
    // the push-back had brought it nearer to.
    const ShownLight& first = starts.front();
    EXPECT_LE(turnDeg(bearingDeg(shown.aircraft, first.at), d.standHeading), 90.0)
        << std::setprecision(9) << "the lights begin behind the aircraft, " << first.at.first << " " << first.at.second;
    EXPECT_LE(turnDeg(bearingDeg(shown.aircraft, first.at), first.heading), 120.0)
        << std::setprecision(9) << "the lights turn back at their first light, " << first.at.first << " "
        << first.at.second;
    std::vector<LatLon> behind;
    for (const ShownLight& l : shown.lights)
        if (metresBetween(shown.aircraft, l.at) < 60.0 &&
            turnDeg(bearingDeg(shown.aircraft, l.at), d.standHeading) > 90.0)
            behind.push_back(l.at);
    const LatLon nearest = behind.empty() ? LatLon{} : behind.front();
    EXPECT_TRUE(behind.empty()) << std::setprecision(9) << behind.size() << " lights behind the aircraft, one at "
                                << nearest.first << " " << nearest.second;

    // The lights end beside 04.
    const std::vector<LatLon> stops = lightStops(run.output);
    ASSERT_EQ(stops.size(), 1u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, d.from);
    ASSERT_TRUE(ends.count(d.runway));
    const auto [along, across] = alongAndAcross(ends.at(d.runway), stops[0]);
    EXPECT_GT(across, 20.0) << "stopped on the runway";
    EXPECT_LT(across, 150.0) << "stopped away from the runway";
    EXPECT_GT(along, -150.0);
    EXPECT_LT(along, runwayLength(ends.at(d.runway)) / 2) << "stopped by the runway's far half";
}

namespace {

// On the parking map that opens on ground's frequency, `stand` picked and confirmed, and
// ground called.
std::string standPickedAndGroundCalled(const std::string& stand) {
    return "expect text \"Click a parking spot to select\" within 60\npoint-beside-text -8 3 \"^" + stand +
           "$\"\nframes 3\nclick-beside-text -8 3 \"^" + stand + "$\"\nexpect text \"^Selected: " + stand +
           "\" within 30\nclick-text \"^Confirm$\"\nclick-text \"^Ground initial call$\" within 30\n";
}

// Boeing Field to Seattle-Tacoma, a VFR hop in the sample scenery (whose Seattle-Tacoma is
// the world's): filed through the form, cleared, taxied to 13R and flown to Seattle's
// Approach, who gives 16C, then the tower; the arrival runway changed to 16R in the ATC
// Dialog, the flight flown down 16R's final and landed. Off 16R by the high-speed exit onto
// Q to the end of its straight part (@EXIT@), on ground's frequency @STAND@ is picked on the
// parking map, ground is called, its instruction read back, the lights logged as they are
// first shown and followed to where they end.
const std::string kOff16RByQ = R"scn(place 47.53788653 -122.30497779 321.18
set sim/flightmodel/engine/ENGN_running 1,1
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 132400
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
expect log found 'KBFI' within 1
seconds 3
click-text "^File flight plan$" within 10
frames 2
click-text "^KBFI$"
key TAB
key ctrl+a
type KSEA
key TAB
key TAB
key TAB
key ctrl+a
type 15
click-text "^VFR$"
click-text "^Manual runway selection$"
click-text "^Insert Flightplan$"
answer-readbacks on
click-text "^Request VFR Clearance$" within 600
expect speech "readback correct" within 90
seconds 2
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121900
answer-readbacks off
click-text "^Request taxi$" within 30
click-text "^Readback$" within 30
seconds 15
taxi-to 47.53801554 -122.30679466 10
answer-readbacks on
follow-lights 15 within 600
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 120600
click-text "^Request takeoff$" within 30
expect text "cleared for takeoff" within 60
fly-to 47.52916792 -122.30000000 50 60 within 120
fly-to 47.5150 -122.2900 1500 120 within 300
expect speech "one two zero decimal one zero zero" within 60
seconds 15
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 120100
click-text "^Approach initial call$" within 30
expect speech "expect runway one six center" within 60
expect speech "one one niner decimal niner zero zero" within 60
seconds 20
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 119900
click-text "^Tower initial call$" within 30
seconds 20
menu Vorlane "ATC dialog"
click-text "^Change Arrival Runway$" within 5
click-text "^Runway 16R" within 10
click-text "^Confirm$" within 10
expect speech "runway one six right" within 60
fly-to 47.4971 -122.3178 1300 100 within 300
fly-to 47.4850 -122.3179 1000 90 within 300
expect text "cleared to land" within 60
seconds 15
land 47.46200000 -122.31784000 180.3
taxi-to 47.44389599 -122.31806925 20
taxi-to @EXIT@ 15
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700
answer-readbacks off
)scn" + standPickedAndGroundCalled("@STAND@") +
                               R"scn(expect speech "runway one six right +vacated, request taxi to parking" within 60
click-text "^Readback$" within 60
seconds 5
log-lights
follow-lights 15 within 600
)scn";

}  // namespace

// Seattle-Tacoma (the sample scenery's, as the world's data gives it): a user who lands on
// 16R, leaves it by the high-speed exit onto Q, stops where its straight part ends, heading
// 153 degrees, and picks A11 or S2 for ground sees the lights begin where the aircraft
// stands on Q: the first is within a few metres of the aircraft, the straight way there
// keeps to the pavement, and so does the row from there on. The row began 22 m to the side
// of the aircraft and wound over the grass (61 m of it at a stretch) to taxiway P, which the
// aircraft reaches along the taxiways.
TEST(RealAirportsScenario, AtSeattleTheLightsOffTheHighSpeedExitBeginOnItAndKeepToThePavement) {
    const LatLon exitEnd{47.44226156, -122.31681579};  // Q's node where the exit's straight part ends
    for (const char* stand : {"A11", "S2"}) {
        SCOPED_TRACE(stand);
        const std::string root = testsupport::copySampleSim(std::string("realexit-ksea-") + stand);
        const std::string work = testsupport::makeTempDir(std::string("realexit-ksea-work-") + stand);
        testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                               "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n"
                               "[Runway & SID/STAR Selection]\nskipSIDSTAR=true\nmanualParkingSelection=true\n");
        std::ostringstream exitAt;
        exitAt.precision(10);
        exitAt << exitEnd.first << " " << exitEnd.second;
        std::string text = kOff16RByQ;
        for (const auto& [key, value] :
             std::vector<std::pair<std::string, std::string>>{{"@EXIT@", exitAt.str()}, {"@STAND@", stand}})
            for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
                text.replace(at, key.size(), value);
        const std::string scenario = testsupport::writeFile(work, "ksea.scn", text);
        const testsupport::ProcessResult run = testsupport::runProcess(
            {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", work, XPSIM_EXE, "--no-raster", "--sim-root", root,
             "--plugin", VORLANE_XPL, "--scenario", scenario, "--fps", "10", "--verbose"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string global = root + "/Global Scenery/Global Airports/Earth nav data/apt.dat";
        const std::vector<std::vector<Ring>> polygons = pavement(global, "KSEA");
        ASSERT_GT(polygons.size(), 3u);

        const Shown shown = firstLightsShown(run.output);
        ASSERT_LT(metresBetween(exitEnd, shown.aircraft), 5.0) << "stopped at the exit's end";
        const std::vector<ShownLight> starts = rowStarts(shown);
        ASSERT_FALSE(starts.empty()) << run.output;
        const ShownLight& first = starts.front();
        EXPECT_LT(metresBetween(shown.aircraft, first.at), 8.0)
            << std::setprecision(9) << "the lights begin at " << first.at.first << " " << first.at.second;
        EXPECT_LE(longestOffPavementM(polygons, shown.aircraft, first.at), 5.0)
            << std::setprecision(9) << "grass on the way to the first light, " << first.at.first << " "
            << first.at.second;
        const std::vector<ShownLight> row = rowFrom(shown, first);
        ASSERT_GE(row.size(), 10u) << run.output;
        // The longest run of the row off the pavement, light to light, and where it ends.
        double longest = 0, grass = 0;
        LatLon where;
        for (size_t k = 0; k < row.size(); ++k) {
            grass = paved(polygons, row[k].at) ? 0 : grass + (k > 0 ? metresBetween(row[k - 1].at, row[k].at) : 0);
            if (grass > longest) {
                longest = grass;
                where = row[k].at;
            }
        }
        EXPECT_LE(longest, 5.0) << std::setprecision(9) << "the lights cross " << longest << " m of grass to "
                                << where.first << " " << where.second;
    }
}

// Malone to Plattsburgh gate to the end (data/scenarios/autofly-kmal-kpbg.scn): Plattsburgh
// has a taxi network and not one parking position. Its tower (no ground there) leaves the
// parking to the pilot, the pilot reads that back, no lights are laid, and AutoFly, with
// no user to pick a stand, ends the flight where it left the runway: the parking reached,
// clear of the runway, standing still, with no warning of a missing guide and no call
// left unanswered. Before, AutoFly held on the exit waiting for a guide that never came,
// and the flight never ended.
TEST(RealAirportsScenario, AWholeFlightToPlattsburghWhichHasNoStandEndsClearOfTheRunway) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realflight-kpbg", {"KMAL", "KPBG"}, kAutoFly);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario =
        testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/autofly-kmal-kpbg.scn") +
        "seconds 10\ncommand Vorlane/test/log_aircraft\n";
    const std::string scn = testsupport::writeFile(work, "kpbg.scn", scenario);
    const auto [run, af, log] = flyAutoFly(work, root, scn);
    ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);

    size_t at = 0;
    for (const char* event : {"IFR_CLEARED", "TAXI_APPROVED", "TAKEOFF_CLEARANCE", "AIRBORNE", "CLEARED_TO_LAND",
                              "TOUCHDOWN", "LANDED", "RUNWAY_VACATED", "PARKING_REACHED"}) {
        const size_t found = af.find(std::string("[EVENT=") + event + "] ", at);
        ASSERT_NE(found, std::string::npos) << event << " after the events before it";
        at = found;
    }
    EXPECT_EQ(af.find("[EVENT=PARKING_REACHED] ", at + 1), std::string::npos) << "the flight ends once";
    EXPECT_NE(af.find("[EVENT=PARKING_REACHED] [agent=USER] hold at parking=- ", at), std::string::npos)
        << "no stand named";
    for (const char* fault : {"HANDOFF_STUCK", "TAXI_SHARED_TARGET_MISSING", "GROUND_TAXI_AIRBORNE",
                              "TAXI_RAIL_SYNC_REJECT", "MISSED_APPROACH_AUTO", "WARNING_AUTODISMISS"})
        EXPECT_EQ(af.find(fault), std::string::npos) << fault;
    EXPECT_NE(phases(log).find("APPROACH ARRIVAL_TOWER LANDED"), std::string::npos) << phases(log);
    EXPECT_EQ(log.find("LandingRunway ----: landed on"), std::string::npos) << "no other runway than the cleared one";
    EXPECT_EQ(log.find("src=handleReadbackTimeout"), std::string::npos) << "no readback timed out";

    // The parking left to the pilot, read back as such, and no lights laid to any stand.
    std::vector<std::string> said;
    static const std::regex speech("^\\[speech +[0-9.]+\\] (.*)$");
    std::istringstream out(run.output);
    std::smatch m;
    for (std::string l; std::getline(out, l);)
        if (std::regex_match(l, m, speech)) said.push_back(m[1]);
    const auto saidOnce = [&](const std::string& pattern) {
        const std::regex re(pattern);
        return std::count_if(said.begin(), said.end(), [&](const std::string& s) { return std::regex_search(s, re); });
    };
    EXPECT_EQ(saidOnce("(taxi|make your way) to parking( of your choice)? *$"), 1);
    EXPECT_EQ(saidOnce("^taxi to parking of my choice, "), 1);
    EXPECT_EQ(saidOnce("please confirm|acknowledge my last|how do you read|read back my last|acknowledge receipt|"
                       "confirm my last|did you copy|still with me|say again"),
              0);
    EXPECT_NE(log.find("arrival route: 0 taxi points, 0 guide points"), std::string::npos);

    // Standing still off the runway, beyond its hold line: the last two reports, 10 s apart.
    static const std::regex report("Test build: aircraft paused=[01] lat=([-0-9.]+) lon=([-0-9.]+)");
    std::vector<std::pair<double, double>> where;
    for (std::sregex_iterator i(log.begin(), log.end(), report), end; i != end; ++i)
        where.emplace_back(std::stod((*i)[1]), std::stod((*i)[2]));
    ASSERT_EQ(where.size(), 2u);
    EXPECT_LT(std::hypot(where[0].first - where[1].first, where[0].second - where[1].second) * 111195.0, 0.5);
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KPBG");
    ASSERT_EQ(ends.count("35"), 1u);
    // 17/35 is 61 m wide: its edge lies 30 m from the centre line, its hold lines beyond.
    EXPECT_GT(std::fabs(northOf(ends.at("35"), where[1])), 50.0) << where[1].first << " " << where[1].second;
}

// Gold Coast to Canungra gate to the end (data/scenarios/autofly-ybcg-ycga.scn): Canungra's
// painted lines are four hold-short bars, each a bar and its end, and no taxi line: it has no
// taxi network. After the landing the tower's words give the way to the parking, no lights
// are laid, and AutoFly, with no way to follow, ends the flight where it left the runway:
// clear of it, standing still, with no warning of a missing guide. Before, the bars made a
// network of their own, and the lights ran from the runway along a bar to a stand.
TEST(RealAirportsScenario, AWholeFlightToCanungraWhosePaintedLinesAreHoldBarsEndsClearOfTheRunway) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realflight-ycga", {"YBCG", "YCGA"}, kAutoFly);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario =
        testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/autofly-ybcg-ycga.scn") +
        "seconds 10\ncommand Vorlane/test/log_aircraft\n";
    const std::string scn = testsupport::writeFile(work, "ycga.scn", scenario);
    const auto [run, af, log] = flyAutoFly(work, root, scn);
    ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);

    size_t at = 0;
    for (const char* event : {"CLEARED_TO_LAND", "TOUCHDOWN", "LANDED", "RUNWAY_VACATED", "PARKING_REACHED"}) {
        const size_t found = af.find(std::string("[EVENT=") + event + "] ", at);
        ASSERT_NE(found, std::string::npos) << event << " after the events before it";
        at = found;
    }
    EXPECT_EQ(af.find("[EVENT=PARKING_REACHED] ", at + 1), std::string::npos) << "the flight ends once";
    EXPECT_NE(af.find("(no taxi network at YCGA: stopped clear of rwy=33)", at), std::string::npos)
        << af.substr(at, 400);
    for (const char* fault : {"HANDOFF_STUCK", "TAXI_SHARED_TARGET_MISSING", "GROUND_TAXI_AIRBORNE",
                              "TAXI_RAIL_SYNC_REJECT", "MISSED_APPROACH_AUTO", "WARNING_AUTODISMISS"})
        EXPECT_EQ(af.find(fault), std::string::npos) << fault;
    EXPECT_EQ(log.find("LandingRunway ----: landed on"), std::string::npos) << "no other runway than the cleared one";
    EXPECT_EQ(log.find("src=handleReadbackTimeout"), std::string::npos) << "no readback timed out";
    EXPECT_NE(log.find("Vorlane:Parser — no taxi network: the 8 nodes of the painted lines are all hold-short bars or "
                       "line ends, none on a taxi line"),
              std::string::npos);

    // The way in told, once, and read back; no lights laid.
    std::vector<std::string> said;
    static const std::regex speech("^\\[speech +[0-9.]+\\] (.*)$");
    std::istringstream out(run.output);
    std::smatch m;
    for (std::string l; std::getline(out, l);)
        if (std::regex_match(l, m, speech)) said.push_back(m[1]);
    const auto saidCount = [&](const std::string& pattern) {
        const std::regex re(pattern);
        return std::count_if(said.begin(), said.end(), [&](const std::string& s) { return std::regex_search(s, re); });
    };
    EXPECT_EQ(saidCount("vacate runway tree tree , taxi to "), 1);
    EXPECT_EQ(saidCount("^taxi to .*, Delta one two tree four *$"), 1);
    EXPECT_NE(log.find("arrival route: 0 taxi points, 0 guide points"), std::string::npos);
    EXPECT_EQ(log.find("arrival route: 0 taxi points, 0 guide points"), log.rfind("arrival route: "));

    // Standing still off the runway, beyond its hold-short bars: the last two reports, 10 s apart.
    static const std::regex report("Test build: aircraft paused=[01] lat=([-0-9.]+) lon=([-0-9.]+)");
    std::vector<LatLon> where;
    for (std::sregex_iterator i(log.begin(), log.end(), report), end; i != end; ++i)
        where.emplace_back(std::stod((*i)[1]), std::stod((*i)[2]));
    ASSERT_EQ(where.size(), 2u);
    EXPECT_LT(metresBetween(where[0], where[1]), 0.5);
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "YCGA");
    ASSERT_EQ(ends.count("33"), 1u);
    // 15/33 is 15 m wide; its hold-short bars lie 5 to 27 m from its centre line.
    const auto [along, across] = alongAndAcross(ends.at("33"), where[1]);
    EXPECT_GT(across, 30.0) << where[1].first << " " << where[1].second << " (" << along << " m along 33)";
}

// Westerly to Block Island gate to gate (data/scenarios/autofly-kwst-kbid.scn): Block
// Island's runway is 30 m wide and its exit taxiways end half a metre past their hold lines.
// AutoFly holds a few metres short of the exit's last light; there the aircraft still counted
// as on the runway, so the runway was never reported vacated and AutoFly laid the exit's guide
// again and again. Now the exit's lights lead on along the taxiway to where the aircraft
// holding at their end is clear: the runway is vacated once, off the first guide, and the
// flight ends at the stand.
TEST(RealAirportsScenario, AWholeFlightToBlockIslandLeavesItsNarrowRunwayByTheFirstExitGuide) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realflight-kbid", {"KWST", "KBID"}, kAutoFly);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scn = testsupport::writeFile(
        work, "kbid.scn",
        testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/autofly-kwst-kbid.scn"));
    const auto [run, af, log] = flyAutoFly(work, root, scn);
    const auto count = [&](const std::string& text) {
        int n = 0;
        for (size_t at = af.find(text); at != std::string::npos; at = af.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_LE(count("[EVENT=LANDING_VACATE_TAXI_GUIDE]"), 2) << "the exit's guide laid again and again";
    ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);
    size_t at = 0;
    for (const char* event : {"TOUCHDOWN", "LANDING_VACATE_TAXI_GUIDE", "RUNWAY_VACATED", "PARKING_REACHED"}) {
        const size_t found = af.find(std::string("[EVENT=") + event + "] ", at);
        ASSERT_NE(found, std::string::npos) << event << " after the events before it";
        at = found;
    }
    EXPECT_EQ(count("[EVENT=RUNWAY_VACATED] "), 1);
    for (const char* fault : {"HANDOFF_STUCK", "TAXI_SHARED_TARGET_MISSING", "TAXI_RAIL_SYNC_REJECT",
                              "MISSED_APPROACH_AUTO", "WARNING_AUTODISMISS"})
        EXPECT_EQ(af.find(fault), std::string::npos) << fault;
}

namespace {

// Halifax to Moncton with AutoFly and its robot user up to the landing clearance for 24 (the
// wind from 222 degrees once airborne); there the user takes the aircraft, lands it 100 m past
// the threshold, rolls out to 20 kt, taxies on along the centre line to 1,400 m past it and
// engages AutoFly again, which lays the lights off the runway from there and follows them.
// AutoFly with its robot user from `from` to `to`, filed at `altitude` ft from the aircraft
// placed at `place` ("lat lon heading") with COM1 on `com1`, cleared and flown; once airborne
// the wind from `windFrom` at 10 kt; once cleared to land on a runway the pattern `runway`
// matches, AutoFly is switched off, the aircraft put down at `land` ("lat lon heading") and
// driven to `rollTo` ("lat lon"), where it rolled out long: the user has the aircraft.
std::string rolledOutLong(const std::string& place, const std::string& com1, const std::string& from,
                          const std::string& to, const std::string& altitude, const std::string& windFrom,
                          const std::string& runway, const std::string& land, const std::string& rollTo) {
    return "place " + place + "\nterrain airports\nset sim/flightmodel/engine/ENGN_running 0,0\n" +
           "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 " + com1 +
           "\nset sim/aircraft/view/acf_tailnum 78,55,51,56,86,76\nexpect log found '" + from +
           "' within 1\nseconds 3\nclick-text \"^File flight plan$\" within 10\nframes 2\nclick-text \"^" + from +
           "$\"\nkey TAB\nkey ctrl+a\ntype " + to + "\nkey TAB\nkey ctrl+a\ntype " + altitude +
           "\nkey TAB\nkey ctrl+a\ntype " + altitude +
           "\nkey TAB\nkey ctrl+a\ntype 80\nkey TAB\nkey ctrl+a\ntype DAL\nkey TAB\nkey ctrl+a\ntype 1234\n"
           "click-text \"^Insert Flightplan$\"\npace 1\nexpect log \"Flight Plan filed: \" within 60\npace 0\n"
           "seconds 2\ncommand Vorlane/autofly_toggle\ncommand Vorlane/autofly_speed_cycle\n"
           "command Vorlane/autofly_speed_cycle\n"
           "expect file Vorlane.autopilot.log \"\\[EVENT=IFR_CLEARED\\] \\[agent=USER\\]\" within 600\n"
           "expect speech \"[Ss]tartup (is )?approved\" within 300\nset sim/flightmodel/engine/ENGN_running 1,1\n"
           "expect file Vorlane.autopilot.log \"\\[EVENT=TAKEOFF_CLEARANCE\\] \\[agent=USER\\]\" within 2700\n"
           "expect file Vorlane.autopilot.log \"\\[EVENT=AIRBORNE\\] \\[agent=USER\\]\" within 300\n"
           "set sim/weather/aircraft/wind_now_direction_degt " +
           windFrom + "\nset sim/weather/wind_direction_degt " + windFrom +
           "\nset sim/cockpit2/gauges/indicators/wind_speed_kts 10\n"
           "expect file Vorlane.autopilot.log \"\\[EVENT=CLEARED_TO_LAND\\] \\[agent=USER\\] rwy=" +
           runway + " \" within 6000\ncommand Vorlane/autofly_toggle\ncommand sim/operation/pause_toggle\nland " +
           land + "\ntaxi-to " + rollTo + " 10\n";
}

// rolledOutLong, and then AutoFly takes over again until the log says runway `vacated` was
// vacated; `then`, and ten seconds.
std::string longLanding(const std::string& place, const std::string& com1, const std::string& from,
                        const std::string& to, const std::string& altitude, const std::string& windFrom,
                        const std::string& runway, const std::string& land, const std::string& rollTo,
                        const std::string& vacated, const std::string& then = "") {
    return rolledOutLong(place, com1, from, to, altitude, windFrom, runway, land, rollTo) +
           "seconds 5\ncommand Vorlane/autofly_toggle\nexpect log \"runway " + vacated + " vacated\" within 300\n" +
           then + "seconds 10\n";
}

// Halifax to Moncton, landed on 24 and rolled out 1,400 m down it.
const std::string kLongOnMoncton24 =
    longLanding("44.88549805 -63.51427930 263.99", "123950", "CYHZ", "CYQM", "18000", "222", "24",
                "46.117571 -64.679387 222.5", "46.108948 -64.690791", "24");

}  // namespace

namespace {

// Van Nuys to Los Angeles, cleared to land on 24L or 24R and landed on 24R, rolled out long,
// 2,300 m down: the exit left is the last one, whose painted line goes on south across 24L to
// the terminals; ground, once 24R is vacated, clears the aircraft across 24L on its way in.
const std::string kLongOnLosAngeles24R =
    longLanding("34.19588256 -118.49085298 86.91", "126600", "KVNY", "KLAX", "6000", "250", "24[LR]",
                "33.951246 -118.410596 263.0", "33.949601 -118.426719", "24R",
                "expect speech \"^Cross runway (zero six right|two four left) , (will [^,]*, )?Delta one two tree four "
                "\\.$\" within 600\n");

}  // namespace

// Los Angeles (a network the plugin builds from the painted lines, no node marked as a
// runway's): an aircraft that rolled out long on 24R leaves by its last exit, whose painted
// line runs south to 24L's centre line and on to the terminals. Not yet clear of 24R where the
// exit's line bends south, it was led on along that line to 24L's centre line, vacated 24R
// standing on 24L, and ground's route to the stand began there: 24L was never held short of
// nor crossed on a clearance. Now the exit's lights stop short of 24L, at its painted hold
// line (the crossing's stop), 24R is vacated on the way there, and ground clears the aircraft
// across 24L. The lights ended 20 m past that line, and the aircraft, still rolling as
// ground's taxi instruction was read back, passed it: ground first told it that it was not
// cleared across. Now it stops at the line, and the crossing is asked for there.
TEST(RealAirportsScenario, LongOnLosAngeles24RTheExitLightsStopShortOf24LAndGroundClearsItAcross) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realexit-klax", {"KVNY", "KLAX"}, kAutoFly);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scn = testsupport::writeFile(work, "klax.scn", kLongOnLosAngeles24R);
    const auto [run, af, log] = flyAutoFly(work, root, scn);
    ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);

    // The exit's last light: clear of 24R and short of 24L's hold line, painted 75.6 m from its
    // centre line there (the light's position is logged to a metre).
    const std::vector<LatLon> ends = exitLightEnds(af);
    ASSERT_FALSE(ends.empty());
    const std::map<std::string, RunwayEnd> runways = runwayEnds(root + kGlobalXp12, "KLAX");
    ASSERT_EQ(runways.count("24R"), 1u);
    ASSERT_EQ(runways.count("24L"), 1u);
    for (const LatLon& last : ends) {
        EXPECT_GT(alongAndAcross(runways.at("24R"), last).second, 40.0) << std::setprecision(9) << last.first << " "
                                                                        << last.second;
        EXPECT_GT(alongAndAcross(runways.at("24L"), last).second, 75.6 - 1.0)
            << std::setprecision(9) << last.first << " " << last.second;
    }
    // Held at the line and cleared across from there: never told it crossed uncleared.
    EXPECT_EQ(run.output.find("not authorized to cross"), std::string::npos) << endsOf(run, af);
    // Slowed down for the line all the way to it, also once the taxi instruction had been read
    // back (it sped up again then, and came to the line at 23 kt).
    std::vector<int> speeds = testsupport::speedsNearTheBar(af, "06R", 10);
    const std::vector<int> named24L = testsupport::speedsNearTheBar(af, "24L", 10);
    speeds.insert(speeds.end(), named24L.begin(), named24L.end());
    ASSERT_FALSE(speeds.empty()) << endsOf(run, af);
    EXPECT_LE(*std::max_element(speeds.begin(), speeds.end()), 3) << "kt within 10 m of 24L's hold line";
}

namespace {

// Reus to Barcelona, cleared to land on 25L or 25R and landed on 25R, rolled out long, 2,430 m
// down, and taxied by hand off it to the north by the exit there, to where its lights end 110
// m north of the centre line, heading 276 degrees. On ground's frequency the user picks stand
// 11 of T2 on the parking map, north of 25R as well, calls ground and follows the lights.
const std::string kOffBarcelona25RNorthToT2 =
    rolledOutLong("41.14633625 1.15486076 340.00", "121700", "LERS", "LEBL", "6000", "250", "25[LR]",
                  "41.305167 2.102095 245.5", "41.296675 2.077292") +
    R"scn(answer-readbacks on
taxi-to 41.2975525 2.0770992 10
taxi-to 41.2975807 2.0767421 5
expect log "runway 25R vacated" within 300
seconds 5
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700
)scn" +
    standPickedAndGroundCalled("11 T2/R1") +
    R"scn(expect speech "runway two five right +vacated, request taxi to parking" within 60
expect speech ", taxi to " within 60
seconds 5
log-lights
follow-lights 15 within 600
)scn";

}  // namespace

// Barcelona (a network the plugin builds from the painted lines): an aircraft that left 25R
// northwards by the exit 2,430 m down, for a stand of T2, north of 25R too, was taken back up
// the exit onto 25R's pavement and held short of it there: the way in weighed a runway crossing
// no more than the taxiway it stands in for, and the way over the runway was a little shorter.
// Now a crossing costs the way in as much as the departure's search weighs one: the lights
// lead from the exit to the stand along the taxiways north of 25R, never onto its pavement,
// with no hold short on the way.
TEST(RealAirportsScenario, OffBarcelona25RToTheNorthTheWayToAStandOnThatSideStaysOffTheRunway) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] =
        cutRoot("realin-lebl", {"LERS", "LEBL"},
                std::string(kAutoFly) + "[Runway & SID/STAR Selection]\nmanualParkingSelection=true\n");
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scn = testsupport::writeFile(work, "lebl.scn", kOffBarcelona25RNorthToT2);
    const auto [run, af, log] = flyAutoFly(work, root, scn);
    ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);

    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "LEBL");
    ASSERT_EQ(ends.count("25R"), 1u);
    // 25R is 60 m wide: its pavement ends 30 m north of the centre line.
    const auto north = [&](const LatLon& p) { return northOf(ends.at("25R"), p); };
    const Shown shown = firstLightsShown(run.output);
    ASSERT_FALSE(shown.lights.empty()) << run.output;
    for (const ShownLight& l : shown.lights)
        EXPECT_GT(north(l.at), 30.0) << std::setprecision(9) << "a light on 25R at " << l.at.first << " "
                                     << l.at.second;
    // The lights end at the stand, not at a hold short of 25R.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_FALSE(stops.empty()) << run.output;
    const LatLon stand{41.30415738, 2.08719740};
    EXPECT_LT(metresBetween(stops[0], stand), 40.0)
        << std::setprecision(9) << "the lights end at " << stops[0].first << " " << stops[0].second;
    EXPECT_EQ(run.output.find("Request cross runway"), std::string::npos);
}

// AutoFly and its robot user, from the stand, through the places these flights stuck:
// Anchorage's 07R, whose entry is asked for at a bar 77 m past the holding point (AutoFly held
// at the holding point and the take-off never came); Nairobi's 24, entered 0.57 nm down
// (AutoFly lined up facing back toward a point behind it); Christchurch's tower and ground,
// whose last rows share 125.0 (after landing "contact ground on 125.0", the frequency the
// pilot was on, and no ground ever answered); Bilbao, with no Center known, whose stand-in
// Center's channel turned out to be San Sebastian's tower once the arrival was read (the
// approach came on the tower's channel and no landing clearance ever did). Each flight is
// cut at the event named.
TEST(RealAirportsScenario, AutoFlyGetsPastWhereFlightsBetweenRealAirportsStuck) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    struct Flight {
        std::vector<std::string> airports;
        const char* scenario;
        const char* until;
    };
    const Flight flights[] = {
        {{"PANC", "PAEN"}, "autofly-panc-paen.scn", "AIRBORNE"},
        {{"HKJK", "HKMO"}, "autofly-hkjk-hkmo.scn", "AIRBORNE"},
        {{"NZWN", "NZCH"}, "autofly-nzwn-nzch.scn", "PARKING_REACHED"},
        {{"LEBB", "LESO"}, "autofly-lebb-leso.scn", "CLEARED_TO_LAND"},
    };
    for (const Flight& f : flights) {
        SCOPED_TRACE(f.scenario);
        const auto& [work, root, built] =
            cutRoot("realflight-" + f.airports[0], {f.airports[0], f.airports[1]}, kAutoFly);
        ASSERT_EQ(built.exitCode, 0) << built.output;
        std::string scenario;
        std::istringstream whole(
            testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/" + f.scenario));
        for (std::string line; std::getline(whole, line);) {
            scenario += line + "\n";
            if (line.find(std::string("[EVENT=") + f.until + "\\]") != std::string::npos) break;
        }
        ASSERT_NE(scenario.find(f.until), std::string::npos);
        const std::string scn = testsupport::writeFile(work, "flight.scn", scenario);
        const auto [run, af, log] = flyAutoFly(work, root, scn);
        EXPECT_EQ(run.exitCode, 0) << endsOf(run, af);
        for (const char* fault : {"HANDOFF_STUCK", "TAXI_SHARED_TARGET_MISSING", "GROUND_TAXI_AIRBORNE"})
            EXPECT_EQ(af.find(fault), std::string::npos) << fault;
    }
}

namespace {

// On the approach with AutoFly and its robot user: the aircraft placed at `place` ("lat lon
// heading") on the runway's extended centre line, the wind from `windFrom` at 10 kt, COM1 on
// `com1` (the frequency the plan is filed on), the plan from `from` to `to` filed through
// `fix` (on that line), flown from `flyTo` ("lat lon", at 3,000 ft). Once cleared to land the
// user takes the aircraft and lands it at `land` ("lat lon heading"; whichever runway the
// tower cleared: the tower then says so and tells the pilot to vacate and call ground once
// vacated), rolls out to 20 kt, taxies on along the centre line to `rollTo` ("lat lon") and
// engages AutoFly again, which lays the lights off the runway from there and follows them
// until runway `vacated` is vacated; `then`, and ten seconds.
std::string longLandingFromTheApproach(const std::string& place, const std::string& windFrom, const std::string& com1,
                                       const std::string& from, const std::string& to, const std::string& fix,
                                       const std::string& flyTo, const std::string& land, const std::string& rollTo,
                                       const std::string& vacated, const std::string& then = "") {
    return "place " + place + "\nterrain airports\nset sim/weather/aircraft/wind_now_direction_degt " + windFrom +
           "\nset sim/weather/wind_direction_degt " + windFrom +
           "\nset sim/cockpit2/gauges/indicators/wind_speed_kts 10\nset sim/flightmodel/engine/ENGN_running 1,1\n"
           "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 " +
           com1 + "\nset sim/aircraft/view/acf_tailnum 78,55,51,56,86,76\nexpect log found '" + to +
           "' within 1\nseconds 2\nclick-text \"^File flight plan$\" within 10\nframes 2\nclick-text \"^" + to +
           "$\"\nkey ctrl+a\ntype " + from + "\nkey TAB\nkey ctrl+a\ntype " + to +
           "\nkey TAB\nkey TAB\nkey TAB\nkey ctrl+a\ntype 60\nkey TAB\nkey ctrl+a\ntype DAL\nkey TAB\nkey ctrl+a\n"
           "type 1234\nclick-beside-text 50 -25 \"^Flight Plan Waypoints$\"\nkey ctrl+a\ntype \"" +
           fix +
           "\"\nclick-text \"^Manual runway selection$\"\nclick-text \"^Insert Flightplan$\"\npace 1\n"
           "expect log \"Flight Plan filed: \" within 60\npace 0\nseconds 2\nfly-to " +
           flyTo +
           " 3000 160 within 120\ncommand Vorlane/autofly_toggle\n"
           "expect file Vorlane.autopilot.log \"\\[EVENT=CLEARED_TO_LAND\\] \\[agent=USER\\]\" within 1200\n"
           "command Vorlane/autofly_toggle\ncommand sim/operation/pause_toggle\nland " +
           land + "\ntaxi-to " + rollTo + " 10\nseconds 5\ncommand Vorlane/autofly_toggle\nexpect log \"runway " +
           vacated + " vacated\" within 300\n" + then + "seconds 10\n";
}

// On the approach to Omaha, 12 nm out on 32L's extended centre line, the wind from 320 degrees,
// the plan from Lincoln filed through CUCGA (on that line 9 nm out); landed on 32L 150 m past
// the threshold and rolled out long, 1,850 m past it.
const std::string kOmaha32L =
    longLandingFromTheApproach("41.12980 -95.73134 324", "320", "119900", "KLNK", "KOMA", "CUCGA", "41.15693 -95.75711",
                               "41.293718 -95.886979 324.5", "41.306150 -95.898783", "32L");

}  // namespace

// Lights off the runway after a long landing, on networks the plugin builds from the painted
// lines: laid once and followed to their end, which lies clear of the runway; the runway
// reported vacated once, after they were laid, and the flight handed to ground.
// - Moncton (no node marked as a runway's):
//   past 11/29, which crosses it 1.5 km from 24's threshold, the only lines off 24 ahead are the
//   hold-short bars painted across it there, from one edge to the other. An aircraft 1,400 m down
//   24 was led along such a bar to the runway's far edge, where nothing goes on: holding at the end
//   of the lights it was still on the runway, AutoFly laid the same lights again and again and at
//   last left them for a node of its own choosing. Now the lights lead back to the taxiway behind
//   and off the runway: laid once, their last light well clear of the runway's edge, the runway
//   reported vacated and the flight handed to ground.
// - Omaha: the lead-off curves from 14R/32L
//   end, two by two, where they meet the line of a taxiway that crosses the runway, partway along
//   one of its pieces. The two ends were joined to each other and never to that line, so the lights
//   off the runway stopped 42 m from its centre line, short of the hold line at 77 m, where nothing
//   went on: holding at their end the aircraft was still on the runway, never reported vacated, and
//   ground never called. Now the curves join the taxiway's line and the lights lead on along it
//   past the hold line: laid once, the runway reported vacated after they were laid, once, and the
//   flight handed to ground.
TEST(RealAirportsScenario, LongLandingsLeaveByLightsLaidOnceThatEndClearOfTheRunway) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    struct Case {
        const char* name;
        std::vector<std::string> airports;  // from, to
        std::string scenario;
        const char* runway;
        double across;       // metres from the centre line the last light lies beyond
        const char* spoken;  // the runway as the pilot reports it vacated
    };
    const Case cases[] = {
        // 24 is 61 m wide: the last light more than 10 m beyond its edge.
        {"realexit-cyqm", {"CYHZ", "CYQM"}, kLongOnMoncton24, "24", 41.0, "two four"},
        // The hold line stands 77 m from 32L's centre line: the last light beyond it.
        {"realexit-koma", {"KLNK", "KOMA"}, kOmaha32L, "32L", 77.0, "tree two left"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.runway);
        const auto& [work, root, built] = cutRoot(k.name, k.airports, kAutoFly);
        ASSERT_EQ(built.exitCode, 0) << built.output;
        const std::string scn = testsupport::writeFile(work, std::string(k.name) + ".scn", k.scenario);
        const auto [run, af, log] = flyAutoFly(work, root, scn);
        ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);

        // Laid once, and followed to their end: AutoFly never left them for a way off of its own.
        const std::vector<LatLon> ends = exitLightEnds(af);
        ASSERT_EQ(ends.size(), 1u) << "the lights off the runway laid again and again";
        EXPECT_EQ(af.find("[EVENT=LANDING_VACATE_TARGET]"), std::string::npos) << "AutoFly left the lights";
        const std::map<std::string, RunwayEnd> runways = runwayEnds(root + kGlobalXp12, k.airports[1]);
        ASSERT_EQ(runways.count(k.runway), 1u);
        const auto [along, across] = alongAndAcross(runways.at(k.runway), ends[0]);
        EXPECT_GT(std::fabs(across), k.across) << std::setprecision(9) << ends[0].first << " " << ends[0].second << " ("
                                               << along << " m along " << k.runway << ")";

        // Vacated where the lights end, once, and over to ground.
        const size_t laid = af.find("[EVENT=LANDING_VACATE_TAXI_GUIDE]");
        const size_t vacated = af.find("[EVENT=RUNWAY_VACATED] ");
        ASSERT_NE(vacated, std::string::npos);
        EXPECT_GT(vacated, laid);
        EXPECT_EQ(af.find("[EVENT=RUNWAY_VACATED] ", vacated + 1), std::string::npos);
        EXPECT_NE(log.find(std::string("LandingRunway ----: runway ") + k.runway + " vacated"), std::string::npos);
        EXPECT_TRUE(std::regex_search(
            run.output, std::regex(std::string("\\[speech +[0-9.]+\\] .*Ground, .*runway ") + k.spoken + " +vacated")))
            << run.output.substr(run.output.size() > 6000 ? run.output.size() - 6000 : 0);
    }
}

namespace {

// From Walla Walla to Tri-Cities, on the approach to 03L through KADDE (on its extended centre
// line 8 nm out), flown from 18 nm out (from 10 nm the landing clearance came at times too
// late for the aircraft, held high by approach, to get down to the runway); landed on 03L
// 150 m past the threshold and rolled out long, 2,000 m past it: the exit ahead is the last,
// whose painted line runs east across the end of 03R/21L. Once 03L is vacated the aircraft
// follows ground's lights to the stand.
const std::string kLongOnTriCities03L =
    longLandingFromTheApproach("46.02332 -119.47755 45", "40", "120000", "KALW", "KPSC", "KADDE", "46.04658 -119.44314",
                               "46.256898 -119.132099 45.7", "46.268516 -119.114915", "03L",
                               "expect file Vorlane.autopilot.log \"\\[EVENT=PARKING_REACHED\\]\" within 900\n");

}  // namespace

// Tri-Cities (a network the plugin builds from the painted lines): the last exit off 03L runs
// east to the end of 03R/21L, and its painted line stops on that runway; the line beyond
// begins on the runway's far side. The exit's lights stop short of 03R, and from there ground
// had no way in: "taxi to stand" was read back with no lights, and AutoFly stopped where it
// stood ("no route to the parking"). Now the way in crosses 03R: lights from the end of the
// exit's to the stand, held short of 03R, cleared across it and reported vacated, and the
// stand reached.
TEST(RealAirportsScenario, LongOnTriCities03LGroundsWayInCrosses03RClearedToTheStand) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realexit-kpsc", {"KALW", "KPSC"}, kAutoFly);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scn = testsupport::writeFile(work, "kpsc.scn", kLongOnTriCities03L);
    const auto [run, af, log] = flyAutoFly(work, root, scn);
    ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);

    // The exit's lights stop short of 03R (23 m wide).
    const std::vector<LatLon> ends = exitLightEnds(af);
    ASSERT_EQ(ends.size(), 1u);
    const std::map<std::string, RunwayEnd> runways = runwayEnds(root + kGlobalXp12, "KPSC");
    ASSERT_EQ(runways.count("03R"), 1u);
    EXPECT_GT(std::fabs(alongAndAcross(runways.at("03R"), ends[0]).second), 11.5)
        << std::setprecision(9) << ends[0].first << " " << ends[0].second;

    // Ground's way in from there: lights, with 03R's crossing.
    std::smatch route;
    ASSERT_TRUE(std::regex_search(log, route,
                                  std::regex("arrival route: ([0-9]+) taxi points, ([0-9]+) guide points, "
                                             "([0-9]+) crossings")))
        << "no arrival route in the log";
    EXPECT_GE(std::stoi(route[1]), 2);
    EXPECT_GE(std::stoi(route[3]), 1);

    // Held short of 03R, cleared across, vacated, then on to the stand; never told off.
    const std::string& said = run.output;
    const auto at = [&](const char* words) {
        std::smatch m;
        return std::regex_search(said, m, std::regex(words)) ? static_cast<long>(m.position(0)) : -1L;
    };
    const long holding = at("Ground, .*holding short runway zero tree right");
    // Ground words the clearance in one of four ways, drawn at random.
    const long cross = at("[Cc]ross (runway )?zero tree right , (continue taxi, )?(report|call) vacated");
    const long vacated = at("Ground, .*runway zero tree right +vacated");
    ASSERT_GE(holding, 0) << said.substr(said.size() > 6000 ? said.size() - 6000 : 0);
    EXPECT_LT(holding, cross) << said.substr(static_cast<std::size_t>(holding), 4000);
    EXPECT_LT(cross, vacated);
    EXPECT_EQ(said.find("not authorized to cross"), std::string::npos);
    EXPECT_EQ(said.find("crossing was not approved"), std::string::npos);
    const size_t reached = af.find("[EVENT=PARKING_REACHED]");
    ASSERT_NE(reached, std::string::npos);
    EXPECT_EQ(af.substr(reached, af.find('\n', reached) - reached).find("no route"), std::string::npos)
        << af.substr(reached, 300);
}

// Punta Arenas (X-Plane 12 layout), to 19: the way from Apron Start 4 along N meets runway
// 07/25 where it crosses 01/19, some 700 m from 19's threshold, and goes onto 19 there; the
// one place to hold short of both is the bar on N. A VFR pilot who follows the lights is told
// to hold short there, asks for both runways at the bar, is cleared onto them to back-track
// 19 and report ready, follows the lights along 19 to its threshold, is handed to the tower
// and cleared for take-off. Before, ground cleared 07 alone; the lights then ended a few
// metres on at the same bar, where the entry onto 19 waited for a request the radio box never
// offered (07, not yet crossed, was not reported vacated): nothing to press. Later the lights
// along 19 ended where the rows along it stop, 500 m short of its threshold.
TEST(RealAirportsScenario, AtPuntaArenasTheRunwayCrossedOntoTheTakeoffRunwayIsClearedWithIt) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realbarentry-scci", {"SCCI", "SCBA"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string both = "zero seven +and runway one niner";
    const std::string scenario = testsupport::writeFile(
        work, "scci19.scn",
        scenarioOpening("-53.00323997 -70.84425292 260.42", "190", "8", "1,1", "121900", "SCCI") +
            vfrCleared("SCBA", "45", "19") + taxiHeldShort("[Hh]old short runway " + both) +
            "click-text \"^Request cross runway 07 and runway 19$\" within 30\nexpect speech \"^Enter runway " + both +
            " +and backtrack, will report ready, " + kVfrCallsign +
            " \\.$\" within 60\nseconds 2\nfollow-lights 15 within 600\n" + kTakeoffFromPuntaArenasTower);
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("not authorized to cross"), std::string::npos) << run.output;
    EXPECT_TRUE(std::regex_search(spokenLines(run.output),
                                  std::regex("(enter runway " + both + " +and backtrack|backtrack runway " + both +
                                             " ), report ready for departure")))
        << "ground's clearance names both runways and the back-track";

    // The lights ended at the bar short of both runways, then on 19's centre line.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_EQ(stops.size(), 2u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "SCCI");
    ASSERT_TRUE(ends.count("07") && ends.count("19"));
    EXPECT_GT(std::fabs(northOf(ends.at("07"), stops[0])), 22.5) << "held short of 07, off its pavement";
    EXPECT_GT(std::fabs(northOf(ends.at("19"), stops[0])), 22.5) << "held short of 19, off its pavement";
    EXPECT_LT(std::fabs(northOf(ends.at("19"), stops[1])), 15.0) << "on 19 where the route ends";
    EXPECT_LT(alongAndAcross(ends.at("19"), stops[1]).first, 30.0) << "at 19's threshold, back-tracked to it";
}

// The same way at Punta Arenas with AutoFly and its robot user, engaged once the plan is filed
// (to 19, picked in the runway dialog) and cleared, up to the take-off clearance: it asks for
// 07 and 19 at their bar and is cleared across 07 onto 19 at once, never told off. Before, it
// was cleared across 07 alone, rolled on onto 19 with no clearance for it, reported 07 vacated
// from 19, was told to hold short of the runway it stood on, and never reached the take-off.
TEST(RealAirportsScenario, AtPuntaArenasAutoFlyIsClearedAcross07Onto19AtOneBar) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    clearedTogetherAtOneBar(
        "realbarentry-af-scci", "SCCI", "SCBA", "-53.00323997 -70.84425292 260.42", "190", "121900", "19",
        "^(Cross|Enter) runway zero seven +and runway one niner ,? ?(and backtrack, )?(will [^,]*, )?"
        "november seven tree eight victor lima \\.$");
}

// Godman AAF (X-Plane 12 layout): the stand 'Helicopter 1' lies 27 m south of the centre
// line of runway 09/27, whose pavement is 46 m wide: beside the runway, not on it. A user
// parked there picks 27 for departure and asks for taxi. The painted lines lead from the stand
// onto 09/27 and along it to 27's end, so ground has him hold short of 27 where he stands,
// clears him onto it, and the lights lead along the runway to its threshold, where the tower,
// called as ground said, clears the take-off. Before, a stand within 50 m of any runway's centre line
// was taken for a place on that runway: the runway dialog offered only 09, "on runway", and
// once it was chosen ground sent the pilot to the tower with no taxi at all.
TEST(RealAirportsScenario, AtGodmanAStandBesideTheRunwayIsTaxiedFromToTheDepartureRunway) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("besiderwy-kftk", {"KFTK", "KSDF"}, kSpeech);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario =
        testsupport::writeFile(work, "kftk.scn",
                               scenarioOpening("37.90712153 -85.96682355 185.67", "270", "8", "1,1", "121900", "KFTK") +
                                   vfrCleared("KSDF", "35", "27") + taxiHeldShort("[Hh]old short runway two seven") +
                                   R"scn(click-text "^Request (runway entry|cross runway) 27$" within 30
expect speech "^(Enter|Backtrack|Cross) runway two seven.*november seven tree eight victor lima \.$" within 60
seconds 2
follow-lights 15 within 600
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 126800
seconds 2
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    const std::string end = run.output.substr(run.output.size() > 8000 ? run.output.size() - 8000 : 0);
    ASSERT_EQ(run.exitCode, 0) << end;

    // The last row of lights ended on 27's pavement at its threshold.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_GE(stops.size(), 2u) << end;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KFTK");
    ASSERT_TRUE(ends.count("27"));
    const auto [along, across] = alongAndAcross(ends.at("27"), stops.back());
    EXPECT_LT(across, 23.0) << "on 27's pavement (46 m wide)";
    EXPECT_LT(along, 100.0) << "at 27's threshold, back-tracked to it";
}

namespace {

// On the approach to El Centro NAF, 12 nm out on 12's extended centre line, the wind from 135
// degrees, the plan from Imperial County filed through MOBME (on that line 10.6 nm out); landed
// on 12 150 m past the threshold and rolled out to 350 m past it.
const std::string kElCentro12 =
    longLandingFromTheApproach("32.971449 -115.839825 135", "135", "122750", "KIPL", "KNJK", "MOBME",
                               "32.924267 -115.783976", "32.828947 -115.671147 135.2", "32.827673 -115.669639", "12");

}  // namespace

// El Centro NAF (a network the plugin builds from the painted lines): taxiways 5 and 6 meet
// runway 12/30 from either side 580 m down 12, their lines stopping at its edges, and the
// network joins the two ends across the runway. The lights off 12 were that join: to 5's end on
// the south-west edge, across the runway to 6's on the north-east edge, and no farther: holding
// at their end the aircraft stood on the runway, never reported vacated and never handed to
// ground. Now no light leads across it: the lights laid (if any) end clear of 12, the runway is
// reported vacated once and the flight handed to ground.
TEST(RealAirportsScenario, OnElCentro12TheLightsOffTheRunwayNeverLeadAcrossIt) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realexit-knjk", {"KIPL", "KNJK"}, kAutoFly);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scn = testsupport::writeFile(work, "knjk.scn", kElCentro12);
    const auto [run, af, log] = flyAutoFly(work, root, scn);
    const std::map<std::string, RunwayEnd> runways = runwayEnds(root + kGlobalXp12, "KNJK");
    ASSERT_EQ(runways.count("12"), 1u);
    // 12 is 61 m wide: every row of lights off it ends beyond its edge, and none is laid again.
    const std::vector<LatLon> ends = exitLightEnds(af);
    EXPECT_LE(ends.size(), 1u) << "the lights off the runway laid again and again";
    for (const LatLon& last : ends)
        EXPECT_GT(std::fabs(alongAndAcross(runways.at("12"), last).second), 40.0)
            << std::setprecision(9) << last.first << " " << last.second;
    ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);
    const size_t vacated = af.find("[EVENT=RUNWAY_VACATED] ");
    ASSERT_NE(vacated, std::string::npos);
    EXPECT_EQ(af.find("[EVENT=RUNWAY_VACATED] ", vacated + 1), std::string::npos);
    EXPECT_NE(log.find("LandingRunway ----: runway 12 vacated"), std::string::npos);
    EXPECT_TRUE(std::regex_search(run.output, std::regex("\\[speech +[0-9.]+\\] .*Ground, .*runway one two +vacated")))
        << run.output.substr(run.output.size() > 6000 ? run.output.size() - 6000 : 0);
}

// Houma-Terrebonne (X-Plane 12 layout): the taxi network is painted lines alone. From the
// Butler Aviation FBO, pushed back, west of runway 18/36, the painted hold line of 18's west
// holding point has a node of its own that no taxi line reaches, though the line from the
// apron passes 24 m from it; the lines joined across the runway reach 18's east holding point.
// A user who files the plan, picks 18 and asks for taxi is told to taxi to the holding point
// and contact the tower there, and the lights end west of 18, off its pavement, beside its
// threshold, where the tower clears the take-off. Before, he was told to hold short of 18,
// the lights led across it to its east holding point, and he had to cross back onto it from
// there: the runway he takes off from crossed twice for nothing.
TEST(RealAirportsScenario, AtHoumaTheLightsEndAtTheHoldingPointOnTheStandsSideOfTheRunway) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realnearside-khum", {"KHUM", "KMSY"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario = testsupport::writeFile(
        work, "khum.scn",
        scenarioOpening("29.5744757 -90.6624069 0.00", "180", "8", "1,1", "118350", "KHUM") +
            vfrCleared("KMSY", "45", "18", "121800") +
            "click-text \"^Request taxi$\" within 30\n"
            "expect speech \"^Taxi to holding point runway one eight[^,]*\\. Contact tower on one two five decimal "
            "tree zero zero +at the holding point, " +
            kVfrCallsign + R"scn( \.$" within 90
seconds 2
follow-lights 15 within 600
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 125300
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Nothing said of crossing 18 or holding short of it.
    const std::string said = spokenLines(run.output);
    EXPECT_EQ(said.find("ross runway one eight"), std::string::npos) << said;
    EXPECT_EQ(said.find("old short runway one eight"), std::string::npos) << said;

    // One row of lights, ended west of 18 (the stand's side) off its pavement (46 m wide),
    // beside its threshold.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_EQ(stops.size(), 1u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KHUM");
    ASSERT_TRUE(ends.count("18"));
    const RunwayEnd& r18 = ends.at("18");
    EXPECT_GT(northOf(r18, stops[0]), 23.0) << "west of 18, off its pavement";
    EXPECT_LT(std::fabs(alongAndAcross(r18, stops[0]).first), 150.0) << "beside 18's threshold";
}

// Willow Run (X-Plane 12 layout): the start "Hold Short Rwy32" lies on the pavement of 09R/27L,
// 9 m off its centre line. A user who starts there, files for Ann Arbor, is given 05R (the
// wind from 050) and asks for taxi is told to hold short of 14, the lights lead him off the
// stand to its bar, and once cleared across it they lead on. Before, standing on any runway
// counted as being at the departure runway: ground said to taxi to 05R's holding point, 1.5 km
// away, and laid no lights at all.
// The way on comes back onto 14's pavement 220 m up it and leaves it by a long leg that meets
// 09R well down that leg; the stop for 09R lies on 14's edge. Once 14 is reported vacated the
// user is told to hold short of 14 and 09R, is cleared across both, reports both vacated once
// clear of them, then 09R and 05R the same way, and is sent on to 05R's holding point, where
// the tower clears the take-off. Before, ground cleared 14 alone there, and the lights ended at
// 09R's stop on 14's edge with no "Report runway 14 vacated" to press.
TEST(RealAirportsScenario, AtWillowRunAStartOnAnotherRunwaysPavementIsTaxiedFrom) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("oldrwy-kyip", {"KYIP", "KARB"}, kSpeech);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string r14r09 = "one four +and runway zero niner right";
    const std::string r09r05 = "zero niner right +and runway zero five right";
    const std::string scenario = testsupport::writeFile(
        work, "kyip.scn",
        scenarioOpening("42.23118276 -83.52217693 268.00", "050", "8", "1,1", "121750", "KYIP") +
            vfrCleared("KARB", "35", "") + taxiHeldShort("[Hh]old short runway one four") +
            crossingCleared("cross runway 14", "one four") +
            vacatedReported("14", "continue taxi, hold short runway " + r14r09 + " \\.") + "seconds 2\n" +
            crossingCleared("cross runway 14 and runway 09R", r14r09) +
            vacatedReported("14 and runway 09R", "continue taxi, hold short runway " + r09r05 + " \\.") +
            "seconds 2\n" + crossingCleared("cross runway 09R and runway 05R", r09r05) +
            vacatedReported("09R and runway 05R", "continue taxi to runway zero five right") + R"scn(seconds 2
follow-lights 15 within 600
expect speech "^Contact tower on one two five decimal two seven five , november seven tree eight victor lima \.$" within 60
seconds 2
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 125275
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    const std::string end = run.output.substr(run.output.size() > 8000 ? run.output.size() - 8000 : 0);
    ASSERT_EQ(run.exitCode, 0) << end;
    EXPECT_TRUE(std::regex_search(run.output, std::regex("[Rr]unway zero five right +departure"))) << end;
    EXPECT_EQ(run.output.find("not authorized to cross"), std::string::npos) << end;

    // The first row of lights ended at 14's bar, off its pavement (49 m wide); the next led on.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_GE(stops.size(), 4u) << end;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KYIP");
    ASSERT_TRUE(ends.count("32") && ends.count("05R"));
    EXPECT_GT(alongAndAcross(ends.at("32"), stops[0]).second, 25.0) << "held off 14's pavement";
    EXPECT_GT(metresBetween(stops[0], stops[1]), 100.0) << "the lights lead on once 14 is cleared";
    // The last row ended at 05R's holding point, by its threshold and off its pavement.
    const auto [along, across] = alongAndAcross(ends.at("05R"), stops.back());
    EXPECT_LT(std::fabs(along), 150.0) << "by 05R's threshold";
    EXPECT_GT(std::fabs(across), 23.0) << "off 05R's pavement";
}

// El Centro NAF (a network the plugin builds from the painted lines): the way off 12 is
// taxiway 5, 580 m down on the south-west side, whose line runs from the runway's edge 206 m
// out in one leg before its next node (6's line, opposite, ends just off the pavement and
// meets the runway only by the join across it). An aircraft landed on 12 and rolled out to
// 350 m got no lights off the runway: the exit's search took no node farther than 220 m
// beside the centre line. Now one row of lights leads on ahead to 5 and off the runway along
// it, to its node 236 m out on the south-west side, where the runway is reported vacated.
TEST(RealAirportsScenario, OnElCentro12TheLightsLeadAheadOffTheRunwayByTaxiway5) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realexit5-knjk", {"KIPL", "KNJK"}, kAutoFly);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scn = testsupport::writeFile(work, "knjk.scn", kElCentro12);
    const auto [run, af, log] = flyAutoFly(work, root, scn);
    ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);
    const std::map<std::string, RunwayEnd> runways = runwayEnds(root + kGlobalXp12, "KNJK");
    ASSERT_EQ(runways.count("12"), 1u);
    const RunwayEnd& r12 = runways.at("12");
    const std::vector<LatLon> ends = exitLightEnds(af);
    ASSERT_EQ(ends.size(), 1u) << endsOf(run, af);
    const auto [along, across] = alongAndAcross(r12, ends[0]);
    EXPECT_GT(across, 200.0) << "taxiway 5's node beyond the runway";
    EXPECT_GT(northOf(r12, ends[0]), 0.0) << "on the south-west side (right of 12), 5's";
    EXPECT_GT(along, 500.0) << "ahead of the roll-out, at 5";
    EXPECT_LT(along, 650.0) << "at 5, not farther on";
    EXPECT_NE(log.find("LandingRunway ----: runway 12 vacated"), std::string::npos);
}

// Kleine Brogel (X-Plane 12 layout): the taxi network is painted lines alone, and 23R's
// threshold is displaced 344 m; the taxiway on the runway's north-west side comes up to it
// there, its lines stopping at the hold line 90 m off the centre line. From Helo, south-east of
// the runway, a user who picks 23R and asks for taxi is told to hold short of 23R by 05L's end,
// is cleared across, reports it vacated, is told to hold short of it once more at that hold
// line, is cleared onto it there and, at the end of the lights on the runway, reports ready and
// is cleared for take-off. Before, the lights ended on the taxiway 358 m off the runway with no
// holding point there: nothing to report, nothing to ask for.
TEST(RealAirportsScenario, AtKleineBrogelTheLightsOffAHoldLineAtTheDisplacedThresholdLeadOnto23R) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realdisplaced-ebbl", {"EBBL", "EBLG"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario = testsupport::writeFile(
        work, "ebbl.scn",
        scenarioOpening("51.15877324 5.45739825 26.86", "230", "8", "1,1", "122100", "EBBL") +
            vfrCleared("EBLG", "45", "23R") + taxiHeldShort("[Hh]old short runway two tree right") +
            crossingCleared("(runway entry|cross runway) 23R", "two tree right") +
            vacatedReported("23R", "continue taxi, hold short runway two tree right") +
            "seconds 2\nfollow-lights 15 within 600\n" +
            crossingCleared("(runway entry|cross runway) 23R", "two tree right") + R"scn(seconds 2
follow-lights 15 within 600
seconds 2
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("not authorized to cross"), std::string::npos) << run.output;

    // The lights ended south-east of 23R, then (the last rows but one) at the hold line
    // north-west of it by the displaced threshold, then on the runway there.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_GE(stops.size(), 3u) << run.output;
    const std::pair<double, double>&bar = stops[stops.size() - 2], &onRunway = stops.back();
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "EBBL");
    ASSERT_TRUE(ends.count("23R"));
    const RunwayEnd& r23R = ends.at("23R");
    const double standSide = northOf(r23R, {51.15877324, 5.45739825});
    EXPECT_GT(northOf(r23R, stops[0]) * standSide, 0.0) << "held short on the stand's side";
    EXPECT_GT(std::fabs(northOf(r23R, stops[0])), 22.5) << "off 23R's pavement (45 m wide)";
    EXPECT_LT(northOf(r23R, bar) * standSide, 0.0) << "across 23R";
    EXPECT_GT(std::fabs(northOf(r23R, bar)), 60.0) << "at the hold line, off the runway";
    EXPECT_LT(std::fabs(northOf(r23R, bar)), 150.0) << "at the hold line, not on a line beside the runway";
    EXPECT_LT(std::fabs(northOf(r23R, onRunway)), 22.5) << "on 23R's pavement";
    for (const auto& stop : {bar, onRunway}) {
        const double along = alongAndAcross(r23R, stop).first;
        EXPECT_GT(along, 300.0) << "by the displaced threshold";
        EXPECT_LT(along, 450.0) << "by the displaced threshold";
    }
}

// Willow Run (X-Plane 12 layout): from the hold short at B, south of where 05R and 09R begin
// side by side, the way to 32 crosses 05R by its threshold into the wedge between the two,
// where 09R's bar lies 24 m off 05R's centre line (05R is 46 m wide). A user who picks 32 and
// asks for taxi is told to hold short of both, asks for both at 05R's bar, is cleared across
// both, reports both vacated once clear of them and is sent on. Before, ground cleared 05R
// alone; the lights then ended at 09R's bar, where the aircraft was not yet clear of 05R:
// nothing to report and nothing to ask for.
// The way on runs south of 09R to a bar 600 m along it, then by one long leg back across 09R
// onto 32's pavement 220 m from its end, over onto 09R's edge and along it to the holding point
// beside 32's end. The user is told to hold short of 09R and 32 at that bar, is cleared across
// 09R onto 32 with a ready report, follows the lights to the holding point, is handed to the
// tower and cleared for take-off. Before, the lights ended at a stop on 09R's centre line,
// where 09R was never vacated and nothing was offered.
TEST(RealAirportsScenario, AtWillowRunA09RBarWithinTheReachOf05RIsHeldShortOfWithIt) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realreach-kyip", {"KYIP", "KARB"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string both = "zero five right +and runway zero niner right";
    const std::string onto32 = "zero niner right +and runway tree two";
    const std::string scenario = testsupport::writeFile(
        work, "kyip32.scn",
        scenarioOpening("42.22977647 -83.53916796 315.48", "320", "8", "1,1", "121750", "KYIP") +
            vfrCleared("KARB", "45", "32") + taxiHeldShort("[Hh]old short runway " + both) +
            crossingCleared("cross runway 05R and runway 09R", both) + "seconds 2\nfollow-lights 15 within 600\n" +
            "click-text \"^Report runway 05R and runway 09R vacated$\" within 60\nexpect speech \"runway " + both +
            " +vacated\\.$\" within 60\nexpect speech \"continue taxi, hold short runway " + onto32 +
            " \\.\" within 60\nseconds 2\nfollow-lights 15 within 600\n" +
            crossingCleared("cross runway 09R and runway 32", onto32) + R"scn(seconds 2
follow-lights 15 within 600
expect speech "^Contact tower on one two five decimal two seven five , november seven tree eight victor lima \.$" within 60
seconds 2
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 125275
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("not authorized to cross"), std::string::npos) << run.output;

    // The lights ended short of 05R, north-west of it, then across both runways: south of 09R
    // and clear of 05R.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_GE(stops.size(), 4u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KYIP");
    ASSERT_TRUE(ends.count("23L") && ends.count("27L") && ends.count("32"));
    EXPECT_GT(northOf(ends.at("23L"), stops[0]), 23.0) << "held short of 05R, off its pavement";
    EXPECT_LT(northOf(ends.at("23L"), stops[1]), -37.0) << "clear of 05R";
    EXPECT_LT(northOf(ends.at("27L"), stops[1]), -24.5) << "across 09R, off its pavement";
    // Then short of 09R again, south of it and off its pavement, and at last within the
    // holding point's reach of 32's threshold (185 m).
    const std::pair<double, double>& bar = stops[stops.size() - 2];
    EXPECT_LT(northOf(ends.at("27L"), bar), -24.5) << "held short of 09R, off its pavement";
    EXPECT_LT(metresBetween({ends.at("32").lat, ends.at("32").lon}, stops.back()), 185.0) << "at 32's holding point";
}

namespace {

// A departure from a stand of a small field whose taxi route rows meet the departure runway
// part way down it: filed VFR with `runway` picked, taxi asked for and read back as held
// short of it, the lights followed to the bar, the runway asked for and entered, the lights
// followed on and the take-off asked for.
struct OntoTheRunway {
    std::string tag, icao, to;   // the root's airports
    std::string place, com1;     // the stand (lat lon heading) and the field's frequency
    std::string runway, spoken;  // "19", "one niner"
    bool backTracks;             // the way runs along the runway to its threshold
};

std::string ontoTheRunwayScenario(const OntoTheRunway& d) {
    return scenarioOpening(d.place, "180", "8", "1,1", d.com1, d.icao) + vfrCleared(d.to, "45", d.runway) +
           taxiHeldShort("[Hh]old short runway " + d.spoken) + "click-text \"^Request (runway entry|cross runway) " +
           d.runway + "$\" within 30\nexpect speech \"^(Enter|Backtrack|Cross) runway " + d.spoken + ".*" +
           kVfrCallsign + " \\.$\" within 60\nseconds 2\nfollow-lights 15 within 600\n" +
           "click-text \"^(Report ready for takeoff|Request takeoff)$\" within 60\n"
           "expect text \"cleared for takeoff\" within 60\n";
}

}  // namespace

// Victoria, Chile (X-Plane 12 layout): no parallel taxiway. Taxiway N from the apron, whose
// node lies 20 m ahead of Apron Start 4, meets 01/19 some 340 m up from 01's threshold; the
// rows along the runway lead north to 19's threshold only through a loop of one-way rows
// that runs off the runway beside it, and never south to 01's. A user who files VFR, picks
// the runway and asks for taxi is told to hold short of it, the lights lead him off the
// stand to its holding point; cleared on, they lead along the runway (for 19 round the loop
// to beside its threshold, for 01 onto it where N meets it) and the tower clears the
// take-off. For 19, whose loop runs off the runway's far side, ground tells him to enter the
// runway and backtrack, never to cross it nor to report it vacated. Before, no lights
// showed: the search for a start looked out along the one-way rows from 19's threshold and
// found nothing, and for 01 the apron's own node, itself one of the nodes near 01's end, was
// taken as the whole route.
TEST(RealAirportsScenario, AtVictoriaTheLightsLeadFromTheStandOntoTheRunwayMetPartWayDownIt) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const std::string stand = "-38.24736430 -72.34828624 281.00";  // Apron Start 4
    const OntoTheRunway departures[] = {
        {"scto19", "SCTO", "SCTC", stand, "118200", "19", "one niner", true},
        {"scto01", "SCTO", "SCTC", stand, "118200", "01", "zero one", false},
    };
    for (const OntoTheRunway& d : departures) {
        SCOPED_TRACE(d.icao + " to " + d.runway);
        const auto& [work, root, built] = cutRoot("realontorwy-" + d.tag, {d.icao, d.to}, kSpeechNoSidStar);
        ASSERT_EQ(built.exitCode, 0) << built.output;
        const std::string scenario = testsupport::writeFile(work, d.tag + ".scn", ontoTheRunwayScenario(d));
        const testsupport::ProcessResult run = fly(work, root, scenario, "12");
        ASSERT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 8000 ? run.output.size() - 8000 : 0);

        // Two rows of lights: the first to the holding point off the runway, the second on
        // along it to where the take-off goes from, on its departure half, on the runway or
        // beside its threshold.
        const std::vector<std::pair<double, double>> stops = lightStops(run.output);
        ASSERT_EQ(stops.size(), 2u) << run.output;
        const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, d.icao);
        ASSERT_TRUE(ends.count(d.runway));
        const RunwayEnd& end = ends.at(d.runway);
        EXPECT_GT(alongAndAcross(end, stops[0]).second, 30.0) << "held short, off the runway";
        const auto [along, across] = alongAndAcross(end, stops[1]);
        EXPECT_LT(across, 50.0) << "on the runway or beside its threshold";
        EXPECT_GT(along, -60.0);
        EXPECT_LT(along, runwayLength(end) / 2) << "on the runway's departure half";

        if (!d.backTracks) continue;
        std::string said;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("[speech ", 0) == 0) said += line + "\n";
        EXPECT_TRUE(
            std::regex_search(said, std::regex("(enter runway " + d.spoken + " +and backtrack|backtrack runway " +
                                               d.spoken + " ), report ready")))
            << said;
        EXPECT_EQ(said.find("ross runway " + d.spoken), std::string::npos) << said;
        EXPECT_EQ(said.find("vacated"), std::string::npos) << said;
    }
}

// Oakland (X-Plane 12 layout): the taxi network is painted lines alone, and taxiway B's line
// stops at either edge of 09R/27L at its 27L end, where the taxiway crosses the runway to the
// north field; beside its south end stops the last point of a taxiway edge line, and beyond
// the runway a line from the north meets B partway along. Pushed back from 'FedEx Dock 1' on
// the south field, a user who files for Hayward, picks 27R and asks for taxi is told to hold
// short of 09R, the lights end there south of it, and once cleared across they lead on to
// 27R's holding point, where the tower clears the take-off. Before, the two ends were never
// joined across 09R/27L: ground cleared him to 27R's holding point and no light was laid.
TEST(RealAirportsScenario, AtOaklandTheLightsFromTheSouthFieldCross09RTo27R) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realacross-koak", {"KOAK", "KHWD"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario = testsupport::writeFile(
        work, "koak.scn",
        scenarioOpening("37.7178755 -122.2189843 310", "270", "8", "1,1", "121100", "KOAK") +
            vfrCleared("KHWD", "45", "27R", "121750") + taxiHeldShort("[Hh]old short runway zero niner right") +
            crossingCleared("cross runway 09R", "zero niner right") +
            vacatedReported("09R", "continue taxi to runway two seven right") +
            R"scn(seconds 2
follow-lights 15 within 600
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 127200
seconds 2
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The lights ended south of 09R/27L off its pavement (46 m wide) by its 27L end, then
    // beside 27R's threshold off its pavement.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_GE(stops.size(), 2u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KOAK");
    ASSERT_TRUE(ends.count("27L") && ends.count("27R"));
    EXPECT_LT(northOf(ends.at("27L"), stops[0]), -23.0) << "held short of 09R, south of it";
    EXPECT_LT(std::fabs(alongAndAcross(ends.at("27L"), stops[0]).first), 150.0) << "by 27L's threshold";
    const auto [along, across] = alongAndAcross(ends.at("27R"), stops.back());
    EXPECT_GT(across, 23.0) << "off 27R's pavement";
    EXPECT_LT(std::fabs(along), 150.0) << "beside 27R's threshold";
}

namespace {

// After the lights off `runway` were laid: the runway reported vacated once, after them; no
// crossing ground did not clear; the stand reached afterwards, by a route.
void expectVacatedOnceThenParked(const testsupport::ProcessResult& run, const std::string& af, const std::string& log,
                                 const std::string& runway) {
    const size_t laid = af.find("[EVENT=LANDING_VACATE_TAXI_GUIDE]");
    const size_t vacated = af.find("[EVENT=RUNWAY_VACATED] ");
    ASSERT_NE(vacated, std::string::npos) << endsOf(run, af);
    EXPECT_GT(vacated, laid);
    EXPECT_EQ(af.find("[EVENT=RUNWAY_VACATED] ", vacated + 1), std::string::npos);
    EXPECT_NE(log.find("LandingRunway ----: runway " + runway + " vacated"), std::string::npos);
    EXPECT_EQ(run.output.find("not authorized to cross"), std::string::npos);
    EXPECT_EQ(run.output.find("crossing was not approved"), std::string::npos);
    const size_t reached = af.find("[EVENT=PARKING_REACHED]");
    ASSERT_NE(reached, std::string::npos) << endsOf(run, af);
    EXPECT_GT(reached, vacated);
    EXPECT_EQ(af.substr(reached, af.find('\n', reached) - reached).find("no route"), std::string::npos)
        << af.substr(reached, 300);
}

// The lights off `runway` at `icao`, laid once, end more than minAcrossM off its centre line.
void expectExitLightsLaidOnceEndingOff(const std::string& af, const std::string& root, const std::string& icao,
                                       const std::string& runway, double minAcrossM) {
    const std::vector<LatLon> ends = exitLightEnds(af);
    ASSERT_EQ(ends.size(), 1u) << "the lights off the runway laid again and again";
    const std::map<std::string, RunwayEnd> runways = runwayEnds(root + kGlobalXp12, icao);
    ASSERT_EQ(runways.count(runway), 1u);
    const auto [along, across] = alongAndAcross(runways.at(runway), ends[0]);
    EXPECT_GT(std::fabs(across), minAcrossM) << std::setprecision(9) << ends[0].first << " " << ends[0].second << " ("
                                             << along << " m along " << runway << ")";
}

// From Mareeba to Cairns, on the approach to 15 through HOGES (on its extended centre line
// 12 nm out), flown from 14 nm out; landed on 15 250 m past its end and rolled out 1,000 m
// down it. Once 15 is vacated the aircraft follows ground's lights to the stand.
const std::string kCairns15 =
    longLandingFromTheApproach("-16.62153 145.63309 157", "150", "121700", "YMBA", "YBCS", "HOGES",
                               "-16.65207 145.64690", "-16.867891 145.744495 156.6", "-16.874074 145.747292", "15",
                               "expect file Vorlane.autopilot.log \"\\[EVENT=PARKING_REACHED\\]\" within 900\n");

}  // namespace

// Cairns (a network the plugin builds from the painted lines): an aircraft landed on 15 and
// rolled out 1,000 m down it is led off by lights laid once, which end clear of 15 (45 m
// wide) and never lead back over it; 15 is reported vacated once, after they were laid, and
// ground's lights lead on to the stand, reached with no crossing that ground did not clear.
TEST(RealAirportsScenario, OnCairns15TheLightsLeadOffToOneSideAndOnToTheStand) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realexit-ybcs", {"YMBA", "YBCS"}, kAutoFly);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scn = testsupport::writeFile(work, "ybcs.scn", kCairns15);
    const auto [run, af, log] = flyAutoFly(work, root, scn);
    ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);

    expectExitLightsLaidOnceEndingOff(af, root, "YBCS", "15", 32.5);

    expectVacatedOnceThenParked(run, af, log, "15");
}

namespace {

// On the approach to Boeing Field, 12 nm out on 13L's extended centre line, the wind from 150
// degrees, the plan from Renton filed through ISOGE (on that line 7.5 nm out); landed on 13L
// 150 m past the threshold and rolled out to 800 m past it, where AutoFly lays the lights off
// the runway and follows them, and, once handed to ground, ground's lights to the stand.
const std::string kBoeingField13L =
    longLandingFromTheApproach("47.71171 -122.45449 150", "150", "132400", "KRNT", "KBFI", "ISOGE",
                               "47.645569 -122.400372", "47.536821 -122.306469 150.3", "47.531740 -122.302172", "13L",
                               "expect file Vorlane.autopilot.log \"\\[EVENT=PARKING_REACHED\\]\" within 900\n");

}  // namespace

// Boeing Field (taxi route rows), 13L rolled out 800 m: the taxiways ahead that leave 13L to
// the right run to 13R, and the first, A7, is a one-way link from 13R whose node beside 13L
// lies 34 m from its centre line, short of its hold lines (32 m out, 38 m on the other side).
// The lights off the runway ended there, 33.5 m out: holding 6 m short of their end the
// aircraft was still on 13L. Now the lights lead where the aircraft holding at their end is
// off 13L: laid once, their last light beyond the hold lines, 13L reported vacated once, after
// they were laid, and ground's lights followed to the stand.
TEST(RealAirportsScenario, LongOnBoeingField13LTheExitLightsEndClearOfItAndGroundsLeadToTheStand) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realexit-kbfi", {"KRNT", "KBFI"}, kAutoFly);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scn = testsupport::writeFile(work, "kbfi.scn", kBoeingField13L);
    const auto [run, af, log] = flyAutoFly(work, root, scn);
    ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);

    expectExitLightsLaidOnceEndingOff(af, root, "KBFI", "13L", 38.0);
    EXPECT_EQ(af.find("[EVENT=LANDING_VACATE_TARGET]"), std::string::npos) << "AutoFly left the lights";

    expectVacatedOnceThenParked(run, af, log, "13L");
}

namespace {

// On the approach to Willow Run, 6 nm out on 14's extended centre line (nearer Willow Run
// than Ann Arbor), the wind from 140 degrees, the plan from Ann Arbor filed through GOBTE (on
// that line 3 nm out), flown from 5 nm out; landed on 14 150 m past the threshold and rolled
// out to 800 m past it, where AutoFly lays the lights off the runway and follows them, and,
// once handed to ground, ground's lights to the stand.
const std::string kWillowRun14 =
    longLandingFromTheApproach("42.315247 -83.632986 136", "140", "121750", "KARB", "KYIP", "GOBTE",
                               "42.303238 -83.617376", "42.242216 -83.538062 136.1", "42.237998 -83.532587", "14",
                               "expect file Vorlane.autopilot.log \"\\[EVENT=PARKING_REACHED\\]\" within 900\n");

}  // namespace

// Willow Run (painted lines), 14 from 6 nm out: the tower clears the landing (the aircraft
// reaches the field before the hand-off to it and comes round again), and the lights off 14
// after an 800 m roll-out end where the aircraft holding at them is off it: laid once, 14
// reported vacated once, after they were laid, and ground's lights followed to the stand.
TEST(RealAirportsScenario, OnWillowRun14TheLandingIsClearedAndTheLightsLeadOffAndOnToTheStand) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realexit-kyip", {"KARB", "KYIP"}, kAutoFly);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scn = testsupport::writeFile(work, "kyip.scn", kWillowRun14);
    const auto [run, af, log] = flyAutoFly(work, root, scn);
    ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);

    const size_t cleared = af.find("[EVENT=CLEARED_TO_LAND] ");
    ASSERT_NE(cleared, std::string::npos);
    EXPECT_LT(cleared, af.find("[EVENT=ON_GROUND]")) << "cleared only once down";
    expectExitLightsLaidOnceEndingOff(af, root, "KYIP", "14", 57.0);

    expectVacatedOnceThenParked(run, af, log, "14");
}

// Tegel (X-Plane 12 layout): the taxi network is painted lines alone, and they meet 08L/26R
// only at its edges, where the taxiways' lines stop at the edge line, the nearest 1,130 m
// down 26R. From Terminal A's Gate 07 the lights lead across 08R/26L to the holding point of
// that intersection; a user who files for Schoenefeld, picks 26R and follows the lights is
// cleared across 08R, told to hold short of 26R once 08R is reported vacated, cleared onto
// 26R, led onto its centre line there (most of the runway ahead), handed to the tower and
// cleared for take-off. Before, ground cleared him to the holding point of 26R and no light
// was laid.
TEST(RealAirportsScenario, AtTegelTheLightsLeadOntoTheRunwayWhereTheLinesMeetItsEdge) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realedge-eddt", {"EDDT", "EDDB"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario = testsupport::writeFile(
        work, "eddt.scn",
        scenarioOpening("52.55488400 13.28831400 129.23", "260", "8", "1,1", "121750", "EDDT") +
            vfrCleared("EDDB", "45", "26R") + taxiHeldShort("[Hh]old short runway zero eight right") +
            crossingCleared("cross runway (08R|26L)", "zero eight right") +
            vacatedReported("(08R|26L)", "continue taxi, hold short runway two six right") + "seconds 2\n" +
            crossingCleared("(runway entry|cross runway) 26R", "two six right") + R"scn(seconds 2
follow-lights 15 within 600
expect speech "^Contact tower on one two four decimal five two five , november seven tree eight victor lima \.$" within 60
seconds 2
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 124525
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 8000 ? run.output.size() - 8000 : 0);

    // The lights ended at 08R's bar, at 26R's bar south of it, then on 26R's centre line
    // where the lines meet its edge, well down it with more than half of it ahead.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_EQ(stops.size(), 3u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "EDDT");
    ASSERT_TRUE(ends.count("26R"));
    const RunwayEnd& r26R = ends.at("26R");
    EXPECT_GT(std::fabs(northOf(r26R, stops[1])), 23.0) << "held short of 26R, off its pavement (46 m wide)";
    EXPECT_LT(std::fabs(northOf(r26R, stops[2])), 23.0) << "on 26R's pavement";
    const double down = alongAndAcross(r26R, stops[2]).first;
    EXPECT_GT(down, 1000.0) << "where the lines meet 26R, not at its end";
    EXPECT_LT(down, runwayLength(r26R) / 2.0) << "more than half the runway ahead";
}

// Livermore (X-Plane 12 layout): the taxi network is painted lines alone, and taxiway G's
// line from the north-west apron runs south across 07L and on past 07R's hold line to the
// runway's edge at its threshold, where it stops; the hold line's own node is no node of it.
// Pushed back from 'North-West Apron', a user who files for Hayward, picks 07R and asks for
// taxi is told to hold short of 07L, is cleared across it, and the lights lead on to 07R's
// hold line north of the runway, where he reports 07L vacated and the tower clears the
// take-off. Before, the lights ran on 23 m past the hold line to the runway's edge, the
// aircraft over it with no hold short of 07R.
TEST(RealAirportsScenario, AtLivermoreTheLightsFromTheNorthWestApronEndAt07RsHoldLine) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realholdline-klvk", {"KLVK", "KHWD"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario = testsupport::writeFile(
        work, "klvk.scn",
        scenarioOpening("37.6957902 -121.8220548 269.01", "070", "8", "1,1", "121600", "KLVK") +
            vfrCleared("KHWD", "45", "07R") + taxiHeldShort("[Hh]old short runway zero seven left") +
            crossingCleared("cross runway 07L", "zero seven left") +
            vacatedReported("07L", "continue taxi to runway zero seven right") +
            R"scn(set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118100
seconds 2
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 8000 ? run.output.size() - 8000 : 0);
    EXPECT_EQ(run.output.find("not authorized to cross"), std::string::npos) << run.output;

    // The lights ended north of 07L off its pavement (30 m wide), then north of 07R at its
    // hold line (33 m off the centre line), well clear of its pavement (23 m wide), beside its
    // threshold.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_EQ(stops.size(), 2u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KLVK");
    ASSERT_TRUE(ends.count("07L") && ends.count("07R"));
    EXPECT_LT(northOf(ends.at("07L"), stops[0]), -15.0) << "held short of 07L, north of it";
    const auto [along, across] = alongAndAcross(ends.at("07R"), stops[1]);
    EXPECT_LT(northOf(ends.at("07R"), stops[1]), 0.0) << "north of 07R";
    EXPECT_GT(across, 28.0) << "at the hold line, clear of 07R's edge";
    EXPECT_LT(across, 45.0) << "at the hold line";
    EXPECT_LT(std::fabs(along), 60.0) << "beside 07R's threshold";
}

// Vero Beach (X-Plane 12 layout): a first start at Apron B, south-east of 4/22, with COM1 on
// delivery, 134.975 (the airport's row "52 13497" gives the 25 kHz channel's first five
// digits; 134.970 is no channel a radio tunes, and ground, 127.45, gives no clearance where
// the airport has a delivery): the radio box offers "File flight plan", the VFR plan to
// Melbourne is filed with 4 picked, and delivery's clearance is read back. Ground's taxi
// instruction crosses no runway: the lights end south-east of 4, off its pavement (30 m
// wide), beside its threshold, where the tower clears the take-off.
TEST(RealAirportsScenario, AtVeroBeachAFirstStartOnDeliveryIsClearedAndTheLightsEndBeside4) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realfirst-kvrb", {"KVRB", "KMLB"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario = testsupport::writeFile(
        work, "kvrb.scn",
        scenarioOpening("27.65190697 -80.42287695 306.00", "040", "8", "1,1", "134975", "KVRB") +
            vfrCleared("KMLB", "35", "4", "127450") +
            "click-text \"^Request taxi$\" within 30\n"
            "expect speech \"^Taxi to holding point runway four[^,]*\\. Contact tower on one two six decimal "
            "tree zero zero +at the holding point, " +
            kVfrCallsign + R"scn( \.$" within 90
seconds 2
follow-lights 15 within 600
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 126300
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 8000 ? run.output.size() - 8000 : 0);
    EXPECT_TRUE(std::regex_search(run.output, std::regex("Vero Beach Municipal delivery, .*request VFR clearance")))
        << spokenLines(run.output);

    const std::string said = spokenLines(run.output);
    EXPECT_EQ(said.find("ross runway"), std::string::npos) << said;
    EXPECT_EQ(said.find("old short runway"), std::string::npos) << said;

    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_EQ(stops.size(), 1u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KVRB");
    ASSERT_TRUE(ends.count("4"));
    const RunwayEnd& r4 = ends.at("4");
    EXPECT_GT(northOf(r4, stops[0]), 15.0) << "south-east of 4 (right of its direction), off its pavement";
    EXPECT_LT(std::fabs(alongAndAcross(r4, stops[0]).first), 150.0) << "beside 4's threshold";
}

namespace {

// From Mareeba to Cairns as kCairns15, the landing cleared on the approach AutoFly flies; the
// user lands on 15 250 m past its end, rolls out 1,000 m down it and swings off its west side
// turning round, 60 m off its centre line (a little past where AutoFly's lights off 15 once
// ended), facing south: 15 is vacated there. On ground's frequency he picks GA Parking 2 on the
// parking map and calls ground; while ground's instruction (its way goes back across 15 from
// where he stands) plays, he rolls on that way toward 15 to `rollTo` ("lat lon"), short of its
// pavement, stops and reads back.
std::string rolledOnPastTheStopOffCairns15(const std::string& rollTo) {
    return R"scn(place -16.62153 145.63309 157
terrain airports
set sim/weather/aircraft/wind_now_direction_degt 150
set sim/weather/wind_direction_degt 150
set sim/cockpit2/gauges/indicators/wind_speed_kts 10
set sim/flightmodel/engine/ENGN_running 1,1
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700
set sim/aircraft/view/acf_tailnum 78,55,51,56,86,76
expect log found 'YBCS' within 1
seconds 2
click-text "^File flight plan$" within 10
frames 2
click-text "^YBCS$"
key ctrl+a
type YMBA
key TAB
key ctrl+a
type YBCS
key TAB
key TAB
key TAB
key ctrl+a
type 60
key TAB
key ctrl+a
type DAL
key TAB
key ctrl+a
type 1234
click-beside-text 50 -25 "^Flight Plan Waypoints$"
key ctrl+a
type "HOGES"
click-text "^Manual runway selection$"
click-text "^Insert Flightplan$"
pace 1
expect log "Flight Plan filed: " within 60
pace 0
seconds 2
fly-to -16.65207 145.64690 3000 160 within 120
command Vorlane/autofly_toggle
expect file Vorlane.autopilot.log "\[EVENT=CLEARED_TO_LAND\] \[agent=USER\]" within 1200
command Vorlane/autofly_toggle
command sim/operation/pause_toggle
answer-readbacks on
land -16.867891 145.744495 156.6
taxi-to -16.874074 145.747292 10
taxi-to -16.873850 145.746830 8
taxi-to -16.874130 145.746700 5
expect log "runway 15 vacated" within 300
seconds 5
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121700
answer-readbacks off
)scn" + standPickedAndGroundCalled("GA Parking 2") +
           "expect speech \"runway one five +vacated, request taxi\" within 60\n"
           "expect speech \", taxi to .*ga parking 2\" within 60\ntaxi-to " +
           rollTo + " 8\nclick-text \"^Readback$\" within 60\nanswer-readbacks on\nseconds 5\n";
}

}  // namespace

// Cairns (painted lines), off 15 to its west side by hand: ground's way in to GA Parking 2
// goes back across 15, and the crossing's stop is the lights' first point, where the aircraft
// stood as it called. A user who rolled on 20 m toward 15 while ground's instruction and his
// readback played, and stopped short of 15, was never found holding short: the request to
// cross never came, and no light led back to the stop. Now he holds short where he stopped,
// asks to cross there, is cleared across and reports 15 vacated.
TEST(RealAirportsScenario, OffCairns15AUserWhoRolledOnPastTheStopAsksToCrossWhereHeStopped) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] =
        cutRoot("realrolled-ybcs", {"YMBA", "YBCS"},
                std::string(kAutoFly) + "[Runway & SID/STAR Selection]\nmanualParkingSelection=true\n");
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scn = testsupport::writeFile(work, "ybcs.scn",
                                                   rolledOnPastTheStopOffCairns15("-16.874077 145.746884") +
                                                       "expect text \"^Request cross runway 15$\" within 60\n" +
                                                       crossingCleared("cross runway 15", "one five", kDeltaCallsign) +
                                                       vacatedReported("15", "Ground, .*runway one five +vacated"));
    const auto [run, af, log] = flyAutoFly(work, root, scn);
    ASSERT_EQ(run.exitCode, 0) << endsOf(run, af);
    EXPECT_EQ(run.output.find("not authorized to cross"), std::string::npos);
}

// Livermore (X-Plane 12 layout), from the north-west apron as before: across 07L the lights
// end at 07R's hold line, 37 m north of its centre line (the runway is 23 m wide) beside its
// threshold: the holding point. A user who stops there and reports 07L vacated rolls on 15 m
// towards 07R, to 22 m off its centre line (off its pavement), and stops: while his report and
// ground's answer play, or while ground's hand-off to the tower waits for his readback. Either
// way ground hands him to the tower, which he asks for the take-off from where he stopped and
// which clears it, and nobody calls him onto 07R uncleared.
TEST(RealAirportsScenario, AtLivermoreAUserWhoRolledOnPast07RsHoldLineWhileTheRadioWasBusyIsClearedForTakeoff) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const LatLon holdLine{37.692866, -121.825026}, rolledTo{37.692731, -121.825026};
    const std::string vacated = "click-text \"^Report runway 07L vacated$\" within 30\n";
    const std::string rollOn =
        "taxi-to " + std::to_string(rolledTo.first) + " " + std::to_string(rolledTo.second) + " 6\n";
    // Ground's words vary ("contact tower on", "tower now on", ...); the readback's do not.
    const std::string handOff = "ower (now )?on one one eight decimal one zero zero";
    const std::string readBackWords = "Contact tower on one one eight decimal one zero zero";
    struct Case {
        const char* what;
        std::string atTheHoldLine;
    };
    const Case cases[] = {
        {"rolled on while reporting 07L vacated",
         vacated + rollOn + "expect speech \"^" + readBackWords + " , " + kVfrCallsign + " \\.$\" within 90\n"},
        {"rolled on while the hand-off awaited the readback",
         vacated + "answer-readbacks off\nexpect speech \"" + handOff + "\" within 90\n" + rollOn +
             "click-text \"^Readback$\" within 60\nanswer-readbacks on\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const auto& [work, root, built] = cutRoot("realrolledhp-klvk", {"KLVK", "KHWD"}, kSpeechNoSidStar);
        ASSERT_EQ(built.exitCode, 0) << built.output;
        const std::string scenario = testsupport::writeFile(
            work, "klvk.scn",
            scenarioOpening("37.6957902 -121.8220548 269.01", "070", "8", "1,1", "121600", "KLVK") +
                vfrCleared("KHWD", "45", "07R") + taxiHeldShort("[Hh]old short runway zero seven left") +
                crossingCleared("cross runway 07L", "zero seven left") + "seconds 2\nfollow-lights 15 within 600\n" +
                k.atTheHoldLine + R"scn(seconds 2
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 118100
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
        const testsupport::ProcessResult run = fly(work, root, scenario, "12");
        const std::string end = run.output.substr(run.output.size() > 8000 ? run.output.size() - 8000 : 0);
        ASSERT_EQ(run.exitCode, 0) << end;
        EXPECT_EQ(run.output.find("not authorized to cross"), std::string::npos) << end;

        // The lights ended at the hold line; the user stopped 15 m past it, short of 07R's
        // pavement, before the hand-off was read back.
        const std::vector<std::pair<double, double>> stops = lightStops(run.output);
        ASSERT_EQ(stops.size(), 2u) << end;
        EXPECT_LT(metresBetween(stops[1], holdLine), 2.0) << "the lights end at 07R's hold line";
        const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "KLVK");
        ASSERT_TRUE(ends.count("07R"));
        EXPECT_GT(std::fabs(northOf(ends.at("07R"), rolledTo)), 22.86 / 2.0 + 3.0) << "off 07R's pavement";
        EXPECT_NEAR(metresBetween(holdLine, rolledTo), 15.0, 1.0);
        const std::size_t stopped = run.output.find("taxi-to: stopped at the point");
        const std::size_t readBack = run.output.find("] " + readBackWords);
        ASSERT_NE(stopped, std::string::npos) << end;
        ASSERT_NE(readBack, std::string::npos) << end;
        EXPECT_LT(stopped, readBack) << end;
    }
}

// Bradley (KBDL): 06/24, listed first, crosses 19 some 80 m past 19's threshold. A pilot
// lined up on 19 there, 60 m past its threshold, stands on both runways. Filing opened the
// runway dialog on "On Runway 24", the only runway offered; delivery cleared the flight from
// runway 24 and the tower had the pilot report ready at 24 and cleared him for take-off from
// it, while he rolled down 19. The dialog now offers 19, the runway he is lined up along,
// and every call names it, through the take-off to the hand-off after it.
TEST(RealAirportsScenario, LinedUpOnBradley19WhereRunway24CrossesItTheFlightDepartsFrom19) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realcross-kbdl", {"KBDL", "KHFD"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string scenario = testsupport::writeFile(
        work, "kbdl.scn",
        scenarioOpening("41.94489612 -72.67987088 179.04", "", "", "1,1", "121750", "KBDL") +
            "type KHFD\nkey TAB\nkey TAB\nkey TAB\nkey END\nkey BACK\ntype 45\nclick-text \"^VFR$\"\n"
            "click-text \"^Insert Flightplan$\"\nexpect text \"^On Runway 19$\" within 60\n"
            "click-text \"^Confirm$\" within 60\nanswer-readbacks on\n"
            "expect speech \"[Rr]eadback correct\" within 90\nseconds 2\n"
            "set sim/cockpit2/radios/actuators/com1_frequency_hz_833 120300\nseconds 2\n"
            "click-text \"^Request takeoff$\" within 30\n"
            "expect speech \"cleared for takeoff\" within 90\n"
            // Down 19 from where it stands, and up along its heading.
            "fly-to 41.94400000 -72.67985000 180 10 within 120\n"
            "fly-to 41.93700000 -72.67970000 180 70 within 120\n"
            "fly-to 41.90000000 -72.67900000 2500 100 within 300\n"
            "expect speech \"(contact|switch to) .* on one two seven decimal eight zero zero\" within 120\n");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string said = spokenLines(run.output);
    // The squawk is drawn at random and may hold "two four": only a runway named so counts.
    EXPECT_FALSE(std::regex_search(said, std::regex("[Rr]unway two four"))) << said;
    EXPECT_TRUE(std::regex_search(said, std::regex("[Rr]unway one niner +departure"))) << said;
    EXPECT_TRUE(std::regex_search(said, std::regex("Tower, .*runway one niner .*ready"))) << said;
    EXPECT_TRUE(std::regex_search(
        said, std::regex("[Rr]unway one niner [ ,'a-z]*cleared for takeoff|cleared for takeoff runway one niner")))
        << said;
    EXPECT_NE(phases(testsupport::readFile(root + "/Log.txt")).find("HOLDING_POINT TAKEOFF_CLEARED ENROUTE"),
              std::string::npos);
}

// RAF Lyneham (X-Plane 12 layout): the taxi network is painted lines alone, and the way from
// Herc Ramp 1, pushed back, to 24 runs across 18/36 to where two lines meet in a V some 60 m
// west of its centre line, turns sharply back there and crosses it again eastwards. A user
// who follows the lights is told to hold short of 18, is cleared across it, stops at the V,
// reports 18 vacated, is told to hold short of it again, is cleared across it once more and,
// once it is reported vacated, is sent on to 24, where the tower clears the take-off. He is
// never told he crossed without a clearance. Before, the second crossing's stop lay on a bar
// 60 m beyond the V, where the lights never lead: he was taken over 18 again without a
// clearance and told off for it twice.
TEST(RealAirportsScenario, AtLynehamRunway18CrossedAndCrossedBackAtAVIsClearedEachTime) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const auto& [work, root, built] = cutRoot("realcross-egdl", {"EGDL", "EGDM"}, kSpeechNoSidStar);
    ASSERT_EQ(built.exitCode, 0) << built.output;
    const std::string crossed18 = crossingCleared("cross runway (18|36)", "one eight");
    const std::string scenario = testsupport::writeFile(
        work, "egdl.scn",
        scenarioOpening("51.50169135 -1.98221519 301.74", "240", "8", "1,1", "129475", "EGDL") +
            vfrCleared("EGDM", "45", "24") + "speed -3\nseconds 10\nspeed 0\nseconds 3\n" +
            taxiHeldShort("(Via [^.]*, h|H)old short runway one eight") + crossed18 +
            vacatedReported("(18|36)", "continue taxi, hold short runway one eight") + "seconds 2\n" + crossed18 +
            vacatedReported("(18|36)", "continue taxi, hold short runway two four") + R"scn(seconds 2
follow-lights 15 within 600
seconds 5
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 119225
click-text "^(Report ready for takeoff|Request takeoff)$" within 60
expect text "cleared for takeoff" within 60
)scn");
    const testsupport::ProcessResult run = fly(work, root, scenario, "12");
    const std::string said = spokenLines(run.output);
    ASSERT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 8000 ? run.output.size() - 8000 : 0);
    EXPECT_EQ(said.find("not authorized"), std::string::npos) << said;

    // Where the rows of lights ended: at 18's bar east of it, at the V west of it (clear of
    // its pavement, 46 m wide), and at 24's holding point.
    const std::vector<std::pair<double, double>> stops = lightStops(run.output);
    ASSERT_GE(stops.size(), 3u) << run.output;
    const std::map<std::string, RunwayEnd> ends = runwayEnds(root + kGlobalXp12, "EGDL");
    ASSERT_TRUE(ends.count("18") && ends.count("24"));
    const RunwayEnd& r18 = ends.at("18");
    EXPECT_GT(std::fabs(northOf(r18, stops[0])), 23.0) << "held short of 18";
    EXPECT_GT(std::fabs(northOf(r18, stops[1])), 23.0) << "held short of 18 again, off its pavement";
    EXPECT_LT(northOf(r18, stops[0]) * northOf(r18, stops[1]), 0.0) << "the second stop lies across 18";
    const auto [along24, across24] = alongAndAcross(ends.at("24"), stops[2]);
    EXPECT_GT(across24, 23.0) << "stopped on 24";
    EXPECT_LT(across24, 200.0) << "stopped away from 24";
    EXPECT_GT(along24, -200.0);
    EXPECT_LT(along24, runwayLength(ends.at("24")) / 2.0) << "stopped by 24's far half";
}

}  // namespace file_RealAirportsScenarioTest
