// xpsim: the sound the plugins play, into a file on the simulator's clock.
#pragma once

#include <string>

namespace xpsim {

// Not empty: from the next start() on, the OpenAL devices the plugins open for themselves
// (alcOpenDevice with no name) play into this WAV file (one channel, 16 bits, 24 kHz) in step
// with the frames, each frame adding its own length of sound, instead of on a sound card's
// clock: a stand-in for the user's sound device that keeps its time when frames run faster
// than real time, as it does in X-Plane, where each frame's length is wall-clock time. Empty
// (the default): the devices are OpenAL's own (ALSOFT_CONF chooses the output).
void setSoundFile(const std::string& path);

}  // namespace xpsim
