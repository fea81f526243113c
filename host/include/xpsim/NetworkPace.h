// xpsim: the simulator's clock while a plugin waits on the network.
#pragma once

namespace xpsim {

// From the next frame on, at most simSecondsPerWallSecond simulated seconds per wall-clock
// second while a plugin's network transfer is under way (0, the default: no limit). In
// X-Plane a frame lasts its own length of wall-clock time, so an answer that takes 300 ms
// lets 300 ms of simulated time pass; xpsim runs frames as fast as it can, and a plugin
// waiting on an answer would see minutes go by meanwhile, with whatever time-outs it keeps
// in simulated seconds running out. At pace 1 it sees what it would see in X-Plane.
void setNetworkPace(double simSecondsPerWallSecond);

// The host, before each frame of dt simulated seconds: with a pace set and an answer on its
// way (a transfer under way, or a thread that made one still awake, reading its answer),
// waits until the answer is in or until dt / pace wall-clock seconds have passed since the
// last frame began, whichever comes first.
void networkPaceWait(double dt);

}  // namespace xpsim
