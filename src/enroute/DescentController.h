// The descent controller: when the arrival descent begins and how it proceeds.
//
// On each navigation run DescentController_Update classifies the aircraft by its mass,
// computes the top-of-descent distance (every 2 s) from the altitude to lose, the ground
// speed, the wind and the category's descent profile, keeps the terrain along the rest of
// the route under watch, and from the top of descent on issues progressive descents
// toward the next altitude restriction or the approach altitude, steeper as the remaining
// descent must be, and a forced descent near the runway. NaviCheck_impostafaseDiscesa sets
// each new descent target (restrictions, obstacle and terrain floors, minimum steps) and
// has ControlloAltitudine word the instruction.
//
// Main thread only.
#pragma once

class pilot;

// One controller step (navigation check, before the altitude and climb controllers).
void DescentController_Update(pilot* flight);

// Sets a new descent target levelAboveAirportFt above the arrival elevation: the top of
// descent is marked passed and the ATC flow moves from ENROUTE to DESCENT on every call.
// lastDescent keeps the target to the 100 ft (otherwise it is raised to the next 1,000 ft)
// and uses the final obstacle floor; applyCeiling lets an at-or-below restriction ahead
// lower the target. With announce the instruction is worded at once, or deferred (nothing
// committed) while the radio is busy.
void NaviCheck_impostafaseDiscesa(pilot* flight, int levelAboveAirportFt, bool announce, bool lastDescent,
                                  bool applyCeiling);

// The reason text of the controller's last step; "" before the first one, never null.
const char* DescentController_LastDecisionReason();

// "CRUISE", "INITIAL", "INTERMEDIATE", "APPROACH", "ILS"; "UNKNOWN" for any other value.
const char* DescentController_PhaseName(int phase);

// Top-of-descent distance in nm: where, counted as the distance to destination, a descent
// from altFt to the descent target must begin. The target is the first fix level ahead
// more than 1,000 ft below (the distance after that fix is added) or the approach altitude.
// Exposed for the tests; the controller keeps the result in todDistanceNm.
double DescentController_TopOfDescentNm(pilot* flight);

// The controller's own state back to load (a new flight; the tests). The one-shot
// "stopped" log stays written.
void DescentController_Reset();

// The route terrain scan, spread over navigation runs: at most kDescentScanProbesPerRun
// terrain probes a run. Start captures the rest of the route (aircraft to the active fix,
// then fix to fix) sampled every stepNm as CalcolaAltezzaOstacoliPercorso samples it; Step
// probes the next batch and returns true once the whole route is done, *highestFt then
// holding the highest terrain in whole feet. A probe costs about a microsecond of the
// frame: 200 keep a run near 0.2 ms, and a 60-nm final scan sampled every 0.1 nm still
// ends within a few runs (well inside its shortest interval, 1 s).
constexpr int kDescentScanProbesPerRun = 200;
void DescentTerrainScan_Start(pilot* flight, float stepNm);
bool DescentTerrainScan_Step(int* highestFt, int* probesUsed);
bool DescentTerrainScan_Running();
