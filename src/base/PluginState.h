// Identity and run state of the plugin, set at start-up.
#pragma once

#include "base/HostVersions.h"

#include "XPLMDisplay.h"
#include "XPLMProcessing.h"

#include <string>

extern int xpVersion;        // simulator version as first read at start (logged only)
extern XPLMWindowID window;  // the main window, whose draw callback draws the radio-box strip
// The main tick's flight loop (plugin/MainTick.h): made at start-up, null before it and
// after stop.
extern XPLMFlightLoopID mainTickLoop;
// 1 while the plugin is started: the menu's "Start plugin" and "Stop plugin" set it, and a
// flight snapshot keeps it.
extern int pluginEnabled;
extern int engineRunning;    // cleared by the plane-loaded message; pilotObj.engineRunning is authoritative
// 1 once the maker's earlier ATC plugin was found loaded and disabled (the plugin's
// flight loop sets it); the flight information panel shows it. Stays set for the run.
extern int conflictingPluginDetected;
// User agent of the plugin's HTTPS requests (speech service, updater).
extern std::string curlUserAgent;

constexpr const char* kPluginProduct = "Vorlane";
constexpr const char* kPluginVersion = "1.0.2-alpha";
constexpr int kPluginBuildNumber = 0;
constexpr const char* kPluginSignature = "org.vorlane.vorlane";
constexpr const char* kPluginDescription = "A plugin for emulate ATC functions";

// Puts the plugin into the stopped state of the menu's "Stop plugin" through the hook the
// plugin's start-up connects (ConnectHooks); nothing while it is unconnected.
void PluginState_SetStopHook(void (*stop)());
void PluginState_StopPlugin();
