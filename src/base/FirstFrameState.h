// State the first-frame set-up of a flight (plugin/FirstFrame.cpp) publishes to the rest of
// the plugin: whether the set-up is still due, the COM1 and tail-number handles it bound and
// the departure airport it chose. Main thread only.
#pragma once

#include "XPLMDataAccess.h"

// 0 while the set-up is due.
extern bool alreadyChecked;
// Frames a due set-up still waits for the airport to load. The simulator loads a flight
// in steps: the user's plane (XPLM_MSG_PLANE_LOADED), then the airport
// (XPLM_MSG_AIRPORT_LOADED), whose reset starts the flight over. A set-up run between the
// two would read the departure airport only to read it again a frame later, so the plane's
// message makes the set-up wait for the airport's, kFlightLoadWaitFrames frames at most
// (the order of the two is not promised). The airport's message and every reset end the
// wait.
constexpr int kFlightLoadWaitFrames = 10;
extern int flightLoadWaitFrames;
extern XPLMDataRef actualFrequencyRef;  // COM1, kHz
extern XPLMDataRef acfNameRef;          // tail number
extern char byteVals[160];
extern char acfName[60];
extern char actualAptICAO[10];  // the departure airport's ident
