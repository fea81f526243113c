// The apt.dat reader on hand-made files: finding the airport from the index offset,
// frequencies, runway geometry, parkings, malformed rows, over-long lines and line ends.
#include <string>
#include <vector>

#include "AptDatFixtures.h"

namespace file_AptDatReaderTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using aptfixture::headerOffset;
using aptfixture::writeApt;

// A runway row (26 fields) between two thresholds; end 1 with its displaced threshold
// and blast pad.
std::string runwayRow(const std::string& end1, const std::string& lat1, const std::string& lon1,
                      const std::string& end2, const std::string& lat2, const std::string& lon2,
                      const std::string& displaced = "0", const std::string& blast = "0") {
    return "100 45.72 1 0 0.25 1 3 0 " + end1 + " " + lat1 + " " + lon1 + " " + displaced + " " + blast + " 3 2 1 0 " +
           end2 + " " + lat2 + " " + lon2 + " 0 0 3 2 1 0";
}

const std::string kTestHeader = "1 100 1 0 TEST Test Field";
const std::string kTestRunway = runwayRow("09", "47.0", "-122.0", "27", "47.0", "-121.99");

class AptDatReaderTest : public AptDatTestBase {};

TEST_F(AptDatReaderTest, FindsTheAirportFromTheOffsetAndEndsAtTheNextHeader) {
    const std::string rows =
        "1 50 1 0 OTHR Other Field\n" + runwayRow("18", "46.0", "-121.0", "36", "45.99", "-121.0") +
        "\n14 47.0 -122.0 100 0 Tower\n" + kTestHeader + "\n" + kTestRunway + "\n54 11830 TWR\n" +
        "1 70 1 0 NEXT Next Field\n" + runwayRow("04", "48.0", "-123.0", "22", "48.01", "-122.99") + "\n54 12000 TWR";
    const std::string path = writeApt(dir_, rows);
    const long test = headerOffset(path, "TEST");
    const long other = headerOffset(path, "OTHR");
    const long next = headerOffset(path, "NEXT");
    const long towerRow = test - static_cast<long>(std::string("14 47.0 -122.0 100 0 Tower\r\n").size());
    ASSERT_GT(towerRow, other);

    struct Case {
        const char* name;
        long offset;
        int found;
        const char* log;  // a fragment of a line the read writes
    };
    const std::vector<Case> cases = {
        {"at the header", test, 1, "found 'TEST'"},
        {"one row before", towerRow, 1, "found 'TEST'"},
        {"at another airport before it", other, 1, "found 'TEST'"},
        {"inside a row before it", towerRow + 4, 1, "no airport header at the given offset"},
        {"start of the file", 0, 1, "no airport header at the given offset"},
        {"past it", next, 0, "'TEST' not found in"},
        {"past the end of the file", next + 100000, 0, "'TEST' not found in"},
        {"negative: from the start", -5, 1, "cannot move to offset -5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parser m;
        mark();
        EXPECT_EQ(m.readAptDat("TEST", path, c.offset, 0.0f), c.found);
        EXPECT_EQ(m.airportFound, c.found);
        EXPECT_TRUE(logged(c.log));
        EXPECT_TRUE(logged("Parser ended!!!"));
        if (c.found) {
            // TEST's own runway and tower; nothing of OTHR before it or NEXT after it.
            ASSERT_EQ(m.runways.size(), 2u);
            EXPECT_STREQ(m.runways[0].name, "09");
            EXPECT_EQ(m.towerFrequency, 118300);
        } else {
            EXPECT_TRUE(m.runways.empty());
            EXPECT_EQ(m.towerFrequency, 126850);
        }
    }
}

TEST_F(AptDatReaderTest, AliasRowRewindsToItsAirportsHeader) {
    const std::string path =
        writeApt(dir_, "1 50 1 0 PREV Previous\n54 12000 TWR\n1 10 1 0 X1A Alias Field\n" + kTestRunway +
                           "\n1302 city Somewhere\n1302 icao_code KALI\n53 12190 GND\n1 70 1 0 NEXT Next Field\n54 "
                           "12500 TWR");
    Parser m;
    mark();
    ASSERT_EQ(m.readAptDat("KALI", path, headerOffset(path, "PREV"), 0.0f), 1);
    EXPECT_TRUE(logged("found 'KALI' as 1302 icao_code alias for apt.dat header 'X1A'; rewinding to airport header"));
    EXPECT_TRUE(logged("found 'KALI' via 1302 icao_code alias on header 'X1A'"));
    // The rows before the alias row are read after the rewind; PREV and NEXT are not.
    EXPECT_EQ(m.runways.size(), 2u);
    EXPECT_EQ(m.groundFrequency, 121900);
    EXPECT_EQ(m.towerFrequency, 126850);
}

TEST_F(AptDatReaderTest, FileThatDoesNotOpen) {
    Parser m;
    m.towerFrequency = 118000;
    m.runways.resize(2);
    mark();
    const std::string path = dir_ + "/missing/apt.dat";
    EXPECT_EQ(m.readAptDat("TEST", path, 0, 0.0f), 0);
    EXPECT_TRUE(logged("Error opening file: " + path));
    EXPECT_EQ(m.towerFrequency, 0);
    EXPECT_TRUE(m.runways.empty());
}

TEST_F(AptDatReaderTest, Frequencies) {
    struct Case {
        const char* rows;
        double tower, ground, atis;
    };
    const std::vector<Case> cases = {
        {"54 12190 TWR\n1054 121905 TWR", 121905, 0, 0},
        {"1054 121905 TWR\n51 12280 UNICOM", 121905, 0, 0},  // a 51 row never replaces a tower
        {"51 12280 UNICOM", 122800, 0, 0},
        {"53 12190 GND", 126850, 121900, 0},  // no tower at all: the stand-in
        {"53 13725 GND", 126850, 0, 0},       // above 136.98 in the older rows
        {"1053 13725 GND", 126850, 137250, 0},
        {"1050 118005 ATIS", 126850, 0, 118005},  // already kHz
        {"1054\n50\n1050 ATIS", 126850, 0, 0},    // rows without a value
        {"54 0.5 TWR", 126850, 0, 0},
        // Tens of kHz drop a 25 kHz channel's last digit: 119.225 is written 11922.
        {"54 11922 TWR\n53 12177 GND\n50 12782 ATIS", 119225, 121775, 127825},
        {"1054 119220 TWR", 119220, 0, 0},  // kHz rows say what they mean
        // The emergency channel listed among the tower's rows (Bilbao's "EMG", Prague's
        // second tower row) is no tower frequency; alone it stays the tower's.
        {"54 11850 BILBAO TWR\n54 12150 BILBAO EMG", 118500, 0, 0},
        {"54 12150 EMERG TWR\n54 11815 TWR\n1054 121500 TWR", 118150, 0, 0},
        {"54 12150 TWR", 121500, 0, 0},
        // The last tower and ground rows on one channel, each with another of its own
        // (Christchurch): each takes its own; with no other, the shared one stays.
        {"53 12190 GND\n53 12500 GND\n54 11830 TWR\n54 12500 TWR", 118300, 121900, 0},
        {"54 11830 TWR\n54 12500 TWR\n53 12500 GND", 125000, 125000, 0},
        {"53 12170 GND\n54 12170 TWR", 121700, 121700, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        const Parser m = readRows(kTestHeader + "\n" + c.rows);
        ASSERT_EQ(m.airportFound, 1);
        EXPECT_EQ(m.towerFrequency, c.tower);
        EXPECT_EQ(m.groundFrequency, c.ground);
        EXPECT_EQ(m.atisFrequency, c.atis);
    }
}

// Of two delivery frequencies the first listed is the one the airport gives for its
// clearance; a later row only refines that channel in 8.33 kHz units. Both are listed. A
// first one that ground or the tower works on too (listed before or after it) gives way to
// the first of delivery's own, as at Mumbai and Rochester; where every one is shared (as at
// Billings) the first stays.
TEST_F(AptDatReaderTest, TheFirstDeliveryFrequencyIsTheAirports) {
    struct Case {
        const char* rows;
        double delivery;
        std::vector<double> listed;
    };
    const std::vector<Case> cases = {
        {"52 11925 CLNC DEL\n52 12160 CLNC DEL", 119250, {119250, 121600}},
        {"52 12865 ANCHORAGE CLNC DEL\n52 11940 ANCHORAGE CLNC DEL", 128650, {128650, 119400}},
        {"1052 121855 DEL\n1052 128650 DEL", 121855, {121855, 128650}},
        {"52 12185 DEL\n1052 121855 DEL", 121855, {121850, 121855}},  // the same channel, finer
        {"52 12185 DEL", 121850, {121850}},
        {"52 12012 DEL\n1052 120125 DEL", 120125, {120125}},  // one 25 kHz channel, written twice
        {"52 12175 CLR\n52 12185 CLR\n53 12190 GND\n53 12175 GND", 121850, {121750, 121850}},
        {"54 11830 TWR\n52 11830 CLNC\n52 11880 CLNC", 118800, {118300, 118800}},
        {"52 12190 CLNC DEL\n53 12190 GND\n54 12420 TWR", 121900, {121900}},
        {"52 12190 DEL\n52 12170 DEL\n53 12190 GND\n53 12170 GND", 121900, {121900, 121700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        const Parser m = readRows(kTestHeader + "\n" + c.rows);
        EXPECT_EQ(m.deliveryFrequency, c.delivery);
        EXPECT_EQ(m.listedFrequencies.delivery, c.listed);
    }
}

TEST_F(AptDatReaderTest, RunwayEnds) {
    struct Case {
        const char* name;
        std::string row;
        const char* end1;
        int number1;
        float heading1, heading2, displaced1;
    };
    const std::vector<Case> cases = {
        {"due north", runwayRow("36", "0", "10", "18", "0.01", "10"), "36", 36, 360, 180, 0},
        {"due south", runwayRow("18", "0.01", "10", "36", "0", "10"), "18", 18, 180, 0, 0},
        {"same point", runwayRow("H1", "1", "1", "H2", "1", "1"), "H1", 0, 0, 180, 0},
        {"east, blast pad for a zero threshold", runwayRow("09L", "47", "-122", "27R", "47", "-121.9", "0", "60"),
         "09L", 9, 90, 270, 60},
        {"displaced threshold wins", runwayRow("27", "47", "-121.9", "09", "47", "-122", "120.5", "60"), "27", 27, 270,
         90, 120.5f},
        {"designator cut to 7", runwayRow("ABCDEFGHIJ", "47", "-122", "X", "47.01", "-121.99"), "ABCDEFG", 0, 34.306f,
         214.306f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parser m = readRows(kTestHeader + "\n" + c.row);
        ASSERT_EQ(m.runways.size(), 2u);
        EXPECT_STREQ(m.runways[0].name, c.end1);
        EXPECT_EQ(m.runways[0].number, c.number1);
        EXPECT_NEAR(m.runways[0].heading, c.heading1, 0.01);
        EXPECT_NEAR(m.runways[1].heading, c.heading2, 0.01);
        EXPECT_FLOAT_EQ(m.runways[0].displacedThreshold, c.displaced1);
    }
}

TEST_F(AptDatReaderTest, Parkings) {
    const Parser m = readRows(kTestHeader +
                              "\n15 47.1 -122.1 90.5 Gate A1\n"
                              "15 47.2 -122.2 0 Hangar 3\n"
                              "1300 47.3 -122.3 181 tie_down props Apron 2\n"
                              "1300 47.4 -122.4 10 gate heavy|jets\n"
                              "1300 47.5 -122.5 10 fuel jets Fuel Farm");
    ASSERT_EQ(m.parkings.size(), 3u);
    const Parser::parking& gate = m.parkings[0];
    EXPECT_EQ(gate.name, "Gate A1");
    EXPECT_TRUE(gate.legacy);
    EXPECT_EQ(gate.isGate, 1);
    EXPECT_TRUE(gate.aircraftTypes.empty());
    EXPECT_FLOAT_EQ(gate.heading, 90.5f);
    const Parser::parking& apron = m.parkings[1];
    EXPECT_EQ(apron.index, 1);
    EXPECT_EQ(apron.name, "Apron 2");
    EXPECT_EQ(apron.aircraftTypes, "props");
    EXPECT_FALSE(apron.legacy);
    EXPECT_EQ(apron.isGate, 0);
    EXPECT_FLOAT_EQ(apron.lat, 47.3f);
    EXPECT_EQ(m.parkings[2].name, "");
    EXPECT_EQ(m.parkings[2].aircraftTypes, "heavy|jets");
    EXPECT_EQ(m.parkings[2].isGate, 1);
}

// An airport written with ramp starts alone (rows 15, no row 1300) has every one of them as
// a parking, whatever its name; beside startup locations the older rows stay as they were
// read (only those whose first word names a gate, terminal, apron or ramp).
TEST_F(AptDatReaderTest, AnAirportWithRampStartsAloneKeepsThemAll) {
    const Parser older = readRows(kTestHeader +
                                  "\n15 -36.586922 -72.039631 57.53 Start Ramp 1\n"
                                  "15 -36.586464 -72.039277 185.39 Start Ramp 2\n"
                                  "15 42.741 -73.800 0 MainTrm_Stt\n"
                                  "15 42.742 -73.801 0 Gate 4");
    ASSERT_EQ(older.parkings.size(), 4u);
    EXPECT_EQ(older.parkings[0].name, "Start Ramp 1");
    EXPECT_EQ(older.parkings[2].name, "MainTrm_Stt");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(older.parkings[static_cast<std::size_t>(i)].index, i);
        EXPECT_TRUE(older.parkings[static_cast<std::size_t>(i)].legacy);
    }
    EXPECT_EQ(older.parkings[3].isGate, 1);
    EXPECT_EQ(older.parkings[0].isGate, 0);
    EXPECT_FLOAT_EQ(older.parkings[1].heading, 185.39f);

    const Parser both = readRows(kTestHeader +
                                 "\n15 47.1 -122.1 0 Custom Startup Location\n"
                                 "15 47.2 -122.2 0 Terminal Gate 6\n"
                                 "1300 47.3 -122.3 181 gate jets Terminal 1");
    ASSERT_EQ(both.parkings.size(), 2u);
    EXPECT_EQ(both.parkings[0].name, "Terminal Gate 6");
    EXPECT_EQ(both.parkings[1].name, "Terminal 1");
}

// Rows with fewer fields than the reader takes from them are skipped (with a developer
// log line) and never read past their end; the rows after them are read.
TEST_F(AptDatReaderTest, RowsWithTooFewFieldsAreSkipped) {
    developerDEBUG = true;
    std::string shortRunway = kTestRunway.substr(0, kTestRunway.rfind(' '));                  // 25 fields
    for (int i = 0; i < 3; ++i) shortRunway = shortRunway.substr(0, shortRunway.rfind(' '));  // 22
    ASSERT_EQ(readRows(kTestHeader + "\n" + shortRunway).runways.size(), 2u);
    shortRunway = shortRunway.substr(0, shortRunway.rfind(' '));  // 21 fields

    struct Case {
        std::string row;
        const char* log;
    };
    const std::vector<Case> cases = {
        {shortRunway, "runway row with 21 of 22 fields skipped"},
        {"1050", "row 1050 without a frequency skipped"},
        {"1100 09 12345 departures jets", "runway-in-use row with 5 fields"},
        {"1100 09 12345 departures jets 09", "without a heading range"},
        {"15 47.1 -122.3 90", "parking row 15 with 4 fields skipped"},
        {"1300 47.1 -122.3 90 gate", "parking row 1300 with 5 fields skipped"},
        {"1200\n1201 47.1 -122.3 both", "taxi network node with 4 fields skipped"},
        {"1200\n1202 1 2 twoway", "taxi network edge with 4 fields skipped"},
        {"120 Taxi A\n111 47.1", "node row 111 without a position skipped"},
        {"1000 West\n1001 KABC 200 340", "flow wind rule with 4 fields skipped"},
        {"1000 West\n1110 27L 11920", "flow runway use with 3 fields skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const Parser m = readRows(kTestHeader + "\n" + c.row + "\n" + kTestRunway + "\n1110 09 1 departures");
        EXPECT_TRUE(logged(c.log));
        ASSERT_EQ(m.runways.size(), 2u);
        EXPECT_STREQ(m.runways[0].name, "09");
        EXPECT_TRUE(m.parkings.empty() && m.puntiTaxi.empty() && m.taxiEdges.empty());
        EXPECT_TRUE(m.runwayInUseDepartures.empty());
        EXPECT_EQ(m.atisFrequency, 0);
        for (const Parser::airportFlow& f : m.flows) EXPECT_TRUE(f.windRules.empty());
    }
}

// A line longer than the 2,047 characters the reader keeps is cut, and what follows the
// cut is not taken for a row of its own (here it would be the header of another airport).
TEST_F(AptDatReaderTest, OverLongLineIsCutWhole) {
    developerDEBUG = true;
    std::string longRow = "1300 47.3 -122.3 181 gate jets Gate";
    longRow += std::string(2047 - longRow.size(), 'x');
    longRow += " 1 100 1 0 ZZZZ" + std::string(3000, 'y');
    const Parser m = readRows(kTestHeader + "\n" + longRow + "\n" + kTestRunway);
    EXPECT_TRUE(logged("longer than 2047 characters"));
    ASSERT_EQ(m.parkings.size(), 1u);
    EXPECT_EQ(m.parkings[0].name.size(), std::string("Gate").size() + 2047 - 35);
    EXPECT_EQ(m.runways.size(), 2u);
}

// LF, CRLF and CR line ends read alike: no line-end character in any name.
TEST_F(AptDatReaderTest, LineEndsDoNotReachTheModel) {
    const std::string rows = kTestHeader + "\n" + kTestRunway +
                             "\n1300 47.3 -122.3 181 gate jets Gate B2\n"
                             "1000 West Flow\n1110 27 1 arrivals\n"
                             "1200\n1201 47.001 -122.001 both 1 n1\n1201 47.002 -122.002 both 2 n2\n"
                             "1202 1 2 twoway taxiway_E Alpha Two";
    std::vector<std::string> seen;
    for (const char* eol : {"\n", "\r\n", "\r", "\r\n\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(eol));
        Parser m;
        read(m, writeApt(dir_, rows, eol), "TEST");
        ASSERT_EQ(m.runways.size(), 2u);
        ASSERT_EQ(m.parkings.size(), 1u);
        ASSERT_EQ(m.flows.size(), 1u);
        ASSERT_EQ(m.taxiEdges.size(), 1u);
        EXPECT_EQ(m.parkings[0].name, "Gate B2");
        EXPECT_EQ(m.flows[0].name, "West Flow");
        EXPECT_EQ(m.taxiEdges[0].name, "Alpha Two");
        EXPECT_EQ(m.puntiTaxi[0].name, "Alpha Two");
    }
}

// Fields are split at runs of blanks and tabs wherever the runs and the fields fall in
// the line, and a NUL byte ends the line: each row is shifted by one more character than
// the one before, so every field boundary and the NUL take every position in the line.
TEST_F(AptDatReaderTest, FieldsSplitWhereverTheyFallInTheLine) {
    std::string rows = kTestHeader + "\n";
    std::vector<std::string> names;
    for (int shift = 0; shift < 40; ++shift) {
        const std::string word = "A" + std::string(static_cast<std::size_t>(shift % 19), 'b');
        rows += "1300" + std::string(static_cast<std::size_t>(1 + shift), shift % 2 ? '\t' : ' ') +
                "47.3 \t-122.3 181 gate jets " + word + " \t C" + std::string(1, '\0') + " hidden\n";
        names.push_back(word + " C");
    }
    const Parser m = readRows(rows);
    ASSERT_EQ(m.parkings.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.parkings[i].name, names[i]);
        EXPECT_EQ(m.parkings[i].aircraftTypes, "jets");
        EXPECT_FLOAT_EQ(m.parkings[i].lat, 47.3f);
        EXPECT_FLOAT_EQ(m.parkings[i].heading, 181.0f);
    }
}

}  // namespace

}  // namespace file_AptDatReaderTest
