#include "taxi/TaxiRoute.h"

std::vector<pilot::linePoint> taxiGuide;
