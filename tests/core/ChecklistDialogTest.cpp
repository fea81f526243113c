// The developer's pilot checklist panel under the simulated host, driven by its own loop as
// the plugin's start-up registers it: hidden from start-up, shown within half a second of
// the automated flight engaging and hidden within half a second of it stopping; the rows
// drawn down to the window's bottom; the checks against the simulator's datarefs (the
// engines' running flags being ints) and the flight object, each row logged once as it
// passes; the window and its loop gone at the plugin's stop.
#include <cstdio>
#include <string>
#include <vector>

#include "FreshFlight.h"
#include "WindowGoldens.h"
#include "autofly/ChecklistDialog.h"
#include "base/AutoFlyLink.h"
#include "base/DeveloperMode.h"

#include "XPLMDisplay.h"
#include "XPLMGraphics.h"

namespace file_ChecklistDialogTest {  // this file's own names (unity build: see docs/ARCHITECTURE.md)

namespace {

bool autoFlyOn = false;

const char* const kTitle =
    "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80 PILOT CHECKLIST \xE2\x94\x80\xE2\x94\x80\xE2\x94\x80 (auto)";

void setValues(const char* name, const std::vector<double>& values) {
    std::string error;
    ASSERT_TRUE(xpsim::setDatarefValues(name, values, &error)) << error;
}

class ChecklistDialogTest : public FreshFlightTest {
protected:
    void SetUp() override {
        FreshFlightTest::SetUp();
        autoFlyOn = false;
        AutoFlyHooks hooks;
        hooks.isActive = [] { return autoFlyOn; };
        AutoFly_SetHooks(hooks);
        ChecklistDialog_Shutdown();
        ChecklistDialog_Reset();
        // The aircraft at the gate: brake set, beacon off, engines stopped, gear down.
        setValues("sim/cockpit2/controls/parking_brake_ratio", {1});
        setValues("sim/cockpit2/switches/beacon_on", {0});
        setValues("sim/flightmodel/engine/ENGN_running", {0, 0});
        setValues("sim/aircraft/parts/acf_gear_deploy", {1, 1, 1});
    }
    void TearDown() override {
        ChecklistDialog_Shutdown();
        ChecklistDialog_Reset();
        FreshFlightTest::TearDown();
    }

    static xpsim::WindowInfo panel() {
        int l = 0, t = 0, r = 0, b = 0;
        if (!ChecklistDialog_Window(&l, &t, &r, &b)) return {};
        for (const xpsim::WindowInfo& w : xpsim::listWindows())
            if (w.left == l && w.top == t && w.right == r && w.bottom == b) return w;
        return {};
    }
    // Frames for the given simulated seconds; false when the panel was shown on any of them.
    static bool hiddenThroughout(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 30.0); ++i) {
            xpsim::runFrame();
            if (ChecklistDialog_IsVisible() || testsupport::drawnLabel(kTitle)) return false;
        }
        return true;
    }
    // Frames until the panel shows as wanted; the simulated seconds it took, -1 when it did
    // not within 2 s.
    static double secondsUntilShown(bool wanted) {
        for (int i = 1; i <= 60; ++i) {
            xpsim::runFrame();
            if (ChecklistDialog_IsVisible() == wanted) return i / 30.0;
        }
        return -1.0;
    }
    static std::string rowText(int index) {
        const ChecklistRow& row = ChecklistDialog_Row(index);
        char line[220];
        std::snprintf(line, sizeof line, "%-34s %s  %s", row.label, row.autopilot ? "[AP]  " : "[REAL]",
                      row.note.c_str());
        return line;
    }
    static std::vector<int> passedRows() {
        std::vector<int> out;
        for (int i = 0; i < kChecklistRows; ++i)
            if (ChecklistDialog_Row(i).state == 1) out.push_back(i);
        return out;
    }
    static int logCount(const std::string& text) {
        int n = 0;
        for (const std::string& l : xpsim::logLines())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
};

// Never on screen while the automated flight is off, start-up included; on within half a
// second of it engaging (and again after the developer closed it), off within half a second
// of it stopping.
TEST_F(ChecklistDialogTest, ShownOnlyWhileAutoFlyFlies) {
    ChecklistDialog_Init();
    const xpsim::WindowInfo w = panel();
    ASSERT_NE(w.id, nullptr);
    // 480 x 700, 20 px from the right edge and 100 px below the top of the 1920 x 1080 screen.
    EXPECT_EQ(w.left, 1420);
    EXPECT_EQ(w.right, 1900);
    EXPECT_EQ(w.top, 980);
    EXPECT_EQ(w.bottom, 280);
    EXPECT_TRUE(hiddenThroughout(3.0));

    autoFlyOn = true;
    const double shownAfter = secondsUntilShown(true);
    EXPECT_GT(shownAfter, 0.0);
    EXPECT_LE(shownAfter, 0.55);
    xpsim::runFrame();
    EXPECT_NE(testsupport::drawnLabel(kTitle), nullptr);

    XPLMSetWindowIsVisible(static_cast<XPLMWindowID>(w.id), 0);
    const double reshownAfter = secondsUntilShown(true);
    EXPECT_GT(reshownAfter, 0.0);
    EXPECT_LE(reshownAfter, 0.55);

    autoFlyOn = false;
    const double hiddenAfter = secondsUntilShown(false);
    EXPECT_GT(hiddenAfter, 0.0);
    EXPECT_LE(hiddenAfter, 0.55);
    EXPECT_TRUE(hiddenThroughout(2.0));
}

// The plugin's stop takes the window and the loop with it: nothing of the panel is left
// to run or draw, and a new start makes one window again.
TEST_F(ChecklistDialogTest, StopRemovesTheWindowAndTheLoop) {
    ChecklistDialog_Init();
    const std::size_t windows = xpsim::listWindows().size();
    ChecklistDialog_Shutdown();
    EXPECT_EQ(xpsim::listWindows().size(), windows - 1);
    autoFlyOn = true;
    setValues("sim/cockpit2/switches/beacon_on", {1});
    EXPECT_TRUE(hiddenThroughout(3.0));
    EXPECT_EQ(ChecklistDialog_Row(4).state, 0);  // no loop evaluated it
    ChecklistDialog_Init();
    EXPECT_EQ(xpsim::listWindows().size(), windows);
}

// At 700 px the rows down to 54 are drawn and those from 55 on are not; a passed row is
// green with its mark.
TEST_F(ChecklistDialogTest, RowsAreDrawnDownToTheWindowsBottom) {
    ChecklistDialog_Init();
    autoFlyOn = true;
    ASSERT_GT(secondsUntilShown(true), 0.0);
    xpsim::runFrame();
    for (int i = 0; i < kChecklistRows; ++i) {
        SCOPED_TRACE(i);
        const xpsim::DrawnText* text = testsupport::drawnLabel(rowText(i));
        if (i <= 54)
            EXPECT_NE(text, nullptr);
        else
            EXPECT_EQ(text, nullptr);
    }
    const xpsim::DrawnText* brake = testsupport::drawnLabel(rowText(3));
    ASSERT_NE(brake, nullptr);
    EXPECT_EQ(brake->text, "Parking brake SET" + std::string(18, ' ') + "[REAL]  brake > 0.5");
    EXPECT_EQ(brake->font, xplmFont_Proportional);
    EXPECT_FLOAT_EQ(brake->rgb[1], 1.0f);
    const xpsim::DrawnText* mark = testsupport::drawnLabel("v");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->y, brake->y);
    const xpsim::DrawnText* first = testsupport::drawnLabel(rowText(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->y - brake->y, 36);
}

// The checks through a whole flight, phase by phase: which rows pass, with what note.
TEST_F(ChecklistDialogTest, ChecksFollowTheFlight) {
    developerDEBUG = true;
    pilot& p = pilotObj;
    p.onGround = 1;

    // At the gate, brake set, engines off: only row 3 of the two "Parking brake SET" rows.
    ChecklistDialog_Evaluate();
    EXPECT_EQ(passedRows(), std::vector<int>({3}));
    EXPECT_EQ(ChecklistDialog_Row(3).note, "brake > 0.5");
    // A second evaluation logs nothing more.
    ChecklistDialog_Evaluate();
    EXPECT_EQ(logCount("\xE2\x9C\x93 [REAL] Parking brake SET \xE2\x80\x94 brake > 0.5"), 1);

    // Engines started (ints), beacon on, taxi clearance: rows 4, 7 and 13.
    setValues("sim/flightmodel/engine/ENGN_running", {1, 1});
    setValues("sim/cockpit2/switches/beacon_on", {1});
    p.isTaxiingApproved = 1;
    ChecklistDialog_Evaluate();
    EXPECT_EQ(passedRows(), std::vector<int>({3, 4, 7, 13}));
    EXPECT_EQ(ChecklistDialog_Row(7).note, "ENGN_running=1");

    // Tower, take-off clearance, airborne with the gear up.
    p.HandoffTorreComunicato = true;
    p.clearedToTakeOff = 1;
    p.flightPhase = FlightPhase::Airborne;
    p.onGround = 0;
    p.alt = 2500.0f;
    p.agl = 600.0f;  // metres
    setValues("sim/aircraft/parts/acf_gear_deploy", {0, 0, 0});
    ChecklistDialog_Evaluate();
    EXPECT_EQ(passedRows(), std::vector<int>({3, 4, 7, 13, 17, 18, 23, 25}));
    EXPECT_EQ(ChecklistDialog_Row(25).note, "alt=2500ft AGL=1969");

    // Landing: approach phase, gear down, cleared to land on 34L.
    p.flightPhase = FlightPhase::Landing;
    p.alt = 1800.0f;
    std::snprintf(p.RunwayArrival.name, sizeof p.RunwayArrival.name, "34L");
    p.clearedToLand = 1;
    setValues("sim/aircraft/parts/acf_gear_deploy", {1, 1, 1});
    ChecklistDialog_Evaluate();
    EXPECT_EQ(passedRows(), std::vector<int>({3, 4, 7, 13, 17, 18, 23, 25, 32, 37, 38}));
    EXPECT_EQ(ChecklistDialog_Row(32).note, "phase=4");
    EXPECT_EQ(ChecklistDialog_Row(37).note, "rwy=34L");
    EXPECT_EQ(ChecklistDialog_Row(25).note, "alt=1800ft AGL=1969");

    // Touchdown and roll-out with the engines still running: no "Ignition OFF" yet;
    // "Airborne" keeps its last airborne note.
    p.onGround = 1;
    p.alt = 400.0f;
    p.landedNotified = true;
    p.targetRunwayVacated = 1;
    setValues("sim/flightmodel/position/groundspeed", {12});
    ChecklistDialog_Evaluate();
    EXPECT_EQ(passedRows(), std::vector<int>({3, 4, 7, 13, 17, 18, 23, 25, 32, 37, 38, 42, 47}));
    EXPECT_EQ(ChecklistDialog_Row(25).note, "alt=1800ft AGL=1969");

    // Stopped at the gate, engines off.
    setValues("sim/flightmodel/position/groundspeed", {0});
    setValues("sim/flightmodel/engine/ENGN_running", {0, 0});
    ChecklistDialog_Evaluate();
    EXPECT_EQ(passedRows(), std::vector<int>({3, 4, 7, 13, 17, 18, 23, 25, 32, 37, 38, 42, 47, 53, 55}));
    EXPECT_EQ(ChecklistDialog_Row(53).note, "GS=0 landed");
    EXPECT_EQ(ChecklistDialog_Row(55).note, "ENGN_running=0 after landing");
    EXPECT_EQ(logCount("\xE2\x9C\x93 [REAL] Engine running \xE2\x80\x94 ENGN_running=1"), 1);

    // The reset empties every row.
    ChecklistDialog_Reset();
    EXPECT_TRUE(passedRows().empty());
    EXPECT_EQ(ChecklistDialog_Row(25).note, "");
}

// The panel at the gate with the automated flight engaged, against its reviewed goldens.
TEST_F(ChecklistDialogTest, ThePanelAtTheGateMatchesItsReviewedGoldens) {
    ChecklistDialog_Init();
    autoFlyOn = true;
    ASSERT_GT(secondsUntilShown(true), 0.0);
    xpsim::runFrame();
    const xpsim::WindowInfo w = panel();
    ASSERT_NE(w.id, nullptr);
    testsupport::expectGoldenText("pilot_checklist_gate", testsupport::drawnInWindow(w.id));
    testsupport::expectGoldenScreenshot("pilot_checklist_gate");
    autoFlyOn = false;
}

}  // namespace

}  // namespace file_ChecklistDialogTest
