// The flight object: construction, the per-flight reset SetData and SetPilotName.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FreshFlight.h"
#include "base/Pilot.h"

namespace file_PilotTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// Two tables drive the checks of the per-flight reset: one lists members the reset must put back,
// the other members it must leave, and each entry pairs a function that spoils the member with one
// that tests it. The main test spoils a fresh object through both tables, calls SetData once and
// walks the tables again, so covering one more member takes one more entry. The remaining tests
// look at what a yes-or-no entry can't express: runway slots that are cleared in part, the cut of
// long callsigns and the global pilotObj. Apart from the test of that global, each test builds its
// own object, so nothing carries over.
std::unique_ptr<pilot> makePilot() { return std::make_unique<pilot>(); }

// One member: how to dirty it and whether it is back at its reset value.
struct MemberCase {
    // Shown in failure messages, and also the key by which the fresh-object test skips two
    // entries, so a renamed entry must be renamed there too.
    const char* name;
    // Must leave a value that isReset rejects when the entry belongs to the reset table; otherwise
    // the entry would pass without SetData doing anything.
    std::function<void(pilot&)> dirty;
    // In the table of kept members this answers a different question: whether the member still
    // holds the value that dirty gave it.
    std::function<bool(const pilot&)> isReset;
};

// The member's name is used three ways: as text through #m, as the target of the assignment and in
// the comparison. The lambdas capture nothing, so both values must be constants. Values are
// compared exactly, which holds for the floats because the same literal is stored and compared.
#define NUM_MEMBER(m, dirtyValue, resetValue)                                                     \
    MemberCase {                                                                                  \
#m, [](pilot & p) { p.m = dirtyValue; }, [](const pilot& p) { return p.m == resetValue; } \
    }

// Members SetData puts back to their per-flight start value.
std::vector<MemberCase> resetMembers() {
    // Each dirty value differs from the reset value beside it. For currentCrossingIndex the reset
    // value is -1, not 0, and departureRunway goes back to four blanks, not to an empty string;
    // these two entries therefore don't fit an object that SetData has not touched yet.
    return {
        NUM_MEMBER(heading, 90.0f, 0.0f),
        NUM_MEMBER(speed, 50.0f, 0.0f),
        NUM_MEMBER(vSpeed, 1200.0f, 0.0f),
        NUM_MEMBER(kias, 250.0f, 0.0f),
        NUM_MEMBER(magneticVariation, 3.5f, 0.0f),
        NUM_MEMBER(lastInstructionTime, 10.0f, 0.0f),
        NUM_MEMBER(lastLandingInfoTime, 11.0f, 0.0f),
        NUM_MEMBER(actualFlightPlanIndex, 4, 0),
        NUM_MEMBER(actualFrequency, 118700.0, 0.0),
        NUM_MEMBER(frequenzaObiettivo, 121900.0, 0.0),
        NUM_MEMBER(flightPhase, FlightPhase::Landing, FlightPhase::Departure),
        NUM_MEMBER(autoFlyOpsPending, true, false),
        NUM_MEMBER(autoFlyOpsTimer, 7.5f, 0.0f),
        NUM_MEMBER(headingToTarget, 180.0f, 0.0f),
        NUM_MEMBER(lastDistanceToActWP, 12.0f, 0.0f),
        NUM_MEMBER(vNavActivated, 1, 0),
        NUM_MEMBER(isInHolding, 1, 0),
        NUM_MEMBER(holdingHeading, 270, 0),
        NUM_MEMBER(holdingUntil, 99.0f, 0.0f),
        NUM_MEMBER(todReached, 1, 0),
        NUM_MEMBER(isRadioBusy, 1, 0),
        NUM_MEMBER(roll, 15.0f, 0.0f),
        NUM_MEMBER(actualNick, 5.0f, 0.0f),
        NUM_MEMBER(alt, 12000.0f, 0.0f),
        NUM_MEMBER(altezzaDiscesaFeet, 3000, 0),
        NUM_MEMBER(agl, 300.0f, 0.0f),
        NUM_MEMBER(wasAtManualFL, 1, 0),
        NUM_MEMBER(lastCenterExchangeTime, 42.0f, 0.0f),
        NUM_MEMBER(isFPFiled, 1, 0),
        NUM_MEMBER(engineRunning, 1, 0),
        NUM_MEMBER(clearedToLand, 1, 0),
        NUM_MEMBER(squawk, 7000, 0),
        NUM_MEMBER(isIFRCleared, 1, 0),
        NUM_MEMBER(isIFRRequested, 1, 0),
        NUM_MEMBER(isPBApproved, 1, 0),
        NUM_MEMBER(isPushedBack, 1, 0),
        NUM_MEMBER(isEngStartApproved, 1, 0),
        NUM_MEMBER(isTaxiingApproved, 1, 0),
        NUM_MEMBER(clearedToTakeOff, 1, 0),
        NUM_MEMBER(clearanceRequestedOnGround, 1, 0),
        NUM_MEMBER(isOnHoldingPoint, 1, 0),
        NUM_MEMBER(takeoffTrafficHold, true, false),
        NUM_MEMBER(lineUpAndWaitActive, true, false),
        NUM_MEMBER(lineUpWaitForTraffic, true, false),
        NUM_MEMBER(autoFlyLandingCaptured, true, false),
        NUM_MEMBER(currentCrossingIndex, 2, -1),
        NUM_MEMBER(isRunwayChange, true, false),
        NUM_MEMBER(targetAirportTowerInitialCallDone, 1, 0),
        NUM_MEMBER(preferedDepRwyID, 3, 0),
        NUM_MEMBER(preferedArrRwyID, 4, 0),
        NUM_MEMBER(pushbackRetryTime, 200.0f, 0.0f),
        NUM_MEMBER(pushbackRetryValue, 200, 0),
        NUM_MEMBER(arrAirportHeightFt, 500.0f, 0.0f),
        NUM_MEMBER(isAcfLinedUp, 1, 0),
        NUM_MEMBER(targetRunwayVacated, 1, 0),
        NUM_MEMBER(finalDescentTargetFeet, 3400, 0),
        NUM_MEMBER(lastMinSpeedKnots, 180, 0),
        NUM_MEMBER(lastReduceSpeedKnots, 210, 0),
        {"turnDirectionText", [](pilot& p) { p.turnDirectionText = "left"; },
         [](const pilot& p) { return p.turnDirectionText.empty(); }},
        {"nameOfTarget", [](pilot& p) { p.nameOfTarget = "TOP"; },
         [](const pilot& p) { return p.nameOfTarget.empty(); }},
        {"clearedSID", [](pilot& p) { p.clearedSID = "RAVEN1A"; }, [](const pilot& p) { return p.clearedSID.empty(); }},
        {"departureRunway", [](pilot& p) { std::strcpy(p.departureRunway, "27L"); },
         [](const pilot& p) { return std::strcmp(p.departureRunway, "    ") == 0; }},
        {"FlightPlan", [](pilot& p) { p.FlightPlan.resize(3); }, [](const pilot& p) { return p.FlightPlan.empty(); }},
        {"taxiPoints", [](pilot& p) { p.taxiPoints.resize(2); }, [](const pilot& p) { return p.taxiPoints.empty(); }},
        {"autoFlyOps",
         [](pilot& p) {
             // Three fields of different types are spoiled together, and the entry counts as reset
             // when all three are back, so a reset that misses one of them is still noticed.
             p.autoFlyOps.taxiReceived = true;
             p.autoFlyOps.nextActionTime = 5.0f;
             p.autoFlyOps.lastAction = AutoFlyOpsAction::REQUEST_TAXI;
         },
         [](const pilot& p) {
             return !p.autoFlyOps.taxiReceived && p.autoFlyOps.nextActionTime == 0.0f &&
                    p.autoFlyOps.lastAction == AutoFlyOpsAction::NONE;
         }},
    };
}

// Per-flight state SetData must leave alone (the plugin reset and the owners handle it).
std::vector<MemberCase> keptMembers() {
    // Both values of an entry are the same here: the first is written before SetData and the
    // second must still be found after it. With plannedFL, 35000 goes in and 35000 has to come
    // out.
    return {
        NUM_MEMBER(plannedFL, 35000, 35000),
        NUM_MEMBER(clearedFL, 5000, 5000),
        NUM_MEMBER(onGround, 1, 1),
        NUM_MEMBER(trueAirSpeed, 200.0f, 200.0f),
        NUM_MEMBER(groundTrack, 33.0f, 33.0f),
        NUM_MEMBER(headingTarget, 120.0f, 120.0f),
        NUM_MEMBER(selectedSID, 2, 2),
        NUM_MEMBER(numeroDiSidTrovate, 5, 5),
        NUM_MEMBER(sidSelezionata, true, true),
        NUM_MEMBER(vfrFlight, true, true),
        NUM_MEMBER(frequenzaCenter, 132500.0, 132500.0),
        NUM_MEMBER(frequenzaObiettivoHandoffOnly, 121800.0, 121800.0),
        NUM_MEMBER(distanzaDestinazioneTotale, 420, 420),
        NUM_MEMBER(headingAnnounceDelay, 5, 5),
        NUM_MEMBER(headingAnnounceDelayAP, 7, 7),
        NUM_MEMBER(arrivalState, 2, 2),
        NUM_MEMBER(targetAirportApproachInitialCallDone, 1, 1),
        NUM_MEMBER(landedNotified, true, true),
        NUM_MEMBER(category, 2, 2),
        NUM_MEMBER(savedCruiseAlt, 35000.0, 35000.0),
        {"pianoDiVolo", [](pilot& p) { p.pianoDiVolo = "TOP UL607 AMOLO"; },
         [](const pilot& p) { return p.pianoDiVolo == "TOP UL607 AMOLO"; }},
        {"depICAO/arrICAO",
         [](pilot& p) {
             p.depICAO = "LIRF";
             p.arrICAO = "EGLL";
         },
         [](const pilot& p) { return p.depICAO == "LIRF" && p.arrICAO == "EGLL"; }},
        {"FlightPlanBackup", [](pilot& p) { p.FlightPlanBackup.resize(4); },
         [](const pilot& p) { return p.FlightPlanBackup.size() == 4; }},
        {"sids/stars/fixes",
         [](pilot& p) {
             // The four lists get sizes that are not zero, so a list emptied by SetData fails the
             // comparison whichever of them it is.
             p.sids.resize(2);
             p.stars.resize(1);
             p.sidFixes.resize(3);
             p.starFixes.resize(2);
         },
         [](const pilot& p) {
             return p.sids.size() == 2 && p.stars.size() == 1 && p.sidFixes.size() == 3 && p.starFixes.size() == 2;
         }},
        {"runwayCrossings", [](pilot& p) { p.runwayCrossings.resize(2); },
         [](const pilot& p) { return p.runwayCrossings.size() == 2; }},
        {"departureAirport",
         [](pilot& p) {
             // One list and one plain number stand for the whole airport model: clearing the model
             // would lose both the 2 runways and the flag.
             p.departureAirport.runways.resize(2);
             p.departureAirport.airportFound = 1;
         },
         [](const pilot& p) { return p.departureAirport.runways.size() == 2 && p.departureAirport.airportFound == 1; }},
        {"nomeFreqCenter", [](pilot& p) { std::strcpy(p.nomeFreqCenter, "ROMA"); },
         [](const pilot& p) { return std::strcmp(p.nomeFreqCenter, "ROMA") == 0; }},
        {"weatherDeviation",
         [](pilot& p) {
             p.weatherDeviation.deviating = true;
             p.weatherDeviation.wxFixIndex = 3;
         },
         [](const pilot& p) { return p.weatherDeviation.deviating && p.weatherDeviation.wxFixIndex == 3; }},
    };
}

#undef NUM_MEMBER

TEST(PilotTest, FreshObjectHasItsNonZeroStartValuesAndOnlyThose) {
    // SetData is not called in this test, so every value below comes from construction alone.
    auto p = makePilot();
    EXPECT_EQ(p->distanzaDestinazioneTotale, -1);
    EXPECT_EQ(p->headingAnnounceDelay, 0);
    EXPECT_EQ(p->headingAnnounceDelayAP, 12);
    EXPECT_EQ(p->flightPhase, FlightPhase::Departure);
    EXPECT_EQ(p->weatherDeviation.wxFixIndex, -1);
    EXPECT_EQ(p->weatherDeviation.rejoinIndex, -1);
    EXPECT_EQ(p->weatherDeviation.cellRadiusNm, 8.0f);
    EXPECT_EQ(p->weatherDeviation.deviationSide, 0);
    EXPECT_FALSE(p->weatherDeviation.advisoryGiven);
    EXPECT_EQ(p->weatherDeviation.cellLat, 0.0);

    // The members SetData resets start from zero before any reset ran, except the two
    // that SetData gives a non-zero value (crossing index -1, four-blank runway).
    for (const MemberCase& m : resetMembers()) {
        const std::string name = m.name;
        // These two hold 0 and an empty string after construction, and get -1 and four blanks from
        // SetData, so their entries would fail here; their start values are checked after the loop
        // instead.
        if (name == "currentCrossingIndex" || name == "departureRunway") continue;
        EXPECT_TRUE(m.isReset(*p)) << name;
    }
    EXPECT_EQ(p->currentCrossingIndex, 0);
    EXPECT_STREQ(p->departureRunway, "");
    EXPECT_EQ(p->RunwayParking.heading, 0.0f);
    EXPECT_STREQ(p->nomeVolo, "");
    EXPECT_TRUE(p->departureAirport.runways.empty());
    EXPECT_EQ(p->arrivalAirport.towerFrequency, 0.0);
}

TEST(PilotTest, SetDataResetsThePerFlightStateAndKeepsTheRest) {
    auto p = makePilot();
    const auto reset = resetMembers();
    const auto kept = keptMembers();
    // Both tables are applied before the one call to SetData, so the reset meets an object in
    // which everything listed is spoiled at the same time.
    for (const MemberCase& m : reset) m.dirty(*p);
    for (const MemberCase& m : kept) m.dirty(*p);
    // Runs after all the spoiling, so it also catches an entry whose effect was undone by a later
    // one. Without it, an entry with equal dirty and reset values would prove nothing.
    for (const MemberCase& m : reset) ASSERT_FALSE(m.isReset(*p)) << "table entry does not dirty " << m.name;

    p->SetData(41.8f, 12.25f, const_cast<char*>("N123AB"));

    for (const MemberCase& m : reset) EXPECT_TRUE(m.isReset(*p)) << m.name << " not reset";
    for (const MemberCase& m : kept) EXPECT_TRUE(m.isReset(*p)) << m.name << " changed by SetData";
    EXPECT_STREQ(p->nomeVolo, "N123AB");
    // The position is given as float and held as double, so the expected value must take the same
    // way: 41.8f widened is about 41.7999992, which is not equal to the double 41.8.
    EXPECT_EQ(p->lat, static_cast<double>(41.8f));
    EXPECT_EQ(p->lon, static_cast<double>(12.25f));
}

TEST(PilotTest, SetDataClearsOnlyTheListedFieldsOfTheRunwaySlots) {
    auto p = makePilot();
    // No field is zero or empty, so a cleared field can be told from a kept one. The three slots
    // start out equal, and the differences found below come from SetData alone.
    const pilot::runwayInfo full{7, "27L", 41.5f, 12.5f, 300.0f, 2, 4, 120.0f, 268.0f, 11030, 267.5f};
    p->RunwayDeparture = full;
    p->RunwayArrival = full;
    p->RunwayParking = full;

    p->SetData(0.0f, 0.0f, const_cast<char*>("X"));

    // The departure slot loses its id, name and position but keeps the height, order, landing
    // type, heading and ILS frequency.
    const pilot::runwayInfo& d = p->RunwayDeparture;
    EXPECT_EQ(d.id, 0);
    EXPECT_STREQ(d.name, "");
    EXPECT_EQ(d.lat, 0.0f);
    EXPECT_EQ(d.lon, 0.0f);
    EXPECT_EQ(d.heightft, 300.0f);
    EXPECT_EQ(d.orderID, 2);
    EXPECT_EQ(d.landingType, 4);
    EXPECT_EQ(d.heading, 268.0f);
    EXPECT_EQ(d.ilsFrequency, 11030);

    // The arrival slot also loses the height, order and landing type, while the threshold
    // distance, heading and ILS data survive.
    const pilot::runwayInfo& a = p->RunwayArrival;
    EXPECT_EQ(a.id, 0);
    EXPECT_STREQ(a.name, "");
    EXPECT_EQ(a.lat, 0.0f);
    EXPECT_EQ(a.heightft, 0.0f);
    EXPECT_EQ(a.orderID, 0);
    EXPECT_EQ(a.landingType, 0);
    EXPECT_EQ(a.thresholdMeters, 120.0f);
    EXPECT_EQ(a.heading, 268.0f);
    EXPECT_EQ(a.ilsFrequency, 11030);
    EXPECT_EQ(a.ilsCourse, 267.5f);

    // The parking slot is the one whose heading is set to -1 instead of being kept; its height
    // goes to 0, but order and landing type stay.
    const pilot::runwayInfo& k = p->RunwayParking;
    EXPECT_EQ(k.id, 0);
    EXPECT_STREQ(k.name, "");
    EXPECT_EQ(k.lon, 0.0f);
    EXPECT_EQ(k.heightft, 0.0f);
    EXPECT_EQ(k.heading, -1.0f);
    EXPECT_EQ(k.orderID, 2);
    EXPECT_EQ(k.landingType, 4);
}

TEST(PilotTest, CallsignIsCutTo39CharactersAndAlwaysTerminated) {
    auto p = makePilot();
    // The two lengths lie on either side of the limit: of 40 characters the last is dropped, while
    // 39 fit whole.
    const std::string forty(40, 'A');
    const std::string thirtyNine(39, 'B');

    p->SetPilotName(const_cast<char*>(forty.c_str()));
    EXPECT_EQ(std::string(p->nomeVolo), std::string(39, 'A'));

    p->SetPilotName(const_cast<char*>(thirtyNine.c_str()));
    EXPECT_EQ(std::string(p->nomeVolo), thirtyNine);

    // A shorter name after a long one leaves nothing of the old text behind.
    p->SetPilotName(const_cast<char*>("AZA123"));
    EXPECT_STREQ(p->nomeVolo, "AZA123");

    // A null name empties the callsign, so the AZA123 set just before must not remain.
    p->SetPilotName(nullptr);
    EXPECT_STREQ(p->nomeVolo, "");

    // SetData follows the same rule.
    p->SetData(1.0f, 2.0f, const_cast<char*>(std::string(100, 'C').c_str()));
    EXPECT_EQ(std::string(p->nomeVolo), std::string(39, 'C'));
    p->SetData(1.0f, 2.0f, nullptr);
    EXPECT_STREQ(p->nomeVolo, "");
}

// The tests' fresh flight gives back the flight object as the plugin's load builds it,
// whatever a test left in it.
TEST(PilotTest, FreshFlightRebuildsTheGlobalFlightObject) {
    // Uses the global object on purpose, because that is what resetFlight rebuilds. The values set
    // here differ from the constructed ones, for example 12 against a total distance of -1.
    pilotObj.SetData(47.0f, -122.0f, "N738VL");
    pilotObj.FlightPlan.resize(3);
    pilotObj.departureAirport.puntiTaxi.resize(2);
    pilotObj.flightPhase = FlightPhase::Landing;
    pilotObj.distanzaDestinazioneTotale = 12;
    testsupport::resetFlight();
    EXPECT_TRUE(pilotObj.FlightPlan.empty());
    EXPECT_TRUE(pilotObj.departureAirport.puntiTaxi.empty());
    EXPECT_EQ(pilotObj.flightPhase, FlightPhase::Departure);
    EXPECT_EQ(pilotObj.distanzaDestinazioneTotale, -1);
    EXPECT_EQ(pilotObj.currentCrossingIndex, 0) << "as constructed, before the first SetData";
    EXPECT_STREQ(pilotObj.nomeVolo, "");
}

}  // namespace

}  // namespace file_PilotTest
