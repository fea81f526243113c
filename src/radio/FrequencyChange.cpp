#include "radio/FrequencyChange.h"

void OnFrequencyChanged(double, double) {}
