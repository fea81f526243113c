// The plugin's flight-loop callbacks and the work they carry: the one-shot check for the
// maker's earlier ATC plugin, the ground checks of every frame, the teleport watch, the
// language-model queue and download status, the worker threads' results, the changes to the
// simulator's weather, and the developer traffic self-test.
//
// Each callback ignores its arguments and returns the delay until its next call (negative:
// frames, positive: seconds, 0: stop).
#pragma once

#include "base/PluginState.h"

float ConflictingPluginCheckFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
float GroundChecksFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
float TeleportWatchFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
float LlmQueueFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
float LlmDownloadStatusFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
// Every frame: runs what the worker threads finished (base/BackgroundJobs.h), then keeps
// the frequency of a transmission whose sound is still on its way (radio/Speech.h).
float BackgroundResultsFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
float TrafficAutotestFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
// Every frame, before the flight model, the only place the simulator takes weather
// changes: makes those the weather deviation decided (enroute/WeatherDeviation.h).
float WeatherChangesFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);

// conflictingPluginDetected (base/PluginState.h) is set by the check below.

// Disables the maker's earlier ATC plugin when it is loaded beside this one: the one whose
// signature ends in "pellwick" first, else "pellwick64"; only one per run.
void ConflictingPluginCheck();

// Shows the local model's download in the Options window while that window is open.
void LlmDownloadStatus();
