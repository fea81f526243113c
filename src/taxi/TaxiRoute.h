// The flight's taxi route: the route over the airport's taxi network, the smoothed guide
// line, the runway crossings along it and the hold-short monitor.
#pragma once

#include "base/Pilot.h"

#include <vector>

// The guide line drawn by the taxi lights; empty means no guidance.
extern std::vector<pilot::linePoint> taxiGuide;

// The departure taxi route from the aircraft's position into flight->taxiPoints.
void TracciaTaxiPath(pilot* flight);
// Builds taxiGuide when it is empty and the flight has at least two taxi points: corners
// become short curves, then points about 5.6 m apart. After the take-off clearance it
// empties the route and the guide and removes the lights instead.
void TracciaTaxiGuide(pilot* flight);
// The flight's taxi route with each corner replaced by a quadratic curve (radius 0.0035 nm,
// 0.0025 nm at the departure runway), before it is resampled into the guide line; empty for
// a route of fewer than two points.
struct TaxiGuideCurvePoint {
    double lat;
    double lon;
};
std::vector<TaxiGuideCurvePoint> TaxiGuide_SmoothCorners(const pilot* flight);
// The fewest guide points the lights are drawn along: a shorter guide shows no light.
constexpr std::size_t kLitGuidePoints = 3;
// Whether the flight's taxi route, laid as the guide, is long enough to show a light.
bool TaxiGuide_RouteLit(const pilot* flight);
// Fills runwayCrossings for the route and points currentCrossingIndex at the first one.
void DetectRunwayCrossings(pilot* flight);
// The same for a route on the way in, whose departure runway slot names the runway landed on
// for the while: nothing takes off there, so that runway, met again on the way, is crossed as
// any other is (held short off its pavement, cleared, reported vacated), never entered.
void DetectRunwayCrossingsOnTheWayIn(pilot* flight);
// The hold-short monitor of the current crossing: notices the stop at its bar (and, at the
// departure runway's bar, the holding point), and has ground call an aircraft that rolls
// onto the runway without clearance (once per crossing).
void CheckIsOnHoldShortRunway(pilot* flight);

// The runway of the departure airport the aircraft stands on, by the end its heading points
// along; endIndex -1 and an empty designator when none.
struct AircraftOnRunway {
    bool found = false;
    int endIndex = -1;
    char designator[8] = {};
};
AircraftOnRunway DetectAircraftOnRunway(pilot* flight);
// Whether the aircraft stands on the departure runway (either end's designator), on any
// runway of the departure airport while no departure runway is chosen. A stand on another
// runway's pavement (an old runway, a spot on a runway's edge) is not.
bool AircraftOnDepartureRunway(pilot* flight);
// 1 for an entry onto the departure runway away from its threshold, or one that then runs
// along the runway centre line (a ready-report entry); 0 otherwise.
int TaxiPathfinding_ClassifyTakeoffRunwayEntry(const pilot* flight, const pilot::runwayCrossing& crossing);
// True for a take-off runway entry that reaches the runway away from its threshold, where
// the aircraft reports ready rather than crossing (the two views of the crossing watch and
// of the unauthorized-crossing call).
bool TaxiPathfinding_TakeoffRunwayEntryReportsReady(pilot* flight, const pilot::runwayCrossing& crossing);
bool TaxiPathfinding_TakeoffRunwayEntryNeedsClearance(pilot* flight, const pilot::runwayCrossing& crossing);
// Whether a take-off runway entry is reported vacated at its turn pad rather than ready at
// the holding point: never (a ready-report entry ends at its ready point).
bool TaxiPathfinding_TakeoffRunwayEntryReportsVacatedAtPad(pilot* flight, const pilot::runwayCrossing& crossing);
// True when a take-off runway entry that reports ready was completed at its ready point.
bool TaxiPathfinding_HasCompletedTakeoffRunwayEntry(const pilot* flight);
// Once a second: whether the aircraft reached the ready point of a cleared ready-report
// entry (the departure threshold, the end of a route into the turn pad, or that of an
// intersection departure); when it has, it is at the holding point and the entry is
// completed. True then.
bool TaxiPathfinding_CheckTakeoffRunwayEntryReadyPoint(pilot* flight);
// True when the departure route ends on the departure runway itself away from its
// threshold (an intersection departure: the network joins the runway there and the route
// goes no farther along it) and the aircraft has reached that end: its ready point, where
// the aircraft is at its holding point, in place of the threshold.
bool TaxiPathfinding_AtIntersectionDepartureEnd(const pilot* flight);
// Completes the current ready-report entry at its ready point: the crossing index moves on
// and the aircraft is handed to tower (at once when the radio is quiet, else at the next
// chance through the dialog reconciler).
void TaxiPathfinding_CompleteTakeoffRunwayEntryAtReadyPoint(pilot* flight);
