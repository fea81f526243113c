// Scenario steps for a landing on Portland's 28L in the sample scenery: the touch-down, the
// roll-out off the runway's right side, and the taxi-in from ground.
#pragma once

#include <string>

namespace testsupport {

// The touch-down point 600 m past the threshold of 28L (true heading 299), and a point 150 m
// off the runway's right side about where the roll-out ends.
inline const char* const kLand28L = "land 45.58313669 -122.5906307 299.12\n";
inline const char* const kExit28L = "taxi-to 45.5917455 -122.6087558 15\n";

// Landed on 28L: the tower's vacate instruction, off the runway, ground tuned and its taxi
// instruction to parking.
inline const std::string kLandAndTaxiIn28L = std::string(kLand28L) + R"scn(
expect text "vacate runway 28L, contact ground on 121\.900" within 60
seconds 10
)scn" + kExit28L + R"scn(
seconds 5
set sim/cockpit2/radios/actuators/com1_frequency_hz_833 121900
expect text "^Delta 1234, taxi to parking( of your choice)?$" within 60
seconds 10
)scn";

}  // namespace testsupport
