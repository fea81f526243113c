// The Center of acc.dat: which line decides, how its frequency reads, the clash with the
// flight's own airports, and how a new Center is taken over only once confirmed.
#include "HostFixture.h"

#include "airport/CenterFrequencies.h"
#include "base/FilingState.h"
#include "base/FixedText.h"
#include "base/FirstFrameState.h"
#include "base/Pilot.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace file_CenterFrequenciesTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

class CenterFrequenciesTest : public HostTest {
protected:
    void SetUp() override {
        root_ = testsupport::makeTempDir("acc");
        startHost(root_);
        resetCenter();
    }
    void TearDown() override {
        resetCenter();
        HostTest::TearDown();
    }
    static void resetCenter() {
        pilotObj.frequenzaCenter = 0.0;
        pilotObj.frequenzaCenterIsfake = false;
        pilotObj.nomeFreqCenter[0] = '\0';
        pilotObj.centerCandidateFreq = 0.0;
        pilotObj.centerCandidateName[0] = '\0';
        pilotObj.centerCandidateConfirmCount = 0;
        pilotObj.departureAirport = Parser();
        pilotObj.arrivalAirport = Parser();
        pilotObj.flightPhase = FlightPhase::Departure;
        isFPFiled = 0;
        actualAptICAO[0] = '\0';
        pilotObj.depFullName[0] = '\0';
    }
    void writeAcc(const std::string& content) {
        testsupport::writeFile(root_ + "/Resources/plugins/Vorlane", "acc.dat", content);
    }
    static bool lookup(const char* code, double* khz, std::string* name) {
        char buf[64] = {};
        double f = -1.0;
        const bool found = Radio_LookupCenterFrequency(code, &pilotObj, f, buf, sizeof buf);
        *khz = f;
        *name = buf;
        return found;
    }
    // Runs an update with the departure airport as the code (before take-off, plan filed).
    static void updateFor(const char* code) {
        isFPFiled = 1;
        std::snprintf(actualAptICAO, sizeof actualAptICAO, "%s", code);
        Radio_settaFrequenzaCenter(&pilotObj);
    }
    std::string root_;
};

TEST_F(CenterFrequenciesTest, TheFirstLineNamingTheAirportDecides) {
    writeAcc(
        "KZSE:Seattle Center:125.100:KSEA KBFI\n"
        "::KZSE::Far Center::127.35::KPDX::extra\n"
        "KZOA:Oakland Center:133.0:KMFR\n"
        "KZLC:Salt Lake:127.3525:KBOI\n"
        "KZXX:Short Line:120.0\n"
        "KZYY:Mentions KEAT only here:124.5:KYKM\n"
        "KZZZ:Zero Led:012.5:KZZZ1\n"
        "KZSE:Second Seattle:128.300:KSEA\n");
    struct Case {
        const char* code;
        bool found;
        double khz;
        const char* name;
    };
    const Case cases[] = {
        {"KSEA", true, 125100, "Seattle Center"},
        {"KBF", true, 125100, "Seattle Center"},  // a substring of the airport list matches
        {"KPDX", true, 127350, "Far Center"},     // runs of ':' are one separator
        {"KMFR", true, 133000, "Oakland Center"},
        {"KBOI", true, 127352, "Salt Lake"},
        {"KZZZ1", true, 125000, "Zero Led"},  // below 99,999 times 10
        {"KZXX", false, 0, ""},               // fewer than four fields
        {"KEAT", false, 0, ""},               // in the line, not in the airport list
        {"-SEA", false, 0, ""},               // not a letter or digit first
        {"K", false, 0, ""},
        {"", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        double khz = 0;
        std::string name;
        EXPECT_EQ(lookup(c.code, &khz, &name), c.found);
        if (c.found) {
            EXPECT_EQ(khz, c.khz);
            EXPECT_EQ(name, c.name);
        } else {
            EXPECT_EQ(khz, -1.0) << "outputs untouched";
        }
    }
    double unused = 0;
    EXPECT_FALSE(Radio_LookupCenterFrequency(nullptr, &pilotObj, unused, nullptr, 0));
}

TEST_F(CenterFrequenciesTest, AFrequencyOfTheFlightsOwnAirportsIsNotUsedAndNoLaterLineIsTried) {
    writeAcc("KZSE:Seattle Center:119.900:KSEA\nKZSE:Other:125.1:KSEA\n");
    pilotObj.arrivalAirport.towerFrequency = 119900;
    double khz = 0;
    std::string name;
    EXPECT_FALSE(lookup("KSEA", &khz, &name));
    pilotObj.arrivalAirport.towerFrequency = 0;
    EXPECT_TRUE(lookup("KSEA", &khz, &name));
    EXPECT_EQ(khz, 119900);
}

// An entry whose frequency has no digits, or reads outside the air band, is no Center: the
// tower never hands the flight to "Seattle Center on 0.000", and the line is logged once.
TEST_F(CenterFrequenciesTest, AnEntryWithoutAValidFrequencyIsNoCenter) {
    const char* const bad[] = {"none", "---", "99.5", "137.0", "1"};
    for (const char* frequency : bad) {
        SCOPED_TRACE(frequency);
        resetCenter();
        writeAcc(std::string("KZSE:Seattle Center:") + frequency + ":KSEA\nKZSE:Later:125.1:KSEA\n");
        double khz = 0;
        std::string name;
        EXPECT_FALSE(lookup("KSEA", &khz, &name));
        EXPECT_EQ(khz, -1.0) << "outputs untouched";
        updateFor("KSEA");
        updateFor("KSEA");
        EXPECT_TRUE(pilotObj.frequenzaCenterIsfake) << "as with no entry: a Center stands in";
        EXPECT_STREQ(pilotObj.nomeFreqCenter, "KSEA Center");
        EXPECT_GE(pilotObj.frequenzaCenter, 118050.0);
        EXPECT_LE(pilotObj.frequenzaCenter, 135950.0);
        // A good lookup in between: the next bad entry is logged again.
        writeAcc("KZSE:Seattle Center:125.1:KBFI\n");
        EXPECT_TRUE(lookup("KBFI", &khz, &name));
    }
    int lines = 0;
    for (const std::string& l : xpsim::logLines())
        lines += l.find("has no valid frequency") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 5) << "one line for each bad entry, not one per lookup";
}

TEST_F(CenterFrequenciesTest, ANewCenterIsTakenOverOnlyAfterTwoLookupsFindIt) {
    writeAcc("A:Seattle Center:125.1:KSEA\nB:Portland Center:124.2:KPDX\nC:Oakland Center:127.95:KMFR\n");
    updateFor("KSEA");
    EXPECT_EQ(pilotObj.frequenzaCenter, 125100);
    EXPECT_STREQ(pilotObj.nomeFreqCenter, "Seattle Center");
    EXPECT_EQ(pilotObj.centerCandidateFreq, 0);

    pilotObj.flightPhase = FlightPhase::Enroute;  // the code is the departure airport only before take-off
    updateFor("KPDX");
    EXPECT_EQ(pilotObj.frequenzaCenter, 125100) << "still the departure airport's Center";

    pilotObj.flightPhase = FlightPhase::Departure;
    updateFor("KPDX");
    EXPECT_EQ(pilotObj.centerCandidateFreq, 124200);
    EXPECT_STREQ(pilotObj.centerCandidateName, "Portland Center");
    EXPECT_EQ(pilotObj.centerCandidateConfirmCount, 1);
    updateFor("KPDX");
    EXPECT_EQ(pilotObj.centerCandidateConfirmCount, 2);
    updateFor("KMFR");
    EXPECT_EQ(pilotObj.centerCandidateFreq, 127950);
    EXPECT_EQ(pilotObj.centerCandidateConfirmCount, 1);
    updateFor("KSEA");
    EXPECT_EQ(pilotObj.centerCandidateFreq, 0) << "back in the same sector: the candidate is dropped";
    EXPECT_EQ(pilotObj.frequenzaCenter, 125100);
}

// Where acc.dat knows no Center, one stands in: named after the airport, on the same
// frequency for that airport whatever the random generator draws, never on a frequency of
// the flight's own airports; a real Center replaces it before take-off.
TEST_F(CenterFrequenciesTest, WithoutAnEntryACenterStandsInTheSameOnEveryRunAndARealOneReplacesItBeforeTakeOff) {
    writeAcc("A:Seattle Center:125.1:KSEA\n");
    CopyText(pilotObj.depFullName, sizeof pilotObj.depFullName, "Xyz Field");
    std::srand(1);
    updateFor("KXYZ");
    const double generated = pilotObj.frequenzaCenter;
    EXPECT_TRUE(pilotObj.frequenzaCenterIsfake);
    EXPECT_STREQ(pilotObj.nomeFreqCenter, "Xyz Field Center");
    EXPECT_GE(generated, 118050);
    EXPECT_LE(generated, 135950);
    updateFor("KXYZ");
    EXPECT_EQ(pilotObj.frequenzaCenter, generated);
    for (unsigned seed : {2u, 3u, 77u}) {
        resetCenter();
        std::srand(seed);
        updateFor("KXYZ");
        EXPECT_EQ(pilotObj.frequenzaCenter, generated) << "the same airport, another run";
    }
    // A frequency of the flight's own airports is passed over.
    resetCenter();
    pilotObj.arrivalAirport.towerFrequency = generated;
    updateFor("KXYZ");
    EXPECT_NE(pilotObj.frequenzaCenter, generated);
    EXPECT_GE(pilotObj.frequenzaCenter, 118050);
    EXPECT_LE(pilotObj.frequenzaCenter, 135950);
    resetCenter();
    updateFor("KXYZ");

    pilotObj.flightPhase = FlightPhase::Airborne;
    updateFor("KXYZ");  // airborne the code is the nearest airport: none in an empty scenery
    EXPECT_EQ(pilotObj.frequenzaCenter, generated);

    pilotObj.flightPhase = FlightPhase::Departure;
    updateFor("KSEA");
    EXPECT_EQ(pilotObj.frequenzaCenter, 125100);
    EXPECT_FALSE(pilotObj.frequenzaCenterIsfake);

    // A missing file keeps the Center.
    std::remove((root_ + "/Resources/plugins/Vorlane/acc.dat").c_str());
    updateFor("KSEA");
    EXPECT_EQ(pilotObj.frequenzaCenter, 125100);
}

// The stand-in's channel is chosen free of the flight's airports' frequencies, but the
// arrival's are read only after the take-off (Bilbao to San Sebastian: the stand-in fell on
// San Sebastian's tower, and the approach was never handed over). Once they are known the
// Center moves off the shared channel: before the take-off at once, after it as a new
// sector, offered and confirmed on the next look (the hand-over then names the new channel);
// also once the clearance request has taken the stand-in's mark off, as it does.
TEST_F(CenterFrequenciesTest, ACenterThatSharesAnArrivalFrequencyMovesOffIt) {
    writeAcc("KZSE:Seattle Center:125.1:KSEA\n");
    struct Case {
        const char* name;
        bool airborne, markCleared;
    };
    for (const Case& c : {Case{"before the take-off", false, false}, Case{"after the take-off", true, false},
                          Case{"after the take-off, the mark cleared", true, true}}) {
        SCOPED_TRACE(c.name);
        resetCenter();
        updateFor("LEBB");
        ASSERT_TRUE(pilotObj.frequenzaCenterIsfake);
        const double first = pilotObj.frequenzaCenter;
        updateFor("LEBB");
        EXPECT_EQ(pilotObj.frequenzaCenter, first) << "nothing shared: the stand-in stays";
        EXPECT_EQ(pilotObj.centerCandidateFreq, 0.0);
        if (c.markCleared) pilotObj.frequenzaCenterIsfake = false;

        pilotObj.arrivalAirport.towerFrequency = first;  // the arrival, read: its tower on that channel
        pilotObj.arrivalAirport.approachFrequency = first + 100.0;  // and the next one up
        if (c.airborne) pilotObj.flightPhase = FlightPhase::Enroute;
        updateFor("LEBB");
        updateFor("LEBB");
        EXPECT_STREQ(pilotObj.nomeFreqCenter, "LEBB Center");
        if (!c.airborne) {
            EXPECT_NE(pilotObj.frequenzaCenter, first);
            EXPECT_NE(pilotObj.frequenzaCenter, first + 100.0);
            EXPECT_EQ(pilotObj.centerCandidateFreq, 0.0);
        } else {
            EXPECT_EQ(pilotObj.frequenzaCenter, first) << "the flight is told the new channel by a hand-over";
            EXPECT_NE(pilotObj.centerCandidateFreq, 0.0);
            EXPECT_NE(pilotObj.centerCandidateFreq, first);
            EXPECT_NE(pilotObj.centerCandidateFreq, first + 100.0);
            EXPECT_STREQ(pilotObj.centerCandidateName, "LEBB Center");
            EXPECT_EQ(pilotObj.centerCandidateConfirmCount, 2);
        }
    }
}

// After the take-off the Center is looked up for the nearest airport, which changes along the
// way: the channel a shared Center moves to is the same on every look wherever the flight
// is, so the move is confirmed (with a channel drawn by the nearest airport it was offered
// anew, unconfirmed, each time that airport changed).
TEST_F(CenterFrequenciesTest, ACenterMovingOffASharedChannelIsConfirmedAsTheNearestAirportChanges) {
    writeAcc("KZSE:Seattle Center:125.1:KSEA\n");
    testsupport::writeFile(root_, "Global Scenery/Global Airports/Earth nav data/apt.dat",
                           "I\n1200 Version - made for a test\n"
                           "1 100 0 0 AAAA Alpha\n1302 datum_lat 10.0\n1302 datum_lon 10.0\n"
                           "1 100 0 0 BBBB Bravo\n1302 datum_lat 10.0\n1302 datum_lon 10.6\n99\n");
    startHost(root_);
    updateFor("LEBB");
    const double first = pilotObj.frequenzaCenter;
    pilotObj.arrivalAirport.towerFrequency = first;
    pilotObj.flightPhase = FlightPhase::Enroute;
    pilotObj.lat = 10.0;
    for (const double lon : {10.05, 10.55}) {  // nearest Alpha, then Bravo
        pilotObj.lon = lon;
        Radio_settaFrequenzaCenter(&pilotObj);
    }
    EXPECT_NE(pilotObj.centerCandidateFreq, 0.0);
    EXPECT_NE(pilotObj.centerCandidateFreq, first);
    EXPECT_EQ(pilotObj.centerCandidateConfirmCount, 2);
}

}  // namespace

}  // namespace file_CenterFrequenciesTest
