/*
 * Drops a departure taxi route with everything that hangs on it, and tells from flags and position
 * whether a taxi is still needed. The reset combines the two: the route goes in either case, the
 * approvals only when the aircraft still has to taxi.
 */
#include "atc/DepartureTaxiRoute.h"

#include "atc/GroundApprovals.h"
#include "base/AutoFlyLink.h"
#include "base/DeveloperMode.h"
#include "base/GeoUtils.h"
#include "base/Log.h"
#include "base/Pilot.h"
#include "taxi/TaxiArrows.h"
#include "taxi/TaxiRoute.h"

namespace {
constexpr const char* kTag = "DepartureTaxi";
}

void DepartureTaxi_ClearRoute(pilot* f, const char* reason) {
    if (f == nullptr) return;
    if (developerDEBUG) LogDebug(kTag, "route cleared: %s", reason ? reason : "");
    f->taxiPoints.clear();
    f->runwayCrossings.clear();
    taxiGuide.clear();
    // The index must go with the crossings, or it would point into an empty list.
    f->currentCrossingIndex = -1;
    TaxiArrows_Cleanup();
    AutoFlyProvider_ResetTaxiState(false);
}

bool DepartureTaxi_AlreadyAtRunway(pilot* f) {
    if (f == nullptr) return false;
    if (f->startedOnRunway) return true;
    // On another runway (a stand on an old runway's pavement) the aircraft still has to taxi.
    if (AircraftOnDepartureRunway(f)) return true;
    const pilot::runwayInfo& slot = f->RunwayDeparture;
    if (slot.name[0] == '\0') return f->isOnHoldingPoint == 1;
    distanceToCoord d;
    CalcolaDistanzaCoordinataMini(f->lat, f->lon, slot.lat, slot.lon, &d, f);
    // Without the holding-point flag the limit is 0.02: a distance of 0.05 gives false here, while
    // with the flag set it passes the 0.1 limit below.
    if (f->isOnHoldingPoint != 1) return d.distance >= 0.0 && d.distance < 0.02;
    if (d.distance <= 0.1) return true;
    f->isOnHoldingPoint = 0;
    return false;
}

void DepartureTaxi_ResetBeforeGroundClearance(pilot* f, const char* reason) {
    DepartureTaxi_ClearRoute(f, reason);
    if (f == nullptr) return;
    if (f->onGround != 1 || f->flightPhase != FlightPhase::Departure || DepartureTaxi_AlreadyAtRunway(f)) return;
    isTaxiingApproved = 0;
    f->isTaxiingApproved = 0;
    f->clearedToTakeOff = 0;
    f->lineUpAndWaitActive = false;
}
