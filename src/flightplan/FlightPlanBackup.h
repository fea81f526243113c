// The enroute copy of the flight plan from which the route builder rebuilds the plan.
#pragma once

class pilot;

// When the flight has no backup yet, or its flight plan has more than one entry: replaces
// FlightPlanBackup by the entries of FlightPlan of order 0 (departure airport) and 2
// (enroute), with withSID those of order 1 and with withSTAR those of order 3, in plan
// order (never the approach, final and runway orders 4 to 6). Otherwise changes nothing.
// FlightPlan itself is not changed.
void backupFlightPlan(pilot* flight, bool withSID, bool withSTAR);
