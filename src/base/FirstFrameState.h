// State the first-frame set-up of a flight (plugin/FirstFrame.cpp) publishes to the rest of
// the plugin: whether the set-up is still due, the COM1 and tail-number handles it bound and
// the departure airport it chose. Main thread only.
#pragma once

#include "XPLMDataAccess.h"

// 0 while the set-up is due.
extern bool alreadyChecked;
extern XPLMDataRef actualFrequencyRef;  // COM1, kHz
extern XPLMDataRef acfNameRef;          // tail number
extern char byteVals[160];
extern char acfName[60];
extern char actualAptICAO[10];  // the departure airport's ident
