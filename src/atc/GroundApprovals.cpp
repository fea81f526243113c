/*
 * Holds the three ground approval flags, each starting at zero.
 */
#include "atc/GroundApprovals.h"

int isEngStartApproved = 0;
int isPBApproved = 0;
int isTaxiingApproved = 0;
