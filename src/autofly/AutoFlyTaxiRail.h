// The automated flight's taxi rail: the taxi guide (taxi/TaxiRoute.h's taxiGuide) followed
// as a rail: the projection onto the guide, the rail index and its reset, the taxi skip and
// the line-up entry rail. The provider's rail step is in AutoFlyTaxiRailStep.h. Main thread only.
#pragma once

#include <cfloat>

struct AutoFlyGuideProjection {
    bool found = false;
    int segmentIndex = 0;   // the guide point at the segment's start
    int nextIndex = 0;      // the point after it, one further past 85 % of the segment
    double fraction = 0.0;  // along the segment, 0 .. 1
    double lat = 0.0, lon = 0.0;
    double distanceM = DBL_MAX;
};

// Projects (lat, lon) onto the taxi guide: the nearest point of its segments (the earlier
// segment on a tie), or its only point. Returns whether something was found; result may be
// null.
bool AutoFlyProvider_ProjectOnTaxiGuide(AutoFlyGuideProjection* result, double lat, double lon);

// The rail index (the guide point the aircraft heads for) and the parking-reached latch go
// back to 0 and clear; with log, "TAXI_RESET" is written. The line-up entry rail is kept.
void AutoFlyRail_ResetTaxiState(bool log);
int AutoFlyProvider_TaxiRailIndex();

// Moves the rail up to distanceNm further along the guide from where the aircraft stands,
// never past a runway crossing that is not cleared (it stops on that crossing's guide point).
// False, with nothing changed, when no skip is possible: paused, airborne, no guide, at a
// holding point, before the taxi clearance or after the take-off clearance, or holding short
// of a crossing (logged). The caller places the aircraft at the new position and heading;
// every out-pointer may be null. source (15 characters) names who asked; "UNKNOWN" when none.
bool AutoFlyProvider_SkipTaxiAhead(double distanceNm, const char* source, double* newLat, double* newLon,
                                   float* newHeading, int* oldIndex, int* newIndex, int* guideCount,
                                   double* advancedNm);
// Whether the last skip, at most maxAgeS old, ended within maxDistM of (lat, lon); source then
// names who asked (otherwise ""). The skip is forgotten either way: it explains one jump.
bool AutoFlyRail_ConsumeRecentTaxiSkipReposition(double lat, double lon, float maxAgeS, double maxDistM,
                                                 const char** source);

// Captures the line-up entry rail: up to 7 guide points ahead of the aircraft within
// 0.35 nm (at least 2 m apart), ending on the take-off runway entry's intersection when one
// lies within 0.45 nm. Nothing without a departure runway or with nothing to store.
void AutoFlyRail_CaptureLineupEntryRail(const char* reason);
// The captured entry rail for departureRunway when it is less than 600 s old at now
// (simulator seconds): its point count (at most 7) and points; 0 otherwise.
int AutoFlyProvider_LineupEntryRail(const char* departureRunway, float now, const double** points);
// Forgets the entry rail (once the flight has left the departure).
void AutoFlyProvider_DiscardLineupEntryRail();
