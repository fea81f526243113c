#include "radio/RadioState.h"

float frequencyBusyUntil = 0.0f;
bool atcIsResponding = false;
float pilotSpeechEndTime = 0.0f;
