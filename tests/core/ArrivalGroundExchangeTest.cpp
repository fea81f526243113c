// The arrival ground exchange: the parking names as the radio says them, ground's
// instruction and the pilot's readback for each kind of name, the first call with the purge
// of the tower's stale vacate messages, the parking assignment (an earlier choice kept),
// the crossings at the route's start dropped, and the arrival route at Seattle-Tacoma (a
// reachable gate lit, an unreachable one instructed without lights).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AptDatFixtures.h"
#include "FreshFlight.h"
#include "GuideLights.h"
#include "RealTaxiAirports.h"
#include "TaxiSearchFrames.h"
#include "airport/AptDatIndex.h"
#include "atc/ArrivalGround.h"
#include "atc/DialogReconciler.h"
#include "atc/RunwayCrossingTracking.h"
#include "atc/UnauthorizedMoves.h"
#include "base/FixedText.h"
#include "base/FlatEarth.h"
#include "base/GeoConstants.h"
#include "base/GeoUtils.h"
#include "base/Random.h"
#include "base/TickState.h"
#include "radio/ATCPipeline.h"
#include "radio/PlayOut.h"
#include "taxi/DepartureTaxi.h"
#include "taxi/TaxiPath.h"
#include "taxi/TaxiRecords.h"
#include "taxi/TaxiRoute.h"

namespace file_ArrivalGroundExchangeTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr const char* kCallsign = "N738VL";

class ArrivalGroundExchangeTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        pipeline.clear();
        savedIndex_ = IcaoMap;
        pilotObj.SetData(47.4465f, -122.3142f, kCallsign);
        pilotObj.arrICAO = "KSEA";
        pilotObj.arrFullName = "Seattle Tacoma Intl";
        CopyText(pilotObj.depFullName, sizeof pilotObj.depFullName, "Boeing Field King Co Intl");
        CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "16R");
        pilotObj.HandoffTorreComunicato = true;
        pilotObj.flightPhase = FlightPhase::Landing;
        pilotObj.onGround = 1;
        pilotObj.arrivalAirport.airportFound = 1;
        pilotObj.arrivalAirport.groundFrequency = 121700.0;  // Seattle's ground takes the call
    }
    void TearDown() override {
        pipeline.clear();
        IcaoMap = savedIndex_;
        FreshFlightTest::TearDown();
    }
    // Ground's answer to the first call, as the call starts to play, and the frames its
    // route's searches take before it comes.
    static void answerInitialCall() {
        GroundInitialCallResponse(&pilotObj);
        testsupport::runTaxiSearchFrames();
    }

    static Parser::parking parkingNamed(const std::string& name, float lat = 47.44f, float lon = -122.30f) {
        Parser::parking p;
        p.name = name;
        p.lat = lat;
        p.lon = lon;
        p.heading = 45.0f;
        return p;
    }
    // The queued messages, oldest first (the queue is taken apart and put back).
    static std::vector<messaggio> queued() {
        std::vector<messaggio> out;
        while (!pipeline.isEmpty()) {
            const messaggio m = pipeline.dequeueNext();
            if (IsEmptyMessage(m)) break;
            out.push_back(m);
        }
        for (const messaggio& m : out) pipeline.enqueue(m);
        return out;
    }
    static void readSampleSeattle() {
        const std::string path = aptfixture::samplePath();
        ASSERT_EQ(pilotObj.arrivalAirport.readAptDat("KSEA", path, aptfixture::headerOffset(path, "KSEA"), 0.0f), 1);
    }
    static const Parser::parking& seattleParking(const std::string& name) {
        for (const auto& p : pilotObj.arrivalAirport.parkings)
            if (p.name == name) return p;
        ADD_FAILURE() << "no parking " << name;
        static Parser::parking none;
        return none;
    }

private:
    std::map<std::string, VK::AptDatIndex::Entry> savedIndex_;
};

TEST_F(ArrivalGroundExchangeTest, ParkingNamesAsTheRadioSaysThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"Gate_B-12", "gate b 12"}, {"A5", "a5"}, {"RAMP-1_2", "ramp 1 2"},         {"Stand_12-A-B", "stand 12 a-b"},
        {"S16a", "s16a"},           {"", ""},     {"Apron_East_3", "apron east_3"},
    };
    for (const auto& c : cases) EXPECT_EQ(ArrivalParkingSpokenName(c.first), c.second) << c.first;
}

// A parking's designators are read out in the phonetic alphabet, its words as words: never
// letter by letter, and never a runway's "center" for a C.
TEST_F(ArrivalGroundExchangeTest, ParkingNamesAreSpokenAsWordsAndSpelledDesignators) {
    const struct {
        const char* name;
        const char* shown;
        const char* spoken;
    } cases[] = {
        {"c12", "c12", "charlie one two"},
        {"remote 3", "remote 3", "remote tree"},
        {"gate c 4l", "gate c 4l", "gate charlie four lima"},
        {"start ramp 1", "start ramp 1", "start ramp one"},
        {"maintrm stt", "maintrm stt", "maintrm stt"},
        {"west ramp (ga) 1", "west ramp (ga) 1", "west ramp (ga) one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SpokenText said = ExpandSpokenMarkup(ArrivalParkingSpokenMarkup(c.name).c_str());
        EXPECT_EQ(said.display, c.shown);
        std::string speech = said.speech;
        while (!speech.empty() && speech.back() == ' ') speech.pop_back();
        EXPECT_EQ(std::regex_replace(speech, std::regex("  +"), " "), c.spoken);
    }
}

// Every phrase ground may draw, with the phraseology setting off and on, for a name that
// says what it is, a bare name and no parking; the readback for each.
TEST_F(ArrivalGroundExchangeTest, InstructionAndReadbackForEachKindOfParking) {
    struct Case {
        const char* aptDatName;  // null: no parking assigned
        bool nonStandard;
        std::set<std::string> instructions;
        const char* readback;
    };
    const Case cases[] = {
        {"Gate_B-12",
         false,
         {"N738VL, taxi to gate b 12", "N738VL, taxi to stand gate b 12", "N738VL, taxi to parking gate b 12"},
         "taxi to gate b 12, N738VL"},
        {"Gate_B-12",
         true,
         {"N738VL, taxi to gate b 12", "N738VL, taxi to stand gate b 12", "N738VL, taxi to parking gate b 12",
          "N738VL, parking gate b 12, taxi approved", "N738VL, make your way to gate b 12"},
         "taxi to gate b 12, N738VL"},
        // A bare name never follows "taxi to" on its own.
        {"A5", false, {"N738VL, taxi to parking a5", "N738VL, taxi to stand a5"}, "taxi to parking a5, N738VL"},
        {"A5",
         true,
         {"N738VL, taxi to parking a5", "N738VL, taxi to stand a5", "N738VL, parking a5, taxi approved",
          "N738VL, make your way to parking a5"},
         "taxi to parking a5, N738VL"},
        {nullptr,
         false,
         {"N738VL, taxi to parking of your choice", "N738VL, taxi to parking"},
         "taxi to parking of my choice, N738VL"},
        {nullptr,
         true,
         {"N738VL, taxi to parking of your choice", "N738VL, taxi to parking", "N738VL, make your way to parking"},
         "taxi to parking of my choice, N738VL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.aptDatName ? c.aptDatName : "(none)") + (c.nonStandard ? " non-standard" : ""));
        allowNonStandardPhraseology = c.nonStandard;
        std::set<std::string> heard;
        for (unsigned seed = 1; seed <= 60; ++seed) {
            pilotObj.finalParkingName.clear();
            if (c.aptDatName) ArrivalGround_TakeParking(&pilotObj, parkingNamed(c.aptDatName));
            pipeline.clear();
            Random_Seed(seed);
            answerInitialCall();
            const std::vector<messaggio> q = queued();
            ASSERT_EQ(q.size(), 1u);
            EXPECT_EQ(q[0].id, 820);
            EXPECT_TRUE(q[0].confirm);
            EXPECT_FALSE(q[0].isPilot);
            EXPECT_STREQ(q[0].response, "") << "the readback words its own text";
            EXPECT_EQ(q[0].onProcessed, &Ground_InitialCallReadback);
            EXPECT_EQ(q[0].onSayAgain, &Ground_InitialCallSayAgain);
            heard.insert(q[0].text);
        }
        EXPECT_EQ(heard, c.instructions);
        EXPECT_EQ(ComposeGroundArrivalReadback(&pilotObj), c.readback);
    }
}

// The first call: the airport the tower handed over from, the runway landed on and the
// parking; the tower's vacate messages still queued are dropped, the others kept.
TEST_F(ArrivalGroundExchangeTest, FirstCallNamesTheRunwayAndParkingAndDropsStaleTowerMessages) {
    for (int id : {770, 500, 780, 790}) {
        messaggio m = kEmptyMessage;
        m.id = id;
        pipeline.enqueue(m);
    }
    ArrivalGround_TakeParking(&pilotObj, parkingNamed("Gate_B-12"));
    Ground_InitialCall(&pilotObj);
    std::vector<messaggio> q = queued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].id, 500);
    EXPECT_EQ(q[1].id, 810);
    EXPECT_TRUE(q[1].isPilot);
    EXPECT_EQ(q[1].onProcessed, &GroundInitialCallResponse);
    EXPECT_TRUE(std::regex_match(
        std::string(q[1].text),
        std::regex("Seattle Tacoma Intl Ground, good (morning|afternoon|evening), N738VL, runway \\*16R\\* vacated, "
                   "request taxi to gate b 12")))
        << q[1].text;
    EXPECT_TRUE(pilotObj.serviceTerminated);

    // A bare designator is read out sign by sign; a name that says what it is, as words.
    const std::pair<const char*, const char*> named[] = {
        {"A5", "request taxi to parking #a5#$"},
        {"Terminal Gate 6", "request taxi to terminal gate 6$"},
    };
    for (const auto& n : named) {
        pipeline.clear();
        ArrivalGround_TakeParking(&pilotObj, parkingNamed(n.first));
        Ground_InitialCall(&pilotObj);
        ASSERT_EQ(queued().size(), 1u);
        EXPECT_TRUE(std::regex_search(std::string(queued()[0].text), std::regex(n.second))) << queued()[0].text;
    }
    ArrivalGround_TakeParking(&pilotObj, parkingNamed("Gate_B-12"));

    // Not handed over by the tower: the departure airport's name, nothing purged.
    pipeline.clear();
    pilotObj.HandoffTorreComunicato = false;
    pilotObj.finalParkingName.clear();
    messaggio stale = kEmptyMessage;
    stale.id = 770;
    pipeline.enqueue(stale);
    Ground_InitialCall(&pilotObj);
    q = queued();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_TRUE(std::regex_match(std::string(q[1].text),
                                 std::regex("Boeing Field King Co Intl Ground, good [a-z]+, N738VL, runway \\*16R\\* "
                                            "vacated, request taxi to parking")))
        << q[1].text;

    // The say-again sends the first call again.
    pipeline.clear();
    Ground_InitialCallSayAgain(&pilotObj);
    q = queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].id, 800);
    EXPECT_TRUE(q[0].isPilot);
    EXPECT_EQ(q[0].onProcessed, &Ground_InitialCall);
}

TEST_F(ArrivalGroundExchangeTest, AssignmentKeepsAnEarlierChoiceAndOtherwiseDrawsFromTheAirport) {
    const std::string dir = testsupport::makeTempDir("arrival-parking");
    const std::string apt = aptfixture::writeApt(dir,
                                                 "1 100 1 0 XTST Test Airport\n"
                                                 "1300 47.50000000 -122.20000000 135.50 gate jets Gate_B-12\n");
    VK::AptDatIndex::IndexSingle(apt, IcaoMap);
    pilotObj.arrICAO = "XTST";

    // An earlier choice stays, and the airport is not read again.
    pilotObj.finalParkingName = "a5";
    pilotObj.arrivalAirport.parkings = {parkingNamed("KEPT")};
    AssignArrivalParking(&pilotObj);
    EXPECT_EQ(pilotObj.finalParkingName, "a5");
    ASSERT_EQ(pilotObj.arrivalAirport.parkings.size(), 1u);
    EXPECT_EQ(pilotObj.arrivalAirport.parkings[0].name, "KEPT");

    // None yet: the airport is read and its one parking given, named as spoken.
    pilotObj.finalParkingName.clear();
    AssignArrivalParking(&pilotObj);
    EXPECT_EQ(pilotObj.finalParkingName, "gate b 12");
    EXPECT_STREQ(pilotObj.RunwayParking.name, "Gate");
    EXPECT_FLOAT_EQ(pilotObj.RunwayParking.lat, 47.5f);
    EXPECT_FLOAT_EQ(pilotObj.RunwayParking.lon, -122.2f);
    EXPECT_FLOAT_EQ(pilotObj.RunwayParking.heading, 135.5f);

    // An airport without parkings: nothing assigned.
    const std::string bare = aptfixture::writeApt(dir, "1 100 1 0 XBAR Bare Airport\n", "\r\n", "bare.dat");
    VK::AptDatIndex::IndexSingle(bare, IcaoMap);
    pilotObj.arrICAO = "XBAR";
    pilotObj.finalParkingName.clear();
    AssignArrivalParking(&pilotObj);
    EXPECT_TRUE(pilotObj.finalParkingName.empty());

    // An airport the index does not know: the model is kept (not emptied by a read of
    // nothing), the index gains no entry, and its parkings still serve.
    pilotObj.arrICAO = "XNONE";
    pilotObj.arrivalAirport.parkings = {parkingNamed("Stand_7")};
    AssignArrivalParking(&pilotObj);
    EXPECT_EQ(IcaoMap.count("XNONE"), 0u);
    EXPECT_EQ(pilotObj.finalParkingName, "stand 7");
    EXPECT_TRUE(logHas("arrival airport 'XNONE' is not in the airport index"));
}

// The start locations an airport places at its runways' hold-short lines, written among its
// stands, are never drawn for an arrival: ground sends it to a stand, not to wait at a
// runway's edge; with nothing else there, no parking is given.
TEST_F(ArrivalGroundExchangeTest, AssignmentNeverDrawsAStartAtAHoldShortLine) {
    const std::string dir = testsupport::makeTempDir("arrival-hold-short");
    const std::string apt = aptfixture::writeApt(dir,
                                                 "1 100 1 0 XHSL Hold Short Starts\n"
                                                 "1300 47.50100000 -122.20000000 90.00 misc jets Hold Short Rwy 36\n"
                                                 "1300 47.50000000 -122.20000000 135.50 gate jets Gate 4\n"
                                                 "1300 47.50200000 -122.20000000 0.00 misc jets Hold_Short 18\n"
                                                 "1300 47.50300000 -122.20000000 90.00 misc jets HOLD-SHORT RWY 9\n");
    const std::string only = aptfixture::writeApt(dir,
                                                  "1 100 1 0 XHSO Only Hold Short Starts\n"
                                                  "15 47.50100000 -122.20000000 90.00 Hold Short Rwy 36\n",
                                                  "\r\n", "only.dat");
    VK::AptDatIndex::IndexSingle(apt, IcaoMap);
    VK::AptDatIndex::IndexSingle(only, IcaoMap);
    std::set<std::string> given;
    for (unsigned seed = 1; seed <= 24; ++seed) {
        pilotObj.arrICAO = "XHSL";
        pilotObj.finalParkingName.clear();
        Random_Seed(seed);
        AssignArrivalParking(&pilotObj);
        given.insert(pilotObj.finalParkingName);
    }
    EXPECT_EQ(given, std::set<std::string>{"gate 4"});

    pilotObj.arrICAO = "XHSO";
    pilotObj.finalParkingName.clear();
    AssignArrivalParking(&pilotObj);
    EXPECT_TRUE(pilotObj.finalParkingName.empty()) << pilotObj.finalParkingName;
}

// The parking drawn is one a route can reach from the aircraft. The airport's painted lines
// make two parts: a taxiway beside runway 16/34 out to Ramp A, and a line far to the east
// with three stands no route from the runway reaches. Whatever the draw, ground gets Ramp A:
// on the ground beside the taxiway, on final before landing (the runway's part), and with
// the aircraft joining neither part (nothing near it, another runway): the east line's
// stands are reached from nowhere an aircraft leaves the runway.
TEST_F(ArrivalGroundExchangeTest, AssignmentDrawsAmongTheParkingsARouteReaches) {
    const std::string dir = testsupport::makeTempDir("arrival-reach");
    const std::string apt = aptfixture::writeApt(
        dir,
        "1 100 1 0 XTWO Two Parts\n"
        "100 30.00 1 0 0.25 0 0 0 16 47.51000000 -122.20000000 0 0 1 0 0 0 34 47.49000000 -122.20000000 0 0 1 0 0 "
        "0\n"
        "120 Taxiway A\n"
        "111 47.49500000 -122.19920000 1\n"
        "111 47.50000000 -122.19920000 1\n"
        "111 47.50500000 -122.19920000 1\n"
        "120 Ramp lead-in\n"
        "111 47.50000000 -122.19915000 1\n"
        "115 47.50000000 -122.19700000 1\n"
        "120 East line\n"
        "111 47.50000000 -122.19000000 1\n"
        "115 47.50000000 -122.18800000 1\n"
        "1300 47.50040000 -122.18950000 90.00 misc props Ramp B1\n"
        "1300 47.50000000 -122.19670000 90.00 misc props Ramp A\n"
        "1300 47.50040000 -122.18900000 90.00 misc props Ramp B2\n"
        "1300 47.50040000 -122.18850000 90.00 misc props Ramp B3\n");
    VK::AptDatIndex::IndexSingle(apt, IcaoMap);
    struct Case {
        const char* name;
        float lat, lon, heading;
        const char* runway;
    };
    const Case cases[] = {
        {"on the ground beside the taxiway", 47.5003f, -122.1992f, 0.0f, "16"},
        {"on final for 16", 47.5500f, -122.2000f, 180.0f, "16"},
        {"far from both parts, another runway", 47.6000f, -122.3000f, 180.0f, "09"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<std::string> given;
        for (unsigned seed = 1; seed <= 24; ++seed) {
            pilotObj.SetData(c.lat, c.lon, kCallsign);
            pilotObj.heading = c.heading;
            pilotObj.onGround = c.lat == 47.5003f ? 1 : 0;
            pilotObj.arrICAO = "XTWO";
            CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, c.runway);
            pilotObj.finalParkingName.clear();
            Random_Seed(seed);
            AssignArrivalParking(&pilotObj);
            given.insert(pilotObj.finalParkingName);
        }
        EXPECT_EQ(given, std::set<std::string>{"ramp a"});
    }
}

// The parking drawn at the landing clearance, the aircraft still on final, is checked again
// when ground answers from where the aircraft left the runway: at Paine Field (its network
// built from the painted lines, in parts the runway separates) a parking reached only
// across 16R, or along lines that join none the aircraft is on, is given up for one the
// route leads to, so the instruction's parking is where the lights go.
TEST_F(ArrivalGroundExchangeTest, AParkingDrawnOnFinalIsDrawnAgainWhenNoRouteLeadsThereFromTheExit) {
    VK::AptDatIndex::IndexSingle(aptfixture::fixturePath("KPAE-whole.dat"), IcaoMap);
    int redrawn = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        pipeline.clear();
        pilotObj.SetData(47.9725f, -122.2834f, kCallsign);  // 3 nm out on final for 16R
        pilotObj.heading = 182.0f;
        pilotObj.onGround = 0;
        pilotObj.arrICAO = "KPAE";
        pilotObj.HandoffTorreComunicato = true;
        CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "16R");
        pilotObj.finalParkingName.clear();
        Random_Seed(seed);
        AssignArrivalParking(&pilotObj);
        const std::string drawn = pilotObj.finalParkingName;
        ASSERT_FALSE(drawn.empty());
        // Off the runway to the east, where the landings leave it.
        pilotObj.lat = 47.90796;
        pilotObj.lon = -122.28469;
        pilotObj.heading = 123.0f;
        pilotObj.onGround = 1;
        answerInitialCall();
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u) << "no route to " << pilotObj.finalParkingName;
        const auto& end = pilotObj.taxiPoints.back();
        EXPECT_LT(TaxiDistanceNm(end.lat, end.lon, pilotObj.RunwayParking.lat, pilotObj.RunwayParking.lon) * 1852.0,
                  30.0);
        ASSERT_EQ(queued().size(), 1u);
        EXPECT_NE(std::string(queued()[0].text).find(pilotObj.finalParkingName), std::string::npos) << queued()[0].text;
        if (pilotObj.finalParkingName == drawn) continue;
        ++redrawn;
        // The same draw on final, and then the user picks that very parking on the map: it
        // is the user's choice now, kept although no route leads there.
        pipeline.clear();
        pilotObj.lat = 47.9725;
        pilotObj.lon = -122.2834;
        pilotObj.onGround = 0;
        pilotObj.finalParkingName.clear();
        Random_Seed(seed);
        AssignArrivalParking(&pilotObj);
        ASSERT_EQ(pilotObj.finalParkingName, drawn);
        const auto& parkings = pilotObj.arrivalAirport.parkings;
        const auto chosen = std::find_if(parkings.begin(), parkings.end(), [&](const Parser::parking& p) {
            return ArrivalParkingSpokenName(p.name) == drawn;
        });
        ASSERT_NE(chosen, parkings.end());
        ArrivalGround_TakeParking(&pilotObj, *chosen);
        pilotObj.lat = 47.90796;
        pilotObj.lon = -122.28469;
        pilotObj.onGround = 1;
        answerInitialCall();
        EXPECT_EQ(pilotObj.finalParkingName, drawn) << "the user's own choice is never drawn again";
    }
    EXPECT_GT(redrawn, 0) << "a draw on final fell on a parking the exit does not lead to";
}

// With the aircraft still on the runway it landed on (16R), the crossings at the route's
// start (route index 2 or less) of that runway (under either end's name) are its own exit:
// dropped, and the first one left becomes current. Another runway met as early, the
// parallel just beyond the exit, is a crossing all the same. Once the aircraft stands off
// the runway (beside it, past its far end), every crossing stays: the route crosses back.
TEST_F(ArrivalGroundExchangeTest, CrossingsAtTheRouteStartAreDroppedOnlyWhileOnTheRunway) {
    CopyText(pilotObj.RunwayArrival.name, "16R");
    pilotObj.RunwayArrival.lat = 47.46382f;
    pilotObj.RunwayArrival.lon = -122.31795f;
    pilotObj.RunwayArrival.heading = 180.0f;
    struct Case {
        std::vector<std::pair<std::string, int>> crossings;  // runway, route index
        int currentBefore;
        std::vector<int> left;
        int currentAfter;
    };
    const Case cases[] = {
        {{{"16R", 1}, {"16C", 5}, {"16L", 9}}, 0, {5, 9}, 0},
        {{{"34L", 0}, {"16R", 2}, {"16C", 3}}, 0, {3}, 0},
        {{{"16R", 1}, {"16R", 2}}, 0, {}, -1},
        // Nothing dropped: the current crossing stays where it was.
        {{{"16C", 3}, {"16L", 8}}, 1, {3, 8}, 1},
        {{}, -1, {}, -1},
        // Off 16R onto the taxiway that crosses 16C at once: that crossing is kept.
        {{{"16C", 1}, {"16L", 4}}, 0, {1, 4}, 0},
        {{{"16R", 1}, {"34C", 2}}, 0, {2}, 0},
    };
    for (const Case& c : cases) {
        pilotObj.runwayCrossings.clear();
        for (const auto& [name, index] : c.crossings) {
            pilot::runwayCrossing crossing;
            crossing.name = name;
            crossing.routeIndex = index;
            pilotObj.runwayCrossings.push_back(crossing);
        }
        const std::vector<pilot::runwayCrossing> before = pilotObj.runwayCrossings;
        // On the runway, 600 m down its centre line.
        pilotObj.lat = 47.46382 - 600.0 / 111195.0;
        pilotObj.lon = -122.31795;
        pilotObj.currentCrossingIndex = c.currentBefore;
        ArrivalGround_DropRunwayExitCrossings(&pilotObj);
        std::vector<int> left;
        for (const auto& crossing : pilotObj.runwayCrossings) left.push_back(crossing.routeIndex);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(pilotObj.currentCrossingIndex, c.currentAfter);
        // Off it: 60 m beside the centre line, then 0.5 nm before its threshold.
        for (const auto& [lat, lon] : {std::pair{47.46382 - 600.0 / 111195.0, -122.31795 + 60.0 / 75000.0},
                                       std::pair{47.46382 + 0.5 / 60.0, -122.31795}}) {
            pilotObj.lat = lat;
            pilotObj.lon = lon;
            pilotObj.runwayCrossings = before;
            pilotObj.currentCrossingIndex = c.currentBefore;
            ArrivalGround_DropRunwayExitCrossings(&pilotObj);
            EXPECT_EQ(pilotObj.runwayCrossings.size(), c.crossings.size());
            EXPECT_EQ(pilotObj.currentCrossingIndex, c.currentBefore);
        }
    }
}

// Off runway 16R at Seattle-Tacoma, to gate A5 on the far side of 16C and 16L: the route is
// built and lit, its crossings are found against the arrival airport, and the departure
// airport and runway are as they were. Gate A13 lies beyond the taxi network's reach: the
// instruction is given all the same, with no route and no lights.
TEST_F(ArrivalGroundExchangeTest, ArrivalRouteAtSeattleToAReachableAndAnUnreachableGate) {
    readSampleSeattle();
    pilotObj.lat = 47.44645290;
    pilotObj.lon = -122.31416267;
    pilotObj.heading = 90.0f;
    pilotObj.departureAirport.parkings = {parkingNamed("DEPARTURE")};
    CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "13R");

    ArrivalGround_TakeParking(&pilotObj, seattleParking("A5"));
    answerInitialCall();
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_NE(std::string(queued()[0].text).find("a5"), std::string::npos) << queued()[0].text;
    ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
    EXPECT_FALSE(taxiGuide.empty());
    EXPECT_EQ(drawTaxiGuide, 1);
    ASSERT_FALSE(pilotObj.runwayCrossings.empty()) << "16C and 16L lie between the exit and the gate";
    for (const auto& c : pilotObj.runwayCrossings) {
        EXPECT_GT(c.routeIndex, 2) << c.name;
        EXPECT_GE(c.guideIndex, 0) << c.name << ": its bar is matched onto the guide";
    }
    EXPECT_EQ(pilotObj.currentCrossingIndex, 0);
    EXPECT_STREQ(pilotObj.departureRunway, "13R");
    ASSERT_EQ(pilotObj.departureAirport.parkings.size(), 1u);
    EXPECT_EQ(pilotObj.departureAirport.parkings[0].name, "DEPARTURE");
    EXPECT_EQ(pilotObj.arrivalAirport.parkings.size(), 81u);

    developerDEBUG = true;
    pipeline.clear();
    ArrivalGround_TakeParking(&pilotObj, seattleParking("A13"));
    answerInitialCall();
    developerDEBUG = false;
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].id, 820);
    EXPECT_NE(std::string(queued()[0].text).find("a13"), std::string::npos) << queued()[0].text;
    EXPECT_TRUE(pilotObj.taxiPoints.empty());
    EXPECT_TRUE(taxiGuide.empty());
    EXPECT_TRUE(pilotObj.runwayCrossings.empty());
    EXPECT_TRUE(logHas("too far from taxi graph"));
}

// Off 16C at Seattle-Tacoma onto taxiway J, which meets 16L within a hundred metres: the
// route to gate A5 crosses 16L at its start, and that crossing stays, current, with its bar
// on the guide; the lights must not lead across 16L uncleared.
TEST_F(ArrivalGroundExchangeTest, ARunwayJustBeyondTheExitIsStillACrossing) {
    readSampleSeattle();
    pilotObj.lat = 47.45365165;
    pilotObj.lon = -122.30899719;
    pilotObj.heading = 60.0f;
    CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "16C");
    ArrivalGround_TakeParking(&pilotObj, seattleParking("A5"));
    answerInitialCall();
    ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
    ASSERT_EQ(pilotObj.runwayCrossings.size(), 1u);
    EXPECT_EQ(pilotObj.runwayCrossings[0].name, "16L");
    EXPECT_LE(pilotObj.runwayCrossings[0].routeIndex, 2) << "met at the route's start";
    EXPECT_GE(pilotObj.runwayCrossings[0].guideIndex, 0);
    EXPECT_EQ(pilotObj.currentCrossingIndex, 0);
}

// Altlichtenwarth (LOAR), a grass strip whose network is ten nodes: an aircraft that rolled
// off the end of 04 stands nearer the apron's node than any other, and the route to Ramp 4
// is that one node; the lights lead on from it to the stand, as from a longer route.
TEST_F(ArrivalGroundExchangeTest, ARouteOfOneNodeLeadsOnToTheStand) {
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
    ASSERT_TRUE(realtaxi::read(cut, "LOAR", &pilotObj.arrivalAirport));
    pilotObj.arrivalAirport.groundFrequency = 0.0;
    pilotObj.lat = 48.66842;
    pilotObj.lon = 16.82701;
    pilotObj.heading = 24.0f;
    CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "04");
    const Parser::parking* ramp4 = nullptr;
    for (const auto& p : pilotObj.arrivalAirport.parkings)
        if (p.name == "Ramp 4") ramp4 = &p;
    ASSERT_NE(ramp4, nullptr);
    const Parser::parking stand = *ramp4;
    ArrivalGround_TakeParking(&pilotObj, stand);
    ArrivalGround_BuildRoute(&pilotObj);
    ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
    EXPECT_NEAR(pilotObj.taxiPoints.back().lat, stand.lat, 1e-6);
    EXPECT_NEAR(pilotObj.taxiPoints.back().lon, stand.lon, 1e-6);
    EXPECT_GE(taxiGuide.size(), 2u);
}

// Balmaceda (SCBA), no hold line anywhere: an aircraft that landed on 09 and left it to the
// south on taxiway N, 55 m from the centre line, is taxied to Terminal 3 on the north side
// back across 09, whose way runs along the runway's south side to where it goes across. It
// holds where it stands, clear of the runway, and asks for the crossing there, rather than
// turning back 25 m to the route's point beside the runway (a turn wide enough to carry it
// onto 09 uncleared); the crossing's intersection is where the route goes over the centre
// line, not the point 45 m from that stop where it comes onto the runway's side.
TEST_F(ArrivalGroundExchangeTest, AnAircraftOffItsRunwayOnTheFarSideHoldsWhereItStands) {
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
    ASSERT_TRUE(realtaxi::read(cut, "SCBA", &pilotObj.arrivalAirport));
    const Parser& m = pilotObj.arrivalAirport;
    const Parser::runway* r09 = nullptr;
    for (const auto& e : m.runways)
        if (std::strcmp(e.name, "09") == 0) r09 = &e;
    ASSERT_NE(r09, nullptr);
    CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "09");
    pilotObj.RunwayArrival.lat = r09->lat;
    pilotObj.RunwayArrival.lon = r09->lon;
    pilotObj.RunwayArrival.heading = r09->heading;
    pilotObj.lat = -45.9165880;
    pilotObj.lon = -71.6962880;
    pilotObj.heading = 170.0f;
    pilotObj.HandoffTorreComunicato = true;
    pilotObj.targetRunwayVacated = 1;
    const Parser::parking* terminal = nullptr;
    for (const auto& p : m.parkings)
        if (p.name == "Terminal 3") terminal = &p;
    ASSERT_NE(terminal, nullptr);
    ArrivalGround_TakeParking(&pilotObj, *terminal);
    ArrivalGround_BuildRoute(&pilotObj);
    ASSERT_EQ(pilotObj.runwayCrossings.size(), 1u);
    pilot::runwayCrossing& c = pilotObj.runwayCrossings[0];
    EXPECT_EQ(c.name, "09");
    ASSERT_EQ(c.guideIndex, 0);
    EXPECT_LT(geo::FlatMetresF(c.holdShortLat, c.holdShortLon, pilotObj.lat, pilotObj.lon), 3.0f)
        << "held where it stands";
    const double perp = geo::FlatSignedPerp(
        geo::FlatOffsetWrapped(r09->lat, r09->lon, c.isectLat, c.isectLon, geo::kNmPerDegree), r09->heading);
    EXPECT_LT(std::fabs(perp) * 1852.0, 2.0) << "the intersection is on the centre line";

    // Stopped where it stands, it is holding short: no call, the crossing may be asked for.
    CopyText(pilotObj.nomeVolo, "N738VL");
    pilotObj.isTaxiingApproved = 1;
    pilotObj.onGround = 1;
    pilotObj.speed = 0.0f;
    pilotObj.isRadioBusy = 0;
    pipeline.clear();
    CheckIsOnHoldShortRunway(&pilotObj);
    EXPECT_TRUE(c.holdShortReached);
    EXPECT_TRUE(pipeline.isEmpty());
}

// The readback approves the arrival taxi and ends the service; it goes on ground, or on the
// tower where the arrival airport has no ground frequency, or, by a pilot who never called
// that tower, on whatever frequency the taxi instruction reached him.
TEST_F(ArrivalGroundExchangeTest, ReadbackApprovesTheArrivalTaxi) {
    struct Case {
        double ground;
        int towerCalled;
        FrequencyFilterType heardOn;
    };
    for (const Case& c : {Case{121700.0, 1, FrequencyFilterType::GROUND}, Case{0.0, 1, FrequencyFilterType::TOWER},
                          Case{0.0, 0, FrequencyFilterType::ALL}}) {
        SCOPED_TRACE(testing::Message() << c.ground << " tower called " << c.towerCalled);
        pipeline.clear();
        pilotObj.arrivalAirport.groundFrequency = c.ground;
        pilotObj.targetAirportTowerInitialCallDone = c.towerCalled;
        pilotObj.arrivalAirport.towerFrequency = 119900.0;
        pilotObj.isRadioBusy = 1;
        pilotObj.isOnHoldingPoint = 1;
        pilotObj.clearedToTakeOff = 1;
        pilotObj.isTaxiingApproved = 0;
        pilotObj.serviceTerminated = false;
        pilotObj.RunwayParking.id = 0;
        ArrivalGround_TakeParking(&pilotObj, parkingNamed("Gate_B-12"));
        Ground_InitialCallReadback(&pilotObj);
        const std::vector<messaggio> q = queued();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_STREQ(q[0].text, "taxi to gate b 12, N738VL");
        EXPECT_TRUE(q[0].isPilot);
        EXPECT_EQ(q[0].frequencyFilter, c.heardOn);
        EXPECT_TRUE(pilotObj.serviceTerminated);
        EXPECT_EQ(pilotObj.RunwayParking.id, 1);
        EXPECT_EQ(pilotObj.isOnHoldingPoint, 0);
        EXPECT_EQ(pilotObj.isTaxiingApproved, 1);
        EXPECT_EQ(pilotObj.clearedToTakeOff, 0);
        EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Arrival);
        EXPECT_EQ(pilotObj.isRadioBusy, 0);
    }
}

// The turn in degrees (0..180) from the leg a-b onto the leg b-c.
double turnAt(const pilot::linePoint& a, const pilot::linePoint& b, const pilot::linePoint& c) {
    const double cosLat = geo::CosDeg(b.lat);
    double d = std::fabs(geo::FlatBearing(a.lat, a.lon, b.lat, b.lon, cosLat) -
                         geo::FlatBearing(b.lat, b.lon, c.lat, c.lon, cosLat));
    d = std::fmod(d, 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// The route ground built from the exit's end: that point, then the taxi points (repeats of
// a point left out).
std::vector<pilot::linePoint> routeFrom(const pilot::linePoint& exitEnd) {
    std::vector<pilot::linePoint> route(1, exitEnd);
    for (const auto& q : pilotObj.taxiPoints)
        if (geo::FlatMetresF(route.back().lat, route.back().lon, q.lat, q.lon) > 0.01f) route.push_back(q);
    return route;
}

// No turn of the route by more than 120 degrees between legs longer than 2 m.
void expectNoTurnBack(const std::vector<pilot::linePoint>& route) {
    for (std::size_t k = 1; k + 1 < route.size(); ++k) {
        const pilot::linePoint &a = route[k - 1], &b = route[k], &n = route[k + 1];
        if (geo::FlatMetresF(a.lat, a.lon, b.lat, b.lon) <= 2.0f ||
            geo::FlatMetresF(b.lat, b.lon, n.lat, n.lon) <= 2.0f)
            continue;
        EXPECT_LE(turnAt(a, b, n), 120.0) << "at point " << k << " of " << route.size() << ", node " << b.index;
    }
}

// Lands on runway `runwayName` of `m`, rolls out 150 m past the threshold and then every
// 150 m, leaves by the exit ahead and has ground build the route from the exit's end to
// `stand`; `onRoute` is given the exit's end after each route is built. Returns the number of
// routes built.
template <typename OnRoute>
int fromEveryExit(const Parser& m, const Parser::parking& stand, const char* runwayName, OnRoute&& onRoute) {
    int endIndex = -1;
    for (std::size_t i = 0; i < m.runways.size(); ++i)
        if (std::strcmp(m.runways[i].name, runwayName) == 0) endIndex = static_cast<int>(i);
    if (endIndex < 0) {
        ADD_FAILURE() << "no runway " << runwayName;
        return 0;
    }
    const Parser::runway& end = m.runways[static_cast<std::size_t>(endIndex)];
    const Parser::runway& other = m.runways[static_cast<std::size_t>(endIndex ^ 1)];
    const double length = geo::FlatMetresF(end.lat, end.lon, other.lat, other.lon);
    int routes = 0;
    // Rolled out 150 m past the threshold, then every 150 m: off by the exit ahead.
    for (double along = 150.0; along < length - 60.0; along += 150.0) {
        pilotObj.arrivalAirport = m;
        pilotObj.departureAirport = Parser();
        CopyText(pilotObj.RunwayArrival.name, end.name);
        pilotObj.RunwayArrival.lat = end.lat;
        pilotObj.RunwayArrival.lon = end.lon;
        pilotObj.RunwayArrival.heading = end.heading;
        realtaxi::onCentreLine(end, along, &pilotObj.lat, &pilotObj.lon);
        pilotObj.heading = end.heading;
        if (!TracciaTaxiPathToRunwayExit(&pilotObj) || pilotObj.taxiPoints.size() < 2) continue;
        const pilot::linePoint exitEnd = pilotObj.taxiPoints.back();
        const pilot::linePoint exitBefore = pilotObj.taxiPoints[pilotObj.taxiPoints.size() - 2];
        pilotObj.lat = exitEnd.lat;
        pilotObj.lon = exitEnd.lon;
        pilotObj.heading = geo::FlatBearingF(exitBefore.lat, exitBefore.lon, exitEnd.lat, exitEnd.lon);
        ArrivalGround_TakeParking(&pilotObj, stand);
        ArrivalGround_BuildRoute(&pilotObj);
        ++routes;
        onRoute(exitEnd);
    }
    return routes;
}

}  // namespace

// Ground's route from each exit off a runway to a stand of a real airport (the world's data)
// ends on the stand without turning back into it and without leaving the scenery's
// pavement on the way in: at Seattle-Tacoma the route to B1 ran past it and folded back by
// 167 degrees, and the one to the GA ramp's Weyerhauser 2 crossed 47 m of grass; at
// Altlichtenwarth (LOAR) and at Boeing Field a stand whose heading is given as 0 (none)
// was entered by a 180-degree turn. The stands at Seattle-Tacoma and Boeing Field stand on
// the pavement the scenery draws; those of the grass strip at Altlichtenwarth do not, and
// the way into them is held to no pavement.
TEST_F(ArrivalGroundExchangeTest, TheWayIntoARealStandNeitherTurnsBackNorLeavesThePavement) {
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
    struct Case {
        const char* airport;
        const char* runway;
        const char* stand;
        bool paved;  // the stand stands on the scenery's pavement
    };
    const Case cases[] = {
        {"KSEA", "16L", "B1", true},
        {"KSEA", "16L", "GA Ramp (Weyerhauser 2)", true},
        {"LOAR", "04", "Ramp 3", false},
        {"KBFI", "13L", "MediVac", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.airport) + " " + c.runway + " to " + c.stand);
        Parser m;
        ASSERT_TRUE(realtaxi::read(cut, c.airport, &m));
        const auto stand = std::find_if(m.parkings.begin(), m.parkings.end(),
                                        [&](const Parser::parking& p) { return p.name == c.stand; });
        ASSERT_NE(stand, m.parkings.end());
        EXPECT_EQ(VK::TaxiPath::TaxiPavementCovers(m, stand->lat, stand->lon), c.paved);
        const int routes = fromEveryExit(m, *stand, c.runway, [&](const pilot::linePoint& exitEnd) {
            std::vector<pilot::linePoint> path(1, exitEnd);
            for (const auto& q : pilotObj.taxiPoints)
                if (geo::FlatMetresF(path.back().lat, path.back().lon, q.lat, q.lon) > 0.5f) path.push_back(q);
            ASSERT_GE(path.size(), 3u) << "from " << exitEnd.lat << " " << exitEnd.lon;
            EXPECT_LT(geo::FlatMetresF(path.back().lat, path.back().lon, stand->lat, stand->lon), 1.0f);
            // The last taxi node on, every leg into the stand: no fold back, no grass.
            std::size_t lastNode = 0;
            for (std::size_t k = 0; k < path.size(); ++k)
                if (path[k].index >= 0) lastNode = k;
            for (std::size_t k = std::max<std::size_t>(lastNode, 1); k + 1 < path.size(); ++k)
                EXPECT_LE(turnAt(path[k - 1], path[k], path[k + 1]), 120.0)
                    << "at point " << k << " of " << path.size();
            for (std::size_t k = lastNode; c.paved && k + 1 < path.size(); ++k)
                EXPECT_LE(
                    VK::TaxiPath::TaxiPavementGapM(m, path[k].lat, path[k].lon, path[k + 1].lat, path[k + 1].lon, 5.0),
                    5.0)
                    << "leg " << k << " of " << path.size();
        });
        EXPECT_GT(routes, 0);
    }
}

// An exit off a runway on a network built from the painted lines (no node marked as a
// runway's) whose aircraft is not clear of its runway at the exit's end is led on along the
// lines; that lead went on across the runway beyond, and the aircraft stood on it with
// ground's route beginning there: nobody held it short or cleared it across. From every roll
// out, the exit's lights now never go onto or across another runway and end clear of the
// runway landed on, and where ground's way in from there meets the other runway, the route
// crosses it held short and cleared:
// - Tri-Cities (tests/fixtures/apt/KPSC.dat): the line off the far end of 03L runs across the
//   end of the parallel 03R/21L to a node on its pavement, and the line beyond starts on its
//   other side (the network joins the two across the runway: the way in crosses it);
// - Los Angeles, 24R's last exit across 24L to the terminals; Prague, 22's exit onto 12/30;
//   Kolkata, 19L's exit onto 01L/19R (the world's data).
TEST_F(ArrivalGroundExchangeTest, TheExitLightsStopShortOfAnotherRunwayAndGroundClearsTheCrossing) {
    struct Case {
        const char* airport;
        bool fixture;       // tests/fixtures/apt/<airport>.dat, else the world's data
        const char* landed;
        const char* other;  // one end of the runway beyond
        const char* stand;
        bool crossed;       // some way in from an exit crosses the other runway
    };
    const Case cases[] = {
        {"KPSC", true, "03L", "21L", "GA Parking", true},
        {"KLAX", false, "24R", "24L", "FedEx", true},
        {"LKPR", false, "22", "12", "Cargo", false},
        {"VECC", false, "19L", "19R", "Ga Parking 1", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.airport) + " " + k.landed);
        Parser m;
        if (k.fixture) {
            const std::string path = aptfixture::fixturePath(std::string(k.airport) + ".dat");
            ASSERT_EQ(m.readAptDat(k.airport, path, aptfixture::headerOffset(path, k.airport), 0.0f), 1);
        } else {
            const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
            if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
            ASSERT_TRUE(realtaxi::read(cut, k.airport, &m));
        }
        int landedAt = -1, otherAt = -1;
        for (std::size_t i = 0; i < m.runways.size(); ++i) {
            if (std::strcmp(m.runways[i].name, k.landed) == 0) landedAt = static_cast<int>(i);
            if (std::strcmp(m.runways[i].name, k.other) == 0) otherAt = static_cast<int>(i);
        }
        ASSERT_GE(landedAt, 0);
        ASSERT_GE(otherAt, 0);
        const Parser::runway& landed = m.runways[static_cast<std::size_t>(landedAt)];
        const Parser::runway& far = m.runways[static_cast<std::size_t>(landedAt ^ 1)];
        Parser otherAlone;  // the other runway's row alone
        otherAlone.runways = {m.runways[static_cast<std::size_t>(otherAt & ~1)],
                              m.runways[static_cast<std::size_t>(otherAt | 1)]};
        const auto stand = std::find_if(m.parkings.begin(), m.parkings.end(),
                                        [&](const Parser::parking& p) { return p.name == k.stand; });
        ASSERT_NE(stand, m.parkings.end());
        const double length = geo::FlatMetresF(landed.lat, landed.lon, far.lat, far.lon);
        int exits = 0, crossed = 0;
        for (double along = 150.0; along < length - 60.0; along += 150.0) {
            SCOPED_TRACE("rolled out " + std::to_string(static_cast<int>(along)) + " m");
            pilotObj.arrivalAirport = m;
            pilotObj.departureAirport = Parser();
            CopyText(pilotObj.RunwayArrival.name, landed.name);
            pilotObj.RunwayArrival.lat = landed.lat;
            pilotObj.RunwayArrival.lon = landed.lon;
            pilotObj.RunwayArrival.heading = landed.heading;
            realtaxi::onCentreLine(landed, along, &pilotObj.lat, &pilotObj.lon);
            pilotObj.heading = landed.heading;
            if (!TracciaTaxiPathToRunwayExit(&pilotObj) || pilotObj.taxiPoints.size() < 2) continue;
            ++exits;
            const std::vector<pilot::linePoint> exit = pilotObj.taxiPoints;
            const pilot::linePoint& exitEnd = exit.back();
            for (std::size_t i = 0; i + 1 < exit.size(); ++i)
                EXPECT_FALSE(VK::TaxiPath::detail::LegMeetsRunway(m, exit[i].lat, exit[i].lon, exit[i + 1].lat,
                                                                  exit[i + 1].lon, landed.name))
                    << "exit leg " << i << " of " << exit.size() << " to " << std::setprecision(9) << exit[i + 1].lat
                    << " " << exit[i + 1].lon;
            EXPECT_TRUE(ArrivalRunwayVacatedAt(&pilotObj, exitEnd.lat, exitEnd.lon));

            pilotObj.lat = exitEnd.lat;
            pilotObj.lon = exitEnd.lon;
            const pilot::linePoint& before = exit[exit.size() - 2];
            pilotObj.heading = geo::FlatBearingF(before.lat, before.lon, exitEnd.lat, exitEnd.lon);
            pilotObj.targetRunwayVacated = 1;
            ArrivalGround_TakeParking(&pilotObj, *stand);
            ArrivalGround_BuildRoute(&pilotObj);
            if (pilotObj.taxiPoints.size() < 2) continue;
            std::vector<pilot::linePoint> way(1, exitEnd);
            way.insert(way.end(), pilotObj.taxiPoints.begin(), pilotObj.taxiPoints.end());
            bool meets = false;
            for (std::size_t i = 0; i + 1 < way.size() && !meets; ++i)
                meets = VK::TaxiPath::detail::LegMeetsRunway(otherAlone, way[i].lat, way[i].lon, way[i + 1].lat,
                                                             way[i + 1].lon);
            bool held = false;
            for (const pilot::runwayCrossing& c : pilotObj.runwayCrossings)
                held = held || c.name == otherAlone.runways[0].name || c.name == otherAlone.runways[1].name;
            crossed += meets ? 1 : 0;
            EXPECT_EQ(held, meets) << "route of " << pilotObj.taxiPoints.size() << " points from "
                                   << std::setprecision(9) << exitEnd.lat << " " << exitEnd.lon;
        }
        EXPECT_GT(exits, 0);
        EXPECT_EQ(crossed > 0, k.crossed);
    }
}

// Ground's route off a runway to a stand never runs past a junction onto a node the network
// links a few metres off it and turns back: at Providence (tests/fixtures/apt/KPVD.dat)
// taxiways V and N meet 10 m off runway 16/34's centre line, between two of its nodes that
// a runway edge joins, and the route from 05 to the north ramp came up V onto the centre
// line, out to that junction and back by 125 degrees onto the runway's next node; at
// Seattle-Tacoma from 16L the route came to taxiway Q's node, went 2.3 m back to the lit
// centre line's node the network links there and turned again by 126 degrees along it; at
// Providence from 34 to the gates the route ran 66 m out along N to where T meets it at an
// acute angle and came back along T by 150 degrees; at Seattle-Tacoma from 16L to S1 the
// route ran along the lit centre line onto the taxiway node 7 m beyond its end and came back
// along B by 174 degrees, where B runs 33 m off the line. From every exit, the route turns back
// nowhere by more than 120 degrees over legs longer than 2 m and ends on the stand; at
// Providence from 05 a route that crosses 16/34 (from the exits past it; from those short of
// it the way to the gates keeps clear of it) crosses it first.
TEST_F(ArrivalGroundExchangeTest, TheWayToAStandNeverRunsPastAJunctionAndBack) {
    struct Case {
        const char* airport;
        const char* file;  // a fixture, else the sample sim
        const char* runway;
        const char* stand;
        const char* crossed;  // the runway the route crosses first (null: not looked at)
    };
    const Case cases[] = {
        {"KPVD", "KPVD.dat", "05", "Gate 15", "16"},
        {"KPVD", "KPVD.dat", "05", "Gate 22", "16"},
        {"KPVD", "KPVD.dat", "34", "Gate 10", nullptr},
        {"KSEA", nullptr, "16L", "S2", nullptr},
        {"KSEA", nullptr, "16L", "A12", nullptr},
        {"KSEA", nullptr, "16L", "S1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.airport) + " " + c.runway + " to " + c.stand);
        const std::string path = c.file ? aptfixture::fixturePath(c.file) : aptfixture::samplePath();
        Parser m;
        ASSERT_EQ(m.readAptDat(c.airport, path, aptfixture::headerOffset(path, c.airport), 0.0f), 1);
        const auto stand = std::find_if(m.parkings.begin(), m.parkings.end(),
                                        [&](const Parser::parking& p) { return p.name == c.stand; });
        ASSERT_NE(stand, m.parkings.end());
        int crossing = 0;
        const int routes = fromEveryExit(m, *stand, c.runway, [&](const pilot::linePoint& exitEnd) {
            const std::vector<pilot::linePoint> route = routeFrom(exitEnd);
            ASSERT_GE(route.size(), 3u) << "from " << exitEnd.lat << " " << exitEnd.lon;
            EXPECT_LT(geo::FlatMetresF(route.back().lat, route.back().lon, stand->lat, stand->lon), 1.0f);
            if (c.crossed && !pilotObj.runwayCrossings.empty()) {
                ++crossing;
                EXPECT_EQ(pilotObj.runwayCrossings[0].name, c.crossed);
            }
            expectNoTurnBack(route);
        });
        EXPECT_GT(routes, 0);
        if (c.crossed) {
            EXPECT_GT(crossing, 0) << "no route crosses " << c.crossed;
        }
    }
}

// Ground's route from a runway exit begins where the aircraft reaches the taxiways over the
// pavement, never across the grass to a taxiway it could reach along them: at Seattle-Tacoma
// the high-speed exit off 16R onto Q ends heading 153 degrees with A11 and S2 behind it, and
// the route went 160 m straight back over the grass to P (an exit farther on, 200 m to a
// point on P); at Punta Arenas (SCCI) the route to the ramp starts began 227 m off over the
// grass from the taxiway the aircraft stood on. From every exit the first leg keeps to the
// pavement and the route turns back nowhere by more than 120 degrees over legs longer than
// 2 m.
TEST_F(ArrivalGroundExchangeTest, TheRouteOffAnExitBeginsOverThePavement) {
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
    struct Case {
        const char* airport;
        const char* runway;
        const char* stand;
    };
    const Case cases[] = {
        {"KSEA", "16R", "A11"},
        {"KSEA", "16R", "S2"},
        {"SCCI", "07", "Ramp Start 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.airport) + " " + c.runway + " to " + c.stand);
        Parser m;
        ASSERT_TRUE(realtaxi::read(cut, c.airport, &m));
        const auto stand = std::find_if(m.parkings.begin(), m.parkings.end(),
                                        [&](const Parser::parking& p) { return p.name == c.stand; });
        ASSERT_NE(stand, m.parkings.end());
        const int routes = fromEveryExit(m, *stand, c.runway, [&](const pilot::linePoint& exitEnd) {
            SCOPED_TRACE(testing::Message() << "from " << exitEnd.lat << " " << exitEnd.lon);
            ASSERT_TRUE(VK::TaxiPath::TaxiPavementCovers(m, exitEnd.lat, exitEnd.lon));
            const std::vector<pilot::linePoint> route = routeFrom(exitEnd);
            ASSERT_GE(route.size(), 3u);
            EXPECT_LT(geo::FlatMetresF(route.back().lat, route.back().lon, stand->lat, stand->lon), 1.0f);
            EXPECT_LE(VK::TaxiPath::TaxiPavementGapM(m, route[0].lat, route[0].lon, route[1].lat, route[1].lon, 0.0),
                      VK::TaxiPath::kOffPavementM)
                << "to " << route[1].name << " at " << route[1].lat << " " << route[1].lon;
            expectNoTurnBack(route);
        });
        EXPECT_GT(routes, 0);
    }
}

// A route that comes onto a runway over its end, along a taxi line painted in line with the
// runway, meets that runway as surely as one that comes on from the side: at Boscombe Down
// (tests/fixtures/apt/EGDM.dat, a network of painted lines alone) the line "rwy 05" runs
// along the narrow 05L/23R from 740 m beyond its 05L end to past its 23R end, and the way in
// from 23 to the HAS stands came up it onto the runway and along it end to end with no
// crossing: no hold short, no clearance. From every exit, a route that comes onto 05L/23R
// holds a crossing of it, met at the end it comes on over.
TEST_F(ArrivalGroundExchangeTest, ARouteOntoARunwayOverItsEndCrossesIt) {
    const std::string path = aptfixture::fixturePath("EGDM.dat");
    Parser m;
    ASSERT_EQ(m.readAptDat("EGDM", path, aptfixture::headerOffset(path, "EGDM"), 0.0f), 1);
    const auto stand = std::find_if(m.parkings.begin(), m.parkings.end(),
                                    [](const Parser::parking& p) { return p.name == "HAS 6"; });
    ASSERT_NE(stand, m.parkings.end());
    const Parser::runway* end05L = nullptr;
    const Parser::runway* end23R = nullptr;
    for (const auto& r : m.runways) {
        if (std::strcmp(r.name, "05L") == 0) end05L = &r;
        if (std::strcmp(r.name, "23R") == 0) end23R = &r;
    }
    ASSERT_TRUE(end05L != nullptr && end23R != nullptr);
    const double lengthM = geo::FlatMetresF(end05L->lat, end05L->lon, end23R->lat, end23R->lon);
    const double cosLat = geo::CosDeg(end05L->lat);
    const double h = end05L->heading * geo::kDegToRad;
    // Metres along 05L/23R from 05L's end, and aside from its centre line.
    const auto frame = [&](double lat, double lon, double* along, double* aside) {
        const double n = (lat - end05L->lat) * 111320.0, e = (lon - end05L->lon) * 111320.0 * cosLat;
        *along = n * std::cos(h) + e * std::sin(h);
        *aside = n * std::sin(h) - e * std::cos(h);
    };
    int meeting = 0;
    fromEveryExit(m, *stand, "23", [&](const pilot::linePoint& exitEnd) {
        SCOPED_TRACE(testing::Message() << "from " << exitEnd.lat << " " << exitEnd.lon);
        // A leg whose middle lies on the runway's centre line between its ends.
        const auto& pts = pilotObj.taxiPoints;
        bool onIt = false;
        for (std::size_t i = 1; i < pts.size(); ++i) {
            double along, aside;
            frame(0.5 * (pts[i - 1].lat + pts[i].lat), 0.5 * (pts[i - 1].lon + pts[i].lon), &along, &aside);
            onIt = onIt || (along > 30.0 && along < lengthM - 30.0 && std::fabs(aside) < 5.0);
        }
        if (!onIt) return;
        ++meeting;
        const auto crossing =
            std::find_if(pilotObj.runwayCrossings.begin(), pilotObj.runwayCrossings.end(),
                         [](const pilot::runwayCrossing& c) { return c.name == "05L" || c.name == "23R"; });
        ASSERT_NE(crossing, pilotObj.runwayCrossings.end()) << "no crossing of 05L/23R";
        EXPECT_FALSE(crossing->isTakeoffRunwayEntry);
        EXPECT_LT(geo::FlatMetresF(crossing->isectLat, crossing->isectLon, end05L->lat, end05L->lon), 20.0f)
            << "met where the route comes on over 05L's end";
    });
    EXPECT_GT(meeting, 0) << "no route from 23 runs along 05L/23R";
}

namespace {

// Barcelona (the world's data, a network of painted lines alone) with an aircraft that left
// 25R northwards off its 60 m wide pavement by the exit 2,430 m down, 110 m north of the
// centre line; ground's way in from there to a stand is built as the flight builds it.
class OffBarcelona25RNorth {
public:
    explicit OffBarcelona25RNorth(const realtaxi::Excerpt& cut) {
        if (!realtaxi::read(cut, "LEBL", &m_)) return;
        for (const auto& e : m_.runways)
            if (std::strcmp(e.name, "25R") == 0) r25R_ = &e;
    }
    bool ready() const { return r25R_ != nullptr; }
    double halfWidthM() const { return r25R_->width / 2.0; }
    // Metres from 25R's centre line, positive to the south.
    double aside(double lat, double lon) const {
        return geo::FlatSignedPerp(geo::FlatOffsetWrapped(r25R_->lat, r25R_->lon, lat, lon, geo::kNmPerDegree),
                                   r25R_->heading) *
               1852.0;
    }
    const Parser::parking* stand(const std::string& name) const {
        const auto s = std::find_if(m_.parkings.begin(), m_.parkings.end(),
                                    [&](const Parser::parking& p) { return p.name == name; });
        return s == m_.parkings.end() ? nullptr : &*s;
    }
    // Ground's way in to `stand`, in pilotObj's taxi points, crossings and taxiGuide.
    void routeTo(const Parser::parking& stand) const {
        pilotObj.arrivalAirport = m_;
        pilotObj.departureAirport = Parser();
        CopyText(pilotObj.RunwayArrival.name, "25R");
        pilotObj.RunwayArrival.lat = r25R_->lat;
        pilotObj.RunwayArrival.lon = r25R_->lon;
        pilotObj.RunwayArrival.heading = r25R_->heading;
        pilotObj.lat = 41.2975807;
        pilotObj.lon = 2.0767421;
        pilotObj.heading = 276.0f;
        pilotObj.targetRunwayVacated = 1;
        ArrivalGround_TakeParking(&pilotObj, stand);
        ArrivalGround_BuildRoute(&pilotObj);
    }

private:
    Parser m_;
    const Parser::runway* r25R_ = nullptr;
};

}  // namespace

// Off Barcelona's 25R to the north (see OffBarcelona25RNorth), the way in to a stand of T1,
// beyond 25R, came back up the exit onto the runway, and the crossing was held there, on the
// pavement's edge, 29 m from the centre line: the runway landed on stood in for the departure
// runway, and a departure runway's crossings were never moved back off a wide pavement. Now
// the crossing of 25R is no take-off entry and the aircraft holds short of it, and every
// light up to its stop, off the pavement.
TEST_F(ArrivalGroundExchangeTest, TheRunwayLandedOnMetAgainOnTheWayInIsHeldShortOffItsPavement) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
    const OffBarcelona25RNorth lebl(cut);
    ASSERT_TRUE(lebl.ready());
    const double halfWidthM = lebl.halfWidthM();
    ASSERT_GT(halfWidthM, 0.014 * 1852.0) << "wider than the band a route enters a runway by";
    ASSERT_LT(lebl.aside(41.2975807, 2.0767421), -halfWidthM - 50.0) << "north of 25R, clear of it";
    const Parser::parking* stand = lebl.stand("250 T1/R13");
    ASSERT_NE(stand, nullptr);
    ASSERT_GT(lebl.aside(stand->lat, stand->lon), halfWidthM) << "beyond 25R";
    lebl.routeTo(*stand);
    ASSERT_GE(pilotObj.taxiPoints.size(), 2u);

    ASSERT_FALSE(pilotObj.runwayCrossings.empty());
    const pilot::runwayCrossing& c = pilotObj.runwayCrossings[0];
    EXPECT_EQ(c.name, "25R");
    EXPECT_FALSE(c.isTakeoffRunwayEntry);
    EXPECT_LT(lebl.aside(c.holdShortLat, c.holdShortLon), -halfWidthM)
        << "held at " << std::setprecision(9) << c.holdShortLat << " " << c.holdShortLon;
    ASSERT_GE(c.guideIndex, 0);
    for (int g = 0; g <= c.guideIndex; ++g)
        EXPECT_LT(lebl.aside(taxiGuide[g].lat, taxiGuide[g].lon), -halfWidthM)
            << "light " << g << " of the " << c.guideIndex + 1 << " up to the stop";
}

// Off Barcelona's 25R to the north (see OffBarcelona25RNorth), the way in to stands of T2, on
// the same side, went back up the exit onto 25R's pavement and on over the runway or along
// it, to be held short of it first: the way in weighed a crossing of a runway no more than
// as many metres of taxiway, and the way over it was some metres shorter or turned less.
// Stands of each of T2's ramps that were led so: the way in now keeps north of 25R's
// pavement, with no crossing of it.
TEST_F(ArrivalGroundExchangeTest, TheWayInToAStandOnTheSideOfTheRunwayLandedOnNeverComesOntoIt) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
    const OffBarcelona25RNorth lebl(cut);
    ASSERT_TRUE(lebl.ready());
    for (const char* name : {"11 T2/R1", "V1 T2/R0", "B3 T2/R2"}) {
        SCOPED_TRACE(name);
        const Parser::parking* stand = lebl.stand(name);
        ASSERT_NE(stand, nullptr);
        ASSERT_LT(lebl.aside(stand->lat, stand->lon), -lebl.halfWidthM()) << "north of 25R";
        lebl.routeTo(*stand);
        ASSERT_GE(pilotObj.taxiPoints.size(), 2u);
        EXPECT_LT(
            geo::FlatMetresF(pilotObj.taxiPoints.back().lat, pilotObj.taxiPoints.back().lon, stand->lat, stand->lon),
            1.0f);
        for (const auto& p : pilotObj.taxiPoints)
            EXPECT_LT(lebl.aside(p.lat, p.lon), -lebl.halfWidthM())
                << std::setprecision(9) << "on 25R at " << p.lat << " " << p.lon;
        for (const auto& c : pilotObj.runwayCrossings) EXPECT_NE(c.name, "25R");
    }
}

// Strokes painted across a runway's edges, a few metres each (at Pago Pago a row of them down
// both sides of 05/23), lead nowhere; joined across the runway as if a taxiway went on there,
// they made a piece of network beside it that an exit could leave by. Rolled out 1,200 m and
// more down 23, the exit left ended in such a piece, on the runway's edge, and ground found no
// way from there to Gate 2: no lights to it. Now every exit leads to a route that ends at the
// stand (the world's data).
TEST_F(ArrivalGroundExchangeTest, NoExitLeadsIntoStrokesAcrossTheRunwaysEdgesThatGoNowhere) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
    Parser pagoPago;
    ASSERT_TRUE(realtaxi::read(cut, "NSTU", &pagoPago));
    for (const char* name : {"Gate 2", "Hanger Area 2"}) {
        SCOPED_TRACE(name);
        const auto stand = std::find_if(pagoPago.parkings.begin(), pagoPago.parkings.end(),
                                        [&](const Parser::parking& p) { return p.name == name; });
        ASSERT_NE(stand, pagoPago.parkings.end());
        const int routes = fromEveryExit(pagoPago, *stand, "23", [&](const pilot::linePoint& exitEnd) {
            ASSERT_GE(pilotObj.taxiPoints.size(), 2u) << "no way in from " << exitEnd.lat << " " << exitEnd.lon;
            EXPECT_LT(geo::FlatMetresF(pilotObj.taxiPoints.back().lat, pilotObj.taxiPoints.back().lon, stand->lat,
                                       stand->lon),
                      130.0f)
                << "from " << exitEnd.lat << " " << exitEnd.lon;
        });
        EXPECT_GT(routes, 0);
    }
}

// A stand ground may give an aircraft standing at the end of a runway exit (the stands it
// offers from there, as the parking map does) is one its lights lead to from there. At
// Kearney (KEAR) the three 'New Ramp Start' stands and at Tegel (EDDT) the military apron's
// stand D were offered from every exit off 18 and 08L, yet the way in was found to none of
// them: the lines at those exits join no stand's, and the stands offered were those joined
// from any runway's exits, where the route never starts once the aircraft is off its runway.
// The aircraft was told to taxi there and no light was laid. At Kaikohe (NZKK), Houston
// (KIAH) and Minneapolis (KMSP) the stands named are offered from no exit, so a stand drawn
// on final is drawn again at the first call to ground.
TEST_F(ArrivalGroundExchangeTest, AStandOfferedAtAnExitIsOneTheLightsLeadTo) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
    struct Case {
        const char* airport;
        const char* runway;
        const char* stand;
    };
    const Case cases[] = {
        {"KEAR", "18", "New Ramp Start 1"}, {"EDDT", "08L", "Military Apron: Stand D"},
        {"NZKK", "15", "GA_Ramp_13"},       {"KIAH", "08L", "Terminal B Remote Stand"},
        {"KMSP", "12R", "Gate G13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.airport) + " " + c.runway + " to " + c.stand);
        Parser m;
        ASSERT_TRUE(realtaxi::read(cut, c.airport, &m));
        const auto stand = std::find_if(m.parkings.begin(), m.parkings.end(),
                                        [&](const Parser::parking& p) { return p.name == c.stand; });
        ASSERT_NE(stand, m.parkings.end());
        const std::size_t k = static_cast<std::size_t>(stand - m.parkings.begin());
        const int routes = fromEveryExit(m, *stand, c.runway, [&](const pilot::linePoint& exitEnd) {
            bool offered = false;
            for (int category = -1; category <= SUPER; ++category)
                offered = offered || ArrivalParkingsOffered(m, c.runway, pilotObj.lat, pilotObj.lon,
                                                            TrueHeadingOf(&pilotObj), category)[k];
            if (!offered) return;
            const bool reached = pilotObj.taxiPoints.size() >= 2 &&
                                 geo::FlatMetresF(pilotObj.taxiPoints.back().lat, pilotObj.taxiPoints.back().lon,
                                                  stand->lat, stand->lon) < 3.0f;
            EXPECT_TRUE(reached) << "offered from the exit at " << std::setprecision(9) << exitEnd.lat << " "
                                 << exitEnd.lon << ", a route of " << pilotObj.taxiPoints.size() << " points";
        });
        EXPECT_GT(routes, 0);
    }
}

namespace {

// Metres off the centre line of `end`, to the left looking along it.
double offCentreLineM(const Parser::runway& end, double lat, double lon) {
    return geo::FlatSignedPerp(geo::FlatOffsetWrapped(end.lat, end.lon, lat, lon, geo::kNmPerDegree), end.heading) *
           geo::kMetresPerNm;
}

}  // namespace

// Cairns (YBCS, painted lines): an aircraft that swung off 15 to its west side turning round
// is taxied to GA Parking 2 back across 15, and the crossing's stop is the lights' first
// point, where it stood as it called. Rolling on while ground's instruction and the readback
// played, it was more than a few metres past that stop once the radio was free: never found
// holding short, it could not ask to cross, and no light led back. Now, stopped on the lights
// before 15 within the reach the crossing is asked for from, it holds short there and may ask;
// still rolling, off the lights, behind the stop or on 15's pavement it does not, and one that
// rolls onto 15 is called at once; one held short that goes on across uncleared is called
// once it is clear on the far side.
TEST_F(ArrivalGroundExchangeTest, AnAircraftRolledOnPastTheStopWhereTheWayInBeginsHoldsShortThere) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
    ASSERT_TRUE(realtaxi::read(cut, "YBCS", &pilotObj.arrivalAirport));
    const Parser& m = pilotObj.arrivalAirport;
    const auto r15 = std::find_if(m.runways.begin(), m.runways.end(),
                                  [](const Parser::runway& e) { return e.name == std::string("15"); });
    ASSERT_NE(r15, m.runways.end());
    CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, "15");
    pilotObj.RunwayArrival.lat = r15->lat;
    pilotObj.RunwayArrival.lon = r15->lon;
    pilotObj.RunwayArrival.heading = r15->heading;
    pilotObj.lat = -16.874110;
    pilotObj.lon = 145.746763;
    pilotObj.heading = 191.0f;
    pilotObj.targetRunwayVacated = 1;
    const auto stand = std::find_if(m.parkings.begin(), m.parkings.end(),
                                    [](const Parser::parking& p) { return p.name == "GA Parking 2"; });
    ASSERT_NE(stand, m.parkings.end());
    ArrivalGround_TakeParking(&pilotObj, *stand);
    ArrivalGround_BuildRoute(&pilotObj);
    ASSERT_FALSE(pilotObj.runwayCrossings.empty());
    pilot::runwayCrossing& c = pilotObj.runwayCrossings[0];
    ASSERT_EQ(c.name, "15");
    ASSERT_EQ(c.guideIndex, 0) << "the stop is where the aircraft stands";
    ASSERT_EQ(pilotObj.currentCrossingIndex, 0);
    ASSERT_GT(taxiGuide.size(), 10u);
    pilotObj.isTaxiingApproved = 1;
    pilotObj.onGround = 1;

    // Where the lights come onto 15's pavement (45 m wide), 5 m in.
    const double stopSide = offCentreLineM(*r15, taxiGuide[0].lat, taxiGuide[0].lon);
    double onPavementM = 0.0;
    while (onPavementM < 100.0) {
        const pilot::linePoint p = alongTheLightsFrom(0, onPavementM, 0.0);
        if (std::fabs(offCentreLineM(*r15, p.lat, p.lon)) < r15->width / 2.0 - 5.0) break;
        onPavementM += 1.0;
    }
    ASSERT_LT(onPavementM, 60.0);

    struct Case {
        const char* what;
        double alongM, sideM;
        float speed;  // m/s
        bool holds;
        int calls;
    };
    const Case cases[] = {
        {"at the stop", 0.0, 0.0, 0.0f, true, 0},
        {"rolled 15 m on, stopped", 15.0, 0.0, 0.0f, true, 0},
        {"rolled 25 m on, stopped 4 m beside the lights", 25.0, -4.0, 0.5f, true, 0},
        {"rolled 20 m on, still rolling", 20.0, 0.0, 5.0f, false, 0},
        {"15 m behind the stop", -15.0, 0.0, 0.0f, false, 0},
        {"15 m on, 15 m beside the lights", 15.0, 15.0, 0.0f, false, 0},
        {"on 15's pavement, stopped", onPavementM, 0.0, 0.0f, false, 0},
        {"on 15's pavement, rolling", onPavementM, 0.0, 5.0f, true, 1},
    };
    const auto placeAt = [&](double alongM, double sideM, float speed) {
        const pilot::linePoint p = alongTheLightsFrom(0, alongM, sideM);
        pilotObj.lat = p.lat;
        pilotObj.lon = p.lon;
        pilotObj.speed = speed;
        return offCentreLineM(*r15, p.lat, p.lon);
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.holdShortReached = false;
        pilotObj.isRadioBusy = 0;
        pipeline.clear();
        const double off = placeAt(k.alongM, k.sideM, k.speed);
        if (k.holds && k.calls == 0) {
            ASSERT_GT(off * stopSide, 0.0) << "on the stop's side";
            ASSERT_GT(std::fabs(off), r15->width / 2.0 + 3.0) << "off the pavement";
        }
        CheckIsOnHoldShortRunway(&pilotObj);
        EXPECT_EQ(c.holdShortReached, k.holds) << off << " m off the centre line";
        ASSERT_EQ(pipeline.size(), k.calls);
        if (k.calls == 0) {
            EXPECT_EQ(DialogReconciler_CrossingRequestReady(c, true), k.holds);
        } else {
            EXPECT_EQ(pipeline.peekNext().id, 889);
        }
    }

    // Held short 20 m on, the aircraft rolls on across 15 uncleared: ground calls it once it is
    // clear of 15 on the far side.
    c.holdShortReached = false;
    pilotObj.isRadioBusy = 0;
    pipeline.clear();
    placeAt(20.0, 0.0, 0.0f);
    CheckIsOnHoldShortRunway(&pilotObj);
    ASSERT_TRUE(c.holdShortReached);
    ASSERT_GT(m.groundFrequency, 0.0);
    pilotObj.actualFrequency = m.groundFrequency;
    for (double along = 20.0; along < onPavementM + 100.0 && !c.runwayVacated; along += 1.0) {
        placeAt(along, 0.0, 5.0f);
        cachedElapsedTime += 0.25f;
        RunwayCrossing_Track(&pilotObj);
    }
    ASSERT_TRUE(c.runwayVacated);
    EXPECT_TRUE(pipeline.isEmpty());
    UnauthorizedCrossing_Check(&pilotObj);
    ASSERT_EQ(pipeline.size(), 1);
    const messaggio call = pipeline.peekNext();
    EXPECT_EQ(call.id, 889);
    EXPECT_NE(std::string(call.text).find("you were not authorized to cross runway *15*"), std::string::npos)
        << call.text;
    pipeline.clear();
}

// A one-digit runway end named without its leading zero ("4", as at Vero Beach): landed on
// 22 and still on it, the route's meeting with "4" at its start is the runway being left,
// dropped like one with "22"; another runway met there is kept. Before, 22's other end was
// taken as "04" only, and the aircraft was told to hold short of the runway it stood on.
TEST_F(ArrivalGroundExchangeTest, TheRunwayLandedOnIsLeftWhateverTheSpellingOfItsOtherEnd) {
    struct Case {
        const char* landed;
        std::vector<std::pair<std::string, int>> crossings;  // runway, route index
        std::vector<int> left;
    };
    const Case cases[] = {
        {"22", {{"4", 1}, {"11R", 3}}, {3}},
        {"4", {{"22", 0}, {"4", 2}, {"29L", 4}}, {4}},
        {"4L", {{"22R", 1}, {"22L", 2}}, {2}},
        {"22R", {{"4L", 1}, {"4R", 2}}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.landed);
        CopyText(pilotObj.RunwayArrival.name, sizeof pilotObj.RunwayArrival.name, c.landed);
        pilotObj.RunwayArrival.lat = 27.66072f;
        pilotObj.RunwayArrival.lon = -80.41762f;
        pilotObj.RunwayArrival.heading = 180.0f;
        // On the runway, 600 m down its centre line.
        pilotObj.lat = 27.66072 - 600.0 / 111195.0;
        pilotObj.lon = -80.41762;
        pilotObj.runwayCrossings.clear();
        for (const auto& [name, index] : c.crossings) {
            pilot::runwayCrossing crossing;
            crossing.name = name;
            crossing.routeIndex = index;
            pilotObj.runwayCrossings.push_back(crossing);
        }
        pilotObj.currentCrossingIndex = 0;
        ArrivalGround_DropRunwayExitCrossings(&pilotObj);
        std::vector<int> left;
        for (const auto& crossing : pilotObj.runwayCrossings) left.push_back(crossing.routeIndex);
        EXPECT_EQ(left, c.left);
    }
}

// The aircraft standing at lat/lon, heading true, after landing on `end` of m's runways, its
// runway reported vacated, no stand given yet.
void standAfterLanding(const Parser& m, const Parser::runway& end, double lat, double lon, float heading) {
    pilotObj.arrivalAirport = m;
    pilotObj.departureAirport = Parser();
    CopyText(pilotObj.RunwayArrival.name, end.name);
    pilotObj.RunwayArrival.lat = end.lat;
    pilotObj.RunwayArrival.lon = end.lon;
    pilotObj.RunwayArrival.heading = end.heading;
    pilotObj.RunwayParking = pilot::runwayInfo();
    pilotObj.finalParkingName.clear();
    pilotObj.lat = lat;
    pilotObj.lon = lon;
    pilotObj.heading = heading;
    pilotObj.targetRunwayVacated = 1;
}

// The stands ground offers from where the aircraft stands, to an aircraft of any category.
std::vector<bool> offeredToSomeCategory(const Parser& m, const char* runway) {
    std::vector<bool> offered(m.parkings.size(), false);
    for (int category = -1; category <= SUPER; ++category) {
        const std::vector<bool> given =
            ArrivalParkingsOffered(m, runway, pilotObj.lat, pilotObj.lon, TrueHeadingOf(&pilotObj), category);
        if (given.size() != offered.size()) return given;
        for (std::size_t k = 0; k < given.size(); ++k) offered[k] = offered[k] || given[k];
    }
    return offered;
}

// Whether ground's way in, with stand p given, leads the lights to it.
bool wayInReaches(const Parser::parking& p) {
    ArrivalGround_TakeParking(&pilotObj, p);
    ArrivalGround_BuildRoute(&pilotObj);
    return pilotObj.taxiPoints.size() >= 2 &&
           geo::FlatMetresF(pilotObj.taxiPoints.back().lat, pilotObj.taxiPoints.back().lon, p.lat, p.lon) < 3.0f;
}

// Flying Cloud (KFCM, a route network): Kilo Lane and the wash bay each end a stub of the
// network a short way off a runway, and an aircraft that rolls off 28R (18) onto the stub's
// end stands on the stand. Ground offered that very stand, and its route was the one point
// where the aircraft stood: no light led anywhere. From there every stand offered is one
// the lights lead to, and without a stand given the lights lead to the nearest offered.
TEST_F(ArrivalGroundExchangeTest, NoStandIsOfferedWhereTheAircraftAlreadyStands) {
    const realtaxi::Excerpt& cut = realtaxi::excerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
    Parser m;
    ASSERT_TRUE(realtaxi::read(cut, "KFCM", &m));
    struct Case {
        const char* runway;
        double lat, lon;  // where it left the runway, on the stand
        const char* stand;
    };
    const Case cases[] = {
        {"28R", 44.831192, -93.460786, "Kilo Lane"},
        {"18", 44.822453, -93.456793, "Wash bay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.runway) + " onto " + c.stand);
        const auto end = std::find_if(m.runways.begin(), m.runways.end(),
                                      [&](const Parser::runway& e) { return e.name == std::string(c.runway); });
        ASSERT_NE(end, m.runways.end());
        const auto place = [&]() { standAfterLanding(m, *end, c.lat, c.lon, end->heading); };
        place();
        const std::vector<bool> offered = offeredToSomeCategory(m, c.runway);
        ASSERT_EQ(offered.size(), m.parkings.size());
        int routes = 0;
        for (std::size_t k = 0; k < m.parkings.size(); ++k) {
            const Parser::parking& p = m.parkings[k];
            if (p.name == c.stand) {
                EXPECT_FALSE(offered[k]) << "the stand it stands on";
            }
            if (!offered[k]) continue;
            place();
            const bool reached = wayInReaches(p);
            EXPECT_TRUE(reached) << "offered " << p.name << ", a route of " << pilotObj.taxiPoints.size() << " points";
            ++routes;
        }
        EXPECT_GT(routes, 0);
        // No stand given: the nearest offered, and lights that lead there.
        place();
        ArrivalGround_BuildRoute(&pilotObj);
        EXPECT_GE(pilotObj.taxiPoints.size(), 2u);
    }
}

// Saint John (CYSJ, painted lines): the lights off the end of 23 lead into a loop painted
// beside the threshold of 05, which joins nothing else, and stop on the runway's edge, where
// the aircraft still counts as on its runway: its route then starts from the runway's exits,
// the loop alone. Ground offered the FBO, the GA ramp and the terminal all the same (stands a
// route reaches from some other runway's exits), and laid no light to the one it gave. An
// aircraft on its runway is now offered only the stands a route from there reaches: none at
// the loop's end, and rolling out on 05, whose exits lead to the aprons, each offered stand is
// one the lights lead to.
TEST_F(ArrivalGroundExchangeTest, AnAircraftOnItsRunwayIsOfferedOnlyTheStandsItsRouteReaches) {
    const realtaxi::Excerpt& cut = realtaxi::paintedExcerpt(VORLANE_SOURCE_DIR);
    if (cut.path.empty()) GTEST_SKIP() << "no shared apt.dat";
    Parser m;
    ASSERT_TRUE(realtaxi::read(cut, "CYSJ", &m));
    struct Case {
        const char* runway;
        double lat, lon;  // where the aircraft stands, on the runway
        float heading;    // true
        bool anyOffered;
    };
    const Case cases[] = {
        {"23", 45.3026695, -65.8951804, 200.0f, false},  // the loop's end, on 23's edge
        {"05", 45.306999, -65.891039, 31.0f, true},      // rolling out on 05, 580 m down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("on ") + c.runway + " at " + std::to_string(c.lat) + " " + std::to_string(c.lon));
        const auto end = std::find_if(m.runways.begin(), m.runways.end(),
                                      [&](const Parser::runway& e) { return e.name == std::string(c.runway); });
        ASSERT_NE(end, m.runways.end());
        ASSERT_LE(std::fabs(offCentreLineM(*end, c.lat, c.lon)), end->width / 2.0 + 1.0) << "on the runway";
        const auto place = [&]() { standAfterLanding(m, *end, c.lat, c.lon, c.heading); };
        place();
        const std::vector<bool> offered = offeredToSomeCategory(m, c.runway);
        ASSERT_EQ(offered.size(), m.parkings.size());
        EXPECT_EQ(std::find(offered.begin(), offered.end(), true) != offered.end(), c.anyOffered);
        for (std::size_t k = 0; k < m.parkings.size(); ++k) {
            const Parser::parking& p = m.parkings[k];
            place();
            const bool reached = wayInReaches(p);
            EXPECT_EQ(offered[k], reached) << p.name << ": a route of " << pilotObj.taxiPoints.size() << " points";
        }
    }
}

}  // namespace file_ArrivalGroundExchangeTest
