// The automated flight's robot user, called as the AutoFly core calls it each frame, with the
// real message pipeline, dialog reconciler, radio box actions and "Vorlane/handoff" command:
// when it confirms a readback, when it requests a runway crossing or reports one vacated,
// what keeps it from pressing (a non-ATC window, the missed-approach report), how far apart
// its checks are, when the simulated procedure's take-off request counts, and what a
// withdrawn take-off clearance resets. Near Bratislava, on a synthetic taxi guide.
#include <gtest/gtest.h>

#include "AutoFlyLogFile.h"
#include "FreshFlight.h"
#include "atc/DialogReconciler.h"
#include "autofly/AutoFlyCore.h"
#include "autofly/AutoFlyLifecycle.h"
#include "autofly/AutoFlyProvider.h"
#include "autofly/AutoFlyRobotUser.h"
#include "autofly/AutoFlyTaxiRail.h"
#include "autofly/AutoFlyTaxiRailStep.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "plugin/Commands.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "taxi/TaxiRoute.h"
#include "ui/WarningWindow.h"
#include "windows/OptionsWindow.h"

#include "XPLMDataAccess.h"
#include "XPLMProcessing.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace file_AutoFlyRobotUserTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

constexpr double kLat0 = 48.16, kLon0 = 17.21;
const double kCos = std::cos(kLat0 * 3.14159265358979323846 / 180.0);
constexpr double kDelivery = 121900.0, kGround = 121700.0, kTower = 118300.0;

pilot::linePoint at(double eastM) {
    pilot::linePoint p;
    p.lat = kLat0;
    p.lon = kLon0 + eastM / 111120.0 / kCos;
    return p;
}

class AutoFlyRobotUser : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        developerDEBUG = true;  // the robot user's lines are developer telemetry
        Commands_CreateAll();   // "Vorlane/handoff", as start-up creates it
        AutoFlyRobotUser_ResetForTest();
        AutoFlyProvider_ResetForTest();
        AutoFlyRail_ResetTaxiState(false);
        DialogReconciler_Reset();  // no intent left over from another test's flight
        afLog_.open("afrobot");
        pilot& p = pilotObj;
        std::strcpy(p.nomeVolo, "OKX123");
        p.depICAO = "LZIB";
        p.arrICAO = "LKPR";
        p.departureAirport.deliveryFrequency = kDelivery;
        p.departureAirport.groundFrequency = kGround;
        p.departureAirport.towerFrequency = kTower;
        p.onGround = 1;
        p.lat = kLat0;
        p.lon = kLon0;
        tune(kGround);
        for (int i = 0; i < 20; ++i) taxiGuide.push_back(at(20.0 * i));
    }
    void TearDown() override {
        afLog_.close();
        AutoFlyRobotUser_ResetForTest();
        AutoFlyRail_ResetTaxiState(false);
        Commands_UnregisterAll();
        FreshFlightTest::TearDown();
    }

    static void tune(double khz) {
        actualFrequency = khz;
        pilotObj.actualFrequency = khz;
    }
    static float now() { return XPLMGetElapsedTime(); }
    // Frames of `step` seconds for `seconds`, the robot user called once in each.
    static void tickFor(double seconds, double step = 0.1) {
        for (double t = 0.0; t < seconds - 1e-6; t += step) {
            xpsim::runSeconds(step);
            AutoFlyProvider_Tick(nullptr);
        }
    }
    static void tick() {
        xpsim::runFrames(1);
        AutoFlyProvider_Tick(nullptr);
    }
    // A crossing of runway 13 at guide point 10 (200 m east), the aircraft `fromBarM` short of it.
    static pilot::runwayCrossing& crossingAhead(double fromBarM) {
        pilot& p = pilotObj;
        pilot::runwayCrossing c;
        c.name = "13";
        c.guideIndex = 10;
        c.routeIndex = -1;
        c.holdShortReached = true;
        p.runwayCrossings.push_back(c);
        p.currentCrossingIndex = 0;
        const pilot::linePoint here = at(200.0 - fromBarM);
        p.lat = here.lat;
        p.lon = here.lon;
        p.isTaxiingApproved = 1;
        p.isIFRCleared = 1;
        return p.runwayCrossings.back();
    }
    std::string log() const { return afLog_.text(); }
    int count(const std::string& part) const { return afLog_.count(part); }

    testsupport::AutoFlyLogFile afLog_;
};

messaggio heldInstruction() {
    messaggio m = kEmptyMessage;
    m.id = 1;
    std::strcpy(m.text, "OKX123, climb FL120.");
    std::strcpy(m.response, "Climb FL120, OKX123.");
    m.confirm = true;
    return m;
}

}  // namespace

// A readback the pipeline waits for is confirmed 1.5 s after the frequency fell free, never
// while the transmission still plays, and nothing is pressed meanwhile; a readback window left
// open after the pipeline stopped waiting is cleared.
TEST_F(AutoFlyRobotUser, ReadbacksAreConfirmedOneAndAHalfSecondsAfterTheyFallDue) {
    pipeline.enterWaitingState(heldInstruction());
    readbackWinIsOpen = 1;
    const float busyUntil = now() + 2.0f;
    frequencyBusyUntil = busyUntil;
    pilotObj.frequenzaObiettivoHandoffOnly = kTower;  // something a press would do

    tickFor(1.9);
    EXPECT_EQ(count("READBACK_PENDING"), 0) << "the transmission still plays";
    for (int i = 0; i < 30 && count("READBACK_PENDING") == 0; ++i) tick();
    ASSERT_EQ(count("READBACK_PENDING"), 1) << log();
    const float due = now();
    EXPECT_LE(due - busyUntil, 0.1f) << "pending from the first frame the frequency is free";
    while (now() - due < 1.4f) tick();
    EXPECT_TRUE(pipeline.isWaitingForConfirm()) << "1.4 s after it fell due";
    EXPECT_EQ(count("READBACK_CONFIRM"), 0);
    EXPECT_EQ(count("HANDOFF_FIRED"), 0) << "no press while the readback is awaited";
    EXPECT_EQ(count("radio pending ("), 1) << "the radio-pending line is written at most every 10 s";
    tickFor(0.2);
    EXPECT_FALSE(pipeline.isWaitingForConfirm());
    EXPECT_EQ(count("READBACK_CONFIRM"), 1);
    EXPECT_STREQ(response, "Climb FL120, OKX123.");
    EXPECT_EQ(readbackWinIsOpen, 0);

    // A stale readback prompt: the window is open but nothing waits.
    readbackWinIsOpen = 1;
    tick();
    EXPECT_EQ(count("READBACK_STALE_UI"), 1);
    EXPECT_EQ(readbackWinIsOpen, 0);
}

// Holding short of an uncleared crossing the robot user requests it only once stopped at the
// bar; a crossing cleared and vacated but not reported is reported vacated.
TEST_F(AutoFlyRobotUser, CrossingsAreRequestedAtTheBarAndReportedVacated) {
    const struct {
        const char* what;
        double fromBarM;
        bool cleared, vacated, reported;
        const char* fired;  // the HANDOFF_FIRED line, or null for none
    } rows[] = {
        {"stopped 3 m from the bar", 3.0, false, false, false, "directAction=RequestCross rwy=13 ci=0 holdDist=3.0m"},
        {"still 8 m from the bar", 8.0, false, false, false, nullptr},
        {"cleared, vacated, unreported", 60.0, true, true, false, "directAction=ReportVacated rwy=13 ci=0"},
        {"cleared, vacated and reported", 60.0, true, true, true, nullptr},
        {"cleared and still on the runway", 60.0, true, false, false, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        pilot::runwayCrossing& c = crossingAhead(row.fromBarM);
        c.crossingCleared = row.cleared;
        c.runwayVacated = row.vacated;
        c.vacatedReported = row.reported;
        tick();
        if (row.fired) {
            EXPECT_NE(log().find(row.fired), std::string::npos) << log();
        } else {
            EXPECT_EQ(count("HANDOFF_FIRED"), 0) << log();
        }
        const bool requested = row.fired && std::strstr(row.fired, "RequestCross");
        EXPECT_EQ(!pipeline.isEmpty(), row.fired != nullptr) << "the pilot's call is queued only when fired";
        EXPECT_EQ(pilotObj.runwayCrossings[0].vacatedReported, row.reported || (row.fired && !requested));
    }
    // At 8 m the robot user says why it waits (past the developer line's 10 s throttle of the
    // rows above).
    TearDown();
    SetUp();
    crossingAhead(8.0);
    xpsim::runSeconds(kLogThrottleSeconds + 1.0);
    tick();
    EXPECT_TRUE(logHas("hold AutoFly default until crossing stop rwy=13 ci=0 dist=8.0m"));
}

// The warning window is closed 4 s after it opened; while it or another window outside the
// ATC exchange is open, nothing is pressed, and the third blocked check warns once.
TEST_F(AutoFlyRobotUser, NonAtcWindowsBlockPressesAndTheWarningIsClosedAfterFourSeconds) {
    // On the ground before the clearance, COM1 on ground while delivery is known: a press is due.
    actualFrequencyRef = XPLMFindDataRef("sim/cockpit2/radios/actuators/com1_frequency_hz_833");
    ASSERT_NE(actualFrequencyRef, nullptr);

    CreateWarningWinModern("Vorlane - Warning", "Something the user should read");
    ASSERT_TRUE(muiWarningWin.isOpen);
    const float opened = now();
    while (now() - opened < 3.9f) tick();
    EXPECT_TRUE(muiWarningWin.isOpen) << "3.9 s after it opened";
    EXPECT_EQ(count("HANDOFF_FIRED"), 0);
    tickFor(0.2);
    EXPECT_FALSE(muiWarningWin.isOpen);
    EXPECT_EQ(warningIsOpen, 0);
    EXPECT_EQ(count("WARNING_AUTODISMISS"), 1);
    const int blockedSoFar = count("non-ATC MUI dialog open");
    EXPECT_EQ(blockedSoFar, 1) << "three checks were blocked by the warning";
    EXPECT_NE(log().find("non-ATC MUI dialog open (opt=0 lt=0 ab=0 warn=1"), std::string::npos);

    CreateOptionsWinModern();
    ASSERT_TRUE(muiOptionsWin.isOpen);
    tickFor(10.0);
    EXPECT_EQ(count("HANDOFF_FIRED"), 0) << "the Options window blocks every press";
    EXPECT_EQ(count("non-ATC MUI dialog open"), 1) << "the warning is written once";

    MUI_DestroyWindow(&muiOptionsWin);
    tickFor(1.3);
    EXPECT_EQ(count("HANDOFF_FIRED"), 1) << "with the window closed the due press happens";
}

// The third blocked check, and only it, warns.
TEST_F(AutoFlyRobotUser, TheBlockedWarningComesOnTheThirdCheck) {
    CreateOptionsWinModern();
    tick();
    const float firstCheck = now();
    float warnedAt = -1.0f;
    for (int i = 0; i < 60 && warnedAt < 0.0f; ++i) {
        tickFor(0.1);
        if (count("non-ATC MUI dialog open (opt=1") > 0) warnedAt = now();
    }
    ASSERT_GT(warnedAt, 0.0f) << log();
    EXPECT_GE(warnedAt - firstCheck, 2.4f - 1e-3f) << "the third check comes 2.4 s after the first";
    EXPECT_LE(warnedAt - firstCheck, 2.5f + 1e-3f);
    tickFor(6.0);
    EXPECT_EQ(count("non-ATC MUI dialog open"), 1);
}

// The missed-approach report as the radio box's default button is pressed only in a go-around
// the tower has not answered yet, as a pilot reports it, and then once: on any other approach
// it is left alone, wherever the default index points; with a hand-off pending the press is
// the hand-off's.
TEST_F(AutoFlyRobotUser, TheMissedApproachReportIsPressedOnlyInAnUnansweredGoAround) {
    enum class Around { No, Unanswered, Answered };
    const struct {
        const char* what;
        std::vector<int> tags;
        int defaultIndex;
        bool handoffPending;
        Around around;
        bool pressed;
    } rows[] = {
        {"the only button", {409}, 0, false, Around::No, false},
        {"the second button, highlighted", {407, 409}, 1, false, Around::No, false},
        {"an index out of range falls on the first", {409, 407}, 5, false, Around::No, false},
        {"a hand-off pending", {409}, 0, true, Around::No, true},
        {"gone around, the tower not yet told", {409}, 0, false, Around::Unanswered, true},
        {"gone around, the tower's answer read back", {409}, 0, false, Around::Answered, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        pilot& p = pilotObj;
        p.onGround = 0;
        p.isIFRCleared = 1;
        p.flightPhase = row.around == Around::No ? FlightPhase::Landing : FlightPhase::Airborne;
        p.cicloMissed = row.around == Around::No ? 0 : 1;
        p.HandoffTorreComunicato = row.around != Around::Answered;
        p.clearedToLand = row.around == Around::No ? 1 : 0;
        if (row.handoffPending) p.frequenzaObiettivoHandoffOnly = kTower;
        DialogueEntry e = {};
        e.isActionEntry = true;
        e.text = "Go around?";
        for (int tag : row.tags) {
            std::snprintf(e.buttons[e.buttonCount].label, sizeof e.buttons[0].label, "%s",
                          tag == 409 ? "Report missed approach" : "Request vectors");
            e.buttons[e.buttonCount++].tag = tag;
        }
        outputDialogues.push_back(e);
        dialogIsOpen = 1;
        radioBoxDefaultIndex = row.defaultIndex;
        tickFor(3.0);
        EXPECT_EQ(count("HANDOFF_FIRED") > 0, row.pressed) << log();
        if (row.around == Around::Unanswered) {
            EXPECT_TRUE(p.destroyMissedApproach) << "the tower's missed-approach exchange began";
            EXPECT_EQ(pipeline.size(), 1) << "the pilot's report, once, on the frequency";
            EXPECT_GE(count("radio pending ("), 1) << "nothing more pressed while it is on the frequency";
        }
        if (row.pressed) continue;
        EXPECT_EQ(count("default action is Report missed approach"), 1) << "written once";
        ASSERT_FALSE(outputDialogues.empty());
        EXPECT_EQ(outputDialogues.back().buttonCount, static_cast<int>(row.tags.size())) << "the entry stands";
    }
}

// The missed-approach report left to the user is said once for each stretch it stays so: the
// whole approach, then the go-around the tower has answered, then the next approach; never
// again every few seconds while the report stays the radio box's default.
TEST_F(AutoFlyRobotUser, TheMissedApproachReportLeftToTheUserIsSaidOnceAStretch) {
    pilot& p = pilotObj;
    p.onGround = 0;
    p.isIFRCleared = 1;
    p.flightPhase = FlightPhase::Landing;
    p.clearedToLand = 1;
    p.HandoffTorreComunicato = true;
    DialogueEntry e = {};
    e.isActionEntry = true;
    e.text = "Go around?";
    std::snprintf(e.buttons[0].label, sizeof e.buttons[0].label, "%s", "Report missed approach");
    e.buttons[0].tag = 409;
    e.buttonCount = 1;
    outputDialogues.push_back(e);
    dialogIsOpen = 1;
    radioBoxDefaultIndex = 0;
    const char* const line = "default action is Report missed approach";

    tickFor(60.0);
    EXPECT_EQ(count(line), 1) << "a minute of final approach: " << log();

    // Gone around, the tower's answer read back: the report stays the user's.
    p.flightPhase = FlightPhase::Airborne;
    p.cicloMissed = 1;
    p.clearedToLand = 0;
    p.HandoffTorreComunicato = false;
    tickFor(30.0);
    EXPECT_EQ(count(line), 2) << "the go-around: " << log();

    // Cleared to land again on the next approach.
    p.flightPhase = FlightPhase::Landing;
    p.cicloMissed = 0;
    p.clearedToLand = 1;
    p.HandoffTorreComunicato = true;
    tickFor(30.0);
    EXPECT_EQ(count(line), 3) << "the second approach: " << log();
    EXPECT_EQ(count("HANDOFF_FIRED"), 0) << "the report is never pressed";
}

// The status line's heading difference to the runway compares true headings: the flight
// object's magnetic heading corrected by the variation, against the runway's true heading.
TEST_F(AutoFlyRobotUser, TheStatusLineComparesTheTrueHeadingWithTheRunway) {
    const struct {
        const char* what;
        float magneticHeading, variation;  // X-Plane's sign: magnetic = true + variation
        const char* diff;
    } rows[] = {
        {"no variation, aligned", 90.0f, 0.0f, "hdgDiff=+0\xC2\xB0"},
        {"12 degrees east, aligned", 78.0f, -12.0f, "hdgDiff=+0\xC2\xB0"},
        {"12 degrees east, 20 degrees right", 98.0f, -12.0f, "hdgDiff=+20\xC2\xB0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        pilot& p = pilotObj;
        std::strcpy(p.RunwayDeparture.name, "09");
        p.RunwayDeparture.lat = static_cast<float>(kLat0);
        p.RunwayDeparture.lon = static_cast<float>(kLon0 - 0.01);
        p.RunwayDeparture.heading = 90.0f;  // true
        p.heading = row.magneticHeading;
        p.magneticVariation = row.variation;
        tickFor(1.5);  // a status line a second
        EXPECT_GE(count(row.diff), 1) << log();
        EXPECT_EQ(count("hdgDiff="), count(row.diff)) << log();
    }
}

// Action checks come at least 1.2 s apart, however often the frame comes, and each press is
// logged with the intent and frequency.
TEST_F(AutoFlyRobotUser, ChecksComeAtLeastOnePointTwoSecondsApart) {
    actualFrequencyRef = XPLMFindDataRef("sim/cockpit2/radios/actuators/com1_frequency_hz_833");
    std::vector<float> pressedAt;
    for (int i = 0; i < 50; ++i) {
        const int before = count("HANDOFF_FIRED");
        tickFor(0.1, 0.1);
        if (count("HANDOFF_FIRED") > before) pressedAt.push_back(now());
    }
    ASSERT_GE(pressedAt.size(), 3u) << log();
    for (size_t i = 1; i < pressedAt.size(); ++i) {
        EXPECT_GE(pressedAt[i] - pressedAt[i - 1], 1.2f - 1e-3f) << "press " << i;
        EXPECT_LE(pressedAt[i] - pressedAt[i - 1], 1.3f + 1e-3f) << "press " << i;
    }
    EXPECT_NE(log().find("freq=121.700"), std::string::npos) << log();
}

// The simulated procedure's take-off request counts only once COM1 is on the tower.
TEST_F(AutoFlyRobotUser, TheTakeoffRequestWaitsForTheTowerFrequency) {
    pilot& p = pilotObj;
    p.isFPFiled = p.isIFRRequested = p.isIFRCleared = p.isPBApproved = p.isEngStartApproved = 1;
    p.isTaxiingApproved = p.isOnHoldingPoint = 1;
    p.currentCrossingIndex = -1;
    std::strcpy(p.RunwayDeparture.name, "31");
    p.RunwayDeparture.lat = static_cast<float>(kLat0);
    p.RunwayDeparture.lon = static_cast<float>(kLon0 + 0.01);
    p.RunwayDeparture.heading = 310.0f;
    p.FlightPlan.clear();
    p.AddToFlightPlan(48.5f, 16.5f, "NIT", 2, 0, 0, 0, 0, 0, 0);
    tickFor(20.0, 0.5);
    EXPECT_EQ(count("action=REQUEST_TAKEOFF"), 0) << log();
    EXPECT_FALSE(p.autoFlyOps.takeoffRequested);

    tune(kTower);
    tickFor(20.0, 0.5);
    EXPECT_EQ(count("[EVENT=OPS_PROCEDURE] [agent=USER] ctrl=TOWER action=REQUEST_TAKEOFF"), 1) << log();
    EXPECT_TRUE(p.autoFlyOps.takeoffRequested);
}

// The state trace: first sight only records; a take-off clearance withdrawn puts the taxi rail
// back to its first point; the flight-phase change is a flow line.
TEST_F(AutoFlyRobotUser, AWithdrawnTakeoffClearanceRestartsTheRail) {
    pilot& p = pilotObj;
    AutoFlyLifecycleGuidanceChoice taxiOut;
    taxiOut.mode = AutoFlyLifecycleGuidanceMode::TAXI_OUT;
    taxiOut.targetPhase = 1;
    AutoFlyTarget t;
    t.presentLat = kLat0;
    t.presentLon = kLon0;
    t.presentHeading = 90.0f;
    t.onGround = true;
    ASSERT_TRUE(AutoFlyProvider_TaxiRailStep(&t, taxiOut, false));
    ASSERT_GT(AutoFlyProvider_TaxiRailIndex(), 0);

    p.clearedToTakeOff = 1;
    tick();
    EXPECT_EQ(count("TAKEOFF_CLEARANCE"), 0) << "first sight records only";
    EXPECT_EQ(count("STATE CTO: 1 (was -1)"), 1);
    p.clearedToTakeOff = 0;
    p.flightPhase = FlightPhase::Airborne;
    tick();
    EXPECT_EQ(count("[EVENT=CTO_RESET] [agent=USER] phase=1 onGnd=1 landed=0"), 1) << log();
    EXPECT_EQ(AutoFlyProvider_TaxiRailIndex(), 0);
    EXPECT_EQ(count("[FLOW=PHASE] [agent=USER] 0 → 1"), 1) << log();
    p.clearedToTakeOff = 1;
    tick();
    EXPECT_EQ(count("[EVENT=TAKEOFF_CLEARANCE] [agent=USER] rwy="), 1);
    EXPECT_EQ(count("[EVENT=OPS_EVENT] [agent=USER] ctrl=TOWER action=REQUEST_TAKEOFF"), 1) << log();
}

// The hold point's distance: the guide point, else the route point, else the stored bar
// (ignored when it lies more than 37 m from the guide point).
TEST_F(AutoFlyRobotUser, TheHoldPointIsTheNearestKnownStop) {
    pilot& p = pilotObj;
    pilot::linePoint routePoint = at(100.0);
    p.taxiPoints.push_back(routePoint);
    const pilot::linePoint bar30 = at(30.0), bar50 = at(50.0);
    const struct {
        const char* what;
        int guideIndex, routeIndex;
        const pilot::linePoint* bar;
        float distanceM;  // FLT_MAX: none
    } rows[] = {
        {"the guide point", 1, -1, nullptr, 20.0f},
        {"the bar 10 m past the guide point is not nearer", 1, -1, &bar30, 20.0f},
        {"a bar 30 m from the guide point counts", 4, -1, &bar50, 50.0f},
        {"the nearer of the guide and the route point", 6, 0, nullptr, 100.0f},
        {"the bar alone", -1, -1, &bar30, 30.0f},
        {"nothing known", -1, 5, nullptr, FLT_MAX},
    };
    for (const auto& row : rows) {
        pilot::runwayCrossing c;
        c.guideIndex = row.guideIndex;
        c.routeIndex = row.routeIndex;
        if (row.bar) {
            c.holdShortLat = row.bar->lat;
            c.holdShortLon = row.bar->lon;
        }
        float d = 0.0f;
        const bool at5 = AutoFlyProvider_CrossingHoldDistance(c, &d);
        if (row.distanceM == FLT_MAX) {
            EXPECT_EQ(d, FLT_MAX) << row.what;
        } else {
            EXPECT_NEAR(d, row.distanceM, 0.05f) << row.what;
        }
        EXPECT_FALSE(at5) << row.what;
    }
    // A bar more than 37 m from the guide point is not the stop, however near the aircraft is.
    pilot::runwayCrossing far;
    far.guideIndex = 5;  // 100 m east
    const pilot::linePoint bar2 = at(2.0);
    far.holdShortLat = bar2.lat;
    far.holdShortLon = bar2.lon;
    float d = 0.0f;
    EXPECT_FALSE(AutoFlyProvider_CrossingHoldDistance(far, &d));
    EXPECT_NEAR(d, 100.0f, 0.05f);
    far.guideIndex = 0;
    EXPECT_TRUE(AutoFlyProvider_CrossingHoldDistance(far, &d));
}

// A dialog the presses do not move is reported as stuck once it has persisted 30 s, and again
// every 30 s, while the presses go on every 1.2 s.
TEST_F(AutoFlyRobotUser, ADialogThePressesDoNotMoveIsReportedEveryThirtySeconds) {
    tune(kDelivery);
    DialogReconciler_Tick();
    ASSERT_EQ(DialogReconciler_CurrentIntent(), DialogIntent::DeliveryClearance);
    dialogIsOpen = 0;  // the press finds nothing to act on: the dialog stays as it is
    tickFor(29.0);
    EXPECT_EQ(count("HANDOFF_STUCK"), 0);
    EXPECT_GE(count("HANDOFF_FIRED"), 23) << "presses go on every 1.2 s";
    tickFor(2.5);
    EXPECT_EQ(count("[WARN=HANDOFF_STUCK] [agent=USER] dlg=DeliveryClearance persisted=3"), 1) << log();
    tickFor(25.0);
    EXPECT_EQ(count("HANDOFF_STUCK"), 1) << "not again within 30 s";
    tickFor(7.0);
    EXPECT_EQ(count("HANDOFF_STUCK"), 2);
}

// Taxiing before the take-off clearance, the aircraft counts as airborne by its gear's height
// above the ground, not by its reference point's, which stands a few metres up at rest.
TEST_F(AutoFlyRobotUser, TheGroundAirborneWarningGoesByTheGearsHeight) {
    xpsim::setTerrainFlat(130.0);
    DataRefs_FindAttitude();
    DataRefs_FindRemaining(12000);
    pilotObj.speed = 5.0f;  // about 10 kt
    const struct {
        const char* what;
        double gearAboveGroundM;
        bool warned;
    } rows[] = {{"resting on its wheels", 0.0, false}, {"its gear 3 m up", 3.0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        xpsim::placeAircraft(kLat0, kLon0, 90.0, 130.0, true);
        if (row.gearAboveGroundM > 0.0) {
            xpsim::runFrames(1);
            xpsim::placeAircraft(kLat0, kLon0, 90.0, 130.0 + DataRefs_ReadGearRestHeight() + row.gearAboveGroundM,
                                 false);
        }
        const int before = count("GROUND_TAXI_AIRBORNE");
        tickFor(6.0, 0.5);
        EXPECT_EQ(count("GROUND_TAXI_AIRBORNE") > before, row.warned) << log();
    }
    EXPECT_NE(log().find("GROUND_TAXI_AIRBORNE] [agent=USER] agl=9.8ft"), std::string::npos) << log();
}

}  // namespace file_AutoFlyRobotUserTest
