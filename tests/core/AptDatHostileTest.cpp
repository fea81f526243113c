// The apt.dat reader on input a custom scenery pack may hold by mistake or on purpose:
// positions off the globe, numbers a float cannot hold, centre-line points kilometres
// apart and NUL bytes. Each is a log line at most, never a frozen frame or a crash.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "AptDatFixtures.h"
#include "airport/ParserReader.h"

namespace file_AptDatHostileTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

using aptfixture::headerOffset;
using aptfixture::samplePath;
using aptfixture::writeApt;

const std::string kHeader = "1 100 1 0 TEST Test Field\n";

class AptDatHostileTest : public AptDatTestBase {};

// Too large for the type is out of range (NaN); too small is the nearest value, 0.
TEST(AptDatNumbers, NumbersTooLargeAreOutOfRangeAndTooSmallReadAsZero) {
    EXPECT_TRUE(std::isnan(Parser::ParseFloat("1e40")));
    EXPECT_TRUE(std::isnan(Parser::ParseFloat("-1e40")));
    EXPECT_TRUE(std::isnan(Parser::ParseDouble("1e400")));
    EXPECT_TRUE(std::isnan(Parser::ParseFloat("0.0001e45")));
    for (const char* tiny : {"1e-50", "-1e-50", "0.00000000000000000000000000000000000000000000000001", "12e-60",
                             "0.5e-45", "1e-99999999999"}) {
        EXPECT_EQ(Parser::ParseFloat(tiny), 0.0f) << tiny;
        EXPECT_FALSE(std::isnan(Parser::ParseFloat(tiny))) << tiny;
    }
    EXPECT_EQ(Parser::ParseDouble("1e-400"), 0.0);
    double asDouble = 1.0;
    float asFloat = 1.0f;
    aptdat::ParseDoubleAndFloat("1e-50", asDouble, asFloat);
    EXPECT_EQ(asFloat, 0.0f);
    EXPECT_DOUBLE_EQ(asDouble, 1e-50);
    EXPECT_DOUBLE_EQ(Parser::ParseDouble("1e-50"), 1e-50);
    EXPECT_FLOAT_EQ(Parser::ParseFloat("47.53"), 47.53f);
    EXPECT_EQ(Parser::ParseFloat("x47"), 0.0f);
    EXPECT_EQ(Parser::ParseFrequency("1e40"), 0);
}

// Integer fields take a short path for up to nine digits; longer ones must reach the full
// conversion, which saturates instead of overflowing.
TEST(AptDatNumbers, IntegerFieldsOfAnyLengthNeverOverflow) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"1302", 1302},
        {"+15", 15},
        {"-5", -5},
        {"12x", 12},
        {"", 0},
        {"x1", 0},
        {"123456789", 123456789},
        {"1234567890", 1234567890},
        {"2147483647", 2147483647},
        {"4444444444", std::numeric_limits<int>::max()},
        {"44444444444444444444", std::numeric_limits<int>::max()},
        {"-4444444444", std::numeric_limits<int>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(aptdat::IntValue(c.text), c.value) << c.text;
}

// Plain decimals take a short path of their own; its values must be the full
// conversion's to the bit, as a double and as a float, also where rounding to float is
// closest to a tie and at the limits of the short path (15 digits, 22 after the point).
TEST(AptDatNumbers, PlainDecimalsReadAsTheFullConversionReadsThem) {
    const auto reference = [](const std::string& text, auto zero) {
        using T = decltype(zero);
        std::string_view body(text);
        const bool negative = !body.empty() && body[0] == '-';
        if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
        T value = T(0);
        std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
        return negative ? -value : value;
    };
    const auto bits = [](auto v) {
        std::uint64_t out = 0;
        std::memcpy(&out, &v, sizeof v);
        return out;
    };
    std::vector<std::string> texts = {"0",
                                      "-0.0",
                                      "5.",
                                      ".5",
                                      "0000.125",
                                      "47.46380000",
                                      "-122.30775",
                                      "12.5x",
                                      "1.1234567x9",
                                      "-2.123456789",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.0000000000000000000001",
                                      "0.00000000000000000000001",
                                      "3.4028235e38",
                                      "0.000000000000000000000000000000000000011754944"};
    std::mt19937_64 random(12);
    char text[64];
    for (int i = 0; i < 100000; ++i) {
        // Coordinates with 1 to 12 decimals, and decimals of up to 15 digits anywhere.
        const int decimals = static_cast<int>(random() % 12) + 1;
        std::snprintf(text, sizeof text, "%.*f", decimals,
                      static_cast<double>(random() % 36000000000ULL) / 1e8 - 180.0);
        texts.push_back(text);
        std::snprintf(text, sizeof text, "%.15g",
                      std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 80)));
        texts.push_back(text);
        // The decimal nearest a tie between two floats.
        const float f = std::ldexp(static_cast<float>(random() % (1u << 24)), static_cast<int>(random() % 40) - 30);
        const double tie = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, 1e30f))) / 2.0;
        std::snprintf(text, sizeof text, "%.*g", 15 + static_cast<int>(random() % 3), tie);
        texts.push_back(text);
    }
    for (const std::string& t : texts) {
        ASSERT_EQ(bits(Parser::ParseDouble(t)), bits(reference(t, 0.0))) << t;
        ASSERT_EQ(bits(Parser::ParseFloat(t)), bits(reference(t, 0.0f))) << t;
    }
}

// One bad node in a lit centre line beside a taxi route network, or in a feature of the
// fallback network, or as a network node: the row is skipped and the rest is read.
TEST_F(AptDatHostileTest, NodesOffTheGlobeAreSkipped) {
    developerDEBUG = true;
    struct Case {
        const char* what;
        const char* lat;
        const char* lon;
    };
    const Case cases[] = {
        {"latitude typed without its point", "4753.00", "-122.0"},
        {"longitude far off", "47.0", "100000"},
        {"latitude beyond the pole", "-90.5", "-122.0"},
        {"longitude beyond the date line", "47.0", "180.01"},
        {"latitude too large for a float", "1e40", "-122.0"},
        {"latitude too large for a double", "-1e400", "-122.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool first = &c == &cases[0];  // the skip line is held back 10 s per kind
        const std::string bad = std::string(c.lat) + " " + c.lon;
        // The supplement of the 1200 network: the bad point adds no node and no subdivision.
        Parser m = readRows(kHeader + "120 Taxi_Centerline for A\n111 47.0000 -122.0 51 101\n111 " + bad +
                            " 51 101\n115 47.0004 -122.0 51 101\n1200\n1201 47.0001 -122.0001 both 1 a\n1201 " + bad +
                            " both 2 b\n");
        if (first) {
            EXPECT_TRUE(logged("off the globe) skipped"));
        }
        EXPECT_TRUE(logged("Vorlane:Parser — 1200 Taxi Route Network: 1 nodes"));
        EXPECT_TRUE(logged("Vorlane:Parser — centerline supplement: 1 features, 2 new nodes, 2 new edges"));
        ASSERT_EQ(m.puntiTaxi.size(), 3u);
        EXPECT_EQ(m.nodeIdToIndex.count(2), 0u);

        // The fallback network and the hold-short points.
        m = readRows(kHeader + "120 Linear Feature B\n111 47.0 -122.0 1\n111 " + bad + " 4\n115 47.0 -122.001 1\n");
        EXPECT_TRUE(logged("puntiTaxi (111/112 fallback): 2 nodes"));
        EXPECT_TRUE(m.holdShortPoints.empty());
        for (const Parser::linePoint& p : m.puntiTaxi) {
            EXPECT_LE(std::fabs(p.lat), 90.0);
            EXPECT_LE(std::fabs(p.lon), 180.0);
        }
    }
}

// A network larger than any airport's, as a pack may hold one: the read keeps its first
// nodes and edges up to the bounds, says once what it left out, and the kept part is a
// network like any other. Without taxi route rows, the line nodes of the fallback network
// are bounded alike.
TEST_F(AptDatHostileTest, AnOversizedNetworkIsCutWhereItIsRead) {
    struct Case {
        const char* what;
        bool routeNetwork;
        long rows;
        std::size_t kept;
        const char* line;
    };
    const long nodes = aptdat::kMaxNetworkNodes, lineNodes = aptdat::kMaxFeatureNodes;
    const Case cases[] = {
        {"taxi route network at the bound", true, nodes, static_cast<std::size_t>(nodes), nullptr},
        {"taxi route network past the bound", true, nodes + 250, static_cast<std::size_t>(nodes),
         "taxi network cut: 250 of its nodes and 250 of its edges left out"},
        {"line nodes past the bound", false, lineNodes + 40, static_cast<std::size_t>(lineNodes),
         "taxi network cut: 40 of its line nodes left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string rows = kHeader;
        char row[96];
        if (c.routeNetwork) {
            rows += "1200\n";
            // A chain of nodes 10 m apart, each joined to the one before.
            for (long i = 0; i < c.rows; ++i) {
                std::snprintf(row, sizeof row, "1201 %.7f -122.0000000 both %ld n\n", 47.0 + i * 0.0001, i + 1);
                rows += row;
            }
            for (long i = 1; i < c.rows; ++i) {
                std::snprintf(row, sizeof row, "1202 %ld %ld twoway taxiway A\n", i, i + 1);
                rows += row;
            }
            // Past the bound, edges beyond their own bound (repeats of the first) are left
            // out too: 250 of them.
            if (c.rows > nodes)
                for (long i = c.rows - 1; i < aptdat::kMaxNetworkEdges + 250; ++i)
                    rows += "1202 1 2 twoway taxiway A\n";
        } else {
            rows += "120 Linear Feature B\n";
            for (long i = 0; i < c.rows; ++i) {
                std::snprintf(row, sizeof row, "111 %.7f -122.0000000 1\n", 47.0 + i * 0.0001);
                rows += row;
            }
        }
        const Parser m = readRows(rows);
        EXPECT_EQ(m.puntiTaxi.size(), c.kept);
        if (c.line) {
            EXPECT_TRUE(logged(c.line));
        } else {
            EXPECT_FALSE(logged("taxi network cut"));
        }
        // The kept chain is whole: its last node is joined to the one before it.
        ASSERT_FALSE(m.puntiTaxi.empty());
        const auto& last = m.puntiTaxi.back().neighbours;
        EXPECT_NE(std::find(last.begin(), last.end(), static_cast<int>(c.kept) - 2), last.end());
    }
}

// Points on the globe but kilometres apart are linked without a node every 60 m.
// Past the bounds, the network's rows are passed over in bulk: whatever their line ends
// (LF, CRLF, CR, runs of them) and wherever they fall against the reader's blocks, every
// left-out row is counted once and every other row among them is read as usual.
TEST_F(AptDatHostileTest, RowsAmongThoseCutAreReadWhereverTheyFall) {
    const long nodes = aptdat::kMaxNetworkNodes, edges = aptdat::kMaxNetworkEdges;
    std::mt19937 random(70);
    const char* const ends[] = {"\n", "\r\n", "\r", "\r\n\r\n", "\n\n\n"};
    const auto end = [&]() { return std::string(ends[random() % 5]); };
    std::string rows = kHeader + "1200\n";
    char row[96];
    for (long i = 0; i < nodes; ++i) {
        std::snprintf(row, sizeof row, "1201 %.7f -122.0000000 both %ld n", 47.0 + i * 0.0001, i + 1);
        rows += row + end();
    }
    long droppedNodes = 0, droppedEdges = 0, parkings = 0, other = 0;
    // Among the left-out rows: parkings, rows of other codes that begin alike, a row too
    // long for the line buffer and node rows split by tabs.
    const auto among = [&](int kind) {
        if (random() % 300 == 0) {
            rows += "1300 47.0 -122.0 90.0 gate jets P" + std::to_string(++parkings) + end();
        } else if (random() % 500 == 0) {
            rows += (random() % 2 ? "12010 47.0 -122.0" : "1201") + end();
            ++other;
        } else if (random() % 2000 == 0) {
            rows += "1201 47.0 -122.0 both 9 " + std::string(3000, 'x') + end();
            ++droppedNodes;
        } else if (kind == 1) {
            rows += (random() % 10 ? "1201 " : "1201\t") + std::string("47.1 -122.1 both 7 n") + end();
            ++droppedNodes;
        } else {
            rows += "1202 1 2 twoway taxiway A" + end();
            ++droppedEdges;
        }
    };
    for (long i = 0; i < 60000; ++i) among(1);
    for (long i = 1; i < nodes; ++i) {
        std::snprintf(row, sizeof row, "1202 %ld %ld twoway taxiway A", i, i + 1);
        rows += row + end();
    }
    for (long i = nodes - 1; i < edges; ++i) rows += "1202 1 2 twoway taxiway A" + end();
    for (long i = 0; i < 60000; ++i) among(2);
    rows += "54 12190\n1 100 1 0 OTHR Other Field\n54 13000\n";

    const Parser m = readRows(rows);
    ASSERT_GT(parkings, 100);
    ASSERT_GT(other, 100);
    EXPECT_EQ(m.puntiTaxi.size(), static_cast<std::size_t>(nodes));
    EXPECT_EQ(static_cast<long>(m.parkings.size()), parkings);
    if (!m.parkings.empty()) {
        EXPECT_EQ(m.parkings.back().name, "P" + std::to_string(parkings));
    }
    EXPECT_EQ(m.towerFrequency, 121900.0);
    EXPECT_TRUE(logged("taxi network cut: " + std::to_string(droppedNodes) + " of its nodes and " +
                       std::to_string(droppedEdges) + " of its edges left out"));
}

TEST_F(AptDatHostileTest, CentreLinePointsFarApartAreNotSubdivided) {
    const Parser m = readRows(kHeader +
                              "120 Taxi_Centerline for A\n"
                              "111 47.5300 -122.30 51 101\n"
                              "111 4.7530 -122.30 51 101\n"  // 4,700 km south
                              "115 4.7540 -122.30 51 101\n"  // 111 m on: one subdivision
                              "1200\n1201 47.5301 -122.3001 both 1 a\n");
    EXPECT_TRUE(logged("Vorlane:Parser — centerline subdivisions inserted: 1 (MAX_CL_EDGE_M=60m)"));
    ASSERT_EQ(m.puntiTaxi.size(), 5u);
    EXPECT_EQ(m.puntiTaxi[1].neighbours, (std::vector<int>{0, 2}));  // straight to the far point
}

// A typo in one lit centre-line node of a whole real airport, in a pack overriding it.
TEST_F(AptDatHostileTest, RealAirportWithOneMistypedNode) {
    const std::string sample = testsupport::readFile(samplePath());
    const long from = headerOffset(samplePath(), "KSEA");
    ASSERT_GE(from, 0);
    std::size_t to = sample.find("\n1 ", static_cast<std::size_t>(from) + 1);
    if (to == std::string::npos) to = sample.size();
    std::string airport = sample.substr(static_cast<std::size_t>(from), to - static_cast<std::size_t>(from));
    Parser clean;
    read(clean, writeApt(dir_, airport, "\n", "clean.dat"), "KSEA");

    // The first lit centre-line node (lighting 101), its latitude 47.5... typed as 4753...
    std::size_t row = 0;
    for (std::size_t at = airport.find("\n111 "); at != std::string::npos; at = airport.find("\n111 ", at + 1)) {
        const std::size_t end = airport.find_first_of("\r\n", at + 1);
        if (airport.substr(at, end - at).find(" 101") != std::string::npos) {
            row = at + 5;
            break;
        }
    }
    ASSERT_NE(row, 0u);
    while (airport[row] == ' ') ++row;
    ASSERT_EQ(airport.substr(row, 4), "47.4");
    airport.replace(row, 4, "4744.");
    Parser typo;
    ASSERT_EQ(read(typo, writeApt(dir_, airport, "\n", "typo.dat"), "KSEA"), 1);
    EXPECT_LE(typo.puntiTaxi.size(), clean.puntiTaxi.size());
    EXPECT_GE(typo.puntiTaxi.size() + 10, clean.puntiTaxi.size());
    EXPECT_EQ(typo.runways.size(), clean.runways.size());
}

// A runway threshold written with an exponent too small for a float is at 0, never NaN.
TEST_F(AptDatHostileTest, AThresholdTooSmallForAFloatReadsAsZero) {
    const Parser m =
        readRows(kHeader + "100 45.72 1 0 0.25 1 3 0 09 1e-50 -1e-50 0 0 3 2 1 0 27 0.0001 0.0009 0 0 3 2 1 0\n");
    ASSERT_EQ(m.runways.size(), 2u);
    EXPECT_EQ(m.runways[0].lat, 0.0f);
    EXPECT_EQ(m.runways[0].lon, 0.0f);
    EXPECT_FALSE(std::isnan(m.runways[0].heading));
    EXPECT_NEAR(m.runways[0].heading, 83.7, 0.5);
}

// Runway rows whose thresholds are no place on the globe are left out whole, with one log
// line for the read however many there are; the airport's good runway is read as usual.
TEST_F(AptDatHostileTest, RunwaysOffTheGlobeAreLeftOutWithOneLogLine) {
    const auto leftOutLines = [] {
        std::size_t n = 0;
        for (const std::string& line : xpsim::logLines())
            if (line.find("is not on the globe: left out") != std::string::npos) ++n;
        return n;
    };
    const std::size_t before = leftOutLines();
    const Parser m = readRows(kHeader +
                              "100 45 1 0 0.25 1 3 0 18 1e40 -122.0 0 0 3 2 1 0 36 47.0 -122.0 0 0 3 2 1 0\n"
                              "100 45 1 0 0.25 1 3 0 09 47.0 -122.0 0 0 3 2 1 0 27 47.0 -121.96 0 0 3 2 1 0\n"
                              "100 45 1 0 0.25 1 3 0 04 47.0 -122.0 0 0 3 2 1 0 22 -4e38 -121.99 0 0 3 2 1 0\n"
                              "100 45 1 0 0.25 1 3 0 13 95.0 -122.0 0 0 3 2 1 0 31 47.0 -181.0 0 0 3 2 1 0\n");
    ASSERT_EQ(m.runways.size(), 2u);
    EXPECT_STREQ(m.runways[0].name, "09");
    EXPECT_STREQ(m.runways[1].name, "27");
    EXPECT_TRUE(logged("runway 18/36 at 1e40 -122.0, 47.0 -122.0 is not on the globe: left out"));
    EXPECT_EQ(leftOutLines() - before, 1u);
}

// A line that begins with a NUL byte is one bad row: the rows after it are read, and an
// alias below it is still found.
TEST_F(AptDatHostileTest, RowStartingWithNulIsSkipped) {
    developerDEBUG = true;
    const std::string nul(1, '\0');
    const std::string runway = "100 45.72 1 0 0.25 1 3 0 09 47.0 -122.0 0 0 3 2 1 0 27 47.0 -121.99 0 0 3 2 1 0";
    Parser m = readRows(kHeader + nul + "54 12000 TWR\n" + runway + "\n54 11830 TWR\n53 12190 GND");
    EXPECT_TRUE(logged("starting with a NUL byte skipped"));
    EXPECT_EQ(m.runways.size(), 2u);
    EXPECT_EQ(m.towerFrequency, 118300);
    EXPECT_EQ(m.groundFrequency, 121900);

    const std::string path = writeApt(dir_, "1 10 1 0 X1A Alias Field\n" + nul + "junk\n" + runway +
                                                "\n1302 icao_code KALI\n1 70 1 0 NEXT Next Field");
    mark();
    ASSERT_EQ(m.readAptDat("KALI", path, 0, 0.0f), 1);
    EXPECT_TRUE(logged("found 'KALI' via 1302 icao_code alias on header 'X1A'"));
    EXPECT_EQ(m.runways.size(), 2u);
}

}  // namespace

}  // namespace file_AptDatHostileTest
