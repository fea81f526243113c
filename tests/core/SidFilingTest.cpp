// SID filing over the Seattle-Tacoma CIFP sample: the plan rebuilt as SID fixes, route and
// arrival part, a fix missing from the navigation data left out, refiling, the FMS, and the
// level a procedure fix takes from its restriction; the STAR twin and the transition fix.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FreshFlight.h"
#include "XPLMNavigation.h"
#include "airport/NavDataFixCache.h"
#include "flightplan/CifpSearch.h"
#include "flightplan/FlightPlanList.h"
#include "flightplan/SidFiling.h"
#include "windows/RunwayDialogs.h"

namespace file_SidFilingTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// The fix of SUMMA2 taken out of the simulator's fix data, so the navaid search cannot
// find it.
constexpr const char* kMissingFix = " BLAKO";

struct Entry {
    std::string name;
    int order;
    bool operator==(const Entry& o) const { return name == o.name && order == o.order; }
};

std::ostream& operator<<(std::ostream& os, const Entry& e) { return os << e.name << "/" << e.order; }

std::vector<Entry> planOf(const pilot& f) {
    std::vector<Entry> out;
    for (const pilot::flightPlanLoc& e : f.FlightPlan) out.push_back({e.name, e.order});
    return out;
}

class SidFilingTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        root_ = testsupport::copySampleSim("sidfiling");
        const std::string fixFile = root_ + "/Resources/default data/earth_fix.dat";
        std::ifstream in(fixFile, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string content = text.str();
        const std::size_t at = content.find(kMissingFix);
        ASSERT_NE(at, std::string::npos);
        const std::size_t lineStart = content.rfind('\n', at) + 1;
        content.erase(lineStart, content.find('\n', at) + 1 - lineStart);
        std::ofstream(fixFile, std::ios::binary | std::ios::trunc) << content;
        startHost(root_);
        NavDataFixCache_Forget();
        pilotObj.depICAO = "KSEA";
        pilotObj.arrICAO = "KPDX";
        pilotObj.lat = 47.45;
        pilotObj.lon = -122.31;
    }
    void TearDown() override {
        NavDataFixCache_Forget();
        FreshFlightTest::TearDown();
    }

    // Lists the SIDs of runway 16L and selects SUMMA2 (LACRE, BLAKO, SUMMA).
    void selectSumma() {
        searchSID11("KSEA", "16L", &pilotObj, true);
        for (std::size_t i = 0; i < pilotObj.sids.size(); ++i)
            if (pilotObj.sids[i].name == "SUMMA2") pilotObj.selectedSID = static_cast<int16_t>(i);
        ASSERT_EQ(pilotObj.sids[static_cast<std::size_t>(pilotObj.selectedSID)].name, "SUMMA2");
    }

    // A route that begins at the SID's last fix, and an arrival already built.
    void routeWithArrival() {
        pilotObj.AddToFlightPlan(46.617858f, -121.988322f, "SUMMA", kLegEnroute, 512, 0, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(47.799694f, -122.41925f, "ZUVEN", kLegEnroute, 512, 0, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(45.9f, -122.6f, "STARX", kLegStar, 512, 80, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(45.6f, -122.6f, "RW10R", kLegRunway, 0, 0, 0, 0, 0, 0);
    }

    std::string root_;
};

TEST_F(SidFilingTest, PlanIsSidThenRouteThenArrivalAndRefilingKeepsEverySidFix) {
    enableFmcProgramming = true;
    selectSumma();
    routeWithArrival();

    fileSID11(&pilotObj);
    const std::vector<Entry> expected = {
        {"LACRE", kLegSid}, {"SUMMA", kLegEnroute}, {"ZUVEN", kLegEnroute}, {"STARX", kLegStar}, {"RW10R", kLegRunway}};
    EXPECT_EQ(planOf(pilotObj), expected);
    EXPECT_TRUE(pilotObj.sidFiled);
    EXPECT_TRUE(logHas("fix BLAKO is not in the navigation data")) << "the missing fix is reported";
    // The placed fix sits where the navigation data has it, and the FMS holds the plan.
    EXPECT_NEAR(pilotObj.FlightPlan[0].lat, 47.405611, 1e-4);
    EXPECT_NEAR(pilotObj.FlightPlan[0].lon, -122.197519, 1e-4);
    EXPECT_EQ(XPLMCountFMSEntries(), static_cast<int>(expected.size()) + 2);
    // The backup holds the SID, the route and the STAR.
    ASSERT_EQ(pilotObj.FlightPlanBackup.size(), 4u);
    EXPECT_EQ(pilotObj.FlightPlanBackup[3].name, "STARX");

    // Filing again while the plan starts with the SID: the same plan, LACRE kept.
    fileSID11(&pilotObj);
    EXPECT_EQ(planOf(pilotObj), expected);
}

TEST_F(SidFilingTest, WithoutASidOrFmsTheRestStaysAsItWas) {
    routeWithArrival();
    fileSID11(&pilotObj);  // nothing found yet
    EXPECT_EQ(planOf(pilotObj).size(), 4u);
    EXPECT_FALSE(pilotObj.sidFiled);

    enableFmcProgramming = false;
    selectSumma();
    fileSID11(&pilotObj);
    EXPECT_EQ(planOf(pilotObj).front(), (Entry{"LACRE", kLegSid}));
    EXPECT_EQ(XPLMCountFMSEntries(), 0);
}

TEST_F(SidFilingTest, RestrictionLevels) {
    struct Case {
        const char* what;
        int order;
        int rest;
        char restT;
        int flSrc;
        bool respect;
        bool vfr;
        std::vector<int> levels;  // any of these
        int source;
    };
    pilotObj.arrAirportHeightFt = 1000.0f;
    pilotObj.category = 0;
    const Case cases[] = {
        {"SID at or above", kLegSid, 50, '+', 0, true, false, {60, 70}, 1},
        {"restrictions off", kLegSid, 50, '+', 0, false, false, {0}, 0},
        {"SID at or below, floor 40", kLegSid, 45, '-', 0, true, false, {40}, 1},
        {"SID at", kLegSid, 43, ' ', 0, true, false, {50}, 1},
        {"STAR at or below", kLegStar, 70, '-', 0, true, false, {50, 60}, 1},
        {"STAR floor with the pattern", kLegStar, 30, '-', 0, true, true, {20}, 1},
        {"enroute", kLegEnroute, 45, '-', 0, true, false, {50}, 1},
        {"level already chosen", kLegSid, 50, '+', 13, true, false, {0}, 13},
        {"no restriction", kLegSid, 0, '+', 0, true, false, {0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int draw = 0; draw < 8; ++draw) {
            respectRestrictions = c.respect;
            pilotObj.vfrFlight = c.vfr;
            pilotObj.FlightPlan.clear();
            pilotObj.AddToFlightPlan(47.0f, -122.0f, "FIX", c.order, 512, 0, c.rest, c.restT, 0, 0);
            pilotObj.FlightPlan.back().flSrc = c.flSrc;
            Plan_ApplyRestrictionLevel(&pilotObj);
            const pilot::flightPlanLoc& e = pilotObj.FlightPlan.back();
            EXPECT_NE(std::find(c.levels.begin(), c.levels.end(), e.fl), c.levels.end()) << e.fl;
            EXPECT_EQ(e.flSrc, c.source);
        }
    }
}

TEST_F(SidFilingTest, StarFixesFollowTheRouteOnceEach) {
    // A route that ends at the STAR's first fix: that fix is not added twice; the other
    // transitions' legs stay out.
    pilotObj.AddToFlightPlan(46.617858f, -121.988322f, "SUMMA", kLegEnroute, 512, 0, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(45.9f, -122.9f, "OKARE", kLegEnroute, 512, 0, 0, 0, 0, 0);
    searchSTAR11("KPDX", "10R", &pilotObj, false);
    for (std::size_t i = 0; i < pilotObj.stars.size(); ++i)
        if (pilotObj.stars[i].name == "KRATR3") pilotObj.selectedSTAR = static_cast<int16_t>(i);
    ASSERT_EQ(pilotObj.stars[static_cast<std::size_t>(pilotObj.selectedSTAR)].name, "KRATR3");
    pilotObj.ilsPathCreated = true;

    fileSTAR11(&pilotObj);
    const std::vector<Entry> expected = {
        {"SUMMA", kLegEnroute}, {"OKARE", kLegEnroute}, {"KRATR", kLegStar}, {"BOOGR", kLegStar}, {"CATUL", kLegStar}};
    EXPECT_EQ(planOf(pilotObj), expected) << "the common legs, then runway 10R's, OKARE not repeated";
    EXPECT_TRUE(pilotObj.starFiled);
    EXPECT_FALSE(pilotObj.ilsPathCreated);
}

TEST_F(SidFilingTest, TransitionFixBetweenTheAirfieldAndTheCruise) {
    pilotObj.RunwayDeparture.heightft = 400.0f;
    pilotObj.plannedFL = 100;
    pilotObj.AddToFlightPlan(47.4f, -122.2f, "LACRE", kLegSid, 512, 0, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(46.6f, -121.9f, "SUMMA", kLegEnroute, 512, 0, 50, '+', 0, 0);
    pilotObj.AddToFlightPlan(46.0f, -122.0f, "ZUVEN", kLegEnroute, 512, 0, 0, 0, 0, 0);
    for (int draw = 0; draw < 20; ++draw) {
        pilotObj.clearedFL = 0;
        pilotObj.FlightPlan[2].flSrc = kFlSrcUnset;
        Plan_SetTransitionFix(&pilotObj);
        const pilot::flightPlanLoc& e = pilotObj.FlightPlan[2];
        EXPECT_EQ(e.flSrc, kFlSrcTransitionFix) << "the first enroute entry without a restriction";
        EXPECT_GE(e.fl, 19);
        EXPECT_LE(e.fl, 95);
        EXPECT_EQ(pilotObj.clearedFL, e.fl);
    }
    // Already marked: only an unset clearedFL takes its level.
    pilotObj.clearedFL = 0;
    const int marked = pilotObj.FlightPlan[2].fl;
    Plan_SetTransitionFix(&pilotObj);
    EXPECT_EQ(pilotObj.FlightPlan[2].fl, marked);
    EXPECT_EQ(pilotObj.clearedFL, marked);
    EXPECT_EQ(pilotObj.FlightPlan[0].flSrc, kFlSrcUnset);

    // No room between the airfield and the cruise: the cruise is cleared.
    pilotObj.FlightPlan[2].flSrc = kFlSrcUnset;
    pilotObj.clearedFL = 0;
    pilotObj.plannedFL = 20;
    Plan_SetTransitionFix(&pilotObj);
    EXPECT_EQ(pilotObj.clearedFL, 20);
    EXPECT_EQ(pilotObj.FlightPlan[2].flSrc, kFlSrcUnset);
}

}  // namespace

}  // namespace file_SidFilingTest
