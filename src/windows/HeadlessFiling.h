// Filing without the user, for the automated flight: a random flight from a departure, or
// the plan the flight object holds, both through the File Flight Plan form (built hidden
// when it is not open) and the same deferred Insert as a click.
#pragma once

// Retry state of a random plan whose destination search failed.
extern char randomPlanRetryDep[8];
extern float randomPlanRetryAt;  // simulator elapsed time of the next try; 0 = none
extern int randomPlanRetryCount;
extern bool randomPlanRetryPlanOnly;

// A random flight from depICAO into the form and its Insert armed; true when armed. A
// failed destination search is tried again 2 s later, at most 8 times.
bool AutoFly_FileRandomPlan(const char* depICAO, bool planOnly);
// Runs a due retry of the random plan (called on every frame by the filing check).
void AutoFly_FileRandomPlan_CheckRetry();
// The flight object's saved plan into the form (its route generated when empty) and its
// Insert armed; true when armed.
bool AutoFly_FileSavedPlan(bool planOnly);
