// Live traffic from the simulator's TCAS targets.
#pragma once

// Binds the TCAS traffic datarefs once.
void TrafficReader_Init();
