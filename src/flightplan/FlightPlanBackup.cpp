#include "flightplan/FlightPlanBackup.h"

#include "core/Pilot.h"

void backupFlightPlan(pilot* flight, bool withSID, bool withSTAR) {
    if (!flight) return;
    if (!flight->FlightPlanBackup.empty() && flight->FlightPlan.size() <= 1) return;
    flight->FlightPlanBackup.clear();
    for (const pilot::flightPlanLoc& e : flight->FlightPlan) {
        const bool keep = e.order == 0 || e.order == 2 || (withSID && e.order == 1) || (withSTAR && e.order == 3);
        if (keep) flight->FlightPlanBackup.push_back(e);
    }
}
