#include "flightplan/FileFlightPlanForm.h"

int fileFlightPlanWinIsOpen = 0;

void FileFlightPlan_Destroy() {}

void FileFlightPlan_CheckPending() {}
