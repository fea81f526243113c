#include "core/UnauthorizedMoves.h"

void UnauthorizedTakeoff_Check(pilot*, float) {}

void UnauthorizedCrossing_Check(pilot*) {}
