// The flight object's flight plan: entries appended (also on the equator and the prime
// meridian), the first plan made from the route text with the sample navigation data, its
// GeoJSON export against a golden file, and the FMS the plan programs in the host.
#include <string>
#include <vector>

#include "HostFixture.h"
#include "XPLMNavigation.h"
#include "airport/FmsProgramming.h"
#include "base/DeveloperMode.h"
#include "base/Pilot.h"
#include "base/Settings.h"

namespace file_FlightPlanListsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Empties both plan lists, the route text and the airports, and sets the current index to 0. The
// fixture calls it before and after each test because pilotObj outlives the test, and a leftover
// entry would shift the indexes the tests check.
void clearPlan() {
    pilotObj.FlightPlan.clear();
    pilotObj.FlightPlanBackup.clear();
    pilotObj.pianoDiVolo.clear();
    pilotObj.actualFlightPlanIndex = 0;
    pilotObj.depICAO.clear();
    pilotObj.arrICAO.clear();
}

// One FMS row as the host reports it. The altitude is not a flight level: a plan entry with level
// 240 reads back as 24000.
struct FmsEntry {
    int type = 0;
    std::string id;
    int altitude = 0;
    float lat = 0.0f, lon = 0.0f;
};

// Copies the host's whole FMS at the moment of the call. The copy does not follow later changes,
// so a test must call this again after each reprogramming.
std::vector<FmsEntry> fmsContent() {
    std::vector<FmsEntry> out;
    for (int i = 0; i < XPLMCountFMSEntries(); ++i) {
        FmsEntry e;
        // Zero-filled for each entry, so an id the host leaves unwritten reads as an empty string
        // and not as the previous entry's.
        char id[256] = {};
        XPLMNavRef ref = 0;
        XPLMGetFMSEntryInfo(i, &e.type, id, &ref, &e.altitude, &e.lat, &e.lon);
        e.id = id;
        out.push_back(e);
    }
    return out;
}

// Starts a simulated host on its own copy of the sample installation, with an empty plan. Tests
// may change the three saved globals freely, since TearDown puts them back.
class FlightPlanListsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        root_ = testsupport::copySampleSim("plan");
        startHost(root_);
        clearPlan();
        // FmsWithoutAPlanOrWithoutTheSetting expects this latitude, to within 0.001, in entry 0
        // when the departure airport is unknown.
        pilotObj.lat = 47.4440;  // Seattle-Tacoma
        pilotObj.lon = -122.3010;
        // Read after startHost, so TearDown restores the values in force once the host was
        // running.
        savedExport_ = exportGeoJSON;
        savedFms_ = enableFmcProgramming;
        savedDeveloper_ = developerDEBUG;
    }
    void TearDown() override {
        exportGeoJSON = savedExport_;
        enableFmcProgramming = savedFms_;
        developerDEBUG = savedDeveloper_;
        clearPlan();
        HostTest::TearDown();
    }
    // A missing file reads as an empty string, which is how the export test tells that nothing was
    // written.
    std::string geojson() const {
        return testsupport::readFile(root_ + "/Resources/plugins/Vorlane/geojson/FlightPlan.geojson");
    }

    std::string root_;
    bool savedExport_ = false, savedFms_ = true, savedDeveloper_ = false;
};

// A coordinate of exactly 0 is a real place, not a blank: the first entry has latitude 0 and the
// second longitude 0, and both must be stored. The backup list gets the same check for latitude.
TEST_F(FlightPlanListsTest, EntriesOnTheEquatorAndThePrimeMeridianAreKept) {
    pilotObj.AddToFlightPlan(0.0f, 32.5f, "EQUAT", 2, 512, 120, 50, '+', 250, '-');
    pilotObj.AddToFlightPlan(51.5f, 0.0f, "GREEN", 3, 512, 0, 0, 0, 0, 0);
    pilotObj.AddToFlightPlanBackup(0.0f, 32.5f, "EQUAT", 2, 512, 120, 0, 0, 0, 0);
    ASSERT_EQ(pilotObj.FlightPlan.size(), 2u);
    ASSERT_EQ(pilotObj.FlightPlanBackup.size(), 1u);
    const pilot::flightPlanLoc& e = pilotObj.FlightPlan[0];
    EXPECT_EQ(e.name, "EQUAT");
    EXPECT_EQ(e.order, 2);
    EXPECT_EQ(e.fl, 120);
    EXPECT_EQ(e.rest, 50);
    EXPECT_EQ(e.restT, '+');
    EXPECT_EQ(e.spd, 250);
    EXPECT_EQ(e.spdT, '-');
    EXPECT_EQ(e.flSrc, 0);
    EXPECT_FALSE(e.forced);
}

TEST_F(FlightPlanListsTest, TheRouteTextBecomesEnrouteEntries) {
    struct Case {
        const char* route;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        // Airports are not navaids; a word is looked up by its part before the first dot.
        {"KSEA SEA.J5 OLM ... .HQM NOWHERE KPDX", {"SEA", "OLM", "HQM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        // A stale index and an old entry are planted in every round. The empty route must
        // therefore leave no names and index 0, which shows that the analysis replaces the plan
        // and does not append to it.
        pilotObj.actualFlightPlanIndex = 3;
        pilotObj.AddToFlightPlan(1.0f, 1.0f, "OLD", 2, 512, 0, 0, 0, 0, 0);
        pilotObj.pianoDiVolo = c.route;
        pilotObj.AnalyzeFlightPlan(&pilotObj);
        std::vector<std::string> names;
        for (const pilot::flightPlanLoc& e : pilotObj.FlightPlan) {
            names.push_back(e.name);
            EXPECT_EQ(e.order, 2);
            EXPECT_TRUE(e.nav == xplm_Nav_VOR || e.nav == xplm_Nav_DME) << e.nav;
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(pilotObj.actualFlightPlanIndex, 0);
    }
    // Relies on the last case's plan still being loaded: SEA is entry 0 and OLM entry 1.
    EXPECT_NEAR(pilotObj.FlightPlan[1].lat, 46.9716, 1e-3);  // Olympia
}

TEST_F(FlightPlanListsTest, GeoJsonOfThePlan) {
    exportGeoJSON = false;
    pilotObj.WriteFlightPlanGeoJSON(&pilotObj);
    EXPECT_EQ(geojson(), "") << "export off: no file";

    exportGeoJSON = true;
    pilotObj.WriteFlightPlanGeoJSON(&pilotObj);
    // An empty plan still exports a complete collection, with no features in it.
    EXPECT_EQ(geojson(), "{\"type\":\"FeatureCollection\",\"name\":\"FlightPlan\",\"features\":[\n\n]}\n");

    pilotObj.AddToFlightPlan(47.43536f, -122.30961f, "SEA", 2, 4, 240, 0, 0, 0, 0);
    // The stored name is EQ"UA\TOR; both the quote and the backslash need escaping inside a JSON
    // string.
    pilotObj.AddToFlightPlan(0.0f, -0.5f, "EQ\"UA\\TOR", 2, 0, 0, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(45.59369f, -122.60628f, "PDX", 6, 4, 0, 0, 0, 0, 0);
    pilotObj.WriteFlightPlanGeoJSON(&pilotObj);
    // Compares the whole text, so a change in number format or spacing fails here as much as a
    // wrong value.
    EXPECT_EQ(geojson(),
              testsupport::readFile(std::string(VORLANE_SOURCE_DIR) + "/tests/fixtures/golden/FlightPlan.geojson"));
}

TEST_F(FlightPlanListsTest, ThePlanProgramsTheHostFms) {
    enableFmcProgramming = true;
    pilotObj.depICAO = "KSEA";
    pilotObj.arrICAO = "KPDX";
    pilotObj.AddToFlightPlan(47.43536f, -122.30961f, "SEA", 2, xplm_Nav_VOR, 240, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(47.405611f, -122.197519f, "LACRE", 2, xplm_Nav_Fix, 100, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(0.0f, -122.5f, "EQUAT", 2, 0, 300, 0, 0, 0, 0);  // a position on the equator
    // SEA is a known name, but this entry lies about half a degree south of the SEA above. It must
    // become a plain position, not that navaid.
    pilotObj.AddToFlightPlan(46.9f, -122.9f, "SEA", 2, xplm_Nav_DME, 200, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(46.5f, -122.7f, "ZZZ", 2, xplm_Nav_VOR, 200, 0, 0, 0, 0);  // not in the database
    pilotObj.AddToFlightPlan(46.2f, -122.6f, "LAC", 2, xplm_Nav_Fix, 200, 0, 0, 0, 0);  // only as part of LACRE
    pilotObj.AddToFlightPlan(45.59369f, -122.60628f, "PDX", 2, xplm_Nav_VOR, 80, 0, 0, 0, 0);
    pilotObj.actualFlightPlanIndex = 2;
    // The departure airport has to replace this entry, as the expected first row is KSEA.
    XPLMSetFMSEntryLatLon(0, 1.0f, 1.0f, 0);  // something left from before

    ProgramFMS(&pilotObj);
    const std::vector<FmsEntry> fms = fmsContent();
    // Seven plan entries plus the two airports. The assertion also keeps the loop below inside the
    // nine expected rows.
    ASSERT_EQ(fms.size(), 9u);
    struct Expect {
        int type;
        const char* id;
        int altitude;
    };
    // Navaids carry the plan's level times 100, so 80 becomes 8000. Entries programmed as bare
    // positions carry 0, whatever level the plan gave them.
    const Expect expected[] = {
        {xplm_Nav_Airport, "KSEA", 0},
        {xplm_Nav_VOR, "SEA", 24000},
        {xplm_Nav_Fix, "LACRE", 10000},
        {xplm_Nav_LatLon, "+0.000_-122.500", 0},
        {xplm_Nav_LatLon, "+46.900_-122.900", 0},
        {xplm_Nav_LatLon, "+46.500_-122.700", 0},
        {xplm_Nav_LatLon, "+46.200_-122.600", 0},
        {xplm_Nav_VOR, "PDX", 8000},
        {xplm_Nav_Airport, "KPDX", 0},
    };
    for (std::size_t i = 0; i < fms.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fms[i].type, expected[i].type);
        EXPECT_EQ(fms[i].id, expected[i].id);
        EXPECT_EQ(fms[i].altitude, expected[i].altitude);
    }
    // The departure airport takes FMS entry 0, so plan index 2 is FMS entry 3.
    EXPECT_EQ(XPLMGetDisplayedFMSEntry(), 3);
    EXPECT_EQ(XPLMGetDestinationFMSEntry(), 3);
}

TEST_F(FlightPlanListsTest, FmsWithoutAPlanOrWithoutTheSetting) {
    // A marker entry: while it alone remains, ProgramFMS has not touched the FMS.
    XPLMSetFMSEntryLatLon(0, 1.0f, 1.0f, 0);
    enableFmcProgramming = false;
    pilotObj.depICAO = "KSEA";
    pilotObj.arrICAO = "KPDX";
    ProgramFMS(&pilotObj);
    ASSERT_EQ(fmsContent().size(), 1u);
    EXPECT_EQ(fmsContent()[0].id, "+1.000_+1.000");

    enableFmcProgramming = true;
    pilotObj.arrICAO.clear();
    ProgramFMS(&pilotObj);
    EXPECT_EQ(fmsContent().size(), 1u) << "no arrival: the FMS is not touched";

    pilotObj.arrICAO = "KPDX";
    ProgramFMS(&pilotObj);
    std::vector<FmsEntry> fms = fmsContent();
    // With no plan entries only the two airports are programmed, and plan index 0 maps to FMS
    // entry 1, the arrival.
    ASSERT_EQ(fms.size(), 2u);
    EXPECT_EQ(fms[0].id, "KSEA");
    EXPECT_EQ(fms[1].id, "KPDX");
    EXPECT_EQ(XPLMGetDisplayedFMSEntry(), 1);
    EXPECT_TRUE(logHas("searching arrival airport close to aircraft"));

    // An airport the database does not know: the aircraft's position stays in entry 0.
    pilotObj.depICAO = "ZZZZ";
    ProgramFMS(&pilotObj);
    fms = fmsContent();
    ASSERT_EQ(fms.size(), 2u);
    EXPECT_EQ(fms[0].type, xplm_Nav_LatLon);
    EXPECT_NEAR(fms[0].lat, 47.444f, 1e-3f);
    EXPECT_EQ(fms[1].id, "KPDX");
}

// A position entry inserted into the programmed FMS moves the entries after it one place on,
// each still its navaid with its altitude, and the FMS goes on flying to and showing the
// entry it flew to; removing it puts everything back. A full FMS takes none.
TEST_F(FlightPlanListsTest, AnEntryInsertedIntoTheFmsAndRemovedAgainKeepsTheRest) {
    enableFmcProgramming = true;
    pilotObj.depICAO = "KSEA";
    pilotObj.arrICAO = "KPDX";
    pilotObj.AddToFlightPlan(47.43536f, -122.30961f, "SEA", 2, xplm_Nav_VOR, 240, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(47.405611f, -122.197519f, "LACRE", 2, xplm_Nav_Fix, 100, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(45.59369f, -122.60628f, "PDX", 2, xplm_Nav_VOR, 80, 0, 0, 0, 0);
    pilotObj.actualFlightPlanIndex = 1;  // flying to LACRE, FMS entry 2
    ProgramFMS(&pilotObj);
    // Renders each entry as id@altitude, such as SEA@24000, so one comparison covers order, names
    // and altitudes. It reads the FMS anew at every call.
    const auto ids = [] {
        std::vector<std::string> out;
        for (const FmsEntry& e : fmsContent()) out.push_back(e.id + "@" + std::to_string(e.altitude));
        return out;
    };
    const std::vector<std::string> programmed = ids();
    ASSERT_EQ(programmed.size(), 5u);

    // Index 2 is LACRE's place, so LACRE moves to 3 and the destination must move with it.
    ASSERT_TRUE(FmsInsertLatLon(2, 47.0f, -122.5f, 0));
    EXPECT_EQ(ids(), (std::vector<std::string>{"KSEA@0", "SEA@24000", "+47.000_-122.500@0", "LACRE@10000",
                                               "PDX@8000", "KPDX@0"}));
    EXPECT_EQ(XPLMGetDestinationFMSEntry(), 3) << "still LACRE";
    EXPECT_EQ(XPLMGetDisplayedFMSEntry(), 3);
    EXPECT_EQ(FmsFindEntryAt(47.0f, -122.5f), 2);

    ASSERT_TRUE(FmsRemoveEntry(FmsFindEntryAt(47.0f, -122.5f)));
    EXPECT_EQ(ids(), programmed);
    EXPECT_EQ(XPLMGetDestinationFMSEntry(), 2);
    EXPECT_EQ(XPLMGetDisplayedFMSEntry(), 2);
    // The search gives -1 when no entry lies at the position.
    EXPECT_EQ(FmsFindEntryAt(47.0f, -122.5f), -1);

    // Fills entries 5 to 99, following the five programmed ones.
    for (int i = XPLMCountFMSEntries(); i < 100; ++i) XPLMSetFMSEntryLatLon(i, 46.0f, -122.0f, 0);
    EXPECT_FALSE(FmsInsertLatLon(2, 47.0f, -122.5f, 0)) << "the FMS holds 100 entries";
    // Valid indexes end at 99, so 100 is one past the last entry and is refused.
    EXPECT_FALSE(FmsRemoveEntry(100));
    EXPECT_EQ(XPLMCountFMSEntries(), 100);
}

}  // namespace

}  // namespace file_FlightPlanListsTest
