// The ILS table from the plugin's earth_nav.dat: the sample navdata's records, and rows
// that must be read, reduced or skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "airport/IlsTable.h"

namespace file_IlsTableTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

const std::string kSampleNav = std::string(VORLANE_SAMPLE_SIM) + "/Resources/plugins/Vorlane/navdata/earth_nav.dat";

// The parser fills the global ILSMap, so the map is cleared before the load, to keep out records
// of an earlier one, and again after it, so that the next test starts empty. Callers get a copy
// and may change it, even by the inserting operator[].
std::map<std::string, NavDat> loadNav(const std::string& path) {
    ILSMap.clear();
    // What the parser prints is swallowed. GoogleTest allows one stdout capture at a time, so the
    // Get call below must end this one before loadNav runs again.
    testing::internal::CaptureStdout();
    parseSingleNavDat(path);
    testing::internal::GetCapturedStdout();
    std::map<std::string, NavDat> out = ILSMap;
    ILSMap.clear();
    return out;
}

// Reduces each record to "runway/type", so one comparison of lists checks number, order, runway
// and type together: runway 21 of type 5 becomes "21/5".
std::vector<std::string> runways(const NavDat& nav) {
    std::vector<std::string> out;
    for (const ILSDat& i : nav.ils) out.push_back(i.runway + "/" + std::to_string(i.type));
    return out;
}

TEST(IlsTableSample, KseaAndKpdxRecordsInFileOrder) {
    // Not const, because operator[] needs a changeable map. An airport that was not read gives an
    // empty entry there, and the comparison of lists fails instead of the lookup.
    auto table = loadNav(kSampleNav);

    EXPECT_EQ(runways(table["KSEA"]), (std::vector<std::string>{"16C/4", "16L/4", "16R/4", "34C/4", "34L/4", "34R/4"}));
    const ILSDat& ksea16c = table["KSEA"].ils.at(0);
    EXPECT_FLOAT_EQ(ksea16c.course, 180.337f);
    EXPECT_FLOAT_EQ(ksea16c.lat, 47.435778f);
    EXPECT_FLOAT_EQ(ksea16c.lon, -122.311231f);
    // Frequencies are whole hundredths of a megahertz: 11170 is 111.70 MHz.
    EXPECT_EQ(ksea16c.frequency, 11170);
    EXPECT_EQ(table["KSEA"].ils.at(4).frequency, 11075);

    // Four ILS and, last in the file, the localizer-only approach to 21.
    EXPECT_EQ(runways(table["KPDX"]), (std::vector<std::string>{"10L/4", "10R/4", "28L/4", "28R/4", "21/5"}));
    EXPECT_FLOAT_EQ(table["KPDX"].ils.at(4).course, 224.934f);
    EXPECT_EQ(table["KPDX"].ils.at(4).frequency, 10890);
    // Glide slopes, DMEs and other navaids give no records.
    for (const auto& [icao, nav] : table)
        for (const ILSDat& i : nav.ils) EXPECT_TRUE(i.type == 4 || i.type == 5) << icao;
}

struct RowCase {
    const char* name;
    std::string rows;              // after the file's two header lines
    std::vector<ILSDat> expected;  // for KXXX
};

TEST(IlsTableRows, ReadReducedOrSkipped) {
    // The long text stands after the runway, the last field a record needs, so the cut row still
    // gives its record.
    const std::string longName(3000, 'n');
    // The expected records list their values in another order than the rows: runway, course, type,
    // latitude, longitude, frequency. A row's course of 365.5 is expected as 365.5 - 360 = 5.5,
    // while -10.0 stays as it is.
    const std::vector<RowCase> cases = {
        {"course of 360 or more is reduced, a negative one stays negative",
         "4 47.5 -122.3 10 11030 18 360.0 IAAA KXXX K1 16L ILS\n"
         "5 47.5 -122.3 10 10895 18 365.5 IBBB KXXX K1 16R LOC\n"
         "4 47.5 -122.3 10 11030 18 -10.0 ICCC KXXX K1 34 ILS\n",
         {{"16L", 0.0f, 4, 47.5f, -122.3f, 11030},
          {"16R", 5.5f, 5, 47.5f, -122.3f, 10895},
          {"34", -10.0f, 4, 47.5f, -122.3f, 11030}}},
        {"rows with too few fields and other row types are skipped",
         "4 47.5 -122.3 10 11030 18 90.0 IAAA KXXX K1\n"
         "6 47.5 -122.3 10 11030 18 300090.0 IAAA KXXX K1 09 GS\n"
         "12 47.5 -122.3 10 11030 18 0.0 IAAA KXXX K1 09 DME-ILS\n"
         "4\n"
         "5 47.5 -122.3 10 10895 18 90.0 IAAA KXXX K1 09 LOC\n",
         {{"09", 90.0f, 5, 47.5f, -122.3f, 10895}}},
        {"CR LF ends, blank lines and a row without a name",
         "\r\n4 47.5 -122.3 10 11030 18 90.0 IAAA KXXX K1 09\r\n\r\n",
         {{"09", 90.0f, 4, 47.5f, -122.3f, 11030}}},
        {"an over-long row is cut, the next row is read",
         "4 47.5 -122.3 10 11030 18 90.0 IAAA KXXX K1 09 " + longName + "\n5 1 2 3 10895 18 270 IBBB KXXX K1 27 LOC\n",
         {{"09", 90.0f, 4, 47.5f, -122.3f, 11030}, {"27", 270.0f, 5, 1.0f, 2.0f, 10895}}},
        {"tabs and runs of blanks separate fields",
         "4\t47.5  -122.3 10\t\t11030 18 90.0 IAAA KXXX K1 09 X\n",
         {{"09", 90.0f, 4, 47.5f, -122.3f, 11030}}},
    };
    const std::string dir = testsupport::makeTempDir("ils-rows");
    int n = 0;
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, nav0.dat, nav1.dat and so on, with the two header lines
        // before its rows and the closing 99 after them.
        const std::string path = testsupport::writeFile(dir, "nav" + std::to_string(n++) + ".dat",
                                                        "I\n1100 Version - data cycle 2404, x\n" + c.rows + "99\n");
        auto table = loadNav(path);
        // Must come before the lookup below, which would itself insert KXXX. It also shows that no
        // row was filed under another airport.
        EXPECT_EQ(table.size(), c.expected.empty() ? 0u : 1u);
        const std::vector<ILSDat>& got = table["KXXX"].ils;
        // Stops the test on a different count, as the loop indexes both lists by the size of the
        // first.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].runway, c.expected[i].runway);
            EXPECT_FLOAT_EQ(got[i].course, c.expected[i].course);
            EXPECT_EQ(got[i].type, c.expected[i].type);
            EXPECT_FLOAT_EQ(got[i].lat, c.expected[i].lat);
            EXPECT_FLOAT_EQ(got[i].lon, c.expected[i].lon);
            EXPECT_EQ(got[i].frequency, c.expected[i].frequency);
        }
    }
}

TEST(IlsTableRows, CrLfFileGivesTheSameRecordsAsLf) {
    std::string lf = testsupport::readFile(kSampleNav);
    std::string crlf;
    for (char ch : lf) {
        // The CR goes in ahead of its LF, so "a\n" becomes "a\r\n".
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    const std::string path = testsupport::writeFile(testsupport::makeTempDir("ils-crlf"), "earth_nav.dat", crlf);
    auto a = loadNav(kSampleNav);
    auto b = loadNav(path);
    // The loop below visits the airports of a alone, so an extra one in b would show up only in
    // this count.
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [icao, nav] : a) EXPECT_EQ(runways(b[icao]), runways(nav)) << icao;
    // A check against a fixed value: two loads that both gave nothing would pass the comparisons
    // above.
    EXPECT_EQ(b["KPDX"].ils.at(4).runway, "21");
}

// x.dat begins with "X" where the files of the test above begin with "I", and its complete ILS row
// must still give no record. As loadNav clears the map first, an empty result speaks for that one
// load.
TEST(IlsTableRows, MissingOrForeignFileAddsNothing) {
    const std::string dir = testsupport::makeTempDir("ils-bad");
    EXPECT_TRUE(loadNav(dir + "/earth_nav.dat").empty());
    EXPECT_TRUE(
        loadNav(testsupport::writeFile(dir, "x.dat", "X\n4 47.5 -122.3 10 11030 18 90 I KXXX K1 09 ILS\n")).empty());
    EXPECT_TRUE(loadNav(testsupport::writeFile(dir, "empty.dat", "")).empty());
}

}  // namespace

}  // namespace file_IlsTableTest
