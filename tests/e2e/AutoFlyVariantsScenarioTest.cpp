// Whole automated flights begun other than at a cold gate, run by the xpsim program with the
// test build in developer mode: AutoFly flies and taxies, its robot user works the radio,
// the scenario clicks nothing once AutoFly is engaged (but what a user does round a
// snapshot). Each flight leaves its milestones in the AutoFly log in order, through the
// taxi to the parking the tower's ground assigned, and none of the warnings that tell of a
// fault:
//  - a snapshot saved in cruise from Seattle-Tacoma to Fresno, the flight loaded again from
//    the "Flight Snapshots" window, AutoFly engaged again and the flight carried on to the
//    Fresno gate (data/scenarios/autofly-snapshot.scn);
//  - an air start on the approach to Amsterdam Schiphol (EHAM, 11 ft below sea level), from
//    the world's data (scripts/real-sim-root; skipped without it): landed on 18R, off the
//    runway and taxied to its stand (data/scenarios/autofly-eham-air-start.scn);
//  - two random flights chained from a region file of Seattle's fields (KSEA, KBFI), each
//    flown to Paine Field and taxied to a parking on the network built from its painted
//    lines (data/scenarios/autofly-random-chain.scn; the world's data);
//  - the same approach with the plan filed in the air (Insert pressed as the aircraft took
//    off): flown past its fix onto the arrival built then, landed on 18R and taxied to its
//    stand (data/scenarios/autofly-eham-filed-in-flight.scn);
//  - a start on runway 31 at Bratislava (LZIB, the world's data), the taxi skipped, flown
//    to Budapest (LHBP), landed, off the runway and taxied to a parking on the network built
//    from the airport's painted lines (data/scenarios/autofly-lzib-runway.scn).
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace file_AutoFlyVariantsScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kScenarios = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/";
const std::string kWorld = std::string(VORLANE_SOURCE_DIR) + "/../shared/data/xplane-format";

bool haveWorld() { return std::filesystem::exists(kWorld + "/apt.dat.gz"); }

struct Flight {
    std::string root;
    testsupport::ProcessResult process;
    std::string log, autopilot;
};

// Flies the scenario file in `root` with the test build in developer mode, its random
// choices (wordings, the order of the calls) drawn from `seed`: the plugin starts by itself,
// no welcome, the transponder code is not checked (as on a first run; the robot user never
// sets it).
// `general` adds settings of the [General] section, `switches` switches of the test build.
Flight fly(const std::string& tag, const std::string& scenarioFile, const std::string& root, unsigned seed = 1,
           const std::string& general = "", const std::string& switches = "") {
    Flight f;
    f.root = root;
    testsupport::writeFile(
        root + "/Resources/plugins/Vorlane", "settings.ini",
        "[General]\npluginAutostart=true\n" + general + "welcomeMessage_v3=false\n[Radio]\ncheckSquawkCode=false\n");
    const std::string scenario = testsupport::readFile(kScenarios + scenarioFile);
    EXPECT_FALSE(scenario.empty()) << scenarioFile;
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir(tag + "-scn"), "s.scn", scenario);
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer," + switches + "seed=" + std::to_string(seed));
    f.process = testsupport::runProcess(
        {XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_TEST_XPL, "--scenario", scn, "--fps", "10"});
    f.log = testsupport::readFile(root + "/Log.txt");
    f.autopilot = testsupport::readFile(root + "/Vorlane.autopilot.log");
    return f;
}

std::string realRoot(const std::string& tag, const std::vector<std::string>& airports) {
    const std::string root = testsupport::makeTempDir(tag) + "/root";
    std::vector<std::string> argv = {std::string(VORLANE_SOURCE_DIR) + "/scripts/real-sim-root"};
    argv.insert(argv.end(), airports.begin(), airports.end());
    argv.insert(argv.end(), {"--out", root});
    const testsupport::ProcessResult built = testsupport::runProcess(argv);
    EXPECT_EQ(built.exitCode, 0) << built.output;
    return root;
}

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string tail(const std::string& text, size_t n = 20000) {
    return text.size() > n ? text.substr(text.size() - n) : text;
}

// The flow's phases from the "Transition:" lines, the first one's source included.
std::string phases(const std::string& log) {
    std::string out;
    static const std::regex line("\\[ATCFlow\\] Transition: ([A-Z_]+) -> ([A-Z_]+)");
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        out += (out.empty() ? (*it)[1].str() + " " : " ") + (*it)[2].str();
    return out;
}

// What every flight shows: the milestones in the order given (each one's first line after
// the one before), the flow from IDLE through LANDED, none of the warnings of a fault, one
// landing on the runway the tower cleared, and (toParking) the runway vacated and the
// aircraft stopped at the parking ground gave; without toParking the flight is looked at up
// to its last milestone.
void expectFlight(const Flight& f, const std::vector<std::string>& milestones, bool toParking = true) {
    ASSERT_EQ(f.process.exitCode, 0) << tail(f.process.output, 6000) << tail(f.autopilot);
    size_t at = 0;
    for (const std::string& m : milestones) {
        const size_t found = f.autopilot.find("[EVENT=" + m + "] ", at);
        ASSERT_NE(found, std::string::npos) << m << " after the milestone before it";
        at = found;
    }
    const std::string flown = toParking ? f.autopilot : f.autopilot.substr(0, f.autopilot.find('\n', at));
    for (const char* fault : {"HANDOFF_STUCK", "TAXI_SHARED_TARGET_MISSING", "GROUND_TAXI_AIRBORNE",
                              "TAXI_RAIL_SYNC_REJECT", "MISSED_APPROACH_AUTO", "WARNING_AUTODISMISS"})
        EXPECT_EQ(flown.find(fault), std::string::npos) << fault << " in the AutoFly log";
    const std::string flow = phases(f.log);
    EXPECT_EQ(flow.rfind("IDLE ", 0), 0u) << flow;
    EXPECT_NE(flow.find(" LANDED"), std::string::npos) << flow;
    // The glide path ends at the threshold, so the flare's last frames, on the centre line
    // within 0.2 nm before it and below 30 ft, are named "BEFORE_THR" until the touchdown
    // takes them; no other near miss.
    static const std::regex miss(
        "TOUCHDOWN_MISSED\\] \\[agent=USER\\] \\[([A-Z_]+)\\] alongRwy=([-+0-9.]+)nm perp=([0-9.]+)m");
    for (std::sregex_iterator i(flown.begin(), flown.end(), miss), end; i != end; ++i) {
        EXPECT_EQ((*i)[1], "BEFORE_THR") << i->str();
        EXPECT_GT(std::stod((*i)[2]), -0.2) << i->str();
        EXPECT_LT(std::stod((*i)[3]), 30.0) << i->str();
    }
    EXPECT_EQ(f.log.find("src=handleReadbackTimeout"), std::string::npos) << "a readback reminder was spoken";
    EXPECT_EQ(f.log.find("LandingRunway ----: landed on"), std::string::npos) << "no other runway than the cleared one";

    // Landed on the runway the tower cleared.
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(f.autopilot, m, std::regex("\\[EVENT=CLEARED_TO_LAND\\] \\[agent=USER\\] rwy=(\\w+)")));
    const std::string cleared = m[1];
    ASSERT_TRUE(std::regex_search(f.autopilot, m, std::regex("\\[EVENT=TOUCHDOWN\\] \\[agent=USER\\] rwy=(\\w+)")));
    EXPECT_EQ(m[1], cleared);
    std::printf("%s\n", f.process.output.substr(f.process.output.find("--- radio transcript")).c_str());
    if (!toParking) return;
    EXPECT_NE(f.log.find("runway " + cleared + " vacated"), std::string::npos);

    // Stopped at the parking ground gave (the last one assigned).
    static const std::regex assigned("parking '([^']+)' assigned");
    std::string parking;
    for (std::sregex_iterator i(f.log.begin(), f.log.end(), assigned), end; i != end; ++i) parking = (*i)[1];
    ASSERT_FALSE(parking.empty()) << "no parking assigned";
    EXPECT_NE(f.autopilot.find("[EVENT=PARKING_REACHED] [agent=USER] hold at parking=" + parking + " "),
              std::string::npos)
        << parking;
    static const std::regex report(
        "Test build: aircraft paused=[01] lat=([-0-9.]+) lon=([-0-9.]+) elev=[-0-9.]+ psi=[-0-9.]+ .*");
    std::vector<std::pair<double, double>> reports;
    for (std::sregex_iterator i(f.log.begin(), f.log.end(), report), end; i != end; ++i)
        reports.emplace_back(std::stod((*i)[1]), std::stod((*i)[2]));
    ASSERT_GE(reports.size(), 2u) << "the scenario logs the aircraft twice at the end";
    const auto& a = reports[reports.size() - 2];
    const auto& b = reports.back();
    EXPECT_LT(std::hypot(a.first - b.first, a.second - b.second) * 111120.0, 0.5) << "stopped";
}

}  // namespace

TEST(AutoFlyVariantsScenario, ASnapshotSavedInCruiseIsLoadedAndTheFlightCarriedOnToTheFresnoGate) {
    const Flight f = fly("afsnapshot", "autofly-snapshot.scn", testsupport::copySampleSim("afsnapshot"));
    expectFlight(f, {"IFR_CLEARED", "TAXI_APPROVED", "TAKEOFF_CLEARANCE", "AIRBORNE", "CLEARED_FL", "CENTER_HANDOFF",
                     "CLEARED_TO_LAND", "TOUCHDOWN", "LANDED", "RUNWAY_VACATED", "PARKING_REACHED"});
    // Loaded where it was saved: the first two reports, at the save and after the load.
    static const std::regex report("Test build: aircraft paused=([01]) lat=([-0-9.]+) lon=([-0-9.]+) elev=([-0-9.]+)");
    std::vector<std::smatch> r;
    for (std::sregex_iterator i(f.log.begin(), f.log.end(), report), end; i != end; ++i) r.push_back(*i);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_LT(std::hypot(std::stod(r[0][2]) - std::stod(r[1][2]), std::stod(r[0][3]) - std::stod(r[1][3])) * 60.0, 0.1)
        << "nm from where it was saved";
    EXPECT_EQ(r[1][1], "1") << "the load leaves the simulator paused";
    EXPECT_GT(std::stod(r[0][4]), 18000.0 * 0.3048) << "saved in cruise at flight level 190";
    // One AutoFly off by the load's reset, on again by the user.
    EXPECT_NE(f.log.find("Reset: disengaging AutoFly"), std::string::npos);
}

TEST(AutoFlyVariantsScenario, AnAirStartOnTheApproachToSchipholLandsBelowSeaLevelAndTaxiesToAStand) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const Flight f = fly("afeham", "autofly-eham-air-start.scn", realRoot("afeham", {"EHAM", "EBBR"}));
    expectFlight(f, {"CLEARED_TO_LAND", "TOUCHDOWN", "LANDED", "RUNWAY_VACATED", "PARKING_REACHED"});
    EXPECT_NE(f.autopilot.find("[EVENT=TOUCHDOWN] [agent=USER] rwy=18R "), std::string::npos);
}

TEST(AutoFlyVariantsScenario, TwoRandomFlightsChainedFromARegionFileEachStopAtAPaineFieldParking) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const std::string root = realRoot("afchain", {"KSEA", "KBFI", "KPAE"});
    testsupport::writeFile(root + "/Resources/plugins/Vorlane/regions", "europe.dat",
                           "# Seattle's fields\nKSEA\nKBFI\n");
    const Flight both = fly("afchain", "autofly-random-chain.scn", root, 1,
                            "randomFlightOnStart=true\nautoFlyOnStart=true\n", "randomFlights,autoFlyOnStart,");
    ASSERT_EQ(both.process.exitCode, 0) << tail(both.process.output, 6000) << tail(both.autopilot);
    // Each flight on its own: the AutoFly log from its restart on, the simulator's log from
    // the reset that begins it.
    const size_t restart = both.autopilot.find("[EVENT=FLIGHT_RESTART]");
    const size_t reset = both.log.find("headlessRandomPlanOnly -> true (random flight requested)");
    ASSERT_NE(restart, std::string::npos);
    ASSERT_NE(reset, std::string::npos);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "first flight" : "second flight");
        Flight f = both;
        f.autopilot = i == 0 ? both.autopilot.substr(0, restart) : both.autopilot.substr(restart);
        f.log = i == 0 ? both.log.substr(0, reset) : both.log.substr(reset);
        expectFlight(f, {"IFR_CLEARED", "TAXI_APPROVED", "TAKEOFF_CLEARANCE", "AIRBORNE", "CLEARED_TO_LAND",
                         "TOUCHDOWN", "LANDED", "RUNWAY_VACATED", "PARKING_REACHED"});
        EXPECT_NE(f.autopilot.find("[EVENT=IFR_CLEARED] [agent=USER] "), std::string::npos);
        EXPECT_NE(f.autopilot.find(" arr=KPAE"), std::string::npos);
    }
}

// A plan filed in the air ends at the destination as one filed on the ground does: the arrival
// is built before the tower's landing hand-off and the landing cleared on it. Without that the
// aircraft was handed to the tower off its last fix and held there, never cleared to land.
// COM1 stays on the frequency the pilot tuned: no departure airport answers the filing with a
// call for a departure without clearance.
TEST(AutoFlyVariantsScenario, APlanFiledInTheAirOnTheApproachToSchipholIsFlownToAStand) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const Flight f = fly("afehamair", "autofly-eham-filed-in-flight.scn", realRoot("afehamair", {"EHAM", "EBBR"}));
    expectFlight(f, {"CLEARED_TO_LAND", "TOUCHDOWN", "LANDED", "RUNWAY_VACATED", "PARKING_REACHED"});
    EXPECT_NE(f.log.find("In-flight FP filing: departure runway set"), std::string::npos) << "filed in the air";
    std::smatch built;
    ASSERT_TRUE(std::regex_search(f.log, built, std::regex("Flight plan status for .* Runway 18R")))
        << "the arrival built";
    EXPECT_LT(static_cast<size_t>(built.position(0)), f.log.find("src=HandOverTowerForLanding"))
        << "before the tower's landing hand-off";
    EXPECT_EQ(f.log.find("not cleared for departure"), std::string::npos);
    EXPECT_NE(f.autopilot.find("[EVENT=TOUCHDOWN] [agent=USER] rwy=18R "), std::string::npos);
}

TEST(AutoFlyVariantsScenario, EngagedOnTheRunwayAtBratislavaItFliesToBudapestAndTaxiesToAParking) {
    if (!haveWorld()) GTEST_SKIP() << "no world data at " << kWorld;
    const Flight f = fly("aflzib", "autofly-lzib-runway.scn", realRoot("aflzib", {"LZIB", "LHBP"}));
    expectFlight(f, {"IFR_CLEARED", "TAKEOFF_CLEARANCE", "AIRBORNE", "CLEARED_TO_LAND", "TOUCHDOWN", "LANDED",
                     "RUNWAY_VACATED", "PARKING_REACHED"});
    EXPECT_EQ(count(f.autopilot, "RUNWAY_START_HOLD]"), 1);
}

}  // namespace file_AutoFlyVariantsScenarioTest
