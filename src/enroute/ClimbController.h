// The climb controller: step climbs toward the planned level and the terrain-safe level.
#pragma once

class pilot;

namespace ClimbController {

// Plans the step-climb profile from plannedFL (number of steps, logs only) and waits for
// take-off: plannedSteps 0 for no planned level, otherwise 1 to 4; the profile is not armed.
void OnIFRClearanceIssued(pilot* flight);
// Arms a planned profile once airborne.
void OnAirborne(pilot* flight);
// The four profile members back to 0.
void Reset(pilot* flight);
// One controller step on a navigation run, after the descent and altitude controllers:
// disarms at the top of descent, on a STAR or later fix, from the approach phase on or
// with the landing clearance; otherwise climbs at once to the terrain-safe level ahead when
// cleared below it, and steps the cleared level toward plannedFL (the active SID fix's
// level, the next fix floor, or +50 FL rounded to 5) as the aircraft nears its level,
// never above an at-or-below restriction ahead.
void Tick(pilot* flight);
// The controller's own timers and pending terrain climb back to load (the tests).
void ResetTimers();
}  // namespace ClimbController
