// OpenAL in the test programs writes to a file instead of a sound card: before any test
// runs, ALSOFT_CONF points OpenAL Soft at a configuration with its wave-file backend
// (24 kHz, mono, 16-bit). A test reads what was played after closing the device.
#pragma once

#include "WaveSamples.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The file the wave backend writes while a device is open (rewritten at each opening).
std::string openAlWaveOutputPath();

}  // namespace testsupport
