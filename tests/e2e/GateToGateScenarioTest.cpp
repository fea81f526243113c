// Whole flights a user flies, gate to gate, run by the xpsim program with the real plugin on
// the sample scenery, manual runway and parking selection on: Seattle-Tacoma gate A1 to
// Terminal Gate 6 at Fresno (data/scenarios/fresno.scn), flown with the VR headset on from
// the gate, where X-Plane shows only windows in VR and every dialog the flight waits for must
// follow; Seattle-Tacoma gate A1 to Portland
// (data/scenarios/seattle-portland.scn), whose scenery has no parking positions, so ground
// gives a parking of the pilot's choice; and Portland, whose scenery has no taxi network, to
// gate A1 at Seattle-Tacoma (data/scenarios/portland.scn). The ATC flow passes through every
// phase to LANDED; every transmission is heard once, in order, from the one who should say it;
// none had to be reminded or repeated (nothing was left unanswered for a safety net or a
// time-out to catch); and the aircraft ends stopped where it parks: by the gate picked on the
// map, or at the pilot's own choice of stand. X-Plane promises no count of draw callbacks a
// frame: each window's runs 0, 1 or 2 times a frame here (xpsim --vary-draws, one seed a
// flight, so a run is repeatable).
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace file_GateToGateScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

struct Flight {
    testsupport::ProcessResult process;
    std::vector<std::string> said;         // what the simulator's voice said, in order
    std::vector<std::string> transitions;  // the phases the ATC flow moved into, in order
    double lat = 0, lon = 0, groundSpeed = -1;
};

// Flies data/scenarios/NAME.scn; inVr: with the VR headset put on right after the aircraft
// is placed at the gate.
Flight fly(const std::string& name, bool inVr) {
    Flight f;
    {
        const std::string root = testsupport::copySampleSim("gate-to-gate-" + name);
        const std::string work = testsupport::makeTempDir("gate-to-gate-" + name + "-work");
        std::string scenario = std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/" + name + ".scn";
        if (inVr) {
            std::istringstream in(testsupport::readFile(scenario));
            std::string text;
            bool placed = false;
            for (std::string line; std::getline(in, line);) {
                text += line + "\n";
                if (!placed && line.rfind("place ", 0) == 0) {
                    text += "vr on\n";
                    placed = true;
                }
            }
            EXPECT_TRUE(placed) << name << ".scn places the aircraft nowhere";
            scenario = testsupport::writeFile(work, name + "-vr.scn", text);
        }
        testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                               "[General]\npluginAutostart=true\n[Radio]\nisSpeechActivated=true\n"
                               "[Runway & SID/STAR Selection]\nmanualRunwaySelection=true\n"
                               "manualParkingSelection=true\n");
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
                                             scenario,
                                             "--fps",
                                             "10",
                                             "--vary-draws",
                                             "11",
                                             "--verbose",
                                             "--dataref",
                                             "sim/flightmodel/position/latitude",
                                             "--dataref",
                                             "sim/flightmodel/position/longitude",
                                             "--dataref",
                                             "sim/flightmodel/position/groundspeed"});
        std::istringstream in(f.process.output);
        static const std::regex speech("^\\[speech +[0-9.]+\\] (.*)$");
        static const std::regex transition("Vorlane \\[ATCFlow\\] Transition: [A-Z_]+ -> ([A-Z_]+)");
        static const std::regex dataref("^sim/flightmodel/position/([a-z]+) = ([-0-9.e]+)$");
        std::smatch m;
        for (std::string l; std::getline(in, l);) {
            if (std::regex_match(l, m, speech)) {
                f.said.push_back(m[1]);
            } else if (std::regex_search(l, m, transition)) {
                f.transitions.push_back(m[1]);
            } else if (std::regex_match(l, m, dataref)) {
                const double v = std::strtod(m[2].str().c_str(), nullptr);
                (m[1] == "latitude" ? f.lat : m[1] == "longitude" ? f.lon : f.groundSpeed) = v;
            }
        }
    }
    return f;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += s + "\n";
    return out;
}

// One transmission heard: who speaks (the pilot calls the facility by name; a controller's
// call names the callsign, first or last: the wording is drawn at random; a readback comes
// after the call it reads back, so the first match on the way is the controller's) and what.
// "tower*": a controller whose call may put the callsign last.
struct Heard {
    const char* speaker;
    const char* text;
};

// What one flight must show: its flow phases in order, its transmissions in order, where it
// parks.
struct Expected {
    const char* phases;  // the flow's phases from IDLE, space-separated, as a regular expression
    std::vector<Heard> heard;
    double parkingLat, parkingLon;
    std::vector<Heard> heardOtherwise = {};  // another order the flight may take (none when empty)
};

void checkTheFlowPassesEveryPhaseToLanded(const Flight& f, const Expected& e) {
    std::string seen = "IDLE";
    for (const std::string& t : f.transitions) seen += " " + t;
    EXPECT_TRUE(std::regex_match(seen, std::regex(e.phases))) << seen;
}

// The first of `heard` not heard after the ones before it, or null when all were.
const Heard* firstNotHeardInOrder(const Flight& f, const std::vector<Heard>& heard) {
    const std::regex cs("Delta one two tree four");
    size_t at = 0;
    for (const Heard& h : heard) {
        const bool pilot = std::string(h.speaker) == "pilot" || std::string(h.speaker) == "tower*";
        const std::regex text(h.text);
        while (at < f.said.size() &&
               !(std::regex_search(f.said[at], text) && (pilot || std::regex_search(f.said[at], cs))))
            ++at;
        if (at == f.said.size()) return &h;
        ++at;
    }
    return nullptr;
}

void checkEveryExchangeIsHeardInOrder(const Flight& f, const Expected& e) {
    const Heard* missing = firstNotHeardInOrder(f, e.heard);
    if (missing && !e.heardOtherwise.empty() && !firstNotHeardInOrder(f, e.heardOtherwise)) return;
    EXPECT_EQ(missing, nullptr) << missing->speaker << " saying /" << missing->text << "/ not heard in order:\n"
                                << joined(f.said);
}

void checkNoCallWasRemindedOrRepeated(const Flight& f) {
    static const std::regex reminder(
        "please confirm|acknowledge my last|how do you read|read back my last|acknowledge receipt|confirm my last|"
        "did you copy|still with me|check your altitude|say again");
    for (const std::string& s : f.said) EXPECT_FALSE(std::regex_search(s, reminder)) << s;
    // A climb or descent a controller gives (the call begins with the callsign; a readback
    // ends with it) is never given again to the level it just gave, in any of its wordings.
    // A controller the flight has just called (the pilot names the facility first) may give
    // the level the one before gave.
    static const std::regex levelChange(
        "^Delta one two tree four , .*\\b(?:climb|descend|descent)(?: and maintain| now)? to "
        "(flight level [a-z ]*[a-z]|[0-9]+ feet)");
    static const std::regex firstCall("^[A-Za-z ]+ (Center|[Aa]pproach|Tower|Ground|delivery), ");
    std::string last, given;
    std::smatch m;
    for (const std::string& s : f.said) {
        if (std::regex_search(s, firstCall)) last.clear();
        if (!std::regex_search(s, m, levelChange)) continue;
        EXPECT_NE(m[1].str(), last) << "given again: " << s << "\nafter: " << given;
        last = m[1];
        given = s;
    }
}

void checkTheAircraftStopsWhereItParks(const Flight& f, const Expected& e) {
    EXPECT_EQ(f.groundSpeed, 0.0);
    const double north = (f.lat - e.parkingLat) * 111195.0;
    const double east = (f.lon - e.parkingLon) * 111195.0 * std::cos(e.parkingLat * 3.14159265358979 / 180.0);
    EXPECT_LT(std::hypot(north, east), 15.0) << "stopped at " << f.lat << ", " << f.lon;
}

// One flight (it is long), every table of checks on it.
void checkGateToGate(const std::string& name, const Expected& e, bool inVr = false) {
    const Flight f = fly(name, inVr);
    ASSERT_EQ(f.process.exitCode, 0) << f.process.output;
    {
        SCOPED_TRACE("TheFlowPassesEveryPhaseToLanded");
        checkTheFlowPassesEveryPhaseToLanded(f, e);
    }
    {
        SCOPED_TRACE("EveryExchangeIsHeardInOrder");
        checkEveryExchangeIsHeardInOrder(f, e);
    }
    {
        SCOPED_TRACE("NoCallWasRemindedOrRepeated");
        checkNoCallWasRemindedOrRepeated(f);
    }
    {
        SCOPED_TRACE("TheAircraftStopsWhereItParks");
        checkTheAircraftStopsWhereItParks(f, e);
    }
}

}  // namespace

TEST(GateToGateScenario, SeattleToAFresnoGateThroughEveryPhaseInVr) {
    Expected fresno{
        // Airborne, then en route with the first Center; each of the two sector changes (Seattle
        // Center's second sector, Oakland Center) goes back to DEPARTURE when the hand-off is read
        // back and en route again with the new sector's answer. Oakland's first descent moves the
        // flow to DESCENT, where reading back its descents keeps it until Approach takes over.
        "^IDLE PREFLIGHT CLEARANCE_ISSUED GROUND_READY (ENGINE_STARTUP|PUSHBACK) TAXI_READY TAXIING HOLDING_POINT "
        "TAKEOFF_CLEARED DEPARTURE ENROUTE DEPARTURE ENROUTE DEPARTURE ENROUTE DESCENT APPROACH ARRIVAL_TOWER "
        "LANDED$",
        {
            {"pilot", "^Seattle Tacoma Intl delivery, .*request IFR clearance to Fresno Air Terminal"},
            {"delivery", "cleared to Fresno Air Terminal via (the )?sierra uniform mike mike alfa two"},
            {"pilot", "[Cc]leared to Fresno Air Terminal.*Delta one two tree four \\.$"},
            {"delivery", "readback correct"},
            {"pilot", "^Seattle Tacoma Intl Ground, .*request startup and pushback"},
            {"pilot", "^Seattle Tacoma Intl Ground, .*(ready to taxi|request taxi)"},
            {"ground", "runway one six left"},
            {"pilot", "^Seattle Tacoma Intl Tower, .*ready for departure"},
            {"tower", "cleared for takeoff"},
            {"tower", "Seattle Center .*one two five decimal one zero zero"},
            {"pilot", "^Seattle Center, .*Delta one two tree four"},
            {"center", "Seattle Center .*one two four decimal two zero zero"},
            {"pilot", "^Seattle Center, .*Delta one two tree four"},
            {"center", "Oakland Center .*one two five decimal four five zero"},
            {"pilot", "^Oakland Center, .*Delta one two tree four"},
            {"center",
             "bravo echo romeo echo november one.*two niner right|two niner right.*bravo echo romeo echo "
             "november one"},
            {"center", "descend"},
            {"center", "Fresno Air Terminal approach on one tree two decimal two zero zero"},
            {"pilot", "^Fresno Air Terminal approach, .*Delta one two tree four"},
            {"approach", "descend"},
            // Cleared for the approach on the STAR once the 3-degree path along the route ahead
            // is in reach, then SANGO's speed limit, to a pilot still at 250 kt before it.
            {"approach", "[Cc]leared ILS runway two niner right.*one one eight decimal two zero zero"},
            {"approach", "210 knots"},
            {"pilot", "^Speed 210 knots, Delta one two tree four"},
            {"pilot", "^Fresno Air Terminal Tower, .*Delta one two tree four"},
            {"tower*", "cleared to land runway two niner right|two niner right .*cleared to land"},
            {"tower", "vacate runway two niner right.*one two one decimal seven zero zero"},
            {"pilot", "^Fresno Air Terminal Ground, .*request taxi to terminal gate (6|six)"},
            {"ground", "terminal gate (6|six)"},
        },
        36.77107959,
        -119.71807700,  // Terminal Gate 6
    };
    // A direct to LIN, the route's last fix, given before the hand-off to Oakland Center brings
    // the arrival (and its landing information) first, from Seattle Center.
    fresno.heardOtherwise = fresno.heard;
    auto& other = fresno.heardOtherwise;
    const auto landing = std::find_if(
        other.begin(), other.end(), [](const Heard& h) { return std::strstr(h.text, "bravo echo romeo") != nullptr; });
    const auto oakland = std::find_if(
        other.begin(), other.end(), [](const Heard& h) { return std::strstr(h.text, "Oakland Center .*") != nullptr; });
    ASSERT_TRUE(landing != other.end() && oakland != other.end() && oakland < landing);
    std::rotate(oakland, landing, landing + 1);
    checkGateToGate("fresno", fresno, true);
}

// Portland's scenery has no parking positions: the call to ground goes out as soon as the
// pilot tunes it, asks for no parking by name, and ground's answer gives a parking of the
// pilot's choice, read back as such; the pilot parks by the terminal.
TEST(GateToGateScenario, SeattleToPortlandWithoutParkingsStopsWhereThePilotParks) {
    const Expected seattlePortland{
        // The first Center's descent comes before its sector over Portland. The hand-off to that
        // sector goes back through DEPARTURE to ENROUTE, as every sector change does, and the new
        // sector's answer to the initial call gives the descent already under way, which is no new
        // top of descent: the flow stays ENROUTE until Approach (unless the Center steps the
        // descent down once more first). Were the sector change to come first, the descent would
        // follow it, and the short-range hand-off to Approach would take the flow back to ENROUTE.
        "^IDLE PREFLIGHT CLEARANCE_ISSUED GROUND_READY (ENGINE_STARTUP|PUSHBACK) TAXI_READY TAXIING HOLDING_POINT "
        "TAKEOFF_CLEARED DEPARTURE ENROUTE (DESCENT DEPARTURE ENROUTE (DESCENT )?|DEPARTURE ENROUTE DESCENT )"
        "(ENROUTE )?APPROACH ARRIVAL_TOWER LANDED$",
        {
            {"pilot", "^Seattle Tacoma Intl delivery, .*request IFR clearance to PORTLAND INTL"},
            {"delivery", "cleared to PORTLAND INTL via (the )?sierra uniform mike mike alfa two"},
            {"pilot", "[Cc]leared to PORTLAND INTL.*Delta one two tree four \\.$"},
            {"delivery", "readback correct"},
            {"pilot", "^Seattle Tacoma Intl Ground, .*request startup and pushback"},
            {"pilot", "^Seattle Tacoma Intl Ground, .*(ready to taxi|request taxi)"},
            {"ground", "runway one six left"},
            {"pilot", "^Seattle Tacoma Intl Tower, .*ready for departure"},
            {"tower", "cleared for takeoff"},
            {"tower", "Seattle Center .*one two five decimal one zero zero"},
            {"pilot", "^Seattle Center, .*Delta one two tree four"},
            {"center",
             "kilo romeo alfa tango romeo tree.*two eight left|two eight left.*kilo romeo alfa tango romeo tree"},
            {"center", "Seattle Center .*one two four decimal two zero zero"},
            {"pilot", "^Seattle Center, .*Delta one two tree four"},
            {"center", "descend"},
            {"center", "PORTLAND INTL approach on one one eight decimal one zero zero"},
            {"pilot", "^PORTLAND INTL approach, .*Delta one two tree four"},
            {"approach", "descend"},
            {"approach", "[Cc]leared ILS runway two eight left.*one one eight decimal seven zero zero"},
            {"pilot", "^PORTLAND INTL Tower, .*Delta one two tree four"},
            {"tower*", "cleared to land runway two eight left|two eight left .*cleared to land"},
            {"tower", "vacate runway two eight left.*one two one decimal niner zero zero"},
            {"pilot", "^PORTLAND INTL Ground, .*runway two eight left +vacated, request taxi to parking *$"},
            {"ground", "^Delta one two tree four , taxi to parking( of your choice)? *$"},
            {"pilot", "^taxi to parking of my choice, Delta one two tree four"},
        },
        45.58900000,
        -122.59500000,  // the stand by the terminal
    };
    checkGateToGate("seattle-portland", seattlePortland);
}

// Portland's scenery has no taxi network: ground's clearance names no taxiways, only the
// runway and the tower to call at its holding point, and the flight reaches the tower there
// all the same; the rest of the flight is a gate-to-gate flight like any other.
TEST(GateToGateScenario, PortlandWithoutATaxiNetworkToASeattleGate) {
    const char* const noVia = "^(?!.* via ).*";
    const std::string taxiClearance =
        std::string(noVia) + "runway two eight right .*one one eight decimal seven zero zero";
    const Expected portland{
        // The arrival begins at Olympia, soon after Battle Ground: the climb ends at FL80 there,
        // the next Center keeps the flight at that level and the descent is Approach's.
        "^IDLE PREFLIGHT CLEARANCE_ISSUED GROUND_READY (ENGINE_STARTUP|PUSHBACK) TAXI_READY TAXIING HOLDING_POINT "
        "TAKEOFF_CLEARED DEPARTURE ENROUTE (DEPARTURE ENROUTE )+APPROACH ARRIVAL_TOWER LANDED$",
        {
            {"pilot", "^PORTLAND INTL delivery, .*request IFR clearance to Seattle Tacoma"},
            {"delivery", "cleared to Seattle Tacoma .*[Rr]unway two eight right"},
            {"pilot", "^Cleared to Seattle Tacoma .*Delta one two tree four \\.$"},
            {"delivery", "readback correct.*one two one decimal niner zero zero"},
            {"pilot", "^PORTLAND INTL Ground, .*request startup and pushback"},
            {"ground", "(push|start).* approved"},
            {"pilot", "^PORTLAND INTL Ground, .*(ready to taxi|request taxi)"},
            {"ground", taxiClearance.c_str()},
            {"pilot",
             "^Taxi to holding point runway two eight right \\. Contact tower on one one eight decimal seven "
             "zero zero +at the holding point, Delta one two tree four \\.$"},
            {"ground", "[Tt]ower .*one one eight decimal seven zero zero"},
            {"pilot", "^PORTLAND INTL Tower, .*ready for departure"},
            {"tower", "cleared for takeoff"},
            {"tower", "Seattle Center .*one two four decimal two zero zero"},
            {"pilot", "^Seattle Center, .*Delta one two tree four"},
            {"center",
             "hotel alfa whiskey kilo zulu four.*one six left|one six left.*hotel alfa whiskey kilo zulu four"},
            {"center", "Seattle Center .*one two five decimal one zero zero"},
            {"pilot", "^Seattle Center, .*Delta one two tree four"},
            {"center", "maintain flight level eight zero"},
            {"center", "Seattle Tacoma +approach on one two zero decimal one zero zero"},
            {"pilot", "^Seattle Tacoma +approach, .*Delta one two tree four"},
            {"approach", "descend"},
            {"approach", "[Cc]leared ILS runway one six left.*one one niner decimal niner zero zero"},
            {"pilot", "^Seattle Tacoma +Tower, .*Delta one two tree four"},
            {"tower*", "cleared to land runway one six left|one six left .*cleared to land"},
            {"tower", "vacate runway one six left.*one two one decimal seven zero zero"},
            {"pilot", "^Seattle Tacoma +Ground, .*request taxi to parking alfa one"},
            {"ground", "taxi to (parking|stand) a1"},
        },
        47.44221033,
        -122.30213657,  // gate A1
    };
    checkGateToGate("portland", portland);
}

}  // namespace file_GateToGateScenarioTest
