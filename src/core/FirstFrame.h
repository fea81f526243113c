// Setting up a flight on the first frame after start-up and after every reset.
#pragma once

#include "XPLMDataAccess.h"

// 0 while the set-up is due.
extern bool alreadyChecked;
extern XPLMDataRef actualFrequencyRef;  // COM1, kHz
extern XPLMDataRef acfNameRef;          // tail number
extern char byteVals[160];
extern char acfName[60];
extern char actualAptICAO[10];  // the departure airport's ident

// Binds COM1, names the flight after the tail number, resets the flight object at the
// aircraft's position and reads the nearest airport as the departure airport.
void FirstFrameSetUp();
