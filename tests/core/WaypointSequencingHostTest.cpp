// The waypoint sequencing with the plugin started in process under the simulated host, the
// aircraft flown by xpsim's autopilot along the FMS plan the plugin wrote (fly-fms): the
// demo's take-off continued from the climb-out along its route passes every fix in order,
// and a hand-built arrival moves the flow to approach and to the arrival tower.
#include "StartedPlugin.h"

#include "XPLMNavigation.h"
#include "airport/FmsProgramming.h"
#include "atc/ATCFlowState.h"
#include "base/NavAidLookup.h"
#include "enroute/WaypointSequencing.h"
#include "xpsim/Scenario.h"

#include <cmath>
#include <regex>
#include <string>
#include <vector>

namespace file_WaypointSequencingHostTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class WaypointSequencingHostTest : public StartedPluginTest {
protected:
    void TearDown() override {
        WaypointSequencing_DefaultCalls();
        atcFlow.CleanupForNewFlight();
        StartedPluginTest::TearDown();
    }
    static void runScenario(const std::string& text) {
        xpsim::Scenario scenario;
        std::string error;
        ASSERT_TRUE(xpsim::parseScenarioText(text, "sequencing.scn", &scenario, &error)) << error;
        ASSERT_TRUE(xpsim::runScenario(scenario, &error)) << error;
    }
    // Flies the FMS; after every frame in which the plan's active index moved, the FMS's
    // destination entry must hold the active fix, or the fix after it when the active one is
    // only in the plugin's plan (named in planOnly).
    static xpsim::FmsFlightResult flyFmsChecked(double knots, double seconds, int* mismatches,
                                                const std::string& planOnly = "") {
        int index = pilotObj.actualFlightPlanIndex;
        return xpsim::flyFms(knots, seconds, [&]() {
            xpsim::runFrame();
            if (pilotObj.actualFlightPlanIndex == index) return;
            index = pilotObj.actualFlightPlanIndex;
            const auto& plan = pilotObj.FlightPlan;
            size_t held = static_cast<size_t>(index);
            if (held < plan.size() && plan[held].name == planOnly) ++held;
            if (held >= plan.size()) return;
            float lat = 0, lon = 0;
            XPLMGetFMSEntryInfo(XPLMGetDestinationFMSEntry(), nullptr, nullptr, nullptr, nullptr, &lat, &lon);
            if (std::fabs(lat - plan[held].lat) > 1e-3f || std::fabs(lon - plan[held].lon) > 1e-3f) {
                ADD_FAILURE() << "active " << plan[static_cast<size_t>(index)].name << ": the FMS flies to entry "
                              << XPLMGetDestinationFMSEntry();
                ++*mismatches;
            }
        });
    }
    // The demo's take-off from 16L, cleared, its climb-out, and the filed route KSEA SUMMA
    // HELNS BTG KPDX handed to the Center, en route, in the FMS.
    void climbOutOnTheFiledRoute() {
        startPlugin("[General]\npluginAutostart=true\n", true, 12, 10.0);
        developerDEBUG = true;  // the sequencing's lines
        // The arrival path builder is not part of this flight: a stand-in marks the path as
        // built, so the route's own fixes are flown to the end.
        WaypointSequencing_Calls().buildArrivalPath = [](pilot* f) { f->arrivalState = 2; };
        xpsim::placeAircraft(47.4638, -122.3078, 180, 433 * 0.3048, true);
        xpsim::runSeconds(1.0);
        pilot& f = pilotObj;
        f.depICAO = "KSEA";
        f.arrICAO = "KPDX";
        isFPFiled = f.isFPFiled = 1;
        f.isIFRCleared = f.clearedToTakeOff = 1;
        f.plannedFL = f.clearedFL = 210;
        runScenario("fly-to 47.4500 -122.30785 433 150 within 120\nfly-to 47.4200 -122.3081 3000 160 within 300\n");
        f.FlightPlan.clear();
        for (const char* fix : {"SUMMA", "HELNS", "BTG"}) {
            float lat = 47.0f, lon = -122.3f;
            const XPLMNavRef ref = FindNavAidByIdent(fix, &lat, &lon, xplm_Nav_Fix | xplm_Nav_VOR);
            ASSERT_NE(ref, XPLM_NAV_NOT_FOUND) << fix;
            XPLMGetNavAidInfo(ref, nullptr, &lat, &lon, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            f.AddToFlightPlan(lat, lon, fix, 2, xplm_Nav_Fix, 210, 0, 0, 0, 0);
        }
        f.actualFlightPlanIndex = 0;
        f.flightPhase = FlightPhase::Enroute;
        atcFlow.Transition(ATCPhase::ENROUTE);
        ProgramFMS(&f);
        ASSERT_EQ(XPLMCountFMSEntries(), static_cast<int>(f.FlightPlan.size()) + 2) << "departure, the plan, arrival";
    }
    // The old fix index of each "Waypoint switch cause" line, in order.
    static std::vector<int> passedIndices(std::vector<std::string>* causes = nullptr) {
        static const std::regex line("Waypoint switch cause: (.*)\\. Old navigation point (\\d+) ");
        std::vector<int> out;
        for (const std::string& l : xpsim::logLines()) {
            std::smatch m;
            if (!std::regex_search(l, m, line)) continue;
            out.push_back(std::stoi(m[2]));
            if (causes) causes->push_back(m[1]);
        }
        return out;
    }
};

}  // namespace

TEST_F(WaypointSequencingHostTest, DepartureFlownOnAlongThePlanPassesEveryFixInOrder) {
    ASSERT_NO_FATAL_FAILURE(climbOutOnTheFiledRoute());
    pilot& f = pilotObj;
    const int planSize = static_cast<int>(f.FlightPlan.size());

    int mismatches = 0;
    const xpsim::FmsFlightResult r = flyFmsChecked(250, 3 * 3600, &mismatches);
    EXPECT_TRUE(r.reachedLast);
    EXPECT_EQ(mismatches, 0) << "the FMS flies to the active fix";
    std::vector<std::string> causes;
    const std::vector<int> passed = passedIndices(&causes);
    std::vector<int> expected;
    for (int i = 0; i < planSize - 1; ++i) expected.push_back(i);
    EXPECT_EQ(passed, expected) << "every fix in order";
    for (const std::string& cause : causes) EXPECT_EQ(cause, "fix reached");
    EXPECT_EQ(f.actualFlightPlanIndex, planSize - 1);
}

// A waypoint put into the plugin's plan after the FMS was written (as a weather deviation's
// is) is not in the FMS: the FMS's entries after it keep their numbers, and each fix the
// plan moves on to is still the one the FMS flies to, not the one after it.
TEST_F(WaypointSequencingHostTest, AWaypointOnlyInThePlanLeavesTheFmsFlyingTheActiveFix) {
    ASSERT_NO_FATAL_FAILURE(climbOutOnTheFiledRoute());
    pilot& f = pilotObj;
    // Halfway from SUMMA to HELNS, on the leg: the FMS flies over it.
    const pilot::flightPlanLoc summa = f.FlightPlan[0], helns = f.FlightPlan[1];
    pilot::flightPlanLoc wx = summa;
    wx.name = "WX02";
    wx.lat = (summa.lat + helns.lat) / 2;
    wx.lon = (summa.lon + helns.lon) / 2;
    f.FlightPlan.insert(f.FlightPlan.begin() + 1, wx);
    const int planSize = static_cast<int>(f.FlightPlan.size());

    int mismatches = 0;
    const xpsim::FmsFlightResult r = flyFmsChecked(250, 3 * 3600, &mismatches, "WX02");
    EXPECT_TRUE(r.reachedLast);
    EXPECT_EQ(mismatches, 0) << "the FMS flies to the active fix";
    std::vector<int> expected;
    for (int i = 0; i < planSize - 1; ++i) expected.push_back(i);
    EXPECT_EQ(passedIndices(), expected) << "every fix in order, the plan's own one too";
    EXPECT_EQ(f.actualFlightPlanIndex, planSize - 1);
}

// Before the arrival is built (80 nm out, or after the Arrival Runway dialog) the plan runs
// from the last route fix straight to the destination's runway: passing that fix 100 nm
// out leaves the flow en route, for the arrival and the approach still to come.
TEST_F(WaypointSequencingHostTest, PassingTheLastRouteFixBeforeTheArrivalIsBuiltIsNoApproach) {
    startPlugin("[General]\npluginAutostart=true\n", true, 12, 10.0);
    xpsim::placeAircraft(47.45, -122.30, 180, 6000.0, false);
    xpsim::runSeconds(1.0);
    pilot& f = pilotObj;
    f.depICAO = "KSEA";
    f.arrICAO = "KPDX";
    isFPFiled = f.isFPFiled = 1;
    f.isIFRCleared = f.clearedToTakeOff = 1;
    f.flightPhase = FlightPhase::Enroute;
    atcFlow.Transition(ATCPhase::ENROUTE);
    f.FlightPlan.clear();
    f.AddToFlightPlan(47.35f, -122.30f, "ENR01", 2, 0, 200, 0, 0, 0, 0);
    f.AddToFlightPlan(45.59f, -122.60f, "RWY10R", 6, 0, 0, 0, 0, 0, 0);
    f.actualFlightPlanIndex = 0;
    ProgramFMS(&f);

    int mismatches = 0;
    flyFmsChecked(200, 300, &mismatches);
    EXPECT_EQ(mismatches, 0);
    ASSERT_EQ(f.actualFlightPlanIndex, 1) << "ENR01 passed";
    EXPECT_EQ(f.flightPhase, FlightPhase::Enroute);
    EXPECT_EQ(atcFlow.phase, ATCPhase::ENROUTE);
    EXPECT_EQ(logCount("Transition: ENROUTE -> APPROACH"), 0);
}

TEST_F(WaypointSequencingHostTest, HandBuiltArrivalMovesTheFlowToApproachAndTheArrivalTower) {
    startPlugin("[General]\npluginAutostart=true\n", true, 12, 10.0);
    xpsim::placeAircraft(47.45, -122.30, 180, 1500.0, false);  // south of Seattle in the air
    xpsim::runSeconds(1.0);
    ASSERT_EQ(pilotObj.onGround, 0);
    pilot& f = pilotObj;
    f.depICAO = "KSEA";
    f.arrICAO = "KPDX";
    isFPFiled = f.isFPFiled = 1;
    f.isIFRCleared = f.clearedToTakeOff = 1;
    f.flightPhase = FlightPhase::Enroute;
    atcFlow.Transition(ATCPhase::ENROUTE);
    f.FlightPlan.clear();
    f.AddToFlightPlan(47.35f, -122.30f, "ENR01", 2, 0, 60, 0, 0, 0, 0);
    f.AddToFlightPlan(47.25f, -122.30f, "APP01", 4, 0, 40, 0, 0, 0, 0);
    f.AddToFlightPlan(47.15f, -122.30f, "FIN01", 5, 0, 30, 0, 0, 0, 0);
    f.AddToFlightPlan(47.05f, -122.30f, "RWY01", 6, 0, 10, 0, 0, 0, 0);
    f.arrivalState = 2;  // built by hand
    f.actualFlightPlanIndex = 0;
    ProgramFMS(&f);
    ASSERT_EQ(XPLMGetDestinationFMSEntry(), 1);

    int mismatches = 0;
    flyFmsChecked(200, 1800, &mismatches);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(f.actualFlightPlanIndex, 3);
    EXPECT_EQ(f.flightPhase, FlightPhase::Landing);
    EXPECT_EQ(atcFlow.phase, ATCPhase::ARRIVAL_TOWER);
    EXPECT_EQ(logCount("Transition: ENROUTE -> APPROACH"), 1);
    EXPECT_EQ(logCount("Transition: APPROACH -> ARRIVAL_TOWER"), 1);
}

}  // namespace file_WaypointSequencingHostTest
