#include "base/FilingState.h"

int isFPFiled = 0;
int fileFlightPlanInsertAborted = 0;
bool planOnlyInsert = false;
std::string pianoDiVolo;
std::string arrAirportICAO;
int lookForSTAR = 0;
