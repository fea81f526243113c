#include "core/TickState.h"

int simulatorPause = 0;
