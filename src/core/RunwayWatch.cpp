#include "core/RunwayWatch.h"

void RunwayCrossing_Track(pilot*) {}

void LandingRunway_Watch(pilot*) {}
