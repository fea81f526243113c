// Setting up a flight on the first frame after start-up and after every reset.
#pragma once

#include "base/FirstFrameState.h"

// Binds COM1, names the flight after the tail number, resets the flight object at the
// aircraft's position and finds the nearest airport in the simulator's navigation
// database. While a flight load waits for its airport (flightLoadWaitFrames) it only
// counts the frame.
//
// The departure airport's files are read off the frame, on a worker: whether the
// aircraft stands at the nearest airport (when not, the others in reach are listed on the
// main thread and looked at on the worker) and the chosen airport's apt.dat rows. The
// set-up stays due (alreadyChecked false) until the result lands, when the workers are
// drained: the airport becomes the departure airport and the Center frequency is chosen,
// as the frame once did at once. A stopped worker's lost read is handed over again.
void FirstFrameSetUp();

// A reset: a read handed over is dropped when its result comes.
void FirstFrame_Forget();
// Whether a departure airport read waits for its result.
bool FirstFrame_AirportReadPending();
// For tests and tools, never from a frame: waits until the read handed over has finished
// on the worker (its result lands when the next frame drains the workers) or limitMs have
// passed; true when it has.
bool FirstFrame_WaitAirportRead(long limitMs);
