/*
 * Carries window positions between the live windows, memory and the "Positions" section of the
 * settings. The shared state is each window's savedLeft, savedTop and useSaved, plus the overlays'
 * own saved fields and a few plain globals: the snapshot copies live geometry into the window
 * fields, the writer turns saved values into keys, and the reader fills them again. The writer
 * never asks a window where it stands, so a move counts only once it has reached the saved fields.
 * Separately, requests raised as flags are served in one place, among them putting windows back
 * within the screen.
 */
#include "windows/WindowPositions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/CheckedNumbers.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/Settings.h"
#include "display/NavDisplay.h"
#include "display/Overlay.h"
#include "flightplan/FlightPlanWindows.h"
#include "radio/RadioWindows.h"
#include "ui/MuiWindow.h"
#include "ui/VrWindows.h"
#include "windows/InfoWindows.h"
#include "windows/LiveTrafficWindow.h"
#include "windows/OptionsWindow.h"
#include "windows/SimBriefImport.h"

#include "XPLMDisplay.h"

// Covers more windows than the settings keep: WindowPositions_WriteSettings writes nine of these,
// so for the others the snapshot serves only the running session as far as that writer goes.
void MUI_SnapshotAllPositions() {
    MUI_Window* const windows[] = {
        &muiAboutWin,         &muiFrequencySelectorWin, &muiOptionsWin,     &muiWarningWin,
        &muiUpdateWin,        &muiDevToolsWin,          &muiLiveTrafficWin, &muiAllFrequenciesWin,
        &muiDialogControlWin, &muiReadbackWin,          &muiAtcDialogWin,   &muiFileFlightPlanWin,
        &muiChooseRunwayWin,  &muiDepRunwayWin,         &muiArrRunwayWin,   &muiJumpToWaypointWin,
    };
    for (MUI_Window* w : windows) {
        // A skipped window keeps its earlier saved position, so closing a window or moving it into
        // VR does not wipe the place it had on the monitors.
        if (!w->isOpen || !w->windowId || VrWindows_InVr(w->windowId)) continue;  // none on the monitors in VR
        // Only the top left corner is remembered; right and bottom are not asked for, so the size
        // is not part of a saved position.
        XPLMGetWindowGeometry(w->windowId, &w->savedLeft, &w->savedTop, nullptr, nullptr);
        w->useSaved = 1;
    }
}

namespace {
// Extra windows to re-clamp beside the fixed list. The pointers are not owned and are not removed
// here, so a registered window has to outlive every later reposition.
std::vector<MUI_Window*> replacedFromAbove;
}  // namespace

// Despite the name, nothing here tests isOpen: each listed window is handed to MUI_ReclampWindow,
// then the registered ones.
void RepositionAllOpenMUIWindows() {
    if (developerDEBUG) LogRaw("Vorlane:RepositionAllOpenMUIWindows uiMonitorIndex=%d\n", uiMonitorIndex);
    MUI_Window* const windows[] = {
        &muiAboutWin,     &muiWarningWin,        &muiOptionsWin,      &muiAzureWarningWin,   &muiUpdateWin,
        &muiReadbackWin,  &muiDialogControlWin,  &muiChooseRunwayWin, &muiFileFlightPlanWin, &muiFrequencySelectorWin,
        &muiAtcDialogWin, &muiJumpToWaypointWin, &muiDevToolsWin,     &muiLiveTrafficWin,    &muiAllFrequenciesWin,
        &muiDepRunwayWin, &muiArrRunwayWin,      &muiSimbriefIDWin,   &muiAzureKeyWin,       &muiLoadingWin,
    };
    for (MUI_Window* w : windows) MUI_ReclampWindow(w);
    for (MUI_Window* w : replacedFromAbove) MUI_ReclampWindow(w);
}

// Null and repeated registrations are ignored, so a caller may register the same window each time
// it builds it.
void WindowPositions_AddReplaced(MUI_Window* window) {
    if (window && std::find(replacedFromAbove.begin(), replacedFromAbove.end(), window) == replacedFromAbove.end())
        replacedFromAbove.push_back(window);
}

void MUI_ProcessDeferredClose() {
    Options_ServeCloseRequest();
    // The flag is cleared before the work, so a request raised during the rebuild stays set for
    // the next call instead of being lost.
    if (liveTrafficRefreshRequested) {
        liveTrafficRefreshRequested = 0;
        CreateLiveTrafficDialog();
    }
    // Comes after the live traffic rebuild, so that window is re-clamped in its new form when both
    // requests are pending.
    if (repositionPending) {
        repositionPending = 0;
        RepositionAllOpenMUIWindows();
    }
}

// The overlay pairs hold what was read from the settings; the writer takes overlay positions from
// flightInfoOSD and debugInfoOSD instead.
int osdFlightInfoLeft = 0, osdFlightInfoTop = 0;
int osdDebugInfoLeft = 0, osdDebugInfoTop = 0;
// These two pairs are both read into and written from directly; 0 stands for no position.
int frequenciesPositionLeft = 0, frequenciesPositionTop = 0;
int dialogPositionLeft = 0, dialogPositionTop = 0;

namespace {

constexpr const char* kPositions = "Positions";

// Left value of the windows whose negative positions are valid, meaning "not saved".
constexpr int kNoSavedLeft = -999999;

// The settings file keeps the remembered position (savedLeft, savedTop, useSaved) of nine
// dialog windows. Each is reached through windowPositionSlot() only.

struct WindowPositionSlot {
    // Pointers into the MUI_Window itself, so storing through a slot changes the window's own
    // fields.
    int* savedLeft;
    int* savedTop;
    int* useSaved;
};

// A left of -1200, on a monitor left of the main one, is refused by LeftAboveZero and accepted by
// AnyButNoSaved.
enum class WindowReadRule { LeftAboveZero, AnyButNoSaved };
// Both rules need useSaved; WhenSaved then also writes a left of zero or below.
enum class WindowWriteRule { SavedAndLeftAboveZero, WhenSaved };

struct RememberedWindow {
    const char* leftKey;
    const char* topKey;
    WindowReadRule read;
    WindowWriteRule write;
};

// In file order.
constexpr RememberedWindow kRememberedWindows[] = {
    {"muiFreqPosLeft", "muiFreqPosTop", WindowReadRule::LeftAboveZero, WindowWriteRule::SavedAndLeftAboveZero},
    {"muiDialogPosLeft", "muiDialogPosTop", WindowReadRule::LeftAboveZero, WindowWriteRule::SavedAndLeftAboveZero},
    {"muiFlightPlanPosLeft", "muiFlightPlanPosTop", WindowReadRule::LeftAboveZero,
     WindowWriteRule::SavedAndLeftAboveZero},
    {"muiOptionsPosLeft", "muiOptionsPosTop", WindowReadRule::LeftAboveZero, WindowWriteRule::SavedAndLeftAboveZero},
    {"muiAboutPosLeft", "muiAboutPosTop", WindowReadRule::LeftAboveZero, WindowWriteRule::SavedAndLeftAboveZero},
    {"muiReadbackPosLeft", "muiReadbackPosTop", WindowReadRule::AnyButNoSaved, WindowWriteRule::SavedAndLeftAboveZero},
    {"muiChooseRunwayPosLeft", "muiChooseRunwayPosTop", WindowReadRule::AnyButNoSaved, WindowWriteRule::WhenSaved},
    {"muiDepRwyPosLeft", "muiDepRwyPosTop", WindowReadRule::AnyButNoSaved, WindowWriteRule::WhenSaved},
    {"muiArrRwyPosLeft", "muiArrRwyPosTop", WindowReadRule::AnyButNoSaved, WindowWriteRule::WhenSaved},
};
// Sizes the record array below, which is matched by index. A row added here without its window
// there leaves a null pointer that windowPositionSlot() would dereference; the order must match
// too, or positions go to the wrong window.
constexpr int kRememberedWindowCount = sizeof kRememberedWindows / sizeof kRememberedWindows[0];

// Windows in the order of kRememberedWindows.
MUI_Window* const kRememberedWindowRecords[kRememberedWindowCount] = {
    &muiFrequencySelectorWin, &muiDialogControlWin, &muiFileFlightPlanWin, &muiOptionsWin,   &muiAboutWin,
    &muiReadbackWin,          &muiChooseRunwayWin,  &muiDepRunwayWin,      &muiArrRunwayWin,
};

// The index is not checked: it must be from 0 to kRememberedWindowCount - 1.
WindowPositionSlot windowPositionSlot(int index) {
    MUI_Window& w = *kRememberedWindowRecords[index];
    return {&w.savedLeft, &w.savedTop, &w.useSaved};
}

// A window's saved coordinates, or missing and 0 when either lies off any desktop a simulator
// can have (a hand-edited or damaged file), with a log line, so the window opens at its own
// place.
void readPair(const VK::Config::Table& t, const char* leftKey, const char* topKey, int missing, int* left, int* top) {
    *left = Settings_ReadInt(t, kPositions, leftKey, missing);
    *top = Settings_ReadInt(t, kPositions, topKey, 0);
    // One bad half discards both: a left of 400 with an implausible top comes back as missing and
    // 0, which the callers' tests on left take as nothing saved.
    if (PlausibleScreenCoordinate(*left) && PlausibleScreenCoordinate(*top)) return;
    // Logged before the values are replaced, so the line shows the numbers from the file.
    LogError("Settings", "%s=%d, %s=%d lie off any screen; the window opens at its own place", leftKey, *left, topKey,
             *top);
    *left = missing;
    *top = 0;
}

}  // namespace

void WindowPositions_ResetToFirstRun() {
    osdFlightInfoLeft = osdFlightInfoTop = osdDebugInfoLeft = osdDebugInfoTop = 0;
    frequenciesPositionLeft = frequenciesPositionTop = dialogPositionLeft = dialogPositionTop = 0;
    for (int i = 0; i < kRememberedWindowCount; ++i) {
        // The slot is const but its pointers are not, so the zeros land in the window; with
        // useSaved at 0 the writer leaves its keys out.
        const WindowPositionSlot slot = windowPositionSlot(i);
        *slot.savedLeft = *slot.savedTop = *slot.useSaved = 0;
    }
    NavDisplay_ForgetSavedPosition();
}

// Emits bare keys with no section line, so the caller must already have started the "Positions"
// section. A position that is not saved is left out, and the reader then falls back to its missing
// value.
void WindowPositions_WriteSettings(std::ostream& out) {
    using VK::Config::WriteKey;
    if (flightInfoOSD.hasSavedPosition) {
        WriteKey(out, "osdFlightInfoLeft", flightInfoOSD.savedLeft);
        WriteKey(out, "osdFlightInfoTop", flightInfoOSD.savedTop);
    }
    if (developerDEBUG && debugInfoOSD.hasSavedPosition) {
        WriteKey(out, "osdDebugInfoLeft", debugInfoOSD.savedLeft);
        WriteKey(out, "osdDebugInfoTop", debugInfoOSD.savedTop);
    }
    // Both limits must hold or neither key is written: left 300 with top 10 is dropped, left 300
    // with top 11 is kept.
    if (frequenciesPositionLeft > 0 && frequenciesPositionTop > 10) {
        WriteKey(out, "frequenciesPositionLeft", frequenciesPositionLeft);
        WriteKey(out, "frequenciesPositionTop", frequenciesPositionTop);
    }
    if (dialogPositionLeft > 0 && dialogPositionTop > 10) {
        WriteKey(out, "dialogPositionLeft", dialogPositionLeft);
        WriteKey(out, "dialogPositionTop", dialogPositionTop);
    }
    for (int i = 0; i < kRememberedWindowCount; ++i) {
        const RememberedWindow& w = kRememberedWindows[i];
        const WindowPositionSlot slot = windowPositionSlot(i);
        if (!*slot.useSaved) continue;
        if (w.write == WindowWriteRule::SavedAndLeftAboveZero && *slot.savedLeft <= 0) continue;
        WriteKey(out, w.leftKey, *slot.savedLeft);
        WriteKey(out, w.topKey, *slot.savedTop);
    }
    int navLeft = 0, navTop = 0;
    bool navSaved = false;
    NavDisplay_GetSavedPosition(navLeft, navTop, navSaved);
    if (navSaved && navLeft > 0) {
        WriteKey(out, "navDisplayPosLeft", navLeft);
        WriteKey(out, "navDisplayPosTop", navTop);
    }
}

// Reading only adds saved positions to windows and overlays: a missing or refused pair leaves
// their saved fields as they were, so clearing them needs a separate step.
void WindowPositions_ReadSettings(const VK::Config::Table& t) {
    readPair(t, "osdFlightInfoLeft", "osdFlightInfoTop", 0, &osdFlightInfoLeft, &osdFlightInfoTop);
    if (osdFlightInfoLeft > 0) {
        flightInfoOSD.savedLeft = osdFlightInfoLeft;
        flightInfoOSD.savedTop = osdFlightInfoTop;
        flightInfoOSD.hasSavedPosition = 1;
    }
    readPair(t, "osdDebugInfoLeft", "osdDebugInfoTop", 0, &osdDebugInfoLeft, &osdDebugInfoTop);
    if (osdDebugInfoLeft > 0) {
        debugInfoOSD.savedLeft = osdDebugInfoLeft;
        debugInfoOSD.savedTop = osdDebugInfoTop;
        debugInfoOSD.hasSavedPosition = 1;
    }
    // No test on left follows for these two pairs; a missing one simply stays 0, which the
    // writer's limits then skip.
    readPair(t, "frequenciesPositionLeft", "frequenciesPositionTop", 0, &frequenciesPositionLeft,
             &frequenciesPositionTop);
    readPair(t, "dialogPositionLeft", "dialogPositionTop", 0, &dialogPositionLeft, &dialogPositionTop);

    for (int i = 0; i < kRememberedWindowCount; ++i) {
        const RememberedWindow& w = kRememberedWindows[i];
        const bool anyLeft = w.read == WindowReadRule::AnyButNoSaved;
        int left = 0, top = 0;
        readPair(t, w.leftKey, w.topKey, anyLeft ? kNoSavedLeft : 0, &left, &top);
        // With left -1200 in the file, muiDepRwyPosLeft differs from kNoSavedLeft and is restored,
        // while muiAboutPosLeft fails the test above zero and is ignored. An absent key gives the
        // missing value, which fails either test.
        if (anyLeft ? left != kNoSavedLeft : left > 0) {
            const WindowPositionSlot slot = windowPositionSlot(i);
            *slot.savedLeft = left;
            *slot.savedTop = top;
            *slot.useSaved = 1;
        }
    }

    // Passed on as text, one key at a time and without readPair's check, so
    // NavDisplay_LoadPosition may get one half without the other.
    for (const char* key : {"navDisplayPosLeft", "navDisplayPosTop"}) {
        const std::string v = VK::Config::GetStr(t, kPositions, key, "");
        if (!v.empty()) NavDisplay_LoadPosition(key, v.c_str());
    }
}
