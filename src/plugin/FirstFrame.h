// Setting up a flight on the first frame after start-up and after every reset.
#pragma once

#include "airport/AptDatRead.h"
#include "base/FirstFrameState.h"

#include <atomic>
#include <functional>

// Binds COM1, names the flight after the tail number, resets the flight object at the
// aircraft's position and reads the nearest airport as the departure airport. While a
// flight load waits for its airport (flightLoadWaitFrames) it only counts the frame.
// The airport is read in the frame up to firstFrameReadBytes of its file (the largest real
// airports hold some 600 KB); one larger than that is read whole on the worker that reads
// airports off the frame (AptDat_ReadOffFrame, which the plugin's stop ends where it is), the
// set-up (alreadyChecked) waiting meanwhile, and finished on the first frame after the
// worker's result has been drained. While a read of the filing's holds the worker, the
// set-up waits for it too.
void FirstFrameSetUp();
// Drops a read handed to the worker (every reset of the flight): its result, when it
// comes, is not taken, and the next set-up reads again once the worker is free.
void FirstFrame_ForgetRead();
// The set-up waits for the worker's read.
bool FirstFrame_ReadPending();
// For tests and tools: waits until the worker has finished its read (its result lands at
// the next drain) or limitMs have passed; true when it has.
bool FirstFrame_WaitRead(long limitMs);
// For tests: called on the worker before each read, with the worker's stop flag.
void FirstFrame_SetReadHook(std::function<void(const std::atomic<bool>&)> hook);
