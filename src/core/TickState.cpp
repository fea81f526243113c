#include "core/TickState.h"

int simulatorPause = 0;
int cachedWindHeading = 0;
int cachedWindSpeed = 0;
