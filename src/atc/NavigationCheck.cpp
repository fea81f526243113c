#include "atc/NavigationCheck.h"

void NaviCheck_CheckNavigation(pilot*) {}

void CheckIsOnHoldingPoint(pilot*) {}

void CheckHoldingPointTowerHandoff(pilot*) {}
