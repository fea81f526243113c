// The line-up of the automated flight: the target point and the path (a rail) from where the
// aircraft stands onto the runway centreline, and the thinning of an entry rail. Pure
// functions; the buffers belong to the caller.
#pragma once

#include "autofly/AutoFlyCore.h"

#include <cstdint>

struct LineupInputs {
    double lat = 0.0, lon = 0.0;  // the aircraft
    float heading = 0.0f;
    double lineupLat = 0.0, lineupLon = 0.0;  // the runway threshold lined up on
    float runwayHeading = 0.0f;
    uint32_t category = 0;              // AircraftCategory: the lateral tolerance
    const double* entryRail = nullptr;  // latitude/longitude pairs, may be null
    int32_t entryRailCount = 0;
};

struct LineupOutputs {
    double targetLat = 0.0, targetLon = 0.0;
    bool aligned = false;
    bool rolling = false;  // aligned and at least 120 m past the line-up point
    double along = 0.0;    // degrees (nm / 60)
    double crossTrackM = 0.0;
    float headingError = 0.0f;  // aircraft heading minus runway heading
    double lateralToleranceM = 0.0;
    int32_t railCount = 0;
};

// Fills the target's point and rail (pointing into buffer, room for 8 points) and, when
// given, the outputs. False only for a null target or buffer.
bool AutoFly_BuildLineupTarget(const LineupInputs& in, AutoFlyTarget* target, LineupOutputs* out, double* buffer);
// Copies into dst (room for 7 points) the entry rail's points from startIndex on, up to the
// first farther than maxRangeNm from (lat, lon), at least minSpacingM apart (when positive);
// returns how many.
int AutoFly_BuildLineupEntryRail(double lat, double lon, const double* points, int count, int startIndex,
                                 double maxRangeNm, double minSpacingM, double* dst);
