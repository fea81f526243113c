// Live traffic is not built yet: nothing is bound and the list stays empty.
#include "enroute/LiveTraffic.h"

void TrafficReader_Init() {}

void TrafficReader_GetFlights(std::vector<LiveFlight>& flights) { flights.clear(); }
