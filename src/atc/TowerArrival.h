// The exchanges with the arrival airport's tower: the pilot's first call on final and the
// tower's "continue approach", the landing clearance with the wind, the call after
// touchdown (vacate the runway, then contact ground or taxi to the parking, or the rebuke
// for a landing on another runway than the one cleared), and the missed approach with its
// new heading and altitude. All on TOWER. Main thread only.
#pragma once

class pilot;

// The pilot's first call to the arrival tower and the go-around report (the radio box's
// 408 and 409).
void TowerArrival_InitialCall(pilot* flight);
void Tower_MissedApproach(pilot* flight);
// The landing clearance (the waypoint sequencing).
void ComunicaClearedToLand(pilot* flight);
// The arrival tower's call after a landing without the tower's hand-off (the navigation
// check's landing detection).
void Tower_RunwayVacatedResponse(pilot* flight);

// The tower's call once the aircraft has landed (the landing-runway watch, the radio box's
// 410, its say-again): the flow moves to LANDED; vacate, then contact ground (790) or taxi
// to the parking (820), or the wrong-runway rebuke (790).
void Tower_RunwayVacated(pilot* flight);

// The tower answers the first call: continue approach (no readback).
void TowerArrival_InitialCallResponse(pilot* flight);
// The landing clearance's readback (clearedToLand set) and say-again.
void ComunicaClearedToLandReadback(pilot* flight);
void ComunicaClearedToLandSayAgain(pilot* flight);
// The pilot reads the vacate instruction back, or asks for it again.
void Tower_RunwayVacatedReadback(pilot* flight);
void Tower_RunwayVacatedSayAgain(pilot* flight);
// The tower's go-around instruction (920), its readback and say-again.
void Tower_MissedApproachResponse(pilot* flight);
void Tower_MissedApproachReadback(pilot* flight);
void Tower_MissedApproachSayAgain(pilot* flight);

// The altitude a missed approach climbs to, in feet, from the arrival runway's elevation
// (the arrival airport's when below 1 ft), the aircraft's altitude and the highest
// obstacle: the largest of the elevation + 7,000 ft rounded up to 1,000 ft (or the cruise
// level, plannedFL, when lower), the altitude rounded up to 500 ft and the obstacle plus the
// category's terrain margin rounded up to 500 ft. Writes the terrain fields (terrainMaxAheadFt, terrainSafeAltitudeFt,
// terrainIsMountainous) when there is an obstacle of at least 1 ft.
int Tower_MissedApproachAltitude(pilot* flight, int obstacleFt);
