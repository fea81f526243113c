// The points the arrival builder places between the last route fix and the runway: the
// off-axis approximation point of an IFR arrival, which turns the aircraft onto the final
// course before the final point, and the four corners of the left-hand VFR traffic
// pattern; the construction point that holds them, the angle difference the navigation
// check shares, and the developer overlay section of the pattern. Main thread only.
#pragma once

#include <string>
#include <vector>

class pilot;

// A construction point: a point being built, not yet a plan entry (pilot::flightPlanLoc).
// Positions are kept in full precision; the builder narrows them to the plan entry's
// floats only when it appends the point (pilot::AddToFlightPlan).
struct flightPlanLoc {
    std::string name;  // "Approximation", "Pattern Entry", "Downwind", "Base", "Final", "ILS"
    double lat = 0.0;
    double lon = 0.0;
    int order = 0;  // leg order: 4 approximation point or pattern corner, 5 final
    int fl = 0;     // level in hundreds of feet; 0 none
    // Restriction, speed and flag fields: left zero by every point built here, and not
    // carried into plan entries.
    int rest = 0;
    char restT = 0;
    int spd = 0;
    char spdT = 0;
    int flags = 0;
};

// Writes into out the flat-earth point at bearing (degrees, one turn either side of
// 0..360 accepted) and distance (nm) from (lat, lon), in full precision: the construction
// point's twin of the plan entry's DisegnaTraiettoria (airport/RouteGeometry.h), sharing
// its computation. A bearing beyond that leaves out unchanged. flight is not used.
void DisegnaTraiettoria(double lat, double lon, float bearing, float distance, flightPlanLoc* out, pilot* flight);

// The approximation point of an IFR arrival from the entry point towards the final point
// (ilsPoint) of the runway whose threshold is given, for the final course in degrees.
// The point lies off the final course at a cut of 25 to 45 degrees, 3 nm or more from
// the final point (capped by the aircraft category), swung out when it would sit on the
// extended centre line and pushed out (up to six steps of 1.5 nm) until it lies beyond
// the final point. True with the point in out; false, out untouched, without a flight,
// with the final point or the threshold at 0/0, with the entry point on the final point,
// or when the push-outs do not clear the final point. log adds developer log lines.
bool FlightPlanning_BuildIfrApproximationPoint(pilot* flight, double entryLat, double entryLon, double thrLat,
                                               double thrLon, const flightPlanLoc& ilsPoint, float finalCourse,
                                               flightPlanLoc& out, bool log);

// The left-hand traffic pattern of a runway (threshold, heading in degrees) with the
// flight's category dimensions: downwind offset to the left and past the threshold, the
// pattern entry 1.5 nm ahead of it at 45 degrees, base 1 nm short of the threshold and
// offset to the left, final 1 nm short of the threshold on the centre line. Each output
// is emptied first; all four have level 0. Nothing without a flight.
void ComputeVfrTrafficPattern(pilot* flight, float thrLat, float thrLon, float rwyHeading, flightPlanLoc& entry,
                              flightPlanLoc& downwind, flightPlanLoc& base, flightPlanLoc& final);

// The pattern of the flight's arrival runway slot: Pattern Entry, Downwind and Base
// appended to approachList, Final to finalList.
void BuildVfrTrafficPattern(pilot* flight, std::vector<flightPlanLoc>& approachList,
                            std::vector<flightPlanLoc>& finalList);

// |a - b| folded into 0..180 (360 minus it when it exceeds 180).
float calcolaDifferenzaTraAngoli(float a, float b);

// Developer overlay section "VFR PATTERN" of a VFR flight with a plan: the pattern's
// dimensions, the active fix and the turn-cut state. Changes nothing; nothing outside
// developer mode.
void VfrPatternDebug_Render(pilot* flight);
