// The radio box's request buttons: which intent and which buttons each moment of a flight
// gets (a table over the flight's flags, the tuned COM1 and the runway crossings), when
// the reconciler rebuilds, removes or keeps the action entry, and what a pressed tag does.
#include "FreshFlight.h"

#include "atc/DialogReconciler.h"
#include "atc/TowerArrival.h"
#include "radio/ATCPipeline.h"
#include "radio/DialogueState.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/ParkingMap.h"
#include "windows/RadioBoxActions.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace file_DialogReconcilerTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

// The values are in kHz, so 128000 is 128.000 MHz. All seven differ, which lets one tuned value
// pick out one station, and 122800 in the tests below matches none of them.
constexpr double kDelivery = 128000, kGround = 121700, kTower = 119900;
constexpr double kArrTower = 118300, kArrGround = 121900, kArrApproach = 124200, kCenter = 125100;
// The aircraft stands here in every test of this fixture. Hold-short bars and taxi nodes are
// placed on the same longitude, so their distance from it comes from latitude alone.
constexpr double kLat = 47.44, kLon = -122.30;
// Metres to degrees of latitude, near enough for the 30 m stop-point test.
constexpr double kDegPerM = 1.0 / 111194.93;

using Buttons = std::vector<std::pair<std::string, int>>;

// Clears the radio's globals but not pilotObj. It runs before and after each test and again after
// each row of the table test, because a row may set a global such as arrivalParkingMapDone or
// lookForSID that the next row expects at 0.
void resetRadio() {
    pipeline.clear();
    outputDialogues.clear();
    readbackWinIsOpen = dialogIsOpen = 0;
    fileFlightPlanWinIsOpen = 0;
    radioBoxButtonCount = 0;
    lookForSID = 0;
    firstCallToThisCenter = false;
    arrivalParkingMapDone = 0;
    DialogReconciler_Reset();
}

// Flattens the buttons of all action entries into label and tag pairs, in order. A leftover second
// entry would show up as extra pairs, so comparing with the expected list also catches duplicates.
// An entry without buttons looks like no entry here; actionEntries() tells those two apart.
Buttons shownButtons() {
    Buttons out;
    for (const DialogueEntry& e : outputDialogues)
        if (e.isActionEntry)
            for (int i = 0; i < e.buttonCount; ++i) out.emplace_back(e.buttons[i].label, e.buttons[i].tag);
    return out;
}

// Counts entries whether or not they carry buttons, and passes over pending readbacks and plain
// dialogue lines in the same list.
int actionEntries() {
    int n = 0;
    for (const DialogueEntry& e : outputDialogues) n += e.isActionEntry ? 1 : 0;
    return n;
}

class DialogReconcilerTest : public FreshFlightTest {
protected:
    // Builds the common starting point: on the ground, nothing filed by this fixture, every
    // station given a frequency. The base set-up has to run first, since the values written here
    // go on top of it.
    void SetUp() override {
        FreshFlightTest::SetUp();
        resetRadio();
        pilot& f = pilotObj;
        f.departureAirport.deliveryFrequency = kDelivery;
        f.departureAirport.groundFrequency = kGround;
        f.departureAirport.towerFrequency = kTower;
        f.arrivalAirport.towerFrequency = kArrTower;
        f.arrivalAirport.groundFrequency = kArrGround;
        f.arrivalAirport.approachFrequency = kArrApproach;
        f.frequenzaCenter = kCenter;
        // This name reaches the pilot's button, which is expected to read "Seattle Center initial
        // call".
        std::snprintf(f.nomeFreqCenter, sizeof f.nomeFreqCenter, "Seattle Center");
        f.lat = kLat;
        f.lon = kLon;
        f.onGround = 1;
        // -1 means no crossing is current; crossing() moves it to 0.
        f.currentCrossingIndex = -1;
    }
    // Undone in the reverse order of SetUp: the radio first, then the base fixture.
    void TearDown() override {
        resetRadio();
        FreshFlightTest::TearDown();
    }
    // The filed state lives twice, in a global and in the flight. Both are set here so that tests
    // start in step; one row of the table sets only the flight's flag to see the global follow.
    static void filed() { isFPFiled = pilotObj.isFPFiled = 1; }
    // Request and clearance are set together, as a clearance already given. Start-up, push-back
    // and taxi approvals stay as they were, so the ground buttons begin with engine start.
    static void cleared() {
        filed();
        pilotObj.isIFRRequested = pilotObj.isIFRCleared = 1;
    }
    // The tuned frequency is also held twice, so both copies are written.
    static void tune(double khz) { actualFrequency = pilotObj.actualFrequency = khz; }
    // One runway crossing ahead, its hold-short bar metresNorth of the aircraft.
    static pilot::runwayCrossing& crossing(double metresNorth) {
        // A new crossing has every progress flag at its default; the caller sets those its moment
        // needs. A negative distance puts the bar south of the aircraft, already passed.
        pilot::runwayCrossing c;
        c.name = "16L";
        c.routeIndex = -1;
        // For 30 m this adds 30 / 111194.93, about 0.00027 degrees of latitude.
        c.holdShortLat = kLat + metresNorth * kDegPerM;
        c.holdShortLon = kLon;
        pilotObj.runwayCrossings.push_back(c);
        // This returns to the first crossing on every call, so a test that adds two and wants the
        // second to be current must set the index afterwards.
        pilotObj.currentCrossingIndex = 0;
        // The reference points into the flight's own list so that flags can be set in place. Use
        // it before adding another crossing, as growing the list may move its elements.
        return pilotObj.runwayCrossings.back();
    }
    // Counts the log lines holding the text, not the occurrences within a line. The log keeps
    // earlier lines, so callers compare a count taken before an action with one taken after it.
    static int logCount(const std::string& text) {
        int n = 0;
        for (const std::string& l : xpsim::logLines()) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

// One moment of a flight: setUp alters the fresh flight, then tuned is dialled in. The intent and
// label are what ComputeDialogIntent() must return, and buttons what the radio box must show after
// a tick. Empty buttons can go with a real intent: the station is recognised but there is nothing
// to ask of it yet.
struct Case {
    const char* name;
    std::function<void(pilot&)> setUp;
    double tuned;
    DialogIntent intent;
    const char* label;
    Buttons buttons;
};

// A taxi node straight ahead (north) of the aircraft, nm away.
void nodeAhead(pilot& f, double nm) {
    // 0.01 nm is 18.52 m, or about 0.000167 degrees; 0.004 nm is about 7.4 m. The two distances
    // used in the table lie on either side of the nearest range at which a node counts, and a
    // negative distance puts the node behind the aircraft.
    Parser::linePoint n;
    n.lat = kLat + nm * 1852.0 * kDegPerM;
    n.lon = kLon;
    f.departureAirport.puntiTaxi.push_back(n);
}

// Leaves push-back and taxi unapproved, since the order and presence of exactly those two buttons
// is what the rows built on it vary.
void startApproved(pilot& f) {
    f.isIFRRequested = f.isIFRCleared = 1;
    isFPFiled = f.isFPFiled = 1;
    f.isEngStartApproved = 1;
}

// Sets every departure approval, so no departure button can be wanted any more, then the phase. It
// also clears onGround, so a landed flight must set that back to 1 after this call, not before.
void airborne(pilot& f, FlightPhase phase) {
    f.isIFRRequested = f.isIFRCleared = 1;
    isFPFiled = f.isFPFiled = 1;
    f.isEngStartApproved = f.isPBApproved = f.isTaxiingApproved = f.clearedToTakeOff = 1;
    f.onGround = 0;
    f.flightPhase = phase;
}

}  // namespace

// Each row is checked twice: first the intent computed straight from the flight, then what a tick
// makes of it in the radio box.
TEST_F(DialogReconcilerTest, EachMomentOfTheFlightGetsItsIntentAndButtons) {
    const Buttons none;
    const std::vector<Case> cases = {
        {"nothing filed, on delivery",
         [](pilot&) {},
         kDelivery,
         DialogIntent::DeliveryClearance,
         "Delivery",
         {{"File flight plan", 400}}},
        {"filed, on delivery",
         [](pilot&) { filed(); },
         kDelivery,
         DialogIntent::DeliveryClearance,
         "Delivery",
         {{"Request IFR Clearance", 401}}},
        {"only the flight object filed: the global follows",
         [](pilot& f) { f.isFPFiled = 1; },
         kDelivery,
         DialogIntent::DeliveryClearance,
         "Delivery",
         {{"Request IFR Clearance", 401}}},
        {"VFR flight",
         [](pilot& f) { filed(), f.vfrFlight = true; },
         kDelivery,
         DialogIntent::DeliveryClearance,
         "Delivery",
         {{"Request VFR Clearance", 401}}},
        {"SID still to be chosen", [](pilot&) { filed(), lookForSID = 1; }, kDelivery, DialogIntent::DeliveryClearance,
         "Delivery", none},
        {"clearance asked for, not given: no start-up yet", [](pilot& f) { filed(), f.isIFRRequested = 1; }, kDelivery,
         DialogIntent::DeliveryClearance, "Delivery", none},
        {"no delivery: the clearance on ground is labelled Ground",
         [](pilot& f) { filed(), f.departureAirport.deliveryFrequency = 0; },
         kGround,
         DialogIntent::DeliveryClearance,
         "Ground",
         {{"Request IFR Clearance", 401}}},
        {"no delivery nor ground: the clearance on tower",
         [](pilot& f) { filed(), f.departureAirport.deliveryFrequency = f.departureAirport.groundFrequency = 0; },
         kTower,
         DialogIntent::DeliveryClearance,
         "Tower",
         {{"Request IFR Clearance", 401}}},
        {"cleared, on ground",
         [](pilot&) { cleared(); },
         kGround,
         DialogIntent::GroundDeparture,
         "Ground",
         {{"Request engine startup", 402}, {"Request engine startup and pushback", 403}}},
        {"start-up approved, no taxi node near: push-back first",
         startApproved,
         kGround,
         DialogIntent::GroundDeparture,
         "Ground",
         {{"Request pushback", 404}, {"Request taxi", 405}}},
        {"start-up approved, a node 0.01 nm ahead: taxi first",
         [](pilot& f) { startApproved(f), nodeAhead(f, 0.01); },
         kGround,
         DialogIntent::GroundDeparture,
         "Ground",
         {{"Request taxi", 405}, {"Request pushback", 404}}},
        {"a node 0.004 nm ahead does not count",
         [](pilot& f) { startApproved(f), nodeAhead(f, 0.004); },
         kGround,
         DialogIntent::GroundDeparture,
         "Ground",
         {{"Request pushback", 404}, {"Request taxi", 405}}},
        {"a node behind does not count",
         [](pilot& f) { startApproved(f), nodeAhead(f, -0.01); },
         kGround,
         DialogIntent::GroundDeparture,
         "Ground",
         {{"Request pushback", 404}, {"Request taxi", 405}}},
        {"taxi approved without push-back",
         [](pilot& f) { startApproved(f), f.isTaxiingApproved = 1; },
         kGround,
         DialogIntent::GroundDeparture,
         "Ground",
         {{"Request pushback", 404}}},
        {"pushed back",
         [](pilot& f) { startApproved(f), f.isPBApproved = 1; },
         kGround,
         DialogIntent::GroundDeparture,
         "Ground",
         {{"Request taxi", 405}}},
        {"hold-short reached, bar 30 m away",
         [](pilot& f) {
             // With the next row this brackets the 30 m limit: at 30 m the request is offered, at
             // 31 m it is not. The label is Ground although Tower is tuned, so the crossing
             // request here does not depend on being on the ground frequency.
             startApproved(f), f.isPBApproved = f.isTaxiingApproved = 1, crossing(30).holdShortReached = true;
         },
         kTower,
         DialogIntent::GroundCrossingRequest,
         "Ground",
         {{"Request cross runway 16L", 415}}},
        {"hold-short reached, bar 31 m away",
         [](pilot& f) {
             // Same flags as the row above and one metre more, so distance alone removes the
             // button.
             startApproved(f), f.isPBApproved = f.isTaxiingApproved = 1, crossing(31).holdShortReached = true;
         },
         kTower, DialogIntent::None, "None", none},
        {"an earlier crossing not yet vacated",
         [](pilot& f) {
             // The current crossing is reached and only 5 m away, yet no request is offered
             // because the first one, 50 m behind, is not vacated. The index is set last since
             // each crossing() call puts it back to 0.
             startApproved(f), f.isPBApproved = f.isTaxiingApproved = 1;
             crossing(-50);
             crossing(5).holdShortReached = true;
             f.currentCrossingIndex = 1;
         },
         kTower, DialogIntent::None, "None", none},
        {"crossing held for traffic",
         [](pilot& f) {
             // Reached and well within 30 m, so the traffic hold is the only thing keeping the
             // request away.
             startApproved(f), f.isPBApproved = f.isTaxiingApproved = 1;
             auto& c = crossing(5);
             c.holdShortReached = c.trafficHold = true;
         },
         kTower, DialogIntent::None, "None", none},
        {"crossed runway to report vacated",
         [](pilot& f) {
             // The bar lies 200 m behind and the crossing is cleared and vacated, but
             // vacatedReported is still false; that missing report is what the button offers.
             startApproved(f), f.isPBApproved = f.isTaxiingApproved = 1;
             auto& c = crossing(-200);
             c.holdShortReached = c.crossingCleared = c.runwayVacated = true;
         },
         kGround,
         DialogIntent::GroundCrossingVacated,
         "Ground",
         {{"Report runway 16L vacated", 416}}},
        {"at the holding point on tower",
         [](pilot& f) { startApproved(f), f.isPBApproved = f.isTaxiingApproved = f.isOnHoldingPoint = 1; },
         kTower,
         DialogIntent::TowerDeparture,
         "Tower",
         {{"Request takeoff", 407}}},
        {"take-off held for traffic",
         [](pilot& f) {
             // The flags of the row above plus the hold, which alone takes the take-off request
             // away.
             startApproved(f), f.isPBApproved = f.isTaxiingApproved = f.isOnHoldingPoint = 1;
             f.takeoffTrafficHold = true;
         },
         kTower, DialogIntent::None, "None", none},
        {"airborne on center",
         [](pilot& f) { airborne(f, FlightPhase::Airborne); },
         kCenter,
         DialogIntent::CenterInitialCall,
         "Center",
         {{"Seattle Center initial call", 411}}},
        {"airborne without a plan on center",
         [](pilot& f) { airborne(f, FlightPhase::Airborne), f.isIFRCleared = 0, isFPFiled = f.isFPFiled = 0; },
         kCenter,
         DialogIntent::CenterFileFlightPlan,
         "Center",
         {{"File flight plan", 400}}},
        {"en route on approach",
         [](pilot& f) { airborne(f, FlightPhase::Enroute); },
         kArrApproach,
         DialogIntent::ApproachInitialCall,
         "Approach",
         {{"Approach initial call", 412}}},
        {"handed to the arrival tower",
         [](pilot& f) { airborne(f, FlightPhase::Approach), f.HandoffTorreComunicato = true; },
         kArrTower,
         DialogIntent::TowerArrival,
         "Tower",
         {{"Tower initial call", 408}}},
        {"after the tower's first call, still flying",
         [](pilot& f) {
             // The first call is done, so the tower's button changes from the initial call to the
             // missed-approach report.
             airborne(f, FlightPhase::Landing), f.HandoffTorreComunicato = true;
             f.targetAirportTowerInitialCallDone = 1;
         },
         kArrTower,
         DialogIntent::TowerArrival,
         "Tower",
         {{"Report missed approach", 409}}},
        {"landed and vacated on arrival ground",
         [](pilot& f) {
             // Touchdown comes after airborne(), which had cleared onGround.
             airborne(f, FlightPhase::Arrival), f.HandoffTorreComunicato = true, f.onGround = 1;
             f.targetAirportTowerInitialCallDone = 1, f.landedNotified = true, f.targetRunwayVacated = 1;
             // The parking step counts as finished. With this flag at 0 and no parkings, the tick
             // would make the ground call itself and show no button, as
             // WithoutParkingsTheGroundCallIsMadeAtOnce checks.
             arrivalParkingMapDone = 1;
         },
         kArrGround,
         DialogIntent::GroundArrival,
         "Ground",
         {{"Ground initial call", 406}}},
        {"nothing to ask on an unknown frequency", [](pilot&) { cleared(); }, 122800, DialogIntent::None, "None", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp once per test, not once per row, so each row resets the globals
        // and calls SetUp by hand to get its own fresh flight.
        testsupport::resetGlobalState();
        SetUp();
        c.setUp(pilotObj);
        tune(c.tuned);
        // Computed before the tick, so the intent is judged without anything the tick itself
        // changes.
        const DialogIntentResult r = ComputeDialogIntent();
        EXPECT_EQ(r.intent, c.intent) << DialogIntentName(r.intent);
        EXPECT_STREQ(r.label, c.label);
        DialogReconciler_Tick();
        EXPECT_EQ(shownButtons(), c.buttons);
        // The entry opens only when there is a button to show. For "SID still to be chosen" the
        // intent is DeliveryClearance, yet dialogIsOpen stays 0.
        EXPECT_EQ(dialogIsOpen, c.buttons.empty() ? 0 : 1);
        // The reconciler remembers the intent of the entry it shows, not the one computed, so a
        // row without buttons leaves None here even when c.intent is something else.
        EXPECT_EQ(DialogReconciler_CurrentIntent(), c.buttons.empty() ? DialogIntent::None : c.intent);
        EXPECT_EQ(isFPFiled, pilotObj.isFPFiled) << "the two filed flags brought into step";
        resetRadio();
    }
}

// The entry's rectangle depends on the intent: the Center call gets a wider and lower one than the
// clearance, and no intent gives an empty one.
TEST_F(DialogReconcilerTest, IntentGeometry) {
    filed();
    tune(kDelivery);
    DialogIntentResult r = ComputeDialogIntent();
    EXPECT_EQ(r.x, 30);
    EXPECT_EQ(r.y, 100);
    EXPECT_EQ(r.width, 160);
    EXPECT_EQ(r.height, 80);
    airborne(pilotObj, FlightPhase::Airborne);
    tune(kCenter);
    r = ComputeDialogIntent();
    ASSERT_EQ(r.intent, DialogIntent::CenterInitialCall);
    EXPECT_EQ(r.width, 240);
    EXPECT_EQ(r.height, 65);
    tune(122800);
    r = ComputeDialogIntent();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.width, 0);
    // 12 is a value without a name of its own, so the lookup has to fall back to a fixed text.
    EXPECT_STREQ(DialogIntentName(static_cast<DialogIntent>(12)), "Unknown");
}

// The signature packs into one integer the state whose change makes a tick rebuild: flight flags
// in the low bits, the phase from bit 12 and the current crossing's flags from bit 16. Moving a
// bit breaks these expectations even if the reconciler still behaves.
TEST_F(DialogReconcilerTest, SignatureFollowsTheFlagsThePhaseAndTheCurrentCrossing) {
    const uint64_t empty = ComputeButtonSignature();
    EXPECT_EQ(empty, uint64_t{1} << 7) << "only on ground";
    pilotObj.isIFRCleared = 1;
    pilotObj.flightPhase = FlightPhase::Arrival;
    // On ground gives 128, cleared gives 2 and phase 5 shifted by 12 gives 20480, together 20610.
    EXPECT_EQ(ComputeButtonSignature(), (uint64_t{1} << 7) | (uint64_t{1} << 1) | (uint64_t{5} << 12));
    pilot::runwayCrossing& c = crossing(10);
    c.holdShortReached = c.vacatedReported = true;
    pilotObj.currentCrossingIndex = 1;
    // The mask 0x7F0000 keeps bits 16 to 22, the crossing's part. The list holds one crossing, so
    // index 1 is just past its end and must contribute nothing.
    EXPECT_EQ(ComputeButtonSignature() & 0x7F0000u, 0u) << "an index outside the list reads no crossing";
    pilotObj.currentCrossingIndex = 0;
    // Two flags are set on the crossing, so exactly two bits of its part are expected, 0x110000.
    EXPECT_EQ(ComputeButtonSignature() & 0x7F0000u, (uint64_t{1} << 16) | (uint64_t{1} << 20));
}

TEST_F(DialogReconcilerTest, TickRebuildsOnlyOnAChangeAndStaysStillWhileBlocked) {
    filed();
    tune(kDelivery);
    // An entry is stamped with this clock when built. Moving the clock before each tick lets
    // timeAdded show whether the entry was kept or built anew.
    cachedElapsedTime = 1.0f;
    DialogReconciler_Tick();
    ASSERT_EQ(actionEntries(), 1);
    EXPECT_EQ(outputDialogues.back().timeAdded, 1.0f);

    // Same intent and signature: the entry stays as built.
    cachedElapsedTime = 2.0f;
    DialogReconciler_Tick();
    EXPECT_EQ(outputDialogues.back().timeAdded, 1.0f);

    // Blocked: nothing changes, even though the flight now wants another entry.
    for (const auto& block : std::vector<std::function<void(bool)>>{
             [](bool on) { pilotObj.isRadioBusy = on ? 1 : 0; },
             [](bool on) { fileFlightPlanWinIsOpen = on ? 1 : 0; },
         }) {
        // Each round blocks in a different way, a busy radio or an open flight-plan form, then
        // makes the flight want the start-up buttons. The clearance button must stay as it was.
        block(true);
        EXPECT_TRUE(DialogReconciler_Blocked());
        pilotObj.isIFRCleared = 1;
        tune(kGround);
        DialogReconciler_Tick();
        EXPECT_EQ(shownButtons(), (Buttons{{"Request IFR Clearance", 401}}));
        // The flight is put back before the block is lifted, so the next round and the steps below
        // start from the state the shown entry was built for.
        pilotObj.isIFRCleared = 0;
        tune(kDelivery);
        block(false);
    }

    // A changed flag of the signature with the same intent: removed and built again.
    cachedElapsedTime = 2.5f;
    // Engine start has no bearing on the clearance button, but it is part of the signature, so the
    // entry is still replaced and gets the new time.
    pilotObj.isEngStartApproved = 1;
    DialogReconciler_Tick();
    ASSERT_EQ(actionEntries(), 1);
    EXPECT_EQ(outputDialogues.back().timeAdded, 2.5f);

    // A change the signature does not see waits for a forced re-evaluation.
    pilotObj.isIFRRequested = 1;
    DialogReconciler_Tick();
    // The entry is now out of date: a clearance already requested should offer no button. It stays
    // until the forced pass because this flag is not in the signature.
    EXPECT_EQ(actionEntries(), 1);
    DialogReconciler_ForceReeval();
    DialogReconciler_Tick();
    EXPECT_EQ(actionEntries(), 0) << "no clearance to ask for any more";
    EXPECT_EQ(dialogIsOpen, 0);

    // The user closes the entry: the next tick builds it again.
    pilotObj.isIFRRequested = 0;
    // No forced pass is needed this time: with no entry open, an ordinary tick brings the button
    // back.
    DialogReconciler_Tick();
    ASSERT_EQ(actionEntries(), 1);
    // Closing removes the entry while the intent and flags stay the same, so the rebuild below
    // cannot come from a changed signature.
    SafeDestroyDialogControl();
    cachedElapsedTime = 3.0f;
    DialogReconciler_Tick();
    ASSERT_EQ(actionEntries(), 1);
    EXPECT_EQ(outputDialogues.back().timeAdded, 3.0f);

    // A forced re-evaluation rebuilds the unchanged entry.
    cachedElapsedTime = 4.0f;
    DialogReconciler_ForceReeval();
    DialogReconciler_Tick();
    ASSERT_EQ(actionEntries(), 1);
    EXPECT_EQ(outputDialogues.back().timeAdded, 4.0f);
}

// Building directly while an entry is open must replace it, not add a second one, and must not
// take the open entry as a sign that the clearance step is over. It is done twice because the
// second build starts from the result of the first.
TEST_F(DialogReconcilerTest, ARebuildWithTheEntryStillOpenOffersTheClearanceNotStartUp) {
    filed();
    tune(kDelivery);
    DialogReconciler_Tick();
    ASSERT_EQ(dialogIsOpen, 1);
    for (int i = 0; i < 2; ++i) {
        CreateDialogControlModern("");
        EXPECT_EQ(shownButtons(), (Buttons{{"Request IFR Clearance", 401}}));
    }
}

// On short final the tower's landing clearance, read back: once the pilot's readback has
// gone out the radio is the pilot's again, and the entry offers the missed-approach report
// at once (the radio held busy kept it away until the 30-second safety net freed it).
TEST_F(DialogReconcilerTest, TheLandingClearanceReadBackLeavesTheMissedApproachReportAtHand) {
    pilot& f = pilotObj;
    airborne(f, FlightPhase::Landing);
    f.HandoffTorreComunicato = true;
    f.targetAirportTowerInitialCallDone = 1;
    f.SetPilotName("N1");
    std::snprintf(f.RunwayArrival.name, sizeof f.RunwayArrival.name, "28L");
    tune(kArrTower);

    // Queues the tower's clearance, one message, which is then moved by hand into the state where
    // it waits for the pilot's readback.
    ComunicaClearedToLand(&f);
    ASSERT_EQ(pipeline.size(), 1);
    pipeline.enterWaitingState(pipeline.dequeueNext());
    EXPECT_TRUE(DialogReconciler_Blocked()) << "the clearance waits for its readback";
    pipeline.onUserConfirm();  // the pilot's Readback
    // The readback and what its completion sends, played in turn.
    for (int played = 0; !pipeline.isEmpty(); ++played) {
        // A processed message may queue another one, so the loop runs until the queue is empty.
        // The limit of five ends the test with a failure if the messages keep feeding each other.
        ASSERT_LT(played, 5);
        const messaggio m = pipeline.dequeueNext();
        // Nothing plays the messages here, so the test runs each completion callback itself; some
        // messages may have none.
        if (m.onProcessed) m.onProcessed(&f);
    }
    // The clearance takes effect through those callbacks, not when the tower speaks.
    EXPECT_EQ(f.clearedToLand, 1);

    EXPECT_FALSE(DialogReconciler_Blocked());
    DialogReconciler_Tick();
    EXPECT_EQ(shownButtons(), (Buttons{{"Report missed approach", 409}}));
}

// A readback still to be given takes precedence: the flight does want the clearance button, but
// building is refused and the open flag stays 0.
TEST_F(DialogReconcilerTest, NoEntryWhileAReadbackIsPending) {
    filed();
    tune(kDelivery);
    // The braces start every other field at zero, so this is a pending readback and not an action
    // entry.
    DialogueEntry readback{};
    readback.hasReadbackButtons = true;
    outputDialogues.push_back(readback);
    CreateDialogControlModern("");
    EXPECT_EQ(actionEntries(), 0);
    EXPECT_EQ(dialogIsOpen, 0);
}

// An entry holds eight buttons with labels of at most 63 characters. Nine are added with tags 400
// to 408: the last slot keeps 407, so the ninth is dropped and overwrites nothing.
TEST_F(DialogReconcilerTest, AddButtonCutsLongLabelsAndDropsTheNinth) {
    DialogueEntry e{};
    const std::string longLabel(80, 'x');
    for (int i = 0; i < 9; ++i) DialogueEntry_AddButton(e, longLabel.c_str(), 400 + i);
    EXPECT_EQ(e.buttonCount, 8);
    EXPECT_EQ(std::string(e.buttons[0].label), std::string(63, 'x'));
    EXPECT_EQ(e.buttons[7].tag, 407);
}

// ---- arrival ground ---------------------------------------------------------------------------

class ArrivalGroundTest : public DialogReconcilerTest {
protected:
    // A flight that has landed and left the runway, tuned to arrival ground, with the parking step
    // still open and no parkings added. Each test then chooses how that step goes.
    void SetUp() override {
        DialogReconcilerTest::SetUp();
        airborne(pilotObj, FlightPhase::Arrival);
        pilotObj.HandoffTorreComunicato = true;
        // Must follow airborne(), which marks the flight as off the ground.
        pilotObj.onGround = 1;
        pilotObj.landedNotified = true;
        pilotObj.targetRunwayVacated = 1;
        tune(kArrGround);
    }
    // The map window may still be open after a test, so it goes before the shared state is reset.
    void TearDown() override {
        ParkingMap_Destroy();
        DialogReconcilerTest::TearDown();
    }
    // The pilot's first calls to ground queued (id 810); every other queued id into others.
    static int groundCalls(std::vector<int>* others = nullptr) {
        // The queue is emptied into a list first and refilled afterwards. Putting messages back
        // while still draining would keep the loop from ending.
        std::vector<messaggio> all;
        while (!pipeline.isEmpty()) {
            const messaggio m = pipeline.dequeueNext();
            // Stops if the queue hands out an empty message, which would otherwise be counted and
            // put back as a real one.
            if (IsEmptyMessage(m)) break;
            all.push_back(m);
        }
        int calls = 0;
        for (const messaggio& m : all) {
            if (m.id == 810)
                ++calls;
            else if (others)
                others->push_back(m.id);
            // Every message returns to the queue, so counting does not use up what a test checks
            // next.
            pipeline.enqueue(m);
        }
        return calls;
    }
    static int mapWindows() {
        int n = 0;
        for (const xpsim::WindowInfo& w : xpsim::listWindows())
            if (w.title == "Select Parking" && w.visible) ++n;
        return n;
    }
    // The name is in capitals on purpose: the automatic choice is expected to store it as "a1".
    static void addParking() {
        Parser::parking p;
        p.name = "A1";
        pilotObj.arrivalAirport.parkings.push_back(p);
    }
};

// There is nothing to choose from, so the tick queues the pilot's call itself and leaves neither a
// button nor a remembered intent.
TEST_F(ArrivalGroundTest, WithoutParkingsTheGroundCallIsMadeAtOnce) {
    DialogReconciler_Tick();
    EXPECT_EQ(groundCalls(), 1);
    EXPECT_EQ(actionEntries(), 0);
    EXPECT_EQ(DialogReconciler_CurrentIntent(), DialogIntent::None);
}

TEST_F(ArrivalGroundTest, ManualSelectionOpensTheParkingMapOnce) {
    addParking();
    manualParkingSelection = true;
    DialogReconciler_Tick();
    // The second tick runs with the map already open and must not open another.
    DialogReconciler_Tick();
    EXPECT_EQ(DialogReconciler_CurrentIntent(), DialogIntent::ParkingMapModal);
    EXPECT_EQ(mapWindows(), 1);
    EXPECT_EQ(actionEntries(), 0);
    // Stands for the pilot's pick. Only after it does the intent move from the map to the ground
    // call.
    arrivalParkingMapDone = 1;  // the user picked one
    DialogReconciler_Tick();
    EXPECT_EQ(DialogReconciler_CurrentIntent(), DialogIntent::GroundArrival);
    EXPECT_EQ(shownButtons(), (Buttons{{"Ground initial call", 406}}));
}

// Without manual selection a single tick does both steps: it assigns the parking, marks the step
// done and shows the button.
TEST_F(ArrivalGroundTest, AutomaticParkingIsAssignedThenTheEntryShown) {
    addParking();
    DialogReconciler_Tick();
    EXPECT_EQ(arrivalParkingMapDone, 1);
    EXPECT_EQ(pilotObj.finalParkingName, "a1");
    EXPECT_EQ(shownButtons(), (Buttons{{"Ground initial call", 406}}));
}

// ---- pressing the buttons ---------------------------------------------------------------------

TEST_F(ArrivalGroundTest, GroundInitialCallPressedTwiceCallsOnce) {
    // With the parking step done the tick only shows the button, so the one call counted below
    // comes from the presses. The first press closes the entry and the second must add nothing.
    addParking();
    arrivalParkingMapDone = 1;
    DialogReconciler_Tick();
    ASSERT_EQ(dialogIsOpen, 1);
    DialogControl_HandleTag(406);
    DialogControl_HandleTag(406);
    EXPECT_EQ(groundCalls(), 1);
    EXPECT_EQ(dialogIsOpen, 0);
    EXPECT_EQ(actionEntries(), 0);
}

// Tag 402 is the engine start request. After landing it is turned into the ground call, where the
// same tag en route is simply dropped.
TEST_F(ArrivalGroundTest, ADepartureRequestAfterLandingBecomesTheGroundCall) {
    arrivalParkingMapDone = 1;
    DialogReconciler_Tick();
    DialogControl_HandleTag(402);
    std::vector<int> others;
    EXPECT_EQ(groundCalls(&others), 1);
    EXPECT_TRUE(others.empty()) << "no start-up request goes out";
    EXPECT_EQ(dialogIsOpen, 0);
}

TEST_F(DialogReconcilerTest, PressedTagsRunTheirExchangeAndCloseTheEntry) {
    struct Press {
        int tag;
        std::function<void()> setUp;
        const char* logged;  // the exchange's entry point
    };
    const std::vector<Press> presses = {
        {401, [] { filed(); }, "-> PREFLIGHT"},  // the clearance request moves the flow
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.tag);
        p.setUp();
        // The flag is set by hand without building an entry; that is enough to see whether the
        // press closes it.
        dialogIsOpen = 1;
        const int before = logCount(p.logged);
        DialogControl_HandleTag(p.tag);
        // Exactly one more line: none would mean the exchange did not start, two that it ran
        // twice.
        EXPECT_EQ(logCount(p.logged), before + 1);
        EXPECT_EQ(dialogIsOpen, 0);
    }
    // The parking action opens the parking map.
    dialogIsOpen = 1;
    DialogControl_HandleTag(430);
    EXPECT_TRUE(ParkingMap_IsVisible());
    EXPECT_EQ(dialogIsOpen, 0);
    ParkingMap_Destroy();
    // The built exchanges send their first call: the ready call, the hold-short report, the
    // first call to the arrival tower, the go-around report, the first call to Approach.
    struct Sent {
        int tag;
        std::function<void()> setUp;
        int id;
    };
    const std::vector<Sent> sent = {
        {407, [] { cleared(); }, 410},
        {415, [] { crossing(-100); }, 885},
        {408, [] {}, 710},
        {409, [] {}, 910},
        {412, [] {}, 515},
    };
    // Only the queue is cleared between rows, not the flight, so what an earlier row set up, such
    // as the clearance for 407, still holds for the later ones.
    for (const Sent& p : sent) {
        SCOPED_TRACE(p.tag);
        // peekNext() looks at the front of the queue, so a message left by the previous row would
        // be checked instead of this one.
        pipeline.clear();
        p.setUp();
        dialogIsOpen = 1;
        DialogControl_HandleTag(p.tag);
        EXPECT_EQ(pipeline.peekNext().id, p.id);
        EXPECT_EQ(dialogIsOpen, 0);
    }
    // The weather choice, with an advisory waiting for the answer: the pilot's answer goes out.
    const std::pair<int, const char*> weather[] = {{417, "Roger, weather advisory received"},
                                                   {418, "request weather deviation"}};
    for (const auto& p : weather) {
        SCOPED_TRACE(p.first);
        pipeline.clear();
        // Set again in each round, because the first answer clears choicePending and the second
        // press would find no question waiting.
        pilotObj.weatherDeviation.advisoryGiven = pilotObj.weatherDeviation.choicePending = true;
        dialogIsOpen = 1;
        DialogControl_HandleTag(p.first);
        EXPECT_TRUE(pipeline.peekNext().isPilot);
        EXPECT_NE(std::strstr(pipeline.peekNext().text, p.second), nullptr) << pipeline.peekNext().text;
        EXPECT_FALSE(pilotObj.weatherDeviation.choicePending);
        EXPECT_EQ(dialogIsOpen, 0);
    }
    // Returns the weather state to its defaults so that no advisory outlasts this check.
    pilotObj.weatherDeviation = WeatherDeviationState{};
    pipeline.clear();
}

// The ground requests of a cleared flight: each press sends its exchange's first message.
TEST_F(DialogReconcilerTest, PressedGroundRequestsSendTheirRequest) {
    // Each pair is the pressed tag and the id of the first message it must queue: start-up,
    // start-up with push-back, push-back and taxi.
    const std::pair<int, int> presses[] = {{402, 110}, {403, 111}, {404, 210}, {405, 310}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.first);
        cleared();
        pipeline.clear();
        dialogIsOpen = 1;
        DialogControl_HandleTag(p.first);
        // Asserted before the peek, so the message checked below is known to be the only one
        // queued.
        ASSERT_EQ(pipeline.size(), 1);
        EXPECT_EQ(pipeline.peekNext().id, p.second);
        EXPECT_TRUE(pipeline.peekNext().isPilot);
        EXPECT_EQ(dialogIsOpen, 0);
    }
}

TEST_F(DialogReconcilerTest, PressesThatChangeState) {
    // 405 counts the push-back as done before the taxi request.
    cleared();
    // The flight is cleared but never asked for push-back. Asking to taxi sets the approval all
    // the same, and a push-back already approved is no longer offered.
    DialogControl_HandleTag(405);
    EXPECT_EQ(pilotObj.isPBApproved, 1);

    // 411 sends the pilot's initial call to the Center.
    pipeline.clear();
    DialogControl_HandleTag(411);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_EQ(pipeline.peekNext().id, 510);
    EXPECT_TRUE(pipeline.peekNext().isPilot);
    pipeline.clear();

    // 416 marks the first crossing due as reported.
    pilot::runwayCrossing& c = crossing(-100);
    // Cleared and vacated but not reported is the state in which a crossing's report is due.
    c.crossingCleared = c.runwayVacated = true;
    DialogControl_HandleTag(416);
    EXPECT_TRUE(pilotObj.runwayCrossings[0].vacatedReported);

    // A departure request outside the departure context is dropped.
    pilotObj.flightPhase = FlightPhase::Enroute;
    dialogIsOpen = 1;
    // The press of 416 above may have left messages in the queue, so the length is compared with
    // its earlier value, not with zero.
    const int queued = pipeline.size();
    // The request is dropped but the entry still closes, unlike the tags below, which leave it
    // open.
    DialogControl_HandleTag(402);
    EXPECT_EQ(pipeline.size(), queued) << "no start-up request goes out";
    EXPECT_EQ(dialogIsOpen, 0);

    // Meaningless tags change nothing.
    for (int tag : {413, 999}) {
        dialogIsOpen = 1;
        // The log must not grow either, so an unknown tag is ignored without a trace.
        const size_t lines = xpsim::logLines().size();
        DialogControl_HandleTag(tag);
        EXPECT_EQ(dialogIsOpen, 1) << tag;
        EXPECT_EQ(xpsim::logLines().size(), lines) << tag;
    }
}

}  // namespace file_DialogReconcilerTest
