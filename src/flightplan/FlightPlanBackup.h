// The backup copy of the flight plan from which the route builder rebuilds the plan, and
// the restore of the plan from it.
#pragma once

class pilot;

// When the flight has no backup yet, or its flight plan has more than one entry: replaces
// FlightPlanBackup by the entries of FlightPlan of order 0 and 2 (enroute), with withSID
// those of order 1 and with withSTAR those of order 3, in plan order (never the approach,
// final and runway orders 4 to 6). The copies carry every field but flSrc, flags and
// forced, which start at 0. Otherwise changes nothing. FlightPlan itself is not changed.
void backupFlightPlan(pilot* flight, bool withSID, bool withSTAR);

// Empties FlightPlan and appends every backup entry in order (entries on the equator or
// the prime meridian included). The backup and the active index are left as they are:
// callers that need a new index call cercaNuovoFlightPlanIndex.
void restorePianoDivolo(pilot* flight);
