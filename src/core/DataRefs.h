// Handles of the simulator datarefs the plugin reads, found at start-up. A handle stays
// null when the simulator or the aircraft does not publish the dataref; users test it.
#pragma once

#include "XPLMDataAccess.h"

extern XPLMDataRef headingAttualeDataRef, acfHeadingRef;  // "sim/flightmodel/position/psi"
extern XPLMDataRef rollDataRef, pitchDataRef;
extern XPLMDataRef CofG_refx, CofG_refy, CofG_refz;
extern XPLMDataRef AircrafLatRef, AircrafLonRef;
extern XPLMDataRef acfMagneticVariationRef;
extern XPLMDataRef indicatedAirspeedUserAcfRef, indicatedTrueAirspeedUserAcfRef;
extern XPLMDataRef isOnGroundDataRef;
extern XPLMDataRef simulatorPauseDataRef;  // "sim/time/paused"
extern XPLMDataRef overRidePlanePathRef;
extern XPLMDataRef acfAGLRef, acfHightRef;
extern XPLMDataRef altTempErrRef;
extern XPLMDataRef acfSpeedRef, acfVerticalSpeedRef;
extern XPLMDataRef acfEngineStartedRef;
extern XPLMDataRef tunedAutopilotAlt;
extern XPLMDataRef oraSimulata;
extern XPLMDataRef squawkCode;
extern XPLMDataRef vNavAutopilotStateRef, servosOnRef;
extern XPLMDataRef groundTrackRef;  // the true track, "sim/flightmodel/position/hpath"
extern XPLMDataRef aircraftWeight;
extern XPLMDataRef ixeg_VNAV, ixeg_LNAV, ixeg_HDG, ixeg_AP;
// Chosen by simulator version: X-Plane 12 names from 12000 on, the older ones before.
extern XPLMDataRef windHeadingRef, windSpeedRef, barometerRef;

// The heading, attitude and local position handles (the first rows of the table).
void DataRefs_FindAttitude();
// The remaining handles, with the wind and barometer names chosen by xplaneVersion.
void DataRefs_FindRemaining(int xplaneVersion);
