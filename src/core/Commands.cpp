// Command creation and registration. The handlers' actions belong to the windows,
// overlays and radio they toggle; until those exist a press does nothing.
#include "core/Commands.h"

#include "core/DeveloperMode.h"
#include "core/EntryGuard.h"

XPLMCommandRef customCommandInformationsToggle = nullptr, customCommandDebugInfoToggle = nullptr,
               customCommandFrequencyWindowToggle = nullptr, customCommandAtcDialogToggle = nullptr,
               customCommandShowRadioLog = nullptr, customCommandHeadingIndicator = nullptr,
               customCommandTaxiGuideToggle = nullptr, customCommandVoiceToggle = nullptr,
               customCommandAutoFlyToggle = nullptr, customCommandAutoFlySpeedCycle = nullptr,
               customCommandAutoFlyTeleportNextFix = nullptr, customCommandAutoFlySkip = nullptr,
               customCommandDefaultAction = nullptr, customCommandHandoffSwitch = nullptr,
               customCommandNavDisplay = nullptr;

namespace {

// Every handler returns 0: the simulator does not process our commands further.
int customCommandInformationsToggleHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }
int customCommandDebugInfoToggleHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }
int customCommandFrequencyWindowToggleHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }
int customCommandAtcDialogToggleHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }
int customCommandShowRadioLogHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }
int customCommandHeadingIndicatorHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }
int customCommandTaxiGuideToggleHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }
int customCommandVoiceToggleHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }
int customCommandAutoFlyToggleHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }
int customCommandAutoFlySpeedCycleHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }
int customCommandAutoFlyTeleportNextFixHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }
int customCommandDefaultActionHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }
int customCommandHandoffSwitchHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }
int customCommandNavDisplayHandler(XPLMCommandRef, XPLMCommandPhase, void*) { return 0; }

struct CommandSpec {
    XPLMCommandRef* handle;
    const char* name;
    const char* description;
    XPLMCommandCallback_f handler;  // the guarded handler, registered and unregistered
    bool developerOnly;
};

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

void Commands_CreateAll() {
    for (const CommandSpec& c : kCommands) {
        if (c.developerOnly && !developerDEBUG) {
            *c.handle = nullptr;
            continue;
        }
        *c.handle = XPLMCreateCommand(c.name, c.description);
        XPLMRegisterCommandHandler(*c.handle, c.handler, 1, nullptr);
    }
}

void Commands_UnregisterAll() {
    for (const CommandSpec& c : kCommands)
        if (*c.handle) XPLMUnregisterCommandHandler(*c.handle, c.handler, 1, nullptr);
}
