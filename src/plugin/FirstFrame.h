// Setting up a flight on the first frame after start-up and after every reset.
#pragma once

#include "base/FirstFrameState.h"

// Binds COM1, names the flight after the tail number, resets the flight object at the
// aircraft's position and reads the nearest airport as the departure airport. While a
// flight load waits for its airport (flightLoadWaitFrames) it only counts the frame.
void FirstFrameSetUp();
