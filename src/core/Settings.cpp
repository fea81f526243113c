#include "core/Settings.h"

bool userDebug = false;
bool flightStatsIsActive = false;
