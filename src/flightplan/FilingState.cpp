#include "flightplan/FilingState.h"

int isFPFiled = 0;
