// The runway exchanges step by step, each handler called as the pipeline would call it:
// the hold-short report, the crossing clearance or hold, its readback and resume, the
// vacated report and its replies; the ready call, the take-off clearance with the wind, the
// hold and the line-up with their resume; the tower hand-off; the answers to the
// unauthorized take-off and crossing calls. Traffic is injected at runway 09/27.
#include <cstring>
#include <string>
#include <vector>

#include "InjectedTraffic.h"
#include "XPLMProcessing.h"
#include "atc/ATCFlowState.h"
#include "atc/ApproachHandoff.h"
#include "atc/RunwayCrossingExchange.h"
#include "atc/TakeoffClearance.h"
#include "atc/TowerHandoff.h"
#include "atc/TrafficHolds.h"
#include "atc/UnauthorizedMoveExchanges.h"
#include "radio/ATCPipeline.h"
#include "taxi/TaxiRoute.h"

namespace file_RunwayExchangesTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

using namespace injected;

namespace {

constexpr double kTower = 119900.0, kGround = 121700.0;

// The messages queued so far, oldest first; the queue is left empty.
std::vector<messaggio> drain() {
    std::vector<messaggio> out;
    while (!pipeline.isEmpty()) out.push_back(pipeline.dequeueNext());
    return out;
}

// The one message queued; a failure when there is not exactly one.
messaggio only() {
    std::vector<messaggio> all = drain();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? kEmptyMessage : all.front();
}

// The user confirms a held message: its readback text becomes the response and the
// completion runs.
void confirm(const messaggio& m) {
    CopyText(response, m.response);
    ASSERT_NE(m.onProcessed, nullptr);
    m.onProcessed(&pilotObj);
}

bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

class RunwayExchangesTest : public InjectedTrafficTest {
protected:
    void SetUp() override {
        InjectedTrafficTest::SetUp();
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        RunwayCrossingExchange_Reset();
        TrafficHolds_Reset();
        std::snprintf(pilotObj.depFullName, sizeof pilotObj.depFullName, "Seattle");
        pilotObj.arrFullName = "Portland";
        pilotObj.departureAirport.towerFrequency = kTower;
        pilotObj.departureAirport.groundFrequency = kGround;
        pilotObj.actualFrequency = kGround;
        pilotObj.onGround = 1;
    }
    void TearDown() override {
        pipeline.clear();
        atcFlow.CleanupForNewFlight();
        RunwayCrossingExchange_Reset();
        TrafficHolds_Reset();
        InjectedTrafficTest::TearDown();
    }
    // A crossing of runway `name` whose intersection is nmEast along runway 09.
    static pilot::runwayCrossing& addCrossing(const char* name, double nmEast = 1.0) {
        pilot::runwayCrossing c;
        c.name = name;
        c.centerLat = static_cast<float>(kLat);
        c.centerLon = static_cast<float>(kLon09);
        c.runwayHeading = 90.0f;
        c.isectLat = kLat;
        c.isectLon = kLon09 + nmEast / kNmPerDegLon;
        pilotObj.runwayCrossings.push_back(c);
        if (pilotObj.currentCrossingIndex < 0) pilotObj.currentCrossingIndex = 0;
        return pilotObj.runwayCrossings.back();
    }
};

}  // namespace

// The report goes to ground, or to the tower the pilot is tuned to, names the airport of
// the side the flight is on, and is sent once in 15 s for the same crossing.
TEST_F(RunwayExchangesTest, HoldShortReportAddressCoolDownAndReply) {
    pilotObj.currentCrossingIndex = -1;
    Ground_AnnounceHoldShortRunway(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty()) << "no current crossing";

    addCrossing("16L");
    addCrossing("16C");
    pilotObj.currentCrossingIndex = 0;
    Ground_AnnounceHoldShortRunway(&pilotObj);
    messaggio m = only();
    EXPECT_EQ(m.id, 885);
    EXPECT_TRUE(m.isPilot);
    EXPECT_STREQ(m.text, "Seattle Ground, N738VL, holding short runway *16L*.");
    EXPECT_EQ(m.frequencyFilter, FrequencyFilterType::GROUND);
    EXPECT_EQ(m.onProcessed, &Ground_AnnounceCrossRunway) << "the clearance follows the report";

    struct Step {
        double wait;
        int crossing;
        bool sent;
    };
    for (const Step s :
         {Step{0.0, 0, false}, Step{10.0, 0, false}, Step{6.0, 0, true}, Step{1.0, 1, true}, Step{1.0, 1, false}}) {
        xpsim::runSeconds(s.wait);
        pilotObj.currentCrossingIndex = s.crossing;
        Ground_AnnounceHoldShortRunway(&pilotObj);
        EXPECT_EQ(drain().size(), s.sent ? 1u : 0u) << "crossing " << s.crossing << " after " << s.wait << " s";
    }

    struct Address {
        double tuned;
        bool handedToArrivalTower;
        const char* text;
        FrequencyFilterType facility;
    };
    pilotObj.arrivalAirport.towerFrequency = 118300.0;
    for (const Address& a :
         {Address{kTower, false, "Seattle Tower, N738VL, holding short runway *16L*.", FrequencyFilterType::TOWER},
          Address{0.0, false, "Seattle Ground, N738VL, holding short runway *16L*.", FrequencyFilterType::GROUND},
          Address{118300.0, true, "Portland Tower, N738VL, holding short runway *16L*.", FrequencyFilterType::TOWER},
          Address{121900.0, true, "Portland Ground, N738VL, holding short runway *16L*.",
                  FrequencyFilterType::GROUND}}) {
        RunwayCrossingExchange_Reset();
        pilotObj.currentCrossingIndex = 0;
        pilotObj.actualFrequency = a.tuned;
        pilotObj.HandoffTorreComunicato = a.handedToArrivalTower;
        Ground_AnnounceHoldShortRunway(&pilotObj);
        m = only();
        EXPECT_STREQ(m.text, a.text);
        EXPECT_EQ(m.frequencyFilter, a.facility);
    }
}

// The hold-short and vacated reports name the controller that answers on the tuned frequency:
// ground, a tower alone (which gives the taxi where there is no ground), a delivery that gives
// it where there is neither ground nor tower on it, at the departure or, handed to its tower,
// at the arrival.
TEST_F(RunwayExchangesTest, CrossingReportsNameTheControllerOnTheTunedFrequency) {
    constexpr double kDelivery = 124350.0, kCtaf = 123070.0, kArrivalTower = 118300.0;
    const struct {
        const char* what;
        double ground, tower, delivery, tuned;
        bool arrival;
        const char* holdShort;
        const char* vacated;
    } rows[] = {
        {"ground and tower, on ground", kGround, kTower, 0.0, kGround, false,
         "Seattle Ground, N738VL, holding short runway *16L*.", "Seattle Ground, N738VL, runway *16L* vacated."},
        {"a tower alone", 0.0, kTower, 0.0, kTower, false, "Seattle Tower, N738VL, holding short runway *16L*.",
         "Seattle Tower, N738VL, runway *16L* vacated."},
        {"a delivery and the common frequency, on delivery", 0.0, kCtaf, kDelivery, kDelivery, false,
         "Seattle Delivery, N738VL, holding short runway *16L*.", "Seattle Delivery, N738VL, runway *16L* vacated."},
        {"the arrival's tower alone", 0.0, kArrivalTower, 0.0, kArrivalTower, true,
         "Portland Tower, N738VL, holding short runway *16L*.", "Portland Tower, N738VL, runway *16L* vacated."},
    };
    addCrossing("16L");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RunwayCrossingExchange_Reset();
        Parser& airport = row.arrival ? pilotObj.arrivalAirport : pilotObj.departureAirport;
        airport.groundFrequency = row.ground;
        airport.towerFrequency = row.tower;
        airport.deliveryFrequency = row.delivery;
        pilotObj.HandoffTorreComunicato = row.arrival;
        pilotObj.actualFrequency = row.tuned;
        pilotObj.currentCrossingIndex = 0;
        Ground_AnnounceHoldShortRunway(&pilotObj);
        EXPECT_STREQ(only().text, row.holdShort);
        Ground_AnnounceRunwayVacated(&pilotObj, "16L");
        EXPECT_STREQ(only().text, row.vacated);
    }
}

// Departure side: cleared at once without traffic, held (once) while traffic is on or
// near the crossed runway, and cleared by the resume poll once it has gone. Arrival side:
// cleared without looking at traffic.
TEST_F(RunwayExchangesTest, CrossingClearanceOrHoldAndItsResume) {
    pilot::runwayCrossing& c = addCrossing("09");
    pilotObj.lat = kLat - 0.1 / 60.0;
    pilotObj.lon = c.isectLon;

    Ground_AnnounceCrossRunway(&pilotObj);
    messaggio m = only();
    EXPECT_EQ(m.id, 886);
    EXPECT_TRUE(contains(m.text, "*09*")) << m.text;
    EXPECT_STREQ(m.response, "Cross runway *09*, will report vacated, N738VL.");
    EXPECT_TRUE(m.confirm);
    EXPECT_EQ(m.onProcessed, &Ground_AnnounceCrossRunwayReadBack);
    EXPECT_EQ(m.onSayAgain, &Ground_AnnounceCrossRunwaySayAgain);

    struct Hold {
        LiveFlight traffic;
        const char* text;
    };
    for (const Hold& h : {Hold{at("DAL12", -0.5, 0, kField, 10, 0, true),
                               "N738VL, hold short runway *09*, traffic on the runway Delta #12#"},
                          Hold{at("ASA3", 1.2, 0, kField + 800, 140, -700, false),
                               "N738VL, hold short runway *09*, traffic landing #ASA3# 1.2 miles final"}}) {
        SCOPED_TRACE(h.text);
        c.trafficHold = false;
        flights = {h.traffic};
        pilotObj.isRadioBusy = 1;
        Ground_AnnounceCrossRunway(&pilotObj);
        m = only();
        EXPECT_EQ(m.id, 891);
        EXPECT_STREQ(m.text, h.text);
        EXPECT_STREQ(m.response, "Hold short runway *09*, N738VL.");
        EXPECT_EQ(m.onProcessed, &Ground_HoldForLandingTrafficReadBack);
        EXPECT_TRUE(c.trafficHold);
        EXPECT_EQ(pilotObj.isRadioBusy, 0);
        pilotObj.isRadioBusy = 1;
        Ground_AnnounceCrossRunway(&pilotObj);
        EXPECT_TRUE(pipeline.isEmpty()) << "a hold is announced once";
        EXPECT_EQ(pilotObj.isRadioBusy, 0) << "the radio is released for the resume poll";
    }

    // The poll asks again at most every 3 s while the radio and the queue are quiet.
    Ground_CheckLandingTrafficHoldResume(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty()) << "traffic still there";
    flights.clear();
    Ground_CheckLandingTrafficHoldResume(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty()) << "within 3 s of the last poll";
    xpsim::runSeconds(3.1);
    pilotObj.isRadioBusy = 1;
    Ground_CheckLandingTrafficHoldResume(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty()) << "radio busy";
    pilotObj.isRadioBusy = 0;
    Ground_CheckLandingTrafficHoldResume(&pilotObj);
    m = only();
    EXPECT_EQ(m.id, 886);
    EXPECT_FALSE(c.trafficHold);

    // Arrival side: traffic or not, the clearance.
    flights = {at("DAL12", -0.5, 0, kField, 10, 0, true)};
    pilotObj.flightPhase = FlightPhase::Arrival;
    Ground_AnnounceCrossRunway(&pilotObj);
    m = only();
    EXPECT_EQ(m.id, 886);
    EXPECT_STREQ(m.response, "Cross runway *09*, N738VL.");

    pilotObj.currentCrossingIndex = 5;
    pilotObj.isRadioBusy = 1;
    Ground_AnnounceCrossRunway(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty());
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
}

// The readback clears the crossing and notes where the aircraft enters the runway.
TEST_F(RunwayExchangesTest, CrossingReadbackRecordsTheEntry) {
    struct Case {
        double nmBefore, nmAside;  // from the intersection, along and across the runway
        bool entered, touched;
        int sign;
    };
    for (const Case k : {Case{0.05, 0.005, true, true, 1}, Case{0.05, -0.03, true, false, -1},
                         Case{0.2, -0.1, false, false, -1}, Case{0.2, 0.005, false, false, 0}}) {
        SCOPED_TRACE(k.nmBefore + k.nmAside);
        pilotObj.runwayCrossings.clear();
        pilotObj.currentCrossingIndex = -1;
        pilot::runwayCrossing& c = addCrossing("09");
        pilotObj.lat = kLat + k.nmAside / 60.0;
        pilotObj.lon = c.isectLon - k.nmBefore / kNmPerDegLon;
        CopyText(response, "Cross runway *09*, will report vacated, N738VL.");
        pilotObj.isRadioBusy = 1;
        Ground_AnnounceCrossRunwayReadBack(&pilotObj);
        const messaggio m = only();
        EXPECT_TRUE(m.isPilot);
        EXPECT_STREQ(m.text, "Cross runway *09*, will report vacated, N738VL.");
        EXPECT_TRUE(c.crossingCleared);
        EXPECT_EQ(c.enteredRunway, k.entered);
        EXPECT_EQ(c.touchedCL, k.touched);
        EXPECT_EQ(c.entrySign, k.sign);
        EXPECT_EQ(pilotObj.isRadioBusy, 0);
    }
}

// The vacated report and every reply ground gives to it.
TEST_F(RunwayExchangesTest, VacatedReportAndReplies) {
    pilotObj.onGround = 0;
    Ground_AnnounceRunwayVacated(&pilotObj, "16L");
    EXPECT_TRUE(pipeline.isEmpty()) << "dropped while airborne";
    pilotObj.onGround = 1;
    Ground_AnnounceRunwayVacated(&pilotObj, "16L");
    messaggio m = only();
    EXPECT_EQ(m.id, 888);
    EXPECT_STREQ(m.text, "Seattle Ground, N738VL, runway *16L* vacated.");
    EXPECT_EQ(m.onProcessed, &Ground_AnnounceRunwayVacatedResponse);

    struct Case {
        const char* what;
        std::vector<const char*> crossings;
        bool takeoffEntry, arrival;
        const char* parking;
        std::vector<LiveFlight> traffic;
        int id;
        const char* text;
        const char* readback;
    };
    const Case cases[] = {
        {"another crossing ahead",
         {"16L", "16C"},
         false,
         false,
         "",
         {},
         0,
         "N738VL, continue taxi, hold short runway *16C*.",
         "Continue taxi, hold short runway *16C*, N738VL."},
        {"last crossing of a departure",
         {"16L"},
         false,
         false,
         "",
         {},
         0,
         "N738VL, continue taxi to runway *09*.",
         "Continue taxi to runway *09*, N738VL."},
        {"last crossing to a parking",
         {"16L"},
         false,
         true,
         "gate 12",
         {},
         0,
         "N738VL, continue taxi to parking gate #12#.",
         "Continue taxi to parking gate #12#, N738VL."},
        {"last crossing, no parking",
         {"16L"},
         false,
         true,
         "",
         {},
         0,
         "N738VL, continue taxi to parking.",
         "Continue taxi to parking, N738VL."},
        {"onto the departure runway",
         {"09"},
         true,
         false,
         "",
         {},
         0,
         "N738VL, hold position runway *09*, report ready for departure.",
         "Holding position runway *09*, will report ready for departure, N738VL."},
        {"onto the departure runway, traffic on it",
         {"09"},
         true,
         false,
         "",
         {at("DAL12", -0.5, 0, kField, 10, 0, true)},
         891,
         "N738VL, hold position, traffic on runway *09*, Delta #12#.",
         "Holding position runway *09*, N738VL."},
        {"onto the departure runway, traffic landing",
         {"09"},
         true,
         false,
         "",
         {at("ASA3", 1.2, 0, kField + 800, 140, -700, false)},
         891,
         "N738VL, hold position, traffic landing runway *09*, #ASA3# 1.2 miles.",
         "Holding position runway *09*, N738VL."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        pilotObj.runwayCrossings.clear();
        pilotObj.currentCrossingIndex = -1;
        for (const char* name : k.crossings) addCrossing(name).crossingCleared = true;
        pilotObj.runwayCrossings[0].isTakeoffRunwayEntry = k.takeoffEntry;
        pilotObj.HandoffTorreComunicato = k.arrival;
        pilotObj.finalParkingName = k.parking;
        pilotObj.isOnHoldingPoint = 0;
        pilotObj.frequenzaObiettivoHandoffOnly = 0.0;
        pilotObj.AddTaxiPoint(0, 0, 0, "A", 0, kLat, kLon09);
        flights = k.traffic;
        Ground_AnnounceRunwayVacatedResponse(&pilotObj);
        m = only();
        EXPECT_EQ(m.id, k.id);
        EXPECT_STREQ(m.text, k.text);
        EXPECT_STREQ(m.response, k.readback);
        const bool more = k.crossings.size() > 1;
        EXPECT_EQ(pilotObj.currentCrossingIndex, more ? 1 : -1);
        if (more) {
            EXPECT_FALSE(pilotObj.runwayCrossings[1].crossingCleared) << "the next crossing starts afresh";
        }
        EXPECT_EQ(m.confirm, k.takeoffEntry) << "only the holding-point reply waits for a readback";
        EXPECT_EQ(pilotObj.isOnHoldingPoint, k.takeoffEntry ? 1 : 0);
        EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, k.takeoffEntry ? kTower : 0.0);
        EXPECT_EQ(pilotObj.taxiPoints.empty(), k.takeoffEntry);
        pilotObj.taxiPoints.clear();
    }
}

// The last crossing vacated on a departure whose route comes off that runway straight onto
// the departure runway and stays on it to its end (the entry there has no crossing of its
// own): the aircraft is on its departure runway, and ground hands it to the tower instead of
// sending it on to the runway it is on. A route that leaves the departure runway again, or a
// pilot already on the tower, hears the plain reply.
TEST_F(RunwayExchangesTest, VacatedOntoTheDepartureRunwayIsHandedToTheTower) {
    // Runway 16L crosses 09 1 nm from its threshold; the route comes south along 16L onto 09
    // and runs east along 09.
    const double lon16 = kLon09 + 1.0 / kNmPerDegLon;
    const auto east = [&](double nm) { return lon16 + nm / kNmPerDegLon; };
    struct Case {
        const char* what;
        double endLat;  // the route's last point, 0.5 nm east along 09 or off it to the north
        double tuned;
        bool handedOver;
    };
    const Case cases[] = {
        {"on the departure runway to the route's end", kLat, kGround, true},
        {"the route leaves the departure runway again", kLat + 0.1 / 60.0, kGround, false},
        {"already on the tower", kLat, kTower, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        pilotObj.runwayCrossings.clear();
        pilotObj.currentCrossingIndex = -1;
        pilotObj.taxiPoints.clear();
        pilot::runwayCrossing& c = addCrossing("16L");
        c.centerLon = static_cast<float>(lon16);
        c.runwayHeading = 180.0f;
        c.routeIndex = 0;
        c.crossingCleared = true;
        pilotObj.AddTaxiPoint(0, 0, 0, "N", 0, kLat + 0.1 / 60.0, lon16);
        pilotObj.AddTaxiPoint(0, 0, 0, "16L", 0, kLat + 0.02 / 60.0, lon16);  // on 16L, beside 09
        pilotObj.AddTaxiPoint(0, 0, 0, "09", 0, kLat, east(0.05));
        pilotObj.AddTaxiPoint(0, 0, 0, "09", 0, k.endLat, east(0.5));
        pilotObj.actualFrequency = k.tuned;
        pilotObj.isRadioBusy = 1;
        Ground_AnnounceRunwayVacatedResponse(&pilotObj);
        const messaggio m = only();
        EXPECT_EQ(pilotObj.currentCrossingIndex, -1);
        EXPECT_EQ(pilotObj.isRadioBusy, 0);
        EXPECT_EQ(pilotObj.taxiPoints.size(), 4u) << "the route to its end stays";
        if (k.handedOver) {
            EXPECT_EQ(m.id, 882);
            EXPECT_TRUE(contains(m.text, "tower")) << m.text;
            EXPECT_FALSE(contains(m.text, "continue taxi")) << m.text;
            EXPECT_STREQ(m.response, "Contact tower on #119.900#, N738VL.");
            EXPECT_TRUE(m.confirm);
        } else {
            EXPECT_STREQ(m.text, "N738VL, continue taxi to runway *09*.");
        }
    }
    pilotObj.actualFrequency = kGround;
}

// The ready call, then the clearance with the wind as the main tick cached it, its
// readback and the cleared state.
TEST_F(RunwayExchangesTest, ReadyCallClearanceWithWindAndReadback) {
    for (int setB = 0; setB < 2; ++setB) {
        pilotObj.AddTaxiPoint(0, 0, 0, "A", 0, kLat, kLon09);
        taxiGuide = pilotObj.taxiPoints;
        if (setB)
            Takeoff_ReportReadyForTakeoff(&pilotObj);
        else
            Takeoff_RequestTakeOff(&pilotObj);
        const messaggio m = only();
        EXPECT_EQ(m.id, 410);
        EXPECT_EQ(m.frequencyFilter, FrequencyFilterType::TOWER);
        EXPECT_TRUE(contains(m.text, "Seattle Tower")) << m.text;
        EXPECT_TRUE(contains(m.text, "runway *09*")) << m.text;
        EXPECT_EQ(m.onProcessed, &Takeoff_RequestTakeOffResponse);
        EXPECT_TRUE(pilotObj.taxiPoints.empty());
        EXPECT_TRUE(taxiGuide.empty());
        EXPECT_EQ(atcFlow.phase, ATCPhase::HOLDING_POINT);
    }

    struct Wind {
        int heading, speed;
        const char* words;
    };
    for (const Wind w : {Wind{90, 2, "'wind' calm"}, Wind{270, 3, "'wind' #270# degrees 3 knots"},
                         Wind{5, 12, "'wind' #5# degrees 12 knots"}}) {
        cachedWindHeading = w.heading;
        cachedWindSpeed = w.speed;
        for (int draw = 0; draw < 12; ++draw) {
            addCrossing("16L");
            Takeoff_RequestTakeOffResponse(&pilotObj);
            const messaggio m = only();
            EXPECT_EQ(m.id, 420);
            EXPECT_TRUE(contains(m.text, w.words)) << m.text;
            EXPECT_TRUE(contains(m.text, "cleared for takeoff")) << m.text;
            EXPECT_TRUE(m.confirm);
            EXPECT_EQ(m.onSayAgain, &Takeoff_RequestTakeOffSayAgain);
            EXPECT_TRUE(pilotObj.runwayCrossings.empty());
            EXPECT_EQ(pilotObj.currentCrossingIndex, -1);
        }
    }

    Takeoff_IssueTakeoffClearance(&pilotObj);
    confirm(only());
    const messaggio readback = only();
    EXPECT_EQ(readback.id, 440);
    EXPECT_TRUE(readback.isPilot);
    EXPECT_TRUE(contains(readback.text, "*09*")) << readback.text;
    EXPECT_EQ(pilotObj.clearedToTakeOff, 0) << "cleared once the readback has played";
    pilotObj.isRadioBusy = 1;
    readback.onProcessed(&pilotObj);
    EXPECT_EQ(pilotObj.clearedToTakeOff, 1);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
    EXPECT_EQ(atcFlow.phase, ATCPhase::TAKEOFF_CLEARED);

    Takeoff_RequestTakeOffSayAgain(&pilotObj);
    const messaggio again = only();
    EXPECT_EQ(again.id, 410);
    EXPECT_EQ(again.onProcessed, &Takeoff_RequestTakeOffResponse) << "the tower decides anew";
}

// Runway traffic: held short, then cleared by the resume poll once the runway is clear;
// behind a departure rolling on the runway, lined up to wait, then cleared once it has gone.
TEST_F(RunwayExchangesTest, TakeoffHeldOrLinedUpThenResumed) {
    pilotObj.isOnHoldingPoint = 1;
    flights = {at("ASA3", 1.2, 0, kField + 800, 140, -700, false)};
    Takeoff_RequestTakeOffResponse(&pilotObj);
    messaggio m = only();
    EXPECT_EQ(m.id, 891);
    EXPECT_STREQ(m.text, "N738VL, hold short runway *09*, traffic landing #ASA3# 1.2 miles final");
    EXPECT_STREQ(m.response, "Hold short runway *09*, N738VL.");
    EXPECT_TRUE(pilotObj.takeoffTrafficHold);
    confirm(m);
    EXPECT_STREQ(only().text, "Hold short runway *09*, N738VL.");

    Takeoff_CheckTrafficHoldResume(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty()) << "traffic still landing";
    flights.clear();
    Takeoff_CheckTrafficHoldResume(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty()) << "within 3 s of the last poll";
    xpsim::runSeconds(3.1);
    Takeoff_CheckTrafficHoldResume(&pilotObj);
    EXPECT_EQ(only().id, 420);
    EXPECT_FALSE(pilotObj.takeoffTrafficHold);

    // A departure rolling ahead: line up and wait behind it.
    flights = {at("SWA1", -0.3, 0, kField, 60, 0, true)};
    intents = {intent("SWA1", 6, 1, "09")};
    Takeoff_RequestTakeOffResponse(&pilotObj);
    m = only();
    EXPECT_EQ(m.id, 420);
    EXPECT_TRUE(contains(m.text, "line up and wait") || contains(m.text, "take position")) << m.text;
    EXPECT_STREQ(m.response, "Runway *09*, line up and wait, N738VL.");
    EXPECT_STREQ(pilotObj.lineUpPrecedingCallsign, "SWA1");
    confirm(m);
    EXPECT_STREQ(only().text, "Runway *09*, line up and wait, N738VL.");
    EXPECT_TRUE(pilotObj.lineUpAndWaitActive);
    EXPECT_FALSE(pilotObj.takeoffTrafficHold);
    EXPECT_EQ(pilotObj.clearedToTakeOff, 0);

    xpsim::runSeconds(3.1);
    Takeoff_CheckTrafficHoldResume(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty()) << "the departure is still on the runway";
    flights.clear();
    Takeoff_CheckTrafficHoldResume(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty()) << "within 1 s of the last poll";
    xpsim::runSeconds(1.1);
    Takeoff_CheckTrafficHoldResume(&pilotObj);
    EXPECT_TRUE(pipeline.isEmpty()) << "the provider still has it rolling";
    intents.clear();
    xpsim::runSeconds(1.1);
    Takeoff_CheckTrafficHoldResume(&pilotObj);
    m = only();
    EXPECT_EQ(m.id, 420);
    EXPECT_TRUE(contains(m.text, "cleared for takeoff")) << m.text;
    EXPECT_FALSE(pilotObj.lineUpAndWaitActive);
    EXPECT_STREQ(pilotObj.lineUpPrecedingCallsign, "");
}

TEST_F(RunwayExchangesTest, GroundHandsOverToTheTower) {
    HandOverTower(&pilotObj);
    messaggio m = only();
    EXPECT_EQ(m.id, 882);
    EXPECT_EQ(m.frequencyFilter, FrequencyFilterType::GROUND);
    EXPECT_TRUE(contains(m.text, "#119.900#")) << m.text;
    EXPECT_STREQ(m.response, "Contact tower on #119.900#, N738VL.");
    EXPECT_EQ(pilotObj.handOffTo, "Seattle tower");
    EXPECT_EQ(pilotObj.nextFrequencyName, "TOWER");
    EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, 0.0) << "offered once read back";
    ASSERT_EQ(m.onSayAgain, &HandOverTowerSayAgain);
    m.onSayAgain(&pilotObj);
    const messaggio again = only();
    EXPECT_EQ(again.id, 881);
    EXPECT_EQ(again.onProcessed, &HandOverTower);
    pilotObj.isRadioBusy = 1;
    confirm(m);
    EXPECT_STREQ(only().text, "Contact tower on #119.900#, N738VL.");
    EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, kTower);
    EXPECT_EQ(pilotObj.isRadioBusy, 0);
}

// After an uncleared take-off: the readback lifts the flight into the airborne flow and
// sends it to the arrival's approach (a short flight) or the Center; the say-again
// repeats the call as it stands.
TEST_F(RunwayExchangesTest, UnauthorizedTakeoffReadbackAndRepeat) {
    struct Case {
        bool vfr;
        float distance;
        double approach, center;
        const char* handOffTo;
        double handoff;
        FlightPhase phase;
        ATCPhase flow;
        const char* repeat;
    };
    const Case cases[] = {
        {true, 10, 124000, 128000, "Approach", 124000, FlightPhase::Enroute, ATCPhase::ENROUTE,
         "N738VL, you were not cleared for departure. Contact Approach on #124.000#."},
        {true, 20, 124000, 128000, "Seattle Center", 128000, FlightPhase::Airborne, ATCPhase::DEPARTURE,
         "N738VL, you were not cleared for departure. Contact Seattle Center on #128.000#."},
        {false, 20, 124000, 128000, "Approach", 124000, FlightPhase::Enroute, ATCPhase::ENROUTE,
         "N738VL, you were not cleared for departure. Contact Approach on #124.000#."},
        {true, 10, 118300, 128000, "Seattle Center", 128000, FlightPhase::Airborne, ATCPhase::DEPARTURE,
         "N738VL, you were not cleared for departure. Contact Seattle Center on #128.000#."},
        {true, 20, 124000, 0, "", 0, FlightPhase::Airborne, ATCPhase::DEPARTURE,
         "N738VL, you were not cleared for departure. Contact center."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.repeat);
        pilotObj.vfrFlight = k.vfr;
        pilotObj.arrICAO = "KPDX";
        pilotObj.distanzaDestinazioneLinear = k.distance;
        pilotObj.arrivalAirport.runways.resize(2);
        pilotObj.arrivalAirport.approachFrequency = k.approach;
        pilotObj.arrivalAirport.towerFrequency = 118300;
        pilotObj.frequenzaCenter = k.center;
        CopyText(pilotObj.nomeFreqCenter, "Seattle Center");
        pilotObj.handOffTo.clear();
        pilotObj.frequenzaObiettivoHandoffOnly = 0;
        pilotObj.clearedToTakeOff = pilotObj.isIFRCleared = pilotObj.isPBApproved = 0;
        pilotObj.isEngStartApproved = pilotObj.isTaxiingApproved = pilotObj.isOnHoldingPoint = 0;
        atcFlow.CleanupForNewFlight();

        Tower_UnauthorizedTakeoffSayAgain(&pilotObj);
        const std::vector<messaggio> both = drain();
        ASSERT_EQ(both.size(), 2u);
        EXPECT_TRUE(both[0].isPilot);
        EXPECT_EQ(both[1].id, 890);
        EXPECT_STREQ(both[1].text, k.repeat);
        EXPECT_EQ(both[1].onSayAgain, &Tower_UnauthorizedTakeoffSayAgain);
        EXPECT_STREQ(both[1].src, "Tower_UnauthorizedTakeoffSayAgain");

        pilotObj.isRadioBusy = 1;
        confirm(both[1]);
        EXPECT_STREQ(only().text, both[1].response);
        for (int flag : {pilotObj.clearedToTakeOff, pilotObj.isIFRCleared, pilotObj.isPBApproved,
                         pilotObj.isEngStartApproved, pilotObj.isTaxiingApproved, pilotObj.isOnHoldingPoint}) {
            EXPECT_EQ(flag, 1);
        }
        EXPECT_EQ(pilotObj.handOffTo, k.handOffTo);
        EXPECT_EQ(pilotObj.frequenzaObiettivoHandoffOnly, k.handoff);
        EXPECT_EQ(pilotObj.flightPhase, k.phase);
        EXPECT_EQ(atcFlow.phase, k.flow);
        EXPECT_EQ(pilotObj.isRadioBusy, 0);
    }
}

// The say-again of the crossing call names the runway crossed (the crossing before the
// current one) and what to do next.
TEST_F(RunwayExchangesTest, UnauthorizedCrossingRepeatNamesTheCrossedRunway) {
    struct Case {
        int current;
        bool arrival;
        const char* text;
        const char* readback;
    };
    const Case cases[] = {
        {1, false, "N738VL, you were not authorized to cross runway *16L*. Continue taxi, hold short runway *16C*.",
         "Hold short runway *16C*, N738VL."},
        {0, false, "N738VL, you were not authorized to cross runway *unknown*. Continue taxi, hold short runway *16L*.",
         "Hold short runway *16L*, N738VL."},
        {-1, false, "N738VL, you were not authorized to cross runway *16C*. Continue taxi to runway *09*.",
         "Continue taxi to runway *09*, N738VL."},
        {-1, true, "N738VL, you were not authorized to cross runway *16C*. Continue taxi to parking gate #12#.",
         "Continue taxi to parking gate #12#, N738VL."},
    };
    addCrossing("16L");
    addCrossing("16C");
    pilotObj.finalParkingName = "gate 12";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        pilotObj.currentCrossingIndex = k.current;
        pilotObj.HandoffTorreComunicato = k.arrival;
        Ground_UnauthorizedCrossingSayAgain(&pilotObj);
        const std::vector<messaggio> both = drain();
        ASSERT_EQ(both.size(), 2u);
        EXPECT_TRUE(both[0].isPilot);
        EXPECT_EQ(both[1].id, 889);
        EXPECT_EQ(both[1].frequencyFilter, FrequencyFilterType::GROUND);
        EXPECT_STREQ(both[1].text, k.text);
        EXPECT_STREQ(both[1].response, k.readback);
        EXPECT_EQ(both[1].onProcessed, &Ground_UnauthorizedCrossingReadBack);
        EXPECT_EQ(both[1].onSayAgain, &Ground_UnauthorizedCrossingSayAgain);
        pilotObj.isRadioBusy = 1;
        confirm(both[1]);
        EXPECT_STREQ(only().text, k.readback);
        EXPECT_EQ(pilotObj.isRadioBusy, 0);
    }
}

// Past a runway crossed without clearance, the repeated call's hold short names every runway
// held short of at the next bar, and so does the readback asked for.
TEST_F(RunwayExchangesTest, UnauthorizedCrossingRepeatNamesEveryRunwayAtTheNextBar) {
    addCrossing("16L", 1.0);
    addCrossing("16C", 2.0);
    addCrossing("09R", 2.02);
    for (std::size_t k = 1; k < 3; ++k) {
        pilotObj.runwayCrossings[k].holdShortLat = kLat + 0.001;
        pilotObj.runwayCrossings[k].holdShortLon = kLon09 + 2.0 / kNmPerDegLon;
    }
    pilotObj.currentCrossingIndex = 1;
    Ground_UnauthorizedCrossingSayAgain(&pilotObj);
    const std::vector<messaggio> both = drain();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_STREQ(both[1].text,
                 "N738VL, you were not authorized to cross runway *16L*. Continue taxi, hold short runway *16C* and "
                 "runway *09R*.");
    EXPECT_STREQ(both[1].response, "Hold short runway *16C* and runway *09R*, N738VL.");
}

}  // namespace file_RunwayExchangesTest
