#include "core/TickState.h"

int simulatorPause = 0;
int cachedWindHeading = 0;
int cachedWindSpeed = 0;
float cachedElapsedTime = 0.0f;
float airborneStart = 0.0f;
double actualFrequency = 0.0;
