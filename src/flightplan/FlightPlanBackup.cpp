#include "flightplan/FlightPlanBackup.h"

#include "base/Log.h"
#include "base/Pilot.h"
#include "flightplan/FlightPlanList.h"

namespace {
constexpr const char* kTag = "FlightPlan";
}

void backupFlightPlan(pilot* flight, bool withSID, bool withSTAR) {
    if (!flight) return;
    if (!flight->FlightPlanBackup.empty() && flight->FlightPlan.size() <= 1) {
        LogDebug(kTag, "Skipping backup: current FP is small and backup already exists");
        return;
    }
    flight->FlightPlanBackup.clear();
    for (const pilot::flightPlanLoc& e : flight->FlightPlan) {
        const bool keep = e.order == kLegNone || e.order == kLegEnroute || (withSID && e.order == kLegSid) ||
                          (withSTAR && e.order == kLegStar);
        if (keep)
            flight->AddToFlightPlanBackup(e.lat, e.lon, e.name, e.order, e.nav, e.fl, e.rest, e.restT, e.spd, e.spdT);
    }
    LogDebug(kTag,
             "FlightPlan backup done: %d entries backed up (SID backup %s, STAR backup %s), source FP had %d entries",
             static_cast<int>(flight->FlightPlanBackup.size()), withSID ? "true" : "false", withSTAR ? "true" : "false",
             static_cast<int>(flight->FlightPlan.size()));
    StampaBackupPianoDiVoloAttuale(flight);
}

void restorePianoDivolo(pilot* flight) {
    if (!flight) return;
    LogDebug(kTag, "Entering restorePianoDivolo: currentFPsize=%d, backupSize=%d, pilot=%s",
             static_cast<int>(flight->FlightPlan.size()), static_cast<int>(flight->FlightPlanBackup.size()),
             flight->nomeVolo);
    StampaPianoDiVoloAttuale(flight, false);
    flight->FlightPlan.clear();
    if (flight->FlightPlanBackup.empty()) {
        LogDebug(kTag, "FlightPlan restore error, no backup found! FP will remain empty.");
    } else {
        for (const pilot::flightPlanLoc& e : flight->FlightPlanBackup)
            flight->AddToFlightPlan(e.lat, e.lon, e.name, e.order, e.nav, e.fl, e.rest, e.restT, e.spd, e.spdT);
        LogDebug(kTag, "FlightPlan restore done! Restored %d entries", static_cast<int>(flight->FlightPlan.size()));
    }
    StampaPianoDiVoloAttuale(flight, false);
    drawFlighLevels(flight);
}
