// The arrival part of the flight plan: from the route's last fix along the selected STAR,
// through the approximation point or the VFR traffic pattern and the final point, to the
// arrival runway; and its immediate rebuild from the present position for an emergency or
// a go-around. These are the only places where plan entries of order 3 (STAR), 4
// (approximation point, pattern corner), 5 (final) and 6 (arrival runway) are made.
// Main thread only.
#pragma once

#include <functional>

class pilot;

// Set while the arrival runway has an ILS or localizer record; cleared at the start of
// every arrival build.
extern bool runwayILSSet;

// A route's last fix nearer the threshold than this (nm) is no place to join the final from
// straight in: a 3-degree path passes there below about 600 ft above the field, under any
// level a fix is flown at, and too close in to line up. The arrival turns round through an
// approximation point onto the final instead, as after a go-around.
constexpr float kArrivalFixTooCloseNm = 2.0f;

// Builds the arrival part of the plan (arrivalState 2 when done). With fromDialog false
// and manual runway selection on, it opens the Arrival Runway dialog instead (arrivalState
// 1), and it does nothing while that dialog waits; the dialog's confirm calls it with
// fromDialog true. Each build starts again from the backup plan, so repeated builds do
// not pile entries up. Writes ILSPath.geojson under the geojson folder (content with
// exportGeoJSON only), programs the FMS when enabled and picks the active entry again.
// When no STAR follows and the aircraft has left the route's last fix behind (it was
// already flying an earlier arrival, or is past that fix toward the runway), the arrival
// is built from the aircraft's position and its first entry becomes the active one, so
// nothing behind the aircraft is flown to.
// A runway taken while the aircraft already flies the arrival and lies inside that
// runway's final approach fix (nearer its threshold than the category's final point, short
// of it) is flown without a STAR, from the aircraft: straight in where its position and
// heading allow, else through an approximation point.
// Without any threshold position (no runway, no airport position) no final or runway
// point is added: the plan keeps its route and STAR, and an error line says why.
void BuildArrivalPath(pilot* flight, bool fromDialog);
// The automatic call (the navigation check, the Center, the last-fix safety net):
// BuildArrivalPath(flight, false).
void BuildArrivalPath(pilot* flight);
// What opens the Arrival Runway dialog for a manual runway choice (the dialog is a screen,
// windows/RunwayDialogs.h, above this file): start-up connects it (plugin/Hooks.cpp);
// while unconnected the build only waits with arrivalState 1.
void ArrivalPath_SetRunwayDialogOpener(void (*open)());
// Whether an arrival to the runway end whose threshold lies at thrLat/thrLon (true heading
// `heading`) would start inside its final approach fix, as said above: the flight flies the
// arrival part of its plan and the aircraft is within the final point's distance of that
// threshold, short of it. The Arrival Runway dialog's preview then starts at the aircraft.
bool ArrivalPath_InsideFinalApproachFix(const pilot* flight, double thrLat, double thrLon, float heading);

// Throws the remaining route away and builds the arrival from the present position:
// the plan, backup and STAR lists emptied, the arrival rebuilt without a STAR when
// directNoSTAR (the flight's STAR settings come back afterwards), the landing information
// counted as given and the descent as begun. With forceAlt every approach and final
// entry takes the present altitude (at least FL10) as a user-forced level, and so does
// clearedFL. With towardArrival (an emergency) the aircraft lands on the runway end that
// suits its direction of arrival, kept as the preferred arrival runway, and flies straight
// in where the geometry allows; without it (a go-around) the runway stays and the path
// turns the aircraft round through an approximation point. reason goes to the developer
// log (null: "Immediate arrival rebuild").
// Reads the arrival airport when its model holds no runway (an airport the index lacks is
// left as it is): true once it is there. False while an oversized one is read off the
// frame; resume (when given) runs on the frame it lands, where this call is true.
bool ArrivalPath_ReadArrivalAirport(pilot* f, const char* flow, std::function<void()> resume);

void BuildImmediateArrivalPath(pilot* flight, const char* reason, bool directNoSTAR, bool forceAlt,
                               bool towardArrival = false);
