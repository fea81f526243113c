// The SID and STAR search over the sample CIFP files of Seattle-Tacoma (procedures with
// runway, "ALL" and enroute transitions, FL and feet restrictions, fixes on real fixes),
// the runway test, the restrictions, the pick, the refused airport idents, and the fix
// cache that places the fixes.
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "airport/NavDataFixCache.h"
#include "base/DeveloperMode.h"
#include "base/Pilot.h"
#include "base/Random.h"
#include "base/Settings.h"
#include "flightplan/CifpSearch.h"
#include "windows/RunwayDialogs.h"

namespace file_CifpSearchTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

void resetProcedures() {
    pilotObj.sids.clear();
    pilotObj.stars.clear();
    pilotObj.sidFixes.clear();
    pilotObj.starFixes.clear();
    pilotObj.numeroDiSidTrovate = pilotObj.numeroDiStarTrovate = 0;
    pilotObj.selectedSID = pilotObj.selectedSTAR = 0;
    pilotObj.sidSelezionata = pilotObj.starSelezionata = false;
    pilotObj.FlightPlan.clear();
    pilotObj.FlightPlanBackup.clear();
    pilotObj.depICAO = "KSEA";
    pilotObj.arrICAO = "KSEA";
    manualChooseSID = manualChooseSTAR = 0;
    pilotObj.LatDestino = pilotObj.LonDestino = 0.0f;
    pilotObj.RunwayDeparture.lat = pilotObj.RunwayDeparture.lon = 0.0f;
}

std::vector<std::string> names(const std::vector<pilot::sid>& list) {
    std::vector<std::string> out;
    for (const pilot::sid& p : list) out.push_back(p.name);
    return out;
}

std::vector<std::string> fixesOf(const std::vector<pilot::sidFix>& fixes, int procIndex) {
    std::vector<std::string> out;
    for (const pilot::sidFix& f : fixes)
        if (f.procIndex == procIndex) out.push_back(f.procText3);
    return out;
}

// One CIFP leg with the fields the search reads; the rest empty.
std::string leg(const std::string& kind, const std::string& proc, const std::string& transition, const std::string& fix,
                const std::string& altDesc = " ", const std::string& alt = "", const std::string& spdDesc = " ",
                const std::string& spd = "") {
    std::vector<std::string> f(36);
    f[0] = kind + ":010";
    f[1] = "5";
    f[2] = proc;
    f[3] = transition;
    f[4] = fix;
    f[5] = fix.empty() ? "" : "K1";
    f[22] = altDesc;
    f[23] = alt;
    f[25] = "18000";
    f[26] = spdDesc;
    f[27] = spd;
    std::string line;
    for (std::size_t i = 0; i < f.size(); ++i) line += (i ? "," : "") + f[i];
    return line + ";\n";
}

class CifpSearchTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        root_ = testsupport::copySampleSim("cifp");
        startHost(root_);
        NavDataFixCache_Forget();
        resetProcedures();
        savedDeveloper_ = developerDEBUG;
        developerDEBUG = false;
    }
    void TearDown() override {
        developerDEBUG = savedDeveloper_;
        resetProcedures();
        NavDataFixCache_Forget();
        HostTest::TearDown();
    }
    std::string navdata() const { return root_ + "/Resources/plugins/Vorlane/navdata"; }
    static int logCount(const std::string& text) {
        int n = 0;
        for (const std::string& l : xpsim::logLines()) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    void writeCifp(const std::string& ident, const std::string& text) {
        testsupport::writeFile(navdata() + "/CIFP", ident + ".dat", text);
    }

    std::string root_;
    bool savedDeveloper_ = false;
};

TEST_F(CifpSearchTest, SeattleSidsForEachRunway) {
    struct Case {
        const char* runway;
        const char* summaFirstFix;
        int firstFixSpeed;
    };
    for (const Case c :
         {Case{"16L", "LACRE", 0}, Case{"16R", "LACRE", 0}, Case{"16C", "COGAR", 0}, Case{"34L", "BENSE", 210}}) {
        SCOPED_TRACE(c.runway);
        searchSID11("KSEA", c.runway, &pilotObj, true);
        // ELMAA3 has no leg for runway 34: its "ALL" legs list it, with their fixes only.
        ASSERT_EQ(names(pilotObj.sids), (std::vector<std::string>{"SEA8", "SUMMA2", "ELMAA3"}));
        EXPECT_EQ(pilotObj.numeroDiSidTrovate, 3);
        const std::vector<std::string> elmaa = c.runway[0] == '1' ? std::vector<std::string>{"KWEST", "CARRO", "ELMAA"}
                                                                  : std::vector<std::string>{"CARRO", "ELMAA"};
        EXPECT_EQ(fixesOf(pilotObj.sidFixes, 2), elmaa);
        EXPECT_TRUE(fixesOf(pilotObj.sidFixes, 0).empty()) << "heading legs have no fix";
        // The runway leg, then the "ALL" legs; the CHINS transition adds nothing.
        EXPECT_EQ(fixesOf(pilotObj.sidFixes, 1), (std::vector<std::string>{c.summaFirstFix, "BLAKO", "SUMMA"}));
        const pilot::sidFix& first = pilotObj.sidFixes.front();
        EXPECT_EQ(first.procText1, "SUMMA2");
        EXPECT_EQ(first.procText4, "K1");
        EXPECT_EQ(first.restT, '+');
        EXPECT_EQ(first.spd, c.firstFixSpeed);
        EXPECT_EQ(first.spdT, c.firstFixSpeed ? '-' : 0);
        EXPECT_TRUE(pilotObj.sidSelezionata);
        EXPECT_LT(pilotObj.selectedSID, pilotObj.numeroDiSidTrovate);
    }
    // Fixes are placed on the real fixes of the navigation data.
    searchSID11("KSEA", "16L", &pilotObj, true);
    EXPECT_NEAR(pilotObj.sidFixes[0].lat, 47.405611, 1e-5);
    EXPECT_NEAR(pilotObj.sidFixes[0].lon, -122.197519, 1e-5);
    for (const pilot::sidFix& f : pilotObj.sidFixes) EXPECT_NE(f.lat, 0.0) << f.procText3;
}

TEST_F(CifpSearchTest, SeattleStarsWithTheirRestrictions) {
    searchSTAR11("KSEA", "16C", &pilotObj, false);
    ASSERT_EQ(names(pilotObj.stars), (std::vector<std::string>{"HAWKZ4", "CHINS5", "GLASR3"}));
    EXPECT_EQ(fixesOf(pilotObj.starFixes, 0), (std::vector<std::string>{"HAWKZ", "BUWZO", "FOURT", "KWEST"}));
    struct Expect {
        int rest;
        char restT;
        int spd;
        char spdT;
    };
    const Expect expected[] = {{230, 'B', 0, 0}, {110, '+', 250, '-'}, {70, '+', 0, 0}, {50, '+', 210, '-'}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const pilot::sidFix& f = pilotObj.starFixes[static_cast<std::size_t>(i)];
        EXPECT_EQ(f.rest, expected[i].rest);
        EXPECT_EQ(f.restT, expected[i].restT);
        EXPECT_EQ(f.spd, expected[i].spd);
        EXPECT_EQ(f.spdT, expected[i].spdT);
    }
    EXPECT_EQ(pilotObj.starFixes[4].procText3, "CHINS");
    EXPECT_EQ(pilotObj.starFixes[4].rest, 240);
    EXPECT_EQ(pilotObj.starFixes[4].restT, '-');
    EXPECT_TRUE(pilotObj.starSelezionata);
    EXPECT_TRUE(pilotObj.sids.empty()) << "the STAR search leaves the SIDs alone";
}

// Seattle-Tacoma's STARs begin at HAWKZ (41 nm south-west), GLASR (51 nm north-east) and
// CHINS (67 nm south-east). A flight from nearer than a STAR's entry flies past the airport
// and back round it (Boeing Field, 5 nm away, round CHINS5 over the Cascades for an hour), so
// the pick keeps to the STARs that begin no farther out than the flight comes from, or that
// the route already leads into; with none, the automatic pick takes no STAR at all (the hop
// flies its arrival without one), while the user choosing by hand still finds them all.
TEST_F(CifpSearchTest, TheStarPickKeepsToStarsThatBeginNoFartherThanTheOrigin) {
    struct Case {
        const char* from;
        float lat, lon;               // the plan's first entry, or the departure runway
        const char* routeEnd;         // a last enroute entry, or none
        std::set<std::string> picks;  // every STAR drawn over 40 seeds; none: no STAR kept
    };
    const Case cases[] = {
        {"Boeing Field", 47.5300f, -122.3019f, nullptr, {}},
        {"Boeing Field, route into CHINS", 47.5300f, -122.3019f, "CHINS", {"CHINS5"}},
        {"45 nm south", 46.6990f, -122.3090f, nullptr, {"HAWKZ4"}},
        {"60 nm south", 46.4490f, -122.3090f, nullptr, {"HAWKZ4", "GLASR3"}},
        {"Portland", 45.5887f, -122.5975f, nullptr, {"HAWKZ4", "CHINS5", "GLASR3"}},
        {"the departure runway at Portland, a route from Seattle's VOR",
         45.5887f,
         -122.5975f,
         nullptr,
         {"HAWKZ4", "CHINS5", "GLASR3"}},
    };
    pilotObj.LatDestino = 47.4490f;
    pilotObj.LonDestino = -122.3090f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        pilotObj.FlightPlan.clear();
        const bool runway = std::string(c.from).find("runway") != std::string::npos;
        pilotObj.RunwayDeparture.lat = runway ? c.lat : 0.0f;
        pilotObj.RunwayDeparture.lon = runway ? c.lon : 0.0f;
        if (runway)
            pilotObj.AddToFlightPlan(47.4353f, -122.3097f, "SEA", 2, 3, 0, 0, 0, 0, 0);
        else
            pilotObj.AddToFlightPlan(c.lat, c.lon, "ORIG", 0, 1, 0, 0, 0, 0, 0);
        if (c.routeEnd) pilotObj.AddToFlightPlan(46.811506f, -120.952158f, c.routeEnd, 2, 512, 0, 0, 0, 0, 0);
        std::set<std::string> picks;
        for (unsigned seed = 1; seed <= 40; ++seed) {
            Random_Seed(seed);
            pilotObj.starSelezionata = false;
            searchSTAR11("KSEA", "16C", &pilotObj, false);
            EXPECT_TRUE(pilotObj.starSelezionata);
            if (c.picks.empty()) {
                EXPECT_EQ(pilotObj.numeroDiStarTrovate, 0);
                EXPECT_TRUE(pilotObj.stars.empty());
                EXPECT_TRUE(pilotObj.starFixes.empty());
                continue;
            }
            ASSERT_EQ(pilotObj.numeroDiStarTrovate, 3);
            ASSERT_GE(pilotObj.selectedSTAR, 0);
            picks.insert(pilotObj.stars[static_cast<std::size_t>(pilotObj.selectedSTAR)].name);
        }
        EXPECT_EQ(picks, c.picks);
    }
    // Listed for the Arrival Runway dialog (and a snapshot's STAR found again by name): every
    // STAR stays. Chosen by hand: the user's pick stays too, whatever the distances.
    pilotObj.FlightPlan.clear();
    pilotObj.AddToFlightPlan(47.5300f, -122.3019f, "KBFI", 0, 1, 0, 0, 0, 0, 0);
    searchSTAR11("KSEA", "16C", &pilotObj, true);
    EXPECT_EQ(pilotObj.numeroDiStarTrovate, 3);
    manualChooseSTAR = 1;
    pilotObj.selectedSTAR = 1;
    searchSTAR11("KSEA", "16C", &pilotObj, false);
    EXPECT_EQ(pilotObj.numeroDiStarTrovate, 3);
    EXPECT_EQ(pilotObj.selectedSTAR, 1);
    pilotObj.LatDestino = pilotObj.LonDestino = 0.0f;
}

TEST_F(CifpSearchTest, TheRunwayTestReadsTheTransition) {
    writeCifp("TST1", leg("SID", "ONE1", "RW09L", "AAAAA") + leg("SID", "TWO2", "RW09R", "BBBBB") +
                          leg("SID", "THR3", "RW09B", "CCCCC") + leg("SID", "FOU4", "RW33", "ALLEY") +
                          leg("SID", "FIV5", "ALL", "DDDDD") + leg("SID", "SIX6", "RW16C", "EEEEE") +
                          leg("SID", "SVN7", "RW16", "FFFFF"));
    struct Case {
        const char* runway;
        std::vector<std::string> procedures;
    };
    const Case cases[] = {
        {"09L", {"ONE1", "THR3", "FIV5"}},
        {"09", {"ONE1", "TWO2", "THR3", "FIV5"}},
        {"16C", {"FIV5", "SIX6"}},
        {"27", {"FIV5"}},  // a fix named ALLEY does not make a line serve every runway
        {"", {"ONE1", "TWO2", "THR3", "FOU4", "FIV5", "SIX6", "SVN7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runway);
        searchSID11("TST1", c.runway, &pilotObj, true);
        EXPECT_EQ(names(pilotObj.sids), c.procedures);
        EXPECT_EQ(pilotObj.sidFixes.size(), c.procedures.size());
    }
}

// A line is a SID or a STAR by its record type alone: real fixes are named ASTAR, ISTAR,
// OSTAR, SIDAK, BOSID and CASID, and procedures carry such names too.
TEST_F(CifpSearchTest, TheRecordTypeAloneMakesALineASidOrAStar) {
    writeCifp("TST2", leg("SID", "BOSID1", "RW16L", "SIDAK") + leg("SID", "BOSID1", "RW16L", "ASTAR") +
                          leg("SID", "OSTAR2", "ALL", "ISTAR") + leg("STAR", "CASID3", "RW16L", "SIDAK") +
                          leg("STAR", "ASTAR4", "ALL", "BOSID") + leg("STAR", "ISTAR5", "RW16L", "OSTAR") +
                          leg("APPCH", "I16L", "RW16L", "CASID") + leg("APPCH", "STAR16", "ASTAR", "SIDAK") +
                          "RWY:RW16L,,,00000,,,,;\nPRDAT:SID STAR ASTAR;\n");
    struct Case {
        bool star;
        std::vector<std::string> procedures;
        std::vector<std::vector<std::string>> fixes;  // of each procedure
    };
    const Case cases[] = {
        {false, {"BOSID1", "OSTAR2"}, {{"SIDAK", "ASTAR"}, {"ISTAR"}}},
        {true, {"CASID3", "ASTAR4", "ISTAR5"}, {{"SIDAK"}, {"BOSID"}, {"OSTAR"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.star ? "STAR" : "SID");
        if (c.star)
            searchSTAR11("TST2", "16L", &pilotObj, false);
        else
            searchSID11("TST2", "16L", &pilotObj, true);
        const std::vector<pilot::sid>& list = c.star ? pilotObj.stars : pilotObj.sids;
        const std::vector<pilot::sidFix>& fixes = c.star ? pilotObj.starFixes : pilotObj.sidFixes;
        EXPECT_EQ(names(list), c.procedures);
        EXPECT_EQ(c.star ? pilotObj.numeroDiStarTrovate : pilotObj.numeroDiSidTrovate,
                  static_cast<int>(c.procedures.size()));
        for (std::size_t i = 0; i < c.fixes.size(); ++i) EXPECT_EQ(fixesOf(fixes, static_cast<int>(i)), c.fixes[i]);
    }
}

TEST_F(CifpSearchTest, RestrictionFieldsAsWritten) {
    struct Case {
        const char* altDesc;
        const char* alt;
        const char* spdDesc;
        const char* spd;
        int rest;
        char restT;
        int speed;
        char speedT;
    };
    const Case cases[] = {
        {"-", "FL180", " ", "", 180, '-', 0, 0},        {"+", "18000", " ", "", 180, '+', 0, 0},
        {"@", "05000", " ", "210", 50, '@', 0, 0},      {" ", "", "-", "210", 0, 0, 210, '-'},
        {"B", " 2550", "+", " 180", 25, 'B', 180, '+'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alt);
        writeCifp("TST2", leg("STAR", "ARR1", "ALL", "AAAAA", c.altDesc, c.alt, c.spdDesc, c.spd));
        searchSTAR11("TST2", "16C", &pilotObj, false);
        ASSERT_EQ(pilotObj.starFixes.size(), 1u);
        const pilot::sidFix& f = pilotObj.starFixes[0];
        EXPECT_EQ(f.rest, c.rest);
        EXPECT_EQ(f.restT, c.restT);
        EXPECT_EQ(f.spd, c.speed);
        EXPECT_EQ(f.spdT, c.speedT);
    }
}

TEST_F(CifpSearchTest, ThePickPrefersTheFiledRouteAndStaysInsideTheList) {
    pilotObj.AddToFlightPlan(46.617858f, -121.988322f, "SUMMA", 2, 512, 0, 0, 0, 0, 0);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        Random_Seed(seed);
        pilotObj.sidSelezionata = false;
        searchSID11("KSEA", "16L", &pilotObj, true);
        ASSERT_EQ(pilotObj.sids[static_cast<std::size_t>(pilotObj.selectedSID)].name, "SUMMA2");
    }
    // A pick settled for another runway's longer list is drawn again.
    pilotObj.selectedSID = 9;
    searchSID11("KSEA", "34L", &pilotObj, true);
    EXPECT_EQ(pilotObj.selectedSID, 1);

    // Chosen by hand: the search picks nothing, but keeps the index inside the list.
    manualChooseSID = 1;
    pilotObj.selectedSID = 2;
    searchSID11("KSEA", "16L", &pilotObj, true);
    EXPECT_EQ(pilotObj.selectedSID, 2);
    writeCifp("TST3", leg("SID", "ONE1", "ALL", "AAAAA"));
    searchSID11("TST3", "34L", &pilotObj, true);
    EXPECT_EQ(pilotObj.selectedSID, 0);
}

TEST_F(CifpSearchTest, TheFlightPlanIsBackedUpUnlessFilingTheSid) {
    pilotObj.AddToFlightPlan(47.44f, -122.30f, "KSEA", 0, 1, 0, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(46.61f, -121.98f, "SUMMA", 2, 512, 0, 0, 0, 0, 0);
    pilotObj.AddToFlightPlan(47.40f, -122.19f, "LACRE", 1, 512, 0, 0, 0, 0, 0);
    searchSID11("KSEA", "16L", &pilotObj, true);
    EXPECT_TRUE(pilotObj.FlightPlanBackup.empty());
    searchSID11("KSEA", "16L", &pilotObj, false);
    ASSERT_EQ(pilotObj.FlightPlanBackup.size(), 2u) << "the SID entry stays out of the backup";
    EXPECT_EQ(pilotObj.FlightPlanBackup[1].name, "SUMMA");
}

TEST_F(CifpSearchTest, OnlyPlainAirportIdentsNameAProcedureFile) {
    writeCifp("KSEX", leg("SID", "ONE1", "ALL", "AAAAA"));
    for (const char* ident : {"../KSEA", "KSEA/../KSEA", "K1", "KSEAX", "KS A", ""}) {
        SCOPED_TRACE(ident);
        pilotObj.selectedSID = 5;
        pilotObj.sidSelezionata = false;
        searchSID11(ident, "16L", &pilotObj, true);
        EXPECT_TRUE(pilotObj.sids.empty());
        EXPECT_TRUE(pilotObj.sidSelezionata);
        EXPECT_EQ(pilotObj.selectedSID, 0);
        EXPECT_TRUE(logHas("not 3 or 4 letters and digits"));
    }
    searchSTAR11("KXYZ", "16L", &pilotObj, false);  // no such file
    EXPECT_TRUE(pilotObj.stars.empty());
    EXPECT_TRUE(pilotObj.starSelezionata);
    searchSID11("KSEX", "16L", &pilotObj, true);
    EXPECT_EQ(names(pilotObj.sids), std::vector<std::string>{"ONE1"});
}

// Files no airport has: tens of thousands of SIDs for one runway, and a row of thousands
// of fields. The list stops at its stated size with a log line, the pick stays inside it,
// and a row longer than any CIFP record is skipped with a log line.
TEST_F(CifpSearchTest, HostileFilesStayBounded) {
    developerDEBUG = true;
    std::string many;
    for (int i = 0; i < 40000; ++i) many += leg("SID", "S" + std::to_string(i), "RW16L", "SUMMA");
    // A leg of the last SID listed, after the list is full, is still read.
    many += leg("SID", "S999", "RW16L", "LACRE");
    writeCifp("TSTM", many);
    searchSID11("TSTM", "16L", &pilotObj, true);
    EXPECT_EQ(pilotObj.numeroDiSidTrovate, 1000);
    ASSERT_EQ(pilotObj.sids.size(), 1000u);
    EXPECT_EQ(pilotObj.sids.back().name, "S999");
    EXPECT_EQ(pilotObj.sidFixes.size(), 1001u);
    EXPECT_EQ(fixesOf(pilotObj.sidFixes, 999), (std::vector<std::string>{"SUMMA", "LACRE"}));
    EXPECT_GE(pilotObj.selectedSID, 0);
    EXPECT_LT(pilotObj.selectedSID, 1000);
    EXPECT_TRUE(pilotObj.sidSelezionata);
    EXPECT_EQ(logCount("TSTM lists more than 1000 procedures for runway 16L; only the first 1000 are offered"), 1);

    const std::string longRow = leg("SID", "LONG1", "RW16L", "SUMMA");
    writeCifp("TSTL", longRow.substr(0, longRow.size() - 2) + std::string(600, ',') + ";\n" +
                          leg("SID", "FINE2", "RW16L", "LACRE"));
    searchSID11("TSTL", "16L", &pilotObj, true);
    EXPECT_EQ(names(pilotObj.sids), std::vector<std::string>{"FINE2"});
    EXPECT_EQ(fixesOf(pilotObj.sidFixes, 0), std::vector<std::string>{"LACRE"});
    EXPECT_EQ(logCount("lines longer than 512 characters skipped (not CIFP records)"), 1);
}

TEST(CifpFields, CommaSplitting) {
    struct Case {
        const char* text;
        std::vector<std::string> fields;
    };
    for (const Case& c :
         {Case{"", {""}}, Case{"a", {"a"}}, Case{"a,,b,", {"a", "", "b", ""}}, Case{" x , y\r", {" x ", " y\r"}}}) {
        std::vector<std::string> fields{"kept"};
        splitCommaFields(c.text, fields);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.fields.begin(), c.fields.end());
        EXPECT_EQ(fields, expected) << c.text;
    }
}

// --- the fix cache -----------------------------------------------------------------------

class FixCacheTest : public CifpSearchTest {
protected:
    pilot::sidFix place(const std::string& ident, const std::string& region, const std::string& airport = "KSEA") {
        EnsureNavDataCacheLoaded();
        pilot::sidFix f;
        f.procText3 = ident;
        LocateProcedureFix(f, airport, region);
        return f;
    }
};

TEST_F(FixCacheTest, TheRowChosenAmongFixesOfOneName) {
    testsupport::writeFile(navdata(), "earth_fix.dat",
                           "I\n1101 Version - test\n\n"
                           " 40.000000 -100.000000 DUPE ENRT K1 2\n"  // far, first in the file
                           " 47.500000 -122.400000 DUPE ENRT K1 2\n"  // near Seattle
                           " 10.000000  10.000000 AREA ENRT K2 2\n"   // far, first
                           " 47.300000 -122.100000 AREA KSEA K1 2\n"  // the airport's own
                           " 47.600000 -122.300000 REGN ENRT K2 2\n"  // near, other region
                           " 41.000000 -101.000000 REGN ENRT K1 2\n"  // far, the region
                           " 12.000000  12.000000 SOLO ENRT ZZ 2\n"   // the only one
                           " 30.000000  30.000000 VOR ENRT K7 2\n"
                           " 31.000000  31.000000 VOR ENRT K8 2\n"  // a fix and a navaid
                           "99\n");
    testsupport::writeFile(navdata(), "earth_nav.dat",
                           "I\n1100 Version - test\n\n"
                           "3  51.0 -1.0 0 11680 130 0.0 SEA ENRT EG SEAFORD VOR\n"
                           "3  47.43536111 -122.30961111 354 11680 130 19.0 SEA ENRT K1 SEATTLE VORTAC\n"
                           "12 47.43569722 -122.30999167 354 11680 130 0.0 SEA ENRT K1 SEATTLE DME\n"
                           "3  45.0 -120.0 0 11000 130 0.0 VOR ENRT K1 NEAR VOR\n"
                           "99\n");
    struct Case {
        const char* ident;
        const char* region;
        double lat;
    };
    const Case cases[] = {
        {"DUPE", "K1", 47.5},        // same region: the one nearest the airport
        {"DUPE", "", 47.5},          // no region: the nearest again
        {"AREA", "K2", 47.3},        // the airport's terminal area before the region
        {"REGN", "K1", 41.0},        // the region field decides
        {"SOLO", "K1", 12.0},        // a single row is taken whatever its region
        {"SEA", "K1", 47.43536111},  // only a navaid: the region's row near the airport
        {"SEA", "EG", 51.0},        {"SEA", "", 47.43536111},
        {"VOR", "K1", 45.0},  // no fix of the region: a short ident tries the navaids
        {"NONE", "K1", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ident) + "/" + c.region);
        EXPECT_NEAR(place(c.ident, c.region).lat, c.lat, 1e-3);
    }
}

TEST_F(FixCacheTest, FilesAreReadOncePerLoad) {
    testsupport::writeFile(navdata(), "earth_nav.dat", "I\n1100 Version\n3 47.4 -122.3 0 1 1 0 SEA ENRT K1 S\n99\n");
    std::remove((navdata() + "/earth_fix.dat").c_str());
    EXPECT_NEAR(place("SEA", "K1").lat, 47.4, 1e-5);
    EXPECT_DOUBLE_EQ(place("LACRE", "K1").lat, 0.0);
    EXPECT_TRUE(logHas("!!!! ERROR ---- EnsureNavDataCacheLoaded ----: Failed to open earth_fix.dat at"));
    EXPECT_TRUE(navDataCacheLoaded);

    // Files written later are not seen until the next load.
    testsupport::writeFile(navdata(), "earth_fix.dat", " 47.405611 -122.197519 LACRE ENRT K1 2\n");
    EXPECT_DOUBLE_EQ(place("LACRE", "K1").lat, 0.0);
    NavDataFixCache_Forget();
    EXPECT_NEAR(place("LACRE", "K1").lat, 47.405611, 1e-5);
}

}  // namespace

}  // namespace file_CifpSearchTest
