#include "atc/TowerArrival.h"

void Tower_RunwayVacated(pilot*) {}
