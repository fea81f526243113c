// Whole flights gate to gate with nobody at the controls: data/scenarios/autofly-ksea-kbfi.scn
// and autofly-kbfi-ksea.scn with the test build in developer mode. The user, at a cold gate,
// types the plan into the form, engages AutoFly and sets its speed, and starts the engines
// when ground approves the start-up; AutoFly's robot user works the radio (the runway dialogs
// included) and AutoFly taxies, flies, lands and taxies in across the parallel runway to the
// parking ground gave. The robot user leaves the transponder alone: the squawk check is off.
// autofly-ksea-kbfi-traffic.scn flies the first among traffic at Seattle-Tacoma: behind a
// target waiting on the taxi guide, and with one standing on the departure runway;
// autofly-ksea-kbfi-goaround.scn with a go-around at Boeing Field: AutoFly engaged again
// abeam the far end of the runway it was cleared to land on. No STAR begins nearer to either
// field than the other: the hops fly none.
#include <gtest/gtest.h>

#include "LoggedPoses.h"
#include "TestSupport.h"

#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_AutoFlyWholeFlightScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

struct Flight {
    const char* name;
    const char* scenario;  // in data/scenarios
    const char* arrival;   // ICAO
    const char* aptDat;    // the arrival's apt.dat in the sample scenery
    const char* seed = "3";
    const char* wind = "";          // scenario lines set after the aircraft is placed
    bool crossesIn = true;          // the taxi-in crosses the parallel runway
    bool departureTraffic = false;  // LEAD1 on KSEA's taxiway B, RWY16L on 16L (see the scenario)
    bool goAround = false;          // AutoFly engaged abeam the runway, too far along to land
};

struct FlightRun {
    testsupport::ProcessResult process;
    std::string autopilot, log;
    std::vector<std::string> said, transitions;
};

FlightRun fly(const Flight& f) {
    FlightRun r;
    const std::string root = testsupport::copySampleSim(std::string("afwhole-") + f.arrival);
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Misc]\nwelcomeMessage_v3=false\n"
                           "[Radio]\ncheckSquawkCode=false\n");
    // At the end: no dialog, no readback, no warning left open; where the aircraft stands.
    std::string flight = testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/" + f.scenario);
    const size_t placed = flight.find("\nplace ");
    if (placed != std::string::npos) flight.insert(flight.find('\n', placed + 1) + 1, f.wind);
    const std::string scenario = flight +
                                 "expect no-text \"^Readback$|Warning|^Confirm|^Request|^Cancel$\"\n"
                                 "command Vorlane/test/log_aircraft\n";
    const std::string scn = testsupport::writeFile(testsupport::makeTempDir("afwhole-scn"), "s.scn", scenario);
    // A fixed seed: the same radio wordings, parking and arrival procedure every run (with some
    // seeds the arrival runway dialog's procedure for KSEA sends the 6 nm hop round by Olympia
    // and the Cascades for an hour).
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", std::string("developer,seed=") + f.seed);
    r.process = testsupport::runProcess({XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_TEST_XPL,
                                         "--scenario", scn, "--fps", "10", "--verbose"});
    r.autopilot = testsupport::readFile(root + "/Vorlane.autopilot.log");
    r.log = testsupport::readFile(root + "/Log.txt");
    std::istringstream in(r.process.output);
    static const std::regex speech("^\\[speech +[0-9.]+\\] (.*)$");
    static const std::regex transition("Vorlane \\[ATCFlow\\] Transition: [A-Z_]+ -> ([A-Z_]+)");
    std::smatch m;
    for (std::string l; std::getline(in, l);) {
        if (std::regex_match(l, m, speech))
            r.said.push_back(m[1]);
        else if (std::regex_search(l, m, transition))
            r.transitions.push_back(m[1]);
    }
    return r;
}

std::string transcript(const FlightRun& r) {
    std::string out = "--- radio transcript ---\n";
    for (const std::string& s : r.said) out += "  " + s + "\n";
    return out;
}

// The text after `key` up to the next space (or `until`) on the line of the first `event`
// found from `from`; empty when there is none.
std::string field(const std::string& text, const std::string& event, const std::string& key, size_t from = 0,
                  const std::string& until = " ") {
    const size_t at = text.find(event, from);
    if (at == std::string::npos) return "";
    const size_t line = text.find('\n', at);
    const size_t k = text.find(key, at);
    if (k == std::string::npos || k > line) return "";
    const size_t start = k + key.size();
    return text.substr(start, std::min(text.find(until, start), line) - start);
}

// The apt.dat position of the arrival's parking whose spoken name (the first '_' and '-'
// made spaces, lower case) is `spoken`; false when none.
bool parkingPosition(const Flight& f, const std::string& spoken, double* lat, double* lon) {
    std::istringstream in(testsupport::readFile(std::string(VORLANE_SAMPLE_SIM) + "/" + f.aptDat));
    bool inAirport = false;
    for (std::string l; std::getline(in, l);) {
        std::istringstream row(l);
        std::string code;
        row >> code;
        if (code == "1" || code == "16" || code == "17") {
            std::string elev, tower, deprecated, icao;
            row >> elev >> tower >> deprecated >> icao;
            inAirport = icao == f.arrival;
            continue;
        }
        if (!inAirport || code != "1300") continue;
        double la, lo, hdg;
        std::string kind, types, name;
        row >> la >> lo >> hdg >> kind >> types;
        std::getline(row, name);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(" \r") + 1);
        for (char c : {'_', '-'})
            if (name.find(c) != std::string::npos) name[name.find(c)] = ' ';
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == spoken) {
            *lat = la;
            *lon = lo;
            return true;
        }
    }
    return false;
}

double metres(double lat1, double lon1, double lat2, double lon2) {
    const double k = 111120.0;
    return std::hypot((lat2 - lat1) * k, (lon2 - lon1) * k * std::cos(lat1 * 3.14159265358979323846 / 180.0));
}

using testsupport::Pose;

class AutoFlyWholeFlight : public testing::TestWithParam<Flight> {};

}  // namespace

TEST_P(AutoFlyWholeFlight, FromAColdGateToTheParkingWithNobodyAtTheControls) {
    const Flight& f = GetParam();
    const FlightRun r = fly(f);
    const std::string& af = r.autopilot;
    ASSERT_EQ(r.process.exitCode, 0) << r.process.output.substr(
                                            r.process.output.size() > 4000 ? r.process.output.size() - 4000 : 0)
                                     << transcript(r);

    // The milestones in the order a flight brings them; a Center's level only where a Center
    // is worked (a 6 nm hop may go from the departure to the approach controller).
    const bool centerWorked = af.find("(CENTER) | tgt=") != std::string::npos;
    std::vector<std::string> milestones = {"IFR_CLEARED", "TAXI_APPROVED", "TAKEOFF_CLEARANCE", "AIRBORNE"};
    if (centerWorked) milestones.push_back("CLEARED_FL");
    for (const char* e :
         {"CENTER_HANDOFF", "CLEARED_TO_LAND", "TOUCHDOWN", "LANDED", "RUNWAY_VACATED", "PARKING_REACHED"})
        milestones.push_back(e);
    size_t at = 0;
    for (const std::string& e : milestones) {
        const size_t found = af.find("[EVENT=" + e + "] [agent=USER]", at);
        ASSERT_NE(found, std::string::npos) << e << " after the milestones before it\n" << transcript(r);
        at = found;
    }

    // The taxi-in crosses the parallel runway: the robot user asks at its bar and reports it
    // vacated.
    if (f.crossesIn) {
        const size_t vacated = af.find("[EVENT=RUNWAY_VACATED]");
        const size_t cross = af.find("directAction=RequestCross rwy=", vacated);
        EXPECT_NE(cross, std::string::npos) << "a crossing on the way in";
        EXPECT_NE(af.find("directAction=ReportVacated rwy=", cross), std::string::npos);
    }

    // None of the faults' traces. The touchdown watch warns "BEFORE_THR" on every frame below
    // 30 ft short of the threshold, which the last 0.12 nm of a 3-degree path aimed at it is:
    // only one farther out (a landing short) counts.
    for (const char* fault : {"HANDOFF_STUCK", "TAXI_SHARED_TARGET_MISSING", "GROUND_TAXI_AIRBORNE",
                              "TAXI_RAIL_SYNC_REJECT", "WARNING_AUTODISMISS"})
        EXPECT_EQ(af.find(fault), std::string::npos) << fault << "\n" << transcript(r);
    // The go-around: one, past the runway, before the touchdown; the tower's new clearance
    // armed the final's monitor again. Without it: none.
    const size_t around = af.find("MISSED_APPROACH_AUTO");
    if (f.goAround) {
        ASSERT_NE(around, std::string::npos) << transcript(r);
        EXPECT_NE(af.find("[PAST_RUNWAY] rwy=", around), std::string::npos) << af.substr(around, 200);
        EXPECT_EQ(af.find("MISSED_APPROACH_AUTO", around + 1), std::string::npos) << "gone around once";
        const size_t rearm = af.find("[EVENT=MISSED_REARM]", around);
        ASSERT_NE(rearm, std::string::npos);
        EXPECT_LT(af.find("[EVENT=CLEARED_TO_LAND]", rearm), af.find("[EVENT=TOUCHDOWN]"));
    } else {
        EXPECT_EQ(around, std::string::npos) << af.substr(around == std::string::npos ? 0 : around, 200);
    }
    for (size_t miss = af.find("TOUCHDOWN_MISSED]"); miss != std::string::npos;
         miss = af.find("TOUCHDOWN_MISSED]", miss + 1)) {
        const std::string line = af.substr(miss, af.find('\n', miss) - miss);
        const std::string along = field(af, "TOUCHDOWN_MISSED]", "alongRwy=", miss, "nm");
        EXPECT_NE(line.find("[BEFORE_THR]"), std::string::npos) << line;
        EXPECT_GT(std::stod(along.empty() ? "-9" : along), -0.15) << line;
    }
    // One take-off and one touchdown: the aircraft never met the ground in between.
    EXPECT_EQ(af.find("[EVENT=AIRBORNE]", af.find("[EVENT=AIRBORNE]") + 1), std::string::npos);
    EXPECT_EQ(af.find("[EVENT=TOUCHDOWN]", af.find("[EVENT=TOUCHDOWN]") + 1), std::string::npos);

    // The flow from IDLE through LANDED, in order; a go-around goes back to DEPARTURE and is
    // handed to the tower again.
    std::string seen = "IDLE";
    for (const std::string& t : r.transitions) seen += " " + t;
    EXPECT_TRUE(std::regex_search(seen, std::regex(std::string("^IDLE PREFLIGHT CLEARANCE_ISSUED GROUND_READY "
                                                               "ENGINE_STARTUP TAXI_READY TAXIING HOLDING_POINT "
                                                               "TAKEOFF_CLEARED( DEPARTURE)? ENROUTE APPROACH "
                                                               "ARRIVAL_TOWER ") +
                                                   (f.goAround ? "DEPARTURE ARRIVAL_TOWER " : "") + "LANDED\\b")))
        << seen;

    // Landed on the runway the tower cleared, which the plugin saw vacated.
    const std::string cleared = field(af, "[EVENT=CLEARED_TO_LAND]", "rwy=");
    ASSERT_FALSE(cleared.empty());
    EXPECT_EQ(field(af, "[EVENT=TOUCHDOWN]", "rwy="), cleared);
    EXPECT_EQ(field(af, "[EVENT=LANDED]", "rwy="), cleared);
    EXPECT_EQ(r.log.find("LandingRunway ----: landed on"), std::string::npos) << "no other runway than " << cleared;
    EXPECT_NE(r.log.find("runway " + cleared + " vacated"), std::string::npos);

    // No readback timed out, nothing was said twice as a reminder.
    EXPECT_EQ(r.log.find("src=handleReadbackTimeout"), std::string::npos);
    static const std::regex reminder(
        "please confirm|acknowledge my last|how do you read|read back my last|acknowledge receipt|confirm my last|"
        "did you copy|still with me|say again");
    for (const std::string& s : r.said) EXPECT_FALSE(std::regex_search(s, reminder)) << s;

    // Every level of these 3000-ft hops lies below the 18,000-ft transition altitude the user
    // typed into the form: each is said in feet, none as a flight level.
    static const std::regex flightLevel("flight level", std::regex::icase);
    for (const std::string& s : r.said) EXPECT_FALSE(std::regex_search(s, flightLevel)) << s;
    // No STAR of either field begins nearer than the other field: the 6 nm hops fly none (the
    // landing information's readback names a STAR as "expect <STAR>, runway in use").
    static const std::regex star("runway in use");
    for (const std::string& s : r.said) EXPECT_FALSE(std::regex_search(s, star)) << s;

    // Stopped at the parking ground gave (finalParkingName), at its apt.dat position.
    const std::string parking = field(af, "[EVENT=PARKING_REACHED]", "parking=", 0, " dist=");
    ASSERT_FALSE(parking.empty());
    double pLat = 0, pLon = 0;
    ASSERT_TRUE(parkingPosition(f, parking, &pLat, &pLon)) << "'" << parking << "' is one of " << f.arrival << "'s";
    const size_t report = r.log.rfind("Test build: aircraft paused=");
    ASSERT_NE(report, std::string::npos);
    const std::string line = r.log.substr(report, r.log.find('\n', report) - report);
    static const std::regex pos("lat=([-0-9.]+) lon=([-0-9.]+)");
    std::smatch end;
    ASSERT_TRUE(std::regex_search(line, end, pos)) << line;
    EXPECT_LT(metres(std::stod(end[1]), std::stod(end[2]), pLat, pLon), 25.0) << parking << ": " << line;

    if (!f.departureTraffic) return;
    // Behind the leader waiting on the guide (taxiway B, running north): capped at 3 kt, then
    // standing for 20 s less than 35 m short of it and on its line; on again once it has gone.
    const size_t leader = af.find("TFC_CONTEXT] [agent=USER] reason=TAXI_LEADER rwy=- leader=LEAD1 distNm=0.1");
    ASSERT_NE(leader, std::string::npos) << "slowed behind LEAD1";
    EXPECT_NE(af.find("speedCap=3kt", leader), std::string::npos);
    const std::vector<Pose> p = testsupport::loggedPoses(r.log);
    ASSERT_EQ(p.size(), 6u) << "two positions behind the leader, two at the runway, two at the parking";
    const Pose lead{47.44420, -122.30632};
    EXPECT_LT(metres(p[0].lat, p[0].lon, p[1].lat, p[1].lon), 0.5) << "standing behind the leader";
    EXPECT_GT((lead.lat - p[0].lat) * 111120.0, 20.0);
    // AutoFly stops once the leader lies less than 35 m ahead along its own heading; measured
    // north-south the gap reads a little more where the aircraft does not head due north (35.003
    // m once the route from A1 cut across to the lit line rather than running out and back).
    EXPECT_LT((lead.lat - p[0].lat) * 111120.0, 35.5);
    EXPECT_LT(metres(p[0].lat, lead.lon, p[0].lat, p[0].lon), 10.0) << "on the leader's line";
    // Cleared for take-off with RWY16L standing 0.5 nm down 16L: held for it, standing for
    // 20 s short of it, and airborne only once it had gone.
    const size_t held = af.find("TFC_CONTEXT] [agent=USER] reason=TAKEOFF_QUEUE rwy=16L leader=RWY16L");
    const size_t heldShort = af.find("TFC_CONTEXT] [agent=USER] reason=HOLD_SHORT_TFC rwy=16L leader=RWY16L");
    const size_t hold = std::min(held, heldShort);
    ASSERT_NE(hold, std::string::npos) << "held for the runway's traffic";
    EXPECT_LT(af.find("[EVENT=TAKEOFF_CLEARANCE]"), hold);
    EXPECT_LT(hold, af.find("[EVENT=AIRBORNE]"));
    EXPECT_LT(metres(p[2].lat, p[2].lon, p[3].lat, p[3].lon), 0.5) << "standing while 16L was occupied";
    EXPECT_GT(p[2].lat, 47.45546) << "short of where the runway's traffic stood";
}

INSTANTIATE_TEST_SUITE_P(
    SampleScenery, AutoFlyWholeFlight,
    // Seed 9 draws Boeing Field's Airbourne Express Ramp, across 13R/31L, among the stands
    // that take a jet.
    testing::Values(Flight{"SeattleTacomaToBoeingField", "autofly-ksea-kbfi.scn", "KBFI",
                           "Custom Scenery/KBFI Sample Pack/Earth nav data/apt.dat", "9"},
                    Flight{"BoeingFieldToSeattleTacoma", "autofly-kbfi-ksea.scn", "KSEA",
                           "Global Scenery/Global Airports/Earth nav data/apt.dat"},
                    // North-west wind: Boeing Field's 31L, met from Seattle-Tacoma's 34R climb a few
                    // miles out heading away from its final (this seed's arrival); the taxi-in stays
                    // west of the short runway.
                    Flight{"SeattleTacomaToBoeingFieldInANorthWestWind", "autofly-ksea-kbfi.scn", "KBFI",
                           "Custom Scenery/KBFI Sample Pack/Earth nav data/apt.dat", "1",
                           "set sim/weather/aircraft/wind_now_direction_degt 320\n"
                           "set sim/weather/wind_direction_degt 320\n"
                           "set sim/cockpit2/gauges/indicators/wind_speed_kts 10\n",
                           false},
                    Flight{"SeattleTacomaToBoeingFieldAmongTraffic", "autofly-ksea-kbfi-traffic.scn", "KBFI",
                           "Custom Scenery/KBFI Sample Pack/Earth nav data/apt.dat", "9", "", true, true},
                    Flight{"SeattleTacomaToBoeingFieldWithAGoAround", "autofly-ksea-kbfi-goaround.scn", "KBFI",
                           "Custom Scenery/KBFI Sample Pack/Earth nav data/apt.dat", "9", "", true, false, true}),
    [](const testing::TestParamInfo<Flight>& info) { return std::string(info.param.name); });

}  // namespace file_AutoFlyWholeFlightScenarioTest
