// The taxi clearance's wording: the reciprocal runway designator, the via text walked from
// the route's nearer end with repeats, markers and runway names left out, the choice of
// hold short / contact tower / report ready with each case's readback; the at-runway test
// and the withdrawal of a taxi approval before a new clearance.
#include <cstdlib>
#include <string>
#include <vector>

#include "FreshFlight.h"
#include "atc/ATCFlowState.h"
#include "atc/DepartureTaxiRoute.h"
#include "atc/GroundApprovals.h"
#include "atc/TaxiClearance.h"
#include "base/DataRefs.h"
#include "base/FixedText.h"
#include "base/Random.h"
#include "radio/ATCPipeline.h"
#include "taxi/TaxiRoute.h"

namespace file_TaxiClearanceTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kAirportLat = 47.45, kAirportLon = -122.30;

class TaxiClearanceTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        pilotObj.SetData(static_cast<float>(kAirportLat), static_cast<float>(kAirportLon), "N738VL");
        pilotObj.lat = kAirportLat;
        pilotObj.lon = kAirportLon;
        CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, "27");
        pilotObj.departureAirport.towerFrequency = 118100;
        actualFrequency = 121700;
    }
    void TearDown() override {
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        FreshFlightTest::TearDown();
    }

    // Taxi points with the given names, laid out eastwards from the aircraft, or westwards
    // towards it (so the far end comes first).
    static void route(const std::vector<std::string>& names, bool farEndFirst = false) {
        pilotObj.taxiPoints.clear();
        const int n = static_cast<int>(names.size());
        for (int i = 0; i < n; ++i) {
            const int step = farEndFirst ? n - i : i + 1;
            pilotObj.AddTaxiPoint(0, i, 0.0f, names[i].c_str(), 0, kAirportLat, kAirportLon + 0.001 * step);
        }
    }
    static pilot::runwayCrossing crossing(const char* name, bool takeoffEntry = false) {
        pilot::runwayCrossing c;
        c.name = name;
        c.isTakeoffRunwayEntry = takeoffEntry;
        return c;
    }
    // The departure runway slot at a point east of the aircraft.
    static void departureRunwayAt(double eastNm) {
        auto& slot = pilotObj.RunwayDeparture;
        CopyText(slot.name, sizeof slot.name, pilotObj.departureRunway);
        slot.lat = static_cast<float>(kAirportLat);
        slot.lon = static_cast<float>(kAirportLon + eastNm / 60.0 / 0.6756);  // cos(47.45)
        slot.heading = 270.0f;
    }
};

// L and R swap; C, and T (a runway numbered by its true heading, in the far north), stay.
TEST_F(TaxiClearanceTest, ReciprocalDesignators) {
    const std::pair<const char*, const char*> cases[] = {
        {"27L", "09R"}, {"09R", "27L"}, {"16C", "34C"}, {"36", "18"},   {"18", "36"},
        {"9", "27"},    {"04L", "22R"}, {"0", ""},      {"", ""},       {"H1", ""},
        {"27X", "09"},  {"12T", "30T"}, {"30T", "12T"}, {"05T", "23T"}, {"36T", "18T"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReciprocalRunwayDesignator(c.first), c.second) << c.first;
    EXPECT_EQ(ReciprocalRunwayDesignator(nullptr), "");
}

TEST_F(TaxiClearanceTest, ViaTextDropsRepeatsMarkersAndTheDepartureRunway) {
    struct Case {
        const char* runway;
        std::vector<std::string> names;
        bool farEndFirst;
        const char* via;
    };
    const Case cases[] = {
        {"27", {"A", "A", "", "HOLD_SHORT", "B", "27/09", "B", "C"}, false, "A, B, C"},
        {"27", {"", "A", " ", "RUNWAY_THRESHOLD", "27", "09", "09/27", "B3"}, false, "A, B3"},
        // A name comes back after another one: said again.
        {"27", {"A", "B", "A"}, false, "A, B, A"},
        // The aircraft is nearer the last point: the list is read from there.
        {"27", {"C", "B", "B", "A"}, true, "A, B, C"},
        {"27L", {"K", "27L/09R", "09R", "27L", "27R", "L"}, false, "K, 27R, L"},
        // No runway chosen: nothing is taken for a runway name.
        {"    ", {"A", "27/09", "B"}, false, "A, 27/09, B"},
        // Unnamed edges ("*" in apt.dat) and markup characters never reach the phrase.
        {"27", {"*", "CL", "*", "CL", "*", "B", "C#1", "@D*"}, false, "B, C1, D"},
        // Centre-line nodes the reader added between the named ones (Seattle gate A1 to
        // 16L): the taxiway on both sides of one is said once.
        {"16L", {"CL", "B", "CL", "B", "CL", "A", "CL"}, false, "B, A"},
        {"27", {"HOLD_SHORT"}, false, ""},
        {"27", {"Q"}, false, "Q"},
        // A name longer than any taxiway's is cut to 16 characters, at whole characters;
        // two that differ only beyond the cut are one name.
        {"27", {std::string(300, 'W'), "B"}, false, "WWWWWWWWWWWWWWWW, B"},
        {"27", {std::string(300, 'W') + "1", std::string(300, 'W') + "2"}, false, "WWWWWWWWWWWWWWWW"},
        {"27",
         {"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3"
          "\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"},
         false,
         "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3"
         "\x84\xC3\x84\xC3\x84"},
        {"27", {"Taxilane Golf 12"}, false, "Taxilane Golf 12"},
        {"27", {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.via);
        CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, c.runway);
        route(c.names, c.farEndFirst);
        EXPECT_EQ(BuildTaxiViaText(&pilotObj), c.via);
    }
}

// Names with no letter or digit (unnamed edges marked "." in some sceneries) are never said,
// and neither is another runway the route crosses, whatever the scenery calls its edge: the
// airport's runway ends and the route's crossings tell which names are runways.
TEST_F(TaxiClearanceTest, ViaTextLeavesOutMarksAndOtherRunways) {
    struct Case {
        std::vector<std::string> runwayEnds;  // the airport's
        std::vector<std::string> crossings;
        std::vector<std::string> names;
        const char* via;
    };
    const Case cases[] = {
        // Bratislava, stand 9 to runway 04.
        {{"13", "31", "04", "22"}, {}, {".", ".", ".", "A", "B", "C", ".", "D"}, "A, B, C, D"},
        {{}, {}, {"-", "A", "/", " . ", "B", "\xC3\x84"}, "A, B, \xC3\x84"},
        // Across runway 07/25 on taxiway E: E is said once, the runway as the crossing only.
        {{"27", "09", "07", "25"}, {"07"}, {"E", "07 25", "E"}, "E"},
        {{"27", "09", "07", "25"}, {}, {"E", "07/25", "F", "25-07", "G", "07"}, "E, F, G"},
        {{"27", "09", "16L", "34R"}, {}, {"K", "16L/34R", "L"}, "K, L"},
        // No runway end known: a crossing's runway still is one.
        {{}, {"16L"}, {"K", "16L", "L"}, "K, L"},
        // Names that only look like runways are taxiways.
        {{"27", "09", "07", "25"}, {}, {"A-1", "07 26", "7", "Taxilane 25"}, "A-1, 07 26, 7, Taxilane 25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.via);
        pilotObj.departureAirport.runways.clear();
        for (const std::string& end : c.runwayEnds) {
            Parser::runway r;
            CopyText(r.name, sizeof r.name, end.c_str());
            pilotObj.departureAirport.runways.push_back(r);
        }
        pilotObj.runwayCrossings.clear();
        for (const std::string& name : c.crossings) pilotObj.runwayCrossings.push_back(crossing(name.c_str()));
        route(c.names);
        EXPECT_EQ(BuildTaxiViaText(&pilotObj), c.via);
    }
}

// On a network built from the painted lines (no taxi route rows) the names are the lines'
// own texts, as the world's sceneries write them: only those written as taxiway designators
// are said. The same names on a network of route rows are the scenery's taxiway names.
TEST_F(TaxiClearanceTest, OnPaintedLinesOnlyTaxiwayDesignatorsAreSaid) {
    const std::vector<std::string> names = {"86",   "Edge Line", "K CL", "A",       "ramp", "B3", "Dashed Line",
                                            "N12",  "a",         "RC",   "Cl",      "AB",   "R2", "hold short",
                                            "ABCD", "C123",      "D2E",  "Cargo-1", "CL"};
    pilotObj.departureAirport.puntiTaxi.resize(1);
    route(names);
    EXPECT_EQ(BuildTaxiViaText(&pilotObj), "A, B3, N12, RC, AB, R2");
    pilotObj.departureAirport.taxiEdges.resize(1);
    EXPECT_EQ(BuildTaxiViaText(&pilotObj),
              "86, Edge Line, K CL, A, ramp, B3, Dashed Line, N12, a, RC, Cl, AB, R2, hold short, ABCD, C123, D2E, "
              "Cargo-1");
}

TEST_F(TaxiClearanceTest, TheCaseFollowsTheCrossingsAndTheTunedFrequency) {
    struct Case {
        const char* label;
        std::vector<pilot::runwayCrossing> crossings;
        double tuned;
        const char* via;
        int variant;
        char kind;
        const char* text;
        const char* readback;
    };
    departureRunwayAt(1.0);
    // The entry onto the departure runway at its threshold.
    pilot::runwayCrossing thresholdEntry = crossing("27", true);
    thresholdEntry.isectLat = pilotObj.RunwayDeparture.lat;
    thresholdEntry.isectLon = pilotObj.RunwayDeparture.lon;
    const Case cases[] = {
        {"first crossing held even with the departure runway entered later",
         {crossing("16L"), thresholdEntry},
         121700,
         "A, B",
         0,
         'a',
         "N738VL, taxi via A, B, hold short runway *16L*",
         "Via A, B, hold short runway *16L*, N738VL."},
        {"hold short without a via text",
         {crossing("16L")},
         118100,
         "",
         1,
         'a',
         "Taxi to holding point, hold short runway *16L*, N738VL",
         "Hold short runway *16L*, N738VL."},
        {"entry at the threshold needs no hold short: contact tower",
         {thresholdEntry},
         121700,
         "A",
         0,
         'b',
         "N738VL, taxi to holding point runway *27* via A. Contact tower on #118.100# at the holding point",
         "Taxi to holding point runway *27* via A. Contact tower on #118.100# at the holding point, N738VL."},
        {"no route at all",
         {},
         121700,
         "",
         2,
         'b',
         "N738VL, runway *27*, taxi to holding point. Contact tower on #118.100#",
         "Taxi to holding point runway *27*. Contact tower on #118.100# at the holding point, N738VL."},
        {"on the tower's frequency already: report ready",
         {},
         118100,
         "A, B",
         1,
         'c',
         "Taxi via A, B to holding point runway *27*, N738VL. Report when ready",
         "Taxi to holding point runway *27* via A, B, N738VL."},
        {"report ready without a via text, non-standard variant",
         {},
         118100,
         "",
         4,
         'c',
         "Taxi runway *27*, N738VL",
         "Taxi to holding point runway *27*, N738VL."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pilotObj.runwayCrossings = c.crossings;
        actualFrequency = c.tuned;
        const TaxiClearanceWording w = ComposeTaxiClearance(&pilotObj, c.via, c.variant);
        EXPECT_EQ(w.kind, c.kind);
        EXPECT_EQ(w.text, c.text);
        EXPECT_EQ(w.readback, c.readback);
    }
}

// An entry onto the departure runway well past its threshold is a clearance of its own, so
// the aircraft is held short of the departure runway there.
TEST_F(TaxiClearanceTest, AnEntryAwayFromTheThresholdIsHeldShort) {
    departureRunwayAt(1.0);
    pilot::runwayCrossing entry = crossing("27", true);
    entry.isectLat = kAirportLat;
    entry.isectLon = kAirportLon + 0.3 / 60.0 / 0.6756;  // 0.7 nm short of the threshold
    entry.centerLat = static_cast<float>(entry.isectLat);
    entry.centerLon = static_cast<float>(entry.isectLon);
    entry.runwayHeading = 270.0f;
    pilotObj.runwayCrossings = {entry};
    const TaxiClearanceWording w = ComposeTaxiClearance(&pilotObj, "A", 0);
    EXPECT_EQ(w.kind, 'a');
    EXPECT_EQ(w.text, "N738VL, taxi via A, hold short runway *27*");
}

TEST_F(TaxiClearanceTest, AtRunwayTestAndItsStaleHoldingPointFlag) {
    struct Case {
        const char* label;
        bool startedOnRunway;
        bool runwayChosen;
        double runwayEastNm;
        int holdingPoint;
        bool atRunway;
        int holdingPointAfter;
    };
    const Case cases[] = {
        {"started on the runway", true, true, 2.0, 0, true, 0},
        {"no runway, at the holding point", false, false, 0.0, 1, true, 1},
        {"no runway, not at the holding point", false, false, 0.0, 0, false, 0},
        {"on the runway position", false, true, 0.01, 0, true, 0},
        {"just outside 0.02 nm", false, true, 0.03, 0, false, 0},
        {"holding point within 0.1 nm", false, true, 0.08, 1, true, 1},
        {"stale holding point 0.5 nm away", false, true, 0.5, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pilotObj.RunwayDeparture = pilot::runwayInfo();
        if (c.runwayChosen) departureRunwayAt(c.runwayEastNm);
        pilotObj.startedOnRunway = c.startedOnRunway;
        pilotObj.isOnHoldingPoint = c.holdingPoint;
        EXPECT_EQ(DepartureTaxi_AlreadyAtRunway(&pilotObj), c.atRunway);
        EXPECT_EQ(pilotObj.isOnHoldingPoint, c.holdingPointAfter);
    }
    EXPECT_FALSE(DepartureTaxi_AlreadyAtRunway(nullptr));
}

// A new clearance on the ground before departure withdraws the taxi approval with the route;
// once airborne only the route goes.
TEST_F(TaxiClearanceTest, ResetBeforeGroundClearanceWithdrawsTheTaxiApprovalOnlyOnTheGround) {
    departureRunwayAt(2.0);
    for (const bool onGround : {true, false}) {
        SCOPED_TRACE(onGround ? "on the ground" : "airborne");
        route({"A", "B"});
        taxiGuide = pilotObj.taxiPoints;
        pilotObj.runwayCrossings = {crossing("16L")};
        pilotObj.currentCrossingIndex = 0;
        pilotObj.onGround = onGround ? 1 : 0;
        pilotObj.flightPhase = onGround ? FlightPhase::Departure : FlightPhase::Airborne;
        pilotObj.isTaxiingApproved = isTaxiingApproved = 1;
        pilotObj.clearedToTakeOff = 1;
        pilotObj.lineUpAndWaitActive = true;
        DepartureTaxi_ResetBeforeGroundClearance(&pilotObj, "test");
        EXPECT_TRUE(pilotObj.taxiPoints.empty());
        EXPECT_TRUE(pilotObj.runwayCrossings.empty());
        EXPECT_TRUE(taxiGuide.empty());
        EXPECT_EQ(pilotObj.currentCrossingIndex, -1);
        const int kept = onGround ? 0 : 1;
        EXPECT_EQ(pilotObj.isTaxiingApproved, kept);
        EXPECT_EQ(isTaxiingApproved, kept);
        EXPECT_EQ(pilotObj.clearedToTakeOff, kept);
        EXPECT_EQ(pilotObj.lineUpAndWaitActive, onGround ? false : true);
    }
    DepartureTaxi_ResetBeforeGroundClearance(nullptr, "no flight");
}

// Clearance, say-again, readback and approval in-process, with no taxi network: ground
// still clears the flight (worded without a via text), and the approval moves the flow on
// without a guide. Past the landing phase the approval leaves the route alone.
TEST_F(TaxiClearanceTest, ClearanceReadbackAndApprovalWithoutARoute) {
    departureRunwayAt(2.0);
    pilotObj.onGround = 1;
    route({"A", "B"});
    Ground_RequestTaxiResponse(&pilotObj);
    EXPECT_TRUE(pilotObj.taxiPoints.empty()) << "the old route is cleared and none is found";
    ASSERT_EQ(pipeline.size(), 1);
    const messaggio clearance = pipeline.dequeueNext();
    EXPECT_EQ(clearance.id, 330);
    EXPECT_TRUE(clearance.confirm);
    EXPECT_FALSE(clearance.isPilot);
    EXPECT_STREQ(clearance.response,
                 "Taxi to holding point runway *27*. Contact tower on #118.100# at the holding point, N738VL.");
    EXPECT_EQ(clearance.onSayAgain, &Ground_RequestTaxiSayAgain);

    clearance.onSayAgain(&pilotObj);
    const messaggio sayAgain = pipeline.dequeueNext();
    EXPECT_EQ(sayAgain.id, 310);
    EXPECT_TRUE(sayAgain.isPilot);
    EXPECT_EQ(sayAgain.onProcessed, &Ground_RequestTaxiResponse);

    CopyText(response, sizeof response, clearance.response);
    clearance.onProcessed(&pilotObj);
    const messaggio readback = pipeline.dequeueNext();
    EXPECT_EQ(readback.id, 340);
    EXPECT_STREQ(readback.text, clearance.response);
    EXPECT_EQ(readback.onProcessed, &Ground_RequestTaxiGot);

    readback.onProcessed(&pilotObj);
    EXPECT_EQ(atcFlow.phase, ATCPhase::TAXIING);
    EXPECT_EQ(pilotObj.isTaxiingApproved, 1);
    EXPECT_EQ(isTaxiingApproved, 1);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
    EXPECT_TRUE(taxiGuide.empty());

    route({"A", "B"});
    pilotObj.flightPhase = FlightPhase::Landing;
    Ground_RequestTaxiGot(&pilotObj);
    EXPECT_EQ(pilotObj.taxiPoints.size(), 2u);
}

// The request moves the flow first; without non-standard phraseology only its three
// standard phrasings are heard, with it all five.
TEST_F(TaxiClearanceTest, RequestPhrasesAndTheFlowBeforeGroundAnswers) {
    CopyText(pilotObj.depFullName, sizeof pilotObj.depFullName, "Seattle");
    const char* const endings[] = {"ready to taxi", "request taxi to runway *27*", "ready for taxi", "set for taxi"};
    for (const bool nonStandard : {false, true}) {
        allowNonStandardPhraseology = nonStandard;
        Random_Seed(7);
        std::vector<int> seen(4, 0);
        for (int i = 0; i < 200; ++i) {
            pipeline.clear();
            atcFlow.CleanupForNewFlight();
            Ground_RequestTaxi(&pilotObj);
            ASSERT_EQ(pipeline.size(), 1);
            const messaggio& m = pipeline.peekNext();
            EXPECT_EQ(m.id, 310);
            EXPECT_TRUE(m.isPilot);
            EXPECT_EQ(m.onProcessed, &Ground_RequestTaxiResponse);
            EXPECT_EQ(atcFlow.phase, ATCPhase::TAXI_READY);
            const std::string text = m.text;
            EXPECT_EQ(text.rfind("Seattle Ground, ", 0), 0u) << text;
            for (int k = 0; k < 4; ++k)
                if (text.size() >= std::string(endings[k]).size() &&
                    text.compare(text.size() - std::string(endings[k]).size(), std::string::npos, endings[k]) == 0)
                    ++seen[k];
        }
        EXPECT_GT(seen[0], 0);
        EXPECT_GT(seen[1], 0);
        EXPECT_EQ(seen[2] > 0, nonStandard);
        EXPECT_EQ(seen[3] > 0, nonStandard);
    }
}

// Only the departure runway is the runway the aircraft is already at: standing on another
// runway's pavement (a stand on an old runway) it still has to taxi, while on the departure
// runway, facing either way, it is lined up, also where another runway listed before it
// crosses it. Runway 09/27 runs 2 nm east-west through the airport's point, 27's threshold
// 1 nm east; 04/22, listed first, crosses it 0.5 nm east; the old runway 18/36 runs
// north-south 3 nm east.
TEST_F(TaxiClearanceTest, OnlyTheDepartureRunwayCountsAsBeingAtTheRunway) {
    const auto east = [](double nm) { return kAirportLon + nm / 60.0 / 0.6756; };  // cos(47.45)
    const auto end = [](const char* name, double lat, double lon, float heading, float width) {
        Parser::runway r;
        CopyText(r.name, sizeof r.name, name);
        r.lat = static_cast<float>(lat);
        r.lon = static_cast<float>(lon);
        r.heading = heading;
        r.width = width;
        return r;
    };
    pilotObj.departureAirport.runways = {
        end("04", kAirportLat - 0.3 / 60.0, east(0.2), 45.0f, 45.0f),
        end("22", kAirportLat + 0.3 / 60.0, east(0.8), 225.0f, 45.0f),
        end("27", kAirportLat, east(1.0), 270.0f, 45.0f),
        end("09", kAirportLat, east(-1.0), 90.0f, 45.0f),
        end("36", kAirportLat - 0.5 / 60.0, east(3.0), 0.0f, 30.0f),
        end("18", kAirportLat + 0.5 / 60.0, east(3.0), 180.0f, 30.0f),
    };
    struct Case {
        const char* label;
        const char* departure;  // the chosen departure runway, "" for none
        double eastNm, northNm;
        float heading;
        bool startedOnRunway;
        bool atRunway;
    };
    const Case cases[] = {
        {"on the departure runway, facing down it", "27", 0.0, 0.0, 270.0f, false, true},
        {"on the departure runway, facing its far end", "27", 0.0, 0.0, 90.0f, false, true},
        {"on the departure runway, chosen by its other end", "09", 0.0, 0.0, 270.0f, false, true},
        {"on an old runway's pavement", "27", 3.0, 0.0, 0.0f, false, false},
        {"on an old runway's pavement, facing across it", "27", 3.0, 0.1, 270.0f, false, false},
        {"on an old runway, no departure runway chosen", "", 3.0, 0.0, 0.0f, false, true},
        {"on an old runway, started on the departure runway", "27", 3.0, 0.0, 0.0f, true, true},
        {"off every runway", "27", 0.0, 0.3, 270.0f, false, false},
        {"where a runway crosses the departure runway, lined up", "27", 0.5, 0.0, 270.0f, false, true},
        {"where a runway crosses the departure runway, facing along that one", "09", 0.5, 0.0, 225.0f, false, true},
        {"on the crossing runway only", "27", 0.7, 0.2, 45.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        pilotObj.RunwayDeparture = pilot::runwayInfo();
        if (c.departure[0] != '\0') {
            CopyText(pilotObj.departureRunway, sizeof pilotObj.departureRunway, c.departure);
            const bool is27 = std::string(c.departure) == "27";
            departureRunwayAt(is27 ? 1.0 : -1.0);
            pilotObj.RunwayDeparture.heading = is27 ? 270.0f : 90.0f;
        }
        pilotObj.lat = kAirportLat + c.northNm / 60.0;
        pilotObj.lon = east(c.eastNm);
        pilotObj.heading = c.heading;
        pilotObj.startedOnRunway = c.startedOnRunway;
        pilotObj.isOnHoldingPoint = 0;
        EXPECT_EQ(DepartureTaxi_AlreadyAtRunway(&pilotObj), c.atRunway);
    }
}

// Where two runways cross, the aircraft stands on both: the runway it is on is the one it is
// lined up along, whichever the airport lists first, and the end its heading points to.
// Runway 04/22, listed first, crosses 09/27 at the airport's point; each is 45 m wide.
TEST_F(TaxiClearanceTest, WhereRunwaysCrossTheRunwayStoodOnIsTheOneLinedUpAlong) {
    const auto end = [](const char* name, double northNm, double eastNm, float heading) {
        Parser::runway r;
        CopyText(r.name, sizeof r.name, name);
        r.lat = static_cast<float>(kAirportLat + northNm / 60.0);
        r.lon = static_cast<float>(kAirportLon + eastNm / 60.0 / 0.6756);  // cos(47.45)
        r.heading = heading;
        r.width = 45.0f;
        return r;
    };
    pilotObj.departureAirport.runways = {end("04", -0.5, -0.5, 45.0f), end("22", 0.5, 0.5, 225.0f),
                                         end("27", 0.0, 1.0, 270.0f), end("09", 0.0, -1.0, 90.0f)};
    const std::pair<float, const char*> cases[] = {
        {270.0f, "27"}, {90.0f, "09"},  {45.0f, "04"},  {225.0f, "22"},
        {255.0f, "27"}, {240.0f, "22"}, {247.5f, "22"},  // halfway between: the first listed
    };
    pilotObj.lat = kAirportLat;
    pilotObj.lon = kAirportLon;
    for (const auto& [heading, designator] : cases) {
        SCOPED_TRACE(heading);
        pilotObj.heading = heading;
        DataRefs_WriteFloat(acfHeadingRef, heading);  // the simulator's heading, where it is read
        const AircraftOnRunway on = DetectAircraftOnRunway(&pilotObj);
        EXPECT_TRUE(on.found);
        EXPECT_STREQ(on.designator, designator);
    }
}

}  // namespace

}  // namespace file_TaxiClearanceTest
