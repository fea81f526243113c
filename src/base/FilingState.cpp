#include "base/FilingState.h"

int isFPFiled = 0;
int fileFlightPlanInsertAborted = 0;
bool planOnlyInsert = false;
std::string pianoDiVolo;
std::string arrAirportICAO;
int lookForSTAR = 0;
int lookForSID = 0;
int manualChooseSID = 0;
int manualChooseSTAR = 0;
