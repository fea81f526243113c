/*
 * Shows a checklist panel in X-Plane and ticks its rows from datarefs and the flight object. Init
 * creates the hidden window and registers a flight loop, which calls Update; while the automated
 * flight is on, Update shows the window and runs Evaluate. Evaluate marks rows through pass, and
 * the window's draw callback paints whatever the shared row table then holds. A ticked row stays
 * ticked, even when its condition ends, until Reset clears the table. The window handle doubles as
 * the sign that the panel exists, and Shutdown clears it so that Init can run again.
 */
#include "autofly/ChecklistDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "XPLMDataAccess.h"
#include "XPLMDisplay.h"
#include "XPLMGraphics.h"
#include "XPLMProcessing.h"
#include "base/AutoFlyLink.h"
#include "base/DeveloperMode.h"
#include "base/EntryGuard.h"
#include "base/Log.h"
#include "base/OpenGL.h"
#include "base/Pilot.h"
#include "base/TextUtils.h"

namespace {

constexpr const char* kTag = "Checklist";
constexpr float kFirstCallS = 2.0f;
constexpr float kIntervalS = 0.5f;
// Delay handed back while there is no window; a return of 0 would stop X-Plane from calling the
// loop again.
constexpr float kNoWindowIntervalS = 1.0f;
constexpr double kFeetPerMetre = 3.280839895;  // the flight object keeps its height above ground in metres

// The labels are also the keys pass searches by, so rewording or reordering rows can break or
// redirect a check. A new row needs kChecklistRows raised with it: too many entries do not
// compile, and too few leave a null label that strstr cannot take. Rows that Evaluate has no check
// for, such as "Fuel quantity", stay pending.
ChecklistRow rows[kChecklistRows] = {
    {"Documents (ARROW)", false, 0, {}},
    {"Fuel quantity", false, 0, {}},
    {"Doors closed", false, 0, {}},
    {"Parking brake SET", false, 0, {}},
    {"Beacon ON", false, 0, {}},
    {"Master switches ON", false, 0, {}},
    {"Mixture RICH", false, 0, {}},
    {"Engine running", false, 0, {}},
    {"RPM idle stable", false, 0, {}},
    {"Avionics ON", false, 0, {}},
    {"IFR clearance received", false, 0, {}},
    {"Squawk set", false, 0, {}},
    {"Flaps taxi", false, 0, {}},
    {"Taxi clearance", false, 0, {}},
    {"Parking brake RELEASED", false, 0, {}},
    {"Taxi in progress", true, 0, {}},
    {"Hold short RWY", false, 0, {}},
    {"Tower handoff", false, 0, {}},
    {"Takeoff clearance", false, 0, {}},
    {"Aligned on centerline", true, 0, {}},
    {"Throttle FULL", false, 0, {}},
    {"V_r rotate", false, 0, {}},
    {"Positive rate", false, 0, {}},
    {"Gear UP", false, 0, {}},
    {"Flaps UP", false, 0, {}},
    {"Airborne", false, 0, {}},
    {"Climbing through milestones", true, 0, {}},
    {"Level at cruise FL", true, 0, {}},
    {"Mixture/power cruise", false, 0, {}},
    {"ATC descent clearance", false, 0, {}},
    {"Descending", true, 0, {}},
    {"Approach handoff", false, 0, {}},
    {"Approach phase entered", true, 0, {}},
    {"Pattern fix sequenced", true, 0, {}},
    {"ILS captured", true, 0, {}},
    {"Flaps approach", false, 0, {}},
    {"RunwayLock ENGAGED", true, 0, {}},
    {"Cleared to land", false, 0, {}},
    {"Gear DOWN", false, 0, {}},
    {"Flaps FULL", false, 0, {}},
    {"Stabilized approach", true, 0, {}},
    {"On centerline final", true, 0, {}},
    {"Touchdown", false, 0, {}},
    {"Touchdown geometry OK", true, 0, {}},
    {"Correct runway verified", true, 0, {}},
    {"Reverse / spoilers", false, 0, {}},
    {"Brakes applied", false, 0, {}},
    {"Runway vacated", true, 0, {}},
    {"Flaps UP after landing", false, 0, {}},
    {"Transponder standby", false, 0, {}},
    {"Ground handoff", false, 0, {}},
    {"Taxi to parking clearance", false, 0, {}},
    {"Following taxi path", true, 0, {}},
    {"Parking brake SET (end)", false, 0, {}},
    {"Mixture IDLE CUTOFF", false, 0, {}},
    {"Ignition OFF", false, 0, {}},
    {"Avionics OFF", false, 0, {}},
    {"Master switches OFF", false, 0, {}},
    {"Beacon OFF", false, 0, {}},
    {"Flight complete", true, 0, {}},
};

XPLMWindowID window = nullptr;
bool loopRegistered = false;
// The wheel may push this out of range; drawWindow clamps it before using it as an index.
int firstRow = 0;  // the first row drawn

// The datarefs the checks read; looked up again while the engines' is missing.
XPLMDataRef engineRunningRef = nullptr;  // int[8 or more]
XPLMDataRef parkingBrakeRef = nullptr;   // float
XPLMDataRef beaconRef = nullptr;         // int
XPLMDataRef gearDeployRef = nullptr;     // float[10]
XPLMDataRef groundSpeedRef = nullptr;    // float, m/s

float checklistLoop(float, float, int, void*) { return ChecklistDialog_Update(); }
// Held in one constant because X-Plane finds the callback to unregister by its function pointer
// and refcon, which must equal those registered.
const XPLMFlightLoop_f kLoop = VORLANE_GUARDED_OR(checklistLoop, kIntervalS);

// The first row whose label contains `search` passes with `note`; a row passing for the
// first time since the last reset is logged.
void pass(const char* search, const std::string& note) {
    for (ChecklistRow& row : rows) {
        // A substring match, first row wins: "Parking brake SET" hits the early row, and the later
        // one is reached by its full label "Parking brake SET (end)".
        if (!std::strstr(row.label, search)) continue;
        const bool wasPassed = row.state == 1;
        row.state = 1;
        // The note is rewritten on each pass, so the height shown for "Airborne" keeps updating
        // while the condition holds; the log line is written just on the change to passed.
        row.note = note;
        if (!wasPassed)
            LogDebug(kTag, "\xE2\x9C\x93 [%s] %s \xE2\x80\x94 %s", row.autopilot ? "AP" : "REAL", row.label,
                     row.note.c_str());
        return;
    }
}

// XPLMFindDataRef gives null for a name it does not know, which is why the reads in Evaluate test
// their handles first.
void lookUpDatarefs() {
    engineRunningRef = XPLMFindDataRef("sim/flightmodel/engine/ENGN_running");
    parkingBrakeRef = XPLMFindDataRef("sim/cockpit2/controls/parking_brake_ratio");
    beaconRef = XPLMFindDataRef("sim/cockpit2/switches/beacon_on");
    gearDeployRef = XPLMFindDataRef("sim/aircraft/parts/acf_gear_deploy");
    groundSpeedRef = XPLMFindDataRef("sim/flightmodel/position/groundspeed");
}

// The first engine's running flag: "ENGN_running" is an int array.
int firstEngineRunning() {
    // Zeroed first, so an array that delivers no values reads as engine not running.
    int running[8] = {};
    XPLMGetDatavi(engineRunningRef, running, 0, 8);
    return running[0];
}

void drawText(float r, float g, float b, int x, int y, const char* text) {
    float rgb[3] = {r, g, b};
    XPLMDrawString(rgb, x, y, const_cast<char*>(text), nullptr, xplmFont_Proportional);
}

void drawWindow(XPLMWindowID id, void*) {
    int l = 0, t = 0, r = 0, b = 0;
    XPLMGetWindowGeometry(id, &l, &t, &r, &b);
    // Turns texturing, lighting and depth off and alpha blending on; without it the panel would be
    // drawn with whatever state was left by earlier drawing.
    XPLMSetGraphicsState(0, 0, 0, 0, 1, 0, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.07f, 0.07f, 0.10f, 0.85f);
    glBegin(GL_QUADS);
    glVertex2f(static_cast<float>(l), static_cast<float>(b));
    glVertex2f(static_cast<float>(r), static_cast<float>(b));
    glVertex2f(static_cast<float>(r), static_cast<float>(t));
    glVertex2f(static_cast<float>(l), static_cast<float>(t));
    glEnd();
    glColor4f(0.40f, 0.45f, 0.55f, 0.9f);
    glBegin(GL_LINE_LOOP);
    glVertex2f(static_cast<float>(l), static_cast<float>(b));
    glVertex2f(static_cast<float>(r), static_cast<float>(b));
    glVertex2f(static_cast<float>(r), static_cast<float>(t));
    glVertex2f(static_cast<float>(l), static_cast<float>(t));
    glEnd();

    drawText(1.0f, 1.0f, 1.0f, l + 8, t - 18,
             "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80 PILOT CHECKLIST \xE2\x94\x80\xE2\x94\x80\xE2\x94\x80 (auto)");
    // The rows from the first scrolled to, as many as the window holds.
    const int holds = std::max(1, (t - 34 - (b + 7) - 1) / 12 + 1);
    // A 700 high window holds (700 - 34 - 7 - 1) / 12 + 1 = 55 of the 60 rows, so the first row
    // can go up to 5. The inner max keeps the upper bound from falling below 0, which std::clamp
    // requires.
    firstRow = std::clamp(firstRow, 0, std::max(0, kChecklistRows - holds));
    // Window coordinates grow upwards, so each row lies 12 below the last, and drawing stops 7
    // above the bottom edge.
    int y = t - 34;
    for (int i = firstRow; i < kChecklistRows; ++i) {
        const ChecklistRow& row = rows[i];
        if (y <= b + 7) break;
        // snprintf cuts a row that is too long for the buffer and still terminates it.
        char line[220];
        std::snprintf(line, sizeof line, "%-34s %s  %s", row.label, row.autopilot ? "[AP]  " : "[REAL]",
                      row.note.c_str());
        if (row.state == 1)
            drawText(0.2f, 1.0f, 0.2f, l + 8, y, line);
        else if (row.autopilot)
            drawText(0.45f, 0.7f, 0.85f, l + 8, y, line);
        else
            drawText(0.7f, 0.7f, 0.7f, l + 8, y, line);
        if (row.state == 1)
            drawText(0.2f, 1.0f, 0.2f, r - 22, y, "v");
        else
            drawText(0.7f, 0.7f, 0.7f, r - 22, y, " ");
        y -= 12;
    }
}

// Returning 1 consumes the click, so it does not reach what lies behind the panel.
int consumeClick(XPLMWindowID, int, int, XPLMMouseStatus, void*) { return 1; }
// The wheel scrolls the rows a window lower than the list shows (a small screen), three a
// notch.
int scrollRows(XPLMWindowID, int, int, int, int clicks, void*) {
    // Turning the wheel up gives positive clicks and moves towards the first row: from row 5, two
    // notches give -1, which the next draw raises to 0.
    firstRow -= 3 * clicks;
    return 1;
}
void ignoreKey(XPLMWindowID, char, XPLMKeyFlags, char, void*, int) {}
XPLMCursorStatus defaultCursor(XPLMWindowID, int, int, void*) { return xplm_CursorDefault; }

}  // namespace

void ChecklistDialog_Init() {
    // A second call while the window exists changes nothing, so the handle is not overwritten and
    // lost.
    if (window) return;
    int bl = 0, bt = 0, br = 0, bb = 0;
    XPLMGetScreenBoundsGlobal(&bl, &bt, &br, &bb);
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = br - 500;
    params.right = br - 20;
    // 700 high, or down to 10 above the foot of a lower screen (its rows then scroll).
    params.top = bt - 100;
    // On a screen from 0 to 768 the top is 668 and the bottom max(-32, 10) = 10, a window 658
    // high.
    params.bottom = std::max(bt - 800, bb + 10);
    // Hidden until the loop finds the automated flight on: a run without it never shows
    // the panel.
    params.visible = 0;
    params.drawWindowFunc = VORLANE_GUARDED(drawWindow);
    params.handleMouseClickFunc = VORLANE_GUARDED_OR(consumeClick, 1);
    params.handleKeyFunc = VORLANE_GUARDED(ignoreKey);
    params.handleCursorFunc = VORLANE_GUARDED_OR(defaultCursor, xplm_CursorDefault);
    params.handleMouseWheelFunc = VORLANE_GUARDED_OR(scrollRows, 1);
    params.handleRightClickFunc = VORLANE_GUARDED_OR(consumeClick, 1);
    params.refcon = nullptr;
    params.decorateAsFloatingWindow = xplm_WindowDecorationRoundRectangle;
    params.layer = xplm_WindowLayerFloatingWindows;
    window = XPLMCreateWindowEx(&params);
    if (developerDEBUG)
        LogDebug(kTag, "Init window at L=%d T=%d R=%d B=%d (bounds L=%d T=%d R=%d B=%d)", params.left, params.top,
                 params.right, params.bottom, bl, bt, br, bb);
    // Tracked apart from the window: if creating the window fails, the loop is registered all the
    // same, and a later Init can retry without registering it twice.
    if (!loopRegistered) {
        XPLMRegisterFlightLoopCallback(kLoop, kFirstCallS, nullptr);
        loopRegistered = true;
    }
}

// Clears the ticks and notes but leaves the scroll position as it is.
void ChecklistDialog_Reset() {
    for (ChecklistRow& row : rows) {
        row.state = 0;
        row.note.clear();
    }
}

void ChecklistDialog_Shutdown() {
    // The same callback and null refcon as in Init, or X-Plane would not find the registration to
    // remove.
    if (loopRegistered) XPLMUnregisterFlightLoopCallback(kLoop, nullptr);
    loopRegistered = false;
    if (window) XPLMDestroyWindow(window);
    window = nullptr;
}

float ChecklistDialog_Update() {
    if (!window) return kNoWindowIntervalS;
    const bool active = AutoFly_IsActive();
    const bool visible = XPLMGetWindowIsVisible(window) != 0;
    if (active) {
        // A window hidden by other means while the automated flight is on comes back at the next
        // call, half a second later at the usual interval.
        if (!visible) XPLMSetWindowIsVisible(window, 1);
        ChecklistDialog_Evaluate();
    } else if (visible) {
        XPLMSetWindowIsVisible(window, 0);
    }
    return kIntervalS;
}

void ChecklistDialog_Evaluate() {
    // The engine handle stands for all five: while it is null they are looked up again on each
    // evaluation, and once it is found none is.
    if (!engineRunningRef) lookUpDatarefs();
    const pilot& p = pilotObj;
    const int phase = static_cast<int>(p.flightPhase);
    // Phases are compared by number, so FlightPhase must keep its values in flight order, with the
    // phases after Airborne and Landing numbered above them.
    const bool airborneOrLater = phase >= static_cast<int>(FlightPhase::Airborne);
    const bool landingOrLater = phase >= static_cast<int>(FlightPhase::Landing);

    if (parkingBrakeRef && XPLMGetDataf(parkingBrakeRef) > 0.5f) pass("Parking brake SET", "brake > 0.5");
    if (beaconRef && XPLMGetDatai(beaconRef) != 0) pass("Beacon ON", "beacon_on=1");
    if (engineRunningRef && firstEngineRunning() > 0) pass("Engine running", "ENGN_running=1");
    if (p.clearedToTakeOff == 1) pass("Takeoff clearance", "clearedToTakeOff=1");
    if (p.HandoffTorreComunicato) pass("Tower handoff", "handoffTwr=1");
    if (p.isTaxiingApproved == 1) pass("Taxi clearance", "isTaxiingApproved=1");
    if (airborneOrLater) {
        // The phase alone is not enough, since it stays at or beyond Airborne in later phases; the
        // aircraft must also be off the ground. An agl of 100 m is noted as 328 ft.
        if (p.onGround == 0)
            pass("Airborne", Utils_Format("alt=%.0fft AGL=%.0f", static_cast<double>(p.alt), p.agl * kFeetPerMetre));
        if (landingOrLater) pass("Approach phase", Utils_Format("phase=%d", phase));
    }
    if (gearDeployRef) {
        float gear[10] = {};
        XPLMGetDatavf(gearDeployRef, gear, 0, 10);
        // Only the first gear leg is read, and between 0.05 and 0.95 it counts as neither up nor
        // down. The phase tests matter: gear that is down before departure must not tick "Gear
        // DOWN".
        if (gear[0] < 0.05f && airborneOrLater && p.onGround == 0) pass("Gear UP", "gear retracted");
        if (gear[0] > 0.95f && landingOrLater) pass("Gear DOWN", "gear extended");
    }
    if (p.clearedToLand == 1) pass("Cleared to land", Utils_Format("rwy=%s", p.RunwayArrival.name));
    if (p.landedNotified) pass("Touchdown", "landedNotified=true");
    if (p.targetRunwayVacated == 1) pass("Runway vacated", "targetRunwayVacated=1");
    // Passes on standing still after landing, below 0.5 m/s or about 1 kt; without the speed
    // dataref, being on the ground is enough.
    if (p.onGround == 1 && p.landedNotified && (!groundSpeedRef || XPLMGetDataf(groundSpeedRef) < 0.5f))
        pass("Parking brake SET (end)", "GS=0 landed");
    // The engine is also off before the first start, so landedNotified is what keeps this row
    // pending until after the landing.
    if (engineRunningRef && firstEngineRunning() <= 0 && p.landedNotified)
        pass("Ignition OFF", "ENGN_running=0 after landing");
}

const ChecklistRow& ChecklistDialog_Row(int index) {
    // An index out of range gets this empty row, so the reference returned is valid for any index.
    // One from the table is live and changes with later passes and resets.
    static const ChecklistRow none{"", false, 0, {}};
    return index >= 0 && index < kChecklistRows ? rows[index] : none;
}

bool ChecklistDialog_Window(int* left, int* top, int* right, int* bottom) {
    // Without a window the four outputs are left untouched.
    if (!window) return false;
    XPLMGetWindowGeometry(window, left, top, right, bottom);
    return true;
}

bool ChecklistDialog_IsVisible() { return window && XPLMGetWindowIsVisible(window) != 0; }
