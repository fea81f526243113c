// The commands under "Vorlane/": their creation and registration, the once-per-press
// rule and the handlers that toggle overlays, windows, the guide lights and the voice. The
// two hand-off handlers live in plugin/Handoff.cpp.
#include "plugin/Commands.h"

#include "autofly/AutoFlyCommands.h"
#include "base/DeveloperMode.h"
#include "base/EntryGuard.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "base/Settings.h"
#include "base/TickState.h"
#include "display/NavDisplay.h"
#include "display/Overlay.h"
#include "plugin/Handoff.h"
#include "radio/RadioState.h"
#include "radio/RadioWindows.h"
#include "radio/Speech.h"
#include "taxi/TaxiArrows.h"
#include "windows/AtcDialog.h"
#include "windows/FrequencySelector.h"
#include "windows/HandoffFocus.h"
#include "windows/RadioBox.h"

#include <cstdio>

// All handles start null, and a null handle means no command is registered through it.
// Commands_CreateAll and Commands_UnregisterAll write them through the pointers in kCommands, so a
// new handle also needs a row there.
XPLMCommandRef customCommandInformationsToggle = nullptr, customCommandDebugInfoToggle = nullptr,
               customCommandFrequencyWindowToggle = nullptr, customCommandAtcDialogToggle = nullptr,
               customCommandShowRadioLog = nullptr, customCommandHeadingIndicator = nullptr,
               customCommandTaxiGuideToggle = nullptr, customCommandVoiceToggle = nullptr,
               customCommandAutoFlyToggle = nullptr, customCommandAutoFlySpeedCycle = nullptr,
               customCommandAutoFlyTeleportNextFix = nullptr, customCommandAutoFlySkip = nullptr,
               customCommandDefaultAction = nullptr, customCommandHandoffSwitch = nullptr,
               customCommandNavDisplay = nullptr;

// The caller owns the mark and must keep it between calls, because one press arrives as several
// calls. A held key gives begin, continue, continue, end and returns true, false, false, false, so
// the action runs on the way down. A lone end with the mark clear returns true.
bool ActOncePerPress(bool& begun, XPLMCommandPhase phase) {
    switch (phase) {
        case xplm_CommandBegin:
            begun = true;
            return true;
        case xplm_CommandEnd:
            // The begin of this press has already run the action, so its end only clears the mark.
            // Left set, the mark would swallow a later end that arrives without its begin.
            if (begun) {
                begun = false;
                return false;
            }
            // With no mark set, this end is the first sign of the press, so the action runs now or
            // not at all. The mark stays clear for the next press.
            return true;
        default:
            return false;
    }
}

namespace {

// Runs action once per press; every handler returns 0, so the simulator does not process
// our commands further.
int onPress(bool& begun, XPLMCommandPhase phase, void (*action)()) {
    // The action runs inside the simulator's command callback, so it has finished before the
    // simulator goes on.
    if (ActOncePerPress(begun, phase)) action();
    return 0;
}

// flightStatsIsActive, not the overlay's own visibility, decides the direction. Hiding also closes
// the debug overlay, even when toggleDebugInfo opened it, while showing brings the debug overlay
// back only in developer mode.
void toggleInformations() {
    PrintUsrDebug("customCommandInformationsToggleHandler called");
    if (flightStatsIsActive) {
        flightStatsIsActive = false;
        OSD_Hide(&flightInfoOSD);
        OSD_Hide(&debugInfoOSD);
    } else {
        flightStatsIsActive = true;
        OSD_Show(&flightInfoOSD);
        if (developerDEBUG) OSD_Show(&debugInfoOSD);
    }
}

// Reads the overlay's own visible field, so it stays in step when toggleInformations has hidden or
// shown the same overlay. It does not look at developerDEBUG.
void toggleDebugInfo() {
    PrintUsrDebug("customCommandDebugInfoToggleHandler called");
    if (debugInfoOSD.visible)
        OSD_Hide(&debugInfoOSD);
    else
        OSD_Show(&debugInfoOSD);
}

// Moves gHandoffFocus together with the window: 1 while the selector is open, 0 once it is closed.
// Each direction also stamps the pulse start of the box that takes over, the radio box on closing
// and the frequency box on opening.
void toggleFrequencySelector() {
    PrintUsrDebug("customCommandFrequencyWindowToggleHandler called");
    if (FinestraFrequenzeAperta) {
        FinestraFrequenzeAperta = 0;
        gHandoffFocus = 0;
        radioBoxPulseStart = cachedElapsedTime;
    } else {
        FinestraFrequenzeAperta = 1;
        // The default row goes back to the first on each opening here, so a choice from an earlier
        // opening does not carry over.
        freqBoxDefaultIndex = 0;
        freqBoxPulseStart = cachedElapsedTime;
        gHandoffFocus = 1;
    }
}

// Closing destroys the window and then clears AtcDialogIsOpen here. Opening only calls
// Windows_CreaAtcDialog, and this function does not set the flag itself.
void toggleAtcDialog() {
    PrintUsrDebug("customCommandAtcDialogToggleHandler called");
    if (AtcDialogIsOpen) {
        MUI_DestroyWindow(&muiAtcDialogWin);
        AtcDialogIsOpen = 0;
    } else {
        Windows_CreaAtcDialog(0, 0, 0, 0);
    }
}

// Slides an auto-hidden radio log back in, continuing from where it is.
void showRadioLog() {
    // Without the log, or without its auto-hide, there is no hidden log to bring back, so the
    // press does nothing.
    if (!radioLogEnabled || !radioLogAutoHide) return;
    PrintUsrDebug("customCommandShowRadioLogHandler: revealing Radio Log");
    const float now = cachedElapsedTime;
    // Stamped on every accepted press, even when the log is already fully out and no slide is
    // started.
    radioLogAutoHideCounter = now;
    // A slide is started when the log is not yet nearly out, or when it is on its way back
    // (direction -1) whatever its progress. A log at 0.95 or more that is not leaving is left
    // alone.
    if (radioLogAnimProgress < 0.95f || radioLogAnimDir == -1) {
        radioLogAnimDir = 1;
        radioLogAnimStart = now;
        // Backdates the start so that the time since it, divided by the duration, equals the
        // present progress. At progress 0.4 with a duration of 0.5 s the start lies 0.2 s in the
        // past, and the slide goes on from 0.4 instead of jumping to 0. Up to 0.05 it simply
        // starts from the beginning.
        if (radioLogAnimProgress > 0.05f) radioLogAnimStart -= radioLogAnimProgress * radioLogAnimDuration;
    }
}

void toggleHeadingIndicator() {
    PrintUsrDebug("customCommandHeadingIndicatorHandler called");
    headingIndicatorActive = !headingIndicatorActive;
}

void toggleTaxiGuide() {
    PrintUsrDebug("customCommandTaxiGuideToggleHandler called");
    // Any value other than 1 counts as off and becomes 1; only 1 becomes 0.
    drawTaxiGuide = drawTaxiGuide != 1 ? 1 : 0;
}

// The old state is kept before the flip because the log line reports both. The new state is
// applied to the audio first and then saved with the other settings.
void toggleVoice() {
    const bool was = isSpeechActivated;
    isSpeechActivated = !isSpeechActivated;
    VoiceAudio_ApplySpeechToggle(isSpeechActivated);
    writeSettings();
    // Written in every mode: a user who lost the voice can find when it was switched.
    char line[160];
    // The frequency is divided by 1000 for the text, so 118700 is written as 118.700. snprintf
    // cuts a longer line to the buffer and still terminates it.
    std::snprintf(line, sizeof line, "VOICE_TOGGLE %s -> %s phase=%d freq=%.3f", was ? "ON" : "OFF",
                  isSpeechActivated ? "ON" : "OFF", static_cast<int>(pilotObj.flightPhase), actualFrequency / 1000.0);
    WriteLogLine(line);
    PrintUsrDebug("customCommandVoiceToggleHandler called");
    FlashOSD(isSpeechActivated ? "TTS enabled" : "TTS disabled", 3.0f);
}

void toggleNavDisplay() {
    PrintUsrDebug("customCommandNavDisplayHandler called");
    NavDisplay_Toggle();
}

// Each handler is a function of its own so that it has its own static mark. With one mark for all,
// the end of one command could clear the press of another that is still held down.
int customCommandInformationsToggleHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, toggleInformations);
}
int customCommandDebugInfoToggleHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, toggleDebugInfo);
}
int customCommandFrequencyWindowToggleHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, toggleFrequencySelector);
}
int customCommandAtcDialogToggleHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, toggleAtcDialog);
}
int customCommandShowRadioLogHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, showRadioLog);
}
int customCommandHeadingIndicatorHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, toggleHeadingIndicator);
}
int customCommandTaxiGuideToggleHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, toggleTaxiGuide);
}
int customCommandVoiceToggleHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, toggleVoice);
}
// The AutoFly handlers pass the imported function straight to onPress, so the once-per-press rule
// is applied here and not in that function.
int customCommandAutoFlyToggleHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, AutoFly_CommandToggle);
}
int customCommandAutoFlySpeedCycleHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, AutoFly_CommandSpeedCycle);
}
// Two rows of kCommands register this handler, the teleport command and the skip command, so both
// run the same action and share this mark.
int customCommandAutoFlyTeleportNextFixHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, AutoFly_CommandTeleportNextFix);
}
int customCommandDefaultActionHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, Handoff_Press);
}
int customCommandHandoffSwitchHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, Handoff_Switch);
}
int customCommandNavDisplayHandler(XPLMCommandRef, XPLMCommandPhase phase, void*) {
    static bool begun = false;
    return onPress(begun, phase, toggleNavDisplay);
}

// One row ties a published command to its global handle and its callback. Creation and removal
// both walk the same rows, so they cannot disagree about which handler belongs to which command.
struct CommandSpec {
    XPLMCommandRef* handle;
    // Key and joystick assignments refer to a command by this name, so renaming one detaches the
    // assignments users have made.
    const char* name;
    const char* description;
    XPLMCommandCallback_f handler;  // the guarded handler, registered and unregistered
    bool developerOnly;
};

// Adding a command takes a handle, a handler with its own mark and a row here; the two loops below
// need no change.
const CommandSpec kCommands[] = {
    {&customCommandInformationsToggle, "Vorlane/flight_informations_toggle", "Hide/Unhide flight informations",
     VORLANE_GUARDED(customCommandInformationsToggleHandler), false},
    {&customCommandDebugInfoToggle, "Vorlane/debug_informations_toggle", "Hide/Unhide debug informations overlay",
     VORLANE_GUARDED(customCommandDebugInfoToggleHandler), false},
    {&customCommandFrequencyWindowToggle, "Vorlane/frequency_selector_toggle", "Hide/Unhide frequency selector",
     VORLANE_GUARDED(customCommandFrequencyWindowToggleHandler), false},
    {&customCommandAtcDialogToggle, "Vorlane/atc_dialog_toggle", "Hide/Unhide atc dialog",
     VORLANE_GUARDED(customCommandAtcDialogToggleHandler), false},
    {&customCommandShowRadioLog, "Vorlane/show_radio_log", "Show Radio Log (when auto-hidden)",
     VORLANE_GUARDED(customCommandShowRadioLogHandler), false},
    {&customCommandHeadingIndicator, "Vorlane/heading_indicator", "Enable Heading Indicator",
     VORLANE_GUARDED(customCommandHeadingIndicatorHandler), false},
    {&customCommandTaxiGuideToggle, "Vorlane/taxi_guide_toggle", "Toggle Taxi Guide Lights",
     VORLANE_GUARDED(customCommandTaxiGuideToggleHandler), false},
    {&customCommandVoiceToggle, "Vorlane/voice_toggle", "Toggle ATC voice readout",
     VORLANE_GUARDED(customCommandVoiceToggleHandler), false},
    {&customCommandAutoFlyToggle, "Vorlane/autofly_toggle", "Toggle AutoFly (debug auto-pilot)",
     VORLANE_GUARDED(customCommandAutoFlyToggleHandler), true},
    {&customCommandAutoFlySpeedCycle, "Vorlane/autofly_speed_cycle",
     "Cycle AutoFly speed multiplier (0.5\u21921\u21921.5\u21922\u21925\u21920.5)",
     VORLANE_GUARDED(customCommandAutoFlySpeedCycleHandler), true},
    {&customCommandAutoFlyTeleportNextFix, "Vorlane/autofly_teleport_next_fix",
     "Teleport to current FP fix, heading pre-aimed at the next fix (skip the leg)",
     VORLANE_GUARDED(customCommandAutoFlyTeleportNextFixHandler), true},
    {&customCommandAutoFlySkip, "Vorlane/autofly_skip", "Skip ahead on active AutoFly taxi/enroute leg",
     VORLANE_GUARDED(customCommandAutoFlyTeleportNextFixHandler), true},
    {&customCommandDefaultAction, "Vorlane/handoff",
     "Handoff - auto-select default dialog option and tune radio on frequency changes",
     VORLANE_GUARDED(customCommandDefaultActionHandler), false},
    {&customCommandHandoffSwitch, "Vorlane/handoff_switch",
     "Handoff Switch - cycle the default selection in the current ATC dialog",
     VORLANE_GUARDED(customCommandHandoffSwitchHandler), false},
    {&customCommandNavDisplay, "Vorlane/nav_display", "Nav Display - show flight plan route map and waypoint list",
     VORLANE_GUARDED(customCommandNavDisplayHandler), false},
};

}  // namespace

// developerDEBUG is read only during this call, so switching developer mode later neither adds nor
// removes the AutoFly commands by itself.
void Commands_CreateAll() {
    for (const CommandSpec& c : kCommands) {
        if (c.developerOnly && !developerDEBUG) {
            *c.handle = nullptr;
            // The handle has just been set to null, which makes Commands_UnregisterAll pass over
            // this row.
            continue;
        }
        *c.handle = XPLMCreateCommand(c.name, c.description);
        // The simulator identifies a registration by callback, before flag and refcon together, so
        // these must match the arguments used for unregistering.
        XPLMRegisterCommandHandler(*c.handle, c.handler, 1, nullptr);
    }
}

// Each handle is let go once its handler is unregistered, so a second stop unregisters
// nothing.
void Commands_UnregisterAll() {
    for (const CommandSpec& c : kCommands) {
        // Null covers both the developer rows that were not created and rows already let go.
        if (!*c.handle) continue;
        XPLMUnregisterCommandHandler(*c.handle, c.handler, 1, nullptr);
        *c.handle = nullptr;
    }
}
