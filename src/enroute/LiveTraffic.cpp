// Live traffic is not built yet: nothing is bound.
#include "enroute/LiveTraffic.h"

void TrafficReader_Init() {}
