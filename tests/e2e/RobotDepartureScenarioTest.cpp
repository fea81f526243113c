// data/scenarios/robot-departure.scn with the test build in developer mode: the user files the
// plan at Seattle-Tacoma's gate A1 through the form and engages AutoFly; from then on nothing
// is clicked, typed or tuned, and the robot user works the radio from the clearance to the
// Center's first level while AutoFly taxis, takes off and climbs. The transponder is not
// checked (the "check squawk code" setting off): setting the code the clearance gives is the
// user's, and with it wrong delivery's answer leaves the change to ground to the user.
//
// X-Plane does not promise that y_agl and the ground flags follow an aircraft whose plane
// path a plugin holds: the departure is flown with those datarefs following the aircraft and
// with xpsim keeping them where they stood when AutoFly took the plane path at the gate. The
// take-off is seen either way, from AutoFly's own height above the terrain.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <ostream>
#include <string>
#include <vector>

namespace file_RobotDepartureScenarioTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

struct GroundDatarefs {
    const char* name;
    bool frozen;  // xpsim --frozen-ground
    friend void PrintTo(const GroundDatarefs& g, std::ostream* out) { *out << g.name; }
};

class RobotDepartureScenario : public ::testing::TestWithParam<GroundDatarefs> {};

INSTANTIATE_TEST_SUITE_P(GroundDatarefs, RobotDepartureScenario,
                         ::testing::Values(GroundDatarefs{"Following", false}, GroundDatarefs{"Frozen", true}),
                         [](const ::testing::TestParamInfo<GroundDatarefs>& info) { return info.param.name; });

}  // namespace

TEST_P(RobotDepartureScenario, TheRobotUserWorksTheRadioFromTheGateToTheCenter) {
    const std::string root = testsupport::copySampleSim(GetParam().frozen ? "robotdep-frozen" : "robotdep");
    testsupport::writeFile(root + "/Resources/plugins/Vorlane", "settings.ini",
                           "[General]\npluginAutostart=true\n[Radio]\ncheckSquawkCode=false\n");
    testsupport::ScopedEnv env("VORLANE_TEST_SWITCHES", "developer");
    std::vector<std::string> command = {XPSIM_EXE, "--no-raster", "--sim-root", root, "--plugin", VORLANE_TEST_XPL,
                                        "--scenario",
                                        std::string(VORLANE_SOURCE_DIR) + "/data/scenarios/robot-departure.scn",
                                        "--fps", "10", "--quiet"};
    if (GetParam().frozen) command.insert(command.begin() + 1, "--frozen-ground");
    const testsupport::ProcessResult run = testsupport::runProcess(command);
    const std::string autopilot = testsupport::readFile(root + "/Vorlane.autopilot.log");
    ASSERT_EQ(run.exitCode, 0) << run.output << "\n--- autopilot log ---\n" << autopilot.substr(0, 20000);

    // The ATC events in the order the departure brings them; the level after the climb-out is
    // the Center's (the clearance's initial level is traced before it).
    size_t at = 0;
    for (const char* event : {"[EVENT=IFR_CLEARED]", "[EVENT=TAXI_APPROVED]", "[EVENT=TAKEOFF_CLEARANCE]",
                              "[EVENT=AIRBORNE]", "[EVENT=CLEARED_FL]"}) {
        const size_t found = autopilot.find(event, at);
        ASSERT_NE(found, std::string::npos) << event << " after the events before it";
        at = found;
    }
    EXPECT_EQ(autopilot.find("HANDOFF_STUCK"), std::string::npos) << "a dialog the presses did not move";
    EXPECT_EQ(autopilot.find("WARNING_AUTODISMISS"), std::string::npos) << "a warning the user would have seen";

    // The flow's transitions up to en route, in order; no readback timed out (its reminder
    // would be queued from the time-out).
    const std::string log = testsupport::readFile(root + "/Log.txt");
    at = 0;
    for (const char* to : {"-> CLEARANCE_ISSUED", "-> TAXIING", "-> HOLDING_POINT", "-> TAKEOFF_CLEARED",
                           "-> DEPARTURE", "-> ENROUTE"}) {
        const size_t found = log.find(std::string("[ATCFlow] Transition: "), at);
        ASSERT_NE(found, std::string::npos) << to;
        at = log.find(to, found);
        ASSERT_NE(at, std::string::npos) << to << " after the transitions before it";
    }
    EXPECT_EQ(log.find("src=handleReadbackTimeout"), std::string::npos) << "no readback timed out";
}

}  // namespace file_RobotDepartureScenarioTest
