// The Center table is not read yet: no Center frequency is chosen.
#include "airport/CenterFrequencies.h"

void Radio_settaFrequenzaCenter(pilot*) {}
