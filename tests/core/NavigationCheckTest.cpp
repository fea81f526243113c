// The flight-plan list operations (new active index, backup and restore by leg order, the
// overlay window, climb-or-descend) and the navigation check: the published radio
// datarefs, the 0.2 s gate, the plan index clamp, in-flight filing, the fast unauthorized
// take-off, and under the host a climb-out from Seattle-Tacoma on the tower frequency that
// reaches the hand-off to the centre 200 ft above the runway; the arrival-path distances and
// the landing detection.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AptDatFixtures.h"
#include "FreshFlight.h"
#include "XPLMProcessing.h"
#include "base/FilingState.h"
#include "base/FirstFrameState.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "enroute/NavigationCheck.h"
#include "flightplan/FlightPlanBackup.h"
#include "flightplan/FlightPlanList.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioState.h"

namespace file_NavigationCheckTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

// Exercises flight-plan list functions and the periodic navigation check by writing flight state
// into the global pilotObj, calling one function and reading back pilotObj, the published Data3
// value and the radio message pipeline. Most cases call the functions directly and move the
// simulated clock by hand, so a navigation run counts only when more than 0.2 s have passed or
// NaviCheck_Reset came first. The last fixture instead starts the plugin through the two entry
// points declared here and lets simulated time drive it. As the state is global, fixtures reset it
// around each test, and loops over cases clear or reset what the previous case left.
PLUGIN_API int XPluginStart(char*, char*, char*);
PLUGIN_API void XPluginStop(void);

namespace {

class FlightPlanListTest : public FreshFlightTest {
protected:
    // Entries 1/60 degree (1 nm) apart northward from the equator, one per order given.
    void planAlongMeridian(const std::vector<int>& orders) {
        // Appends to whatever plan is already there, so a test that loops over cases has to clear
        // FlightPlan before each call. Entry i lies at i/60 degrees, which lets an aircraft
        // position be given in the same nautical miles.
        for (std::size_t i = 0; i < orders.size(); ++i)
            pilotObj.AddToFlightPlan(static_cast<float>(i) / 60.0f, 10.0f, "FIX" + std::to_string(i), orders[i], 0, 0,
                                     0, 0, 0, 0);
    }
};

// Entries of order 4, 5 and 6 are passed over, while 1, 2 and 3 can become the active index. At
// 5.2 nm the nearest entries are 5 (0.2 nm away) and 6 (0.8 nm away), so the later one, 6, wins
// although 5 is closer.
TEST_F(FlightPlanListTest, NewActiveIndexIsTheLaterOfTheTwoNearestWhenCloseElseTheNearest) {
    struct Case {
        const char* what;
        std::vector<int> orders;
        double aircraftNm;  // north of the equator along the plan
        int expected;
    };
    const std::vector<Case> cases = {
        {"between 5 and 6, nearer 5: the later", {2, 2, 2, 2, 2, 2, 2, 2}, 5.2, 6},
        {"between 6 and 7, nearer 7: still 7", {2, 2, 2, 2, 2, 2, 2, 2}, 6.7, 7},
        {"approach points skipped: nearest 2, second 1", {1, 1, 2, 4, 4, 5, 6}, 4.0, 2},
        {"two nearest 4 apart: the nearest", {2, 2, 4, 4, 4, 2, 2}, 1.4, 1},
        {"only approach points: index 0", {4, 4, 5, 6}, 2.0, 0},
        {"one qualifying entry: it", {4, 4, 3, 6}, 0.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pilotObj.FlightPlan.clear();
        planAlongMeridian(c.orders);
        pilotObj.lat = c.aircraftNm / 60.0;
        pilotObj.lon = 10.0;
        // A stale index that no case expects, so a search that left it alone would fail every
        // case. The next two values are non-default for the same reason: the search must also
        // clear the moving-away flag and the minimum distance kept for the old waypoint.
        pilotObj.actualFlightPlanIndex = 3;
        pilotObj.siAllontanaDalFix = true;
        pilotObj.distanzaMinimaWaypoint = 5.0f;
        cercaNuovoFlightPlanIndex(&pilotObj);
        EXPECT_EQ(pilotObj.actualFlightPlanIndex, c.expected);
        EXPECT_FALSE(pilotObj.siAllontanaDalFix);
        EXPECT_EQ(pilotObj.distanzaMinimaWaypoint, 0.0f);
    }
    // With no entry to choose from, the index stays at -1 and is not forced to 0. That differs
    // from a plan holding only approach points, where the result is 0.
    pilotObj.FlightPlan.clear();
    pilotObj.actualFlightPlanIndex = -1;
    cercaNuovoFlightPlanIndex(&pilotObj);
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, -1) << "an empty plan is left alone";
}

TEST_F(FlightPlanListTest, BackupKeepsTheLegOrdersAskedForAndRestoreBringsThemBackOnTheEquatorToo) {
    struct Case {
        bool withSID, withSTAR;
        std::vector<int> kept;
    };
    // Orders 0 and 2 are kept in every combination, order 1 only with the SID and order 3 only
    // with the STAR. Orders 4, 5, 6 and 9 are dropped even when both are asked for.
    const std::vector<Case> cases = {
        {false, false, {0, 2}},
        {true, false, {0, 1, 2}},
        {false, true, {0, 2, 3}},
        {true, true, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.withSID) + "/" + std::to_string(c.withSTAR));
        pilotObj.FlightPlan.clear();
        pilotObj.FlightPlanBackup.clear();
        planAlongMeridian({0, 1, 2, 3, 4, 5, 6, 9});  // the first entry lies at latitude 0.0
        // Puts the first entry at exactly 0/0, a valid position. Backup and restore must not take
        // zero coordinates for an empty slot, or this entry would be lost.
        pilotObj.FlightPlan[0].lon = 0.0f;            // and on the prime meridian
        for (pilot::flightPlanLoc& e : pilotObj.FlightPlan) {
            // Marks each entry so that the copy shows what survives: the level source and the
            // forced flag come back cleared in the backup, while the restriction sign is carried
            // over.
            e.flSrc = 7;
            e.forced = true;
            e.rest = 50;
            e.restT = '+';
        }
        backupFlightPlan(&pilotObj, c.withSID, c.withSTAR);
        std::vector<int> got;
        for (const pilot::flightPlanLoc& e : pilotObj.FlightPlanBackup) {
            got.push_back(e.order);
            EXPECT_EQ(e.flSrc, 0);
            EXPECT_FALSE(e.forced);
            EXPECT_EQ(e.restT, '+');
        }
        EXPECT_EQ(got, c.kept);

        // Restoring replaces the eight-entry plan with the kept entries and does not append to it,
        // hence the exact size check. The backup keeps its entries, so it can be restored again.
        restorePianoDivolo(&pilotObj);
        ASSERT_EQ(pilotObj.FlightPlan.size(), c.kept.size());
        EXPECT_EQ(pilotObj.FlightPlan[0].lat, 0.0f);
        EXPECT_EQ(pilotObj.FlightPlan[0].lon, 0.0f);
        EXPECT_EQ(pilotObj.FlightPlanBackup.size(), c.kept.size()) << "the backup is not changed";
    }
}

TEST_F(FlightPlanListTest, BackupOfASmallPlanAndRestoreFromNothing) {
    planAlongMeridian({2});
    pilotObj.AddToFlightPlanBackup(1.0f, 1.0f, "OLD1", 2, 0, 0, 0, 0, 0, 0);
    pilotObj.AddToFlightPlanBackup(2.0f, 1.0f, "OLD2", 2, 0, 0, 0, 0, 0, 0);
    // A one-entry plan must not overwrite a backup that already holds entries; the two old ones
    // stay. With the backup emptied below, the same single entry is stored.
    backupFlightPlan(&pilotObj, true, true);
    ASSERT_EQ(pilotObj.FlightPlanBackup.size(), 2u) << "one entry does not replace an existing backup";

    pilotObj.FlightPlanBackup.clear();
    backupFlightPlan(&pilotObj, false, false);
    EXPECT_EQ(pilotObj.FlightPlanBackup.size(), 1u);

    pilotObj.FlightPlanBackup.clear();
    // The plan still holds its one entry here. Restoring from an empty backup empties the plan
    // too, so a caller that wants to keep its plan has to check the backup first.
    restorePianoDivolo(&pilotObj);
    EXPECT_TRUE(pilotObj.FlightPlan.empty());
}

TEST(FlightPlanListPure, OverlayWindowClimbOrDescendAndLevelLabels) {
    struct Window {
        int size, index, first, last;
    };
    // The window shows up to six entries, two before the active one and three after it: index 10
    // of 20 gives 8 to 13. Near an end it shifts rather than shrinks, so index 1 gives 0 to 5 and
    // index 19 gives 14 to 19. A plan of five is shown whole, and an index outside the plan is
    // treated as the nearest end.
    for (const Window& w : std::vector<Window>{{20, 0, 0, 5},
                                               {20, 19, 14, 19},
                                               {20, 10, 8, 13},
                                               {5, 4, 0, 4},
                                               {20, 1, 0, 5},
                                               {20, -1, 0, 5},
                                               {20, 40, 14, 19}}) {
        const FlightPlanWindow got = FlightPlanWindowAround(w.size, w.index);
        EXPECT_EQ(got.first, w.first) << w.size << " " << w.index;
        EXPECT_EQ(got.last, w.last) << w.size << " " << w.index;
    }
    // For an empty plan first is greater than last, so a loop from first to last runs zero times
    // and reads no entry.
    EXPECT_GT(FlightPlanWindowAround(0, -1).first, FlightPlanWindowAround(0, -1).last);

    // The sign follows the first value minus the second. With 200 as the last argument, a
    // difference of 150 counts as level (0), and one of 300 gives -1 or 1 depending on direction.
    EXPECT_EQ(isClimbOrDescend(10000, 10150, 0, 200), 0);
    EXPECT_EQ(isClimbOrDescend(10000, 10300, 0, 200), -1);
    EXPECT_EQ(isClimbOrDescend(10300, 10000, 0, 200), 1);

    EXPECT_STREQ(FlightLevelSourceLabel(9), "ATC descent clearance");
    EXPECT_STREQ(FlightLevelSourceLabel(12), "derived from ILS approach profile");
    // Codes outside the known range, negative ones included, get a fixed text, so the label can be
    // displayed without checking the code first.
    for (int code : {0, 13, 14, -1}) EXPECT_STREQ(FlightLevelSourceLabel(code), "(unset)");
}

class NavigationCheckTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        // The gate's timing and the radio state live outside pilotObj. Without this reset, a run
        // made by an earlier test could hold back the first check here, or an old speech window
        // could make the radio look busy.
        NaviCheck_Reset();
        frequencyBusyUntil = 0.0f;
        readbackWinIsOpen = dialogIsOpen = 0;
        pipeline.clear();
    }
    void TearDown() override {
        NaviCheck_Reset();
        frequencyBusyUntil = 0.0f;
        pipeline.clear();
        FreshFlightTest::TearDown();
    }
};

TEST_F(NavigationCheckTest, PublishedFacilityAndRadioInUse) {
    const std::vector<std::pair<const char*, int>> ids = {{"DELIVERY", 1},  {"GROUND", 2}, {"TOWER", 3},
                                                          {"DEPARTURE", 4}, {"CENTER", 5}, {"APPROACH", 6},
                                                          {"ATIS", 8},      {"NONE", 0},   {"", 0}};
    for (const auto& id : ids) {
        pilotObj.actualFrequencyName = id.first;
        // No simulated time passes between these cases, so without the reset the 0.2 s gate would
        // skip each check after the first and Data3 would keep the previous facility's number.
        NaviCheck_Reset();
        NaviCheck_CheckNavigation(&pilotObj);
        EXPECT_EQ(Data3, id.second) << id.first;
    }

    pilotObj.isRadioBusy = 1;
    frequencyBusyUntil = 0.0f;
    EXPECT_EQ(NaviCheck_RadioInUse(&pilotObj, 100.0f), 0) << "no speech window: free even while busy";
    // Speech is under way until 105 s, so at 100 s the radio is in use. At 110 s the window is
    // over and releaseRadioBetweenDialogs decides: when false, isRadioBusy still holds the radio;
    // when true, the radio is free even with isRadioBusy set.
    frequencyBusyUntil = 105.0f;
    EXPECT_EQ(NaviCheck_RadioInUse(&pilotObj, 100.0f), 1);
    releaseRadioBetweenDialogs = false;
    EXPECT_EQ(NaviCheck_RadioInUse(&pilotObj, 110.0f), 1) << "after the window it follows isRadioBusy";
    pilotObj.isRadioBusy = 0;
    EXPECT_EQ(NaviCheck_RadioInUse(&pilotObj, 110.0f), 0);
    releaseRadioBetweenDialogs = true;
    pilotObj.isRadioBusy = 1;
    EXPECT_EQ(NaviCheck_RadioInUse(&pilotObj, 110.0f), 0);
}

TEST_F(NavigationCheckTest, RunsAtMostEveryFifthOfASecondAndClampsThePlanIndex) {
    pilotObj.actualFrequencyName = "TOWER";
    NaviCheck_CheckNavigation(&pilotObj);
    ASSERT_EQ(Data3, 3);
    pilotObj.actualFrequencyName = "CENTER";
    xpsim::runSeconds(0.1);
    NaviCheck_CheckNavigation(&pilotObj);
    EXPECT_EQ(Data3, 3) << "a call 0.1 s after the last does nothing";
    // Together with the 0.1 s above this makes 0.25 s since the last effective run, so the gate
    // opens. The skipped call did not restart the interval.
    xpsim::runSeconds(0.15);
    NaviCheck_CheckNavigation(&pilotObj);
    EXPECT_EQ(Data3, 5);

    // The plan has two entries, so the valid indexes are 0 and 1: -1 is raised to 0, while 3 and
    // 40 come down to 1.
    for (int index : {-1, 3, 40}) {
        pilotObj.FlightPlan.clear();
        pilotObj.AddToFlightPlan(1.0f, 1.0f, "A", 2, 0, 0, 0, 0, 0, 0);
        pilotObj.AddToFlightPlan(2.0f, 1.0f, "B", 2, 0, 0, 0, 0, 0, 0);
        pilotObj.actualFlightPlanIndex = index;
        NaviCheck_Setup(&pilotObj);
        EXPECT_EQ(pilotObj.actualFlightPlanIndex, index < 0 ? 0 : 1) << index;
    }
    pilotObj.FlightPlan.clear();
    pilotObj.actualFlightPlanIndex = -1;
    isFPFiled = 1;
    NaviCheck_Reset();
    NaviCheck_CheckNavigation(&pilotObj);  // an empty plan: no entry is read
    EXPECT_EQ(pilotObj.actualFlightPlanIndex, -1);
}

// A plan filed in the air near the destination goes on en route without the Center; far from
// it the Center is called (Airborne, its hand-off to come). Either way the flight filed in
// the air is cleared, so the Center's initial call follows its hand-off.
TEST_F(NavigationCheckTest, PlanFiledInTheAirSkipsTheCentreNearTheDestination) {
    struct Case {
        float distNm;
        FlightPhase phase;
        int cleared;
    };
    // Only one distance on either side is tried, 30 and 100 nm, so the exact switching distance is
    // not fixed by this test.
    for (const Case& c : std::vector<Case>{{30.0f, FlightPhase::Enroute, 1}, {100.0f, FlightPhase::Airborne, 1}}) {
        testsupport::resetFlight();
        NaviCheck_Reset();
        // Near the destination the arrival waits for the Arrival Runway dialog, which
        // would keep the next case's navigation run still.
        muiArrRunwayWin.blockClose = 0;
        MUI_DestroyWindow(&muiArrRunwayWin);
        isFPFiled = 1;
        pilotObj.onGround = 0;
        pilotObj.arrICAO = "KPDX";
        pilotObj.distanzaDestinazioneLinear = c.distNm;
        NaviCheck_CheckNavigation(&pilotObj);
        EXPECT_EQ(pilotObj.flightPhase, c.phase) << c.distNm;
        EXPECT_EQ(pilotObj.isIFRCleared, c.cleared) << c.distNm;
    }
}

TEST_F(NavigationCheckTest, FastUnauthorizedTakeoffCallsTheControllerOnce) {
    isFPFiled = 1;
    pilotObj.onGround = 0;
    pilotObj.isIFRCleared = 1;
    pilotObj.HandoffTorreComunicato = true;
    pilotObj.flightPhase = FlightPhase::Enroute;
    pilotObj.frequenzaCenter = 124200.0;
    std::snprintf(pilotObj.nomeFreqCenter, sizeof pilotObj.nomeFreqCenter, "Seattle Center");
    // Moves the clock on first, so that a take-off set 5 s in the past still has a positive time.
    xpsim::runSeconds(10.0);
    pilotObj.orarioDiDecollo = XPLMGetElapsedTime() - 5.0f;
    pilotObj.lastInstructionTime = -100.0f;
    NaviCheck_CheckNavigation(&pilotObj);
    EXPECT_TRUE(pilotObj.unauthorizedTakeoffDetected);
    ASSERT_EQ(pipeline.size(), 1);
    EXPECT_NE(std::string(pipeline.peekNext().text).find("not cleared for departure"), std::string::npos)
        << "the first transmission is the controller's";
    pipeline.clear();
    for (int run = 0; run < 4; ++run) {
        // Each step is longer than the 0.2 s gate, so all four checks really run. With the
        // pipeline just cleared, a repeated call to the pilot would show up in it.
        xpsim::runSeconds(0.25);
        NaviCheck_CheckNavigation(&pilotObj);
    }
    EXPECT_TRUE(pipeline.isEmpty()) << "queued once, not again on every run";
}

// The height is measured from the departure runway, not from sea level. With the runway at 400 ft,
// an IFR flight at 590 ft stays with the tower and one at 610 ft is handed off; for VFR the same
// happens at 490 and 510 ft.
TEST_F(NavigationCheckTest, TowerToCentreWaits200FtAboveTheRunwayOr100FtVfr) {
    struct Case {
        bool vfr;
        float aboveFt;
        bool handoff;
    };
    developerDEBUG = true;
    for (const Case& c :
         std::vector<Case>{{false, 190.0f, false}, {false, 210.0f, true}, {true, 90.0f, false}, {true, 110.0f, true}}) {
        testsupport::resetFlight();
        pilotObj.vfrFlight = c.vfr;
        pilotObj.onGround = 0;
        pilotObj.clearedToTakeOff = 1;
        pilotObj.departureAirport.towerFrequency = 119900.0;
        pilotObj.actualFrequency = 119900.0;
        pilotObj.RunwayDeparture.heightft = 400.0f;
        pilotObj.alt = 400.0f + c.aboveFt;
        // Setup and the hand-off step are called directly, without the gated navigation check, so
        // the cases need no simulated time between them.
        NaviCheck_Setup(&pilotObj);
        EXPECT_EQ(NaviCheck_FrequencyHandoffs(&pilotObj), c.handoff) << c.vfr << " " << c.aboveFt;
    }
}

TEST_F(NavigationCheckTest, ArrivalPathIsBuiltAt80NmIfrAnd40NmVfr) {
    struct Case {
        bool vfr;
        float distNm;
        bool buildsPath;
    };
    developerDEBUG = true;
    isFPFiled = 1;
    manualRunwaySelection = false;
    // Each pair lies just outside and just inside its limit. The VFR case at 45 nm is already
    // within the IFR limit of 80 nm and must still build nothing, which shows that the two limits
    // are kept apart.
    for (const Case& c :
         std::vector<Case>{{false, 85.0f, false}, {false, 79.0f, true}, {true, 45.0f, false}, {true, 39.0f, true}}) {
        testsupport::resetFlight();
        isFPFiled = 1;
        NaviCheck_Reset();
        pilotObj.vfrFlight = c.vfr;
        pilotObj.onGround = 0;
        pilotObj.isIFRCleared = pilotObj.clearedToTakeOff = 1;
        pilotObj.HandoffTorreComunicato = true;
        pilotObj.cicloFrequenzaCenter = 1000000;  // no sector change in this run
        pilotObj.flightPhase = FlightPhase::Enroute;
        pilotObj.arrICAO = "KPDX";
        pilotObj.distanzaDestinazioneLinear = c.distNm;
        NaviCheck_CheckNavigation(&pilotObj);
        EXPECT_EQ(pilotObj.arrivalState == 2, c.buildsPath) << c.vfr << " " << c.distNm;
        EXPECT_EQ(pilotObj.informazioniDiAtterraggioComunicate, c.buildsPath ? 1 : 0)
            << "the landing information follows the built path only";
    }
}

TEST_F(NavigationCheckTest, LandedOnlyAfter12SecondsBelow60Knots) {
    isFPFiled = 1;
    pilotObj.onGround = 1;
    pilotObj.todReached = 1;
    pilotObj.HandoffTorreComunicato = true;
    pilotObj.distanzaDestinazioneLinear = 1.5f;
    pilotObj.orarioDiDecollo = 1.0f;
    pilotObj.flightPhase = FlightPhase::Landing;
    pilotObj.speed = 40.0f;  // m/s, about 78 kt
    // 80 rounds of 0.25 s make 20 s, well past the 12 s wait, so only the speed can still hold the
    // landing back. The pause at the end of each round also leaves the gate open for the check
    // after the loop.
    for (int i = 0; i < 80; ++i) {
        NaviCheck_CheckNavigation(&pilotObj);
        xpsim::runSeconds(0.25);
    }
    EXPECT_FALSE(pilotObj.landedNotified) << "still fast after 20 s";
    EXPECT_TRUE(pilotObj.destroyMissedApproach);
    // 10 m/s is about 19 kt. The very next check reports the landing, so the 12 s are not counted
    // afresh from the moment the aircraft slows down.
    pilotObj.speed = 10.0f;
    NaviCheck_CheckNavigation(&pilotObj);
    EXPECT_TRUE(pilotObj.landedNotified);
    EXPECT_EQ(pilotObj.clearedToLand, 1);
    EXPECT_EQ(pilotObj.clearedToTakeOff, 0);
}

// Being at the holding point and being handed to the tower are separate steps. The position check
// sets isOnHoldingPoint at once, but while the current crossing is cleared and not yet reported
// vacated no message is queued; CheckHoldingPointTowerHandoff sends it later.
TEST_F(NavigationCheckTest, HoldingPointHandsToTheTowerOnceTheCrossingAheadIsVacated) {
    developerDEBUG = true;
    pilotObj.engineRunning = 1;
    pilotObj.onGround = 1;
    pilotObj.isIFRCleared = 1;
    pilotObj.sidSelezionata = true;
    pilotObj.lat = 47.46;
    pilotObj.lon = -122.31;
    pilotObj.RunwayDeparture.id = 1;
    pilotObj.RunwayDeparture.lat = 47.46f;
    pilotObj.RunwayDeparture.lon = -122.31f;
    pilotObj.departureAirport.towerFrequency = 119900.0;
    pilotObj.departureAirport.groundFrequency = 121700.0;
    pilotObj.actualFrequency = 121700.0;
    pilotObj.actualFrequencyName = "GROUND";
    pilotObj.runwayCrossings.resize(1);
    pilotObj.runwayCrossings[0].crossingCleared = true;
    pilotObj.currentCrossingIndex = 0;

    pipeline.clear();
    CheckIsOnHoldingPoint(&pilotObj);
    EXPECT_EQ(pilotObj.isOnHoldingPoint, 1);
    EXPECT_TRUE(pipeline.isEmpty()) << "deferred while the crossing is not vacated";
    pilotObj.runwayCrossings[0].vacatedReported = true;
    CheckHoldingPointTowerHandoff(&pilotObj);
    EXPECT_EQ(pipeline.peekNext().id, 882) << "ground hands over to the tower";
    pipeline.clear();

    // 0.1 degree of latitude is about 6 nm, far from the runway position, so the flag has to drop
    // again and does not latch.
    pilotObj.lat += 0.1;
    CheckIsOnHoldingPoint(&pilotObj);
    EXPECT_EQ(pilotObj.isOnHoldingPoint, 0);
}

class NavigationCheckHostTest : public HostTest {
protected:
    void SetUp() override {
        root_ = testsupport::copySampleSim("navcheck");
        // The settings file has to be in place before the host starts. It turns pluginAutostart
        // off, and the test body starts the plugin itself.
        testsupport::writeFile(root_ + "/Resources/plugins/Vorlane", "settings.ini",
                               "[General]\npluginAutostart=false\n");
        startHost(root_);
        testsupport::resetGlobalState();
        NaviCheck_Reset();
    }
    void TearDown() override {
        // Stops the plugin only if it was started, since a failed assertion can end the test
        // before that. Stopping comes before the global reset, so the plugin shuts down with its
        // state still intact.
        if (started_) XPluginStop();
        testsupport::resetGlobalState();
        NaviCheck_Reset();
        HostTest::TearDown();
    }
    std::string root_;
    bool started_ = false;
};

TEST_F(NavigationCheckHostTest, ClimbOutOnTheTowerPublishesTowerAndHandsOffToTheCentre200FtUp) {
    xpsim::placeAircraft(47.4440, -122.3010, 160, 113.0, true);  // Seattle-Tacoma
    char name[256], sig[256], desc[256];
    ASSERT_EQ(XPluginStart(name, sig, desc), 1);
    started_ = true;
    developerDEBUG = true;
    std::string error;
    ASSERT_TRUE(xpsim::setDatarefValues("sim/cockpit2/radios/actuators/com1_frequency_hz_833", {119900}, &error))
        << error;
    xpsim::runSeconds(1.0);
    ASSERT_FALSE(pilotObj.departureAirport.runways.empty());
    ASSERT_EQ(pilotObj.actualFrequencyName, "TOWER");
    EXPECT_EQ(Data3, 3);

    // Sets the runway height by hand, so the hand-off limit is known exactly: 433 + 200 = 633 ft.
    pilotObj.RunwayDeparture.heightft = 433.0f;
    pilotObj.clearedToTakeOff = 1;
    pilotObj.isIFRCleared = 1;
    const double feetToMetres = 0.3048;
    int handoffLinesAt = -1;
    // Climbs 25 ft per step and stops at the first step where the hand-off is seen. The half
    // second in each step leaves room for more than one navigation check, and the tower must stay
    // published all the way up.
    for (int feet = 433; feet <= 800 && handoffLinesAt < 0; feet += 25) {
        xpsim::placeAircraft(47.4440 - (feet - 433) * 1e-5, -122.3010, 160, feet * feetToMetres, false);
        xpsim::runSeconds(0.5);
        EXPECT_EQ(Data3, 3) << feet;
        // The hand-off 1010 is queued, or already played and held for the readback.
        // (The held copy outlives its wait, so only a message still waiting counts as held.)
        if (pipeline.peekNext().id == 1010 || (pipeline.isWaitingForConfirm() && pipeline.currentMessage().id == 1010))
            handoffLinesAt = feet;
    }
    ASSERT_GT(handoffLinesAt, 0) << "the hand-off to the centre was never reached";
    // The step at 633 ft is not above the limit, so 658 ft is the first that can trigger. The
    // upper bound of 683 ft allows one further step for the message to appear.
    EXPECT_GT(handoffLinesAt, 433 + 200);
    EXPECT_LE(handoffLinesAt, 433 + 200 + 50);
    EXPECT_GT(pilotObj.orarioDiDecollo, 0.0f);
}

}  // namespace

}  // namespace file_NavigationCheckTest
