// What the ground and tower controllers see of the traffic around a runway before they
// clear a crossing or a take-off: aircraft on the runway, on short final, or descending
// towards it close enough in time to meet the own aircraft on it; and a departure already
// rolling on the runway, behind which the own aircraft may line up and wait.
//
// The traffic comes from the live traffic reader and the traffic provider's intents,
// through a source that tests replace with their own lists (traffic/TrafficSource.h). In
// this product both are empty, so no evaluation ever finds a conflict.
//
// Main thread only; the traffic is read afresh on every evaluation.
#pragma once

#include <vector>

#include "base/AutoFlyLink.h"
#include "traffic/LiveTraffic.h"
#include "traffic/TrafficSource.h"

class pilot;
class Parser;

// One runway seen from one end.
struct RunwayGeometry {
    char designator[8] = {};
    double thresholdLat = 0.0;
    double thresholdLon = 0.0;
    double heading = 0.0;  // degrees true
    double farLat = 0.0;   // the opposite end's threshold
    double farLon = 0.0;
    double length = 0.0;  // flat-earth degrees (longitude scaled by the cosine)
    double cosine = 1.0;  // of the threshold latitude
    double fieldElevationFt = 0.0;
};

// Seconds the own aircraft needs to get onto and across the runway, from the rest of the
// guide line and the ground speed (45 s without a guide or at its end, at least 25 s).
float RunwayTraffic_OwnOccupancySeconds(const pilot* flight);

// Whether traffic conflicts with the own aircraft's use of the runway `designator` of the
// departure airport. callsign (16 bytes) gets the traffic's callsign, rangeNm its distance
// before the threshold (0 past it) and reason (24 bytes) one of "runway-occupied",
// "landing-roll", "go-around-risk", "short-final", "hold-resume-final", "eta-conflict";
// all three are emptied when there is no conflict. holdActive narrows the time margin of
// an arrival (a hold is being resumed). ownSeconds 0 or less: computed from the guide.
// An unknown designator or one without an opposite end gives no conflict.
bool RunwayTraffic_Evaluate(pilot* flight, const char* designator, char* callsign, float* rangeNm, bool holdActive,
                            char* reason, float ownSeconds);

// Whether an evaluation's reason means the traffic is on the runway itself (stopped or
// rolling out), not arriving.
bool RunwayTraffic_ReasonOnRunway(const char* reason);

// Index in runways of the end opposite `designator`: by the reciprocal designator, else
// the end whose heading is within 5 degrees of heading + 180; -1 for none.
int RunwayTraffic_FindOppositeEnd(const Parser& airport, const char* designator, float heading);
// The runway `designator` of the departure airport (the departure runway slot when it has
// that name). False for an empty or unknown designator, no opposite end, or no length.
bool RunwayTraffic_BuildGeometry(const pilot* flight, const char* designator, RunwayGeometry& out);
// On the ground on the runway: within 50 m of the centre line between the thresholds (a
// little beyond each), not more than 5000 ft above the field and, with checkHeading,
// heading within 55 degrees of the runway's.
bool RunwayTraffic_IsOnRunway(const LiveFlight& traffic, const RunwayGeometry& runway, bool checkHeading);
// The provider says the aircraft is rolling for take-off as a departure from `designator`
// (any runway when either side names none).
bool RunwayTraffic_HasDepartureIntent(const LiveFlight& traffic, const char* designator);
// The fastest departure rolling on the runway (15 kt or more, with a departure intent,
// heading along it): callsign (16 bytes) and speed in knots. False for none.
bool RunwayTraffic_FindRollingDeparture(pilot* flight, const char* designator, char* callsign, float* speedKt);
// Equal when cut to 15 characters and stripped of trailing white space.
bool RunwayTraffic_SameCallsign(const char* a, const char* b);
