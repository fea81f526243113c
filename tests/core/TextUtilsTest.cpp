// String helpers, autopilot codes, time of day, navaid search, GeoJSON paths and the
// airline callsign lookup.
#include "HostFixture.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "base/FixedText.h"
#include "base/Pilot.h"
#include "base/TextUtils.h"

namespace file_TextUtilsTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

TEST(TextHelpersTest, ReplaceStringFirstOccurrenceOnly) {
    std::string s = "RW09L";
    EXPECT_TRUE(replaceString(s, "L", "B"));
    EXPECT_EQ(s, "RW09B");
    EXPECT_FALSE(replaceString(s, "X", "Y"));
    EXPECT_EQ(s, "RW09B");
    std::string twice = "LL";
    EXPECT_TRUE(replaceString(twice, "L", "R"));
    EXPECT_EQ(twice, "RL");
    EXPECT_FALSE(replaceString(twice, "", "R"));
    EXPECT_EQ(calcolaLunghezzaFrase(""), 0);
    EXPECT_EQ(calcolaLunghezzaFrase("abc"), 3);
}

TEST(TextHelpersTest, AutopilotCodes) {
    for (int code : {528, 672, 16386, 540673}) EXPECT_TRUE(isAutopilotActive(code)) << code;
    for (int code : {0, 1, 527, 16385, 540674, -528}) EXPECT_FALSE(isAutopilotActive(code)) << code;
}

TEST(TextHelpersTest, DayTimeBoundaries) {
    const std::pair<float, const char*> cases[] = {
        {17999.0f, "evening"},   {18000.0f, "morning"},   {43199.0f, "morning"},
        {43200.0f, "afternoon"}, {64799.0f, "afternoon"}, {64800.0f, "evening"},
        {10000.0f, "evening"},   {-5.0f, "evening"},      {90000.0f, "evening"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utils_GetDayTime(c.first), c.second) << c.first;
}

// A sim root of hand-made navaids round (47.0, -122.0); 1 nm north is 1/60 degree.
class TextNavTest : public HostTest {
protected:
    void SetUp() override {
        const std::string dir = testsupport::makeTempDir("textnav");
        const auto north = [](double nm) { return std::to_string(47.0 + nm / 60.0); };
        std::string nav = "I\n810 Version - made for a test\n";
        // ABC: VOR 12 nm, NDB 3 nm. NEA: VOR 0.5 nm, NDB 40 nm. FAR: NDB 0.5 nm, VOR 12 nm.
        // VDM: VOR and DME at one spot 5 nm away.
        nav += "3 " + north(12) + " -122.0 0 11400 130 19.0 ABC ABC VOR\n";
        nav += "2 " + north(3) + " -122.0 0 350 50 0.0 ABC ABC NDB\n";
        nav += "3 " + north(0.5) + " -122.0 0 11500 130 19.0 NEA NEAR VOR\n";
        nav += "2 " + north(40) + " -122.0 0 360 50 0.0 NEA FAR NDB\n";
        nav += "2 " + north(0.5) + " -122.0 0 370 50 0.0 FAR NEAR NDB\n";
        nav += "3 " + north(12) + " -122.0 0 11600 130 19.0 FAR FAR VOR\n";
        nav += "3 " + north(5) + " -122.0 0 11700 130 19.0 VDM VDM VOR\n";
        nav += "12 " + north(5) + " -122.0 0 11700 130 0.0 VDM VDM DME\n";
        // XBT 1 nm away holds the ident BT, whose own VOR lies 20 nm away.
        nav += "3 " + north(1) + " -122.0 0 11800 130 19.0 XBT XBT VOR\n";
        nav += "3 " + north(20) + " -122.0 0 11900 130 19.0 BT BT VOR\n";
        nav += "99\n";
        testsupport::writeFile(dir, "Resources/default data/earth_nav.dat", nav);
        testsupport::writeFile(dir, "Resources/default data/earth_fix.dat",
                               "I\n600 Version\n 47.5 -122.5 FIXAA\n 47.1 -122.0 ZFIXBB\n99\n");
        startHost(dir, 12);
        p->lat = 47.0;
        p->lon = -122.0;
    }
    std::unique_ptr<pilot> p = std::make_unique<pilot>();
};

TEST_F(TextNavTest, NearestOfVorNdbDme) {
    struct Case {
        const char* ident;
        int type;
        double nmNorth;
    };
    const Case cases[] = {
        {"ABC", 2, 3.0},     // the nearer NDB replaces the VOR
        {"NEA", 4, 0.5},     // a VOR under one mile is a find, kept against a far NDB
        {"FAR", 2, 0.5},     // an NDB under one mile beats a VOR 12 nm away
        {"VDM", 4, 5.0},     // VOR and DME at one spot: the VOR is kept
        {"FIXAA", 512, -1},  // five characters: a fix
        {"BT", 4, 20.0},     // exactly BT, not the nearer XBT that contains it
    };
    for (const Case& c : cases) {
        float lat = -1, lon = -1;
        EXPECT_EQ(findNavType(c.ident, p.get(), 0.0f, 0.0f, &lat, &lon), c.type) << c.ident;
        if (c.nmNorth >= 0) {
            EXPECT_NEAR(lat, 47.0 + c.nmNorth / 60.0, 1e-4) << c.ident;
            EXPECT_NEAR(lon, -122.0, 1e-4) << c.ident;
        } else {
            EXPECT_NEAR(lat, 47.5, 1e-4);
        }
    }
}

TEST_F(TextNavTest, NotFoundAndRefusedIdents) {
    float lat = 9, lon = 9;
    EXPECT_EQ(findNavType("DCT", p.get(), 0, 0, &lat, &lon), 0);
    EXPECT_EQ(findNavType("ABCDCT", p.get(), 0, 0, &lat, &lon), 0);
    EXPECT_EQ(lat, 9.0f) << "DCT returns before any search";
    EXPECT_EQ(findNavType("ZZZ", p.get(), 0, 0, &lat, &lon), 0);
    EXPECT_EQ(lat, 0.0f);
    lat = lon = 9;
    EXPECT_EQ(findNavType("XB", p.get(), 0, 0, &lat, &lon), 0) << "only a part of XBT";
    EXPECT_EQ(lat, 0.0f);
    EXPECT_EQ(findNavType("FIXBB", p.get(), 0, 0, &lat, &lon), 0) << "only a part of the fix ZFIXBB";
    lat = lon = 9;
    EXPECT_EQ(findNavType("ABCDEF", p.get(), 0, 0, &lat, &lon), 0);
    EXPECT_EQ(lat, 0.0f);
    EXPECT_EQ(lon, 0.0f);
    EXPECT_EQ(findNavType("ABC", p.get(), 0, 0, nullptr, nullptr), 2) << "null outputs are allowed";
}

TEST_F(TextNavTest, GeoJsonPathCreatesFolders) {
    // The plugin folder is there; only geojson and the sub-folder are made.
    testsupport::fs::create_directories(xpsim::simRoot() + "Resources/plugins/Vorlane");
    const std::string plain = GeoJSON_FilePath("FlightPlan.geojson", "");
    EXPECT_EQ(plain, xpsim::simRoot() + "Resources/plugins/Vorlane/geojson/FlightPlan.geojson");
    const std::string sub = GeoJSON_FilePath("taxi.geojson", "KSEA");
    EXPECT_EQ(sub, xpsim::simRoot() + "Resources/plugins/Vorlane/geojson/KSEA/taxi.geojson");
    struct stat st;
    EXPECT_EQ(stat((xpsim::simRoot() + "Resources/plugins/Vorlane/geojson/KSEA").c_str(), &st), 0);
}

// The lookup against a hand-made ICAOCodes.dat.
class CallsignTest : public HostTest {
protected:
    void SetUp() override {
        root_ = testsupport::makeTempDir("callsign");
        testsupport::writeFile(root_, "Resources/plugins/Vorlane/ICAOCodes.dat",
                               "# ICAO;name;callsign;country;IATA;status\n"
                               "BAW;British Airways;SPEEDBIRD;United Kingdom;BA;Active\n"
                               "KLM;KLM Royal Dutch Airlines;KLM;Netherlands;KL;Active\n"
                               "AFR;Air France\n"
                               "DLH;Lufthansa Germany\n"
                               "AIR;Air Italy\n"
                               "EXS;Jet2;CHANNEX-jet/two;UK;LS;Active\r\n"
                               "OLD;Old Airways;OLDIE;Nowhere;-;Defunct\n"
                               "TWO;First Two;FIRST;X;-;Defunct\n"
                               "TWO;Second Two;SECOND;X;-;Active\n"
                               "NOB;No Blank;;Nowhere;-;Active\n");
        startHost(root_, 12);
    }
    std::string root_;
};

TEST_F(CallsignTest, SpokenCallsignTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"baw", "Speedbird"},   // searched upper-cased, callsign in word capitals
        {"KLM", "KLM"},         // short letters-only text stays in capitals
        {"AFR", "Air France"},  // "Air" is too short to drop the country word
        {"DLH", "Lufthansa"},   // trailing country word dropped from the name
        {"AIR", "Air Italy"},   // "Air" alone never becomes the name
        {"EXS", "Channex-Jet/Two"},
        {"TWO", "Second"},   // the last matching line wins
        {"NOB", "Nowhere"},  // empty fields are skipped: the next field moves up
    };
    for (const auto& c : cases) {
        char code[16];
        std::snprintf(code, sizeof code, "%s", c.first);
        EXPECT_STREQ(Utils_nomeLinea(code), c.second) << c.first;
    }
}

TEST_F(CallsignTest, NotFoundReturnsTheCallersPointer) {
    char code[] = "ZZZ";
    EXPECT_EQ(Utils_nomeLinea(code), code);
    EXPECT_TRUE(logHas("Vorlane:Airline 'ZZZ' not found in database"));
}

TEST_F(CallsignTest, DefunctStatusIsLogged) {
    char code[] = "OLD";
    EXPECT_STREQ(Utils_nomeLinea(code), "Oldie");
    EXPECT_TRUE(logHas("Vorlane:ICAO airline 'OLD'"));
    EXPECT_TRUE(logHas("[Defunct]"));
}

TEST_F(CallsignTest, MissingFileReturnsTheSearchCode) {
    std::remove((root_ + "/Resources/plugins/Vorlane/ICAOCodes.dat").c_str());
    char code[] = "baw";
    char* result = Utils_nomeLinea(code);
    EXPECT_NE(result, code);
    EXPECT_STREQ(result, "BAW");
    EXPECT_TRUE(logHas("ERROR: cannot open ICAOCodes.dat"));
}

// The shipped airline list of the sample scenery.
class CallsignSampleTest : public HostTest {};

TEST_F(CallsignSampleTest, WellKnownAirlines) {
    startSampleSim();
    const std::pair<const char*, const char*> cases[] = {
        {"BAW", "Speedbird"}, {"KLM", "KLM"},    {"DLH", "Lufthansa"},
        {"AAL", "American"},  {"UAL", "United"}, {"RYR", "Ryanair"},
    };
    for (const auto& c : cases) {
        char code[8];
        std::snprintf(code, sizeof code, "%s", c.first);
        EXPECT_STREQ(Utils_nomeLinea(code), c.second) << c.first;
    }
}

}  // namespace

TEST(FixedTextTest, CopiesAreCutToTheSizeLessOneAndAlwaysTerminated) {
    struct Case {
        const char* text;
        const char* stored;
        bool whole;
    };
    const Case cases[] = {
        {"09L", "09L", true}, {"1234", "1234", true}, {"12345", "1234", false}, {"", "", true}, {nullptr, "", true},
    };
    for (const Case& c : cases) {
        char field[5];
        std::memset(field, 'x', sizeof field);
        EXPECT_EQ(CopyText(field, c.text), c.whole) << (c.text ? c.text : "null");
        EXPECT_STREQ(field, c.stored);
    }
    char field[4] = "abc";
    EXPECT_FALSE(CopyText(field, std::string_view("RW16L", 5)));
    EXPECT_STREQ(field, "RW1");
    EXPECT_TRUE(CopyText(field, std::string("a")));
    EXPECT_STREQ(field, "a") << "nothing of the longer text before is left";
}

}  // namespace file_TextUtilsTest
