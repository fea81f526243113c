// The commands the plugin publishes under "Vorlane/".
#pragma once

#include "XPLMUtilities.h"

extern XPLMCommandRef customCommandInformationsToggle, customCommandDebugInfoToggle, customCommandFrequencyWindowToggle,
    customCommandAtcDialogToggle, customCommandShowRadioLog, customCommandHeadingIndicator,
    customCommandTaxiGuideToggle, customCommandVoiceToggle, customCommandAutoFlyToggle, customCommandAutoFlySpeedCycle,
    customCommandAutoFlyTeleportNextFix, customCommandAutoFlySkip, customCommandDefaultAction,
    customCommandHandoffSwitch, customCommandNavDisplay;

// Creates every command in order and registers its handler before the simulator's own
// handling, with a null refcon; the four AutoFly commands only in developer mode.
void Commands_CreateAll();
// Unregisters every handler registered by Commands_CreateAll.
void Commands_UnregisterAll();

// The once-per-press rule every handler follows: true on command begin (which marks the
// press begun) and on an end whose begin was not seen; false on continue and on the end
// of a press that began (which clears the mark).
bool ActOncePerPress(bool& begun, XPLMCommandPhase phase);
