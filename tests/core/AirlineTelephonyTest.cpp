// Airline callsigns for speech: the title-casing, the rules of one ICAOCodes.dat line, the
// file read over the built-in rows, and the spoken callsign from the built-in rows alone
// and from the sample simulator's airline file.
#include <string>

#include "FreshFlight.h"
#include "TestSupport.h"
#include "traffic/AirlineTelephony.h"

namespace file_AirlineTelephonyTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

std::string airlineFile(const std::string& root) { return root + "/Resources/plugins/Vorlane/ICAOCodes.dat"; }

}  // namespace

TEST(AirlineTelephony, TitleCasing) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"RYANAIR", "Ryanair"},
        {"AIR PORTUGAL", "Air Portugal"},
        {"KLM", "KLM"},  // three letters alone: upper case
        {"klm", "KLM"},
        {"  ba  ", "BA"},      // trimmed first
        {"AB1", "Ab1"},        // a digit is not a letter: title-cased
        {"A B", "A B"},        // a separator: title-cased
        {"AL-AAS", "Al-Aas"},  // '-' and '/' separate words
        {"CARGO/EXPRESS", "Cargo/Express"},
        {"O'NEIL AIR", "O'neil Air"},  // after an apostrophe: lower case
        {"SKY4YOU", "Sky4you"},
        {"  ", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AirlineTelephony_TitleCase(c.in), c.out) << '"' << c.in << '"';
}

TEST(AirlineTelephony, OneLineOfTheAirlineFile) {
    struct Case {
        const char* line;
        AirlineLine result;
        const char* code;
        const char* value;
    };
    const Case cases[] = {
        {"DLH;Lufthansa;LUFTHANSA;Germany;LH;Active", AirlineLine::Stored, "DLH", "Lufthansa"},
        {"XYZ;Acme;  SPEEDY JET  ;;;", AirlineLine::Stored, "XYZ", "Speedy Jet"},
        {"xyz;Acme;ACME;;;", AirlineLine::Stored, "XYZ", "Acme"},
        // the status, in any case, anywhere in the sixth field
        {"XYZ;Acme;ACME;;;Defunct since 2001", AirlineLine::Inactive, "", ""},
        {"XYZ;Acme;ACME;;;ceased operations", AirlineLine::Inactive, "", ""},
        {"XYZ;Acme;ACME;;;INACTIVE", AirlineLine::Inactive, "", ""},
        {"XYZ;Acme;ACME;;;Active;defunct", AirlineLine::Inactive, "", ""},
        {"XYZ;Acme;ACME;defunct;", AirlineLine::Stored, "XYZ", "Acme"},  // no sixth field: no status
        // the name when the telephony field is blank or not closed by ';'
        {"XYZ;Acme Air Germany;;;;", AirlineLine::Stored, "XYZ", "Acme Air"},
        {"XYZ;Acme;ACME", AirlineLine::Stored, "XYZ", "Acme"},
        {"XYZ;Acme Air  germany ;   ;;;", AirlineLine::Stored, "XYZ", "Acme Air"},
        {"XYZ;Air UK;;;;", AirlineLine::Stored, "XYZ", "Air Uk"},  // "Air" alone is too short
        {"XYZ;Air France;;;;", AirlineLine::Stored, "XYZ", "Air France"},
        {"XYZ;Skyways United Kingdom;;;;", AirlineLine::Stored, "XYZ", "Skyways"},
        {"XYZ;AcmeGermany;;;;", AirlineLine::Stored, "XYZ", "Acmegermany"},  // no blank before it
        {"XYZ;Germany;;;;", AirlineLine::Stored, "XYZ", "Germany"},          // the country is the name
        {"XYZ;Nordic Air Spain;;;;", AirlineLine::Stored, "XYZ", "Nordic Air"},
        {"XYZ;   ;  ;;;", AirlineLine::NoValue, "", ""},
        // comments and malformed lines
        {"", AirlineLine::Comment, "", ""},
        {"# code;name;telephony", AirlineLine::Comment, "", ""},
        {"XYZ;Acme", AirlineLine::Malformed, "", ""},
        {"XY;Acme;ACME;;;", AirlineLine::Malformed, "", ""},
        {"XYZW;Acme;ACME;;;", AirlineLine::Malformed, "", ""},
        {" XYZ;Acme;ACME;;;", AirlineLine::Malformed, "", ""},
        {"XYZ", AirlineLine::Malformed, "", ""},
    };
    for (const Case& c : cases) {
        std::string code, value;
        EXPECT_EQ(AirlineTelephony_ParseLine(c.line, &code, &value), c.result) << c.line;
        EXPECT_EQ(code, c.code) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

using AirlineCallsignTest = FreshFlightTest;

// Without ICAOCodes.dat the fifteen built-in airlines serve.
TEST_F(AirlineCallsignTest, BuiltInAirlinesWithoutTheFile) {
    struct Case {
        const char* callsign;
        const char* spoken;
    };
    const Case cases[] = {
        {"DLH4AB", "Lufthansa #4AB#"},
        {"N123AB", "#N123AB#"},
        {"KLM", "KLM"},
        {"KLM1234", "KLM #1234#"},
        {"RYR123", "Ryanair #123#"},
        {"tap12", "Air Portugal #12#"},
        {"BAW", "Speedbird"},
        {"AFR1", "Airfrans #1#"},
        {"EZY25MK", "Easy #25MK#"},
        {"XYZ1", "#XYZ1#"},
        {"123", "#123#"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatCallsignForTTS(c.callsign), c.spoken) << c.callsign;
    EXPECT_EQ(FormatCallsignForTTS(nullptr), "");
    EXPECT_EQ(AirlineTelephony_Load().size(), 15u);
}

// A row of the file replaces the built-in one; inactive and malformed lines are skipped,
// the malformed ones named in one log line.
TEST_F(AirlineCallsignTest, FileRowsOverTheBuiltInOnes) {
    const std::string root = xpsim::simRoot();
    testsupport::writeFile(root, "Resources/plugins/Vorlane/ICAOCodes.dat",
                           "# code;name;telephony;country;IATA;status\n"
                           "RYR;Ryanair;BLUE HARP;Ireland;FR;Active\n"
                           "XYZ;Acme;ACME;;;Defunct since 2001\n"
                           "ACM;Acme Air Germany;;;;\n"
                           "ABC;Acme\n"
                           "ABD;Acme\n"
                           "QQQ;Quick;QUICK\n");
    EXPECT_EQ(FormatCallsignForTTS("RYR123"), "Blue Harp #123#");
    EXPECT_EQ(FormatCallsignForTTS("XYZ1"), "#XYZ1#");
    EXPECT_EQ(FormatCallsignForTTS("ACM77"), "Acme Air #77#");
    EXPECT_EQ(FormatCallsignForTTS("ABC1"), "#ABC1#");
    EXPECT_EQ(FormatCallsignForTTS("QQQ9"), "Quick #9#");
    EXPECT_EQ(FormatCallsignForTTS("DLH1"), "Lufthansa #1#");  // built-in, not in the file
    EXPECT_TRUE(
        logHas("ICAOCodes.dat: 2 line(s) without a three-letter code and a telephony field skipped, the "
               "first at line 5"));

    AirlineTelephonyMap map;
    EXPECT_EQ(AirlineTelephony_ReadFile(airlineFile(root), map), 3);
    EXPECT_EQ(AirlineTelephony_ReadFile(airlineFile(root) + ".missing", map), -1);
}

// The sample simulator's file, built from the OpenFlights list, for airlines checked by hand.
TEST_F(AirlineCallsignTest, SampleAirlineFile) {
    startSampleSim();
    testsupport::resetGlobalState();
    struct Case {
        const char* callsign;
        const char* spoken;
    };
    const Case cases[] = {
        {"EIN101", "Shamrock #101#"},                            // ICAO code, name, telephony, country, IATA, status
        {"THY1", "Turkair #1#"},      {"JAL5", "Japanair #5#"},  // a defunct row of JAL comes first
        {"SWR8", "Swiss #8#"},                                   // the defunct Swissair row is skipped
        {"ANA7", "All Nippon #7#"},   {"AAS12", "Al-Aas #12#"},
        {"KLM643", "KLM #643#"},      {"AAB1", "#AAB1#"},  // defunct only
        {"AAT1", "#AAT1#"},                                // code and name only
    };
    for (const Case& c : cases) EXPECT_EQ(FormatCallsignForTTS(c.callsign), c.spoken) << c.callsign;
    EXPECT_GT(AirlineTelephony_Load().size(), 800u);
}

}  // namespace file_AirlineTelephonyTest
