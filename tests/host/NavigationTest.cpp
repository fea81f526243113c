// The navigation database (read from the sample scenery and from hand-made files) and the FMS.
// The direct-to of the FMS is declared for X-Plane 12.1 plugins only.
#define XPLM410 1
#include "HostFixture.h"

#include "XPLMNavigation.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace file_NavigationTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// One navaid as XPLMGetNavAidInfo reports it. The numeric fields are handed to the call by
// address, so what a test compares is what the call wrote, or the default here where it wrote
// nothing. Height is in metres, while the expected values in the tests are in feet.
struct Info {
    XPLMNavRef ref = XPLM_NAV_NOT_FOUND;
    XPLMNavType type = xplm_Nav_Unknown;
    float lat = 0, lon = 0, height = 0, heading = 0;
    int frequency = 0;
    std::string id, name;
    char reg = 0;
};

// The ref is copied from the argument and does not come from the call. That is why the tests can
// look up and read in one expression, `info(find(...))`, and then check `ref` against
// XPLM_NAV_NOT_FOUND to learn whether the lookup worked.
Info info(XPLMNavRef ref) {
    Info i;
    i.ref = ref;
    // Zero-filled, so both strings are valid and empty even if nothing is written. The sizes leave
    // room for an ident of 31 characters and a name of 255 plus the terminator, the same limits
    // the bad-row test checks.
    char id[32] = {}, name[256] = {};
    XPLMGetNavAidInfo(ref, &i.type, &i.lat, &i.lon, &i.height, &i.frequency, &i.heading, id, name, &i.reg);
    i.id = id;
    i.name = name;
    return i;
}

// The ident is matched as a fragment, not as a whole, and without a position the last match wins.
// A test that needs one particular navaid must therefore use an ident that is unique for the type
// in its scenery, or check the returned ident as well.
XPLMNavRef find(const char* id, XPLMNavType type) {
    return XPLMFindNavAid(nullptr, id, nullptr, nullptr, nullptr, type);
}

// Takes the position by value because the API wants pointers, and the copies give it addresses to
// read. `id` may be null, which leaves the ident unfiltered.
XPLMNavRef findNear(const char* id, XPLMNavType type, float lat, float lon) {
    return XPLMFindNavAid(nullptr, id, &lat, &lon, nullptr, type);
}

// Haversine distance on a sphere whose radius is given in nautical miles. One degree along a
// meridian gives 2 * 3440.065 * asin(sin(0.5 deg)), about 60.04. It gives the nearest-match test a
// measure that does not depend on the code under test.
double greatCircleNm(double lat1, double lon1, double lat2, double lon2) {
    const double r = M_PI / 180.0;
    const double a = std::pow(std::sin((lat2 - lat1) * r / 2), 2) +
                     std::cos(lat1 * r) * std::cos(lat2 * r) * std::pow(std::sin((lon2 - lon1) * r / 2), 2);
    return 2 * 3440.065 * std::asin(std::sqrt(a));
}

// Every navaid of the database, by walking it from the first ref.
std::vector<Info> everything() {
    // The result is in ref order. As refs start at 0 and have no gaps, the size of the vector is
    // also the first ref past the end, which the type-order test makes use of.
    std::vector<Info> all;
    for (XPLMNavRef r = XPLMGetFirstNavAid(); r != XPLM_NAV_NOT_FOUND; r = XPLMGetNextNavAid(r)) all.push_back(info(r));
    return all;
}

// The refs of every airport with this ident.
std::vector<XPLMNavRef> airportsNamed(const std::string& ident) {
    // Compares whole idents, unlike find(), and collects every match, so a test can tell one
    // airport from a leftover duplicate.
    std::vector<XPLMNavRef> refs;
    const XPLMNavRef first = XPLMFindFirstNavAidOfType(xplm_Nav_Airport);
    for (XPLMNavRef r = first; r != XPLM_NAV_NOT_FOUND; r = XPLMGetNextNavAid(r)) {
        const Info i = info(r);
        // Airports are one unbroken run of refs, so the first other type ends the search. Without
        // this break the walk would go on through all the fixes and beacons.
        if (i.type != xplm_Nav_Airport) break;
        if (i.id == ident) refs.push_back(r);
    }
    return refs;
}

// A runway row 100 with its two ends at the given positions.
std::string runway(double lat1, double lon1, double lat2, double lon2) {
    // Passing the same point for both ends makes the midpoint equal to that point, which is how
    // several tests place an airport at exact coordinates.
    char buf[256];
    std::snprintf(buf, sizeof buf, "100 30.00 1 0 0.25 0 2 1 09 %.8f %.8f 0 0 2 0 0 0 27 %.8f %.8f 0 0 2 0 0 0\n", lat1,
                  lon1, lat2, lon2);
    return buf;
}

std::string aptDat(const std::string& body) { return "I\n1000 Version - made for a test\n\n" + body + "99\n"; }

// Where the global airports are looked for, relative to the sim root: the first path for X-Plane
// 12, the second for 11. The test of the apt.dat location checks that neither version falls back
// to the path of the other.
constexpr const char* kGlobalApt12 = "Global Scenery/Global Airports/Earth nav data/apt.dat";
constexpr const char* kGlobalApt11 = "Resources/default scenery/default apt dat/Earth nav data/apt.dat";

class NavSampleTest : public HostTest {
protected:
    void SetUp() override { startSampleSim(12); }
};

// For tests that bring their own scenery: they write files to a temporary root first and then call
// startHost on it. A later change to those files needs another startHost before it is checked.
class NavTest : public HostTest {};

class FmsTest : public HostTest {
protected:
    void SetUp() override { startSampleSim(12); }

    // The defaults for ref, altitude and position are values an empty entry should not show. A
    // read outside the plan must replace 12345 with XPLM_NAV_NOT_FOUND and -1 with 0, so a call
    // that silently leaves its outputs alone fails the test.
    struct Entry {
        XPLMNavType type = xplm_Nav_Unknown;
        std::string id;
        XPLMNavRef ref = 12345;
        int altitude = -1;
        float lat = -1, lon = -1;
    };
    static Entry entry(int index) {
        Entry e;
        // Preset to a non-empty text for the same reason: an empty ident afterwards proves that
        // the call wrote the terminator.
        char id[256] = "garbage";
        XPLMGetFMSEntryInfo(index, &e.type, id, &e.ref, &e.altitude, &e.lat, &e.lon);
        e.id = id;
        return e;
    }
    // Latitudes in plan order. The clearing test gives every entry its own latitude, so this list
    // shows in one comparison which entries are left and in what order.
    static std::vector<float> latitudes() {
        std::vector<float> lats;
        for (int i = 0; i < XPLMCountFMSEntries(); ++i) lats.push_back(entry(i).lat);
        return lats;
    }
};

}  // namespace

// --- the sample scenery -----------------------------------------------------------------------

TEST_F(NavSampleTest, NavaidInfoMatchesTheExcerpt) {
    struct Case {
        const char* id;
        XPLMNavType type;
        double lat, lon, heightFt;
        int frequency;
        float heading;
        const char* name;
    };
    // SEA and ISZI appear twice under different types, so the type passed to find() has to pick
    // the right row. The two SEA rows differ by about 0.0003 degrees, well above the tolerance, so
    // mixing up their positions would be noticed.
    const Case cases[] = {
        {"SEA", xplm_Nav_VOR, 47.43536111, -122.30961111, 354, 11680, 19.0f, "SEATTLE VORTAC"},
        {"SEA", xplm_Nav_DME, 47.43569722, -122.30999167, 354, 11680, 0.0f, "SEATTLE VORTAC"},
        {"RNT", xplm_Nav_NDB, 47.49544444, -122.21472222, 0, 353, 0.0f, "RENTON NDB"},
        {"ISZI", xplm_Nav_ILS, 47.43577800, -122.31123100, 355, 11170, 180.337f, "KSEA 16C ILS-cat-III"},
        {"IGPO", xplm_Nav_Localizer, 45.58177200, -122.61774200, 16, 10890, 224.934f, "KPDX 21 LOC"},
        {"ISZI", xplm_Nav_GlideSlope, 47.46074700, -122.31262800, 418, 11170, 180.337f, "KSEA 16C GS"},
        {"SUMMA", xplm_Nav_Fix, 46.617858, -121.988322, 0, 0, 0.0f, "SUMMA"},
        // No datum row: the midpoint of the first runway (16L/34R).
        {"KSEA", xplm_Nav_Airport, (47.46379733 + 47.43117533) / 2, (-122.30775222 - 122.30804122) / 2, 433, 0, 0.0f,
         "Seattle Tacoma Intl"},
        {"KPDX", xplm_Nav_Airport, (45.59515000 + 45.58051400) / 2, (-122.62147200 - 122.58390300) / 2, 30, 0, 0.0f,
         "PORTLAND INTL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.type));
        const Info i = info(find(c.id, c.type));
        // ASSERT leaves the whole test, so a missing navaid also ends the cases after it.
        // Continuing would only compare the defaults of an empty Info.
        ASSERT_NE(i.ref, XPLM_NAV_NOT_FOUND);
        EXPECT_EQ(i.type, c.type);
        EXPECT_EQ(i.id, c.id);
        // The API returns floats. Near 122 neighbouring floats are about 7.6e-6 apart, so rounding
        // alone stays within 1e-5, but a much tighter bound would fail on longitudes.
        EXPECT_NEAR(i.lat, c.lat, 1e-5);
        EXPECT_NEAR(i.lon, c.lon, 1e-5);
        // For SEA, 354 ft * 0.3048 gives 107.8992 m.
        EXPECT_NEAR(i.height, c.heightFt * 0.3048, 1e-3) << "heights are metres";
        EXPECT_EQ(i.frequency, c.frequency);
        EXPECT_NEAR(i.heading, c.heading, 1e-3);
        EXPECT_EQ(i.name, c.name);
        EXPECT_EQ(i.reg, 1);
    }
}

// Walks each type from its first ref and checks that the run has the expected length, ends at the
// ref reported as last, and is followed directly by the next type. The table must therefore stay
// in the order of the database, not just hold the right counts.
TEST_F(NavSampleTest, EachTypeIsOneRunInTypeOrderHoldingEveryRowOfTheExcerpt) {
    struct Case {
        XPLMNavType type;
        int count;  // rows of that type in the sample files
    };
    const Case cases[] = {
        {xplm_Nav_Airport, 6},      {xplm_Nav_NDB, 46},        {xplm_Nav_VOR, 65},         {xplm_Nav_ILS, 78},
        {xplm_Nav_Localizer, 14},   {xplm_Nav_GlideSlope, 78}, {xplm_Nav_OuterMarker, 46}, {xplm_Nav_MiddleMarker, 47},
        {xplm_Nav_InnerMarker, 10}, {xplm_Nav_Fix, 4496},      {xplm_Nav_DME, 112},
    };
    // Refs are expected to start at 0. With 6 airports (0 to 5) and 46 NDBs (6 to 51), the first
    // VOR must be 52.
    XPLMNavRef expectedFirst = 0;
    int total = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const XPLMNavRef first = XPLMFindFirstNavAidOfType(c.type);
        const XPLMNavRef last = XPLMFindLastNavAidOfType(c.type);
        EXPECT_EQ(first, expectedFirst) << "types follow each other without gaps";
        int walked = 0;
        // `previous` trails the walk by one step, so after the loop it holds the last ref of this
        // type. If the walk finds nothing it stays at XPLM_NAV_NOT_FOUND.
        XPLMNavRef r = first, previous = XPLM_NAV_NOT_FOUND;
        for (; r != XPLM_NAV_NOT_FOUND && info(r).type == c.type; r = XPLMGetNextNavAid(r)) {
            previous = r;
            ++walked;
        }
        EXPECT_EQ(walked, c.count);
        EXPECT_EQ(previous, last);
        expectedFirst = last + 1;
        total += c.count;
    }
    // The counts above add up to 4998. A navaid of a type missing from the table would make the
    // full walk longer than that sum.
    const std::vector<Info> all = everything();
    EXPECT_EQ(static_cast<int>(all.size()), total) << "nothing else in the database";
    EXPECT_EQ(XPLMGetNextNavAid(static_cast<XPLMNavRef>(all.size()) - 1), XPLM_NAV_NOT_FOUND);
    // The name is the last field of its row, so a carriage return from a file with CRLF line ends
    // would show up here if the reader did not strip it.
    for (const Info& i : all) EXPECT_EQ(i.name.find('\r'), std::string::npos) << i.id;

    // A negative ref, the first ref past the end and one far beyond it must all end a walk instead
    // of reading outside the database.
    for (XPLMNavRef bad : {XPLM_NAV_NOT_FOUND, static_cast<XPLMNavRef>(all.size()), 1 << 30})
        EXPECT_EQ(XPLMGetNextNavAid(bad), XPLM_NAV_NOT_FOUND) << bad;
    // The first and last lookups take one single type. A mask of two types finds nothing, although
    // both are in the database and XPLMFindNavAid accepts such masks.
    const XPLMNavType findsNothing[] = {xplm_Nav_LatLon, xplm_Nav_TACAN, xplm_Nav_Airport | xplm_Nav_VOR,
                                        xplm_Nav_Unknown};
    for (XPLMNavType t : findsNothing) {
        EXPECT_EQ(XPLMFindFirstNavAidOfType(t), XPLM_NAV_NOT_FOUND) << t;
        EXPECT_EQ(XPLMFindLastNavAidOfType(t), XPLM_NAV_NOT_FOUND) << t;
    }
}

// Checks the lookup by brute force: each candidate that passes the same filters is measured, and
// none may be closer than the one returned. Cases without an expected ident rely on this
// comparison alone.
TEST_F(NavSampleTest, FindNavAidWithAPositionReturnsTheNearestMatch) {
    struct Case {
        const char* where;
        float lat, lon;
        const char* idFragment;
        // A bit mask: a navaid is a candidate if its type is one of the set bits.
        XPLMNavType types;
        const char* expectedId;
    };
    const Case cases[] = {
        {"KSEA", 47.449f, -122.309f, nullptr, xplm_Nav_VOR, "SEA"},
        {"KPDX", 45.589f, -122.597f, nullptr, xplm_Nav_VOR, "PDX"},
        {"Olympia", 46.97f, -122.90f, nullptr, xplm_Nav_VOR | xplm_Nav_NDB, "OLM"},
        {"KRNT", 47.493f, -122.216f, nullptr, xplm_Nav_Airport, "KRNT"},
        {"KBFI", 47.530f, -122.302f, nullptr, xplm_Nav_Airport, "KBFI"},
        {"KBFI", 47.530f, -122.302f, nullptr, xplm_Nav_NDB, "SZ"},
        {"KPDX", 45.589f, -122.597f, "I", xplm_Nav_ILS, nullptr},  // one of the Portland ILS
        {"Rainier", 46.85f, -121.76f, nullptr, xplm_Nav_Fix, nullptr},
        {"Victoria", 48.65f, -123.42f, "Y", xplm_Nav_VOR | xplm_Nav_NDB | xplm_Nav_DME, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const XPLMNavRef ref = findNear(c.idFragment, c.types, c.lat, c.lon);
        ASSERT_NE(ref, XPLM_NAV_NOT_FOUND);
        const Info got = info(ref);
        if (c.expectedId) {
            EXPECT_EQ(got.id, c.expectedId);
        }
        // Against every candidate of the database, by great-circle distance.
        const double gotNm = greatCircleNm(c.lat, c.lon, got.lat, got.lon);
        int candidates = 0;
        for (const Info& i : everything()) {
            // Must repeat the filters of XPLMFindNavAid exactly, a type mask and a case-sensitive
            // fragment of the ident. A looser filter here would report closer navaids that the
            // call was right to leave out.
            if (!(i.type & c.types) || (c.idFragment && i.id.find(c.idFragment) == std::string::npos)) continue;
            ++candidates;
            // The returned navaid is among the candidates and is compared with itself, so equal
            // distances have to pass. The small margin also absorbs rounding.
            EXPECT_GE(greatCircleNm(c.lat, c.lon, i.lat, i.lon), gotNm - 1e-6) << i.id << " is nearer";
        }
        // With a single candidate the distance check could not fail, whatever position was used.
        EXPECT_GT(candidates, 1) << "the case should choose between several matches";
    }
}

// The cases pass no position, so where several navaids match, the last in database order is
// expected. SEA with VOR and DME allowed gives the DME, because DMEs come after VORs.
TEST_F(NavSampleTest, FindNavAidFiltersByFragmentFrequencyAndType) {
    // Variables because the call takes the frequency by pointer, where null means no filter. A
    // pointer to 0 is still a filter, and it matches no marker. The value 12345 is there to show
    // that airports and fixes ignore the filter.
    int vorFrequency = 11680, otherFrequency = 12345, noFrequency = 0;
    struct Case {
        const char* what;
        const char* name;
        const char* id;
        int* frequency;
        XPLMNavType types;
        const char* expectedId;  // null: nothing found
        XPLMNavType expectedType;
    };
    // In the unknown-ident case the mask 0x7fffffff has every bit of a positive int set, so the
    // type filter lets everything through and only the ident can cause the miss.
    const Case cases[] = {
        {"name fragment", "PORTLAND", nullptr, nullptr, xplm_Nav_VOR, "PDX", xplm_Nav_VOR},
        {"fragments are case-sensitive", "portland", nullptr, nullptr, xplm_Nav_VOR, nullptr, 0},
        {"ID fragment inside the ID", nullptr, "UMM", nullptr, xplm_Nav_Fix, "SUMMA", xplm_Nav_Fix},
        {"both fragments must match", "RENTON", "SEA", nullptr, xplm_Nav_NDB | xplm_Nav_VOR, nullptr, 0},
        {"without a position the last match wins", nullptr, "SEA", nullptr, xplm_Nav_VOR | xplm_Nav_DME, "SEA",
         xplm_Nav_DME},
        {"frequency", nullptr, nullptr, &vorFrequency, xplm_Nav_VOR, "SEA", xplm_Nav_VOR},
        {"frequency over two types", nullptr, nullptr, &vorFrequency, xplm_Nav_VOR | xplm_Nav_DME, "SEA", xplm_Nav_DME},
        {"a frequency does not drop airports", nullptr, "KRNT", &otherFrequency, xplm_Nav_Airport, "KRNT",
         xplm_Nav_Airport},
        {"a frequency does not drop fixes", nullptr, "SUMMA", &otherFrequency, xplm_Nav_Fix, "SUMMA", xplm_Nav_Fix},
        {"markers have no frequency", nullptr, nullptr, &noFrequency, xplm_Nav_OuterMarker, nullptr, 0},
        {"unknown ID", nullptr, "NOSUCH", nullptr, 0x7fffffff, nullptr, 0},
        {"no type", nullptr, "SEA", nullptr, xplm_Nav_Unknown, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const XPLMNavRef ref = XPLMFindNavAid(c.name, c.id, nullptr, nullptr, c.frequency, c.types);
        if (!c.expectedId) {
            EXPECT_EQ(ref, XPLM_NAV_NOT_FOUND);
            continue;
        }
        ASSERT_NE(ref, XPLM_NAV_NOT_FOUND);
        EXPECT_EQ(info(ref).id, c.expectedId);
        EXPECT_EQ(info(ref).type, c.expectedType);
    }
    // Empty fragments match everything; a latitude without a longitude is no position.
    float lat = 47.45f;
    // With nothing but the type left to filter by, the last match must be the last navaid of that
    // type. The second call gets a latitude alone and must give the same kind of answer, not a
    // nearest match.
    EXPECT_EQ(XPLMFindNavAid("", "", nullptr, nullptr, nullptr, xplm_Nav_NDB), XPLMFindLastNavAidOfType(xplm_Nav_NDB));
    EXPECT_EQ(XPLMFindNavAid(nullptr, nullptr, &lat, nullptr, nullptr, xplm_Nav_Fix),
              XPLMFindLastNavAidOfType(xplm_Nav_Fix));
}

TEST_F(NavSampleTest, GetNavAidInfoFillsOnlyTheBuffersGivenAndKeepsIDsShort) {
    const XPLMNavRef ref = find("KSEA", xplm_Nav_Airport);
    ASSERT_NE(ref, XPLM_NAV_NOT_FOUND);
    // Every output is optional. This call has no result to check; it passes by returning without
    // writing through a null pointer.
    XPLMGetNavAidInfo(ref, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    float lat = 0;
    XPLMGetNavAidInfo(ref, nullptr, &lat, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR(lat, 47.447, 0.01);

    // Preset to wrong values, so the checks below show that an unknown ref resets the outputs it
    // is given. 1 << 30 is the 1073741824 in the expected log line.
    XPLMNavType type = xplm_Nav_VOR;
    char id[32] = "x", name[256] = "x";
    XPLMGetNavAidInfo(1 << 30, &type, nullptr, nullptr, nullptr, nullptr, nullptr, id, name, nullptr);
    EXPECT_EQ(type, xplm_Nav_Unknown);
    EXPECT_STREQ(id, "");
    EXPECT_STREQ(name, "");
    EXPECT_TRUE(logHas("XPLMGetNavAidInfo: there is no navaid 1073741824"));
}

// KBFI is in both the global file and a custom pack. A single match shows that the pack's airport
// took the place of the global one and was not added beside it, and the name and position show
// which of the two was kept.
TEST_F(NavSampleTest, TheCustomPackReplacesTheGlobalKbfi) {
    EXPECT_EQ(airportsNamed("KBFI").size(), 1u);
    const Info kbfi = info(find("KBFI", xplm_Nav_Airport));
    EXPECT_EQ(kbfi.name, "Boeing Field King Co Intl");
    EXPECT_NEAR(kbfi.lat, (47.53799292 + 47.52916792) / 2, 1e-5);
    EXPECT_NEAR(kbfi.lon, (-122.30746100 - 122.30000000) / 2, 1e-5);
    EXPECT_NEAR(kbfi.height, 20 * 0.3048, 1e-4);
    EXPECT_TRUE(logHas("Custom Scenery/KBFI Sample Pack/Earth nav data/apt.dat: 1 airports read, 1 of them replacing"));
}

// --- hand-made scenery ------------------------------------------------------------------------

TEST_F(NavTest, AnEmptySimRootHasAnEmptyDatabase) {
    EXPECT_EQ(XPLMGetFirstNavAid(), XPLM_NAV_NOT_FOUND);
    EXPECT_EQ(XPLMGetNextNavAid(0), XPLM_NAV_NOT_FOUND);
    EXPECT_EQ(XPLMFindFirstNavAidOfType(xplm_Nav_Airport), XPLM_NAV_NOT_FOUND);
    float lat = 47, lon = -122;
    EXPECT_EQ(XPLMFindNavAid(nullptr, nullptr, &lat, &lon, nullptr, 0x7fffffff), XPLM_NAV_NOT_FOUND);
    // Ref 0 is the first airport elsewhere, but in an empty database it is as unknown as any other
    // ref.
    EXPECT_EQ(info(0).type, xplm_Nav_Unknown);
    EXPECT_TRUE(logHas("no Resources/default data/earth_nav.dat"));
    EXPECT_TRUE(logHas("no Resources/default data/earth_fix.dat"));
    EXPECT_TRUE(logHas(std::string("no ") + kGlobalApt12));
}

// Each airport in the file covers one source for the position: both datum rows, the midpoint of
// the first runway, the centre in an old runway row, the midpoint of a water runway, or a helipad
// when there is nothing else. The last two airports must be left out.
TEST_F(NavTest, AirportPositionComesFromTheDatumThenTheRunways) {
    const std::string dir = testsupport::makeTempDir("nav");
    // KDAT has a runway at 10.0, 20.1 as well as a datum at 10.5, 20.5, so the result shows which
    // has priority. KHLF has a latitude row alone, whose 30.0 must be ignored in favour of its
    // runway. The spaces inside "Runway   Field" are expected to come back as one.
    testsupport::writeFile(dir, kGlobalApt12,
                           aptDat("1 100 0 0 KDAT Datum Field\n" + runway(10.0, 20.0, 10.0, 20.2) +
                                  "1302 city Nowhere\n1302 datum_lat 10.5\n1302 datum_lon 20.5\n\n"
                                  "1 200 0 0 KRWY Runway   Field\n" +
                                  runway(11.0, 21.0, 12.0, 21.0) + "102 H1 40.0 40.0 0 10 10 1 0 0 0 0\n" +
                                  runway(50.0, 50.0, 50.0, 50.0) +
                                  "\n"
                                  "1 10 0 0 KHLF Half Datum\n1302 datum_lat 30.0\n" +
                                  runway(16.0, 26.0, 16.0, 26.4) +
                                  "\n1 10 0 0 KOLD Old Layout\n10 40.0 40.0 xxx 90 100 0 0 0\n"
                                  "10 13.0 23.0 09x 90 5000 0 0 0\n\n"
                                  "16 0 0 0 KSPB Sea Plane Base\n101 30 0 09 14.0 24.0 27 14.0 24.4\n\n"
                                  "17 50 0 0 KHEL Heliport\n102 H1 15.0 25.0 0 10 10 1 0 0 0 0\n\n"
                                  "1 0 0 0 KNON Nowhere\n1302 city Nowhere\n\n"
                                  "1 abc 0 0 KBAD Bad Elevation\n" +
                                  runway(1, 1, 1, 1)));
    startHost(dir, 12);
    struct Case {
        const char* id;
        double lat, lon, heightFt;
        const char* name;
    };
    const Case cases[] = {
        {"KDAT", 10.5, 20.5, 100, "Datum Field"},
        {"KRWY", 11.5, 21.0, 200, "Runway Field"},  // the first runway, not the helipad or the later one
        {"KHLF", 16.0, 26.2, 10, "Half Datum"},     // a datum needs both rows
        {"KOLD", 13.0, 23.0, 10, "Old Layout"},     // 810 runway rows; taxiways "xxx" do not count
        {"KSPB", 14.0, 24.2, 0, "Sea Plane Base"},
        {"KHEL", 15.0, 25.0, 50, "Heliport"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Info i = info(find(c.id, xplm_Nav_Airport));
        ASSERT_NE(i.ref, XPLM_NAV_NOT_FOUND);
        EXPECT_NEAR(i.lat, c.lat, 1e-5);
        EXPECT_NEAR(i.lon, c.lon, 1e-5);
        EXPECT_NEAR(i.height, c.heightFt * 0.3048, 1e-3);
        EXPECT_EQ(i.name, c.name);
    }
    EXPECT_EQ(find("KNON", xplm_Nav_Airport), XPLM_NAV_NOT_FOUND);
    EXPECT_TRUE(logHas("apt.dat line 29: airport KNON has no datum and no runway, skipped"));
    EXPECT_EQ(find("KBAD", xplm_Nav_Airport), XPLM_NAV_NOT_FOUND);
    EXPECT_TRUE(logHas("apt.dat line 32: airport elevation is not a number, skipped"));
}

// Starts the host three times on the same root, changing scenery_packs.ini in between: first with
// no packs listed, then with A Pack above B Pack, then with A Pack disabled.
TEST_F(NavTest, LaterCustomPacksReplaceAirportsInPlace) {
    const std::string dir = testsupport::makeTempDir("nav");
    // Both runway ends are the same point, so the airport lies exactly at `lat`, 5 and its
    // latitude tells which file it came from.
    auto airport = [](const char* id, const char* name, double lat) {
        return std::string("1 10 0 0 ") + id + " " + name + "\n" + runway(lat, 5, lat, 5);
    };
    testsupport::writeFile(dir, kGlobalApt12,
                           aptDat(airport("KAAA", "Global Alpha", 1) + airport("KBBB", "Global Bravo", 2)));
    // B Pack is written before A Pack, so the expected result does not match the order in which
    // the files were created.
    testsupport::writeFile(dir, "Custom Scenery/B Pack/Earth nav data/apt.dat",
                           aptDat(airport("KAAA", "Pack B Alpha", 4)));
    testsupport::writeFile(dir, "Custom Scenery/A Pack/Earth nav data/apt.dat",
                           aptDat(airport("KAAA", "Pack A Alpha", 3) + airport("KCCC", "Pack A Charlie", 6)));
    // A pack without an apt.dat, and below it a scenery_packs.ini that lists no packs: neither may
    // stop the other packs from being read.
    testsupport::writeFile(dir, "Custom Scenery/C Pack/Earth nav data/readme.txt", "no airports here\n");
    testsupport::writeFile(dir, "Custom Scenery/scenery_packs.ini", "I\n1000 Version\nSCENERY\n");
    startHost(dir, 12);

    const std::vector<XPLMNavRef> alpha = airportsNamed("KAAA");
    ASSERT_EQ(alpha.size(), 1u);
    // KAAA and KBBB get refs 0 and 1 from the global file. A Pack replaces KAAA in place and
    // appends KCCC as 2, then B Pack replaces KAAA again, so the last airport ref checked below is
    // 2.
    EXPECT_EQ(alpha[0], 0) << "the replacement keeps the global airport's ref";
    EXPECT_EQ(info(alpha[0]).name, "Pack B Alpha") << "packs are read in name order, the later one wins";
    EXPECT_NEAR(info(alpha[0]).lat, 4, 1e-6);
    EXPECT_EQ(info(find("KBBB", xplm_Nav_Airport)).name, "Global Bravo");
    EXPECT_EQ(info(find("KCCC", xplm_Nav_Airport)).name, "Pack A Charlie");
    EXPECT_EQ(XPLMFindLastNavAidOfType(xplm_Nav_Airport), 2);

    // Named in scenery_packs.ini, the earlier line wins; a disabled pack is not read.
    testsupport::writeFile(dir, "Custom Scenery/scenery_packs.ini",
                           "I\n1000 Version\nSCENERY\n\nSCENERY_PACK Custom Scenery/A Pack/\n"
                           "SCENERY_PACK_DISABLED Custom Scenery/C Pack/\nSCENERY_PACK Custom Scenery/B Pack/\n");
    startHost(dir, 12);
    // The listed order reverses the outcome: with no list B Pack won as the later name, now A Pack
    // wins because its line comes first.
    EXPECT_EQ(info(find("KAAA", xplm_Nav_Airport)).name, "Pack A Alpha");
    testsupport::writeFile(dir, "Custom Scenery/scenery_packs.ini",
                           "I\n1000 Version\nSCENERY\n\nSCENERY_PACK_DISABLED Custom Scenery/A Pack/\n"
                           "SCENERY_PACK Custom Scenery/B Pack/\n");
    startHost(dir, 12);
    EXPECT_EQ(info(find("KAAA", xplm_Nav_Airport)).name, "Pack B Alpha");
    // KCCC exists in A Pack alone, so its absence shows that a disabled pack is not read at all,
    // rather than just ranked lower.
    EXPECT_EQ(find("KCCC", xplm_Nav_Airport), XPLM_NAV_NOT_FOUND);
}

TEST_F(NavTest, TheGlobalAptDatLocationDependsOnTheSimVersion) {
    struct Case {
        const char* file;
        int xpMajor;
        bool found;
    };
    const Case cases[] = {
        {kGlobalApt12, 12, true},
        {kGlobalApt12, 11, false},
        {kGlobalApt11, 11, true},
        {kGlobalApt11, 12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in X-Plane " + std::to_string(c.xpMajor));
        // A new root for every case, otherwise the file of an earlier case would still be there
        // and could be found.
        const std::string dir = testsupport::makeTempDir("nav");
        testsupport::writeFile(dir, c.file, aptDat("1 10 0 0 KAAA Alpha\n" + runway(1, 1, 1, 1)));
        startHost(dir, c.xpMajor);
        EXPECT_EQ(find("KAAA", xplm_Nav_Airport) != XPLM_NAV_NOT_FOUND, c.found);
        // The missing file is logged under the path that belongs to the running version. The
        // second case logs the X-Plane 11 path as missing and the third expects no such line, so
        // the log has to start afresh with every startHost.
        EXPECT_EQ(logHas(std::string("no ") + (c.xpMajor >= 12 ? kGlobalApt12 : kGlobalApt11)), !c.found);
    }
    // The sample scenery has both.
    startSampleSim(11);
    EXPECT_NE(find("KSEA", xplm_Nav_Airport), XPLM_NAV_NOT_FOUND);
}

// Mixes good rows with one example of each defect and checks that the good ones survive, the bad
// ones are absent and each skipped row is logged with its line number. The navaid file has CRLF
// ends and the fix file LF, so both are covered.
TEST_F(NavTest, UnreadableRowsAreSkippedWithALogLine) {
    const std::string dir = testsupport::makeTempDir("nav");
    testsupport::writeFile(dir, "Resources/default data/earth_nav.dat",
                           "I\r\n810 Version - made for a test\r\n"
                           "3  47.43536111 -122.30961111    354 11680 130   19.0 SEA  SEATTLE VORTAC\r\n"
                           "3  47.0 -122.0 354 11680\r\n"
                           "3  4x.5 -122.0 354 11680 130 19.0 BAD BAD VOR\r\n"
                           "3  95.0 -122.0 354 11680 130 19.0 OFF OFF THE GLOBE\r\n"
                           "2  47.49544444 -122.21472222 0 353 50 0.0 RNT  RENTON " +
                               std::string(300, 'N') +
                               "\r\n"
                               "XX garbage\r\n"
                               "4  47.4 -122.3 355 11170 18 180.3 ISZI KSEA\r\n"
                               "14 47.4 -122.3 355 11170 18 180.3 SEA16 KSEA K1 16C FPAP\r\n"
                               "99\r\n"
                               "3  1.0 1.0 0 11000 130 0.0 AFT AFTER THE END\r\n");
    testsupport::writeFile(dir, "Resources/default data/earth_fix.dat",
                           "I\n600 Version - made for a test\n\n 47.0 -122.0 GOOD1\n 47.1\n"
                           " 47.3 -122.3 " +
                               std::string(40, 'X') + "\n 47.2 -122.2 LAST1");  // no line end, no 99
    startHost(dir, 12);

    for (const char* id : {"SEA", "RNT", "GOOD1", "LAST1"}) EXPECT_NE(find(id, 0x7fffffff), XPLM_NAV_NOT_FOUND) << id;
    // "XXXX" is a fragment of the 40-character ident, so it would also find that fix if it had
    // been stored in a shortened form.
    for (const char* id : {"BAD", "OFF", "AFT", "ISZI", "SEA16", "XXXX"})
        EXPECT_EQ(find(id, 0x7fffffff), XPLM_NAV_NOT_FOUND) << id;
    EXPECT_EQ(everything().size(), 4u);
    // The row's name is "RENTON " plus 300 letters, 307 characters. An overlong name is cut and
    // the navaid kept, whereas an overlong ident drops the whole row.
    EXPECT_EQ(info(find("RNT", xplm_Nav_NDB)).name.size(), 255u) << "names are cut to 255 characters";

    for (const char* line : {
             "earth_nav.dat line 4: too few fields, skipped",
             "earth_nav.dat line 5: latitude or longitude is not a valid number, skipped",
             "earth_nav.dat line 6: latitude or longitude is not a valid number, skipped",
             "earth_nav.dat line 8: row code is not a number, skipped",
             "earth_nav.dat line 9: too few fields, skipped",
             "earth_nav.dat: 1 rows of other types ignored",
             "earth_fix.dat line 5: too few fields, skipped",
             "earth_fix.dat line 6: ident longer than 31 characters, skipped",
         })
        EXPECT_TRUE(logHas(line)) << line;
}

// The first 20 bad rows are logged one by one and the other 30 of the 50 are summed up in one
// line, so a damaged file cannot flood the log.
TEST_F(NavTest, ALongRunOfBadRowsIsSummarised) {
    const std::string dir = testsupport::makeTempDir("nav");
    std::string rows;
    for (int i = 0; i < 50; ++i) rows += " 1.0\n";
    testsupport::writeFile(dir, "Resources/default data/earth_fix.dat", "I\n600 Version\n" + rows + "99\n");
    startHost(dir, 12);
    int listed = 0;
    // Adds 1 for each matching line. The summary has a colon after the file name instead of "
    // line", so it is not counted.
    for (const std::string& l : xpsim::logLines()) listed += l.find("earth_fix.dat line") != std::string::npos;
    EXPECT_EQ(listed, 20);
    EXPECT_TRUE(logHas("earth_fix.dat: 30 more unreadable rows skipped"));
}

// --- FMS --------------------------------------------------------------------------------------

TEST_F(FmsTest, EntriesAreReplacedOrAppendedAndGapsAndOtherTypesAreRefused) {
    const XPLMNavRef kbfi = find("KBFI", xplm_Nav_Airport), ksea = find("KSEA", xplm_Nav_Airport);
    const XPLMNavRef sea = find("SEA", xplm_Nav_VOR), rnt = find("RNT", xplm_Nav_NDB);
    const XPLMNavRef summa = find("SUMMA", xplm_Nav_Fix), ils = find("ISZI", xplm_Nav_ILS);
    const XPLMNavRef dme = find("SEA", xplm_Nav_DME);
    struct Step {
        int index;
        // The marker is -2 because -1 is XPLM_NAV_NOT_FOUND, which one step passes on purpose to
        // have it refused.
        XPLMNavRef ref;  // -2: a LatLon entry at 47.45, -122.31
        int altitude;
        int countAfter;
        const char* log;  // expected log text when the step is refused
    };
    const Step steps[] = {
        {0, ksea, 0, 1, nullptr},
        {2, sea, 5000, 1, "XPLMSetFMSEntryInfo: index 2 ignored; the FMS has 1 entries"},
        {1, sea, 5000, 2, nullptr},
        {2, -2, 7000, 3, nullptr},
        {0, kbfi, 0, 3, nullptr},  // replaces KSEA
        {-1, summa, 0, 3, "XPLMSetFMSEntryInfo: index -1 ignored"},
        {3, ils, 0, 3, "has type ILS; the FMS takes airports, NDBs, VORs and fixes"},
        {3, dme, 0, 3, "has type DME"},
        {3, XPLM_NAV_NOT_FOUND, 0, 3, "XPLMSetFMSEntryInfo: there is no navaid -1"},
        {3, rnt, 3000, 4, nullptr},
        {4, summa, 12000, 5, nullptr},
        {9, -2, 0, 5, "XPLMSetFMSEntryLatLon: index 9 ignored"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.index);
        if (s.ref == -2)
            XPLMSetFMSEntryLatLon(s.index, 47.45f, -122.31f, s.altitude);
        else
            XPLMSetFMSEntryInfo(s.index, s.ref, s.altitude);
        EXPECT_EQ(XPLMCountFMSEntries(), s.countAfter);
        if (s.log) {
            EXPECT_TRUE(logHas(s.log)) << s.log;
        }
    }

    // The plan left by the accepted steps. Entry 0 is KBFI, since KSEA was replaced, and the
    // refused ILS and DME left index 3 free for RNT.
    const XPLMNavRef expectedRefs[] = {kbfi, sea, XPLM_NAV_NOT_FOUND, rnt, summa};
    const int altitudes[] = {0, 5000, 7000, 3000, 12000};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Entry e = entry(i);
        EXPECT_EQ(e.ref, expectedRefs[i]);
        EXPECT_EQ(e.altitude, altitudes[i]);
        // A LatLon entry belongs to no navaid, so its ref reads as XPLM_NAV_NOT_FOUND. Its ident
        // is made from the position, with signs and three decimals.
        if (e.ref == XPLM_NAV_NOT_FOUND) {
            EXPECT_EQ(e.type, xplm_Nav_LatLon);
            EXPECT_EQ(e.id, "+47.450_-122.310");
            EXPECT_FLOAT_EQ(e.lat, 47.45f);
            EXPECT_FLOAT_EQ(e.lon, -122.31f);
        } else {
            const Info n = info(e.ref);
            EXPECT_EQ(e.type, n.type);
            EXPECT_EQ(e.id, n.id);
            EXPECT_FLOAT_EQ(e.lat, n.lat);
            EXPECT_FLOAT_EQ(e.lon, n.lon);
        }
    }
}

// Destination and displayed are plain indices: clearing an entry does not make them follow the
// entry they pointed at, it only pulls them back when they fall past the end.
TEST_F(FmsTest, ClearingShiftsLaterEntriesDownAndClampsTheIndices) {
    for (int i = 0; i < 4; ++i) XPLMSetFMSEntryLatLon(i, 10.0f + i, 20.0f, 0);
    XPLMSetDestinationFMSEntry(3);
    XPLMSetDisplayedFMSEntry(2);
    struct Step {
        int clear;
        std::vector<float> latsAfter;
        int destination, displayed;
    };
    // The plan starts as 10, 11, 12, 13 with destination 3 and displayed 2. After entry 1 is
    // cleared the last index is 2, so the destination drops to 2. Displayed stays at 2, which now
    // is latitude 13 instead of 12.
    const Step steps[] = {
        {1, {10, 12, 13}, 2, 2},  // destination clamped to the last entry, displayed still valid
        {2, {10, 12}, 1, 1},      // clearing the last entry shortens the plan
        {5, {10, 12}, 1, 1},      // no such entry
        {-1, {10, 12}, 1, 1},    {0, {12}, 0, 0}, {0, {}, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.clear);
        XPLMClearFMSEntry(s.clear);
        // Exact comparison works because these small whole latitudes have exact float values.
        EXPECT_EQ(latitudes(), s.latsAfter);
        EXPECT_EQ(XPLMGetDestinationFMSEntry(), s.destination);
        EXPECT_EQ(XPLMGetDisplayedFMSEntry(), s.displayed);
    }
    EXPECT_TRUE(logHas("XPLMClearFMSEntry: there is no entry 5; the FMS has 2 entries"));

    // Indices can point at existing entries only (or 0 on an empty plan).
    XPLMSetDestinationFMSEntry(0);
    EXPECT_EQ(XPLMGetDestinationFMSEntry(), 0);
    XPLMSetFMSEntryLatLon(0, 1, 1, 0);
    XPLMSetFMSEntryLatLon(1, 2, 2, 0);
    // 2 is the count itself, a valid index for appending an entry but not for selecting one.
    // Refused indices must leave both selections at 0.
    for (int bad : {2, -1, 100}) {
        XPLMSetDestinationFMSEntry(bad);
        XPLMSetDisplayedFMSEntry(bad);
    }
    EXPECT_EQ(XPLMGetDestinationFMSEntry(), 0);
    EXPECT_EQ(XPLMGetDisplayedFMSEntry(), 0);
    XPLMSetDestinationFMSEntry(1);
    EXPECT_EQ(XPLMGetDestinationFMSEntry(), 1);
    EXPECT_TRUE(logHas("XPLMSetDestinationFMSEntry: index 2 ignored; the FMS has 2 entries"));
}

TEST_F(FmsTest, HoldsAtMostOneHundredEntries) {
    for (int i = 0; i < 100; ++i) XPLMSetFMSEntryLatLon(i, static_cast<float>(i) / 10, 0, 0);
    // Index 100 equals the count and would normally append, so it is the limit of the plan that
    // refuses it, both for a position and for a navaid.
    XPLMSetFMSEntryLatLon(100, 5, 5, 0);
    XPLMSetFMSEntryInfo(100, find("KSEA", xplm_Nav_Airport), 0);
    EXPECT_EQ(XPLMCountFMSEntries(), 100);
    EXPECT_TRUE(logHas("XPLMSetFMSEntryLatLon: index 100 ignored; the FMS has 100 entries (at most 100"));
    // A full plan can still be edited: replacing the last entry does not change the count.
    XPLMSetFMSEntryInfo(99, find("KSEA", xplm_Nav_Airport), 0);
    EXPECT_EQ(entry(99).id, "KSEA");
}

// Index 0 is tried while the plan is empty, so it lies outside as much as -1 and 100 do.
TEST_F(FmsTest, ReadsOutsideThePlanGiveAnEmptyEntryAndBadPositionsAreRefused) {
    for (int index : {0, -1, 100}) {
        const Entry e = entry(index);
        EXPECT_EQ(e.type, xplm_Nav_Unknown);
        EXPECT_EQ(e.id, "");
        EXPECT_EQ(e.ref, XPLM_NAV_NOT_FOUND);
        EXPECT_EQ(e.altitude, 0);
    }
    // Latitude beyond 90, a NaN and longitude beyond -180. NaN compares false with any bound, so
    // it needs a range check written to accept good values rather than to reject bad ones.
    XPLMSetFMSEntryLatLon(0, 91.0f, 0.0f, 0);
    XPLMSetFMSEntryLatLon(0, NAN, 0.0f, 0);
    XPLMSetFMSEntryLatLon(0, 0.0f, -180.5f, 0);
    EXPECT_EQ(XPLMCountFMSEntries(), 0);
    EXPECT_TRUE(logHas("XPLMSetFMSEntryLatLon: position 91.000000, 0.000000 is not on the globe"));

    XPLMSetFMSEntryLatLon(0, -33.9f, 151.2f, 0);
    // All outputs of an entry that exists are optional too; the call just has to return.
    XPLMGetFMSEntryInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(entry(0).id, "-33.900_+151.200");

    startSampleSim(12);
    EXPECT_EQ(XPLMCountFMSEntries(), 0) << "a new start has an empty FMS";
}

// How the autopilot flying the FMS (fly-fms) reaches the destination entry, by the call that
// set it: XPLMSetDestinationFMSEntry makes it track the leg from the entry before, so an
// aircraft 30 nm north of a long eastbound leg first intercepts the leg and then follows
// it; XPLMSetDirectToFMSFlightPlanEntry makes it fly straight from where it is. Where it
// crosses 121.5 W tells them apart: on the leg (46.0 N) or on the straight line (46.25 N).
TEST_F(FmsTest, TheLegFromTheEntryBeforeIsFlownUnlessADirectToWasAsked) {
    // `latAt1215W` is the latitude, in degrees north, at which the aircraft should cross 121.5 W.
    struct Case {
        const char* how;
        bool direct;
        double latAt1215W;
    };
    for (const Case& c : {Case{"destination: the leg", false, 46.0}, Case{"direct-to: straight", true, 46.25}}) {
        SCOPED_TRACE(c.how);
        startHost(testsupport::makeTempDir("fms-leg"), 12, 2.0);
        // Entry 0 exists to give the destination a leg to be flown from: from 124 W to 120 W at 46
        // N. The aircraft starts beside that leg, not at its beginning.
        XPLMSetFMSEntryLatLon(0, 46.0f, -124.0f, 0);
        XPLMSetFMSEntryLatLon(1, 46.0f, -120.0f, 0);
        // Placed before the destination is set, because a direct-to starts from where the aircraft
        // is at that moment. From 46.5 N, 123 W to 46 N, 120 W the longitude 121.5 W is halfway,
        // hence 46.25.
        xpsim::placeAircraft(46.5, -123.0, 90.0, 3000.0, false);
        if (c.direct)
            XPLMSetDirectToFMSFlightPlanEntry(xplm_Fpl_Pilot_Primary, 1);
        else
            XPLMSetDestinationFMSEntry(1);
        // Stays 0 if the aircraft never crosses 121.5 W, which then fails the latitude check.
        double crossedAt = 0;
        // Must match the position given to placeAircraft, as the first frame is interpolated from
        // it.
        double lastLon = -123.0, lastLat = 46.5;
        // The callback advances the simulation by one frame and then samples the position, so
        // flyFms runs the flight while the lambda records the track.
        const xpsim::FmsFlightResult r = xpsim::flyFms(300, 0, [&]() {
            xpsim::runFrame();
            std::vector<double> lat, lon;
            std::string error;
            xpsim::getDatarefValues("sim/flightmodel/position/latitude", &lat, &error);
            xpsim::getDatarefValues("sim/flightmodel/position/longitude", &lon, &error);
            // True in the frame that passes the meridian eastbound. The latitude is interpolated
            // between the two samples so it does not depend on the frame length: from 46.26 at
            // -121.51 to 46.24 at -121.49 the fraction is 0.5, giving 46.25.
            if (lastLon < -121.5 && lon[0] >= -121.5)
                crossedAt = lastLat + (lat[0] - lastLat) * (-121.5 - lastLon) / (lon[0] - lastLon);
            lastLat = lat[0];
            lastLon = lon[0];
        });
        EXPECT_TRUE(r.reachedLast);
        // The two expected latitudes are 0.25 degrees apart, so a tolerance of 0.02 allows for
        // imperfect tracking and still keeps the two ways of flying apart.
        EXPECT_NEAR(crossedAt, c.latAt1215W, 0.02);
    }
}

}  // namespace file_NavigationTest
