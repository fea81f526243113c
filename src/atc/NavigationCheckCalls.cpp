#include "atc/NavigationCheckCalls.h"

#include "core/Log.h"

namespace {
constexpr const char* kTag = "NaviCheck";

// Runs five times a second while its conditions hold: one line per name every 10 s.
void notBuilt(const char* name) { LogDebugThrottled(name, kTag, "%s: not built yet", name); }
}  // namespace

void HandOverCenter(pilot*) { notBuilt("HandOverCenter"); }
void HandOverTower(pilot*) { notBuilt("HandOverTower"); }
void HandOverApproach(pilot*) { notBuilt("HandOverApproach"); }
void ComunicaInformazioniAtterraggio(pilot*) { notBuilt("ComunicaInformazioniAtterraggio"); }
void Tower_RunwayVacatedResponse(pilot*) { notBuilt("Tower_RunwayVacatedResponse"); }
void BuildArrivalPath(pilot*) { notBuilt("BuildArrivalPath"); }
void DialogMgr_ProcessDeferredLoading(pilot*) {}
void TaxiPathfinding_CompleteTakeoffRunwayEntryAtReadyPoint(pilot*) {}
void DescentController_Update(pilot*) {}
void AltitudeController_Update(pilot*) {}
void ClimbController_Tick(pilot*) {}
void WeatherDeviation_Tick(pilot*) {}
void VfrPatternDebug_Render(pilot*) {}
void LiveTraffic_AmbientDispatch(pilot*) {}
void NaviCheck_SequenceWaypoints(pilot*) {}
