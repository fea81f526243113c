// The exchanges and controllers the navigation check starts. Where they live: the tower hand-off
// (TowerHandoff.h), HandOverCenter (atc/CenterCalls.cpp), AltitudeController_Update
// (enroute/AltitudeController.cpp) and the heading controller with CalcolaHeadingError,
// BuildHeadingInstruction and CallVectoring (enroute/HeadingController.cpp),
// LiveTraffic_AmbientDispatch (traffic/LiveTraffic.h), the arrival's landing information,
// Approach hand-off and speed instructions (atc/ApproachCalls.cpp), the landing hand-off
// (atc/TowerHandoff.cpp) and the arrival tower's calls (atc/TowerArrival.cpp).
#pragma once

class pilot;

// Hand-offs: to the centre after departure or on a sector change, to the tower at the
// holding point, to the arrival's approach.
void HandOverCenter(pilot* flight);
void HandOverTower(pilot* flight);
void HandOverApproach(pilot* flight);
// The landing information once the arrival path is built.
void ComunicaInformazioniAtterraggio(pilot* flight);
// The arrival tower's call after a landing without the tower's hand-off.
void Tower_RunwayVacatedResponse(pilot* flight);
// The arrival path: STAR, approximation, final and runway points into the plan; leaves
// arrivalState at 2 when built (built, in flightplan/ArrivalPath.cpp).
void BuildArrivalPath(pilot* flight);
// Procedure searches the runway dialogs left for the next navigation run (built, in
// windows/ProcedureLoading.cpp).
void DialogMgr_ProcessDeferredLoading(pilot* flight);
// The take-off runway entry completed at the ready point.
void TaxiPathfinding_CompleteTakeoffRunwayEntryAtReadyPoint(pilot* flight);
// The en-route controllers and the waypoint sequencing, in the check's order (the descent
// controller in enroute/DescentController.h, the climb controller's ClimbController::Tick
// in enroute/ClimbController.h).
void AltitudeController_Update(pilot* flight);
void WeatherDeviation_Tick(pilot* flight);
void VfrPatternDebug_Render(pilot* flight);
// What the waypoint sequencing starts near the destination: the landing clearance, the
// approach's hand-off to the tower for landing (or its try during the final instrument
// descent, true when started), the procedure's speed calls, and the direct-to shortcut to
// the plan entry at targetIndex.
void ComunicaClearedToLand(pilot* flight);
void HandOverTowerForLanding(pilot* flight);
bool Approach_TryFinalDescentTowerHandoff(pilot* flight);
void ApproachAnnounceMaintainMinSpeed(pilot* flight, int knots);
void ApproachAnnounceReduceSpeed(pilot* flight, int knots);
void Radio_AnnounceDirectTo(pilot* flight, int targetIndex);
// The vectoring controller: its update, whether it has a heading to give now, giving it,
// and its developer overlay.
void HeadingController_Update(pilot* flight);
bool HeadingController_ShouldAnnounce(pilot* flight);
void HeadingController_Announce(pilot* flight);
void HeadingController_DebugOSD(pilot* flight);
// The nav display's status line, fix-passed banner and countdown banner (built, in
// display/NavDisplay.cpp).
void NavDisplay_PostStatus(const char* text, int flag);
void NavDisplay_NotifyFixPassed(const char* fixName);
void NavDisplay_SetCountdown(const char* label, int seconds);
void NavDisplay_ClearCountdown();
// The heading controller's pieces the altitude instruction and the generic say-again use:
// the bearing and heading error to the active fix; the wording of a heading instruction
// into text and readback (128 bytes each); ATC's heading or direct-to instruction.
void CalcolaHeadingError(pilot* flight);
void BuildHeadingInstruction(char* text, char* readback, const char* direction, const char* headingText, int deltaDeg,
                             const char* fixName);
void CallVectoring(pilot* flight, float heading, short flags);
// The pilot's readback and say-again of an altitude instruction on the arrival's approach.
void ApproachInitialCallReadback(pilot* flight);
void ApproachInitialCallSayAgain(pilot* flight);
