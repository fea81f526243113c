// The automated flight's taxi rail: the taxi guide (taxi/TaxiRoute.h's taxiGuide) followed
// as a rail. For now the projection of a position onto the guide. Main thread only.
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
