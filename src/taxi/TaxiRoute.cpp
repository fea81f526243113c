#include "taxi/TaxiRoute.h"

std::vector<pilot::linePoint> taxiGuide;

// No guide line or hold-short monitor yet.
void TracciaTaxiGuide(pilot*) {}
