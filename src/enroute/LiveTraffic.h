// Live traffic from the simulator's TCAS targets.
#pragma once

#include <string>
#include <vector>

#include "enroute/AirlineTelephony.h"

// One aircraft of the live traffic.
struct LiveFlight {
    std::string callsign;
    double lat = 0.0;
    double lon = 0.0;
    float altitudeFt = 0.0f;
    float groundSpeedKt = 0.0f;
    float heading = 0.0f;  // degrees true
    float verticalSpeedFpm = 0.0f;
    bool onGround = false;
};

// Binds the TCAS traffic datarefs once.
void TrafficReader_Init();
// Clears the list and fills it with the live traffic. The TCAS reader is not built and
// traffic-provider support is off, so the list stays empty.
void TrafficReader_GetFlights(std::vector<LiveFlight>& flights);
