#include "taxi/ParkingMap.h"

bool ParkingMap_HasSelection() { return false; }

int ParkingMap_GetSelectedIndex() { return -1; }

void ParkingMap_Destroy() {}
