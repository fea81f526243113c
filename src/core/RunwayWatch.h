// The main tick's runway watches: runway-crossing tracking with the hold-short monitor,
// landing-runway detection, the tower's welcome call and runway-vacated detection.
//
// The watches are not built yet: nothing is tracked, so no crossing or landing flag
// changes here.
#pragma once

class pilot;

void RunwayCrossing_Track(pilot* flight);
void LandingRunway_Watch(pilot* flight);
