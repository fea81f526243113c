// Handles of the simulator datarefs the plugin reads, found at start-up, and the small
// helpers every read and write of a simulator dataref goes through.
//
// The handles are filled from one table (DataRefs.cpp): each row names the handle, its
// X-Plane 11 and X-Plane 12 names and whether the simulator always publishes it. A handle
// stays null when the simulator or the aircraft does not publish the dataref; a missing
// required one is named in the log. A new dataref is one row there and one handle here.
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
extern XPLMDataRef vrEnabledRef;           // "sim/graphics/VR/enabled": the user is in VR
extern XPLMDataRef overRidePlanePathRef;
// "sim/flightmodel/position/y_agl" is the height of the aircraft's reference point above
// the ground, which at rest on the gear reads "sim/aircraft/gear/acf_h_eqlbm" (a few metres
// for an airliner), not 0: the plugin's height above ground is the gear's, the difference.
extern XPLMDataRef acfAGLRef, acfHightRef;
extern XPLMDataRef acfGearRestHeightRef;  // "sim/aircraft/gear/acf_h_eqlbm"

extern XPLMDataRef altTempErrRef;
extern XPLMDataRef acfSpeedRef, acfVerticalSpeedRef;
extern XPLMDataRef acfLocalVxRef, acfLocalVzRef;  // "sim/flightmodel/position/local_vx", "_vz"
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
// The remaining handles, with the names of the simulator version xplaneVersion.
void DataRefs_FindRemaining(int xplaneVersion);
// The handles of datarefs an aircraft's own plugin publishes (the add-on 737's annunciators),
// again: that plugin starts only as its aircraft loads, after this plugin's start-up, and
// a handle is null again when the aircraft loaded does not publish it.
void DataRefs_FindAircraft(int xplaneVersion);

// Reads that tolerate a null handle: the value, or fallback when ref is null.
int DataRefs_ReadInt(XPLMDataRef ref, int fallback = 0);
float DataRefs_ReadFloat(XPLMDataRef ref, float fallback = 0.0f);
double DataRefs_ReadDouble(XPLMDataRef ref, double fallback = 0.0);
// The height (m) of the aircraft's reference point above the ground at rest on its gear;
// 0 when not published or not a positive number.
float DataRefs_ReadGearRestHeight();
// The height of the gear above the ground (m): y_agl less the reference point's resting
// height, 0 when the aircraft stands on its wheels; y_agl itself when the resting height is
// not published (named in the log at start-up); fallback without y_agl.
float DataRefs_ReadGearHeightAboveGround(float fallback = 0.0f);
// The speed over the ground (m/s): sim/flightmodel/position/groundspeed, or, while a plugin
// holds the plane path (the flight model is off and leaves groundspeed as it was), the
// horizontal speed of the local velocity that plugin writes.
float DataRefs_ReadGroundSpeed(float fallback);
// The true airspeed (m/s): sim/flightmodel/position/true_airspeed, or, while a plugin holds
// the plane path (the flight model is off and leaves true_airspeed as it was, 0 when it never
// ran), the horizontal local velocity that plugin writes less the wind (from windFromTrue
// degrees true at windKnots).
float DataRefs_ReadTrueAirspeed(float fallback, float windFromTrue, float windKnots);
// The first element of an int array dataref (fallback when ref is null).
int DataRefs_ReadFirstInt(XPLMDataRef ref, int fallback = 0);

// Writes that tolerate a null handle and refuse a value that is not finite: NaN or an
// infinity written into the simulator can crash it or another plugin reading it. A
// refused write leaves the dataref as it was, logs an error line and returns false; a
// null handle returns false silently.
bool DataRefs_WriteInt(XPLMDataRef ref, int value);
bool DataRefs_WriteFloat(XPLMDataRef ref, float value);
bool DataRefs_WriteDouble(XPLMDataRef ref, double value);
// count values into an array dataref from offset; refused whole when any is not finite.
bool DataRefs_WriteFloatArray(XPLMDataRef ref, const float* values, int offset, int count);
