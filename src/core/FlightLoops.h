// The plugin's flight-loop callbacks.
#pragma once

float ConflictingPluginCheckFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
float GroundChecksFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
float TeleportWatchFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
float LlmQueueFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
float LlmDownloadStatusFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
float TrafficAutotestFlightLoop(float sinceLastCall, float sinceLastLoop, int counter, void* refcon);
