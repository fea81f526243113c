// Working along the flight plan: a destination point from a start point, a bearing and a
// distance; the terrain elevation under a point; along-route distances; the highest
// terrain along the rest of the route; the difference of two headings and the side to
// turn to; the spoken form of an altitude; a zero-padded number; and the change of the
// active flight-plan index. Distances are nautical miles, angles degrees. Main thread only.
#pragma once

#include <string>

#include "base/Pilot.h"

// Upper bound of terrain samples along one leg (or the aircraft's own segment); a longer
// leg is sampled with a wider step.
constexpr int kMaxTerrainSamplesPerLeg = 2000;

// Flat-earth destination of a start point, a bearing (one turn either side of 0..360 is
// accepted) and a distance; writes out's lat and lon. A bearing beyond that leaves out
// unchanged. flight is not used.
void DisegnaTraiettoria(double lat, double lon, float bearing, float distance, pilot::flightPlanLoc* out,
                        pilot* flight);
// The same destination in full precision into outLat and outLon (the arrival builder's
// construction points hold doubles); false, outputs untouched, for a bearing beyond one
// turn either side.
bool FlatEarthDestination(double lat, double lon, float bearing, float distance, double* outLat, double* outLon);

// Terrain elevation in feet under a point, from the simulator's terrain probe (created on
// the first call and kept). A probe that misses the terrain gives 0.
float CalcolaGroundElevation(float lat, float lon);
// The same, telling whether the probe hit the terrain; *feet is written only on a hit.
bool CalcolaGroundElevationHit(float lat, float lon, float* feet);

// Nautical miles along the route from the aircraft through the departure, SID and enroute
// entries (order 2 or less) from the active one on; 0 with VNAV active or an index
// outside the plan.
float GetDistanceToTarget(pilot* flight);

// Sets distanzaDestinazioneTotale to the whole miles from the aircraft through the active
// and every following entry to the destination point (0 for an empty plan or an index
// outside it). The sum is truncated once, not each leg.
void calcolaDistanzaRimanente(pilot* flight);

// Highest terrain in whole feet under the rest of the route, sampled every step nm from
// 0.5 nm along the aircraft's segment and along each following leg, plus the elevation of
// each leg's starting entry. At most kMaxTerrainSamplesPerLeg samples a leg; probes that
// miss the terrain are left out. 0 for a plan of fewer than two entries.
int CalcolaAltezzaOstacoliPercorso(pilot* flight, float step);

// Difference of two headings in [0, 180] for inputs in [0, 360).
float GetHeadingDifference(float a, float b);

// An instructed heading is a turn only when it differs from the heading flown by more than
// this: at or within it the aircraft is told to fly the heading, never to turn onto the one
// it holds.
constexpr float kHeadingTurnAboveDeg = 2.5f;
bool Heading_IsTurn(float flown, float instructed);

// The side to turn from heading to target: 1 left, 2 right. An opposite or equal target
// turns left for a heading below 180 and right from 180 on.
int GetLeftRightDirection(float heading, float target);
// The same decision as a word: "left" or "right".
std::string GetLeftRightDirectionStringa(float heading, float target);

// The spoken altitude: "<altitude> feet" below the transition level (the arrival's after
// the top of descent or with an arrival entry, order 3 on, active; the departure's before),
// "flight level #<altitude / 100>#" at or above it. Returns one of two alternating buffers:
// two consecutive results may be used together.
char* Utils_FeetsOrFL(int altitude);

// value as decimal text padded on the left with '0' to width characters; never cut.
std::string FormatHeading(int value, int width);

// A heading in whole degrees as a controller gives it: 1 to 360, north being 360 (never 000).
int HeadingAsSaid(int degrees);

// The active flight-plan index lies inside the plan (false for null); the entry there (the
// index must lie inside).
bool ActiveFixValid(const pilot* flight);
const pilot::flightPlanLoc& ActiveFix(const pilot* flight);

// Towards the active flight-plan fix (the active index must lie inside the plan).
struct ActiveFixBearing {
    float raw = 0.0f;     // bearing, magnetic variation added
    float target = 0.0f;  // heading to fly: wind-corrected when a correction was applied
    float distance = 0.0f;
    bool corrected = false;
};
ActiveFixBearing MeasureActiveFix(pilot* flight);
// Bearing, heading to fly, route error, turn direction and fix name towards the active fix
// into the flight object; nothing when the active index lies outside the plan.
void CalcolaHeadingError(pilot* flight);

// Makes index the active flight-plan index and tells the observer of index changes; no
// effect when flight is null or the index is unchanged. reason goes to the developer log.
void SetFlightPlanIndex(pilot* flight, int index, const char* reason);
// The observer SetFlightPlanIndex tells of each change: the weather-deviation monitor
// (enroute/WeatherDeviation.h), which start-up connects (plugin/Hooks.cpp); null for none.
void SetFlightPlanIndexObserver(void (*observer)(pilot* flight, int oldIndex, int newIndex));
