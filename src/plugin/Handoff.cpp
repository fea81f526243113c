#include "plugin/Handoff.h"

#include "atc/FrequencyChange.h"
#include "autofly/AutoFlyServices.h"
#include "base/DataRefs.h"
#include "base/DeveloperMode.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/TickState.h"
#include "display/Overlay.h"
#include "flightplan/FlightPlanWindows.h"
#include "plugin/FirstFrame.h"
#include "radio/ATCPipeline.h"
#include "radio/RadioLog.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "taxi/TaxiRoute.h"
#include "ui/MuiWindow.h"
#include "windows/FileFlightPlanForm.h"
#include "windows/FrequencySelector.h"
#include "windows/HandoffFocus.h"
#include "windows/RadioBox.h"
#include "windows/RadioBoxActions.h"

#include "XPLMProcessing.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

constexpr int kAnyTag = 2147483647;
constexpr int kReadbackTag = 300;
constexpr int kSayAgainTag = 301;
constexpr int kSkipFixTag = 303;
constexpr int kNavDisplayTag = 510;
constexpr int kFlightInfoTag = 511;

// Frequency selector button types.
enum FreqBoxType {
    kFreqTower = 800,
    kFreqGround = 801,
    kFreqDelivery = 802,
    kFreqAtis = 803,
    kFreqApproach = 804,
    kFreqDeparture = 805,
    kFreqCenter = 806,
};

// Time of the last accepted hand-off press (simulator elapsed seconds).
float lastAcceptedPress = 0.0f;

void usrDebugf(const char* format, ...) VORLANE_PRINTF_FORMAT(1, 2);
void usrDebugf(const char* format, ...) {
    char text[kLogFormatBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    PrintUsrDebug(text);
}

// A hand-off flash: on the HUD and as a user-debug line.
void flash(const char* text, float seconds = 3.0f) {
    OSD_HUD_Flash(&hudOSD, text, seconds);
    PrintUsrDebug(text);
}

bool com1Bound() { return actualFrequencyRef != nullptr; }
double readCom1() { return static_cast<double>(DataRefs_ReadInt(actualFrequencyRef)); }
// Tunes COM1 in whole kHz; the main tick notices the change on its next frame.
void tuneCom1(double kHz) { DataRefs_WriteInt(actualFrequencyRef, static_cast<int>(kHz)); }

bool queueIdle() { return pipeline.isEmpty() && !pipeline.isWaitingForConfirm(); }
bool frequencyFree() { return cachedElapsedTime >= frequencyBusyUntil; }

bool landingOrArrival(const pilot& f) {
    return f.flightPhase == FlightPhase::Landing || f.flightPhase == FlightPhase::Arrival;
}

// The arrival ground frequency while the aircraft has not yet left the runway it was
// cleared to land on: ground must wait for the runway exit.
bool arrivalGroundBeforeRunwayExit(const pilot& f, double kHz) {
    const double ground = f.arrivalAirport.groundFrequency;
    return ground != 0.0 && kHz == ground && f.HandoffTorreComunicato && f.clearedToLand == 1 && landingOrArrival(f) &&
           f.targetRunwayVacated == 0;
}

// The first radio-log entry, oldest first, that is an action entry (with at least one
// button when withButtons).
DialogueEntry* firstActionEntry(bool withButtons) {
    for (DialogueEntry& e : outputDialogues)
        if (e.isActionEntry && (!withButtons || e.buttonCount > 0)) return &e;
    return nullptr;
}

bool skipFixOffered() {
    if (!developerDEBUG) return false;
    return std::any_of(outputDialogues.begin(), outputDialogues.end(),
                       [](const DialogueEntry& e) { return e.hasSkipFixButton; });
}

// An index kept in range: the highlighted choice, or the first one.
int choiceIndex(int index, int count) { return index >= 0 && index < count ? index : 0; }
int nextIndex(int index, int count) { return index >= 0 ? (index + 1) % count : 0; }

// Step 3: holding short of a runway crossing, ground must be tuned before anything else.
bool retuneGroundForCrossing(pilot& f) {
    if (f.onGround != 1 || !com1Bound()) return false;
    const int i = f.currentCrossingIndex;
    if (i < 0 || i >= static_cast<int>(f.runwayCrossings.size())) return false;
    const pilot::runwayCrossing& c = f.runwayCrossings[static_cast<size_t>(i)];
    if (!c.holdShortReached || c.crossingCleared || c.runwayVacated) return false;
    // The departure runway's own holding point: the tower, which the ground hands the
    // flight to there, clears the entry. Only an entry reported ready is asked of the ground.
    if (c.isTakeoffRunwayEntry && !TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(&f, c)) return false;
    const double ground = f.departureAirport.groundFrequency;
    const double com1 = readCom1();
    if (ground <= 0.0 || com1 == ground) return false;
    PrintUsrDebug("Handoff: retuning Ground for active runway crossing request");
    tuneCom1(ground);
    OnFrequencyChanged(com1, ground);
    return true;
}

// Step 5: the pending hand-off to the arrival ground once the runway is vacated.
bool tuneArrivalGroundAfterExit(pilot& f) {
    const double h = f.frequenzaObiettivoHandoffOnly;
    const double ground = f.arrivalAirport.groundFrequency;
    if (h == 0.0 || ground == 0.0 || h != ground) return false;
    if (f.onGround != 1 || !f.landedNotified || f.targetRunwayVacated != 1 || !f.HandoffTorreComunicato) return false;
    if (!com1Bound() || !queueIdle() || readbackWinIsOpen) return false;
    f.isRadioBusy = 0;
    const double com1 = readCom1();
    actualFrequency = h;
    f.actualFrequency = h;
    if (com1 == h) {
        OnFrequencyChanged(h, h);
        PrintUsrDebug("Handoff: arrival Ground already tuned, re-evaluating dialog");
    } else {
        tuneCom1(h);
        OnFrequencyChanged(com1, h);
        flash("Vorlane Handoff - Tuning Ground");
        PrintUsrDebug("Handoff: tuned arrival Ground after runway vacated");
    }
    f.frequenzaObiettivoHandoffOnly = 0.0;
    return true;
}

// Step 6: the frequency selector's highlighted button.
bool pressFrequencySelector(pilot& f) {
    const int count = std::min(freqBoxButtonCount, kFreqBoxMaxButtons);
    if (FinestraFrequenzeAperta != 1 || count <= 0 || gHandoffFocus == 2 || gHandoffFocus == 3) return false;
    const FreqBoxButton& button = freqBoxButtons[choiceIndex(freqBoxDefaultIndex, count)];
    freqBoxPulseStart = cachedElapsedTime;
    const Parser& airport = f.flightPhase == FlightPhase::Departure ? f.departureAirport : f.arrivalAirport;
    double kHz = 0.0;
    const char* name = "Frequency";
    switch (button.type) {
        case kFreqTower:
            kHz = airport.towerFrequency;
            name = "Tower";
            break;
        case kFreqGround:
            kHz = airport.groundFrequency;
            name = "Ground";
            if (arrivalGroundBeforeRunwayExit(f, kHz)) {
                PrintUsrDebug("Handoff: arrival Ground blocked until runway vacated");
                return true;
            }
            break;
        case kFreqDelivery:
            kHz = airport.deliveryFrequency;
            name = "Delivery";
            break;
        case kFreqAtis:
            kHz = airport.atisFrequency;
            name = "ATIS";
            break;
        case kFreqApproach:
            kHz = airport.approachFrequency;
            name = "Approach";
            break;
        case kFreqDeparture:
            kHz = airport.departureFrequency;
            name = "Frequency";
            break;
        case kFreqCenter:
            kHz = f.frequenzaCenter;
            name = "Center";
            // No Center known yet: COM1 keeps what it has rather than going to 0.
            if (kHz == 0.0) PrintUsrDebug("Handoff: no Center frequency known, radio left as it is");
            break;
        default:
            break;
    }
    if (kHz != 0.0 && com1Bound()) tuneCom1(kHz);
    char text[96];
    std::snprintf(text, sizeof text, "Vorlane Handoff - Freq Box tuned %s", name);
    flash(text, 2.5f);
    return true;
}

// A dialog window of the walk: presses its highlighted button in [tagMin, tagMax).
bool pressWindowDefault(MUI_Window& w, const char* prefix, int tagMin, int tagMax) {
    if (!w.isOpen || !w.onAction) return false;
    const int index = MUI_FindDefaultButton(&w, tagMin, tagMax);
    if (index < 0) return false;
    const int tag = w.elements[index].tag;
    char text[kMuiTextSize + 64];
    std::snprintf(text, sizeof text, "Vorlane Handoff - %s%s", prefix, w.elements[index].caption);
    flash(text);
    w.pulseStart = cachedElapsedTime;
    w.onAction(&w, index, tag);
    return true;
}

// The readback prompt's highlighted choice.
bool pressReadbackPrompt(pilot& f) {
    if (readbackWinIsOpen != 1 || !frequencyFree()) return false;
    const int choices[] = {kReadbackTag, kSayAgainTag, kSkipFixTag};
    const int count = skipFixOffered() ? 3 : 2;
    const int choice = choices[choiceIndex(radioBoxDefaultIndex, count)];
    flash(choice == kReadbackTag   ? "Vorlane Handoff - Readback"
          : choice == kSayAgainTag ? "Vorlane Handoff - Say Again"
                                   : "Vorlane Handoff - Skip fix");
    radioBoxPulseStart = cachedElapsedTime;
    RadioLog_ClearReadbackButtons(true);
    if (choice == kReadbackTag) {
        pipeline.onUserConfirm();
    } else if (choice == kSayAgainTag) {
        pipeline.onSayAgain();
    } else if (!AutoFly_UserSkipAheadOrFix(&f)) {
        f.switchToNextPoint = 1;
        f.switchToNextPointFromUser = true;
        f.isRadioBusy = 0;
    }
    return true;
}

// The radio box's action entry: its highlighted request.
bool pressActionEntry() {
    if (dialogIsOpen != 1 || !frequencyFree()) return false;
    DialogueEntry* entry = firstActionEntry(true);
    if (!entry) return false;
    const DialogueButton button = entry->buttons[choiceIndex(radioBoxDefaultIndex, std::min(entry->buttonCount, 8))];
    char text[96];
    std::snprintf(text, sizeof text, "Vorlane Handoff - %s", button.label);
    flash(text);
    radioBoxPulseStart = cachedElapsedTime;
    DialogControl_HandleTag(button.tag);
    return true;
}

enum class WalkResult { None, Pressed, ReadbackAnswered };

// Step 7: the first dialog of the walk that can act.
WalkResult walkDialogs(pilot& f) {
    if (pressWindowDefault(muiDepRunwayWin, "Dep Rwy ", 2200, 2201)) return WalkResult::Pressed;
    if (pressWindowDefault(muiArrRunwayWin, "Arr Rwy ", 3200, 3201)) return WalkResult::Pressed;
    if (pressWindowDefault(muiChooseRunwayWin, "", 0, kAnyTag)) return WalkResult::Pressed;
    if (pressReadbackPrompt(f)) return WalkResult::ReadbackAnswered;
    if (pressActionEntry()) return WalkResult::Pressed;
    if (pressWindowDefault(muiJumpToWaypointWin, "", 0, kAnyTag)) return WalkResult::Pressed;
    // While its filing runs the form has no default (Insert gave up the mark): its first
    // button would be pressed, "Generate Random Flight Plan", rewriting the route being filed.
    if (f.isFPFiled != 1 && fileFlightPlanInsertPending == 0 &&
        pressWindowDefault(muiFileFlightPlanWin, "", 0, kAnyTag))
        return WalkResult::Pressed;
    return WalkResult::None;
}

// Step 8: with no dialog waiting, tune where the flight obviously belongs.
bool fallbackTuning(pilot& f) {
    if (f.emergencyDeclared || !com1Bound() || f.isIFRCleared != 0 || f.isRadioBusy != 0 || !queueIdle()) return false;
    if (f.onGround == 1) {
        const Parser& dep = f.departureAirport;
        const double kHz = dep.deliveryFrequency != 0.0 ? dep.deliveryFrequency
                           : dep.groundFrequency != 0.0 ? dep.groundFrequency
                                                        : dep.towerFrequency;
        const char* name = dep.deliveryFrequency != 0.0 ? "Delivery" : dep.groundFrequency != 0.0 ? "Ground" : "Tower";
        if (kHz == 0.0 || kHz == f.actualFrequency) return false;
        tuneCom1(kHz);
        char text[64];
        std::snprintf(text, sizeof text, "Vorlane Handoff - Tuning %s", name);
        flash(text);
        return true;
    }
    if (f.frequenzaObiettivoHandoffOnly != 0.0 || f.frequenzaCenter == 0.0 || f.frequenzaCenter == f.actualFrequency)
        return false;
    tuneCom1(f.frequenzaCenter);
    flash("Vorlane Handoff - Tuning Center");
    return true;
}

// Step 10: a pending hand-off target, tuned once the radio is quiet.
void tunePendingHandoff(pilot& f) {
    const double h = f.frequenzaObiettivoHandoffOnly;
    if (!queueIdle() || readbackWinIsOpen || h == 0.0) return;
    if (arrivalGroundBeforeRunwayExit(f, h)) {
        PrintUsrDebug("Handoff: cleared premature arrival Ground target until runway vacated");
        f.frequenzaObiettivoHandoffOnly = 0.0;
        f.nextFrequencyName.clear();
        return;
    }
    if (!com1Bound()) return;
    if (h != f.actualFrequency) {
        f.isRadioBusy = 0;
        tuneCom1(h);
        flash("Vorlane Handoff - Tuning");
        PrintUsrDebug("Handoff: tuned to target frequency");
    } else {
        PrintUsrDebug("Handoff: freq already tuned, clearing");
    }
    f.frequenzaObiettivoHandoffOnly = 0.0;
}

// The ATC Dialog's buttons the switch cycles through: every tagged button except the two
// that open other windows.
void cycleAtcDialogDefault() {
    MUI_Window& w = muiAtcDialogWin;
    std::vector<int> listed;
    for (int i = 0; i < std::min(w.elementCount, kMuiMaxElements); ++i) {
        const MUI_Element& e = w.elements[i];
        if (e.kind == MUI_BUTTON && e.tag != 0 && e.tag != kNavDisplayTag && e.tag != kFlightInfoTag)
            listed.push_back(i);
    }
    if (listed.size() < 2) return;
    int position = -1;
    for (size_t k = 0; k < listed.size(); ++k)
        if (w.elements[listed[k]].isDefault) position = static_cast<int>(k);
    for (int i = 0; i < std::min(w.elementCount, kMuiMaxElements); ++i) w.elements[i].isDefault = 0;
    w.elements[listed[static_cast<size_t>(position + 1) % listed.size()]].isDefault = 1;
}

}  // namespace

void Handoff_ResetDebounce() { lastAcceptedPress = 0.0f; }

void Handoff_Press() {
    pilot& f = pilotObj;
    const float now = XPLMGetElapsedTime();
    if (now - lastAcceptedPress < kHandoffDebounceSeconds) {
        PrintUsrDebug("Handoff: debounced (too fast)");
        return;
    }
    lastAcceptedPress = now;

    if (simulatorPause) return;
    if (headlessRandomPlanOnly && !AutoFly_IsActive()) {
        PrintUsrDebug("Handoff: ignored while headless random plan-only is active");
        return;
    }
    if (retuneGroundForCrossing(f)) return;

    usrDebugf("Handoff: Rwy=%d Readback=%d Dialog=%d ATC=%d JtW=%d FP=%d | handoffOnly=%.0f vfr=%d IFR=%d ground=%d",
              muiChooseRunwayWin.isOpen, readbackWinIsOpen, dialogIsOpen, AtcDialogIsOpen, muiJumpToWaypointWin.isOpen,
              muiFileFlightPlanWin.isOpen, f.frequenzaObiettivoHandoffOnly, f.vfrFlight ? 1 : 0, f.isIFRCleared,
              f.onGround);

    if (tuneArrivalGroundAfterExit(f)) return;
    if (pressFrequencySelector(f)) return;

    const WalkResult walked = walkDialogs(f);
    if (walked != WalkResult::Pressed) {
        // After a readback the fallback still gets its chance, as with no dialog at all.
        if (!fallbackTuning(f) && walked == WalkResult::None) PrintUsrDebug("Handoff: no dialog matched");
    }
    tunePendingHandoff(f);
}

void Handoff_Switch() {
    if (simulatorPause) return;
    if (FinestraFrequenzeAperta) {
        if (freqBoxCycleCount > 1) freqBoxDefaultIndex = nextIndex(freqBoxDefaultIndex, freqBoxCycleCount);
        return;
    }
    for (MUI_Window* w : {&muiDepRunwayWin, &muiArrRunwayWin, &muiChooseRunwayWin}) {
        if (w->isOpen) {
            MUI_CycleDefault(w);
            return;
        }
    }
    if (readbackWinIsOpen) {
        radioBoxDefaultIndex = nextIndex(radioBoxDefaultIndex, skipFixOffered() ? 3 : 2);
        return;
    }
    if (dialogIsOpen == 1) {
        const DialogueEntry* entry = firstActionEntry(false);
        if (entry && entry->buttonCount >= 2)
            radioBoxDefaultIndex = nextIndex(radioBoxDefaultIndex, std::min(entry->buttonCount, 8));
        return;
    }
    if (AtcDialogIsOpen) {
        cycleAtcDialogDefault();
        return;
    }
    for (MUI_Window* w : {&muiJumpToWaypointWin, &muiFileFlightPlanWin}) {
        if (w->isOpen) {
            MUI_CycleDefault(w);
            return;
        }
    }
}
