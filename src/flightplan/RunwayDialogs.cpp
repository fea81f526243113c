#include "flightplan/RunwayDialogs.h"

int manualChooseSID = 0;
int manualChooseSTAR = 0;
